// Every input a fuzz target once crashed on, replayed through the same reader: each case in
// fuzz_cases/<target>/ must now give problems or a result, and never both.
#include "platform/anim/animation_clip.h"
#include "platform/anim/animator_controller_asset.h"
#include "platform/input/input_script.h"
#include "platform/render/material.h"
#include "platform/scene/audio_clip.h"
#include "platform/scene/avatar.h"
#include "platform/scene/scene_loader.h"
#include "platform/settings/settings_store.h"
#include "platform/timeline/timeline_asset.h"
#include "tests/testkit/testkit.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>

namespace hl::test {
namespace {

namespace fs = std::filesystem;

// Whether a reader's answer is consistent: true when it refused with problems or built
// something without any.
using Replay = std::function<bool(const std::string& bytes)>;

// Adapts the parsers that share one shape, taking the bytes, a name and a Problems list and
// returning something comparable to nullptr, so each needs just one table entry.
template <class Parse>
Replay Asset(Parse parse) {
  // Captures the parser by value, because the returned function outlives this call.
  return [parse](const std::string& bytes) {
    Problems p;
    return (parse(bytes, "case", p) != nullptr) == p.empty();
  };
}

const std::map<std::string, Replay>& Replays() {
  // The keys must equal the folder names under fuzz_cases, since the test looks each folder up by
  // name.
  static const std::map<std::string, Replay> replays = {
      {"scene_fuzz",
       [](const std::string& b) {
         SceneLoadResult r = LoadSceneText(b, "case.json", "Case");
         return (r.scene != nullptr) == r.problems.empty();
       }},
      {"settings_fuzz",
       [](const std::string& b) {
         std::string reason;
         auto v = SettingsStore::ParseText(b, reason);
         // Accepted settings must also survive being encoded and parsed again; refused ones must
         // give a reason.
         return v ? SettingsStore::ParseText(SettingsStore::EncodeText(*v), reason).has_value()
                  : !reason.empty();
       }},
      {"controller_fuzz", Asset(ParseAnimatorController)},
      {"clip_fuzz", Asset(ParseAnimationClip)},
      {"timeline_fuzz", Asset(ParseTimelineAsset)},
      {"material_fuzz", Asset(ParseMaterial)},
      {"avatar_fuzz", Asset(ParseAvatar)},
      {"input_script_fuzz",
       [](const std::string& b) {
         Problems p;
         return InputScript::Parse(b, "case.json", p).has_value() == p.empty();
       }},
      {"audio_clip_fuzz",
       [](const std::string& b) {
         // The first byte picks the file kind, so an empty case has nothing to replay and passes.
         if (b.empty()) return true;
         static const char* const kinds[] = {"clip.json", "clip.wav", "clip.ogg"};
         TempDir dir;
         // The cast keeps the index from going negative: byte 200 gives 200 % 3 = 2, clip.ogg,
         // while as a signed char it would be -56 and give -2.
         const fs::path file = dir.path() / kinds[static_cast<unsigned char>(b[0]) % 3];
         // The loader takes a path, so the remaining bytes go into a real file; a one-byte case
         // makes an empty one.
         WriteFile(file, b.substr(1));
         Problems p;
         return (LoadAudioClip(file, p) != nullptr) == p.empty();
       }},
  };
  return replays;
}

TEST(FuzzCases, EveryCaseAFuzzerFoundGivesProblemsOrAResult) {
  SetLogConsole(false);
  const fs::path root = SourceDir() / "tests/platform/hostile/fuzz_cases";
  // Without the folder the test is reported as skipped, not passed.
  if (!fs::exists(root)) GTEST_SKIP() << "no fuzz cases yet";
  for (const auto& target : fs::directory_iterator(root)) {
    auto replay = Replays().find(target.path().filename().string());
    // A folder without a replay fails the test instead of being passed over, and the assert
    // returns before the end iterator could be used below.
    ASSERT_NE(replay, Replays().end()) << "no replay for " << target.path();
    for (const auto& c : fs::directory_iterator(target.path())) {
      // Names the case file in a failure, as the expectation itself yields only true or false.
      SCOPED_TRACE(c.path().string());
      EXPECT_TRUE(replay->second(ReadFile(c.path())));
    }
  }
  SetLogConsole(true);
}

}  // namespace
}  // namespace hl::test
