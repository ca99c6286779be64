// The same level played twice from the same input script gives the same state every 60
// steps: the world transform of every object, every rigid body's velocity and the stored
// settings. The suite plays each level for HL_DETERMINISM_STEPS steps (default 360);
// scripts/determinism plays 36000.
#include "platform/core/scene.h"
#include "platform/core/scene_object.h"
#include "platform/physics/rigid_body.h"
#include "platform/settings/settings_store.h"
#include "tests/e2e/longrun/level_run.h"

#include <bit>
#include <cstdio>
#include <cstring>
#include <variant>

namespace hl::longrun {
namespace {

struct Hash {
  uint64_t h = 1469598103934665603ull;  // FNV-1a
  void Bytes(const void* p, size_t n) {
    for (size_t i = 0; i < n; ++i) h = (h ^ static_cast<const unsigned char*>(p)[i]) * 1099511628211ull;
  }
  // The terminating zero is hashed too, so "ab" then "c" differs from "a" then "bc".
  void Text(const std::string& s) { Bytes(s.data(), s.size() + 1); }
  template <class T>
  void Value(const T& v) {
    Bytes(&v, sizeof v);
  }
};

uint64_t StateHash(Engine& engine) {
  Hash h;
  // Objects are hashed in the order the active scene lists them, so a changed order changes the
  // hash as well.
  for (Scene* scene : {&engine.activeScene()}) {
    for (SceneObject* o : scene->objects()) {
      h.Text(o->name());
      h.Value(o->activeSelf());
      const Transform& t = o->transform();
      h.Value(t.position());
      h.Value(t.rotation());
      h.Value(t.lossyScale());
      if (const RigidBody* body = o->GetComponent<RigidBody>()) h.Value(body->velocity());
    }
  }
  for (const auto& [key, value] : engine.settings().Snapshot()) {
    h.Text(key);
    // The type index goes in first, keeping an int apart from a float with the same bits.
    h.Value(value.index());
    if (const auto* s = std::get_if<std::string>(&value))
      h.Text(*s);
    else if (const auto* i = std::get_if<int>(&value))
      h.Value(*i);
    else
      h.Value(std::bit_cast<uint32_t>(std::get<float>(value)));
  }
  return h.h;
}

std::vector<uint64_t> Play(const std::filesystem::path& script, const std::filesystem::path& folder,
                           int steps) {
  std::vector<uint64_t> hashes;
  // `steps` is both the frame limit and the tail after the script's end, so a short script still
  // runs the full count unless the game asks to quit.
  PlayLevel(
      script, folder, steps,
      [&](Engine& engine, int frame) {
        // Frames count from 1, so 360 steps give six hashes, at 60 to 360.
        if (frame % 60 == 0) hashes.push_back(StateHash(engine));
      },
      steps);
  return hashes;
}

TEST(Determinism, EachLevelPlayedTwiceGivesTheSameStateEverySixtySteps) {
  SetLogConsole(false);
  const int steps = static_cast<int>(EnvNumber("HL_DETERMINISM_STEPS", 360));
  for (const auto& script : LevelScripts()) {
    SCOPED_TRACE(script.filename().string());
    // Each run gets its own settings folder, or the second would start from what the first saved.
    test::TempDir dir;
    const std::vector<uint64_t> first = Play(script, dir.path() / "first", steps);
    const std::vector<uint64_t> second = Play(script, dir.path() / "second", steps);
    // Fewer than 60 steps give no hashes, and two empty runs would compare equal.
    ASSERT_FALSE(first.empty());
    ASSERT_EQ(first.size(), second.size());
    // Stops at the first mismatch: index 2 means the runs parted after step 120 and by step 180.
    for (size_t i = 0; i < first.size(); ++i)
      ASSERT_EQ(first[i], second[i]) << "the runs part at step " << (i + 1) * 60;
    std::printf("%s: %zu hashes over %zu steps agree\n", script.filename().string().c_str(), first.size(),
                first.size() * 60);
  }
  SetLogConsole(true);
}

}  // namespace
}  // namespace hl::longrun
