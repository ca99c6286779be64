// The tools as a user runs them: exit codes, what goes to stdout and what to stderr.
#include "tests/testkit/testkit.h"

#include <gmock/gmock.h>

#include <sys/wait.h>

#include <cstdlib>

namespace hl {
namespace {

using ::testing::AllOf;
using ::testing::HasSubstr;
using ::testing::Not;

// What one run left behind; `code` is -1 when the command did not exit normally.
struct ToolRun {
  int code = -1;
  std::string out, err;
};

// GoogleTest builds a new fixture for each test, so scripts, settings and content under dir_ are
// not shared between tests. Within a test, successive runs reuse the same two capture files, which
// is why Run reads them into its result before returning.
class ToolsTest : public ::testing::Test {
 protected:
  // Runs `tool` (under the build tree's apps/) with `args`, capturing both streams.
  ToolRun Run(const std::string& tool, const std::string& args) {
    // The tool "run" is apps/run/homelife-run in the build tree.
    const std::string exe = (test::BinaryDir() / "apps" / tool / ("homelife-" + tool)).string();
    const auto out = dir_ / "out.txt", err = dir_ / "err.txt";
    // `args` reaches the shell as it stands, so callers quote their own paths. The quoting is
    // plain single quotes, so no path may contain one.
    const std::string command = "'" + exe + "' " + args + " >'" + out.string() + "' 2>'" + err.string() + "'";
    const int status = std::system(command.c_str());
    ToolRun r;
    // std::system returns a wait status, not the exit code: on Linux an exit with 2 arrives as
    // 512, and WEXITSTATUS gives back the 2.
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = test::ReadFile(out);
    r.err = test::ReadFile(err);
    return r;
  }
  std::string Script(const std::string& json) {
    // The file name is fixed, so a test has one script at a time and a second call overwrites the
    // first.
    const auto p = dir_ / "script.json";
    test::WriteFile(p, json);
    return p.string();
  }
  // Only names the folder; nothing is created here.
  std::string Settings() { return (dir_ / "settings").string(); }

  test::TempDir dir_;
};

// Plays the shipped script from the Splash scene. The exit code alone would not show that the
// activity was finished within the 3000 frames, hence the look for its message on stdout.
TEST_F(ToolsTest, ShippedPlayThroughExitsZero) {
  const std::string script = (test::SourceDir() / "content/scripts/level0-morning.json").string();
  ToolRun r = Run(
      "run", "Splash --network up --frames 3000 --settings '" + Settings() + "' --input '" + script + "'");
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_THAT(r.out, HasSubstr("Morning Activity Completed"));
  EXPECT_THAT(r.err, Not(HasSubstr("error")));
}

// The watched reward must be seen in three states: missing at frame 1, later inactive, then active
// with its text. The later frame numbers are left open, so a change of timing does not fail the
// test.
TEST_F(ToolsTest, WatchPrintsWhatThePlayerSeesOnTheFramesItChanges) {
  const std::string script = (test::SourceDir() / "content/scripts/level0-morning.json").string();
  ToolRun r = Run("run", "Splash --network up --frames 3000 --settings '" + Settings() + "' --input '" +
                             script + "' --watch MissionCompletePanel/Reward NoSuchThing");
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_THAT(r.out, AllOf(HasSubstr("frame 1: MissionCompletePanel/Reward: missing\n"),
                           HasSubstr(": MissionCompletePanel/Reward: inactive text="),
                           HasSubstr("frame 1: NoSuchThing: missing\n"),
                           HasSubstr(": MissionCompletePanel/Reward: active text=\"$100\"")));
  EXPECT_EQ(r.out.find("frame 2: NoSuchThing"), std::string::npos);  // only on change
}

// The script clicks an object that does not exist at frame 5 of 20. The same arguments run twice:
// the error line appears on stderr both times, and --allow-errors turns the exit code from 1 to 0.
TEST_F(ToolsTest, AnErrorLineFailsTheRunUnlessAllowed) {
  const std::string script = Script(R"([{"frame": 5, "clickObject": "NoSuchButton"}])");
  const std::string args = "GamePlay --frames 20 --settings '" + Settings() + "' --input '" + script + "'";
  ToolRun strict = Run("run", args);
  EXPECT_EQ(strict.code, 1);
  EXPECT_THAT(strict.err, AllOf(HasSubstr("\"clickObject\": no active object named \"NoSuchButton\""),
                                HasSubstr("1 error line(s) written during the run")));
  EXPECT_THAT(strict.out, Not(HasSubstr("NoSuchButton")));

  ToolRun allowed = Run("run", args + " --allow-errors");
  EXPECT_EQ(allowed.code, 0);
  EXPECT_THAT(allowed.err, HasSubstr("NoSuchButton"));
}

// In these rows 2 stands for a bad command line or an unusable input path or file, and 1 for a
// scene that did not load once the arguments were accepted.
TEST_F(ToolsTest, ExitCodesFollowTheTable) {
  const struct {
    const char* tool;
    // A std::string because some rows are put together from temporary paths; a const char* into
    // such a temporary would dangle after the table is built.
    std::string args;
    int code;
    const char* message;  // on stderr
  } cases[] = {
      {"run", "GamePlay --frames -3", 2, "--frames: expected a whole number from 0 to 100000000, got \"-3\""},
      {"run", "GamePlay --frames 1e999", 2, "--frames: expected a whole number"},
      {"run", "GamePlay --dt 0", 2, "--dt: expected a number from 0.0001 to 1, got \"0\""},
      {"run", "GamePlay --bogus", 2, "--bogus"},
      {"run", "", 2, "scene is required"},
      {"run", "GamePlay --input /no/such/script.json", 2, "/no/such/script.json"},
      {"run", "GamePlay --input '" + Script(R"([{"frame": 1e400}])") + "'", 2,
       "script.json:1: /0/frame: the number 1e400 is too large to be read"},
      {"run", "NoSuchScene --settings '" + Settings() + "'", 1, "scene 'NoSuchScene' did not load"},
      {"check", "/no/such/folder", 2, "/no/such/folder"},
      {"check", "--bogus", 2, "--bogus"},
      {"check", "--check", 2, "--check requires --format"},
  };
  for (const auto& c : cases) {
    // Names the row in a failure message. The checks below are EXPECTs, so one bad row does not
    // keep the rest from running.
    SCOPED_TRACE(std::string(c.tool) + " " + c.args);
    ToolRun r = Run(c.tool, c.args);
    EXPECT_EQ(r.code, c.code);
    EXPECT_THAT(r.err, HasSubstr(c.message));
    // The largest double written out in full has 309 digits, so a message that spelled out such a
    // bound would break this limit by itself.
    EXPECT_LT(r.err.size(), 300u) << r.err;  // short, not a 300-digit bound
    EXPECT_EQ(r.out, "");
  }
  for (const char* tool : {"run", "check"}) {
    ToolRun help = Run(tool, "--help");
    EXPECT_EQ(help.code, 0);
    EXPECT_THAT(help.out, AllOf(HasSubstr("Exit codes:"), HasSubstr("2  bad command line")));
    ToolRun version = Run(tool, "--version");
    EXPECT_EQ(version.code, 0);
    std::string expected = test::ReadFile(test::SourceDir() / "VERSION");
    // Cuts trailing blanks and newlines: in "1.2\n" the last kept character is at 2, so erasing
    // starts at 3. If nothing but blanks were there, npos + 1 wraps to 0 and the whole string
    // goes.
    expected.erase(expected.find_last_not_of(" \n") + 1);
    EXPECT_EQ(version.out, std::string("homelife-") + tool + " " + expected + "\n");
  }
}

TEST_F(ToolsTest, CheckerPrintsProblemsOnStderrAndTheSummaryOnStdout) {
  // This object has an id but no name. The scene still counts in the summary, while its file name
  // may appear on stderr only.
  test::WriteFile(dir_ / "content/scenes/Broken.json", R"({"format": 1, "objects": [{"id": "a"}]})");
  ToolRun r = Run("check", "'" + (dir_ / "content").string() + "'");
  EXPECT_EQ(r.code, 1);
  EXPECT_THAT(r.err, HasSubstr("Broken.json"));
  EXPECT_THAT(r.out, AllOf(HasSubstr("1 scene(s)"), Not(HasSubstr("Broken.json"))));
}

// The order of runs carries the test: the first two must leave the file as it was, or --format
// would have nothing to rewrite, and the last two must accept what it wrote.
TEST_F(ToolsTest, CheckerReportsFilesOutOfTheLayoutAndFormatPutsThemRight) {
  const auto content = dir_ / "content";
  test::WriteFile(content / "scenes/Room.json", R"({"format": 1, "objects": [{"id": "a", "name": "A"}]})");
  const std::string dir = "'" + content.string() + "'";
  ToolRun check = Run("check", dir);
  EXPECT_EQ(check.code, 1);
  EXPECT_THAT(check.err, HasSubstr("Room.json: not in the canonical layout; run homelife-check --format"));

  // With --check added, --format reports without writing; the following run still finds its one
  // file to rewrite.
  ToolRun dry = Run("check", "--format --check " + dir);
  EXPECT_EQ(dry.code, 1);
  EXPECT_THAT(dry.err, HasSubstr("Room.json: not in the canonical layout"));
  ToolRun format = Run("check", "--format " + dir);
  EXPECT_EQ(format.code, 0) << format.err;
  EXPECT_THAT(format.out, HasSubstr("1 file(s), 1 rewritten"));
  EXPECT_EQ(Run("check", dir).code, 0);
  EXPECT_EQ(Run("check", "--format --check " + dir).code, 0);
}

TEST_F(ToolsTest, CoverageTableHasAColumnPerSceneAndLevelAndGoesStaleWithTheScenes) {
  const auto content = dir_ / "content";
  const std::string dir = "'" + content.string() + "'";
  // The manager's Activities refers to the object "all", whose children Cook and Tidy become the
  // level columns 0 and 1. Pan sits one step deeper, to show that a component below a level is
  // counted in that level's column.
  test::WriteFile(content / "scenes/Game.json", R"({"format": 1, "objects": [
    {"id": "m", "name": "Managers", "components": [{"type": "ActivityManager", "Activities": {"ref": "all"}}]},
    {"id": "all", "name": "Activities", "children": [
      {"id": "a0", "name": "Cook", "components": [{"type": "Activity"}], "children": [
        {"id": "pan", "name": "Pan", "components": [{"type": "AudioSource"}]}]},
      {"id": "a1", "name": "Tidy", "components": [{"type": "Activity"}]}]}]})");
  test::WriteFile(content / "scenes/Menu.json", R"({"format": 1, "objects": [{"id": "a", "name": "A"}]})");
  // Puts the scenes in the canonical layout first, since the plain check further down would
  // otherwise exit with 1 for that reason.
  ASSERT_EQ(Run("check", "--format " + dir).code, 0);
  ToolRun write = Run("check", "--write-coverage " + dir);
  ASSERT_EQ(write.code, 0) << write.err;
  // The Game column marks only what lies outside the levels: ActivityManager has its x there,
  // while Activity is blank under Game and marked under both levels.
  const std::string table = test::ReadFile(content / "scenes/coverage.md");
  EXPECT_THAT(table, AllOf(HasSubstr("| component | Game | 0 Cook | 1 Tidy | Menu | used |\n"),
                           HasSubstr("| `Activity` |  | x | x |  | yes |\n"),
                           HasSubstr("| `ActivityManager` | x |  |  |  | yes |\n"),
                           HasSubstr("| `AudioSource` |  | x |  |  | yes |\n"),  // below a level counts there
                           HasSubstr("| `AudioManager` |  |  |  |  | **unused** |\n")));
  // The fresh table passes, so the failure after the next edit can only come from that edit.
  EXPECT_EQ(Run("check", dir).code, 0);

  test::WriteFile(
      content / "scenes/Menu.json",
      R"({"format": 1, "objects": [{"id": "a", "name": "A", "components": [{"type": "AudioManager"}]}]})");
  // AudioManager was unused in the table, so its use in Menu makes the table wrong. Formatting
  // again rules out a layout complaint, and leaves the table itself as it was.
  ASSERT_EQ(Run("check", "--format " + dir).code, 0);
  ToolRun stale = Run("check", dir);
  EXPECT_EQ(stale.code, 1);
  EXPECT_THAT(stale.err, HasSubstr("coverage.md: out of date with the scenes; refresh it with homelife-check "
                                   "--write-coverage"));
}

}  // namespace
}  // namespace hl
