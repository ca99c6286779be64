/*
 * Runs WriteFileSafely and RemoveStaleTempFiles against real folders, each test in its own
 * TempDir. The write goes through a temporary file that is renamed over the target, optionally
 * keeping the replaced file as a backup. The tests compare whole folder listings, so a leftover
 * temporary file fails them as surely as wrong content does.
 */
#include "platform/io/safe_file.h"

#include "tests/testkit/testkit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace hl {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// Binary mode keeps the bytes as stored, without newline translation. A missing file reads as an
// empty string.
std::string Read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The stream is a temporary, so the file is flushed and closed by the end of the statement.
void Write(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

std::vector<std::string> Names(const fs::path& folder) {
  std::vector<std::string> names;
  for (auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  // Directory iteration has no specified order, so the names are sorted to make the lists
  // comparable.
  std::sort(names.begin(), names.end());
  return names;
}

TEST(SafeFile, CreatesTheFolderReplacesTheFileAndLeavesNoTemporary) {
  TempDir dir;
  const fs::path file = dir.path() / "a" / "b" / "schema.json";
  std::string error;
  ASSERT_TRUE(WriteFileSafely(file, "first", error)) << error;
  // The explicit length of 7 keeps the zero byte; built from the bare literal, the string would
  // stop after "se".
  ASSERT_TRUE(WriteFileSafely(file, std::string("se\0cond", 7), error)) << error;
  EXPECT_EQ(Read(file), std::string("se\0cond", 7));
  EXPECT_EQ(Names(file.parent_path()), std::vector<std::string>{"schema.json"});
}

TEST(SafeFile, TheReplacedFileBecomesTheBackup) {
  TempDir dir;
  const fs::path file = dir.path() / "settings.json";
  const SafeWriteOptions keep{.backup = dir.path() / "settings.json.bak"};
  const fs::path& backup = keep.backup;
  std::string error;
  ASSERT_TRUE(WriteFileSafely(file, "one", error, keep)) << error;
  EXPECT_FALSE(fs::exists(backup)) << "nothing was replaced";
  ASSERT_TRUE(WriteFileSafely(file, "two", error, keep)) << error;
  // The third write must push "one" out: the backup holds only the version replaced last.
  ASSERT_TRUE(WriteFileSafely(file, "three", error, keep)) << error;
  EXPECT_EQ(Read(file), "three");
  EXPECT_EQ(Read(backup), "two");
  EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"settings.json", "settings.json.bak"}));
}

TEST(SafeFile, AFailedWriteSaysWhyAndKeepsTheOldFile) {
  TempDir dir;
  Write(dir.path() / "blocker", "a file where a folder should be");
  std::string error;
  EXPECT_FALSE(WriteFileSafely(dir.path() / "blocker" / "x.json", "new", error));
  // rfind at position 0 tests for a prefix. The text after the colon is left open because system
  // error wording varies.
  EXPECT_EQ(error.rfind("creating folder " + (dir.path() / "blocker").string() + ": ", 0), 0u) << error;

  // A folder in the target's place cannot be renamed over: the temporary file goes too.
  const fs::path target = dir.path() / "target";
  fs::create_directories(target / "inside");
  EXPECT_FALSE(WriteFileSafely(target, "new", error));
  EXPECT_EQ(error.rfind("renaming ", 0), 0u) << error;
  EXPECT_TRUE(fs::is_directory(target / "inside"));
  EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"blocker", "target"}));
}

TEST(SafeFile, OnlyTheWritersOwnStaleTemporariesAreRemoved) {
  TempDir dir;
  const fs::path file = dir.path() / "settings.json";
  // The pieces differ in one respect each: "a1B2c3" has the expected six characters, "keep-me" has
  // seven, the next belongs to another file, and "dir123" has six but is a folder. Only the first
  // may go.
  Write(dir.path() / ".settings.json.tmp-a1B2c3", "half written");
  Write(dir.path() / ".settings.json.tmp-keep-me", "wrong length");
  Write(dir.path() / ".other.json.tmp-a1B2c3", "another file's");
  fs::create_directory(dir.path() / ".settings.json.tmp-dir123");
  RemoveStaleTempFiles(file);
  EXPECT_EQ(Names(dir.path()),
            (std::vector<std::string>{".other.json.tmp-a1B2c3", ".settings.json.tmp-dir123",
                                      ".settings.json.tmp-keep-me"}));
}

}  // namespace
}  // namespace hl
