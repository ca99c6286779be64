#pragma once
// The game's log: one line per message. Tests capture lines to compare texts exactly.
#include <fmt/format.h>

#include <string>
#include <string_view>
#include <vector>

namespace hl {

enum class LogLevel { Info, Warning, Error };

struct LogLine {
  LogLevel level;
  std::string text;
};

void Log(std::string_view text);
void LogWarning(std::string_view text);
void LogError(std::string_view text);

template <class... A>
void Logf(fmt::format_string<A...> f, A&&... a) {
  Log(fmt::format(f, std::forward<A>(a)...));
}
template <class... A>
void LogWarningf(fmt::format_string<A...> f, A&&... a) {
  LogWarning(fmt::format(f, std::forward<A>(a)...));
}
template <class... A>
void LogErrorf(fmt::format_string<A...> f, A&&... a) {
  LogError(fmt::format(f, std::forward<A>(a)...));
}

// Lines of that level written since the program started (tools fail a run on errors).
size_t LogCount(LogLevel level);

// Console echo (stderr for warnings/errors, stdout otherwise); on by default.
void SetLogConsole(bool on);

// Collects every line written while it lives. Captures nest; each sees all lines.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  const std::vector<LogLine>& lines() const { return lines_; }
  std::vector<std::string> texts() const;
  std::vector<std::string> texts(LogLevel level) const;
  bool Contains(std::string_view text) const;
  // Number of lines of the given level.
  size_t Count(LogLevel level) const;
  void Clear() { lines_.clear(); }

 private:
  friend void WriteLog(LogLevel, std::string_view);
  std::vector<LogLine> lines_;
};

void WriteLog(LogLevel level, std::string_view text);

}  // namespace hl
