#include "platform/scene/json_reader.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <iterator>
#include <sstream>
#include <unordered_set>

namespace hl {
// Named, not anonymous: LocatingSax (a friend of the reader) keeps these as members.
namespace json_reader_detail {

// Counts the newlines the parser has consumed. When the parser reports a value it has read
// exactly that token, plus one character of look-ahead after a number, so the value's line
// is found by leaving the most recently read character out of the count.
struct LineCounter {
  int newlines = 0;
  bool lastWasNewline = false;
  size_t read = 0;  // characters consumed
  int Line() const { return 1 + newlines - (lastWasNewline ? 1 : 0); }
};

class CountingIterator {
 public:
  using iterator_category = std::input_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;

  CountingIterator(const char* p, LineCounter* lines) : p_(p), lines_(lines) {}
  reference operator*() const { return *p_; }
  CountingIterator& operator++() {
    lines_->lastWasNewline = *p_ == '\n';
    if (lines_->lastWasNewline) ++lines_->newlines;
    ++lines_->read;
    ++p_;
    return *this;
  }
  CountingIterator operator++(int) {
    CountingIterator before = *this;
    ++*this;
    return before;
  }
  bool operator==(const CountingIterator& o) const { return p_ == o.p_; }
  bool operator!=(const CountingIterator& o) const { return p_ != o.p_; }

 private:
  const char* p_;
  LineCounter* lines_;
};

std::string Kib(size_t bytes) { return fmt::format("{} KiB", bytes / 1024); }

}  // namespace json_reader_detail
using namespace json_reader_detail;

// Builds the document like nlohmann's own DOM parser, but records lines and checks limits.
class LocatingSax {
 public:
  LocatingSax(LocatedJson& out, std::string_view text, const JsonLimits& limits, const LineCounter& lines,
              const JsonProgress& progress)
      : out_(out), text_(text), limits_(limits), lines_(lines), progress_(progress) {}

  bool null() { return Value(Json(nullptr)); }
  bool boolean(bool v) { return Value(Json(v)); }
  bool number_integer(Json::number_integer_t v) { return Value(Json(v)); }
  bool number_unsigned(Json::number_unsigned_t v) { return Value(Json(v)); }
  bool number_float(Json::number_float_t v, const std::string&) { return Value(Json(v)); }
  bool string(std::string& v) {
    if (!CountElement()) return false;
    if (v.size() > limits_.maxTextBytes)
      return Fail(fmt::format("a text of {} bytes is longer than the limit of {}", v.size(),
                              Kib(limits_.maxTextBytes)),
                  true);
    return Insert(Json(std::move(v))) != nullptr;
  }
  bool binary(Json::binary_t&) { return Fail("binary values are not JSON text"); }

  bool start_object(size_t) { return Open(Json::object()); }
  bool start_array(size_t) { return Open(Json::array()); }
  bool end_object() { return Close(); }
  bool end_array() { return Close(); }

  bool key(std::string& k) {
    Frame& f = Top();
    if (k.size() > limits_.maxTextBytes)
      return Fail(fmt::format("a key of {} bytes is longer than the limit of {}", k.size(),
                              Kib(limits_.maxTextBytes)));
    if (++f.count > limits_.maxElements)
      return Fail(fmt::format("an object with more than {} members", limits_.maxElements));
    f.key = k;
    if (Seen(f, k)) return Fail(fmt::format("duplicate key \"{}\"", k), true);
    return true;
  }

  bool parse_error(size_t position, const std::string& token, const nlohmann::detail::exception& ex) {
    // The library's text is "[json.exception.parse_error.101] parse error at line 3,
    // column 5: syntax error while ..."; keep what follows the position.
    std::string what = ex.what();
    std::string message;
    if (ex.id == 406) {
      // A number beyond the range of a double (1e400): the library would keep infinity.
      message = fmt::format("the number {} is too large to be read", token.substr(0, 40));
    } else {
      size_t col = what.find("column ");
      size_t colon = col == std::string::npos ? std::string::npos : what.find(": ", col);
      message = colon != std::string::npos              ? what.substr(colon + 2)
                : what.rfind("] ") != std::string::npos ? what.substr(what.find("] ") + 2)
                                                        : what;
    }
    // The parser may have read past a newline (the end of input, say): its position counts.
    std::string_view read = text_.substr(0, std::min(position, text_.size()));
    int line = 1 + static_cast<int>(std::count(read.begin(), read.end(), '\n'));
    // In an array, what failed is the element after those already read.
    if (depth_ > 0 && Top().value->is_array()) ++Top().count;
    Fail(message, true);
    out_.error_.line = line;
    return false;
  }

 private:
  // Kept for reuse once closed: a document of a million values then allocates for its values
  // only, not for the bookkeeping of each container.
  struct Frame {
    Json* value = nullptr;
    size_t node = 0;
    size_t count = 0;
    std::vector<uint32_t> kids;  // node numbers of the children so far
    std::string key;             // objects: the member being read
    // Objects: the members so far, moved into the object once it closes. The object's own
    // list would copy every member read so far, subtree and all, each time it grows (its
    // keys are const, so it cannot move them).
    std::vector<std::pair<std::string, Json>> members;
    std::unordered_set<std::string> keys;  // objects past kScannedKeys members: every key so far
  };
  static constexpr size_t kScannedKeys = 16;

  Frame& Top() { return frames_[depth_ - 1]; }

  // Whether the object being read already has the key `k` (not yet added).
  bool Seen(Frame& f, const std::string& k) {
    const auto& members = f.members;
    if (members.size() < kScannedKeys)
      return std::any_of(members.begin(), members.end(), [&](const auto& m) { return m.first == k; });
    if (f.keys.empty())
      for (const auto& m : members) f.keys.insert(m.first);
    return !f.keys.insert(k).second;
  }

  // Puts a value into the open container (or makes it the root) and notes its line.
  Json* Insert(Json&& v) {
    if (++values_ > limits_.maxValues) {
      Fail(fmt::format("more than {} values in one file", limits_.maxValues), true);
      return nullptr;
    }
    constexpr size_t kValuesPerReport = 256;
    if (progress_ && values_ % kValuesPerReport == 0 && !progress_(lines_.read)) {
      Fail("the reading was stopped", true);
      return nullptr;
    }
    const auto node = static_cast<uint32_t>(out_.nodes_.size());
    out_.nodes_.push_back({static_cast<uint32_t>(lines_.Line()), 0});
    if (depth_ == 0) {
      out_.root_ = std::move(v);
      return &out_.root_;
    }
    Frame& f = Top();
    f.kids.push_back(node);
    if (f.value->is_array()) {
      auto& a = f.value->get_ref<Json::array_t&>();
      a.push_back(std::move(v));
      return &a.back();
    }
    // The key is known to be new. While this value is open nothing more is added here, so
    // the pointer stays good.
    f.members.emplace_back(f.key, std::move(v));
    return &f.members.back().second;
  }

  bool Value(Json&& v) {
    if (!CountElement()) return false;
    return Insert(std::move(v)) != nullptr;
  }

  bool Open(Json&& container) {
    if (!CountElement()) return false;
    if (static_cast<int>(depth_) >= limits_.maxDepth)
      return Fail(fmt::format("values nested deeper than {} levels", limits_.maxDepth), true);
    size_t node = out_.nodes_.size();
    Json* v = Insert(std::move(container));
    if (!v) return false;
    if (depth_ == frames_.size()) frames_.emplace_back();
    Frame& f = frames_[depth_++];
    f.value = v;
    f.node = node;
    f.count = 0;
    f.kids.clear();
    f.key.clear();
    f.members.clear();
    f.keys.clear();
    return true;
  }

  bool Close() {
    Frame& f = Top();
    if (f.value->is_object()) {
      // Appended directly, in the order read: the map's own insert searches.
      auto& members = static_cast<Json::object_t::Container&>(f.value->get_ref<Json::object_t&>());
      members.reserve(f.members.size());
      for (auto& [k, v] : f.members) members.emplace_back(std::move(k), std::move(v));
      f.members.clear();
    }
    out_.nodes_[f.node].children = static_cast<uint32_t>(out_.kids_.size());
    out_.kids_.insert(out_.kids_.end(), f.kids.begin(), f.kids.end());
    --depth_;
    return true;
  }

  // Array elements are counted here; object members when their key arrives.
  bool CountElement() {
    if (depth_ == 0 || !Top().value->is_array()) return true;
    if (++Top().count > limits_.maxElements)
      return Fail(fmt::format("an array with more than {} elements", limits_.maxElements));
    return true;
  }

  // `atMember`: the problem is at the member being read, not at its container.
  bool Fail(std::string message, bool atMember = false) {
    JsonError& e = out_.error_;
    e.line = lines_.Line();
    e.message = std::move(message);
    e.path.clear();
    for (size_t i = 0; i < depth_; ++i) {
      const Frame& f = frames_[i];
      bool last = i + 1 == depth_;
      if (last && !atMember) break;
      if (f.value->is_array())
        e.path.push_back(std::to_string(f.count > 0 ? f.count - 1 : 0));
      else
        e.path.push_back(f.key);
    }
    return false;
  }

  LocatedJson& out_;
  std::string_view text_;
  const JsonLimits& limits_;
  const LineCounter& lines_;
  const JsonProgress& progress_;
  std::vector<Frame> frames_;
  size_t depth_ = 0;  // frames_[0, depth_) are open
  size_t values_ = 0;
};

bool LocatedJson::Parse(std::string_view text, const JsonLimits& limits, const JsonProgress& progress) {
  root_ = Json();
  nodes_.clear();
  kids_.clear();
  keyIndex_.clear();
  error_ = {};
  if (text.size() > limits.maxBytes) {
    error_.message = fmt::format("the text is {} bytes, larger than the limit of {} MiB", text.size(),
                                 limits.maxBytes >> 20);
    return false;
  }
  LineCounter lines;
  LocatingSax sax(*this, text, limits, lines, progress);
  CountingIterator first(text.data(), &lines), last(text.data() + text.size(), &lines);
  bool ok = Json::sax_parse(first, last, &sax, Json::input_format_t::json, true, false);
  if (!ok) {
    if (error_.message.empty()) error_.message = "the text is not valid JSON";
    root_ = Json();
    nodes_.clear();
    kids_.clear();
  }
  return ok;
}

int LocatedJson::LineOf(const std::vector<std::string>& path) const {
  if (nodes_.empty()) return 0;
  return static_cast<int>(nodes_[NodeOf(path)].line);
}

size_t LocatedJson::NodeOf(const std::vector<std::string>& path) const {
  if (nodes_.empty()) return 0;
  // Small objects are searched; larger ones get a key index on first use.
  constexpr size_t kSearchedMembers = 16;
  const Json* j = &root_;
  uint32_t node = 0;
  for (const std::string& token : path) {
    size_t index = 0;
    if (j->is_object()) {
      const auto& members =
          static_cast<const Json::object_t::Container&>(j->get_ref<const Json::object_t&>());
      if (members.size() <= kSearchedMembers) {
        while (index < members.size() && members[index].first != token) ++index;
        if (index == members.size()) break;
      } else {
        auto [slot, added] = keyIndex_.try_emplace(node);
        if (added) {
          slot->second.reserve(members.size());
          for (size_t i = 0; i < members.size(); ++i)
            slot->second.emplace(members[i].first, static_cast<uint32_t>(i));
        }
        auto found = slot->second.find(token);
        if (found == slot->second.end()) break;
        index = found->second;
      }
      j = &members[index].second;
    } else if (j->is_array()) {
      auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), index);
      if (ec != std::errc() || end != token.data() + token.size() || index >= j->size()) break;
      j = &(*j)[index];
    } else {
      break;
    }
    node = kids_[nodes_[node].children + index];
  }
  return node;
}

std::string JsonPointer(const std::vector<std::string>& path) {
  std::string out;
  for (const std::string& token : path) {
    out += '/';
    for (char c : token) {
      if (c == '~')
        out += "~0";
      else if (c == '/')
        out += "~1";
      else
        out += c;
    }
  }
  return out;
}

Problem JsonProblem(const std::string& file, const JsonError& e) {
  Problem p;
  p.file = file;
  p.line = e.line;
  p.location = JsonPointer(e.path);
  p.message = e.message;
  return p;
}

bool ReadDataFile(const std::filesystem::path& file, size_t maxBytes, std::string& text, Problems& problems,
                  const JsonProgress& progress) {
  const std::string name = file.string();
  std::error_code ec;
  // Checked before opening: a FIFO or a device in a file's place would block the read.
  const auto status = std::filesystem::status(file, ec);
  if (ec) {
    problems.Add(name, "cannot read the file: " + ec.message());
    return false;
  }
  if (!std::filesystem::is_regular_file(status)) {
    problems.Add(name, "cannot read the file: it is not a regular file");
    return false;
  }
  auto size = std::filesystem::file_size(file, ec);
  if (ec) {
    problems.Add(name, "cannot read the file: " + ec.message());
    return false;
  }
  if (size > maxBytes) {
    problems.Add(name,
                 fmt::format("the file is {} bytes, larger than the limit of {} MiB", size, maxBytes >> 20));
    return false;
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    problems.Add(name, "cannot read the file");
    return false;
  }
  // In pieces when someone follows the reading; the room is taken once, filled as read.
  constexpr size_t kPiece = 256u << 10;
  const auto total = static_cast<size_t>(size);
  text.clear();
  text.reserve(total);
  while (text.size() < total) {
    const size_t at = text.size();
    const size_t n = progress ? std::min(kPiece, total - at) : total - at;
    text.resize(at + n);
    in.read(text.data() + at, static_cast<std::streamsize>(n));
    text.resize(at + static_cast<size_t>(in.gcount()));
    if (in.bad()) {
      problems.Add(name, "cannot read the file");
      return false;
    }
    if (static_cast<size_t>(in.gcount()) < n) break;  // shorter than its size said
    if (progress && !progress(text.size())) {
      problems.Add(name, "the reading was stopped");
      return false;
    }
  }
  return true;
}

bool ReadJsonFile(const std::filesystem::path& file, LocatedJson& out, Problems& problems,
                  const JsonLimits& limits) {
  std::string text;
  if (!ReadDataFile(file, limits.maxBytes, text, problems)) return false;
  if (!out.Parse(text, limits)) {
    problems.Add(JsonProblem(file.string(), out.error()));
    return false;
  }
  return true;
}

}  // namespace hl
