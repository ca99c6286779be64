// The canonical layout of data files: what goes on one line, that it keeps the value and the key
// order, that formatting twice changes nothing, and that every committed data file is in it.
#include "platform/scene/json_format.h"
#include "tests/testkit/testkit.h"

#include <gmock/gmock.h>

#include <sstream>

namespace hl {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Checks the formatter at two levels: CanonicalJsonText, which turns a parsed value into text, and
// FormatJsonFiles, which applies that layout to files and folders. The text tests compare exact
// output, read it back and probe the edge of the line width. The file tests use the second
// argument as a switch: false just lists the files out of the layout, true rewrites them. The last
// test runs the listing form over the project's own data, so a badly laid out file fails the
// build's tests.
TEST(JsonFormat, KeepsWhatFitsOnOneLineAndBreaksTheRest) {
  const std::string longName(100, 'n');
  const struct {
    const char* name;
    std::string input;
    std::string expected;
  } cases[] = {
      {"a vector and a reference stay on one line; the top level always opens",
       R"({"position":[0,1.5,-0.0],"Target":{"ref":"a"}})",
       "{\n  \"position\": [0, 1.5, -0.0],\n  \"Target\": {\"ref\": \"a\"}\n}\n"},
      {"keys keep their order", R"({"z":1,"a":2,"m":3})", "{\n  \"z\": 1,\n  \"a\": 2,\n  \"m\": 3\n}\n"},
      {"empty containers and a top-level array", R"([{},[],"x"])", "[\n  {},\n  [],\n  \"x\"\n]\n"},
      {"a value that does not fit opens, its small members stay whole",
       R"({"c":[{"type":"Light","name":")" + longName + R"("},{"type":"Fan"}]})",
       "{\n  \"c\": [\n    {\n      \"type\": \"Light\",\n      \"name\": \"" + longName +
           "\"\n    },\n    {\"type\": \"Fan\"}\n  ]\n}\n"},
      {"texts keep their letters; control characters are escaped", "{\"t\":\"K\u00fcche\\n\\\"\"}",
       "{\n  \"t\": \"K\u00fcche\\n\\\"\"\n}\n"},
      {"numbers keep their kind and shortest form", R"({"n":[1,1.0,0.1,1e2,-3]})",
       "{\n  \"n\": [1, 1.0, 0.1, 100.0, -3]\n}\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Json in = Json::parse(c.input);
    const std::string out = CanonicalJsonText(in);
    EXPECT_EQ(out, c.expected);
    // Reading the output back shows that the layout has not changed the value, which a wrong
    // expected text alone could hide.
    EXPECT_EQ(Json::parse(out), in);
    EXPECT_EQ(CanonicalJsonText(Json::parse(out)), out);  // formatting twice changes nothing
  }
}

TEST(JsonFormat, TheLineWidthCountsIndentKeyAndComma) {
  // An array that fills the line exactly with its comma stays whole; one more digit breaks it.
  for (size_t extra : {0, 1}) {
    SCOPED_TRACE(extra);
    // `    "k": ["` is 11 columns and `"],` 3: the text fills the rest.
    const std::string fill(kJsonLineWidth - 14 + extra, 'x');
    // The key k is the last member of its object, so no comma follows it. With one extra letter
    // the line would fill the width exactly and must still break: a column is kept for the comma
    // either way.
    const Json doc = Json::parse(R"({"a": {"k": [")" + fill + R"("]}, "b": 0})");
    const std::string out = CanonicalJsonText(doc);
    // The outer values are objects, so a bracket followed by a line break appears only when the
    // array itself has been opened.
    EXPECT_EQ(out.find("[\n") == std::string::npos, extra == 0) << out;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), kJsonLineWidth);
  }
}

TEST(JsonFormat, RewritesOnlyFilesOutOfTheLayoutAndLeavesBrokenOnesAlone) {
  test::TempDir dir;
  const std::string canonical = "{\n  \"a\": [1, 2]\n}\n";
  test::WriteFile(dir / "scenes/Good.json", canonical);
  // Holds the same value as Good.json in another layout, so rewriting it must give the canonical
  // text.
  test::WriteFile(dir / "scenes/deep/Messy.json", "{\"a\":\n[1,\n2]}");
  test::WriteFile(dir / "scenes/Broken.json", "{\"a\": 1,\n\"a\": 2}");
  test::WriteFile(dir / "scenes/notes.txt", "{ not json");

  JsonFormatReport check = FormatJsonFiles({dir.path()}, false);
  // Good, Messy and Broken are counted, the last one although it cannot be read; notes.txt is
  // passed over.
  EXPECT_EQ(check.files, 3u);
  EXPECT_THAT(check.changed, ElementsAre(dir / "scenes/deep/Messy.json"));
  ASSERT_EQ(check.problems.size(), 1u);
  EXPECT_THAT(check.problems[0].ToString(), HasSubstr("Broken.json:2: /a: duplicate key \"a\""));
  EXPECT_EQ(test::ReadFile(dir / "scenes/deep/Messy.json"), "{\"a\":\n[1,\n2]}");  // checking writes nothing

  // Good.json is reached twice, through its folder and by its own path, and the last path does not
  // exist, which must be reported as a problem.
  JsonFormatReport fix = FormatJsonFiles({dir / "scenes", dir / "scenes/Good.json", dir / "none"}, true);
  EXPECT_EQ(test::ReadFile(dir / "scenes/deep/Messy.json"), canonical);
  EXPECT_EQ(test::ReadFile(dir / "scenes/Broken.json"), "{\"a\": 1,\n\"a\": 2}");
  EXPECT_THAT(fix.problems.Text(), HasSubstr("none: there is no such file or folder"));
  // A second check finds nothing left to change, so the rewritten files are stable.
  EXPECT_TRUE(FormatJsonFiles({dir.path()}, false).changed.empty());
}

TEST(JsonFormat, CommittedDataFilesAreInTheLayout) {
  for (const char* folder : {"content", "tests"}) {
    const JsonFormatReport r = FormatJsonFiles({test::SourceDir() / folder}, false);
    for (const auto& f : r.changed)
      ADD_FAILURE() << f.string() << " is not in the canonical layout; run homelife-check --format "
                    << f.string();
    // A folder in which no data files were found would have nothing to report and pass unnoticed.
    EXPECT_GT(r.files, 0u);
  }
}

}  // namespace
}  // namespace hl
