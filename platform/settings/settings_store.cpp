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

// Our documents nest root -> "values" -> entry -> scalar; anything deeper is not ours, and
// refusing it early keeps a hostile file from building a huge tree.
constexpr int kMaxJsonDepth = 4;

struct TooDeep {};

std::string ErrnoText(int e) { return std::generic_category().message(e); }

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
  enum class Kind { Missing, Sound, Unreadable } kind = Kind::Missing;
  ValueMap values;
  std::string reason;  // why the file is unreadable
};

// Reads the whole file; nullopt with `reason` set when it cannot, `missing` when absent.
std::optional<std::string> ReadCapped(const fs::path& path, bool& missing, std::string& reason) {
  missing = false;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    // ENOTDIR: a file stands where the folder should be, so there is no settings file to lose;
    // saving reports the blocked folder.
    if (errno == ENOENT || errno == ENOTDIR) {
      missing = true;
    } else {
      reason = ErrnoText(errno);
    }
    return std::nullopt;
  }
  struct FdCloser {
    int fd;
    ~FdCloser() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    reason = ErrnoText(errno);
    return std::nullopt;
  }
  if (!S_ISREG(st.st_mode)) {
    reason = "not a regular file";
    return std::nullopt;
  }
  const auto tooBig = [&](std::uintmax_t bytes) {
    reason =
        fmt::format("{} bytes, over the {} MiB limit", bytes, SettingsStore::kMaxFileBytes / (1024 * 1024));
  };
  if (static_cast<std::uintmax_t>(st.st_size) > SettingsStore::kMaxFileBytes) {
    tooBig(static_cast<std::uintmax_t>(st.st_size));
    return std::nullopt;
  }
  std::string bytes;
  bytes.resize(static_cast<std::size_t>(st.st_size));
  std::size_t have = 0;
  for (;;) {
    if (have == bytes.size()) {
      // The file may have grown since fstat; keep reading up to one byte past the limit.
      if (bytes.size() > SettingsStore::kMaxFileBytes) {
        tooBig(bytes.size());
        return std::nullopt;
      }
      bytes.resize(std::min(bytes.size() + 4096, SettingsStore::kMaxFileBytes + 1));
    }
    ssize_t n = ::read(fd, bytes.data() + have, bytes.size() - have);
    if (n < 0) {
      if (errno == EINTR) continue;
      reason = ErrnoText(errno);
      return std::nullopt;
    }
    if (n == 0) break;
    have += static_cast<std::size_t>(n);
  }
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

// Checks the document's shape and fills `out`; returns an empty string when it is sound.
std::string Decode(const Json& doc, ValueMap& out) {
  if (!doc.is_object()) return "the top level is not an object";
  for (const auto& [name, _] : doc.items()) {
    if (name != "format" && name != "values") return fmt::format("unknown field {}", Quoted(name));
  }
  auto format = doc.find("format");
  if (format == doc.end()) return "missing field \"format\"";
  if (!format->is_number_integer()) return "field \"format\" is not an integer";
  const bool supported = format->is_number_unsigned()
                             ? format->get<std::uint64_t>() == SettingsStore::kFormatVersion
                             : format->get<std::int64_t>() == SettingsStore::kFormatVersion;
  if (!supported) {
    return fmt::format("unsupported format version {} (this build reads {})", format->dump(),
                       SettingsStore::kFormatVersion);
  }
  auto values = doc.find("values");
  if (values == doc.end()) return "missing field \"values\"";
  if (!values->is_object()) return "field \"values\" is not an object";
  for (const auto& [key, entry] : values->items()) {
    const std::string where = "values." + Quoted(key);
    if (!entry.is_object() || entry.size() != 1) {
      return where + ": expected an object with exactly one of \"int\", \"float\", \"text\"";
    }
    const auto& type = entry.begin().key();
    const Json& v = entry.begin().value();
    if (type == "int") {
      bool fits = false;
      if (v.is_number_unsigned()) {
        fits = v.get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<int>::max());
      } else if (v.is_number_integer()) {
        auto i = v.get<std::int64_t>();
        fits = i >= std::numeric_limits<int>::min() && i <= std::numeric_limits<int>::max();
      } else {
        return where + ".int: not an integer";
      }
      if (!fits) return where + ".int: " + v.dump() + " is outside the integer range";
      out[key] = static_cast<int>(v.get<std::int64_t>());
    } else if (type == "float") {
      if (v.is_string()) {
        const auto& s = v.get_ref<const std::string&>();
        if (s == "nan") {
          out[key] = std::numeric_limits<float>::quiet_NaN();
        } else if (s == "inf") {
          out[key] = std::numeric_limits<float>::infinity();
        } else if (s == "-inf") {
          out[key] = -std::numeric_limits<float>::infinity();
        } else {
          return where + ".float: text " + Quoted(s) + " is not \"nan\", \"inf\" or \"-inf\"";
        }
      } else if (v.is_number()) {
        const double d = v.get<double>();
        if (!std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max()) {
          return where + ".float: " + v.dump() + " is outside the float range";
        }
        out[key] = static_cast<float>(d);
      } else {
        return where + ".float: not a number";
      }
    } else if (type == "text") {
      if (!v.is_string()) return where + ".text: not a string";
      out[key] = v.get<std::string>();
    } else {
      return where + ": unknown type " + Quoted(type) + " (expected \"int\", \"float\" or \"text\")";
    }
  }
  return {};
}

ReadResult ReadSettingsFile(const fs::path& path) {
  ReadResult r;
  bool missing = false;
  auto bytes = ReadCapped(path, missing, r.reason);
  if (!bytes) {
    r.kind = missing ? ReadResult::Kind::Missing : ReadResult::Kind::Unreadable;
    return r;
  }
  r.kind = ReadResult::Kind::Unreadable;
  Json doc;
  try {
    doc = Json::parse(*bytes, [](int depth, Json::parse_event_t, Json&) {
      if (depth > kMaxJsonDepth) throw TooDeep{};
      return true;
    });
  } catch (const TooDeep&) {
    r.reason = "nested deeper than a settings file can be";
    return r;
  } catch (const Json::exception& e) {
    r.reason = ParseErrorText(e);
    return r;
  }
  r.reason = Decode(doc, r.values);
  if (r.reason.empty()) {
    r.kind = ReadResult::Kind::Sound;
  } else {
    r.values.clear();
  }
  return r;
}

// ---- writing ---------------------------------------------------------------------------------

std::string Encode(const ValueMap& values) {
  Json doc = Json::object();
  doc["format"] = SettingsStore::kFormatVersion;
  Json& out = doc["values"] = Json::object();
  for (const auto& [key, value] : values) {
    Json entry = Json::object();
    if (const int* i = std::get_if<int>(&value)) {
      entry["int"] = *i;
    } else if (const float* f = std::get_if<float>(&value)) {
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
  return doc.dump(2) + "\n";
}

// ENOTSUP and EOPNOTSUPP are one value on Linux, not everywhere.
// NOLINTBEGIN(misc-redundant-expression)
bool LinkUnsupported(int e) {
  return e == EPERM || e == ENOTSUP || e == EOPNOTSUPP || e == EXDEV || e == EMLINK || e == ENOSYS;
}
// NOLINTEND(misc-redundant-expression)

std::string Timestamp() {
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
  for (int n = 1; n <= 1000; ++n) {
    std::string candidate = n == 1 ? base : fmt::format("{}-{}", base, n);
    // link() refuses an existing name, so evidence already set aside is never replaced.
    if (::link(path.c_str(), candidate.c_str()) == 0) {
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

bool PlainName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
}

}  // namespace

// ---- SettingsStore ---------------------------------------------------------------------------

SettingsStore::SettingsStore(fs::path folder, std::string fileName)
    : folder_(folder.empty() ? fs::path(".") : std::move(folder)), fileName_(std::move(fileName)) {
  if (!PlainName(fileName_)) {
    throw std::invalid_argument("settings file name must be a plain file name: " + Quoted(fileName_));
  }
  path_ = folder_ / fileName_;
  backupPath_ = folder_ / (fileName_ + ".bak");
  Load();
}

SettingsStore::~SettingsStore() {
  std::lock_guard lock(mutex_);
  try {
    if (dirty_) SaveLocked();
  } catch (const std::exception& e) {
    // Out of memory while encoding; the file on disk is still the last complete one.
    LogErrorf("settings: could not save {}: {}", path_.string(), e.what());
  }
}

void SettingsStore::Load() {
  RemoveStaleTempFiles(path_);  // a writer killed mid-flush leaves its temporary file behind
  ReadResult primary = ReadSettingsFile(path_);
  if (primary.kind == ReadResult::Kind::Sound) {
    values_ = std::move(primary.values);
    return;
  }

  // Sets an unreadable file aside and says where it went, as part of the one error line.
  const auto setAside = [this](const fs::path& file) {
    std::string error;
    if (auto moved = MoveAside(file, error)) return "moved it to " + moved->string();
    writeBlocked_ = true;
    return "could not move it aside (" + error + "), so nothing will be saved over it";
  };

  if (primary.kind == ReadResult::Kind::Missing) {
    ReadResult backup = ReadSettingsFile(backupPath_);
    if (backup.kind == ReadResult::Kind::Missing) return;  // fresh install
    if (backup.kind == ReadResult::Kind::Sound) {
      values_ = std::move(backup.values);
      dirty_ = true;  // the next flush puts the main file back
      LogWarningf("settings: {} is missing; loaded the backup {}", path_.string(), backupPath_.string());
      return;
    }
    LogErrorf(
        "settings: {} is missing and its backup {} is unreadable ({}); {}; "
        "starting with defaults",
        path_.string(), backupPath_.string(), backup.reason, setAside(backupPath_));
    return;
  }

  std::string line =
      fmt::format("settings: {} is unreadable ({}); {}; ", path_.string(), primary.reason, setAside(path_));
  ReadResult backup = ReadSettingsFile(backupPath_);
  switch (backup.kind) {
    case ReadResult::Kind::Missing:
      line += "no backup, starting with defaults";
      break;
    case ReadResult::Kind::Sound:
      values_ = std::move(backup.values);
      dirty_ = true;
      line += "loaded the backup " + backupPath_.string();
      break;
    case ReadResult::Kind::Unreadable:
      // A bad backup would be rotated away by the second flush; keep it as evidence too.
      line += fmt::format("the backup {} is unreadable too ({}); {}; starting with defaults",
                          backupPath_.string(), backup.reason, setAside(backupPath_));
      break;
  }
  LogError(line);
}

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
    if (const auto* v = std::get_if<std::string>(&it->second)) return *v;
  }
  return std::string(defaultValue);
}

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

bool SettingsStore::Save() {
  std::lock_guard lock(mutex_);
  return SaveLocked();
}

bool SettingsStore::SaveLocked() {
  if (!dirty_) return true;
  const auto fail = [this](const std::string& what) {
    LogErrorf("settings: could not save {}: {}", path_.string(), what);
    return false;
  };
  if (writeBlocked_) {
    return fail(
        "the unreadable file found at start could not be set aside, and saving would "
        "replace it");
  }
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
  if (!WriteFileSafely(path_, bytes, error, {.backup = backupPath_})) return fail(error);
  dirty_ = false;
  return true;
}

bool SettingsStore::HasUnsavedChanges() const {
  std::lock_guard lock(mutex_);
  return dirty_;
}

const fs::path& SettingsStore::path() const { return path_; }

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
  Engine::Services().settings = [](const EngineOptions& o) {
    return std::make_shared<SettingsStore>(
        o.settingsFolder.value_or(SettingsStore::DefaultFolder(o.applicationName)));
  };
  return true;
}();
}  // namespace

}  // namespace hl
