/*
 * Picks the game's data folder anew on each request: a process-wide override wins, then the
 * environment, then a search around the executable, whose result is kept even when empty.
 */
#include "platform/core/paths.h"

#include <cstdlib>
#include <optional>
#include <system_error>

namespace hl {
namespace {
std::optional<std::filesystem::path>& Override() {
  static std::optional<std::filesystem::path> root;
  return root;
}

bool IsContentFolder(const std::filesystem::path& p) {
  std::error_code ec;
  // The error_code overload turns a missing or unreadable path into false instead of an exception.
  return std::filesystem::is_directory(p / "scenes", ec);
}

std::filesystem::path FindFromExecutable() {
  const std::filesystem::path dir = ExecutableDir();
  if (dir.empty()) return {};
  // HL_CONTENT_FROM_BIN is the install layout's path from bin/ to the content, relative.
  if (auto installed = (dir / HL_CONTENT_FROM_BIN).lexically_normal(); IsContentFolder(installed))
    return installed;
  // From /a/bin this tests /a/bin/content, /a/content and /content. The root is its own parent,
  // which ends the climb.
  for (std::filesystem::path p = dir;; p = p.parent_path()) {
    if (IsContentFolder(p / "content")) return p / "content";
    if (p == p.parent_path()) return {};
  }
}
}  // namespace

std::filesystem::path ExecutableDir() {
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::path() : exe.parent_path();
}

std::filesystem::path ContentRoot() {
  if (Override()) return *Override();
  if (const char* env = std::getenv("HL_CONTENT_DIR"); env && *env) return env;
  static const std::filesystem::path found = FindFromExecutable();
  return found;
}

void SetContentRoot(std::filesystem::path root) { Override() = std::move(root); }

}  // namespace hl
