// The people of the shipped gameplay scene are jointed figures moved by their clips: the player
// walks and stands by how it moves, the child looks around, Mum stands in the kitchen.
#include "platform/anim/animation_controller.h"
#include "platform/core/paths.h"
#include "platform/core/transform.h"
#include "platform/scene/scene_manager.h"
#include "tests/testkit/testkit.h"

#include <gmock/gmock.h>
#include <glm/gtx/quaternion.hpp>

namespace hl {
namespace {

float Degrees(const glm::quat& q) { return glm::degrees(glm::angle(glm::normalize(q))); }

class GameplayFiguresTest : public test::EngineTest {
 protected:
  GameplayFiguresTest() { SetContentRoot(test::SourceDir() / "content"); }
  // Runs the scene to `seconds` of play.
  void RunTo(float seconds, Transform* push = nullptr, float speed = 0.0f) {
    while (engine().time().time < seconds) {
      if (push) push->Translate({0, 0, speed / 30.0f});
      engine().Frame(1.0f / 30.0f);
    }
  }
  AnimationController* Animator(const char* name) {
    SceneObject* o = scene().FindObject(name, true);
    return o ? o->GetComponent<AnimationController>() : nullptr;
  }
  static float Bone(AnimationController* c, const char* bone) {
    return Degrees(c->boneTransform(c->avatar->BoneIndex(bone))->localRotation());
  }
};

TEST_F(GameplayFiguresTest, PeopleWalkStandAndLookAroundByTheirClips) {
  ASSERT_TRUE(SceneManager::Get().LoadScene("GamePlay"));
  engine().Frame(1.0f / 30.0f);
  AnimationController* player = Animator("PlayerBody");
  AnimationController* mum = Animator("Mum");
  AnimationController* kid = Animator("Kid");
  ASSERT_TRUE(player && mum && kid);
  for (AnimationController* c : {player, mum, kid})
    for (const std::string& bone : c->avatar->bones)
      ASSERT_NE(c->boneTransform(c->avatar->BoneIndex(bone)), nullptr)
          << c->gameObject().name() << " " << bone;

  // Standing, then walking while it is carried forwards, then standing again.
  RunTo(3.0f);
  EXPECT_TRUE(player->IsInState(0, "Idle"));
  Transform* body = &scene().FindObject("Player", true)->transform();
  float swing = 0.0f;
  for (float t = 3.5f; t < 5.0f; t += 0.1f) {
    RunTo(t, body, 1.2f);
    swing = std::max(swing, Bone(player, "LeftUpperLeg"));
  }
  EXPECT_TRUE(player->IsInState(0, "Walk"));
  EXPECT_GT(swing, 15.0f);
  RunTo(6.0f);
  EXPECT_TRUE(player->IsInState(0, "Idle"));

  // The child looks around from the start; Mum waits in the kitchen.
  EXPECT_TRUE(kid->IsInState(0, "LookAround"));
  EXPECT_TRUE(mum->IsInState(0, "Idle"));
  EXPECT_THAT(log_.texts(LogLevel::Error), testing::ElementsAre());
}

}  // namespace
}  // namespace hl
