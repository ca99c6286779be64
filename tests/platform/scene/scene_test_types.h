#pragma once
// Small components for the scene tests. They live in hl::scene_test, which the schema-drift
// test leaves out of the committed schema.
#include "platform/core/paths.h"
#include "platform/core/registry.h"
#include "platform/scene/asset.h"
#include "platform/scene/audio_clip.h"
#include "platform/scene/avatar.h"
#include "tests/testkit/testkit.h"

#include <array>
#include <string>
#include <vector>

namespace hl::scene_test {

enum class Gait { Walk, Run };

class SceneTestCounter : public Behaviour {
 public:
  int awakes = 0, hits = 0, total = 0;
  void Awake() override { ++awakes; }
  void Hit() { ++hits; }
  void Add(int n) { total += n; }
};

class SceneTestBigCounter : public SceneTestCounter {};

class SceneTestProbe : public Behaviour {
 public:
  int Count = 3;
  float Speed = 1.5f;
  bool Flag = false;
  std::string Label = "none";
  glm::vec3 Offset{0.0f, 1.0f, 0.0f};
  Gait Walking = Gait::Walk;
  Ref<SceneObject> Target;
  Ref<Transform> Anchor;
  Ref<SceneTestCounter> Tally;
  std::vector<Ref<SceneObject>> Items;
  EventList OnFire;
  Asset<AudioClip> Click;
  Asset<Avatar> Skeleton;
  void Fire() { OnFire.Invoke(); }
};

// Counts wakes and starts across instances, to see a scene wake whole before anything starts.
class SceneTestWaker : public Behaviour {
 public:
  static inline int awoken = 0;
  static inline std::vector<int> awokenAtStart;  // `awoken` as each Start saw it
  static void Reset() {
    awoken = 0;
    awokenAtStart.clear();
  }
  int updates = 0;
  void Awake() override { ++awoken; }
  void Start() override { awokenAtStart.push_back(awoken); }
  void Update() override { ++updates; }
};

class SceneTestPlain : public Component {
 public:
  int Value = 0;
};

// An engine, and a content folder of its own holding audio/click.json (0.5 s).
class SceneTest : public test::EngineTest {
 protected:
  SceneTest() : savedRoot_(ContentRoot()), content_(dir_.path() / "content") {
    test::WriteFile(content_ / "audio" / "click.json", R"({"length": 0.5})");
    SetContentRoot(content_);
    AssetDatabase::Get().Clear();
  }
  ~SceneTest() override {
    AssetDatabase::Get().Clear();
    SetContentRoot(savedRoot_);
  }
  std::filesystem::path savedRoot_;
  std::filesystem::path content_;
};

// Registration mistakes the checker must catch: a field under a reserved key, and a field
// that hides its base's field of the same name.
class SceneTestReservedField : public Component {
 public:
  int id = 0;
};
class SceneTestShadow : public SceneTestPlain {
 public:
  int Value = 0;
};

}  // namespace hl::scene_test

template <>
struct hl::EnumNames<hl::scene_test::Gait> {
  static constexpr std::array names{"Walk", "Run"};
};
