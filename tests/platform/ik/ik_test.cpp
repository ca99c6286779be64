/*
 * Runs the IK components on small skeletons built in code and compares the resulting poses with
 * hand-worked numbers. The tests share the fixture's body, left arm, neck and head; a PoseWriter
 * can rewrite the animated pose in Update, and the IK then corrects it before the frame ends. The
 * order is to set targets and weights, run Frames, and only then read the bones. Disabling a
 * component must restore the animated pose at once, so the checks for that come without a frame in
 * between.
 */
#include "platform/core/scene_object.h"
#include "platform/core/transform.h"
#include "platform/ik/full_body_ik.h"
#include "platform/physics/collider.h"
#include "tests/testkit/testkit.h"

#include <glm/gtc/quaternion.hpp>
#include <glm/gtx/quaternion.hpp>

#include <cmath>
#include <cstring>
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

// Positive angles turn +z towards +x, so Yaw(90) faces along +x.
glm::quat Yaw(float degrees) { return glm::angleAxis(glm::radians(degrees), glm::vec3(0, 1, 0)); }
// Takes the rotation that leads from a to b and returns its angle in degrees, whatever the axis:
// Yaw(30) against Yaw(40) gives 10.
float AngleBetween(const glm::quat& a, const glm::quat& b) {
  return glm::degrees(glm::angle(glm::normalize(glm::inverse(a) * b)));
}

class IKTest : public EngineTest {
 protected:
  // Body at the origin with a left arm hanging from (-0.2, 1.4, 0): upper arm 0.28, lower arm
  // 0.26, so hand_L rests at (-0.2, 0.86, 0); a neck at (0, 1.5, 0) with the head above it.
  void SetUp() override {
    body = SceneObject::Create("Body");
    Transform* chest = Bone("Chest", &body->transform(), {0, 1.3f, 0});
    upper = Bone("UpperArm_L", chest, {-0.2f, 0.1f, 0});
    lower = Bone("LowerArm_L", upper, {0, -0.28f, 0});
    hand = Bone("hand_L", lower, {0, -0.26f, 0});
    neck = Bone("neck", chest, {0, 0.2f, 0});
    head = Bone("head", neck, {0, 0.1f, 0});
    target = &SceneObject::Create("Target")->transform();
    target->SetPositionAndRotation({3, 1, 2}, Yaw(90));
  }
  static Transform* Bone(const char* name, Transform* parent, glm::vec3 at) {
    Transform* t = &SceneObject::Create(name, parent)->transform();
    t->setLocalPosition(at);
    return t;
  }
  // Only the left hand is set up. Its weights stay at their defaults, so a test sets them before
  // the first frame it checks.
  FullBodyIK* MakeIK() {
    FullBodyIK* ik = body->AddComponent<FullBodyIK>();
    ik->leftHandBone = "hand_L";
    ik->leftHand.target = target;
    return ik;
  }
  // An animator putting the arm back to hanging straight every frame.
  PoseWriter* Animate() {
    PoseWriter* w = body->AddComponent<PoseWriter>();
    const glm::quat id(1, 0, 0, 0);
    w->keys = {{upper, {-0.2f, 0.1f, 0}, id}, {lower, {0, -0.28f, 0}, id}, {hand, {0, -0.26f, 0}, id}};
    return w;
  }

  SceneObject* body = nullptr;
  Transform* upper = nullptr;
  Transform* lower = nullptr;
  Transform* hand = nullptr;
  Transform* neck = nullptr;
  Transform* head = nullptr;
  Transform* target = nullptr;
};

// Chest 1.3 plus 0.1, less 0.28 and 0.26 for the two arm bones, gives 0.86.
const glm::vec3 kHandAtRest{-0.2f, 0.86f, 0};

TEST_F(IKTest, ArmReachesTheTargetByItsWeightsWithTheElbowDownAndBack) {
  struct Case {
    glm::vec3 target;
    float positionWeight, rotationWeight;
    glm::vec3 hand;  // where the hand must end up
    float yaw;
    bool animated;
  };
  // 0.41 from the shoulder at (-0.2, 1.4, 0), well within the 0.54 reach. The half-weight goal at
  // (-0.1, 1.03, 0.15) is also 0.41 away, so both can be hit exactly.
  const glm::vec3 reach{0.0f, 1.2f, 0.3f};
  for (const Case& c : std::vector<Case>{
           {reach, 0, 0, kHandAtRest, 0, true},
           {reach, 1, 1, reach, 90, true},
           {reach, 0.5f, 0, (kHandAtRest + reach) * 0.5f, 0, true},  // half way there
           {reach, 0, 0.5f, kHandAtRest, 45, true},                  // turns, stays put
           {reach, 1, 0, reach, 0, false},                           // no animator: the solve must not creep
           {reach, 2.0f, -1.0f, reach, 0, true},                     // weights read clamped
       }) {
    SCOPED_TRACE(testing::Message() << c.positionWeight << " " << c.rotationWeight << " " << c.animated);
    target->SetPositionAndRotation(c.target, Yaw(90));
    FullBodyIK* ik = MakeIK();
    ik->leftHand.positionWeight = c.positionWeight;
    ik->leftHand.rotationWeight = c.rotationWeight;
    PoseWriter* animator = c.animated ? Animate() : nullptr;
    // Several frames, so a solve that started from its own last result would show: at half weight
    // it would go from halfway to three quarters of the way in the second frame.
    Frames(5);
    EXPECT_LT(glm::distance(hand->position(), c.hand), 0.001f);
    EXPECT_NEAR(AngleBetween(hand->rotation(), Yaw(c.yaw)), 0.0f, 0.05f);
    EXPECT_NEAR(glm::distance(upper->position(), lower->position()), 0.28f, 1e-5f);
    if (c.positionWeight > 0.0f) {
      // The elbow bends down and back, away from the reach.
      const glm::vec3 elbow = lower->position() - (upper->position() + hand->position()) * 0.5f;
      EXPECT_LT(elbow.z, 0.0f);
    }
    // Disabled, the arm goes back to its animation pose at once.
    ik->SetEnabled(false);
    EXPECT_LT(glm::distance(hand->position(), kHandAtRest), 1e-4f);
    EXPECT_NEAR(AngleBetween(upper->rotation(), glm::quat(1, 0, 0, 0)), 0.0f, 0.05f);
    // Disabling came first, so the bones are back at rest before the components go and the next
    // case starts from the same pose.
    Destroy(ik);
    if (animator) Destroy(animator);
    Frames(1);
  }
}

TEST_F(IKTest, ArmStretchesStraightAtAnUnreachableTarget) {
  // The first and last targets are 3.8 and 1.6 away from the shoulder. The second is the shoulder
  // itself, closer than the 0.02 that the two bone lengths allow. It gives no direction to
  // normalise, so there the test asks only for finite numbers.
  for (glm::vec3 at : {glm::vec3(3, 1, 2), glm::vec3(-0.2f, 1.4f, 0), glm::vec3(-0.2f, 3, 0)}) {
    target->setPosition(at);
    FullBodyIK* ik = MakeIK();
    ik->leftHand.positionWeight = 1;
    PoseWriter* animator = Animate();
    Frames(2);
    const glm::vec3 h = hand->position(), e = lower->position(), s = upper->position();
    ASSERT_TRUE(std::isfinite(h.x) && std::isfinite(h.y) && std::isfinite(h.z));
    if (glm::distance(s, at) > 0.54f) {
      EXPECT_LT(glm::distance(h, s + glm::normalize(at - s) * 0.54f), 1e-4f);
      EXPECT_LT(glm::length(glm::cross(e - s, glm::normalize(at - s))), 1e-3f);  // elbow on the line
    }
    Destroy(ik);
    Destroy(animator);
    Frames(1);
  }
}

TEST_F(IKTest, SameInputGivesTheSamePoseBitForBit) {
  // Builds and removes its own components, so the second run starts anew. Weights of 0.8 and 0.6
  // bring the blending into the comparison.
  auto solve = [&] {
    target->SetPositionAndRotation({0.1f, 1.1f, 0.35f}, Yaw(30));
    FullBodyIK* ik = MakeIK();
    ik->leftHand.positionWeight = 0.8f;
    ik->leftHand.rotationWeight = 0.6f;
    PoseWriter* animator = Animate();
    Frames(3);
    std::vector<float> bits;
    for (Transform* t : {upper, lower, hand})
      for (int k = 0; k < 4; ++k) bits.push_back(t->localRotation()[k]);
    Destroy(ik);
    Destroy(animator);
    Frames(1);
    return bits;
  };
  const std::vector<float> a = solve(), b = solve();
  EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(float)), 0);
}

TEST_F(IKTest, LookAtTurnsHeadAndNeckByItsWeightWithinTheLimit) {
  LookAtIK* ik = body->AddComponent<LookAtIK>();
  ik->headBone = "head";
  ik->target = target;
  struct Case {
    glm::vec3 at;
    float weight, maxAngle, yaw;
  };
  // The head is at (0, 1.6, 0), level with every target, so the turn is pure yaw. A target along
  // +x asks for 90 degrees, and half weight gives 45. The last target lies about 169 degrees to
  // the left and is cut to -70, on the side it came from.
  for (const Case& c : std::vector<Case>{{{5, 1.6f, 0}, 0, 70, 0},
                                         {{5, 1.6f, 0}, 1, 90, 90},
                                         {{5, 1.6f, 0}, 0.5f, 90, 45},
                                         {{5, 1.6f, 0}, 1, 70, 70},        // to the right, held at the limit
                                         {{-1, 1.6f, -5}, 1, 70, -70}}) {  // behind on the left
    SCOPED_TRACE(testing::Message() << c.weight << " " << c.maxAngle << " " << c.yaw);
    target->setPosition(c.at);
    ik->weight = c.weight;
    ik->maxAngle = c.maxAngle;
    // No animator runs here, so after three frames the head would be past its angle if each solve
    // added to the one before.
    Frames(3);
    EXPECT_NEAR(AngleBetween(head->rotation(), Yaw(c.yaw)), 0.0f, 0.05f);
    if (c.weight > 0) {
      EXPECT_GT(AngleBetween(neck->rotation(), glm::quat(1, 0, 0, 0)), 1.0f);  // the neck takes a share
    }
  }
  ik->SetEnabled(false);
  EXPECT_NEAR(AngleBetween(head->rotation(), glm::quat(1, 0, 0, 0)), 0.0f, 0.05f);
  EXPECT_NEAR(AngleBetween(neck->rotation(), glm::quat(1, 0, 0, 0)), 0.0f, 0.05f);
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
  // The fingers must blend from their animated rotation each frame. Blending from the last result
  // at weight 0.5 would take the index to 40, 60, 70 and then 75 degrees.
  Frames(4);
  // index and index2 match by name; thumb has no partner, and the hand itself is not counted.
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
  // Ground at 0.2 plus the foot offset of 0.05.
  EXPECT_NEAR(left->position().y, 0.25f, 1e-4f);
  EXPECT_NEAR(left->position().x, -0.2f, 1e-4f);
  EXPECT_NEAR(right->position().y, 0.1f, 1e-4f);
  std::vector<IKDebugTarget> targets = CollectIKDebugTargets();
  // Only the foot that found ground is listed, and its target is the ground point at 0.2, without
  // the 0.05 offset.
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
  // The floor's top is now at -0.8, which is 0.8 below the animated foot.
  Frames(1);
  EXPECT_NEAR(left->position().y, 0.0f, 1e-4f);
}

TEST_F(IKTest, GrounderPutsAFootOnAStepAndLowersTheHipsForTheOther) {
  // The character stands 10 cm up, on a step under its left foot; the right foot is over the
  // floor 10 cm lower. Legs: upper 0.42, lower 0.4, ankles 8 cm above the soles.
  SceneObject* floor = SceneObject::Create("Floor");
  floor->AddComponent<BoxCollider>()->size = {10, 1, 10};
  floor->transform().setPosition({0, -0.5f, 0});  // top at 0
  SceneObject* step = SceneObject::Create("Step");
  step->AddComponent<BoxCollider>()->size = {0.58f, 0.1f, 1};
  step->transform().setPosition({-0.31f, 0.05f, 0});  // top at 0.1, x from -0.6 to -0.02
  body->transform().setPosition({0, 0.1f, 0});
  // With the body at 0.1 the hips animate at 1.05, the hip joints at 1.0, the knees at 0.58 and
  // the ankles at 0.18.
  Transform* hips = Bone("Hips", &body->transform(), {0, 0.95f, 0});
  Transform* feet[2];
  // Hips, legs and feet are all rewritten each frame, so each lowering starts from 1.05 and cannot
  // add up.
  std::vector<PoseWriter::Key> keys = {{hips, {0, 0.95f, 0}, glm::quat(1, 0, 0, 0)}};
  for (int i = 0; i < 2; ++i) {
    // The left leg at x = -0.1 is over the step; the right at 0.1 is past the step's edge at
    // -0.02.
    const float side = i == 0 ? -1.0f : 1.0f;
    Transform* up = Bone(i == 0 ? "UpperLeg_L" : "UpperLeg_R", hips, {0.1f * side, -0.05f, 0});
    Transform* low = Bone(i == 0 ? "LowerLeg_L" : "LowerLeg_R", up, {0, -0.42f, 0});
    feet[i] = Bone(i == 0 ? "foot_L" : "foot_R", low, {0, -0.4f, 0});
    keys.push_back({up, {0.1f * side, -0.05f, 0}, glm::quat(1, 0, 0, 0)});
    keys.push_back({low, {0, -0.42f, 0}, glm::quat(1, 0, 0, 0)});
    keys.push_back({feet[i], {0, -0.4f, 0}, glm::quat(1, 0, 0, 0)});
  }
  body->AddComponent<PoseWriter>()->keys = keys;
  Grounder* g = body->AddComponent<Grounder>();
  g->leftFootBone = "foot_L";
  g->rightFootBone = "foot_R";
  Frames(3);
  // With the hips down by 0.1 the hip joints are at 0.9. The right ankle is then 0.82 below, the
  // full leg length, so that leg is straight. The left is only 0.72 below, which pushes its knee
  // about 0.2 off the line, well beyond the 0.05 asked for further down.
  EXPECT_NEAR(feet[0]->position().y, 0.18f, 1e-3f);  // ankle 8 cm over the step
  EXPECT_NEAR(feet[1]->position().y, 0.08f, 1e-3f);  // and over the floor
  EXPECT_NEAR(hips->position().y, 0.95f, 1e-4f);     // 1.05 lowered by the 10 cm
  EXPECT_NEAR(feet[0]->position().x, -0.1f, 1e-3f);
  EXPECT_NEAR(feet[0]->position().z, 0.0f, 1e-3f);
  // The leg on the step bends at the knee, forwards.
  EXPECT_GT(feet[0]->parent()->position().z, 0.05f);
  // Off again, the animation pose is back.
  g->SetEnabled(false);
  EXPECT_NEAR(hips->position().y, 1.05f, 1e-4f);
  EXPECT_NEAR(feet[1]->position().y, 0.18f, 1e-4f);
}

TEST_F(IKTest, BoneNamesThatMatchNothingAreSceneErrorsAndDebugTargetsFollowTheSolver) {
  FullBodyIK* ik = MakeIK();
  ik->rightHandBone = "hand_R";
  ik->rightHand.target = target;
  ik->rightHand.positionWeight = 1.0f;
  ik->leftHand.positionWeight = 0.5f;
  target->setPosition({3, 1, 2});
  Frames(1);
  // The missing bone is logged as an error, yet the right hand still appears among the debug
  // targets below, with its label and after the left one.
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
