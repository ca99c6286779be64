#include "platform/core/scene_object.h"
#include "platform/core/transform.h"
#include "platform/ik/full_body_ik.h"
#include "platform/physics/collider.h"
#include "tests/testkit/testkit.h"

#include <glm/gtc/quaternion.hpp>
#include <glm/gtx/quaternion.hpp>

#include <string>
#include <vector>

namespace hl::test {
namespace {

// Stands in for an animator: writes the bones' animation pose every frame before IK runs.
class PoseWriter : public Behaviour {
 public:
  struct Key {
    Transform* bone;
    glm::vec3 position;
    glm::quat rotation;
  };
  std::vector<Key> keys;
  void Update() override {
    for (Key& k : keys) {
      k.bone->setLocalPosition(k.position);
      k.bone->setLocalRotation(k.rotation);
    }
  }
};

glm::quat Yaw(float degrees) { return glm::angleAxis(glm::radians(degrees), glm::vec3(0, 1, 0)); }
float AngleBetween(const glm::quat& a, const glm::quat& b) {
  return glm::degrees(glm::angle(glm::normalize(glm::inverse(a) * b)));
}

class IKTest : public EngineTest {
 protected:
  // Body at the origin: arm/hand_L at (1, 1, 0), head at (0, 1.6, 0); a target at (3, 1, 2)
  // turned 90 degrees about +Y.
  void SetUp() override {
    body = SceneObject::Create("Body");
    Transform* arm = &SceneObject::Create("arm", &body->transform())->transform();
    hand = &SceneObject::Create("hand_L", arm)->transform();
    hand->setLocalPosition({1, 1, 0});
    head = &SceneObject::Create("head", &body->transform())->transform();
    head->setLocalPosition({0, 1.6f, 0});
    target = &SceneObject::Create("Target")->transform();
    target->SetPositionAndRotation({3, 1, 2}, Yaw(90));
  }
  FullBodyIK* MakeIK() {
    FullBodyIK* ik = body->AddComponent<FullBodyIK>();
    ik->leftHandBone = "hand_L";
    ik->leftHand.target = target;
    return ik;
  }

  SceneObject* body = nullptr;
  Transform* hand = nullptr;
  Transform* head = nullptr;
  Transform* target = nullptr;
};

TEST_F(IKTest, HandEffectorBlendsBetweenAnimationPoseAndTargetByItsWeights) {
  struct Case {
    float positionWeight, rotationWeight;
    glm::vec3 position;
    float yaw;
    bool animated;
  };
  const glm::vec3 anim{1, 1, 0};
  for (const Case& c : std::vector<Case>{{0, 0, anim, 0, true},
                                         {1, 1, {3, 1, 2}, 90, true},
                                         {0.5f, 0, {2, 1, 1}, 0, true},
                                         {0, 0.5f, anim, 45, true},
                                         {0.25f, 1, {1.5f, 1, 0.5f}, 90, true},
                                         // No animator rewriting the bone: the blend must not
                                         // creep towards the target frame after frame.
                                         {0.5f, 0.5f, {2, 1, 1}, 45, false},
                                         {2.0f, -1.0f, {3, 1, 2}, 0, true}}) {  // clamped
    SCOPED_TRACE(testing::Message() << c.positionWeight << " " << c.rotationWeight << " " << c.animated);
    hand->setLocalPosition(anim);
    hand->setLocalRotation(glm::quat(1, 0, 0, 0));
    FullBodyIK* ik = MakeIK();
    ik->leftHand.positionWeight = c.positionWeight;
    ik->leftHand.rotationWeight = c.rotationWeight;
    PoseWriter* animator = nullptr;
    if (c.animated) {
      animator = body->AddComponent<PoseWriter>();
      animator->keys = {{hand, anim, glm::quat(1, 0, 0, 0)}};
    }
    Frames(5);
    EXPECT_NEAR(glm::distance(hand->position(), c.position), 0.0f, 1e-4f);
    EXPECT_NEAR(AngleBetween(hand->rotation(), Yaw(c.yaw)), 0.0f, 0.05f);
    // Disabled, the hand goes back to its animation pose at once.
    ik->SetEnabled(false);
    EXPECT_NEAR(glm::distance(hand->position(), anim), 0.0f, 1e-4f);
    EXPECT_NEAR(AngleBetween(hand->rotation(), glm::quat(1, 0, 0, 0)), 0.0f, 0.05f);
    Destroy(ik);
    if (animator) Destroy(animator);
    Frames(1);
  }
}

TEST_F(IKTest, LookAtTurnsTheHeadTowardsTheTargetByItsWeight) {
  LookAtIK* ik = body->AddComponent<LookAtIK>();
  ik->headBone = "head";
  target->setPosition({5, 1.6f, 0});  // level, to the head's right (+X): 90 degrees of yaw
  ik->target = target;
  for (auto [weight, yaw] : std::vector<std::pair<float, float>>{{0, 0}, {0.5f, 45}, {1, 90}}) {
    ik->weight = weight;
    Frames(3);
    EXPECT_NEAR(AngleBetween(head->rotation(), Yaw(yaw)), 0.0f, 0.05f) << weight;
  }
  // A target straight above gives no facing: the head keeps its pose.
  ik->SetEnabled(false);
  ik->SetEnabled(true);
  target->setPosition({0, 5, 0});
  Frames(2);
  EXPECT_NEAR(AngleBetween(head->rotation(), glm::quat(1, 0, 0, 0)), 0.0f, 0.05f);
}

TEST_F(IKTest, HandPoserBlendsFingersTowardsThePoseAndLetsGoWithoutIt) {
  // hand_L/index/index2 against a reference hand with the same names.
  Transform* index = &SceneObject::Create("index", hand)->transform();
  Transform* index2 = &SceneObject::Create("index2", index)->transform();
  Transform* thumb = &SceneObject::Create("thumb", hand)->transform();  // no counterpart
  Transform* ref = &SceneObject::Create("RefHand")->transform();
  Transform* refIndex = &SceneObject::Create("index", ref)->transform();
  SceneObject::Create("index2", refIndex)->transform().setLocalRotation(Yaw(60));
  refIndex->setLocalRotation(Yaw(80));
  thumb->setLocalRotation(Yaw(10));

  HandPoser* poser = hand->gameObject().AddComponent<HandPoser>();
  poser->poseRoot = ref;
  poser->weight = 0.5f;
  Frames(4);
  EXPECT_EQ(poser->matchedBones(), 2u);
  EXPECT_NEAR(AngleBetween(index->localRotation(), Yaw(40)), 0.0f, 0.05f);
  EXPECT_NEAR(AngleBetween(index2->localRotation(), Yaw(30)), 0.0f, 0.05f);
  EXPECT_NEAR(AngleBetween(thumb->localRotation(), Yaw(10)), 0.0f, 0.05f);
  poser->weight = 1.0f;
  Frames(1);
  EXPECT_NEAR(AngleBetween(index->localRotation(), Yaw(80)), 0.0f, 0.05f);
  poser->poseRoot = nullptr;  // switched off by clearing the pose root
  Frames(1);
  EXPECT_NEAR(AngleBetween(index->localRotation(), glm::quat(1, 0, 0, 0)), 0.0f, 0.05f);
  EXPECT_NEAR(AngleBetween(index2->localRotation(), glm::quat(1, 0, 0, 0)), 0.0f, 0.05f);
}

TEST_F(IKTest, GrounderPutsFeetOnTheGroundOnlyWhileEnabled) {
  SceneObject* floor = SceneObject::Create("Floor");
  floor->AddComponent<BoxCollider>()->size = {10, 0.4f, 10};  // top at y = 0.2
  floor->transform().setPosition({0, 0, 0});
  Transform* left = &SceneObject::Create("foot_L", &body->transform())->transform();
  Transform* right = &SceneObject::Create("foot_R", &body->transform())->transform();
  left->setLocalPosition({-0.2f, 0.0f, 0});   // animated below the floor's top
  right->setLocalPosition({20.0f, 0.1f, 0});  // beyond the floor: nothing to stand on
  Grounder* g = body->AddComponent<Grounder>();
  g->leftFootBone = "foot_L";
  g->rightFootBone = "foot_R";
  g->footOffset = 0.05f;
  Frames(3);
  EXPECT_NEAR(left->position().y, 0.25f, 1e-4f);
  EXPECT_NEAR(left->position().x, -0.2f, 1e-4f);
  EXPECT_NEAR(right->position().y, 0.1f, 1e-4f);
  std::vector<IKDebugTarget> targets = CollectIKDebugTargets();
  ASSERT_EQ(targets.size(), 1u);
  EXPECT_EQ(targets[0].label, "Body/leftFoot");
  EXPECT_NEAR(targets[0].position.y, 0.2f, 1e-4f);

  g->SetEnabled(false);
  EXPECT_NEAR(left->position().y, 0.0f, 1e-4f);
  Frames(2);
  EXPECT_NEAR(left->position().y, 0.0f, 1e-4f);
  EXPECT_TRUE(CollectIKDebugTargets().empty());
  g->SetEnabled(true);
  Frames(1);
  EXPECT_NEAR(left->position().y, 0.25f, 1e-4f);
  // Ground further below the foot than maxDrop is not reached.
  floor->transform().setPosition({0, -1.0f, 0});
  Frames(1);
  EXPECT_NEAR(left->position().y, 0.0f, 1e-4f);
}

TEST_F(IKTest, BoneNamesThatMatchNothingAreSceneErrorsAndDebugTargetsFollowTheSolver) {
  FullBodyIK* ik = MakeIK();
  ik->rightHandBone = "hand_R";
  ik->rightHand.target = target;
  ik->rightHand.positionWeight = 1.0f;
  ik->leftHand.positionWeight = 0.5f;
  Frames(1);
  EXPECT_TRUE(
      log_.Contains("FullBodyIK on 'Body': rightHandBone 'hand_R' is not a descendant of the object"));
  std::vector<IKDebugTarget> targets = CollectIKDebugTargets();
  ASSERT_EQ(targets.size(), 2u);
  EXPECT_EQ(targets[0].label, "Body/leftHand");
  EXPECT_EQ(targets[0].weight, 0.5f);
  EXPECT_EQ(targets[0].position, glm::vec3(3, 1, 2));
  EXPECT_EQ(targets[1].label, "Body/rightHand");
  body->SetActive(false);
  EXPECT_TRUE(CollectIKDebugTargets().empty());
}

}  // namespace
}  // namespace hl::test
