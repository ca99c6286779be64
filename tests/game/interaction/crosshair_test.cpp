// Crosshair aiming: the 2.5 reach, one onhit per mesh renderer of the object and its active
// descendants, switching targets without removedhit, a collider without Pickable as a loss,
// highlight off firing nothing, the renderer's own material, lift and drop with the second
// aiming run; and the diagnostic SelectionManager.
#include "game/interaction/crosshair.h"
#include "game/interaction/event_sys.h"
#include "platform/camera/camera.h"
#include "platform/core/scene_object.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigid_body.h"
#include "platform/render/renderer.h"
#include "tests/testkit/testkit.h"

#include <gmock/gmock.h>

namespace hl {
namespace {

using ::testing::ElementsAre;

// The camera stays at the origin and turns, while the targets stand still around it. Mug is 2 away
// and Jar about 2.24, both inside the reach of 2.5. The ray meets the box of Far at about 2.9, so
// even its near face is out of reach.
class CrosshairTest : public test::EngineTest {
 protected:
  CrosshairTest() {
    SceneObject* eye = SceneObject::Create("Eye");
    eye->setTag(Camera::kMainCameraTag);
    camera = eye->AddComponent<Camera>();
    // Every renderer here shares this one asset. A glow written to the asset itself would light
    // them all, which is what the checks on twin and glaze would catch.
    glaze = Asset<Material>("Glaze", std::make_shared<Material>());
    mug = Target("Mug", {0, 0, 2}, true);
    MeshRenderer* handle = SceneObject::Create("Handle", &mug->transform())->AddComponent<MeshRenderer>();
    handle->sharedMaterials = {glaze};
    SceneObject* hidden = SceneObject::Create("Hidden", &mug->transform());
    hidden->AddComponent<MeshRenderer>()->sharedMaterials = {glaze};
    hidden->SetActive(false);
    mug->AddComponent<RigidBody>()->isKinematic = false;
    jar = Target("Jar", {1, 0, 2}, true);
    plain = Target("Plain", {-1, 0, 2}, false);
    far = Target("Far", {0, 1, 3}, true);  // 3.16 away
    twin = SceneObject::Create("Twin")->AddComponent<MeshRenderer>();
    twin->sharedMaterials = {glaze};
    // Points at empty space, so a test that runs a frame before aiming starts without a target.
    Aim({0, -10, 20});
  }
  SceneObject* Target(const char* name, Vec3 at, bool pickable) {
    SceneObject* o = SceneObject::Create(name);
    o->transform().setPosition(at);
    o->AddComponent<BoxCollider>()->size = Vec3(0.5f);
    o->AddComponent<MeshRenderer>()->sharedMaterials = {glaze};
    if (pickable) o->AddComponent<Pickable>();
    return o;
  }
  crosshair* Aimer(bool highlight) {
    SceneObject* o = SceneObject::Create("Aimer");
    // Kept inactive until the fields and listeners are in place, so that the component finds them
    // when activation wakes it.
    o->SetActive(false);
    auto* c = o->AddComponent<crosshair>();
    c->highlight = highlight;
    c->autohit = true;
    c->emitcolor = Color(0, 1, 0, 1);
    c->onhit.AddListener([this] { ++onhit; });
    c->removedhit.AddListener([this] { ++removedhit; });
    o->SetActive(true);
    return c;
  }
  void Aim(Vec3 at) { camera->transform().LookAt(at); }
  // Reads the material this renderer draws with instead of sharedMaterials, because the glow is
  // set per renderer and does not reach the shared asset.
  static bool Glows(SceneObject* o) {
    const Material* m = o->GetComponent<MeshRenderer>()->DrawMaterial(0);
    return m->IsKeywordEnabled("_EMISSION");
  }
  Camera* camera = nullptr;
  Asset<Material> glaze;
  SceneObject *mug = nullptr, *jar = nullptr, *plain = nullptr, *far = nullptr;
  MeshRenderer* twin = nullptr;
  int onhit = 0, removedhit = 0;
};

TEST_F(CrosshairTest, GlowsPerRendererSwitchesSilentlyAndLosesTargetsWithoutPickable) {
  crosshair* aim = Aimer(true);
  // Aimer does not set this field, so the component has found the camera by itself.
  EXPECT_EQ(aim->crosshaircamera.get(), camera);
  Aim({0, 0, 2});
  Frames(1);
  EXPECT_EQ(aim->currentlyhitting.get(), mug);
  EXPECT_EQ(onhit, 2);  // the mug and its active handle; the hidden part is skipped
  EXPECT_TRUE(Glows(mug));
  EXPECT_EQ(mug->GetComponent<MeshRenderer>()->DrawMaterial(0)->GetColor("_EmissionColor"),
            Color(0, 1, 0, 1));
  EXPECT_FALSE(twin->DrawMaterial(0)->IsKeywordEnabled("_EMISSION"));  // shares the asset, not the glow
  EXPECT_FALSE(glaze->IsKeywordEnabled("_EMISSION"));
  // Staying on the same target must not fire again: the count remains 2 over five more frames.
  Frames(5);
  EXPECT_EQ(onhit, 2);

  // Goes from one target straight to another. The mug stops glowing but no loss is announced, and
  // the jar's single renderer takes onhit from 2 to 3.
  Aim({1, 0, 2});
  Frames(1);
  EXPECT_EQ(aim->currentlyhitting.get(), jar);
  EXPECT_FALSE(Glows(mug));
  // Switching the glow off clears the keyword and leaves the emission colour as it was, so the
  // colour alone doesn't tell whether an object glows.
  EXPECT_EQ(mug->GetComponent<MeshRenderer>()->DrawMaterial(0)->GetColor("_EmissionColor"),
            Color(0, 1, 0, 1));
  EXPECT_EQ(removedhit, 0);
  EXPECT_EQ(onhit, 3);

  Aim({-1, 0, 2});  // a collider without Pickable
  Frames(1);
  EXPECT_EQ(aim->currentlyhitting.get(), nullptr);
  EXPECT_FALSE(Glows(jar));
  EXPECT_EQ(removedhit, 1);

  Aim({0, 1, 3});  // beyond 2.5
  Frames(3);
  EXPECT_EQ(aim->currentlyhitting.get(), nullptr);
  EXPECT_FALSE(Glows(far));
  EXPECT_EQ(onhit, 3);
}

TEST_F(CrosshairTest, WithoutHighlightNothingGlowsAndNothingFiresButTheTargetIsTracked) {
  crosshair* aim = Aimer(false);
  Aim({0, 0, 2});
  Frames(1);
  EXPECT_EQ(aim->currentlyhitting.get(), mug);
  // Covers the three changes that could fire something: gaining a target, switching and losing it.
  // Neither counter ever goes down, so a sum of 0 means both are 0.
  Aim({1, 0, 2});
  Frames(1);
  Aim({0, -10, 20});
  Frames(1);
  EXPECT_EQ(aim->currentlyhitting.get(), nullptr);
  EXPECT_EQ(onhit + removedhit, 0);
  EXPECT_FALSE(Glows(mug));
}

TEST_F(CrosshairTest, LiftStopsAimingAndDropStartsItAgain) {
  crosshair* aim = Aimer(true);
  SceneObject* holder = SceneObject::Create("Holder");
  // The pose is off the origin and turned, so that taking over position and rotation can be told
  // apart from leaving them alone.
  holder->transform().SetPositionAndRotation({0, -1, 0.5f}, Euler(0, 30, 0));
  aim->liftObject(holder);  // nothing aimed at: nothing happens, aiming goes on
  EXPECT_EQ(aim->runningRoutineCount(), 1u);
  EXPECT_EQ(holder->transform().childCount(), 0);

  Aim({0, 0, 2});
  Frames(1);
  aim->liftObject(holder);
  EXPECT_EQ(mug->transform().parent(), &holder->transform());
  EXPECT_EQ(mug->transform().position(), holder->transform().position());
  EXPECT_NEAR(glm::dot(mug->transform().rotation(), holder->transform().rotation()), 1.0f, 1e-6f);
  EXPECT_TRUE(mug->GetComponent<RigidBody>()->isKinematic);
  EXPECT_EQ(aim->runningRoutineCount(), 0u);
  // With the aiming routine stopped, looking away has no effect, so both the target and its glow
  // stay.
  Aim({0, -10, 20});
  Frames(3);
  EXPECT_EQ(aim->currentlyhitting.get(), mug);  // kept while lifted
  EXPECT_TRUE(Glows(mug));

  aim->dropObject();
  EXPECT_EQ(mug->transform().parent(), nullptr);
  EXPECT_FALSE(mug->GetComponent<RigidBody>()->isKinematic);
  EXPECT_EQ(aim->runningRoutineCount(), 1u);
  // No frame runs between dropObject and this check, so the new routine makes its first look
  // within the call itself.
  EXPECT_EQ(aim->currentlyhitting.get(), nullptr);  // the new run looked at once and saw nothing
  // The loss is announced per active renderer, as the hit is: one for the mug and one for its
  // handle.
  EXPECT_EQ(removedhit, 2);

  // The drop left the mug at the holder's place, so it is put back in the ray before the next
  // look.
  mug->transform().setPosition({0, 0, 2});
  Aim({0, 0, 2});
  Frames(1);
  aim->dropObject();  // without a lift: a second run beside the first
  EXPECT_EQ(aim->runningRoutineCount(), 2u);
}

TEST_F(CrosshairTest, SelectionManagerLogsWhatLiesUnderTheScreenCentre) {
  // The mask takes in all layers, so what gets logged depends on the aim alone: one frame on the
  // mug, then one on empty space.
  SceneObject::Create("Selector")->AddComponent<SelectionManager>()->mask = LayerMask::kEverything;
  Aim({0, 0, 2});
  Frames(1);
  Aim({0, -10, 20});
  Frames(1);
  EXPECT_THAT(log_.texts(LogLevel::Info), ElementsAre("Mug", "none"));
}

}  // namespace
}  // namespace hl
