#pragma once
// Where the game's data lives: the folder a tool or test sets, else HL_CONTENT_DIR from the
// environment, else the content folder found from the executable's own place: an installed
// tree's share/homelife/content, or a content/ folder beside the executable or above it (a
// build tree links one in). Empty when none is found.
#include <filesystem>

namespace hl {
std::filesystem::path ContentRoot();
void SetContentRoot(std::filesystem::path root);
// The folder holding the running executable; empty if it cannot be told.
std::filesystem::path ExecutableDir();
}  // namespace hl
