#include "platform/core/log.h"

#include <stdio.h>  // flockfile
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
  std::FILE* out = level == LogLevel::Info ? stdout : stderr;
  const char* prefix = level == LogLevel::Info ? "" : level == LogLevel::Warning ? "warning: " : "error: ";
  // Written in pieces straight to the stream, so a line costs no copy. Keep the console one
  // line per message even if a text carries a newline.
  flockfile(out);  // one line at a time, as a single printf would write it
  std::fputs(prefix, out);
  for (size_t from = 0; from < text.size();) {
    const size_t nl = std::min(text.find('\n', from), text.size());
    std::fwrite(text.data() + from, 1, nl - from, out);
    if (nl < text.size()) std::fputc(' ', out);
    from = nl + 1;
  }
  std::fputc('\n', out);
  std::fflush(out);
  funlockfile(out);
}

void Log(std::string_view text) { WriteLog(LogLevel::Info, text); }
void LogWarning(std::string_view text) { WriteLog(LogLevel::Warning, text); }
void LogError(std::string_view text) { WriteLog(LogLevel::Error, text); }

}  // namespace hl
