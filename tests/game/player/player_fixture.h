#pragma once
// Small player scenes on a live engine: the hub, a floor and boxes in the Bullet world, and a
// character carrying the shipped Player animation controller, built in code.
#include "game/core/game_manager.h"
#include "game/player/camera_manager.h"
#include "game/player/controller_input_manager.h"
#include "game/player/ground_mechanics.h"
#include "platform/anim/animation_controller.h"
#include "platform/audio/audio_source.h"
#include "platform/core/paths.h"
#include "platform/core/scene_object.h"
#include "platform/input/input.h"
#include "platform/input/touch_input.h"
#include "platform/math/math.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics.h"
#include "platform/physics/rigid_body.h"
#include "platform/scene/assets.h"
#include "platform/scene/scene_loader.h"
#include "tests/testkit/testkit.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace hl::test {

// Hands GroundMechanics a fixed direction every frame from the per-frame hook, where the
// input manager would; a jump lasts one frame.
class MoveDriver : public Behaviour {
 public:
  Ref<GroundMechanics> target;
  glm::vec3 move{0.0f};
  bool jump = false;
  void Update() override {
    if (GroundMechanics* g = target.get()) g->Move(move, jump);
    jump = false;
  }
};

// Heading about +y in degrees, 0 along +z, positive towards +x.
inline float Heading(const Transform& t) {
  const glm::vec3 f = t.forward();
  return glm::degrees(std::atan2(f.x, f.z));
}

// What a test character carries besides its capsule and GroundMechanics.
struct Parts {
  bool body = true;
  bool controller = true;
  bool audio = true;
  int clips = 3;  // "jump0", "jump1", ...; only the first two are ever played
};

class PlayerTest : public EngineTest {
 protected:
  static constexpr int kPlayerLayer = 8;

  PlayerTest() { SetContentRoot(SourceDir() / "content"); }
  ~PlayerTest() override { AssetDatabase::Get().Clear(); }

  Input& input() { return *engine().system<Input>(); }

  GameManager* Hub() { return SceneObject::Create("Hub")->AddComponent<GameManager>(); }

  SceneObject* Box(const std::string& name, glm::vec3 centre, glm::vec3 size) {
    SceneObject* o = SceneObject::Create(name);
    o->transform().setPosition(centre);
    o->AddComponent<BoxCollider>()->size = size;
    return o;
  }
  // 40 x 1 x 40, its top at y = 0.
  SceneObject* Floor() { return Box("Floor", {0, -0.5f, 0}, {40, 1, 40}); }

  static Asset<AnimatorControllerAsset> PlayerController() {
    Problems errors;
    auto asset = AssetDatabase::Get().Load<AnimatorControllerAsset>("Player", errors);
    EXPECT_TRUE(asset) << errors.Text();
    return Asset<AnimatorControllerAsset>("Player", asset);
  }
  static Asset<AudioClip> Clip(const std::string& name) {
    // Built whole: assigning members after make_shared trips a false -Warray-bounds in GCC 12.
    return Asset<AudioClip>(name, std::make_shared<const AudioClip>(AudioClip{name, 0.3f}));
  }

  // The character stands with its feet at `feet`, facing +z, on the player layer; its capsule
  // is 1.8 tall, radius 0.3. The ground probes see layer 0 only; the obstacle probe is 0.5
  // above the feet and 0.6 long.
  GroundMechanics* Character(glm::vec3 feet, Parts parts = {}) {
    SceneObject* o = SceneObject::Create("Player");
    o->setLayer(kPlayerLayer);
    o->transform().setPosition(feet);
    if (parts.body) o->AddComponent<RigidBody>();
    auto* capsule = o->AddComponent<CapsuleCollider>();
    capsule->radius = 0.3f;
    capsule->height = 1.8f;
    capsule->center = {0, 0.9f, 0};
    if (parts.controller) o->AddComponent<AnimationController>()->controller = PlayerController();
    if (parts.audio) o->AddComponent<AudioSource>();
    auto* g = o->AddComponent<GroundMechanics>();
    g->GroundMask = LayerMask::Of({0});
    g->ForwarCastHeight = 0.5f;
    g->ForwarCastDistance = 0.6f;
    for (int i = 0; i < parts.clips; ++i) g->PlayerSFX.push_back(Clip("jump" + std::to_string(i)));
    return g;
  }
  MoveDriver* Drive(GroundMechanics* g) {
    auto* d = g->gameObject().AddComponent<MoveDriver>();
    d->target = g;
    return d;
  }
  // Runs frames until the character stands in "Grounded" again; false if it never does.
  bool UntilLanded(GroundMechanics* g, int maxFrames = 200) {
    for (int i = 0; i < maxFrames; ++i) {
      if (g->m_IsGrounded && g->m_Animator->IsInState(0, "Grounded")) return true;
      Frames(1);
    }
    return false;
  }
  static AnimationController& Anim(GroundMechanics* g) { return *g->m_Animator; }
  static RigidBody& Body(GroundMechanics* g) { return *g->m_Rigidbody; }
  static glm::vec3 Feet(GroundMechanics* g) { return g->transform().position(); }
};

// The wired rig of player_rig.json: the hub, a floor, the player with its input manager, and
// the camera manager with the real camera's brain and an orbit camera that shakes.
class RigTest : public PlayerTest {
 protected:
  void LoadRig() {
    auto result = LoadSceneText(ReadFile(SourceDir() / "tests/game/player/player_rig.json"),
                                "player_rig.json", "PlayerRig");
    std::string problems;
    for (auto& p : result.problems) problems += p.ToString() + "\n";
    ASSERT_TRUE(result.ok()) << problems;
    engine().ReplaceActiveScene(std::move(result.scene));
    Frames(1);  // the hub starts and runs its init list
    SceneObject* player = scene().FindObject("Player");
    character = player->GetComponent<GroundMechanics>();
    controls = player->GetComponent<ControllerInputManager>();
    cameras = CameraManager::Instance();
    orbit = scene().FindObject("Orbit")->GetComponent<OrbitCamera>();
    brain = scene().FindObject("Main Camera")->GetComponent<CameraBrain>();
  }

  GroundMechanics* character = nullptr;
  ControllerInputManager* controls = nullptr;
  CameraManager* cameras = nullptr;
  OrbitCamera* orbit = nullptr;
  CameraBrain* brain = nullptr;
};

}  // namespace hl::test
