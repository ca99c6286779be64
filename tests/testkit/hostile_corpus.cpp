/*
 * Builds a table of malformed, oversized or wrongly typed inputs for the game's file readers and
 * runs single cases against them. Build fills the table once. Most entries carry a closure that
 * makes the file's text when called, plus a piece of the message the reader should give first.
 * PrepareHostileCase puts the case on disk, then LoadHostileCase, given the same folder, passes it
 * to the matching reader and reduces the result to a HostileOutcome. The scale has to be set
 * before the first HostileCorpus call, because Build copies it into the closures and the expected
 * messages.
 */
#include "tests/testkit/hostile_corpus.h"

#include "platform/anim/animation_clip.h"
#include "platform/anim/animator_controller_asset.h"
#include "platform/core/log.h"
#include "platform/input/input_script.h"
#include "platform/render/material.h"
#include "platform/scene/audio_clip.h"
#include "platform/scene/avatar.h"
#include "platform/scene/scene_loader.h"
#include "platform/settings/settings_store.h"
#include "platform/timeline/timeline_asset.h"
#include "tests/testkit/testkit.h"

#include <fmt/format.h>
#include <sys/stat.h>

#include <algorithm>
#include <functional>

namespace hl::test {
namespace {

namespace fs = std::filesystem;
using R = HostileReader;

// "[item(0), item(1), ...]"
std::string List(size_t n, const std::function<std::string(size_t)>& item) {
  // Each element starts on a new line, and n = 0 gives "[]". Items are pasted in as raw JSON, so
  // strings must arrive already quoted.
  std::string out = "[";
  for (size_t i = 0; i < n; ++i) {
    if (i) out += ",\n";
    out += item(i);
  }
  return out + "]";
}

// The argument is inserted unchecked, which lets a case pass a fragment that is not valid JSON,
// such as the unclosed brackets of the deep nesting case.
std::string Scene(const std::string& objects) { return "{\"format\": 1, \"objects\": " + objects + "}"; }
// A non-empty members text must begin with a comma, since it follows the name directly: ",
// \"layer\": 1" adds a third member to the object.
std::string OneObject(const std::string& members) {
  return Scene("[{\"id\": \"a\", \"name\": \"A\"" + members + "}]");
}
// Takes the inside of the values object without its braces, so an entry looks like "v": {"int":
// 1}.
std::string Settings(const std::string& values) { return "{\"format\": 1, \"values\": {" + values + "}}"; }

// Read once, at the start of Build; a later change does not alter a corpus that has been built.
size_t gMany = 99999;

// The closures run long after this function has returned, so they capture its locals by copy.
// Building the table therefore stays cheap, and a large text exists only while a caller holds it.
std::vector<HostileCase> Build() {
  // Under the per-array limit, so each element is read (the full corpus: 99999).
  const size_t kMany = gMany;
  std::vector<HostileCase> c;
  // The brackets are never closed, yet the expected messages speak of depth, so a reader has to
  // stop at its nesting limit before it meets the end of the text.
  const std::string deep = std::string(100000, '[');
  // 50 lists of 80000 zeros: a file just under the 8 MiB limit whose tree would have 4 million
  // values (over 100 MB as a document).
  const auto longArrays = [] {
    // One list takes 160001 bytes: 80000 zeros, 79999 commas and two brackets. Fifty of them with
    // separators make 8000150 bytes, against the limit of 8388608, so the size check does not hide
    // the check on the number of values.
    std::string zeros = "[0";
    for (int i = 1; i < 80000; ++i) zeros += ",0";
    zeros += "]";
    return List(50, [&](size_t) { return zeros; });
  };

  // ---- scenes ----
  c.push_back({"scene deep nesting", R::Scene, [=] { return std::string(Scene(deep)); }, HostileCase::File,
               "nested deeper than 64 levels"});
  // The name is 4 MiB long, which keeps the file under 8 MiB, so the limit on a single text is
  // what refuses it.
  c.push_back({"scene huge text", R::Scene,
               [=] {
                 return std::string(
                     Scene("[{\"id\": \"a\", \"name\": \"" + std::string(4 << 20, 'x') + "\"}]"));
               },
               HostileCase::File, "longer than the limit of 64 KiB"});
  // One more than 2147483647, the largest signed 32-bit value.
  c.push_back({"scene 2^31", R::Scene, [=] { return std::string(OneObject(", \"layer\": 2147483648")); },
               HostileCase::File, "out of range"});
  // One more than the largest signed 64-bit value, so the number cannot pass through an int64_t on
  // its way to the range check.
  c.push_back({"scene 2^63", R::Scene,
               [=] { return std::string(OneObject(", \"layer\": 9223372036854775808")); }, HostileCase::File,
               "out of range"});
  // A double ends near 1.8e308, so this number already fails while it is being read, before any
  // conversion to float.
  c.push_back({"scene 1e400", R::Scene,
               [=] { return std::string(OneObject(", \"transform\": {\"position\": [1e400, 0, 0]}")); },
               HostileCase::File, "the number 1e400 is too large to be read"});
  c.push_back({"scene NaN", R::Scene,
               [=] { return std::string(OneObject(", \"transform\": {\"position\": [NaN, 0, 0]}")); },
               HostileCase::File, "syntax error"});
  // Fits in a double but not in a float, which ends near 3.4e38, so this reaches the narrowing
  // check that 1e400 does not get to.
  c.push_back({"scene 1e39 in a float", R::Scene,
               [=] { return std::string(OneObject(", \"transform\": {\"position\": [1e39, 0, 0]}")); },
               HostileCase::File, "does not fit in a float"});
  c.push_back({"scene dangling references", R::Scene,
               [=] {
                 // At the default scale this makes 19999 objects, each with its own missing name.
                 // Expecting "missing0" also checks that the first problem reported belongs to the
                 // first object.
                 return std::string(Scene(List(kMany / 5, [=](size_t i) {
                   return fmt::format(
                       "{{\"id\": \"o{}\", \"name\": \"O\", \"components\": [{{\"type\": \"Joystick\", "
                       "\"handle\": {{\"ref\": \"missing{}\"}}}}]}}",
                       i, i);
                 })));
               },
               HostileCase::File, "unknown reference \"missing0\""});
  c.push_back({"scene duplicate ids", R::Scene,
               [=] {
                 return std::string(Scene(List(
                     kMany / 5, [](size_t) { return std::string("{\"id\": \"same\", \"name\": \"O\"}"); })));
               },
               HostileCase::File, "duplicate id \"same\""});
  c.push_back({"scene duplicate keys", R::Scene,
               [=] { return std::string("{\"format\": 1,\n \"format\": 1, \"objects\": []}"); },
               HostileCase::File, ":2: /format: duplicate key \"format\""});
  c.push_back({"scene unknown operations", R::Scene,
               [=] {
                 // The target is the object itself and the named Button component is on it, so the
                 // call name is the only part that cannot be resolved.
                 return std::string(OneObject(
                     ", \"components\": [{\"type\": \"Button\", \"onClick\": " +
                     List(kMany,
                          [](size_t) {
                            return "{\"target\": \"a\", \"component\": \"Button\", \"call\": \"Nope\"}";
                          }) +
                     "}]"));
               },
               HostileCase::File, "Nope"});
  c.push_back(
      {"scene wrong argument kinds", R::Scene,
       [=] {
         // The expected text is only the call's name, so the wording about the argument can change
         // without breaking this case.
         return std::string(OneObject(
             ", \"components\": [{\"type\": \"Button\", \"onClick\": " +
             List(kMany / 2,
                  [](size_t) {
                    return "{\"target\": \"a\", \"component\": \"SceneObject\", \"call\": \"SetActive\", "
                           "\"arg\": {\"text\": \"yes\"}}";
                  }) +
             "}]"));
       },
       HostileCase::File, "SetActive"});
  c.push_back({"scene many names", R::Scene,
               [=] {
                 return std::string(Scene(List(kMany / 5, [=](size_t i) {
                   // Five unknown types for each object give 99995 distinct names at the default
                   // scale, so remembering names already seen does not shorten the work.
                   return fmt::format(
                       "{{\"id\": \"o{}\", \"name\": \"O\", \"components\": {}}}", i,
                       List(5, [i](size_t k) { return fmt::format("{{\"type\": \"Nope{}_{}\"}}", i, k); }));
                 })));
               },
               HostileCase::File, "unknown component type \"Nope0_0\""});
  // The byte C3 opens a two-byte UTF-8 sequence, but 28 is an opening parenthesis and not a
  // continuation byte.
  c.push_back({"scene invalid UTF-8", R::Scene,
               [=] { return std::string(Scene("[{\"id\": \"a\", \"name\": \"\xc3\x28\"}]")); },
               HostileCase::File, "ill-formed UTF-8"});
  // With 80000 values in a list, the limit of 500000 is passed inside the seventh list, long
  // before the end of the file.
  c.push_back({"scene long arrays", R::Scene,
               [=] { return std::string(OneObject(", \"tag\": " + longArrays())); }, HostileCase::File,
               "more than 500000 values in one file"});
  c.push_back({"scene too large", R::Scene,
               [=] { return std::string(OneObject(", \"tag\": \"" + std::string(9 << 20, ' ') + "\"")); },
               HostileCase::File, "larger than the limit of 8 MiB"});
  // The text is not used for a FIFO or a folder. A plain blocking open of a FIFO that has no
  // writer would wait forever, so the reader must look at the file type first.
  c.push_back(
      {"scene FIFO", R::Scene, [=] { return std::string(""); }, HostileCase::Fifo, "not a regular file"});
  c.push_back(
      {"scene folder", R::Scene, [=] { return std::string(""); }, HostileCase::Folder, "not a regular file"});

  // ---- the settings file ----
  c.push_back({"settings many keys", R::Settings,
               [=] {
                 std::string keys;
                 // The lower bound keeps the case meaningful at a small scale: 19999 would give
                 // 99995 keys, fewer than the 100000 named in the expected message.
                 for (size_t i = 0, n = std::max<size_t>(kMany * 5, SettingsStore::kMaxKeys + 1); i < n; ++i)
                   keys += fmt::format("{}\"k{}\": {{\"int\": 1}}", i ? "," : "", i);
                 return Settings(keys);
               },
               HostileCase::File, "more than 100000 values"});
  c.push_back({"settings duplicate keys", R::Settings,
               [=] { return std::string(Settings("\"Cash\": {\"int\": 1}, \"Cash\": {\"int\": 9}")); },
               HostileCase::File, "values.\"Cash\": duplicate key"});
  c.push_back({"settings 2^63", R::Settings,
               [=] { return std::string(Settings("\"Cash\": {\"int\": 9223372036854775808}")); },
               HostileCase::File, "outside the integer range"});
  // The settings reader is expected to answer this, NaN and invalid UTF-8 with the same general
  // message, where the scene cases expect a separate one for each.
  c.push_back({"settings 1e400", R::Settings,
               [=] { return std::string(Settings("\"v\": {\"float\": 1e400}")); }, HostileCase::File,
               "invalid JSON"});
  c.push_back({"settings NaN", R::Settings, [=] { return std::string(Settings("\"v\": {\"float\": NaN}")); },
               HostileCase::File, "invalid JSON"});
  // The brackets are the whole file here, with no settings object around them.
  c.push_back({"settings deep nesting", R::Settings, [=] { return std::string(deep); }, HostileCase::File,
               "nested deeper"});
  c.push_back({"settings invalid UTF-8", R::Settings,
               [=] { return std::string(Settings("\"\xff\": {\"int\": 1}")); }, HostileCase::File,
               "invalid JSON"});
  // The list stands where an integer belongs, so the expected refusal is about the type and not
  // about the number of values.
  c.push_back({"settings long arrays", R::Settings,
               [=] { return std::string(Settings("\"v\": {\"int\": " + longArrays() + "}")); },
               HostileCase::File, "not an integer"});
  c.push_back({"settings FIFO", R::Settings, [=] { return std::string(""); }, HostileCase::Fifo,
               "not a regular file"});
  c.push_back({"settings folder", R::Settings, [=] { return std::string(""); }, HostileCase::Folder,
               "not a regular file"});

  // ---- assets ----
  c.push_back({"controller many states", R::Controller,
               [=] {
                 return std::string("{\"layers\": [{\"name\": \"Base\", \"states\": " +
                                    List(kMany,
                                         [=](size_t i) {
                                           // Only the last state is wrong, at index 99998 by
                                           // default, so the reader must work through the whole
                                           // list. The expected path is computed from the same
                                           // kMany.
                                           return fmt::format("{{\"name\": \"S{}\", \"speed\": {}}}", i,
                                                              i + 1 < kMany ? "1" : "\"fast\"");
                                         }) +
                                    "}]}");
               },
               HostileCase::File, fmt::format("/layers/0/states/{}/speed: expected a number", kMany - 1)});
  c.push_back(
      {"controller many bad transitions", R::Controller,
       [=] {
         // "S0" exists, so only "to" fails. A linear search of 49999 states for each of 99999
         // transitions would need about 5 billion comparisons, which makes a slow lookup show.
         return std::string(
             "{\"layers\": [{\"name\": \"Base\", \"states\": " +
             List(kMany / 2, [=](size_t i) { return fmt::format("{{\"name\": \"S{}\"}}", i); }) +
             ", \"transitions\": " +
             List(kMany, [](size_t) { return std::string("{\"from\": \"S0\", \"to\": \"Nowhere\"}"); }) +
             "}]}");
       },
       HostileCase::File, "unknown state \"Nowhere\""});
  c.push_back({"controller many layers", R::Controller,
               [=] {
                 return std::string(
                     "{\"layers\": " +
                     List(kMany * 3 / 5,
                          [=](size_t i) {
                            // The default scale gives 59999 layers, and only the last, index
                            // 59998, has a weight above 1. The condition must use the same kMany *
                            // 3 / 5 as the list length and the expected message.
                            return fmt::format(
                                "{{\"name\": \"L{}\", \"weight\": {}, \"states\": [{{\"name\": \"S\"}}]}}", i,
                                i + 1 < kMany * 3 / 5 ? 1 : 2);
                          }) +
                     "}");
               },
               HostileCase::File,
               fmt::format("/layers/{}/weight: 2 is out of range 0..1", kMany * 3 / 5 - 1)});
  c.push_back(
      {"clip many bad events", R::Clip,
       [=] {
         // The time lies within the clip's length of 1, which leaves the unknown call as the
         // reason for refusal.
         return std::string(
             "{\"length\": 1, \"events\": " +
             List(kMany, [](size_t) { return std::string("{\"time\": 0.5, \"call\": \"NoSuchCall\"}"); }) +
             "}");
       },
       HostileCase::File, "NoSuchCall"});
  c.push_back({"clip 1e400", R::Clip, [=] { return std::string("{\"length\": 1e400}"); }, HostileCase::File,
               "too large to be read"});
  c.push_back({"timeline many tracks", R::Timeline,
               [=] {
                 return std::string(
                     "{\"tracks\": " +
                     List(kMany,
                          [=](size_t i) {
                            // Empty clip lists are valid, so the number 3 in the last track is the
                            // first thing to be reported.
                            return fmt::format(
                                "{{\"name\": \"T{}\", \"kind\": \"activation\", \"clips\": {}}}", i,
                                i + 1 < kMany ? "[]" : "3");
                          }) +
                     "}");
               },
               HostileCase::File, fmt::format("/tracks/{}/clips: expected an array", kMany - 1)});
  c.push_back({"timeline many bad markers", R::Timeline,
               [=] {
                 return std::string("{\"tracks\": [{\"name\": \"T\", \"kind\": \"signal\", \"markers\": " +
                                    List(kMany,
                                         [](size_t) {
                                           return std::string(
                                               "{\"time\": 1, \"component\": \"Nope\", \"call\": \"X\"}");
                                         }) +
                                    "}]}");
               },
               HostileCase::File, "unknown component type \"Nope\""});
  c.push_back({"material many bad colours", R::Material,
               [=] {
                 // Colours are members of an object, so List cannot build them. The numbered keys
                 // keep them distinct, otherwise a duplicate key could be reported first.
                 return std::string("{\"colors\": {" + [&] {
                   std::string s;
                   for (size_t i = 0; i < kMany; ++i)
                     s += fmt::format("{}\"_C{}\": [1e39, 0, 0]", i ? "," : "", i);
                   return s;
                 }() + "}}");
               },
               HostileCase::File, "does not fit in a float"});
  c.push_back({"audio clip 1e39", R::AudioClip, [=] { return std::string("{\"length\": 1e39}"); },
               HostileCase::File, "does not fit in a float"});
  c.push_back({"audio clip FIFO", R::AudioClip, [=] { return std::string(""); }, HostileCase::Fifo,
               "not a regular file"});
  c.push_back({"avatar many bones", R::Avatar,
               [=] {
                 return std::string(
                     "{\"bones\": " + List(kMany, [](size_t) { return std::string("\"Hips\""); }) + "}");
               },
               HostileCase::File, "duplicate bone name \"Hips\""});

  // ---- input scripts ----
  c.push_back({"script 1e400", R::InputScript, [=] { return std::string("[{\"frame\": 1e400}]"); },
               HostileCase::File, "too large to be read"});
  // The upper bound in the message is 2^53, up to which a double holds every whole number exactly.
  c.push_back({"script 2^63 frame", R::InputScript,
               [=] { return std::string("[{\"frame\": 9223372036854775808}]"); }, HostileCase::File,
               "is outside 1..9007199254740992"});
  c.push_back({"script many keys", R::InputScript,
               [=] {
                 // Each key brings its own leading comma because "frame" comes before it.
                 return std::string("[{\"frame\": 1" + [&] {
                   std::string s;
                   for (size_t i = 0; i < kMany; ++i) s += fmt::format(", \"k{}\": 0", i);
                   return s;
                 }() + "}]");
               },
               HostileCase::File, "/0/k0: unknown key;"});
  c.push_back({"script long arrays", R::InputScript,
               [=] { return std::string("[{\"frame\": 1, \"comment\": " + longArrays() + "}]"); },
               HostileCase::File, "more than 500000 values in one file"});
  c.push_back(
      {"script 13 MB", R::InputScript,
       [=] { return std::string("[{\"frame\": 1, \"comment\": \"" + std::string(13 << 20, ' ') + "\"}]"); },
       HostileCase::File, "larger than the limit of 8 MiB"});
  c.push_back({"script FIFO", R::InputScript, [=] { return std::string(""); }, HostileCase::Fifo,
               "not a regular file"});
  c.push_back({"script folder", R::InputScript, [=] { return std::string(""); }, HostileCase::Folder,
               "not a regular file"});
  return c;
}

// Refusal depends on whether an object was built, not on whether problems were listed: a reader
// that complains but still returns an object counts as not refused. With no problems, firstLine
// stays empty.
HostileOutcome FromProblems(const Problems& p, bool built) {
  HostileOutcome o;
  o.refused = !built;
  o.lines = p.size();
  if (!p.empty()) o.firstLine = p.front().ToString();
  return o;
}

}  // namespace

void SetHostileCorpusScale(size_t many) { gMany = many; }

// The table is built on the first call and lives until the program ends, so references to its
// cases stay valid.
const std::vector<HostileCase>& HostileCorpus() {
  static const std::vector<HostileCase> corpus = Build();
  return corpus;
}

// SettingsStore receives only the folder and finds its file there by name, while the other readers
// are given the full path.
static fs::path CaseFile(const HostileCase& c, const fs::path& folder) {
  return folder / (c.reader == R::Settings ? "settings.json" : "case.json");
}

// Deletes everything in the folder first, so it must hold nothing worth keeping. This also clears
// the path for mkfifo, which fails if something already exists there.
void PrepareHostileCase(const HostileCase& c, const fs::path& folder) {
  fs::remove_all(folder);
  fs::create_directories(folder);
  const fs::path file = CaseFile(c, folder);
  if (c.kind == HostileCase::Fifo)
    ::mkfifo(file.c_str(), 0600);
  else if (c.kind == HostileCase::Folder)
    fs::create_directory(file);
  else
    WriteFile(file, c.text());
}

HostileOutcome LoadHostileCase(const HostileCase& c, const fs::path& folder) {
  const fs::path file = CaseFile(c, folder);

  // Passed by reference both to the loader and to FromProblems, so the problems added during the
  // load are seen whichever argument is evaluated first.
  Problems p;
  switch (c.reader) {
    case R::Scene: {
      SceneLoadResult r = LoadSceneFile(file);
      return FromProblems(r.problems, r.scene != nullptr);
    }
    case R::Settings: {
      // The store returns no problem list, so its error log lines stand in for one. The capture
      // must exist before the store, whose constructor does the loading.
      LogCapture log;
      SettingsStore store(folder);
      HostileOutcome o;
      const auto errors = log.texts(LogLevel::Error);
      o.refused = !errors.empty();
      o.lines = errors.size();
      if (!errors.empty()) o.firstLine = errors.front();
      return o;
    }
    case R::Controller:
      return FromProblems(p, LoadAnimatorController(file, p) != nullptr);
    case R::Clip:
      return FromProblems(p, LoadAnimationClip(file, p) != nullptr);
    case R::Timeline:
      return FromProblems(p, LoadTimelineAsset(file, p) != nullptr);
    case R::Material:
      return FromProblems(p, LoadMaterial(file, p) != nullptr);
    case R::AudioClip:
      return FromProblems(p, LoadAudioClip(file, p) != nullptr);
    case R::Avatar:
      return FromProblems(p, LoadAvatar(file, p) != nullptr);
    case R::InputScript:
      return FromProblems(p, InputScript::Load(file, p).has_value());
  }
  return {};
}

}  // namespace hl::test
