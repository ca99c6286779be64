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

// Uses another content folder for a scope (a checker's run) and puts the old one back.
class ContentRootScope {
 public:
  explicit ContentRootScope(std::filesystem::path dir) : saved_(ContentRoot()) {
    SetContentRoot(std::move(dir));
  }
  ~ContentRootScope() { SetContentRoot(saved_); }
  ContentRootScope(const ContentRootScope&) = delete;
  ContentRootScope& operator=(const ContentRootScope&) = delete;

 private:
  std::filesystem::path saved_;
};
}  // namespace hl
