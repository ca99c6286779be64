#include "platform/core/log.h"

#include <algorithm>
#include <cstdio>

namespace hl {
namespace {
bool g_console = true;
size_t g_counts[3] = {};
std::vector<LogCapture*>& Captures() {
  static std::vector<LogCapture*> c;
  return c;
}
}  // namespace

void SetLogConsole(bool on) { g_console = on; }

LogCapture::LogCapture() { Captures().push_back(this); }
LogCapture::~LogCapture() {
  auto& c = Captures();
  c.erase(std::remove(c.begin(), c.end(), this), c.end());
}

std::vector<std::string> LogCapture::texts() const {
  std::vector<std::string> out;
  for (auto& l : lines_) out.push_back(l.text);
  return out;
}

std::vector<std::string> LogCapture::texts(LogLevel level) const {
  std::vector<std::string> out;
  for (auto& l : lines_)
    if (l.level == level) out.push_back(l.text);
  return out;
}

bool LogCapture::Contains(std::string_view text) const {
  return std::any_of(lines_.begin(), lines_.end(), [&](const LogLine& l) { return l.text == text; });
}

size_t LogCapture::Count(LogLevel level) const {
  return std::count_if(lines_.begin(), lines_.end(), [&](const LogLine& l) { return l.level == level; });
}

size_t LogCount(LogLevel level) { return g_counts[static_cast<int>(level)]; }

void WriteLog(LogLevel level, std::string_view text) {
  ++g_counts[static_cast<int>(level)];
  for (auto* c : Captures()) c->lines_.push_back({level, std::string(text)});
  if (!g_console) return;
  // Keep the console one line per message even if a text carries a newline.
  std::string line(text);
  std::replace(line.begin(), line.end(), '\n', ' ');
  std::FILE* out = level == LogLevel::Info ? stdout : stderr;
  const char* prefix = level == LogLevel::Info ? "" : level == LogLevel::Warning ? "warning: " : "error: ";
  std::fprintf(out, "%s%s\n", prefix, line.c_str());
  std::fflush(out);
}

void Log(std::string_view text) { WriteLog(LogLevel::Info, text); }
void LogWarning(std::string_view text) { WriteLog(LogLevel::Warning, text); }
void LogError(std::string_view text) { WriteLog(LogLevel::Error, text); }

}  // namespace hl
