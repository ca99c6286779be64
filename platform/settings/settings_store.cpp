/*
 * Holds typed settings in memory and keeps them in one JSON file with a backup beside it.
 * Construction loads the main file or, failing that, the backup, and notes in blockedBecause_ when
 * a later save would destroy a file that could not be read. Setters change the map and raise
 * dirty_; Save and the destructor encode the map and write it only while that flag is up. Reading
 * runs from ReadCapped through SettingsReader into a map, and writing from Encode to
 * WriteFileSafely, with the same limits on both sides. One mutex guards the map and the flag.
 */
#include "platform/settings/settings_store.h"

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/io/safe_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <utility>

namespace hl {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

namespace {

// Our documents nest root -> "values" -> entry -> scalar; anything deeper is not ours.
constexpr int kMaxJsonDepth = 4;

std::string ErrnoText(int e) { return std::generic_category().message(e); }

// Makes untrusted text fit for one log line: quotes and backslashes are escaped, and bytes outside
// printable ASCII become \xNN, so even a key that is not valid UTF-8 can be shown. The cap counts
// source bytes, not output: the 61st byte is replaced by dots.
std::string Quoted(std::string_view text) {
  constexpr std::size_t kMax = 60;
  std::string out = "\"";
  std::size_t n = 0;
  for (unsigned char c : text) {
    if (++n > kMax) {
      out += "...";
      break;
    }
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c >= 0x7f) {
      out += fmt::format("\\x{:02x}", c);
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

// Put relies on this because the JSON writer throws on malformed text, and one bad string would
// then fail the save of all the values. Each sequence is decoded to its code point: c3 a9 gives
// 0x03, then (0x03 << 6) | 0x29 = 0xe9. Empty text is valid.
bool ValidUtf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    std::size_t len = 0;
    std::uint32_t cp = 0;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xe0) == 0xc0) {
      len = 2;
      cp = c & 0x1f;
    } else if ((c & 0xf0) == 0xe0) {
      len = 3;
      cp = c & 0x0f;
    } else if ((c & 0xf8) == 0xf0) {
      len = 4;
      cp = c & 0x07;
    } else {
      return false;
    }
    // A sequence cut off by the end of the text is refused before its missing bytes would be read.
    if (i + len > s.size()) return false;
    for (std::size_t k = 1; k < len; ++k) {
      const auto cc = static_cast<unsigned char>(s[i + k]);
      if ((cc & 0xc0) != 0x80) return false;
      cp = (cp << 6) | (cc & 0x3f);
    }
    // Overlong forms, surrogates and values past U+10FFFF are what JSON writers reject.
    if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000) ||
        (cp >= 0xd800 && cp <= 0xdfff) || cp > 0x10ffff) {
      return false;
    }
    i += len;
  }
  return true;
}

// Floats are compared by their bits. With == a NaN would differ from itself and mark the store
// changed on each write, while 0.0 and -0.0 would count as equal and the new sign would be lost.
// The index test comes first because std::get throws on the wrong type.
bool SameValue(const SettingsStore::Value& a, const SettingsStore::Value& b) {
  if (a.index() != b.index()) return false;
  if (const float* fa = std::get_if<float>(&a)) {
    return std::bit_cast<std::uint32_t>(*fa) == std::bit_cast<std::uint32_t>(std::get<float>(b));
  }
  return a == b;
}

using ValueMap = std::map<std::string, SettingsStore::Value, std::less<>>;

// ---- reading ---------------------------------------------------------------------------------

struct ReadResult {
  // Unreadable: damaged, set aside. Inaccessible: the process may not read it (permissions), which
  // says nothing about its content, so it is left where it is.
  enum class Kind { Missing, Sound, Unreadable, Inaccessible } kind = Kind::Missing;
  // Filled only when kind is Sound; a failed parse clears whatever it had read.
  ValueMap values;
  std::string reason;  // why the file is unreadable
};

// Reads the whole file; nullopt with `reason` set when it cannot, `missing` when absent,
// `denied` when the process may not read it.
std::optional<std::string> ReadCapped(const fs::path& path, bool& missing, bool& denied,
                                      std::string& reason) {
  missing = false;
  denied = false;
  // O_NONBLOCK: a FIFO in the file's place must not block the start; it is refused below.
  int fd =
      IoHookCheck(IoStep::Open, path.c_str()) ? -1 : ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    // ENOTDIR: a file stands where the folder should be, so there is no settings file to lose;
    // saving reports the blocked folder.
    if (errno == ENOENT || errno == ENOTDIR) {
      missing = true;
    } else {
      // Decides between Inaccessible and Unreadable in ReadSettingsFile, and so whether Load
      // leaves the file in place or moves it aside.
      denied = errno == EACCES || errno == EPERM;
      reason = ErrnoText(errno);
    }
    return std::nullopt;
  }
  // Closes the descriptor on each return below, the early ones included.
  struct FdCloser {
    int fd;
    ~FdCloser() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    reason = ErrnoText(errno);
    return std::nullopt;
  }
  // Opening a folder for reading succeeds, so the kind of file has to be checked on the
  // descriptor.
  if (!S_ISREG(st.st_mode)) {
    reason = "not a regular file";
    return std::nullopt;
  }
  const auto tooBig = [&](std::uintmax_t bytes) {
    reason =
        fmt::format("{} bytes, over the {} MiB limit", bytes, SettingsStore::kMaxFileBytes / (1024 * 1024));
  };
  // Checked before the buffer is sized, so an oversized file costs no allocation.
  if (static_cast<std::uintmax_t>(st.st_size) > SettingsStore::kMaxFileBytes) {
    tooBig(static_cast<std::uintmax_t>(st.st_size));
    return std::nullopt;
  }
  std::string bytes;
  bytes.resize(static_cast<std::size_t>(st.st_size));
  std::size_t have = 0;
  for (;;) {
    // A full buffer does not prove the end of the file; only a read of 0 does. For 100 bytes the
    // first read fills the buffer, it grows to 4196, and the next read returns 0. An empty file
    // grows to 4096 before its first read, since a read into no room would also return 0.
    if (have == bytes.size()) {
      // The file may have grown since fstat; keep reading up to one byte past the limit.
      if (bytes.size() > SettingsStore::kMaxFileBytes) {
        tooBig(bytes.size());
        return std::nullopt;
      }
      bytes.resize(std::min(bytes.size() + 4096, SettingsStore::kMaxFileBytes + 1));
    }
    ssize_t n =
        IoHookCheck(IoStep::Read, path.c_str()) ? -1 : ::read(fd, bytes.data() + have, bytes.size() - have);
    if (n < 0) {
      // A signal interrupted the call before any byte was read; nothing is lost by asking again.
      if (errno == EINTR) continue;
      denied = errno == EACCES || errno == EPERM;
      reason = ErrnoText(errno);
      return std::nullopt;
    }
    if (n == 0) break;
    have += static_cast<std::size_t>(n);
  }
  // Cuts off the room that was added but never filled.
  bytes.resize(have);
  return bytes;
}

std::string ParseErrorText(const std::exception& e) {
  std::string what = e.what();
  // "[json.exception.parse_error.101] parse error at ..." -> "parse error at ..."
  if (!what.empty() && what[0] == '[') {
    auto close = what.find("] ");
    if (close != std::string::npos) what.erase(0, close + 2);
  }
  return "invalid JSON: " + what;
}

// Reads the document straight into the value map as the parser goes: each key costs one map
// insertion (no tree, no linear member search), a duplicate key or any value out of place fails
// the file at once, and so does a file with more than kMaxKeys values.
class SettingsReader {
 public:
  explicit SettingsReader(ValueMap& out) : out_(out) {}

  const std::string& error() const { return error_; }

  // Once the parse succeeded: the checks that need the whole top level.
  bool Finish() {
    // The order sets which reason is reported: the shape of the root, then the version, and only
    // then a missing "values".
    if (!rootIsObject_) return Fail("the top level is not an object");
    if (!CheckFormat()) return false;
    if (!haveValues_) return Fail("missing field \"values\"");
    return true;
  }

  // All scalar events go through Scalar(), which judges them by depth. Returning false from any
  // event stops the parser.
  bool null() { return Scalar(Json(nullptr)); }
  bool boolean(bool v) { return Scalar(Json(v)); }
  bool number_integer(Json::number_integer_t v) { return Scalar(Json(v)); }
  bool number_unsigned(Json::number_unsigned_t v) { return Scalar(Json(v)); }
  bool number_float(Json::number_float_t v, const std::string&) { return Scalar(Json(v)); }
  bool string(std::string& v) { return Scalar(Json(std::move(v))); }
  bool binary(Json::binary_t&) { return Fail("binary values are not JSON text"); }

  bool start_object(std::size_t) { return Open(true); }
  bool start_array(std::size_t) { return Open(false); }
  bool end_object() { return Close(); }
  bool end_array() { return Close(); }

  // Here depth_ counts the open containers: 1 is inside the root, 2 inside "values", 3 inside one
  // entry. Each level remembers its key for the value event that follows and for error texts.
  bool key(std::string& k) {
    // Once the root is known to be an array, nested keys mean nothing; Finish() refuses the text.
    if (!rootIsObject_) return true;
    if (depth_ == 1) {
      if (k != "format" && k != "values") return Fail(fmt::format("unknown field {}", Quoted(k)));
      // Refers to the flag of whichever field this is, so one test and one assignment catch a
      // repeat of either.
      bool& seen = k == "format" ? haveFormat_ : haveValues_;
      if (seen) return Fail(fmt::format("duplicate field {}", Quoted(k)));
      seen = true;
      rootKey_ = std::move(k);
      // The writer puts "format" first: another version's values would only mislead.
      if (rootKey_ == "values" && haveFormat_ && !CheckFormat()) return false;
    } else if (depth_ == 2) {
      // Tested before the new entry goes in: exactly kMaxKeys values are accepted, and the key
      // after them fails.
      if (out_.size() >= SettingsStore::kMaxKeys)
        return Fail(fmt::format("more than {} values", SettingsStore::kMaxKeys));
      // The previous entry is already in the map by now, since Close() refuses one that had no
      // member, so a repeated key is found at once.
      if (out_.find(k) != out_.end()) return Fail(fmt::format("values.{}: duplicate key", Quoted(k)));
      entryKey_ = std::move(k);
      entryMembers_ = 0;
    } else if (depth_ == 3) {
      // An entry such as {"int": 1, "float": 2} fails at its second key, though the first value
      // has already been stored; ParseSettings clears the map afterwards.
      if (++entryMembers_ > 1) return Fail(Where() + ": " + kOneOf);
      type_ = std::move(k);
      if (type_ != "int" && type_ != "float" && type_ != "text")
        return Fail(Where() + ": unknown type " + Quoted(type_) +
                    " (expected \"int\", \"float\" or \"text\")");
    }
    return true;
  }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) {
    if (error_.empty()) error_ = ParseErrorText(e);
    return false;
  }

 private:
  static constexpr const char* kOneOf = "expected an object with exactly one of \"int\", \"float\", \"text\"";

  std::string Where() const { return "values." + Quoted(entryKey_); }

  // Keeps the first reason, the one nearest the cause, and returns false so that callers can stop
  // the parse in the same statement.
  bool Fail(std::string reason) {
    if (error_.empty()) error_ = std::move(reason);
    return false;
  }

  // The depth is raised first, so each case below names the level of the container being opened,
  // not of the one around it.
  bool Open(bool object) {
    if (++depth_ > kMaxJsonDepth) return Fail("nested deeper than a settings file can be");
    if (!rootIsObject_ && depth_ > 1) return true;  // refused at the end, if the text parses
    switch (depth_) {
      case 1:
        rootIsObject_ = object;
        return true;
      case 2:
        if (rootKey_ == "format") return Fail("field \"format\" is not an integer");
        if (!object) return Fail("field \"values\" is not an object");
        return true;
      case 3:
        if (!object) return Fail(Where() + ": " + kOneOf);
        return true;
      default:
        // For {"int": [1]} the array opens level 4 and is passed on as an empty object. Value()
        // accepts an object for none of the three types, so the error names the entry and the type
        // it expected.
        return Scalar(Json::object());  // a container where a scalar belongs
    }
  }

  bool Close() {
    // Catches an empty entry, "volume": {}, which produces no key or value event that could report
    // it. It must run before the depth drops.
    if (depth_ == 3 && rootIsObject_ && entryMembers_ == 0) return Fail(Where() + ": " + kOneOf);
    --depth_;
    return true;
  }

  bool Scalar(Json v) {
    if (!rootIsObject_) return true;
    switch (depth_) {
      case 0:
        rootIsObject_ = false;  // a bare value as the whole text: refused by Finish()
        return true;
      case 1:
        // The version is only stored here; CheckFormat() judges it when "values" begins or at the
        // end.
        if (rootKey_ == "format") {
          format_ = std::move(v);
          return true;
        }
        return Fail("field \"values\" is not an object");
      // A bare value in place of an entry, as in "volume": 3 where {"int": 3} is expected.
      case 2:
        return Fail(Where() + ": " + kOneOf);
      default:
        return Value(v);
    }
  }

  // Runs from key() when "values" follows "format", and again from Finish(), which covers a file
  // with the two in the other order.
  bool CheckFormat() {
    if (!haveFormat_) return Fail("missing field \"format\"");
    if (!format_.is_number_integer()) return Fail("field \"format\" is not an integer");
    // The parser stores non-negative integers as unsigned and negative ones as signed. Each is
    // compared in its own type, so a huge unsigned number cannot wrap into a small one. A version
    // written as 1.0 is a float and was refused above.
    const bool supported = format_.is_number_unsigned()
                               ? format_.get<std::uint64_t>() == SettingsStore::kFormatVersion
                               : format_.get<std::int64_t>() == SettingsStore::kFormatVersion;
    if (!supported) {
      return Fail(fmt::format("unsupported format version {} (this build reads {})", format_.dump(),
                              SettingsStore::kFormatVersion));
    }
    return true;
  }

  bool Value(const Json& v) {
    const std::string where = Where() + "." + type_;
    if (type_ == "int") {
      bool fits = false;
      // 3000000000 arrives as unsigned and exceeds 2147483647, so it does not fit; -5 arrives as
      // signed and takes the other branch. A number with a fraction or exponent is a float to the
      // parser and is refused even when its value is whole.
      if (v.is_number_unsigned()) {
        fits = v.get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<int>::max());
      } else if (v.is_number_integer()) {
        auto i = v.get<std::int64_t>();
        fits = i >= std::numeric_limits<int>::min() && i <= std::numeric_limits<int>::max();
      } else {
        return Fail(where + ": not an integer");
      }
      if (!fits) return Fail(where + ": " + v.dump() + " is outside the integer range");
      out_.emplace(entryKey_, static_cast<int>(v.get<std::int64_t>()));
    } else if (type_ == "float") {
      // JSON has no spelling for these three values, so Encode writes them as text and they are
      // recognised here.
      if (v.is_string()) {
        const auto& s = v.get_ref<const std::string&>();
        if (s == "nan") {
          out_.emplace(entryKey_, std::numeric_limits<float>::quiet_NaN());
        } else if (s == "inf") {
          out_.emplace(entryKey_, std::numeric_limits<float>::infinity());
        } else if (s == "-inf") {
          out_.emplace(entryKey_, -std::numeric_limits<float>::infinity());
        } else {
          return Fail(where + ": text " + Quoted(s) + " is not \"nan\", \"inf\" or \"-inf\"");
        }
      } else if (v.is_number()) {
        // Whole numbers are accepted too: {"float": 1} loads as 1.0f. The range is tested as a
        // double because converting one that a float cannot hold, such as 1e39, is undefined.
        const double d = v.get<double>();
        if (!std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max()) {
          return Fail(where + ": " + v.dump() + " is outside the float range");
        }
        out_.emplace(entryKey_, static_cast<float>(d));
      } else {
        return Fail(where + ": not a number");
      }
    } else {
      if (!v.is_string()) return Fail(where + ": not a string");
      // entryKey_ is copied, not moved, in each branch: Where() still needs it if the entry turns
      // out to have a second member.
      out_.emplace(entryKey_, v.get<std::string>());
    }
    return true;
  }

  // The caller's map, written to during the parse; it holds a partial result until Finish() has
  // succeeded.
  ValueMap& out_;
  std::string error_;
  // Containers open at the moment, counting the one just begun; 0 means no container is open.
  int depth_ = 0;
  bool rootIsObject_ = true;  // until the first value says otherwise
  bool haveFormat_ = false, haveValues_ = false;
  // The latest key seen at levels 1, 2 and 3. Each is meaningful only while the parser is inside
  // that level.
  std::string rootKey_, entryKey_, type_;
  int entryMembers_ = 0;
  // Null until the version is read, and null fails the integer test in CheckFormat().
  Json format_;
};

// The map must be empty on entry, or keys already in it would be reported as duplicates. The two
// flags to the parser make text after the document an error and refuse comments.
bool ParseSettings(std::string_view text, ValueMap& out, std::string& reason) {
  SettingsReader reader(out);
  bool ok = Json::sax_parse(text, &reader, Json::input_format_t::json, true, false) && reader.Finish();
  if (!ok) {
    reason = reader.error().empty() ? "invalid JSON" : reader.error();
    // The reader wrote straight into the map, so the entries before the fault have to go: a file
    // counts as a whole or not at all.
    out.clear();
  }
  return ok;
}

ReadResult ReadSettingsFile(const fs::path& path) {
  ReadResult r;
  bool missing = false, denied = false;
  auto bytes = ReadCapped(path, missing, denied, r.reason);
  if (!bytes) {
    r.kind = missing  ? ReadResult::Kind::Missing
             : denied ? ReadResult::Kind::Inaccessible
                      : ReadResult::Kind::Unreadable;
    return r;
  }
  // Set before parsing so that the early return already carries the right kind.
  r.kind = ReadResult::Kind::Unreadable;
  if (!ParseSettings(*bytes, r.values, r.reason)) return r;
  r.kind = ReadResult::Kind::Sound;
  return r;
}

// ---- writing ---------------------------------------------------------------------------------

std::string Encode(const ValueMap& values) {
  Json doc = Json::object();
  // Must come first: the ordered document keeps insertion order, and the reader can refuse another
  // version before its values only if it has met the number by then.
  doc["format"] = SettingsStore::kFormatVersion;
  // A reference into the document, so no further root field may be added while it is in use: the
  // ordered object keeps its members in a vector, and growth would move them.
  Json& out = doc["values"] = Json::object();
  for (const auto& [key, value] : values) {
    Json entry = Json::object();
    if (const int* i = std::get_if<int>(&value)) {
      entry["int"] = *i;
    } else if (const float* f = std::get_if<float>(&value)) {
      // The JSON writer would turn NaN and infinities into null, which the reader refuses for a
      // float.
      if (std::isnan(*f)) {
        entry["float"] = "nan";
      } else if (std::isinf(*f)) {
        entry["float"] = *f > 0 ? "inf" : "-inf";
      } else {
        // The double holds the float exactly and is written in its shortest exact form, so
        // the value comes back bit for bit.
        entry["float"] = static_cast<double>(*f);
      }
    } else {
      entry["text"] = std::get<std::string>(value);
    }
    out[key] = std::move(entry);
  }
  // Throws when a string is not valid UTF-8; SaveLocked catches that and reports it.
  return doc.dump(2) + "\n";
}

// ENOTSUP and EOPNOTSUPP are one value on Linux, not everywhere.
// NOLINTBEGIN(misc-redundant-expression)
bool LinkUnsupported(int e) {
  // Errors after which MoveAside tries a rename instead: the file system has no hard links, the
  // link count is full, or the path is a folder, for which Linux reports EPERM.
  return e == EPERM || e == ENOTSUP || e == EOPNOTSUPP || e == EXDEV || e == EMLINK || e == ENOSYS;
}
// NOLINTEND(misc-redundant-expression)

std::string Timestamp() {
  // Local time to the second, so two files set aside within one second get the same stamp and
  // MoveAside has to number them.
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  ::localtime_r(&now, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
  return buf;
}

// Renames an unreadable file to <name>.corrupt-YYYYMMDD-HHMMSS[-N] without replacing
// anything; returns the new path, or nullopt with `error`.
std::optional<fs::path> MoveAside(const fs::path& path, std::string& error) {
  const std::string base = path.string() + ".corrupt-" + Timestamp();
  // The first candidate is the bare stamp, the next ones end in -2, -3 and so on up to -1000.
  for (int n = 1; n <= 1000; ++n) {
    std::string candidate = n == 1 ? base : fmt::format("{}-{}", base, n);
    // link() refuses an existing name, so evidence already set aside is never replaced.
    if (::link(path.c_str(), candidate.c_str()) == 0) {
      // Link and unlink together make the move. If the old name cannot be removed, the new one is
      // taken back, so a failed move leaves the file under its old name.
      if (::unlink(path.c_str()) != 0) {
        error = ErrnoText(errno);
        ::unlink(candidate.c_str());
        return std::nullopt;
      }
      return fs::path(candidate);
    }
    if (errno == EEXIST) continue;
    if (!LinkUnsupported(errno)) {
      error = ErrnoText(errno);
      return std::nullopt;
    }
    struct stat st {};
    // A rename replaces an existing file silently, so the name is looked up first. lstat also
    // finds a symbolic link whose target is gone.
    if (::lstat(candidate.c_str(), &st) == 0) continue;
    if (::rename(path.c_str(), candidate.c_str()) != 0) {
      error = ErrnoText(errno);
      return std::nullopt;
    }
    return fs::path(candidate);
  }
  error = "every candidate name is taken";
  return std::nullopt;
}

// Keeps a joined path inside its folder: no separator, no dot names, and no NUL, which would cut
// the path short in system calls. The explicit length 2 is what brings the NUL into the search
// set.
bool PlainName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
}

}  // namespace

// ---- SettingsStore ---------------------------------------------------------------------------

SettingsStore::SettingsStore(fs::path folder, std::string fileName)
    : folder_(folder.empty() ? fs::path(".") : std::move(folder)), fileName_(std::move(fileName)) {
  // Refused before any path is formed or the disk is touched.
  if (!PlainName(fileName_)) {
    throw std::invalid_argument("settings file name must be a plain file name: " + Quoted(fileName_));
  }
  path_ = folder_ / fileName_;
  backupPath_ = folder_ / (fileName_ + ".bak");
  // Needs no lock: no other thread can know the object while it is being constructed.
  Load();
}

// The last chance to write changes. An ordinary failure has already been logged by SaveLocked, and
// nothing may be thrown out of a destructor.
SettingsStore::~SettingsStore() {
  std::lock_guard lock(mutex_);
  try {
    if (dirty_) SaveLocked();
  } catch (const std::exception& e) {
    // Out of memory while encoding; the file on disk is still the last complete one.
    LogErrorf("settings: could not save {}: {}", path_.string(), e.what());
  }
}

// Chooses the source of the values. A sound main file wins and the backup is not even read;
// otherwise a sound backup is used, and failing that the store starts empty. It never throws for a
// bad file: the outcome is told in the log, in the values and in blockedBecause_.
void SettingsStore::Load() {
  RemoveStaleTempFiles(path_);  // a writer killed mid-flush leaves its temporary file behind
  ReadResult primary = ReadSettingsFile(path_);
  if (primary.kind == ReadResult::Kind::Sound) {
    values_ = std::move(primary.values);
    return;
  }

  // Sets an unreadable file aside and says where it went, as part of the one error line.
  const auto setAside = [this](const fs::path& file) {
    // Returns the phrase for the log, but also acts: when the move fails it sets blockedBecause_,
    // and SaveLocked then refuses to write for the rest of the run.
    std::string error;
    if (auto moved = MoveAside(file, error)) return "moved it to " + moved->string();
    blockedBecause_ =
        "the unreadable file found at start could not be set aside, and saving would replace it";
    return "could not move it aside (" + error + "), so nothing will be saved over it";
  };
  // A file the process may not read is not damaged: it stays, and this run writes nothing that
  // would replace or rotate it.
  const auto leave = [this](const fs::path& file) {
    blockedBecause_ = file.string() + " could not be read at start, and saving would replace it";
    return "it is left where it is and nothing will be saved in this run";
  };

  if (primary.kind == ReadResult::Kind::Missing) {
    ReadResult backup = ReadSettingsFile(backupPath_);
    switch (backup.kind) {
      case ReadResult::Kind::Missing:
        return;  // fresh install
      case ReadResult::Kind::Sound:
        values_ = std::move(backup.values);
        dirty_ = true;  // the next flush puts the main file back
        LogWarningf("settings: {} is missing; loaded the backup {}", path_.string(), backupPath_.string());
        return;
      case ReadResult::Kind::Unreadable:
        LogErrorf(
            "settings: {} is missing and its backup {} is unreadable ({}); {}; "
            "starting with defaults",
            path_.string(), backupPath_.string(), backup.reason, setAside(backupPath_));
        return;
      case ReadResult::Kind::Inaccessible:
        LogErrorf("settings: {} is missing and its backup {} cannot be read ({}); {}; starting with defaults",
                  path_.string(), backupPath_.string(), backup.reason, leave(backupPath_));
        return;
    }
  }

  // Building this text also does the work: leave() or setAside() runs as an argument and may set
  // blockedBecause_. It therefore has to come before the switch below, which reads that field.
  std::string line = primary.kind == ReadResult::Kind::Inaccessible
                         ? fmt::format("settings: {} cannot be read ({}); {}; ", path_.string(),
                                       primary.reason, leave(path_))
                         : fmt::format("settings: {} is unreadable ({}); {}; ", path_.string(),
                                       primary.reason, setAside(path_));
  ReadResult backup = ReadSettingsFile(backupPath_);
  switch (backup.kind) {
    case ReadResult::Kind::Missing:
      line += "no backup, starting with defaults";
      break;
    case ReadResult::Kind::Sound:
      values_ = std::move(backup.values);
      // With saving blocked the flag stays down, so a run that changes nothing does not end with a
      // failed save.
      dirty_ = blockedBecause_.empty();  // the next flush puts the main file back
      line += "loaded the backup " + backupPath_.string();
      break;
    case ReadResult::Kind::Unreadable:
      // A bad backup would be rotated away by the second flush; keep it as evidence too.
      line += fmt::format("the backup {} is unreadable too ({}); {}; starting with defaults",
                          backupPath_.string(), backup.reason, setAside(backupPath_));
      break;
    case ReadResult::Kind::Inaccessible:
      line += fmt::format("the backup {} cannot be read either ({}); {}; starting with defaults",
                          backupPath_.string(), backup.reason, leave(backupPath_));
      break;
  }
  LogError(line);
}

// The one way values enter from setters. Text the writer could not encode is refused here, at the
// key that caused it, and the store stays unchanged. The number of values is not limited here but
// when saving.
bool SettingsStore::Put(std::string_view key, Value value) {
  if (!ValidUtf8(key)) {
    LogErrorf("settings: key {} is not valid UTF-8 text; not stored", Quoted(key));
    return false;
  }
  if (const auto* s = std::get_if<std::string>(&value); s && !ValidUtf8(*s)) {
    LogErrorf("settings: the text for key {} is not valid UTF-8; not stored", Quoted(key));
    return false;
  }
  std::lock_guard lock(mutex_);
  auto it = values_.find(key);
  // A new value may be of another type than the old one, which it then replaces. Writing the value
  // already held returns true without raising dirty_, so it causes no disk write.
  if (it == values_.end()) {
    values_.emplace(std::string(key), std::move(value));
  } else if (!SameValue(it->second, value)) {
    it->second = std::move(value);
  } else {
    return true;
  }
  dirty_ = true;
  return true;
}

// No conversion between types: a key holding a float or text gives the default, exactly as an
// absent key does. The other two getters keep the same rule.
int SettingsStore::GetInt(std::string_view key, int defaultValue) const {
  std::lock_guard lock(mutex_);
  auto it = values_.find(key);
  if (it == values_.end()) return defaultValue;
  const int* v = std::get_if<int>(&it->second);
  return v ? *v : defaultValue;
}

float SettingsStore::GetFloat(std::string_view key, float defaultValue) const {
  std::lock_guard lock(mutex_);
  auto it = values_.find(key);
  if (it == values_.end()) return defaultValue;
  const float* v = std::get_if<float>(&it->second);
  return v ? *v : defaultValue;
}

std::string SettingsStore::GetString(std::string_view key, std::string_view defaultValue) const {
  std::lock_guard lock(mutex_);
  auto it = values_.find(key);
  if (it != values_.end()) {
    // Returned as a copy made under the lock, so a later change of the key cannot reach the
    // caller's string.
    if (const auto* v = std::get_if<std::string>(&it->second)) return *v;
  }
  return std::string(defaultValue);
}

// The setters drop the result of Put: a refused key or text shows only as an error line in the
// log.
void SettingsStore::SetInt(std::string_view key, int value) { Put(key, value); }
void SettingsStore::SetFloat(std::string_view key, float value) { Put(key, value); }
void SettingsStore::SetString(std::string_view key, std::string_view value) { Put(key, std::string(value)); }

bool SettingsStore::HasKey(std::string_view key) const {
  std::lock_guard lock(mutex_);
  return values_.find(key) != values_.end();
}

void SettingsStore::DeleteKey(std::string_view key) {
  std::lock_guard lock(mutex_);
  auto it = values_.find(key);
  // Deleting an absent key changes nothing, so it must not cause a save.
  if (it == values_.end()) return;
  values_.erase(it);
  dirty_ = true;
}

void SettingsStore::DeleteAll() {
  std::lock_guard lock(mutex_);
  if (values_.empty()) return;
  values_.clear();
  dirty_ = true;
}

// Holds the lock through the disk write, so getters and setters on other threads wait until it
// ends.
bool SettingsStore::Save() {
  std::lock_guard lock(mutex_);
  return SaveLocked();
}

// The caller must hold mutex_. True means that the file needs no further write, also when there
// was nothing to do. Each failure is logged and leaves dirty_ up, so the next save tries again
// with the same values.
bool SettingsStore::SaveLocked() {
  if (!dirty_) return true;
  const auto fail = [this](const std::string& what) {
    LogErrorf("settings: could not save {}: {}", path_.string(), what);
    return false;
  };
  if (!blockedBecause_.empty()) return fail(blockedBecause_);
  // This and the size check below mirror the reader's limits: a larger file would be written well
  // and then refused as unreadable at the next start.
  if (values_.size() > kMaxKeys)
    return fail(
        fmt::format("{} values, over the limit of {} a settings file may hold", values_.size(), kMaxKeys));
  std::string bytes;
  try {
    bytes = Encode(values_);
  } catch (const Json::exception& e) {
    return fail(e.what());
  }
  if (bytes.size() > kMaxFileBytes) {
    return fail(fmt::format("the data is {} bytes, over the {} MiB limit", bytes.size(),
                            kMaxFileBytes / (1024 * 1024)));
  }
  std::string error;
  // Something other than a file where the backup goes (a folder, say) would fail every save.
  struct stat st {};
  // lstat looks at the entry itself, so a symbolic link is let through whatever it points to. A
  // missing backup fails the call and is fine too.
  if (::lstat(backupPath_.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) {
    auto moved = MoveAside(backupPath_, error);
    if (!moved)
      return fail("the backup " + backupPath_.string() + " is not a file and could not be moved aside (" +
                  error + ")");
    LogErrorf("settings: the backup {} is not a file; moved it to {}", backupPath_.string(), moved->string());
  }
  if (!WriteFileSafely(path_, bytes, error, {.backup = backupPath_})) return fail(error);
  // Reached only after the write has succeeded; clearing the flag earlier would lose the changes
  // when it fails.
  dirty_ = false;
  return true;
}

// A full copy, so the caller can walk it without the lock and does not see later changes.
SettingsStore::Values SettingsStore::Snapshot() const {
  std::lock_guard lock(mutex_);
  return values_;
}

bool SettingsStore::HasUnsavedChanges() const {
  std::lock_guard lock(mutex_);
  return dirty_;
}

// Needs no lock, as the path is set during construction and not changed afterwards.
const fs::path& SettingsStore::path() const { return path_; }

// Applies the same rules as loading from disk but touches no file and no store.
std::optional<SettingsStore::Values> SettingsStore::ParseText(std::string_view text, std::string& reason) {
  Values values;
  if (!ParseSettings(text, values, reason)) return std::nullopt;
  return values;
}

std::string SettingsStore::EncodeText(const Values& values) { return Encode(values); }

// With an application called "game": XDG_DATA_HOME=/data gives /data/game, otherwise HOME=/home/me
// gives /home/me/.local/share/game, and with neither usable the result is ./game-data. The folder
// is only named, not created.
fs::path SettingsStore::DefaultFolder(std::string_view appName) {
  if (!PlainName(appName)) {
    throw std::invalid_argument("application name must be a plain folder name: " + Quoted(appName));
  }
  const std::string app(appName);
  // Relative values are ignored, as the XDG rules ask: they would move with the working folder.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && fs::path(xdg).is_absolute()) {
    return fs::path(xdg) / app;
  }
  if (const char* home = std::getenv("HOME"); home && fs::path(home).is_absolute()) {
    return fs::path(home) / ".local" / "share" / app;
  }
  return fs::path(".") / (app + "-data");
}

namespace {
// Every engine gets its store from here (core does not include settings/).
const bool kServiceInstalled = [] {
  // Runs during static initialisation; the bool exists only so that its initialiser does the work.
  // value_or evaluates its argument first, so applicationName has to be a plain name even when a
  // settings folder is given.
  Engine::Services().settings = [](const EngineOptions& o) {
    return std::make_shared<SettingsStore>(
        o.settingsFolder.value_or(SettingsStore::DefaultFolder(o.applicationName)));
  };
  return true;
}();
}  // namespace

}  // namespace hl
