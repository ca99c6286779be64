#pragma once
// Reads JSON data files for the game: builds the document, remembers the line of every value
// so that problems can point at it, refuses duplicate keys (a silent last-wins hides typos)
// and stops at the first breach of a size limit, so a hostile file fails fast and its tree
// never takes much more memory than its text.
#include "platform/scene/problems.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace hl {

using Json = nlohmann::ordered_json;

struct JsonLimits {
  size_t maxBytes = 8u << 20;       // whole text
  int maxDepth = 64;                // nested arrays and objects
  size_t maxElements = 100000;      // of one array, or members of one object
  size_t maxTextBytes = 64u << 10;  // of one text or key
  size_t maxValues = 500000;        // in the whole text (the largest shipped file has ~3000)
};

struct JsonError {
  int line = 0;
  std::vector<std::string> path;  // keys and indices down to the offending value
  std::string message;
};

// Told how many bytes of the text the parser has read, every few hundred values; returning
// false stops the parse (a load being abandoned).
using JsonProgress = std::function<bool(size_t bytesRead)>;

class LocatedJson {
 public:
  // False, with error() set, when the text is not JSON, breaks a limit or `progress` stopped it.
  bool Parse(std::string_view text, const JsonLimits& limits = {}, const JsonProgress& progress = {});

  const Json& root() const { return root_; }
  const JsonError& error() const { return error_; }
  // Line of the value at a path of keys and indices; a path that leaves the document gives
  // the line of the deepest value it reached. Each step costs O(1) (a key in a large object:
  // amortised, through an index built the first time it is needed).
  int LineOf(const std::vector<std::string>& path) const;
  // The value's number in document order (the same walk as LineOf), and how many there are.
  size_t NodeOf(const std::vector<std::string>& path) const;
  size_t nodeCount() const { return nodes_.size(); }

 private:
  friend class LocatingSax;
  struct Node {
    uint32_t line = 0;
    uint32_t children = 0;  // containers: where their children's node numbers start in kids_
  };
  Json root_;
  // Deques: they grow without moving what they hold, so a long document never pauses to copy.
  std::deque<Node> nodes_;     // every value, in document order
  std::deque<uint32_t> kids_;  // each container's children, as node numbers, in order
  // Objects too large to search by walking: key -> position among the members.
  mutable std::unordered_map<uint32_t, std::unordered_map<std::string_view, uint32_t>> keyIndex_;
  JsonError error_;
};

// "/objects/0/name" from {"objects", "0", "name"}, escaping '~' and '/' in keys.
std::string JsonPointer(const std::vector<std::string>& path);

// The parse error as a problem of `file`.
Problem JsonProblem(const std::string& file, const JsonError& e);

// Reads a whole data file into `text`; false with one problem when it is not a regular file
// (never opened, so a FIFO cannot block), larger than `maxBytes` or unreadable. `progress`
// hears the bytes read after each piece and may stop the reading.
bool ReadDataFile(const std::filesystem::path& file, size_t maxBytes, std::string& text, Problems& problems,
                  const JsonProgress& progress = {});

// Reads and parses a data file; false with one problem (file size checked before reading).
bool ReadJsonFile(const std::filesystem::path& file, LocatedJson& out, Problems& problems,
                  const JsonLimits& limits = {});

}  // namespace hl
