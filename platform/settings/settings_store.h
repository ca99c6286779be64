#pragma once
// The persistent settings store: text keys to integers, floats or texts, kept in one JSON file
// that survives restarts. The game's progress lives here. File format and crash guarantees are
// described in platform/settings/README.md.
#include <cstddef>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace hl {

class SettingsStore {
 public:
  using Value = std::variant<int, float, std::string>;
  using Values = std::map<std::string, Value, std::less<>>;
  // Files above this size are refused as unreadable, and Save() will not write one.
  static constexpr std::size_t kMaxFileBytes = 16u * 1024u * 1024u;
  // A file with more values is refused as unreadable, and Save() will not write one.
  static constexpr std::size_t kMaxKeys = 100000;
  static constexpr int kFormatVersion = 1;

  // Opens (loads) <folder>/<fileName>; creates the folder on first flush. fileName must be a
  // plain file name (no separators); anything else throws std::invalid_argument.
  explicit SettingsStore(std::filesystem::path folder, std::string fileName = "settings.json");
  ~SettingsStore();  // flushes values written and not yet flushed ("flushed on quit")
  SettingsStore(const SettingsStore&) = delete;
  SettingsStore& operator=(const SettingsStore&) = delete;

  // A key holds one type; reading it as another type returns the default.
  int GetInt(std::string_view key, int defaultValue = 0) const;
  float GetFloat(std::string_view key, float defaultValue = 0.0f) const;
  std::string GetString(std::string_view key, std::string_view defaultValue = "") const;
  // Writing replaces the key's value and type. Keys and texts must be valid UTF-8 (the file is
  // JSON); an invalid one is refused with an error line and the store is left unchanged.
  void SetInt(std::string_view key, int value);
  void SetFloat(std::string_view key, float value);
  void SetString(std::string_view key, std::string_view value);
  bool HasKey(std::string_view key) const;
  void DeleteKey(std::string_view key);
  void DeleteAll();
  bool Save();  // flush; returns false and writes one error line on failure
  bool HasUnsavedChanges() const;
  // A copy of every value, for checks that compare whole stores.
  Values Snapshot() const;
  const std::filesystem::path& path() const;
  // $XDG_DATA_HOME/<app> or ~/.local/share/<app> (fallback: ./<app>-data). appName must be a
  // plain folder name; anything else throws std::invalid_argument.
  static std::filesystem::path DefaultFolder(std::string_view appName);

  // The file format on its own (what Load and Save use): the values of a sound text, or
  // nullopt with the reason it is unreadable; and the text for some values.
  static std::optional<Values> ParseText(std::string_view text, std::string& reason);
  static std::string EncodeText(const Values& values);

 private:
  void Load();
  bool SaveLocked();
  bool Put(std::string_view key, Value value);

  std::filesystem::path folder_;
  std::string fileName_;
  std::filesystem::path path_;
  std::filesystem::path backupPath_;
  mutable std::mutex mutex_;
  Values values_;  // sorted: the file's key order is stable
  bool dirty_ = false;
  // Why this run must not write (an unreadable file that could not be moved aside, or one the
  // process may not read); empty when it may.
  std::string blockedBecause_;
};

}  // namespace hl
