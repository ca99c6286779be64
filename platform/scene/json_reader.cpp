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
  LocatingSax(LocatedJson& out, std::string_view text, const JsonLimits& limits, const LineCounter& lines)
      : out_(out), text_(text), limits_(limits), lines_(lines) {}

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
    Insert(Json(std::move(v)));
    return true;
  }
  bool binary(Json::binary_t&) { return Fail("binary values are not JSON text"); }

  bool start_object(size_t) { return Open(Json::object()); }
  bool start_array(size_t) { return Open(Json::array()); }
  bool end_object() { return Close(); }
  bool end_array() { return Close(); }

  bool key(std::string& k) {
    Frame& f = frames_.back();
    if (k.size() > limits_.maxTextBytes)
      return Fail(fmt::format("a key of {} bytes is longer than the limit of {}", k.size(),
                              Kib(limits_.maxTextBytes)));
    if (++f.count > limits_.maxElements)
      return Fail(fmt::format("an object with more than {} members", limits_.maxElements));
    f.key = k;
    if (!f.keys.insert(k).second) return Fail(fmt::format("duplicate key \"{}\"", k), true);
    return true;
  }

  bool parse_error(size_t position, const std::string&, const nlohmann::detail::exception& ex) {
    // The library's text is "[json.exception.parse_error.101] parse error at line 3,
    // column 5: syntax error while ..."; keep what follows the position.
    std::string what = ex.what();
    size_t col = what.find("column ");
    size_t colon = col == std::string::npos ? std::string::npos : what.find(": ", col);
    std::string message = colon == std::string::npos ? what : what.substr(colon + 2);
    // The parser may have read past a newline (the end of input, say): its position counts.
    std::string_view read = text_.substr(0, std::min(position, text_.size()));
    int line = 1 + static_cast<int>(std::count(read.begin(), read.end(), '\n'));
    // In an array, what failed is the element after those already read.
    if (!frames_.empty() && frames_.back().value->is_array()) ++frames_.back().count;
    Fail(message, true);
    out_.error_.line = line;
    return false;
  }

 private:
  struct Frame {
    Json* value = nullptr;
    size_t node = 0;
    size_t count = 0;
    std::string key;                       // objects: the member being read
    std::unordered_set<std::string> keys;  // objects: every key so far
  };

  // Puts a value into the open container (or makes it the root) and notes its line.
  Json* Insert(Json&& v) {
    out_.nodes_.push_back({static_cast<uint32_t>(lines_.Line()), 1});
    if (frames_.empty()) {
      out_.root_ = std::move(v);
      return &out_.root_;
    }
    Frame& f = frames_.back();
    if (f.value->is_array()) {
      auto& a = f.value->get_ref<Json::array_t&>();
      a.push_back(std::move(v));
      return &a.back();
    }
    // Appended directly: the key is known to be new, and the map's own insert searches.
    auto& members = static_cast<Json::object_t::Container&>(f.value->get_ref<Json::object_t&>());
    members.emplace_back(f.key, std::move(v));
    return &members.back().second;
  }

  bool Value(Json&& v) {
    if (!CountElement()) return false;
    Insert(std::move(v));
    return true;
  }

  bool Open(Json&& container) {
    if (!CountElement()) return false;
    if (static_cast<int>(frames_.size()) >= limits_.maxDepth)
      return Fail(fmt::format("values nested deeper than {} levels", limits_.maxDepth), true);
    size_t node = out_.nodes_.size();
    Json* v = Insert(std::move(container));
    Frame& f = frames_.emplace_back();
    f.value = v;
    f.node = node;
    return true;
  }

  bool Close() {
    Frame& f = frames_.back();
    out_.nodes_[f.node].size = static_cast<uint32_t>(out_.nodes_.size() - f.node);
    frames_.pop_back();
    return true;
  }

  // Array elements are counted here; object members when their key arrives.
  bool CountElement() {
    if (frames_.empty() || !frames_.back().value->is_array()) return true;
    if (++frames_.back().count > limits_.maxElements)
      return Fail(fmt::format("an array with more than {} elements", limits_.maxElements));
    return true;
  }

  // `atMember`: the problem is at the member being read, not at its container.
  bool Fail(std::string message, bool atMember = false) {
    JsonError& e = out_.error_;
    e.line = lines_.Line();
    e.message = std::move(message);
    e.path.clear();
    for (size_t i = 0; i < frames_.size(); ++i) {
      const Frame& f = frames_[i];
      bool last = i + 1 == frames_.size();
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
  std::vector<Frame> frames_;
};

bool LocatedJson::Parse(std::string_view text, const JsonLimits& limits) {
  root_ = Json();
  nodes_.clear();
  error_ = {};
  if (text.size() > limits.maxBytes) {
    error_.message = fmt::format("the text is {} bytes, larger than the limit of {} MiB", text.size(),
                                 limits.maxBytes >> 20);
    return false;
  }
  LineCounter lines;
  LocatingSax sax(*this, text, limits, lines);
  CountingIterator first(text.data(), &lines), last(text.data() + text.size(), &lines);
  bool ok = Json::sax_parse(first, last, &sax, Json::input_format_t::json, true, false);
  if (!ok) {
    if (error_.message.empty()) error_.message = "the text is not valid JSON";
    root_ = Json();
    nodes_.clear();
  }
  return ok;
}

int LocatedJson::LineOf(const std::vector<std::string>& path) const {
  if (nodes_.empty()) return 0;
  const Json* j = &root_;
  size_t node = 0;
  for (const std::string& token : path) {
    size_t child = node + 1;
    if (j->is_object()) {
      const Json* found = nullptr;
      for (auto& [key, value] : j->items()) {
        if (key == token) {
          found = &value;
          break;
        }
        child += nodes_[child].size;
      }
      if (!found) break;
      j = found;
    } else if (j->is_array()) {
      size_t index = 0;
      auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), index);
      if (ec != std::errc() || end != token.data() + token.size() || index >= j->size()) break;
      for (size_t i = 0; i < index; ++i) child += nodes_[child].size;
      j = &(*j)[index];
    } else {
      break;
    }
    node = child;
  }
  return static_cast<int>(nodes_[node].line);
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

bool ReadJsonFile(const std::filesystem::path& file, LocatedJson& out, Problems& problems,
                  const JsonLimits& limits) {
  const std::string name = file.string();
  std::error_code ec;
  auto size = std::filesystem::file_size(file, ec);
  if (ec) {
    problems.Add(name, "cannot read the file: " + ec.message());
    return false;
  }
  if (size > limits.maxBytes) {
    problems.Add(name, fmt::format("the file is {} bytes, larger than the limit of {} MiB", size,
                                   limits.maxBytes >> 20));
    return false;
  }
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  if (!(in && text << in.rdbuf()) && size > 0) {
    problems.Add(name, "cannot read the file");
    return false;
  }
  if (!out.Parse(text.str(), limits)) {
    problems.Add(JsonProblem(name, out.error()));
    return false;
  }
  return true;
}

}  // namespace hl
