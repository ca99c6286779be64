#pragma once
// The one layout of every committed data file, so diffs show what changed and nothing else:
// two-space indent, keys in their own order, and a value kept on one line when it fits in
// kJsonLineWidth columns (a vector, a reference, a small component), otherwise one member or
// element per line. The layout depends on the value only, so formatting twice changes nothing.
#include "platform/scene/json_reader.h"
#include "platform/scene/problems.h"

#include <filesystem>
#include <string>
#include <vector>

namespace hl {

inline constexpr size_t kJsonLineWidth = 110;

// The document's text with a final newline; a non-empty top-level object or array always opens
// over several lines.
std::string CanonicalJsonText(const Json& document);

struct JsonFormatReport {
  size_t files = 0;
  std::vector<std::filesystem::path> changed;  // not in the layout (rewritten unless only checking)
  Problems problems;                           // files that could not be read, parsed or written
};

// Every .json file under each folder (sorted), or the file itself when a path names one.
// With `rewrite`, files not in the layout are replaced whole; a file that does not parse is
// reported and left as it is.
JsonFormatReport FormatJsonFiles(const std::vector<std::filesystem::path>& paths, bool rewrite);

}  // namespace hl
