/*
 * Runs the settings store against real files in a temporary folder. Most tests fill a store, save
 * it or let it go out of scope, then open another on the same folder and compare what it loads.
 * Damage is done to the files before a store is opened, because the constructor is what reads
 * them, sets bad ones aside and logs the reason. The inner scopes matter: the destructor flushes
 * pending changes, so a store has to be gone before the next step looks at its files. Captured log
 * lines are counted as well as read, which also catches unexpected messages.
 */
#include "platform/settings/settings_store.h"

#include "platform/core/log.h"
#include "platform/io/safe_file.h"
#include "tests/testkit/testkit.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace hl {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::WriteFile;

// Each test gets a temporary folder of its own. The data folder inside it is not created here, so
// a store opened first thing sees what a fresh install would.
class SettingsStoreTest : public ::testing::Test {
 protected:
  // Many tests provoke errors on purpose; the console is silenced for them while log_ still
  // records the lines.
  SettingsStoreTest() { SetLogConsole(false); }
  ~SettingsStoreTest() override { SetLogConsole(true); }

  fs::path folder() const { return dir_.path() / "data"; }
  fs::path file() const { return folder() / "settings.json"; }
  fs::path backup() const { return folder() / "settings.json.bak"; }

  // Files in the folder whose names start with `prefix`.
  std::vector<fs::path> FilesStartingWith(const std::string& prefix) const {
    std::vector<fs::path> out;
    // A store that has written nothing leaves no folder, and the directory iterator would throw on
    // a missing one.
    if (!fs::exists(folder())) return out;
    for (const auto& e : fs::directory_iterator(folder())) {
      // Searching backwards from position 0 can match only at the start, which makes this a prefix
      // test.
      if (e.path().filename().string().rfind(prefix, 0) == 0) out.push_back(e.path());
    }
    return out;
  }
  // The name is part of the prefix, so copies of settings.json.bak are not counted among those of
  // settings.json: "settings.json.bak.corrupt-" does not begin with "settings.json.corrupt-".
  std::vector<fs::path> CorruptFiles(const std::string& of = "settings.json") const {
    return FilesStartingWith(of + ".corrupt-");
  }

  test::TempDir dir_;
  LogCapture log_;
};

// Comparing bits tells -0.0f from 0.0f and lets a NaN equal itself, neither of which == does.
uint32_t Bits(float f) { return std::bit_cast<uint32_t>(f); }

// Identifies the file behind a path. A flush renames a new file into place, so an unchanged number
// shows that nothing was written.
ino_t Inode(const fs::path& p) {
  struct stat st {};
  EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
  return st.st_ino;
}

TEST_F(SettingsStoreTest, ValuesSurviveANewStoreOnTheSameFolder) {
  // The explicit length keeps the bytes after the NUL; from the literal alone the string would end
  // at "a".
  const std::string nul("a\0b", 3);
  // Values that decimal text easily loses. JSON has no number for the infinities or NaN, so the
  // store needs another way to write those.
  const std::vector<float> floats = {0.1f,
                                     -0.0f,
                                     1e-45f,  // smallest subnormal
                                     std::numeric_limits<float>::max(),
                                     std::numeric_limits<float>::infinity(),
                                     -std::numeric_limits<float>::infinity(),
                                     std::numeric_limits<float>::quiet_NaN()};
  {
    SettingsStore s(folder());
    s.SetInt("Cash", 250);
    s.SetInt("LevelStatus3", 1);
    s.SetInt("min", std::numeric_limits<int>::min());
    s.SetInt("max", std::numeric_limits<int>::max());
    for (size_t i = 0; i < floats.size(); ++i) s.SetFloat(fmt::format("f{}", i), floats[i]);
    s.SetString("empty", "");
    s.SetString("quotes", "say \"hi\"\n\ttab \\ slash");
    s.SetString("unicode", "Zoë — 家 🏠");
    s.SetString("nul", nul);
    s.SetInt("", 7);  // keys are arbitrary text, the empty one included
    s.SetInt("a.b/c \"d\"", 8);
    EXPECT_TRUE(s.Save());
    EXPECT_FALSE(s.HasUnsavedChanges());
  }
  SettingsStore s(folder());
  EXPECT_EQ(s.GetInt("Cash"), 250);
  EXPECT_EQ(s.GetInt("LevelStatus3"), 1);
  EXPECT_EQ(s.GetInt("min"), std::numeric_limits<int>::min());
  EXPECT_EQ(s.GetInt("max"), std::numeric_limits<int>::max());
  for (size_t i = 0; i < floats.size(); ++i) {
    // The fallback 99 is not in the list, so a key that was lost cannot pass for a stored value.
    EXPECT_EQ(Bits(s.GetFloat(fmt::format("f{}", i), 99.0f)), Bits(floats[i])) << "f" << i;
  }
  EXPECT_TRUE(s.HasKey("empty"));
  // The non-empty fallback shows that the stored empty string was returned, not the default.
  EXPECT_EQ(s.GetString("empty", "default"), "");
  EXPECT_EQ(s.GetString("quotes"), "say \"hi\"\n\ttab \\ slash");
  EXPECT_EQ(s.GetString("unicode"), "Zoë — 家 🏠");
  EXPECT_EQ(s.GetString("nul"), nul);
  EXPECT_EQ(s.GetInt(""), 7);
  EXPECT_EQ(s.GetInt("a.b/c \"d\""), 8);
  EXPECT_FALSE(s.HasUnsavedChanges());
  EXPECT_TRUE(log_.lines().empty());
}

TEST_F(SettingsStoreTest, DeleteKeyAndDeleteAllSurviveARestart) {
  {
    SettingsStore s(folder());
    s.SetInt("Cash", 10);
    s.SetInt("Activity", 2);
    s.SetString("name", "x");
    ASSERT_TRUE(s.Save());
    s.DeleteKey("Cash");
    // Deleting a key that was never set is allowed and logs nothing, as the last check of the test
    // confirms.
    s.DeleteKey("never-set");
    EXPECT_FALSE(s.HasKey("Cash"));
    EXPECT_EQ(s.GetInt("Cash", -1), -1);
    ASSERT_TRUE(s.Save());
  }
  {
    SettingsStore s(folder());
    EXPECT_FALSE(s.HasKey("Cash"));
    EXPECT_EQ(s.GetInt("Activity"), 2);
    s.DeleteAll();
    EXPECT_FALSE(s.HasKey("Activity"));
    ASSERT_TRUE(s.Save());
  }
  // Opened after the store that deleted everything has closed, so the missing keys are read from
  // disk and not from memory.
  SettingsStore s(folder());
  EXPECT_FALSE(s.HasKey("Activity"));
  EXPECT_FALSE(s.HasKey("name"));
  EXPECT_TRUE(log_.lines().empty());
}

TEST_F(SettingsStoreTest, AKeyReadAsAnotherTypeGivesTheDefault) {
  SettingsStore s(folder());
  s.SetInt("i", 5);
  s.SetFloat("f", 2.5f);
  s.SetString("t", "12");
  // No conversion is tried in either direction: the int 5 is not widened to a float, and the text
  // "12" below is not parsed as a number.
  EXPECT_EQ(s.GetFloat("i", -1.0f), -1.0f);
  EXPECT_EQ(s.GetString("i", "none"), "none");
  EXPECT_EQ(s.GetInt("f", -1), -1);
  EXPECT_EQ(s.GetString("f", "none"), "none");
  EXPECT_EQ(s.GetInt("t", -1), -1);
  EXPECT_EQ(s.GetFloat("t", -1.0f), -1.0f);
  EXPECT_EQ(s.GetInt("absent", 42), 42);
  // Writing another type replaces the value and its type.
  s.SetFloat("i", 0.5f);
  EXPECT_EQ(s.GetInt("i", -1), -1);
  EXPECT_EQ(s.GetFloat("i"), 0.5f);
}

TEST_F(SettingsStoreTest, TheDestructorFlushesAndAnUnchangedStoreWritesNothing) {
  {
    SettingsStore s(folder());
    EXPECT_FALSE(s.HasUnsavedChanges());
  }
  EXPECT_FALSE(fs::exists(folder())) << "a store that was only read must not create files";
  {
    SettingsStore s(folder());
    s.SetInt("Cash", 300);
    EXPECT_TRUE(s.HasUnsavedChanges());
  }  // no Save(): the destructor flushes
  {
    SettingsStore s(folder());
    EXPECT_EQ(s.GetInt("Cash"), 300);
    // Taken before the repeated SetInt and compared after Save, which returns true even when there
    // is nothing to write.
    const ino_t before = Inode(file());
    s.SetInt("Cash", 300);  // the same value is no change
    EXPECT_FALSE(s.HasUnsavedChanges());
    EXPECT_TRUE(s.Save());
    EXPECT_EQ(Inode(file()), before) << "a flush would have renamed a new file in";
  }
  EXPECT_TRUE(log_.lines().empty());
}

TEST_F(SettingsStoreTest, TheFileIsStableVersionedJsonWithSortedKeys) {
  {
    SettingsStore s(folder());
    s.SetString("b", "x");
    s.SetFloat("c", 0.5f);
    s.SetInt("a", 1);
    ASSERT_TRUE(s.Save());
  }
  // The exact bytes of the format. The keys were set in the order b, c, a and come out sorted; 0.5
  // is exact in binary, so its text is short. A change to the indentation, field names or type
  // tags has to be made here as well.
  const std::string expected =
      "{\n"
      "  \"format\": 1,\n"
      "  \"values\": {\n"
      "    \"a\": {\n      \"int\": 1\n    },\n"
      "    \"b\": {\n      \"text\": \"x\"\n    },\n"
      "    \"c\": {\n      \"float\": 0.5\n    }\n"
      "  }\n"
      "}\n";
  EXPECT_EQ(ReadFile(file()), expected);
  {
    // Same content written in another order gives the same bytes.
    SettingsStore s(dir_.path() / "other");
    s.SetInt("a", 1);
    s.SetFloat("c", 0.5f);
    s.SetString("b", "x");
    ASSERT_TRUE(s.Save());
    // Read through the store's own path, since file() points into the first folder.
    EXPECT_EQ(ReadFile(s.path()), expected);
  }
}

TEST_F(SettingsStoreTest, EachFlushKeepsThePreviousFileAsTheBackup) {
  SettingsStore s(folder());
  s.SetInt("Cash", 1);
  ASSERT_TRUE(s.Save());
  EXPECT_FALSE(fs::exists(backup())) << "the first flush has no previous file";
  // Taken between the two flushes, so the backup can be compared byte for byte with the file it
  // replaced.
  const std::string first = ReadFile(file());
  s.SetInt("Cash", 2);
  ASSERT_TRUE(s.Save());
  EXPECT_EQ(ReadFile(backup()), first);
  EXPECT_TRUE(FilesStartingWith(".settings.json.tmp-").empty()) << "temporary files are cleaned";
}

// Files that must be set aside at start, with a piece of the reason the error line gives.
struct BadFile {
  const char* name;
  std::string content;
  // A fragment that must occur somewhere in the error line, not the whole message.
  const char* reason;
};

// The number cases sit just past different limits: 2147483648 is one more than the largest int,
// 1e300 fits a double but not a float, and 1e400 does not even fit a double, so the parser itself
// refuses it. The 100000 open brackets check that nesting is cut off by a depth limit.
const std::vector<BadFile>& BadFiles() {
  static const std::vector<BadFile> cases = {
      {"empty", "", "invalid JSON"},
      {"truncated", "{\"format\": 1, \"values\": {\"Cash\": {\"int\": 2", "invalid JSON"},
      {"not json", "Cash=250\n", "invalid JSON"},
      {"array", "[1, 2]", "the top level is not an object"},
      {"newer format", R"({"format": 2, "values": {}})", "unsupported format version 2"},
      {"no format", R"({"values": {}})", "missing field \"format\""},
      {"text format", R"({"format": "1", "values": {}})", "\"format\" is not an integer"},
      {"no values", R"({"format": 1})", "missing field \"values\""},
      {"values list", R"({"format": 1, "values": []})", "\"values\" is not an object"},
      {"unknown field", R"({"format": 1, "values": {}, "x": 0})", "unknown field \"x\""},
      {"bare value", R"({"format": 1, "values": {"Cash": 250}})", "values.\"Cash\": expected"},
      {"two types", R"({"format": 1, "values": {"Cash": {"int": 1, "text": "1"}}})",
       "values.\"Cash\": expected"},
      {"unknown type", R"({"format": 1, "values": {"Cash": {"long": 1}}})",
       "values.\"Cash\": unknown type \"long\""},
      {"int too big", R"({"format": 1, "values": {"Cash": {"int": 2147483648}}})",
       "values.\"Cash\".int: 2147483648 is outside the integer range"},
      {"int as float", R"({"format": 1, "values": {"Cash": {"int": 2.5}}})",
       "values.\"Cash\".int: not an integer"},
      {"float as text", R"({"format": 1, "values": {"v": {"float": "fast"}}})",
       "values.\"v\".float: text \"fast\""},
      {"float too big", R"({"format": 1, "values": {"v": {"float": 1e300}}})", "outside the float range"},
      {"text as number", R"({"format": 1, "values": {"n": {"text": 3}}})", "values.\"n\".text: not a string"},
      {"deep nesting", std::string(100000, '['), "nested deeper"},
      {"duplicate key", R"({"format": 1, "values": {"Cash": {"int": 1}, "Cash": {"int": 2}}})",
       "values.\"Cash\": duplicate key"},
      {"duplicate field", R"({"format": 1, "format": 1, "values": {}})", "duplicate field \"format\""},
      {"number beyond double", R"({"format": 1, "values": {"v": {"float": 1e400}}})", "invalid JSON"},
  };
  return cases;
}

TEST_F(SettingsStoreTest, AnUnreadableFileIsSetAsideAndNeverOverwritten) {
  for (const BadFile& c : BadFiles()) {
    SCOPED_TRACE(c.name);
    // Every case starts from an empty folder and an empty log; otherwise the counts of one line
    // and one set-aside file would grow from case to case.
    fs::remove_all(folder());
    fs::create_directories(folder());
    WriteFile(file(), c.content);
    log_.Clear();
    {
      SettingsStore s(folder());
      // One line has to tell the whole story: which file, why, where it went and what was loaded
      // instead.
      ASSERT_EQ(log_.lines().size(), 1u);
      const std::string& line = log_.lines()[0].text;
      EXPECT_EQ(log_.lines()[0].level, LogLevel::Error);
      EXPECT_NE(line.find(file().string() + " is unreadable"), std::string::npos) << line;
      EXPECT_NE(line.find(c.reason), std::string::npos) << line;
      EXPECT_NE(line.find("no backup, starting with defaults"), std::string::npos) << line;

      auto corrupt = CorruptFiles();
      ASSERT_EQ(corrupt.size(), 1u);
      // The log must give the full path of the copy, so that a user can find the old settings.
      EXPECT_NE(line.find("moved it to " + corrupt[0].string()), std::string::npos) << line;
      // settings.json.corrupt-YYYYMMDD-HHMMSS
      const std::string stamp = corrupt[0].filename().string().substr(22);
      // The prefix "settings.json.corrupt-" is 22 characters long. What follows is 8 date digits,
      // a dash at index 8 and 6 time digits, 15 in all.
      EXPECT_EQ(stamp.size(), 15u) << stamp;
      EXPECT_EQ(stamp[8], '-') << stamp;
      EXPECT_FALSE(fs::exists(file()));

      EXPECT_FALSE(s.HasKey("Cash"));
      EXPECT_FALSE(s.HasUnsavedChanges()) << "defaults alone are not written back";
      s.SetInt("Cash", 5);
      EXPECT_TRUE(s.Save());
      s.SetInt("Cash", 6);
      EXPECT_TRUE(s.Save());  // a second flush rotates the backup
      EXPECT_EQ(ReadFile(corrupt[0]), c.content) << "the evidence is kept as it was";
    }
    // A fresh store reads the last value, and the log still holds one line: the file written after
    // the incident loads without complaint.
    EXPECT_EQ(SettingsStore(folder()).GetInt("Cash"), 6);
    EXPECT_EQ(log_.lines().size(), 1u);
  }
}

TEST_F(SettingsStoreTest, AnUnreadableFileFallsBackToASoundBackup) {
  {
    SettingsStore s(folder());
    s.SetInt("Cash", 100);
    ASSERT_TRUE(s.Save());
    s.SetInt("Cash", 200);
    ASSERT_TRUE(s.Save());
  }
  // Cut off in the middle of a field name, as a partly written file would be. The backup at this
  // point holds 100, the value before the last flush.
  WriteFile(file(), "{\"format\": 1, \"val");
  {
    SettingsStore s(folder());
    ASSERT_EQ(log_.Count(LogLevel::Error), 1u);
    const std::string line = log_.texts(LogLevel::Error)[0];
    EXPECT_NE(line.find("loaded the backup " + backup().string()), std::string::npos) << line;
    ASSERT_EQ(CorruptFiles().size(), 1u);
    EXPECT_EQ(ReadFile(CorruptFiles()[0]), "{\"format\": 1, \"val");
    EXPECT_EQ(s.GetInt("Cash"), 100);
    EXPECT_TRUE(s.HasUnsavedChanges()) << "the main file is put back on the next flush";
  }
  // The earlier store changed no value, yet its destructor wrote the recovered settings to the
  // main file. This one therefore loads 100 without adding a second log line.
  SettingsStore s(folder());
  EXPECT_EQ(s.GetInt("Cash"), 100);
  EXPECT_EQ(log_.lines().size(), 1u);
}

TEST_F(SettingsStoreTest, AnUnreadableBackupIsSetAsideToo) {
  fs::create_directories(folder());
  WriteFile(file(), "garbage");
  WriteFile(backup(), "more garbage");
  {
    SettingsStore s(folder());
    // Both files are bad, but the start still reports them together in one line.
    ASSERT_EQ(log_.lines().size(), 1u);
    const std::string& line = log_.lines()[0].text;
    EXPECT_NE(line.find("the backup " + backup().string() + " is unreadable too"), std::string::npos) << line;
    EXPECT_NE(line.find("starting with defaults"), std::string::npos) << line;
    ASSERT_EQ(CorruptFiles().size(), 1u);
    ASSERT_EQ(CorruptFiles("settings.json.bak").size(), 1u);
    // Two flushes, because the first finds no main file to turn into a backup. After the second
    // both names are in use again, and the copies set aside must still hold their old bytes.
    s.SetInt("Cash", 1);
    ASSERT_TRUE(s.Save());
    s.SetInt("Cash", 2);
    ASSERT_TRUE(s.Save());
  }
  EXPECT_EQ(ReadFile(CorruptFiles()[0]), "garbage");
  EXPECT_EQ(ReadFile(CorruptFiles("settings.json.bak")[0]), "more garbage");
}

TEST_F(SettingsStoreTest, RepeatedCorruptionKeepsEveryCopy) {
  fs::create_directories(folder());
  // The three rounds can easily fall within the same second, so a time stamp alone would not keep
  // the copies' names apart. Each store is destroyed unchanged and writes no file of its own.
  for (int i = 0; i < 3; ++i) {
    WriteFile(file(), "bad " + std::to_string(i));
    SettingsStore s(folder());
  }
  auto corrupt = CorruptFiles();
  ASSERT_EQ(corrupt.size(), 3u);
  std::vector<std::string> contents;
  for (const auto& p : corrupt) contents.push_back(ReadFile(p));
  // Directory order is unspecified, so the contents are sorted before they are compared.
  std::sort(contents.begin(), contents.end());
  EXPECT_EQ(contents, (std::vector<std::string>{"bad 0", "bad 1", "bad 2"}));
  EXPECT_EQ(log_.Count(LogLevel::Error), 3u);
}

TEST_F(SettingsStoreTest, AnOversizedFileIsRefusedUnread) {
  fs::create_directories(folder());
  WriteFile(file(), "{}");
  fs::resize_file(file(), SettingsStore::kMaxFileBytes + 1);  // sparse: cheap to make
  SettingsStore s(folder());
  ASSERT_EQ(log_.lines().size(), 1u);
  // 16 MiB is 16777216 bytes, so the size in the message is the limit plus one.
  EXPECT_NE(log_.lines()[0].text.find("16777217 bytes, over the 16 MiB limit"), std::string::npos)
      << log_.lines()[0].text;
  EXPECT_EQ(CorruptFiles().size(), 1u);
}

TEST_F(SettingsStoreTest, AMissingFileWithABackupLoadsTheBackupWithAWarning) {
  {
    SettingsStore s(folder());
    s.SetInt("Cash", 1);
    ASSERT_TRUE(s.Save());
    s.SetInt("Cash", 2);
    ASSERT_TRUE(s.Save());
  }
  fs::remove(file());
  {
    SettingsStore s(folder());
    EXPECT_EQ(s.GetInt("Cash"), 1);
    ASSERT_EQ(log_.lines().size(), 1u);
    // Only a warning, unlike an unreadable file: there is nothing to set aside and the backup
    // loads.
    EXPECT_EQ(log_.lines()[0].level, LogLevel::Warning);
    EXPECT_EQ(log_.lines()[0].text,
              "settings: " + file().string() + " is missing; loaded the backup " + backup().string());
  }
  // The store made no change of its own; its destructor put the main file back from the loaded
  // backup.
  EXPECT_TRUE(fs::exists(file()));
}

TEST_F(SettingsStoreTest, TextThatIsNotUtf8IsRefused) {
  SettingsStore s(folder());
  // The bytes 0xFF and 0xFE never occur in UTF-8.
  s.SetString("k", std::string("\xff\xfe", 2));
  s.SetInt(std::string("\xc3", 1), 1);  // truncated sequence
  // This is U+D800 written as three bytes; UTF-8 does not allow surrogates even though the byte
  // pattern looks regular.
  s.SetString("surrogate", "\xed\xa0\x80");
  EXPECT_FALSE(s.HasKey("k"));
  EXPECT_FALSE(s.HasKey("surrogate"));
  // A refused value must not mark the store as changed, or a flush would follow with nothing new
  // in it.
  EXPECT_FALSE(s.HasUnsavedChanges());
  ASSERT_EQ(log_.Count(LogLevel::Error), 3u);
  EXPECT_EQ(log_.texts()[0], "settings: the text for key \"k\" is not valid UTF-8; not stored");
  // The bad byte is written as an escape, so the log line itself stays readable text.
  EXPECT_EQ(log_.texts()[1], "settings: key \"\\xc3\" is not valid UTF-8 text; not stored");
  s.SetString("ok", "fine");
  EXPECT_TRUE(s.Save());
}

TEST_F(SettingsStoreTest, AFailedSaveReportsOneLineAndKeepsTheChanges) {
  // A plain file in the path makes creating the folder fail for root too, which taking away
  // permissions would not.
  WriteFile(dir_.path() / "blocker", "a file where the folder should go");
  SettingsStore s(dir_.path() / "blocker" / "data");
  EXPECT_TRUE(log_.lines().empty()) << "nothing there to read is a fresh install";
  s.SetInt("Cash", 1);
  EXPECT_FALSE(s.Save());
  ASSERT_EQ(log_.lines().size(), 1u);
  // Only the start of the line is compared, since the rest depends on the reason the system gives.
  EXPECT_EQ(
      log_.lines()[0].text.rfind("settings: could not save " + s.path().string() + ": creating folder", 0),
      0u)
      << log_.lines()[0].text;
  EXPECT_TRUE(s.HasUnsavedChanges());
  fs::remove(dir_.path() / "blocker");
  EXPECT_TRUE(s.Save()) << "the changes are still there once the way is clear";
}

TEST_F(SettingsStoreTest, AStoreTooLargeToReadBackIsNotWritten) {
  SettingsStore s(folder());
  s.SetInt("Cash", 1);
  ASSERT_TRUE(s.Save());
  const std::string before = ReadFile(file());
  // The text alone is as long as the limit allows for the whole file; the JSON around it takes it
  // over.
  s.SetString("huge", std::string(SettingsStore::kMaxFileBytes, 'x'));
  EXPECT_FALSE(s.Save());
  ASSERT_EQ(log_.lines().size(), 1u);
  EXPECT_NE(log_.lines()[0].text.find("over the 16 MiB limit"), std::string::npos);
  // The refusal comes before the files are touched, so the last good save is still in place.
  EXPECT_EQ(ReadFile(file()), before);
  s.DeleteKey("huge");  // so the destructor's flush succeeds
}

// Builds the file text directly, without a store. Key number i holds the value i, and doubled
// braces stand for single ones in the format string: n = 2 gives "k0" with int 0 and "k1" with int
// 1.
std::string SettingsWithKeys(size_t n) {
  std::string text = "{\"format\": 1, \"values\": {";
  for (size_t i = 0; i < n; ++i) text += fmt::format("{}\"k{}\": {{\"int\": {}}}", i ? ", " : "", i, i);
  return text + "}}";
}

// Loading is one pass (a 100k-key file used to take seconds per start); past the cap the file
// is set aside like any unreadable one.
TEST_F(SettingsStoreTest, ManyKeysLoadInOnePassAndTooManyAreSetAside) {
  fs::create_directories(folder());
  // Exactly at the cap of 100000, which must still load; the keys run from k0 to k99999.
  WriteFile(file(), SettingsWithKeys(SettingsStore::kMaxKeys));
  {
    SettingsStore s(folder());
    EXPECT_TRUE(log_.lines().empty());
    EXPECT_EQ(s.GetInt("k99999"), 99999);
  }
  WriteFile(file(), SettingsWithKeys(SettingsStore::kMaxKeys + 1));
  SettingsStore s(folder());
  ASSERT_EQ(log_.Count(LogLevel::Error), 1u);
  EXPECT_NE(log_.texts()[0].find("more than 100000 values"), std::string::npos) << log_.texts()[0];
  EXPECT_EQ(CorruptFiles().size(), 1u);
  // Going over the cap rejects the whole file; the first 100000 values are not kept.
  EXPECT_FALSE(s.HasKey("k0"));
}

// Something other than a file where settings.json is: refused at once (a FIFO used to block the
// start forever) and set aside, and the game goes on.
TEST_F(SettingsStoreTest, AFifoOrFolderInPlaceOfTheFileIsSetAsideWithoutBlocking) {
  for (bool fifo : {true, false}) {
    SCOPED_TRACE(fifo ? "fifo" : "folder");
    // Clears what the round before left behind, including the copy set aside, so the count below
    // is 1 in both rounds.
    fs::remove_all(folder());
    fs::create_directories(folder());
    if (fifo)
      ASSERT_EQ(::mkfifo(file().c_str(), 0600), 0);
    else
      fs::create_directory(file());
    log_.Clear();
    SettingsStore s(folder());
    ASSERT_EQ(log_.Count(LogLevel::Error), 1u);
    EXPECT_NE(log_.texts()[0].find("not a regular file"), std::string::npos) << log_.texts()[0];
    EXPECT_EQ(CorruptFiles().size(), 1u);
    s.SetInt("Cash", 3);
    EXPECT_TRUE(s.Save());
    // The first store is still open here. That does no harm because Save has already written
    // everything, which leaves its destructor nothing to flush.
    EXPECT_EQ(SettingsStore(folder()).GetInt("Cash"), 3);
  }
}

TEST_F(SettingsStoreTest, AFolderWhereTheBackupGoesIsSetAsideAndTheSaveGoesOn) {
  {
    SettingsStore s(folder());
    s.SetInt("Cash", 1);
    ASSERT_TRUE(s.Save());
  }
  fs::create_directory(backup());
  // With a file inside, the folder cannot simply be removed or replaced; it has to be moved away
  // whole, and the content check below shows that it was.
  WriteFile(backup() / "inside", "kept");
  SettingsStore s(folder());
  s.SetInt("Cash", 2);
  EXPECT_TRUE(s.Save());
  ASSERT_EQ(log_.Count(LogLevel::Error), 1u);
  EXPECT_NE(log_.texts()[0].find("the backup " + backup().string() + " is not a file; moved it to"),
            std::string::npos)
      << log_.texts()[0];
  ASSERT_EQ(CorruptFiles("settings.json.bak").size(), 1u);
  EXPECT_EQ(ReadFile(CorruptFiles("settings.json.bak")[0] / "inside"), "kept");
  // With the name free again, the same save also made a proper backup.
  EXPECT_TRUE(fs::is_regular_file(backup()));
  s.SetInt("Cash", 3);
  EXPECT_TRUE(s.Save());
}

// Permission is not corruption: the file stays as it is, the run goes on from the backup (or
// the defaults) in memory, and nothing is written over it. The denial comes from the I/O hook,
// so the test also holds when it runs as root.
TEST_F(SettingsStoreTest, AFileThatMayNotBeReadIsLeftAloneAndNotSavedOver) {
  {
    SettingsStore s(folder());
    s.SetInt("Cash", 100);
    ASSERT_TRUE(s.Save());
    s.SetInt("Cash", 200);
    ASSERT_TRUE(s.Save());
  }
  const std::string newest = ReadFile(file());
  // The hook is a lambda without captures, so the path it compares with has to be static.
  static std::string denied;
  denied = file().string();
  // Fails only the opening of the main file; the backup and other paths get 0 and go through as
  // usual.
  SetIoHook(
      [](IoStep step, const char* path) { return step == IoStep::Open && path == denied ? EACCES : 0; });
  {
    SettingsStore s(folder());
    ASSERT_EQ(log_.Count(LogLevel::Error), 1u);
    const std::string line = log_.texts()[0];
    EXPECT_NE(line.find(file().string() + " cannot be read (Permission denied)"), std::string::npos) << line;
    EXPECT_NE(line.find("it is left where it is"), std::string::npos) << line;
    EXPECT_NE(line.find("loaded the backup"), std::string::npos) << line;
    EXPECT_EQ(s.GetInt("Cash"), 100);
    EXPECT_TRUE(CorruptFiles().empty());
    s.SetInt("Cash", 150);
    // Saving must fail here, as it would replace a newer file, holding 200, with values that
    // started from the older backup.
    EXPECT_FALSE(s.Save());
  }
  // The hook is lifted only after the store is gone, so that a flush from its destructor is denied
  // as well. The comparisons that follow need to read the file.
  SetIoHook(nullptr);
  EXPECT_EQ(ReadFile(file()), newest);
  EXPECT_EQ(SettingsStore(folder()).GetInt("Cash"), 200);
}

TEST_F(SettingsStoreTest, TemporaryFilesLeftByAKilledWriterAreRemovedAtStart) {
  fs::create_directories(folder());
  // Looks like a real leftover: the store's prefix followed by exactly six characters. The next
  // name has seven after the prefix, so it must stay.
  WriteFile(folder() / ".settings.json.tmp-a1B2c3", "half written");
  WriteFile(folder() / ".settings.json.tmp-keep-me", "not ours: wrong length");
  WriteFile(folder() / "notes.txt", "unrelated");
  SettingsStore s(folder());
  EXPECT_FALSE(fs::exists(folder() / ".settings.json.tmp-a1B2c3"));
  EXPECT_TRUE(fs::exists(folder() / ".settings.json.tmp-keep-me"));
  EXPECT_TRUE(fs::exists(folder() / "notes.txt"));
  EXPECT_TRUE(log_.lines().empty());
}

TEST_F(SettingsStoreTest, FileAndFolderNamesMustBePlain) {
  // Bad names throw instead of being logged, since they come from the calling code and not from
  // the user's disk. A separator or ".." could lead outside the intended folder.
  EXPECT_THROW(SettingsStore(folder(), "../escape.json"), std::invalid_argument);
  EXPECT_THROW(SettingsStore(folder(), ""), std::invalid_argument);
  EXPECT_THROW(SettingsStore::DefaultFolder("a/b"), std::invalid_argument);
  EXPECT_THROW(SettingsStore::DefaultFolder(".."), std::invalid_argument);
}

// Sets or clears an environment variable for one scope.
class ScopedEnv {
 public:
  // A null value clears the variable, which is different from setting it to the empty string.
  ScopedEnv(const char* name, const char* value) : name_(name) {
    // Copied into a string at once, because the pointer from getenv may become invalid when the
    // variable is changed below.
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  // Only the pointer is kept, so the name must outlive the object; the test passes literals.
  const char* name_;
  // Empty when the variable was not set before, so that the destructor removes it again instead of
  // leaving an empty value.
  std::optional<std::string> old_;
};

// An absolute XDG_DATA_HOME comes first, then .local/share under HOME, then a folder in the
// working directory. An empty or relative XDG_DATA_HOME counts as unset, and so does an empty
// HOME.
TEST(SettingsStoreDefaultFolder, FollowsTheDataHomeRules) {
  struct Case {
    const char* xdg;
    const char* home;
    fs::path expected;
  };
  const std::vector<Case> cases = {
      {"/data/xdg", "/home/u", "/data/xdg/homelife"},
      {nullptr, "/home/u", "/home/u/.local/share/homelife"},
      {"", "/home/u", "/home/u/.local/share/homelife"},
      {"relative/xdg", "/home/u", "/home/u/.local/share/homelife"},
      {nullptr, nullptr, "./homelife-data"},
      {nullptr, "", "./homelife-data"},
  };
  for (const Case& c : cases) {
    // Both variables are put back at the end of each round, so no case sees the values of the one
    // before, and the process keeps its own environment.
    ScopedEnv xdg("XDG_DATA_HOME", c.xdg);
    ScopedEnv home("HOME", c.home);
    EXPECT_EQ(SettingsStore::DefaultFolder("homelife"), c.expected)
        << (c.xdg ? c.xdg : "(unset)") << " / " << (c.home ? c.home : "(unset)");
  }
}

}  // namespace
}  // namespace hl
