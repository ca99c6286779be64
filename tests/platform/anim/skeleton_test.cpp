/*
 * Checks how a controller poses a skeleton. Most tests build a figure from one small avatar, run a
 * few frames with states that hold a fixed pose, and compare bone transforms with values worked
 * out by hand. They cover cross-fades, masked layers, scaling by height, repeatability, bones that
 * are not driven or not there, and the objects and meshes of the built figure. The last test needs
 * no skeleton and checks that an object's movement reaches a controller parameter.
 */
#include "platform/anim/locomotion_feed.h"
#include "platform/math/math.h"
#include "platform/render/mannequin_builder.h"
#include "platform/render/renderer.h"
#include "tests/platform/anim/anim_fixture.h"

#include <glm/gtx/quaternion.hpp>

#include <cstring>

namespace hl::test {
namespace {

float DegreesBetween(const glm::quat& a, const glm::quat& b) {
  // inverse(a) * b is the turn that leads from a to b. Normalising it keeps rounding from
  // upsetting the angle, which glm gives in radians.
  return glm::degrees(glm::angle(glm::normalize(glm::inverse(a) * b)));
}

// A small skeleton 1 m tall: hips, spine, one arm, one leg.
constexpr const char* kAvatar = R"({"height": 1.0, "bones": [
  {"name": "Hips", "offset": [0, 0.5, 0]},
  {"name": "Spine", "parent": "Hips", "offset": [0, 0.2, 0]},
  {"name": "LeftUpperArm", "parent": "Spine", "offset": [-0.15, 0.1, 0]},
  {"name": "LeftUpperLeg", "parent": "Hips", "offset": [-0.08, -0.05, 0]}]})";

// A state holding Spine and LeftUpperLeg at a yaw (and the hips at a height), one second long.
std::string Hold(const char* name, float yaw, float hipsY = 0.5f) {
  // Each curve has a single key, so the pose does not depend on the time in the state and a blend
  // of two such states depends only on its weight. The default hips height equals the avatar's own
  // offset. Doubled braces are fmt's escape for literal ones.
  return fmt::format(R"({{"name": "{}", "loop": true, "clip": {{"length": 1, "loop": true, "bones": {{
      "Spine": {{"rotation": [[0, 0, {}, 0]]}},
      "LeftUpperLeg": {{"rotation": [[0, 0, {}, 0]]}},
      "Hips": {{"position": [[0, 0, {}, 0]]}}}}}}}})",
                     name, yaw, yaw, hipsY);
}

// Parses the avatar before each test; if that fails, the fatal assertion in SetUp keeps the test
// body from running.
class SkeletonTest : public AnimTest {
 protected:
  void SetUp() override {
    Problems errors;
    avatar_ = Asset<Avatar>("Small", ParseAvatar(kAvatar, "Small", errors));
    ASSERT_TRUE(avatar_) << errors.Text();
  }
  // A figure built from the avatar at `height`, animated by the controller.
  AnimationController* Figure(const Asset<AnimatorControllerAsset>& asset, float height = 1.0f) {
    SceneObject* o = SceneObject::Create("Figure");
    auto* b = o->AddComponent<MannequinBuilder>();
    b->avatar = avatar_;
    b->height = height;
    // Called by hand once the avatar and height are set, so the bone objects exist before the
    // controller's first frame looks for them.
    b->Awake();
    auto* c = o->AddComponent<AnimationController>();
    c->controller = asset;
    c->avatar = avatar_;
    return c;
  }
  // The tests run a frame before calling this, since the controller binds its bones then.
  Transform* Bone(AnimationController* c, const char* name) {
    return c->boneTransform(avatar_->BoneIndex(name));
  }
  Asset<Avatar> avatar_;
};

TEST_F(SkeletonTest, CrossFadeWeighsBothPosesByTheTransitionsProgress) {
  auto asset = Controller("Fade", R"({"layers": [{"name": "Base", "defaultState": "A", "states": [)" +
                                      Hold("A", 0, 0.5f) + "," + Hold("B", 80, 0.3f) + "]}]}");
  AnimationController* c = Figure(asset);
  Frames(1);
  EXPECT_NEAR(DegreesBetween(Bone(c, "Spine")->localRotation(), Euler(0, 0, 0)), 0.0f, 0.01f);
  c->CrossFadeInFixedTime("B", 1.0f);
  Frames(13, 0.02f);  // 0.26 s into the fade (the first frame after the call starts it)
  // The fade lasts 1 s, so 0.26 s gives a weight of 0.26: the spine stands at 80 * 0.26 = 20.8
  // degrees and the hips at 0.5 - 0.2 * 0.26 = 0.448.
  const float w = 0.26f;
  EXPECT_NEAR(DegreesBetween(Bone(c, "Spine")->localRotation(), Euler(0, 80 * w, 0)), 0.0f, 0.05f);
  EXPECT_NEAR(Bone(c, "Hips")->localPosition().y, 0.5f - 0.2f * w, 1e-4f);
  // 1.26 s in all, past the end of the fade, so only B is left.
  Frames(50);
  EXPECT_FALSE(c->IsInTransition(0));
  EXPECT_NEAR(DegreesBetween(Bone(c, "Spine")->localRotation(), Euler(0, 80, 0)), 0.0f, 0.01f);
  // Bones no clip drives keep their bind pose.
  EXPECT_EQ(Bone(c, "LeftUpperArm")->localRotation(), glm::quat(1, 0, 0, 0));
}

TEST_F(SkeletonTest, MaskedLayerBlendsByItsWeightAndLeavesTheLegsAlone) {
  // Turn also drives the leg and the hips, which the mask leaves out. If they leaked through at
  // weight 0.5, the leg would stand at 30 degrees and the hips at 0.35.
  auto asset = Controller("Masked", R"({"layers": [
      {"name": "Base", "defaultState": "Still", "states": [)" +
                                        Hold("Still", 0) + R"(]},
      {"name": "Arms", "weight": 0.5, "mask": ["Spine", "LeftUpperArm"], "defaultState": "Turn", "states": [)" +
                                        Hold("Turn", 60, 0.2f) + "]}]}");
  AnimationController* c = Figure(asset);
  Frames(2);
  EXPECT_NEAR(DegreesBetween(Bone(c, "Spine")->localRotation(), Euler(0, 30, 0)), 0.0f, 0.05f);
  EXPECT_NEAR(DegreesBetween(Bone(c, "LeftUpperLeg")->localRotation(), Euler(0, 0, 0)), 0.0f, 0.01f);
  EXPECT_NEAR(Bone(c, "Hips")->localPosition().y, 0.5f, 1e-5f);  // the hips are outside the mask
  // At weight 0 the upper layer adds nothing and the spine returns to the base layer's 0 degrees.
  c->SetLayerWeight(1, 0.0f);
  Frames(1);
  EXPECT_NEAR(DegreesBetween(Bone(c, "Spine")->localRotation(), Euler(0, 0, 0)), 0.0f, 0.01f);
}

TEST_F(SkeletonTest, ABiggerFigureMovesItsHipsAndItsRootInProportion) {
  auto asset = Controller("Walk", R"({"layers": [{"name": "Base", "defaultState": "W", "states": [
      {"name": "W", "loop": true, "clip": {"length": 1, "loop": true, "rootVelocity": {"z": 1},
       "bones": {"Hips": {"position": [[0, 0, 0.4, 0]]}}}}]}]})");
  // Twice the avatar's height of 1, so lengths double: hips 0.4 to 0.8, the spine offset 0.2 to
  // 0.4, and root speed 1 to 2, which over ten frames of 0.1 s moves the object 2 along z.
  AnimationController* c = Figure(asset, 2.0f);
  c->applyRootMotion = true;
  Frames(10, 0.1f);
  EXPECT_NEAR(Bone(c, "Hips")->localPosition().y, 0.8f, 1e-5f);
  EXPECT_NEAR(Bone(c, "Spine")->localPosition().y, 0.4f, 1e-5f);  // built at twice the offset
  EXPECT_NEAR(c->transform().position().z, 2.0f, 1e-3f);
}

TEST_F(SkeletonTest, SameInputGivesTheSamePoseBitForBit) {
  auto asset = Controller("Fade", R"({"layers": [{"name": "Base", "defaultState": "A", "states": [)" +
                                      Hold("A", 10, 0.5f) + "," + Hold("B", 170, 0.3f) + "]}]}");
  // Each run builds a new figure from the same asset and takes the same steps. The pose is copied
  // out before the figure is destroyed.
  auto run = [&] {
    AnimationController* c = Figure(asset);
    Frames(2);
    c->CrossFadeInFixedTime("B", 0.5f);
    // 0.231 s into a 0.5 s fade, so the compared pose is a real blend and not a held key.
    Frames(7, 0.033f);
    Pose p = c->pose();
    Destroy(&c->gameObject());
    Frames(1);
    return p;
  };
  const Pose a = run(), b = run();
  // The sizes must agree first, or the byte comparison could read past the shorter array.
  ASSERT_EQ(a.size(), b.size());
  // Compares bytes, not values within a tolerance, so a difference in the last bit fails.
  EXPECT_EQ(std::memcmp(a.rotations.data(), b.rotations.data(), a.size() * sizeof(glm::quat)), 0);
  EXPECT_EQ(std::memcmp(a.positions.data(), b.positions.data(), a.size() * sizeof(glm::vec3)), 0);
}

TEST_F(SkeletonTest, ABoneOnlyOneStateDrivesGoesBackToItsBindPoseAndOthersAreNeverWritten) {
  auto asset = Controller("Wave", R"({"layers": [{"name": "Base", "defaultState": "A", "states": [)" +
                                      Hold("A", 0) + R"(, {"name": "Arm", "loop": true, "clip": {"length": 1,
      "loop": true, "bones": {"LeftUpperArm": {"rotation": [[0, 0, 50, 0]]}}}}]}]})");
  AnimationController* c = Figure(asset);
  c->Play("Arm");
  Frames(2);
  EXPECT_NEAR(DegreesBetween(Bone(c, "LeftUpperArm")->localRotation(), Euler(0, 50, 0)), 0.0f, 0.01f);
  // A has no curve for the arm, so the 50 degrees must give way to the bind rotation and not
  // linger.
  c->Play("A");
  Frames(2);
  EXPECT_EQ(Bone(c, "LeftUpperArm")->localRotation(), glm::quat(1, 0, 0, 0));

  // With no state driving the arm, what someone else sets on it stays.
  AnimationController* still = Figure(Controller(
      "Still", R"({"layers": [{"name": "Base", "defaultState": "A", "states": [)" + Hold("A", 0) + "]}]}"));
  // Binds the bones, so that the next line can reach the arm.
  Frames(1);
  Bone(still, "LeftUpperArm")->setLocalRotation(Euler(0, 0, 30));
  Frames(2);
  EXPECT_NEAR(DegreesBetween(Bone(still, "LeftUpperArm")->localRotation(), Euler(0, 0, 30)), 0.0f, 0.01f);
}

TEST_F(SkeletonTest, MissingBonesAndAvatarsAreReportedOnce) {
  auto asset = Controller(
      "Fade", R"({"layers": [{"name": "Base", "defaultState": "A", "states": [)" + Hold("A", 10) + "]}]}");
  SceneObject* o = SceneObject::Create("Bare");
  // Only one of the avatar's four bones exists, and it hangs straight from the object instead of
  // from Hips. It is still found and turned to 10 degrees, as the last check on this object shows.
  SceneObject::Create("Spine", &o->transform());
  auto* c = o->AddComponent<AnimationController>();
  c->controller = asset;
  c->avatar = avatar_;
  // Three frames but one expected line: the missing bones are gathered into a single message that
  // is not repeated.
  Frames(3);
  EXPECT_EQ(
      log_.texts(LogLevel::Error),
      std::vector<std::string>{"AnimationController on 'Bare': the avatar \"Small\" has bones that are not "
                               "under the object: Hips, LeftUpperArm, LeftUpperLeg"});
  EXPECT_NEAR(DegreesBetween(o->transform().GetChild(0)->localRotation(), Euler(0, 10, 0)), 0.0f, 0.01f);

  auto* b = SceneObject::Create("Nobody")->AddComponent<MannequinBuilder>();
  b->Awake();
  EXPECT_TRUE(log_.Contains("MannequinBuilder on 'Nobody': avatar is missing; no figure is built"));
}

TEST_F(SkeletonTest, MannequinHasABoneObjectPerAvatarBoneWithPrimitiveMeshes) {
  SceneObject* o = SceneObject::Create("Kid");
  auto* b = o->AddComponent<MannequinBuilder>();
  b->avatar = avatar_;
  // Half the avatar's height, so the hips offset of 0.5 becomes 0.25.
  b->height = 0.5f;
  b->Awake();
  Transform* hips = o->transform().Find("Hips");
  ASSERT_TRUE(hips);
  EXPECT_NEAR(hips->localPosition().y, 0.25f, 1e-6f);
  // The path shows that the objects nest as the avatar's parent names say. Meshes sit on separate
  // children, named after the bone with "Mesh" added.
  ASSERT_TRUE(o->transform().Find("Hips/Spine/LeftUpperArm"));
  Transform* hipsMesh = o->transform().Find("Hips/HipsMesh");
  ASSERT_TRUE(hipsMesh);
  EXPECT_EQ(hipsMesh->gameObject().GetComponent<MeshFilter>()->mesh, PrimitiveMesh::Cube);
  Transform* arm = o->transform().Find("Hips/Spine/LeftUpperArm/LeftUpperArmMesh");
  ASSERT_TRUE(arm);
  EXPECT_EQ(arm->gameObject().GetComponent<MeshFilter>()->mesh, PrimitiveMesh::Capsule);
  EXPECT_EQ(arm->gameObject().GetComponent<MeshRenderer>()->DrawMaterial(0)->color, b->topColor);
}

}  // namespace
}  // namespace hl::test

namespace hl::test {
namespace {

// Moves its object along +x at a fixed speed every frame.
class Mover : public Behaviour {
 public:
  float speed = 0.0f;
  // Scaled by the frame time, so speed is in units per second whatever the frame length.
  void Update() override { transform().Translate({speed * Time().deltaTime, 0, 0}); }
};

TEST_F(SkeletonTest, LocomotionFeedWritesTheGroundSpeedIntoTheController) {
  // The state has no clip; the controller is here only to hold the declared float that the feed
  // writes.
  auto asset = Controller("Feed", R"({"parameters": [{"name": "Speed", "type": "float"}],
      "layers": [{"name": "Base", "defaultState": "A", "states": [{"name": "A"}]}]})");
  AnimationController* c = Make(asset);
  auto* move = c->gameObject().AddComponent<Mover>();
  c->gameObject().AddComponent<LocomotionFeed>();
  move->speed = 1.5f;
  // Sixty frames and a tolerance of 0.02 ask only for the settled value, not for an exact match on
  // the first frame.
  Frames(60);
  EXPECT_NEAR(c->GetFloat("Speed"), 1.5f, 0.02f);
  // Stopping has to bring the parameter back down, so a feed that kept its last moving value would
  // fail.
  move->speed = 0.0f;
  Frames(60);
  EXPECT_NEAR(c->GetFloat("Speed"), 0.0f, 0.02f);
}

}  // namespace
}  // namespace hl::test
