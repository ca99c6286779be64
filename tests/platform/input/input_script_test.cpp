/*
 * Drives InputScript the way the headless runner does and checks what the game sees through Input,
 * TouchInput and button clicks. Each playback test parses a JSON list of entries, then Run feeds
 * the script before every frame and the test reads the input state left after that frame. Frame
 * numbers are the engine's own, so they carry on from one Run to the next and from one script to
 * the next. The other tests stop at Parse or Load and look at the problems reported or at the last
 * frame read.
 */
#include "platform/input/input_script.h"
#include "platform/core/scene_object.h"
#include "platform/input/input.h"
#include "platform/input/touch_input.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "tests/testkit/testkit.h"

#include <fmt/format.h>
#include <gmock/gmock.h>

namespace hl::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

class InputScriptTest : public EngineTest {
 protected:
  // Parses under the file name play.json, which the expected messages repeat. On a failure it
  // records the error and hands back an empty script, so the test goes on without reading an empty
  // result.
  InputScript Parse(const std::string& text) {
    std::string error;
    auto s = InputScript::Parse(text, "play.json", error);
    EXPECT_TRUE(s) << error;
    return s ? std::move(*s) : *InputScript::Parse("[]", "empty.json", error);
  }
  // Runs frames 1..n as the headless runner does: feed, then the frame.
  void Run(InputScript& script, int n) {
    for (int i = 0; i < n; ++i) {
      // Frames(1) has not run yet, so the number passed is that of the coming frame. A test that
      // has run 5 frames feeds frame 6 next, however many calls to Run that took.
      script.Apply(engine(), engine().time().frameCount + 1);
      Frames(1);
    }
  }
};

TEST_F(InputScriptTest, EntriesActInTheirFrame) {
  InputScript s = Parse(R"([
    {"frame": 2, "press": ["w", "left shift"], "mouse": [100, 200], "comment": "walk"},
    {"frame": 3, "release": "w", "tap": "space", "scroll": 1, "axis": {"Horizontal": 0.5},
     "buttonDown": "Jump"},
    {"frame": 4, "touch": {"down": {"id": 0, "pos": [10, 20]}}, "buttonUp": ["Jump"],
     "mouseDown": 1},
    {"frame": 5, "touch": {"move": [{"id": 0, "pos": [15, 20]}]}, "mouseUp": [1], "mode": "mobile"},
    {"frame": 6, "touch": {"up": {"id": 0}}, "screen": [800, 600]}
  ])");
  EXPECT_EQ(s.lastFrame(), 6u);
  Run(s, 1);
  EXPECT_FALSE(Input::GetKey(Key::W));
  Run(s, 1);  // frame 2
  EXPECT_TRUE(Input::GetKeyDown(Key::W));
  EXPECT_TRUE(Input::GetKey(Key::LeftShift));
  EXPECT_EQ(Input::mousePosition(), glm::vec2(100, 200));
  Run(s, 1);  // frame 3
  EXPECT_TRUE(Input::GetKeyUp(Key::W));
  EXPECT_TRUE(Input::GetKeyDown(Key::Space));
  EXPECT_EQ(Input::mouseScrollDelta().y, 1.0f);
  EXPECT_TRUE(TouchInput::GetButtonDown("Jump"));
  // The scripted axis is read in mobile mode. Going back to Auto afterwards matters, as the frame
  // 5 entry is checked below for switching the mode itself.
  TouchInput::SetMode(TouchInput::Mode::Mobile);
  EXPECT_EQ(TouchInput::GetAxis("Horizontal"), 0.5f);
  TouchInput::SetMode(TouchInput::Mode::Auto);
  Run(s, 1);  // frame 4: the tapped key comes up
  EXPECT_TRUE(Input::GetKeyUp(Key::Space));
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
  EXPECT_TRUE(TouchInput::GetButtonUp("Jump"));
  EXPECT_TRUE(Input::GetMouseButtonDown(1));
  Run(s, 1);  // frame 5
  EXPECT_EQ(Input::GetTouch(0).deltaPosition, glm::vec2(5, 0));
  EXPECT_TRUE(Input::GetMouseButtonUp(1));
  EXPECT_EQ(TouchInput::mode(), TouchInput::Mode::Mobile);
  Run(s, 1);  // frame 6
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
  // The up entry gives no position, so the touch ends where it last was.
  EXPECT_EQ(Input::GetTouch(0).position, glm::vec2(15, 20));
  EXPECT_EQ(Input::screenWidth(), 800);
  EXPECT_TRUE(s.finished());
  EXPECT_EQ(log_.Count(LogLevel::Error) + log_.Count(LogLevel::Warning), 0u);
}

TEST_F(InputScriptTest, ClickObjectPressesAndReleasesOnTheWidgetOverTwoFrames) {
  SceneObject* canvas = SceneObject::Create("HUD");
  canvas->AddComponent<RectTransform>();
  canvas->AddComponent<Canvas>();  // 1920x1080 reference on the 1280x720 screen
  SceneObject* panel = SceneObject::Create("Panel", &canvas->transform());
  panel->AddComponent<RectTransform>()->Stretch();
  SceneObject* next = SceneObject::Create("Next", &panel->transform());
  auto* rt = next->AddComponent<RectTransform>();
  // Counted from the centre of the screen. The canvas scale is 1280 / 1920 = 2/3, so (300, -150)
  // in canvas units becomes (200, -100) in pixels and the click lands at (840, 260).
  rt->anchoredPosition = {300, -150};
  next->AddComponent<Image>();
  auto* button = next->AddComponent<Button>();
  int clicks = 0;
  button->onClick.AddListener([&] { ++clicks; });

  InputScript s =
      Parse(R"([{"frame": 2, "clickObject": "Next"}, {"frame": 5, "clickObject": "HUD/Panel/Next"},
                            {"frame": 8, "clickObject": "Nowhere"}])");
  Run(s, 2);
  EXPECT_TRUE(Input::GetMouseButtonDown(0));
  EXPECT_EQ(Input::mousePosition(), rt->screenRect().center());
  EXPECT_EQ(Input::mousePosition(), glm::vec2(640 + 200, 360 - 100));
  // After frame 2 the button is only pressed. The click counts on release, which the script sends
  // one frame later by itself.
  EXPECT_EQ(clicks, 0);
  Run(s, 1);
  EXPECT_TRUE(Input::GetMouseButtonUp(0));
  EXPECT_EQ(clicks, 1);
  // Frames 4 to 6: the second entry finds the same button by its full path, presses in 5 and
  // releases in 6.
  Run(s, 3);
  EXPECT_EQ(clicks, 2);
  Run(s, 3);
  EXPECT_THAT(
      log_.texts(LogLevel::Error),
      ElementsAre("play.json: entry 3 (frame 8), \"clickObject\": no active object named \"Nowhere\""));
  EXPECT_FALSE(Input::GetMouseButton(0));
}

TEST_F(InputScriptTest, ClickObjectMatchingSeveralObjectsNamesThemAndClicksNone) {
  SceneObject* canvas = SceneObject::Create("HUD");
  canvas->AddComponent<RectTransform>();
  canvas->AddComponent<Canvas>();
  int clicks[2] = {0, 0};
  SceneObject* buttons[2];
  const char* panels[] = {"Panel", "Other"};
  for (int i = 0; i < 2; ++i) {
    SceneObject* panel = SceneObject::Create(panels[i], &canvas->transform());
    panel->AddComponent<RectTransform>()->Stretch();
    buttons[i] = SceneObject::Create("Next", &panel->transform());
    buttons[i]->AddComponent<RectTransform>()->anchoredPosition = {i * 400.0f, 0};
    buttons[i]->AddComponent<Image>();
    buttons[i]->AddComponent<Button>()->onClick.AddListener([&clicks, i] { ++clicks[i]; });
  }
  // Frame 2 is ambiguous, frame 4 settles it with a longer path matched from the end, frame 6
  // finds no such path, and frame 8 repeats the first name once one of the two buttons is
  // inactive.
  InputScript s = Parse(R"([{"frame": 2, "clickObject": "Next"}, {"frame": 4, "clickObject": "Other/Next"},
                            {"frame": 6, "clickObject": "Elsewhere/Next"}, {"frame": 8, "clickObject": "Next"}])");
  // Six frames cover the click of frame 4 and its release in 5. The failed entries before and
  // after it don't stop the script.
  Run(s, 6);
  EXPECT_THAT(log_.texts(LogLevel::Error),
              ElementsAre("play.json: entry 1 (frame 2), \"clickObject\": \"Next\" matches 2 active objects "
                          "(\"HUD/Panel/Next\", \"HUD/Other/Next\"); give a longer path",
                          "play.json: entry 3 (frame 6), \"clickObject\": no active object named "
                          "\"Elsewhere/Next\""));
  EXPECT_EQ(clicks[0], 0);
  EXPECT_EQ(clicks[1], 1);
  buttons[1]->SetActive(false);  // only active objects count
  // Frames 7 to 9. With one candidate left, the name that failed in frame 2 now clicks the first
  // button.
  Run(s, 3);
  EXPECT_EQ(clicks[0], 1);
}

TEST_F(InputScriptTest, WaitsActWhenTheirConditionHoldsAndTimeOutWithAnError) {
  SceneObject* canvas = SceneObject::Create("HUD");
  canvas->AddComponent<RectTransform>();
  canvas->AddComponent<Canvas>();
  SceneObject* panel = SceneObject::Create("Panel", &canvas->transform());
  panel->AddComponent<RectTransform>();
  panel->SetActive(false);
  Text* cash = SceneObject::Create("Cash", &canvas->transform())->AddComponent<Text>();
  cash->gameObject().AddComponent<RectTransform>();
  // An entry without a frame number follows on from the one before it, so a late wait moves
  // everything after it. Here b acts in frame 6, c in 9 and d in 10. The last wait never comes
  // true, so f and g are not pressed at all.
  InputScript s = Parse(R"([
    {"frame": 2, "press": "a"},
    {"waitFor": {"active": "HUD/Panel"}, "tap": "b"},
    {"after": 3, "press": "c"},
    {"waitFor": {"log": "paid"}, "press": "d"},
    {"waitFor": {"label": "Cash", "text": "$100"}, "press": "e"},
    {"waitFor": {"inactive": "Panel"}, "timeout": 5, "press": "f"},
    {"after": 1, "press": "g"}
  ])");
  Run(s, 5);
  EXPECT_TRUE(Input::GetKey(Key::A));
  EXPECT_FALSE(Input::GetKey(Key::B));
  panel->SetActive(true);
  Run(s, 1);  // frame 6 sees the panel
  EXPECT_TRUE(Input::GetKeyDown(Key::B));
  Run(s, 1);
  EXPECT_TRUE(Input::GetKeyUp(Key::B));
  Run(s, 1);
  EXPECT_FALSE(Input::GetKey(Key::C));
  Run(s, 1);  // frame 9: three after the wait
  EXPECT_TRUE(Input::GetKeyDown(Key::C));
  Log("paid");  // after the entry before acted, so it counts
  Run(s, 1);
  EXPECT_TRUE(Input::GetKey(Key::D));
  cash->setText("$100");
  Run(s, 2);
  EXPECT_TRUE(Input::GetKey(Key::E));
  EXPECT_FALSE(s.ended());
  EXPECT_THAT(*s.waitingOn(), HasSubstr("entry 6 waits for no active object named \"Panel\""));
  Run(s, 8);  // the panel stays up: the wait gives up after five frames and the script ends
  EXPECT_TRUE(s.ended());
  EXPECT_FALSE(Input::GetKey(Key::F));
  EXPECT_FALSE(Input::GetKey(Key::G));
  EXPECT_THAT(log_.texts(LogLevel::Error),
              ElementsAre(HasSubstr("play.json: entry 6 (frame 17), \"waitFor\": waited 5 frames for no "
                                    "active object named \"Panel\"; the script stops here")));

  // The engine has run 20 frames by now, so both entries are overdue and the second is held back
  // only by the end in front of it.
  InputScript ends = Parse(R"([{"frame": 2, "end": true}, {"frame": 3, "press": "h"}])");
  Run(ends, 4);
  EXPECT_TRUE(ends.ended());
  EXPECT_FALSE(Input::GetKey(Key::H));
}

TEST_F(InputScriptTest, ABadScriptReportsEveryProblemWithFileEntryAndKey) {
  std::string error;
  auto s = InputScript::Parse(R"([
    {"frame": 1, "press": ["w", "ww"]},
    {"press": "w"},
    {"frame": 0},
    {"frame": 2, "mouse": [1], "mouseDown": 3, "jump": true},
    {"frame": 3, "touch": {"down": {"id": 0}, "wiggle": {}}},
    {"frame": 4, "axis": {"Horizontal": "left"}, "mode": "tablet"},
    7,
    {"frame": 3, "waitFor": {"active": "A", "log": "x"}, "end": 1},
    {"after": -1, "waitFor": {"label": "Cash"}, "timeout": 0},
    {"frame": 5, "repeat": {"every": 1, "until": {"active": "A"}}, "press": "x"},
    {"frame": 6, "repeat": {"every": 3, "until": {"shown": "A"}}, "tap": "x"},
    {"frame": 7, "repeat": {"every": 3, "until": {"active": "A"}}}
  ])",
                              "bad.json", error);
  EXPECT_FALSE(s);
  std::vector<std::string> lines;
  // Splits the error at line breaks. Without a final break the last piece runs to the end of the
  // text, and start then becomes size + 1, which ends the loop.
  for (size_t start = 0, end; start <= error.size(); start = end + 1) {
    end = error.find('\n', start);
    if (end == std::string::npos) end = error.size();
    lines.push_back(error.substr(start, end - start));
  }
  EXPECT_THAT(
      lines,
      ElementsAre(
          HasSubstr("bad.json:2: /0/press: unknown key name \"ww\""),
          HasSubstr("bad.json:3: /1: an entry needs a \"frame\" (the frame number it acts in, from 1)"),
          "bad.json:4: /2/frame: 0 is outside 1..9007199254740992",
          "bad.json:5: /3/mouse: expected [x, y], got an array",
          "bad.json:5: /3/mouseDown: 3 is outside 0..2",
          HasSubstr("bad.json:5: /3/jump: unknown key; an entry has frame,"),
          HasSubstr("bad.json:6: /4/touch/wiggle: unknown touch phase"),
          "bad.json:6: /4/touch/down: needs \"pos\": [x, y]",
          "bad.json:7: /5/axis/Horizontal: expected a number, got a text",
          HasSubstr("bad.json:7: /5/mode: expected \"auto\", \"desktop\""),
          "bad.json:8: /6: an entry must be an object, got an integer",
          "bad.json:9: /7/frame: 3 comes before frame 4 of entry 6; entries act in file order",
          HasSubstr("bad.json:9: /7/waitFor: waits for one thing;"),
          "bad.json:9: /7/end: expected true or false, got an integer",
          "bad.json:10: /8/after: -1 is outside 0..9007199254740992",
          "bad.json:10: /8/waitFor/text: a wait on a label needs the \"text\" it should show",
          "bad.json:10: /8/timeout: 0 is outside 1..9007199254740992",
          "bad.json:11: /9/repeat/every: 1 is outside 2..9007199254740992",
          HasSubstr("bad.json:12: /10/repeat/until/shown: unknown key;"),
          HasSubstr("bad.json:12: /10/repeat/until: expected {\"active\": path}"),
          "bad.json:13: /11/repeat: a repeated entry needs something to do (a click, a tap, a touch, ...)"));
}

TEST_F(InputScriptTest, ARepeatedEntryActsAgainUntilItsConditionHoldsOrItsTimeoutEndsTheScript) {
  SceneObject* canvas = SceneObject::Create("HUD");
  canvas->AddComponent<RectTransform>();
  canvas->AddComponent<Canvas>();
  SceneObject* pour = SceneObject::Create("Pour", &canvas->transform());
  pour->AddComponent<RectTransform>();
  pour->AddComponent<Image>();
  int taps = 0;
  pour->AddComponent<Button>()->onClick.AddListener([&] {
    if (++taps == 3) pour->SetActive(false);  // full after three taps
  });
  InputScript s = Parse(R"([
    {"frame": 2, "clickObject": "Pour", "repeat": {"every": 4, "until": {"inactive": "Pour"}}},
    {"after": 2, "press": "z"}
  ])");
  // The third press falls in frame 10 and its release in 11, so only two clicks have counted so
  // far.
  Run(s, 10);  // taps in frames 2, 6 and 10 (each released a frame later)
  EXPECT_EQ(taps, 2);
  EXPECT_THAT(*s.waitingOn(), HasSubstr("entry 1 repeats until no active object named \"Pour\""));
  Run(s, 1);
  EXPECT_EQ(taps, 3);
  EXPECT_FALSE(Input::GetKey(Key::Z));
  Run(s, 1);  // frame 12 sees the button gone; the next entry counts from the last tap
  // 10 + 2 = 12, so z is due in the same frame in which the repeat ends.
  EXPECT_TRUE(Input::GetKey(Key::Z));
  EXPECT_EQ(taps, 3);
  EXPECT_THAT(log_.texts(LogLevel::Error), ElementsAre());

  pour->SetActive(true);
  taps = -100;  // never full again
  // Its frame 1 is long past, so the first press comes in frame 13. The interval and the timeout
  // both count from there: presses in 13, 16 and 19, releases in 14, 17 and 20, and the script
  // stops in frame 20, before a fourth press in 22.
  InputScript stuck = Parse(R"([
    {"frame": 1, "clickObject": "Pour", "repeat": {"every": 3, "until": {"inactive": "Pour"}}, "timeout": 7},
    {"after": 1, "press": "y"}
  ])");
  const uint64_t start = engine().time().frameCount + 1;  // the script's frame 1 is due at once
  Run(stuck, 12);
  EXPECT_TRUE(stuck.ended());
  EXPECT_EQ(taps, -97);  // at its start, 3 and 6 frames later
  EXPECT_FALSE(Input::GetKey(Key::Y));
  EXPECT_THAT(
      log_.texts(LogLevel::Error),
      ElementsAre(fmt::format("play.json: entry 1 (frame {}), \"repeat\": repeated for 7 frames, still "
                              "waiting for no active object named \"Pour\"; the script stops here",
                              start + 7)));
}

// Hostile scripts: each is refused with one located line, never an exception, a hang or a
// tree far larger than the file.
TEST_F(InputScriptTest, HostileScriptsAreRefusedWithALocatedProblem) {
  // One entry with 99999 unknown keys. The first must be named, and the check on problems.size()
  // below shows that the list stays capped.
  std::string manyKeys = "[{\"frame\": 1";
  for (int i = 0; i < 99999; ++i) manyKeys += fmt::format(", \"k{}\": 0", i);
  manyKeys += "}]";
  // Six lists of 90000 zeros make 540000 values, over the limit of 500000. They sit in a comment,
  // so the limit also covers content that leads to no input.
  std::string manyValues = "[{\"frame\": 1, \"comment\": [";
  for (int list = 0; list < 6; ++list) {
    manyValues += list ? ",[0" : "[0";
    for (int i = 1; i < 90000; ++i) manyValues += ",0";
    manyValues += "]";
  }
  manyValues += "]}]";
  // 2100 entries with 100 presses each make 210000 actions, over the limit of 200000, while the
  // number of values stays below its own limit. Frame numbers rise by one, so the order of entries
  // is not what fails.
  std::string manyActions = "[";
  for (int i = 0; i < 2100; ++i) {
    manyActions += fmt::format("{}{{\"frame\": {}, \"press\": [", i ? "," : "", i + 1);
    for (int k = 0; k < 100; ++k) manyActions += k ? ",\"w\"" : "\"w\"";
    manyActions += "]}";
  }
  manyActions += "]";
  // Pairs each text with a phrase its first problem must contain. 9007199254740993 is 2^53 + 1,
  // which a double would round to 2^53, inside the allowed range, so it has to be refused before
  // any such rounding. The byte 0xff never occurs in UTF-8, and 100 nested lists pass the limit of
  // 64.
  const struct {
    const char* name;
    std::string text;
    const char* problem;
  } cases[] = {
      {"number beyond double", R"([{"frame": 1e400}])", "s.json:1: /0/frame: the number 1e400 is too large"},
      {"frame past 2^53", R"([{"frame": 9007199254740993}])",
       "s.json:1: /0/frame: 9007199254740993 is outside"},
      {"many keys in one entry", manyKeys, "s.json:1: /0/k0: unknown key; an entry has"},
      {"many values", manyValues, "more than 500000 values in one file"},
      {"many actions", manyActions, "more than 200000 actions in one script"},
      {"duplicate key", "[{\"frame\": 1,\n \"frame\": 2}]", "s.json:2: /0/frame: duplicate key \"frame\""},
      {"invalid UTF-8", "[{\"frame\": 1, \"comment\": \"\xff\"}]", "s.json:1: /0/comment: "},
      {"deep nesting", "[{\"frame\": 1, \"comment\": " + std::string(100, '[') + std::string(100, ']') + "}]",
       "values nested deeper than 64 levels"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Problems problems;
    EXPECT_FALSE(InputScript::Parse(c.text, "s.json", problems));
    ASSERT_FALSE(problems.empty());
    EXPECT_THAT(problems.front().ToString(), HasSubstr(c.problem));
    EXPECT_LE(problems.size(), kMaxProblems + 1);
  }
}

TEST_F(InputScriptTest, UnreadableFilesAreNamedInTheError) {
  std::string error;
  EXPECT_FALSE(InputScript::Load(dir_ / "missing.json", error));
  EXPECT_EQ(error, (dir_ / "missing.json").string() + ": cannot read the file: No such file or directory");

  WriteFile(dir_ / "broken.json", "[\n  {\"frame\": 1,,}\n]");
  EXPECT_FALSE(InputScript::Load(dir_ / "broken.json", error));
  EXPECT_THAT(error, HasSubstr((dir_ / "broken.json").string() + ":2: /0/frame: syntax error"));

  // Valid JSON with the wrong outermost type. The exact comparison also shows that error is
  // replaced by each failing call, not appended to.
  WriteFile(dir_ / "object.json", R"({"frame": 1})");
  EXPECT_FALSE(InputScript::Load(dir_ / "object.json", error));
  EXPECT_EQ(error,
            (dir_ / "object.json").string() + ":1: the script must be a list of entries, got an object");

  WriteFile(dir_ / "ok.json", R"([{"frame": 3, "press": "space"}])");
  auto s = InputScript::Load(dir_ / "ok.json", error);
  ASSERT_TRUE(s) << error;
  EXPECT_EQ(s->lastFrame(), 3u);
}

TEST_F(InputScriptTest, TheDocumentedExampleLoads) {
  const std::string readme = ReadFile(SourceDir() / "platform/input/README.md");
  // Finds the first JSON block in the README; 8 is the length of the opening fence with its line
  // break.
  const size_t start = readme.find("```json\n");
  ASSERT_NE(start, std::string::npos);
  const size_t end = readme.find("```", start + 8);
  std::string error;
  auto s = InputScript::Parse(readme.substr(start + 8, end - start - 8), "README.md", error);
  ASSERT_TRUE(s) << error;
  // Ties the test to the example's text: changing the frame of its last entry means changing this
  // number.
  EXPECT_EQ(s->lastFrame(), 321u);
}

}  // namespace
}  // namespace hl::test
