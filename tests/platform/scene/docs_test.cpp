// The documents a newcomer reads first stay true to the tree: the README's folder table names
// every top-level folder (and the sub-folders of platform/ and game/), and the scene-format
// README lists every registered asset kind. Failures say exactly what to add or remove.
#include "platform/scene/assets.h"
#include "tests/testkit/testkit.h"

#include <gmock/gmock.h>

#include <map>
#include <regex>
#include <set>
#include <sstream>

namespace hl::test {
namespace {

// The lines of a "## <title>" section.
std::vector<std::string> Section(const std::string& text, const std::string& title) {
  std::vector<std::string> out;
  std::istringstream in(text);
  bool inside = false;
  for (std::string line; std::getline(in, line);) {
    // Tests for a prefix: rfind from position 0 can match only at the start. A "### " line does
    // not match, so sub-headings stay part of the section, while the next "## " line ends it. A
    // title that is not found gives an empty list.
    if (line.rfind("## ", 0) == 0)
      inside = line == "## " + title;
    else if (inside)
      out.push_back(line);
  }
  return out;
}

// Names of the direct sub-folders, without hidden ones and build output. The set keeps them
// sorted, so failures come in a steady order.
std::set<std::string> SubFolders(const std::filesystem::path& dir) {
  std::set<std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    if (e.is_directory() && name[0] != '.' && name != "build") out.insert(name);
  }
  return out;
}

TEST(DocsTest, ReadmeFolderTableListsWhatExists) {
  const auto root = SourceDir();
  // | `platform/` | what it holds |
  std::map<std::string, std::string> rows;
  // Matches a row whose first cell is one folder name in backticks; heading and divider rows have
  // no backticks and fall through. The first group is the folder, the second the description
  // searched further down.
  static const std::regex row(R"(^\| `([^`/]+)/` \| (.*) \|$)");
  for (const std::string& line : Section(ReadFile(root / "README.md"), "Folders")) {
    std::smatch m;
    if (std::regex_match(line, m, row)) rows[m[1]] = m[2];
  }
  // Stops here, because without a table each folder would be reported as a missing row and hide
  // the real cause.
  ASSERT_FALSE(rows.empty()) << "README.md has no folder table under \"## Folders\"";
  const std::set<std::string> folders = SubFolders(root);
  // The table is compared in both directions, and ADD_FAILURE lets the test go on, so one run
  // lists the mismatches together.
  for (const std::string& f : folders)
    if (!rows.count(f))
      ADD_FAILURE() << "README.md: the folder table under \"## Folders\" has no row for " << f
                    << "/. Add one:\n  | `" << f << "/` | <what it holds> |";
  for (const auto& [f, text] : rows)
    if (!folders.count(f))
      ADD_FAILURE() << "README.md: the folder table has a row for `" << f
                    << "/`, which does not exist; remove the row";

  // Each sub-folder of platform/ and game/ is named in its row as `name/`.
  static const std::regex named(R"(`([a-z_0-9]+)/`)");
  for (const char* layer : {"platform", "game"}) {
    // A missing row has been reported above if the folder exists; going on would add a failure for
    // each of its sub-folders.
    if (!rows.count(layer)) continue;
    std::set<std::string> mentioned;
    // The row is known to exist here, so the lookup cannot insert an empty one. The iterator below
    // reads from this string, so it has to be a reference to the stored text and not a temporary.
    const std::string& text = rows[layer];
    // Collects names written alone in backticks with a closing slash. A longer path such as
    // platform/scene/ in one pair of backticks does not count as naming scene.
    for (std::sregex_iterator it(text.begin(), text.end(), named), end; it != end; ++it)
      mentioned.insert((*it)[1]);
    const std::set<std::string> subs = SubFolders(root / layer);
    for (const std::string& s : subs)
      if (!mentioned.count(s))
        ADD_FAILURE() << "README.md: the `" << layer << "/` row of the folder table does not name " << layer
                      << "/" << s << "/. Add `" << s << "/` (with a few words on what it holds) to that row";
    for (const std::string& s : mentioned)
      if (!subs.count(s))
        ADD_FAILURE() << "README.md: the `" << layer << "/` row names `" << s << "/`, but " << layer << "/"
                      << s << "/ does not exist; take it out of the row";
  }
}

TEST(DocsTest, SceneReadmeListsEveryRegisteredAssetKind) {
  const auto readme = SourceDir() / "platform/scene/README.md";
  // | `AudioClip` | `audio/` | files |
  std::map<std::string, std::string> rows;
  // The first cell must be a kind in letters and the second its folder; the closing slash stays
  // outside the group, so the value can be compared with the registered folder directly.
  static const std::regex row(R"(^\| `([A-Za-z]+)` \| `([^`]+)/` \|.*\|$)");
  for (const std::string& line : Section(ReadFile(readme), "Assets")) {
    std::smatch m;
    if (std::regex_match(line, m, row)) rows[m[1]] = m[2];
  }
  std::set<std::string> registered;
  // The registry decides what is right: a kind without a row and a row with another folder are
  // both reported, with the text to put in.
  for (const AssetDatabase::Kind* k : AssetDatabase::Get().Kinds()) {
    registered.insert(k->name);
    std::string exts;
    // Joins the extensions for the suggested row, each in backticks, with a comma before the
    // second and later ones.
    for (const std::string& e : k->extensions) exts += (exts.empty() ? "`" : ", `") + e + "`";
    auto it = rows.find(k->name);
    if (it == rows.end())
      ADD_FAILURE() << "platform/scene/README.md: the asset table under \"## Assets\" has no row for the "
                    << "registered kind " << k->name << ". Add one:\n  | `" << k->name << "` | `" << k->folder
                    << "/` | " << exts << ": <what the file holds> |";
    else if (it->second != k->folder)
      ADD_FAILURE() << "platform/scene/README.md: asset kind " << k->name << " lives in `" << k->folder
                    << "/`, not `" << it->second << "/`; correct its row";
  }
  // The other direction: a row may outlive its kind, which the loop over the registry cannot
  // notice.
  for (const auto& [name, folder] : rows)
    if (!registered.count(name))
      ADD_FAILURE() << "platform/scene/README.md: the asset table lists " << name
                    << ", which no HL_ASSET_KIND registers; remove its row";
}

}  // namespace
}  // namespace hl::test
