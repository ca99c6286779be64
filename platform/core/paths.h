#pragma once
// Where the game's data lives: HL_CONTENT_DIR from the environment, else the source tree's
// content/ folder (set at build time), unless a tool or test sets it.
#include <filesystem>

namespace hl {
std::filesystem::path ContentRoot();
void SetContentRoot(std::filesystem::path root);
}  // namespace hl
