/*
 * Feeds raw keyboard, mouse and touch events to the engine's Input system and checks what its
 * static queries report. Events go in through the instance that input() returns, Frames() steps
 * the engine, and only then do the queries show the new state, so most tests repeat feed, step,
 * check. Down and up edges last one frame, which makes the number of Frames() calls between a feed
 * and a check part of what is tested. Misuse is checked through the exact messages collected in
 * log_.
 */
#include "platform/input/input.h"
#include "platform/input/key.h"
#include "tests/testkit/testkit.h"

#include <gmock/gmock.h>

#include <string>
#include <vector>

namespace hl::test {
namespace {

class InputTest : public EngineTest {
 protected:
  // The pointer is dereferenced unchecked, so the test engine must have an Input system
  // registered.
  Input& input() { return *engine().system<Input>(); }
  // "phase id (x,y) d(dx,dy)" per touch this frame.
  std::vector<std::string> Touches() {
    // Keeps the order of Input::touches(), so the ElementsAre checks pin the order of the fingers
    // too. Coordinates are cut to int: 10.9 would print as 10.
    std::vector<std::string> out;
    for (const Touch& t : Input::touches())
      out.push_back(std::string(TouchPhaseName(t.phase)) + " " + std::to_string(t.fingerId) + " (" +
                    std::to_string(int(t.position.x)) + "," + std::to_string(int(t.position.y)) + ") d(" +
                    std::to_string(int(t.deltaPosition.x)) + "," + std::to_string(int(t.deltaPosition.y)) +
                    ")");
    return out;
  }
};

using ::testing::ElementsAre;
using ::testing::IsEmpty;

TEST(KeyNames, EveryKeyHasANameThatReadsBackAndAliasesWork) {
  // Walks raw integer values, so each value from 1 to kKeyCount - 1 must have a name; a gap in the
  // enum would fail here. Value 0 is left out.
  for (int k = 1; k < kKeyCount; ++k) {
    const Key key = static_cast<Key>(k);
    auto back = KeyFromName(KeyName(key));
    // Ends the test on a name that does not read back, because the next line dereferences the
    // result.
    ASSERT_TRUE(back) << KeyName(key);
    EXPECT_EQ(*back, key) << KeyName(key);
  }
  struct Case {
    const char* name;
    Key key;
  };
  for (Case c :
       {Case{"w", Key::W}, Case{"W", Key::W}, Case{"space", Key::Space}, Case{"left shift", Key::LeftShift},
        Case{"up", Key::UpArrow}, Case{"F12", Key::F12}, Case{"`", Key::BackQuote}, Case{"0", Key::Alpha0},
        Case{"enter", Key::Return}, Case{"esc", Key::Escape}, Case{"left control", Key::LeftControl}})
    EXPECT_EQ(KeyFromName(c.name), c.key) << c.name;
  EXPECT_FALSE(KeyFromName("ww"));
  EXPECT_FALSE(KeyFromName(""));
  EXPECT_FALSE(KeyFromName("none"));
}

TEST_F(InputTest, KeyAndButtonEdgesShowInTheFrameAfterTheyWereFed) {
  input().PressKey(Key::W);
  input().PressMouse(1);
  EXPECT_FALSE(Input::GetKey(Key::W));  // not before the next frame begins
  Frames(1);
  EXPECT_TRUE(Input::GetKey(Key::W));
  EXPECT_TRUE(Input::GetKeyDown(Key::W));
  EXPECT_TRUE(Input::GetKeyDown("w"));
  EXPECT_TRUE(Input::GetMouseButtonDown(1));
  EXPECT_TRUE(Input::anyKeyDown());
  input().PressKey(Key::W);  // auto-repeat is no new press
  Frames(1);
  EXPECT_TRUE(Input::GetKey(Key::W));
  EXPECT_FALSE(Input::GetKeyDown(Key::W));
  EXPECT_TRUE(Input::GetMouseButton(1));
  EXPECT_FALSE(Input::GetMouseButtonDown(1));
  input().ReleaseKey(Key::W);
  input().ReleaseMouse(1);
  Frames(1);
  EXPECT_FALSE(Input::GetKey(Key::W));
  EXPECT_TRUE(Input::GetKeyUp(Key::W));
  EXPECT_TRUE(Input::GetMouseButtonUp(1));
  Frames(1);
  EXPECT_FALSE(Input::GetKeyUp(Key::W));
  EXPECT_FALSE(Input::anyKey());

  // A tap shorter than a frame is not lost: down and up in the same frame.
  input().PressKey(Key::K);
  // The held state is the one after the last event, so GetKey is already false while both edges
  // show. Code that polls only GetKey misses such a tap.
  input().ReleaseKey(Key::K);
  Frames(1);
  EXPECT_TRUE(Input::GetKeyDown(Key::K));
  EXPECT_TRUE(Input::GetKeyUp(Key::K));
  EXPECT_FALSE(Input::GetKey(Key::K));
}

TEST_F(InputTest, UnknownNamesAndButtonsReadAsNothingWithOneErrorEach) {
  Frames(1);
  // Repeated reads of the same bad name must log once, so a query made every frame does not flood
  // the log.
  for (int i = 0; i < 3; ++i) {
    EXPECT_FALSE(Input::GetKey("jump key"));
    EXPECT_EQ(Input::GetAxis("Mouse Z"), 0.0f);
  }
  EXPECT_FALSE(Input::GetMouseButton(3));
  EXPECT_THAT(log_.texts(LogLevel::Error),
              ElementsAre("Input: no key is named \"jump key\"", "Input: no axis is named \"Mouse Z\"",
                          "Input.GetMouseButton: mouse button 3 does not exist (0..2)"));
}

TEST_F(InputTest, MouseMovementAndScrollAreMeasuredPerFrame) {
  // Sets a known start, so the next frame's delta is measured from (100,50).
  input().MoveMouse({100, 50});
  Frames(1);
  input().MoveMouse({130, 40});
  input().MoveMouse({140, 90});  // several moves add up
  input().Scroll(2.0f);
  Frames(1);
  EXPECT_EQ(Input::mousePosition(), glm::vec2(140, 90));
  EXPECT_EQ(Input::mouseDelta(), glm::vec2(40, 40));
  // The axes are the pixel delta times 0.1: 140 - 100 = 40 gives 4.0, and the -5 below gives -0.5.
  // Scroll uses the same factor, 2 giving 0.2.
  EXPECT_FLOAT_EQ(Input::GetAxis("Mouse X"), 4.0f);
  EXPECT_FLOAT_EQ(Input::GetAxis("Mouse Y"), 4.0f);
  EXPECT_EQ(Input::mouseScrollDelta(), glm::vec2(0, 2));
  EXPECT_FLOAT_EQ(Input::GetAxis("Mouse ScrollWheel"), 0.2f);
  // A locked cursor moves by deltas alone.
  input().MoveMouseBy({-5, 0});
  Frames(1);
  EXPECT_EQ(Input::mousePosition(), glm::vec2(140, 90));
  EXPECT_FLOAT_EQ(Input::GetAxisRaw("Mouse X"), -0.5f);
  EXPECT_EQ(Input::mouseScrollDelta(), glm::vec2(0, 0));
  // A frame without mouse events must report no movement instead of repeating the last delta.
  Frames(1);
  EXPECT_EQ(Input::mouseDelta(), glm::vec2(0, 0));
}

TEST_F(InputTest, KeyboardAxesAreEasedInGetAxisAndExactInGetAxisRaw) {
  input().PressKey(Key::D);
  input().PressKey(Key::W);
  input().PressKey(Key::S);  // W and S cancel
  struct Step {
    float horizontal, raw;
  };
  // The eased value climbs by 3 per second: 0.1 s frames give 0.3, 0.6 and 0.9, then 1.0 because
  // the next step is capped. The raw value is 1 from the first frame.
  for (Step s : {Step{0.3f, 1}, Step{0.6f, 1}, Step{0.9f, 1}, Step{1.0f, 1}}) {
    Frames(1, 0.1f);
    EXPECT_NEAR(Input::GetAxis("Horizontal"), s.horizontal, 1e-5f);
    EXPECT_EQ(Input::GetAxisRaw("Horizontal"), s.raw);
    EXPECT_EQ(Input::GetAxis("Vertical"), 0.0f);
  }
  // Reversing snaps through zero, then eases the other way.
  input().ReleaseKey(Key::D);
  input().PressKey(Key::LeftArrow);
  // Without the snap the value would only have dropped from 1.0 to 0.7 in this frame.
  Frames(1, 0.1f);
  EXPECT_NEAR(Input::GetAxis("Horizontal"), -0.3f, 1e-5f);
  input().ReleaseKey(Key::LeftArrow);
  // With nothing held the value eases back to zero at the same rate, -0.3 + 3 * 0.05 = -0.15,
  // while the raw value is zero at once.
  Frames(1, 0.05f);
  EXPECT_NEAR(Input::GetAxis("Horizontal"), -0.15f, 1e-5f);
  EXPECT_EQ(Input::GetAxisRaw("Horizontal"), 0.0f);
}

TEST_F(InputTest, TouchPhasesFollowTheFingerAcrossFrames) {
  input().TouchDown(0, {10, 10});
  Frames(1);
  EXPECT_THAT(Touches(), ElementsAre("Began 0 (10,10) d(0,0)"));
  input().TouchMove(0, {15, 30});
  input().TouchDown(1, {500, 100});
  Frames(1);
  EXPECT_THAT(Touches(), ElementsAre("Moved 0 (15,30) d(5,20)", "Began 1 (500,100) d(0,0)"));
  EXPECT_EQ(Input::touchCount(), 2);
  EXPECT_EQ(Input::GetTouch(1).fingerId, 1);
  Frames(1);
  EXPECT_THAT(Touches(), ElementsAre("Stationary 0 (15,30) d(0,0)", "Stationary 1 (500,100) d(0,0)"));
  // TouchUp brings a last position, so the ended touch still reports a delta of 20 - 15 = 5.
  // TouchCancel brings none and keeps the last known one. Both stay listed for one frame, so game
  // code can see them finish.
  input().TouchUp(0, {20, 30});
  input().TouchCancel(1);
  Frames(1);
  EXPECT_THAT(Touches(), ElementsAre("Ended 0 (20,30) d(5,0)", "Canceled 1 (500,100) d(0,0)"));
  Frames(1);
  EXPECT_THAT(Touches(), IsEmpty());

  // Down and up between two frames: Began, then Ended, then gone.
  input().TouchDown(2, {1, 2});
  input().TouchUp(2, {1, 2});
  Frames(1);
  EXPECT_THAT(Touches(), ElementsAre("Began 2 (1,2) d(0,0)"));
  // The same finger down again before its end was shown waits one frame.
  input().TouchDown(2, {7, 7});
  // Showing Began now would hide the end of the first tap, so the new touch is held back until
  // Ended has had its frame.
  Frames(1);
  EXPECT_THAT(Touches(), ElementsAre("Ended 2 (1,2) d(0,0)"));
  Frames(1);
  EXPECT_THAT(Touches(), ElementsAre("Began 2 (7,7) d(0,0)"));
}

TEST_F(InputTest, TouchEventsForFingersThatAreNotDownAreWarnedAndIgnored) {
  input().TouchMove(4, {1, 1});
  input().TouchUp(4, {1, 1});
  input().TouchDown(5, {1, 1});
  // No frame has shown the finger yet, so the move is folded into its Began: position (2,2), delta
  // zero.
  input().TouchDown(5, {2, 2});  // already down: a move
  Frames(1);
  EXPECT_THAT(Touches(), ElementsAre("Began 5 (2,2) d(0,0)"));
  EXPECT_THAT(log_.texts(LogLevel::Warning),
              ElementsAre("Input.TouchMove: finger 4 is not down", "Input.TouchUp: finger 4 is not down",
                          "Input.TouchDown: finger 5 is already down; taken as a move"));
  // An index out of range yields a touch with finger id 0, which is also a real finger's id, so
  // the id alone does not tell a caller that the read failed.
  EXPECT_EQ(Input::GetTouch(3).fingerId, 0);
  EXPECT_TRUE(log_.Contains("Input.GetTouch: index 3 is out of range (touch count 1)"));
}

TEST_F(InputTest, FocusLossReleasesEverythingAndCancelsFingers) {
  input().PressKey(Key::Space);
  input().PressMouse(0);
  input().TouchDown(0, {5, 5});
  Frames(1);
  // The releases show in the next frame like real ones, so code waiting for an up edge or the end
  // of a touch still gets it.
  input().ReleaseAll();
  Frames(1);
  EXPECT_TRUE(Input::GetKeyUp(Key::Space));
  EXPECT_TRUE(Input::GetMouseButtonUp(0));
  EXPECT_THAT(Touches(), ElementsAre("Canceled 0 (5,5) d(0,0)"));
}

TEST_F(InputTest, ScreenSizeAndCursorState) {
  EXPECT_EQ(Input::screenWidth(), 1280);
  EXPECT_EQ(Input::screenHeight(), 720);
  input().SetScreenSize(2400, 1080);
  EXPECT_EQ(Input::screenSize(), glm::vec2(2400, 1080));
  // The bad size is refused as a whole and the last good one stays. Size and cursor changes are
  // readable at once, without a frame step.
  input().SetScreenSize(0, 1080);
  EXPECT_EQ(Input::screenWidth(), 2400);
  EXPECT_TRUE(log_.Contains("Input.SetScreenSize: 0x1080 is not a screen size; keeping 2400x1080"));

  EXPECT_EQ(Input::cursorLockState(), CursorLockMode::None);
  EXPECT_TRUE(Input::cursorVisible());
  Input::SetCursorLockState(CursorLockMode::Locked);
  Input::SetCursorVisible(false);
  EXPECT_EQ(Input::cursorLockState(), CursorLockMode::Locked);
  EXPECT_FALSE(Input::cursorVisible());
}

}  // namespace
}  // namespace hl::test
