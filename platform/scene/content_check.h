#pragma once
// Validates a content folder without running anything: every scene under scenes/*.json is
// built (and thrown away) and every file of every registered asset kind is loaded.
#include <filesystem>
#include <string>
#include <vector>

namespace hl {

struct ContentReport {
  size_t scenes = 0;
  size_t assets = 0;
  std::vector<std::string> problems;  // one line each: file, line, location and what is wrong
  bool ok() const { return problems.empty(); }
};

// Assets are resolved against `dir` for the duration of the check. Component constructors
// run, so an engine should exist.
ContentReport CheckContent(const std::filesystem::path& dir);

}  // namespace hl
