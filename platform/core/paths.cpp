#include "platform/core/paths.h"

#include <cstdlib>
#include <optional>

namespace hl {
namespace {
std::optional<std::filesystem::path>& Override() {
  static std::optional<std::filesystem::path> root;
  return root;
}
}  // namespace

std::filesystem::path ContentRoot() {
  if (Override()) return *Override();
  if (const char* env = std::getenv("HL_CONTENT_DIR"); env && *env) return env;
  return HL_DEFAULT_CONTENT_DIR;
}

void SetContentRoot(std::filesystem::path root) { Override() = std::move(root); }

}  // namespace hl
