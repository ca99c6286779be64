// The immediate-mode GUI of OnGUI hooks: what a pass records, and when a button is clicked.
#include "platform/ui/immediate_gui.h"
#include "platform/input/input.h"
#include "tests/testkit/testkit.h"

#include <gtest/gtest.h>

namespace hl {
namespace {

// A panel with one button at x 100..300, y 50..120 from the top of a 1280 × 720 screen.
class Panel : public Behaviour {
 public:
  void OnGUI() override {
    GUI::Box({80, 20, 260, 200}, "Test ads");
    // The return value of Button is the only sign of a click, so a click reported by two passes
    // would leave 2 here and fail the exact counts in the table below.
    if (GUI::Button({100, 50, 200, 70}, "Show")) ++clicks;
    GUI::Label({100, 150, 200, 30}, "ready");
  }
  int clicks = 0;
};

class ImmediateGuiTest : public test::EngineTest {
 protected:
  Panel* panel = nullptr;
  void SetUp() override { panel = SceneObject::Create("panel")->AddComponent<Panel>(); }
  // GUI coordinates (top-left origin) to the input's (bottom-left).
  static glm::vec2 At(float x, float yFromTop) { return {x, 720.0f - yFromTop}; }
  Input& in() { return Input::Get(); }
};

TEST_F(ImmediateGuiTest, APassRecordsItsCallsInOrderAndTheNextPassReplacesThem) {
  Frames(1);
  const ImmediateGui& gui = ImmediateGui::Get();
  ASSERT_EQ(gui.commands().size(), 3u);
  EXPECT_EQ(gui.commands()[0].kind, ImmediateGui::Kind::Box);
  EXPECT_EQ(gui.TextOf(gui.commands()[1]), "Show");
  EXPECT_EQ(gui.TextOf(gui.commands()[2]), "ready");
  // If passes piled up instead of replacing each other, this second frame would leave 6 commands,
  // three from each pass.
  Frames(1);
  EXPECT_EQ(gui.commands().size(), 3u);
}

TEST_F(ImmediateGuiTest, AButtonClicksWhenThePointerGoesDownAndUpInsideIt) {
  struct Case {
    const char* what;
    glm::vec2 down, up;
    bool finger;
    int clicks;
  };
  // The button covers x 100..300 and y 50..120 from the top, so x 50, x 400 and y 300 are outside
  // it. At(150, 80) reaches the input as (150, 640).
  const Case cases[] = {
      {"mouse inside, inside", At(150, 80), At(160, 90), false, 1},
      {"mouse down outside, up inside", At(50, 80), At(160, 90), false, 0},
      {"mouse down inside, up outside", At(150, 80), At(400, 90), false, 0},
      {"finger inside, inside", At(150, 80), At(150, 80), true, 1},
      {"finger down outside", At(150, 300), At(150, 80), true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // One panel serves all the cases, so the count starts again here and each case has to end with
    // its pointer released.
    panel->clicks = 0;
    if (c.finger) {
      in().TouchDown(4, c.down);
      Frames(1);
      in().TouchMove(4, c.up);
      Frames(1);
      EXPECT_EQ(panel->clicks, 0) << "not while held";
      in().TouchUp(4, c.up);
    } else {
      in().MoveMouse(c.down);
      in().PressMouse(0);
      Frames(1);
      in().MoveMouse(c.up);
      Frames(1);
      EXPECT_EQ(panel->clicks, 0) << "not while held";
      in().ReleaseMouse(0);
    }
    // Frames beyond the first give a repeated click the chance to show up in the count.
    Frames(3);
    EXPECT_EQ(panel->clicks, c.clicks);
  }
}

}  // namespace
}  // namespace hl
