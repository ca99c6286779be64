// CameraManager on the wired rig: what Init sets up, the look input on a desktop and the
// touch rules on a phone, the shake controllers and the operations the scene binds.
#include "platform/app/application.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_system.h"
#include "tests/game/player/player_fixture.h"

#include <gmock/gmock.h>

#include <vector>

namespace hl::test {
namespace {

// Runs the camera manager on the rig that RigTest loads and checks what it passes to the orbit
// camera, the brain and the shake controllers. Input is queued first and a frame then turns it
// into look values on the orbit axes: mouse axes on a desktop, finger drags on a phone. A new
// frame writes those values again, so a test must read them before running the next one. The other
// operations act on the rig directly and are checked right after the call, with extra frames where
// the effect must last or play out.
class CameraManagerTest : public RigTest {
 protected:
  glm::vec2 Look() const { return {orbit->xAxis.inputValue, orbit->yAxis.inputValue}; }

  // A button-sized widget at (1000, 500)..(1200, 700) on the default 1280 x 720 screen.
  void Widget() {
    // Constant pixel size makes one canvas unit one pixel, and zero anchors and pivot measure from
    // the screen corner, so position and size give the rectangle directly.
    SceneObject* c = SceneObject::Create("Canvas");
    c->AddComponent<RectTransform>();
    c->AddComponent<Canvas>()->uiScaleMode = CanvasScaleMode::ConstantPixelSize;
    SceneObject* w = SceneObject::Create("Look Button", &c->transform());
    auto* rt = w->AddComponent<RectTransform>();
    rt->anchorMin = rt->anchorMax = rt->pivot = {0.0f, 0.0f};
    rt->anchoredPosition = {1000, 500};
    rt->sizeDelta = {200, 200};
    w->AddComponent<Image>();
  }
};

TEST_F(CameraManagerTest, InitSetsUpTheRigFromTheHubList) {
  LoadRig();
  EXPECT_EQ(cameras->gameManager.get(), GameManager::Instance());
  EXPECT_EQ(cameras->Controller.get(), controls);
  EXPECT_EQ(cameras->camera.get(), brain->GetComponent<Camera>());
  EXPECT_THAT(cameras->CameraAnimators,
              ::testing::ElementsAre(::testing::Property(&Ref<AnimationController>::get,
                                                         orbit->GetComponent<AnimationController>())));
  // The scene named the look axes; cleared, the orbit only takes what the manager writes.
  EXPECT_EQ(orbit->xAxis.inputAxisName, "");
  EXPECT_EQ(orbit->yAxis.inputAxisName, "");
  // The scene's table is replaced: layer 11 at 35, every other layer the far plane.
  const LayerDistances& d = cameras->camera->layerCullDistances;
  for (int layer = 0; layer < kLayerCount; ++layer)
    EXPECT_EQ(d[static_cast<size_t>(layer)], layer == 11 ? 35.0f : 0.0f) << "layer " << layer;
  Camera& cam = *cameras->camera;
  // The same object distance is tried on two layers: at 30 layer 11 is inside its limit of 35, at
  // 40 it is cut, while layer 10 is still seen at 40.
  EXPECT_TRUE(cam.IsVisible(cam.transform().position() + cam.transform().forward() * 30.0f, 11));
  EXPECT_FALSE(cam.IsVisible(cam.transform().position() + cam.transform().forward() * 40.0f, 11));
  EXPECT_TRUE(cam.IsVisible(cam.transform().position() + cam.transform().forward() * 40.0f, 10));
  // Registered exactly once; a second entry would handle the look input twice in a tick.
  EXPECT_EQ(GameManager::Instance()->m_TickUpdate.Count(MakeCallback<&CameraManager::TickUpdate>(cameras)),
            1u);
}

TEST_F(CameraManagerTest, DesktopTurnsTheViewByTheLookAxesOnly) {
  LoadRig();
  ASSERT_FALSE(cameras->gameManager->Mobile);
  input().TouchDown(0, {800, 300});
  Frames(1);
  // The axes 2 and -1 arrive as 1 and -0.5, so the rig starts with a sensitivity of one half.
  input().MoveMouseBy({20, -10});    // look axes 2 and -1
  input().TouchMove(0, {900, 350});  // a drag on the right: not read off a phone
  Frames(1);
  EXPECT_NEAR(Look().x, 1.0f, 1e-5f);
  EXPECT_NEAR(Look().y, -0.5f, 1e-5f);
  EXPECT_GT(orbit->xAxis.value, 0.0f);  // the orbit camera took it up
  // A movement of 5 is an axis value of 0.5; times the new sensitivity of 2 it gives 1 on both
  // axes.
  cameras->Senstivity = 2.0f;
  input().MoveMouseBy({5, 5});
  input().TouchMove(0, {950, 400});
  Frames(1);
  EXPECT_NEAR(Look().x, 1.0f, 1e-5f);
  EXPECT_NEAR(Look().y, 1.0f, 1e-5f);
  input().TouchUp(0);
  // With no mouse movement in the frame the look goes back to zero, so the view does not keep
  // turning.
  Frames(1);
  EXPECT_EQ(Look(), glm::vec2(0.0f));
}

TEST_F(CameraManagerTest, PhoneTurnsTheViewOnlyByDragsOnTheRightOutsideWidgets) {
  // Set before the rig loads, so that the game manager already finds a phone when it starts.
  App().setMobilePlatform(true);
  LoadRig();
  ASSERT_TRUE(cameras->gameManager->Mobile);
  Widget();
  // Fingers go down in list order in one frame; in the next each moves to `to` or lifts there.
  struct Finger {
    int id;
    glm::vec2 from, to;
    bool lift = false;
  };
  struct Case {
    const char* what;
    std::vector<Finger> fingers;
    glm::vec2 look;
  };
  // Look values are a tenth of the movement: (800, 300) to (830, 290) is (30, -10), which gives
  // (3, -1). A finger counts as on the right only past 1280 / 2.5 = 512, so 512 itself gives
  // nothing and 513 does. With several fingers each one is handled in turn and the last write
  // stays, which is why the same drag and lift give different results in a different order.
  const Case cases[] = {
      {"drag on the right: a tenth of the movement", {{0, {800, 300}, {830, 290}}}, {3, -1}},
      {"drag on the left", {{0, {300, 300}, {340, 310}}}, {0, 0}},
      {"where the finger is now counts, not where it began", {{0, {400, 300}, {600, 310}}}, {20, 1}},
      {"dragged from the right onto the left", {{0, {600, 300}, {500, 330}}}, {0, 0}},
      {"at 1280 / 2.5 exactly", {{0, {512, 300}, {512, 330}}}, {0, 0}},
      {"just past it", {{0, {513, 300}, {513, 330}}}, {0, 3}},
      {"stick on the left and a drag on the right",
       {{0, {300, 200}, {320, 210}}, {1, {800, 300}, {810, 305}}},
       {1, 0.5f}},
      {"the last qualifying drag wins", {{0, {800, 300}, {810, 300}}, {1, {900, 300}, {900, 340}}}, {0, 4}},
      {"a resting finger after the drag changes nothing",
       {{0, {800, 300}, {830, 300}}, {1, {900, 300}, {900, 300}}},
       {3, 0}},
      {"a finger lifting on the left zeroes both",
       {{0, {800, 300}, {830, 300}}, {1, {300, 200}, {300, 200}, true}},
       {0, 0}},
      {"a lift before the drag in touch order: the drag writes last",
       {{0, {300, 200}, {300, 200}, true}, {1, {800, 300}, {830, 300}}},
       {3, 0}},
      {"touches go in the order their fingers went down, not by id",
       {{1, {800, 300}, {830, 300}}, {0, {300, 200}, {300, 200}, true}},
       {0, 0}},
      {"a finger lifting on the right zeroes both",
       {{0, {800, 300}, {830, 300}}, {1, {900, 300}, {900, 300}, true}},
       {0, 0}},
      {"a drag over a widget", {{0, {1100, 600}, {1150, 650}}}, {0, 0}},
      {"a finger lifting over a widget is skipped",
       {{0, {800, 300}, {830, 300}}, {1, {1100, 600}, {1100, 600}, true}},
       {3, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const Finger& f : c.fingers) input().TouchDown(f.id, f.from);
    Frames(1);
    EXPECT_EQ(Look(), glm::vec2(0.0f));  // fingers that began change nothing
    // Resting fingers get no move call, so they stay down without any movement in this frame.
    for (const Finger& f : c.fingers) {
      if (f.lift)
        input().TouchUp(f.id, f.to);
      else if (f.to != f.from)
        input().TouchMove(f.id, f.to);
    }
    Frames(1);
    EXPECT_NEAR(Look().x, c.look.x, 1e-4f);
    EXPECT_NEAR(Look().y, c.look.y, 1e-4f);
    // Lifts the fingers that are still down and lets two frames pass, so that the next case begins
    // without touches and with a look of zero.
    for (const Finger& f : c.fingers)
      if (!f.lift) input().TouchUp(f.id);
    Frames(2);
  }
}

TEST_F(CameraManagerTest, ShakePlaysHitCameraOnEveryListedController) {
  LoadRig();
  Problems errors;
  Asset<AnimatorControllerAsset> shaker("Camera",
                                        AssetDatabase::Get().Load<AnimatorControllerAsset>("Camera", errors));
  ASSERT_TRUE(shaker);
  auto* focus = SceneObject::Create("FocusCam")->AddComponent<AnimationController>();
  focus->controller = shaker;
  // Has the same controller but is never added to the list, so it shows that a shake reaches
  // listed controllers only.
  auto* idle = SceneObject::Create("OtherCam")->AddComponent<AnimationController>();
  idle->controller = shaker;
  auto* own = orbit->GetComponent<AnimationController>();
  // Adding focus twice and the controller that Init already listed must not create duplicates, so
  // the list ends with two entries in the order they were first added.
  cameras->AddCameraAnimator(focus);
  cameras->AddCameraAnimator(focus);
  cameras->AddCameraAnimator(own);
  ASSERT_EQ(cameras->CameraAnimators.size(), 2u);
  EXPECT_EQ(cameras->CameraAnimators[0].get(), own);
  EXPECT_EQ(cameras->CameraAnimators[1].get(), focus);

  // Gives the two new controllers a frame to start before they are asked to change state.
  Frames(1);
  cameras->Shake();
  EXPECT_TRUE(own->IsInState(0, "HitCamera"));
  EXPECT_TRUE(focus->IsInState(0, "HitCamera"));
  EXPECT_TRUE(idle->IsInState(0, "Idle"));
  Frames(40);  // the shake plays out and hands back to Idle
  EXPECT_TRUE(own->IsInState(0, "Idle"));
  EXPECT_TRUE(focus->IsInState(0, "Idle"));
}

TEST_F(CameraManagerTest, SceneBoundOperationsReachTheRig) {
  LoadRig();
  // Sets the axis value itself and not its input, so the heading is there at once.
  cameras->CameraRotateTo(120.0f);
  EXPECT_EQ(orbit->xAxis.value, 120.0f);
  Frames(2);
  EXPECT_NEAR(orbit->xAxis.value, 120.0f, 1e-4f);  // no input: the view stays on that heading

  cameras->BlendModeChange({BlendStyle::EaseIn, 3.0f});
  EXPECT_EQ(brain->defaultBlend.style, BlendStyle::EaseIn);
  EXPECT_EQ(brain->defaultBlend.time, 3.0f);
  // Called from an event list, it hands on the scene's own BlendMode.
  auto ops = cameras->type()->FindOperations("BlendModeChange");
  ASSERT_EQ(ops.size(), 1u);
  // An empty argument stands for a call from an event list. The values set above differ from the
  // scene's, so the change back to Linear and 0.5 is visible.
  ops[0]->invoke(*cameras, ArgValue{});
  EXPECT_EQ(brain->defaultBlend.style, BlendStyle::Linear);
  EXPECT_EQ(brain->defaultBlend.time, 0.5f);

  cameras->SetTarget(&character->transform());
  EXPECT_EQ(cameras->Target.get(), &character->transform());
}

}  // namespace
}  // namespace hl::test
