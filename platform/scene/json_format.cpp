/*
 * Rewrites JSON into one canonical layout and finds the files that differ from it. Write decides
 * for each value whether it fits on the rest of its line, using FlatLength to measure and
 * WriteFlat to print, and otherwise puts each member on its own line and recurses. FormatJsonFiles
 * expands folders into a file list, compares each text with its canonical form and writes back
 * only when asked.
 */
#include "platform/scene/json_format.h"

#include "platform/io/safe_file.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace hl {
namespace {

// The replace handler substitutes invalid UTF-8, where the default handler would throw.
std::string ScalarText(const Json& v) { return v.dump(-1, ' ', false, Json::error_handler_t::replace); }

std::string KeyText(const std::string& key) { return ScalarText(Json(key)); }

// Length of the value on one line, counted only until it passes `budget`.
size_t FlatLength(const Json& v, size_t budget) {
  if (!v.is_structured()) return ScalarText(v).size();
  // Starts with the two brackets. For {"a": [1, 2]} the key adds 3 + 2 and the inner array 2 + 1 +
  // 2 + 1, giving 13. A count cut short is already above budget, so the caller's comparison still
  // comes out right.
  size_t n = 2;
  bool first = true;
  for (auto it = v.begin(); it != v.end() && n <= budget; ++it) {
    n += first ? 0 : 2;  // ", "
    first = false;
    if (v.is_object()) n += KeyText(it.key()).size() + 2;  // the key and ": "
    // Sizes are unsigned: without the guard, budget - n would wrap to a huge budget once the key
    // alone had passed it.
    n += FlatLength(*it, budget >= n ? budget - n : 0);
  }
  return n;
}

void WriteFlat(std::string& out, const Json& v) {
  if (!v.is_structured()) {
    out += ScalarText(v);
    return;
  }
  const bool object = v.is_object();
  out += object ? '{' : '[';
  bool first = true;
  for (auto it = v.begin(); it != v.end(); ++it) {
    if (!first) out += ", ";
    first = false;
    if (object) out += KeyText(it.key()) + ": ";
    WriteFlat(out, *it);
  }
  out += object ? '}' : ']';
}

// `column` is where the value starts on its line; one more column is kept for a comma.
void Write(std::string& out, const Json& v, size_t indent, size_t column, bool expand) {
  // Scalars and empty containers stay on one line even when too long, as there is nothing to
  // break. A 13-character value at column 6 needs 6 + 13 + 1 = 20 columns.
  if (!v.is_structured() || v.empty() ||
      (!expand && column + FlatLength(v, kJsonLineWidth) + 1 <= kJsonLineWidth)) {
    WriteFlat(out, v);
    return;
  }
  const bool object = v.is_object();
  const std::string inner(indent + 2, ' ');
  out += object ? "{\n" : "[\n";
  for (auto it = v.begin(); it != v.end(); ++it) {
    if (it != v.begin()) out += ",\n";
    out += inner;
    size_t at = inner.size();
    if (object) {
      const std::string key = KeyText(it.key()) + ": ";
      out += key;
      at += key.size();
    }
    // Passes false for expand, so only the root is forced open; nested values open when they do
    // not fit.
    Write(out, *it, indent + 2, at, false);
  }
  out += '\n';
  out += std::string(indent, ' ');
  out += object ? '}' : ']';
}

bool ReadText(const std::filesystem::path& file, std::string& text) {
  // Binary mode keeps line endings as they are, so a file with CRLF counts as different from the
  // canonical text.
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  std::stringstream ss;
  ss << in.rdbuf();  // an empty file sets failbit on ss, not on in
  text = ss.str();
  return !in.bad();
}

}  // namespace

std::string CanonicalJsonText(const Json& document) {
  std::string out;
  Write(out, document, 0, 0, true);
  out += '\n';
  return out;
}

JsonFormatReport FormatJsonFiles(const std::vector<std::filesystem::path>& paths, bool rewrite) {
  JsonFormatReport report;
  std::vector<std::filesystem::path> files;
  for (const auto& p : paths) {
    std::error_code ec;
    if (std::filesystem::is_directory(p, ec)) {
      std::vector<std::filesystem::path> found;
      // An error ends the walk and is reported below, but the files found up to then are still
      // processed.
      for (auto it = std::filesystem::recursive_directory_iterator(p, ec);
           !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
        if (it->is_regular_file(ec) && it->path().extension() == ".json") found.push_back(it->path());
      if (ec) report.problems.Add(p.string(), "cannot list the folder: " + ec.message());
      // Sorted within each folder, while the order of the given paths is kept. A file reached
      // through two paths is handled and counted twice.
      std::sort(found.begin(), found.end());
      files.insert(files.end(), found.begin(), found.end());
    } else if (std::filesystem::is_regular_file(p, ec)) {
      files.push_back(p);
    } else {
      report.problems.Add(p.string(), "there is no such file or folder");
    }
  }
  for (const auto& file : files) {
    ++report.files;
    const std::string name = file.string();
    std::string text;
    if (!ReadText(file, text)) {
      report.problems.Add(name, "cannot read the file");
      continue;
    }
    LocatedJson json;
    if (!json.Parse(text)) {
      report.problems.Add(JsonProblem(name, json.error()));
      continue;
    }
    const std::string canonical = CanonicalJsonText(json.root());
    if (canonical == text) continue;
    // Listed before any write, so a run without rewrite still names the file, and a failed write
    // leaves it both here and among the problems.
    report.changed.push_back(file);
    std::string error;
    if (rewrite && !WriteFileSafely(file, canonical, error))
      report.problems.Add(name, "cannot be written: " + error);
  }
  return report;
}

}  // namespace hl
