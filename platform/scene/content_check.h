#pragma once
// Validates a content folder without running anything: every scene under scenes/*.json is
// built (and thrown away), every file of every registered asset kind is loaded, and the
// component registry is checked for fields that scene files cannot reach.
#include "platform/scene/problems.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace hl {

struct ContentReport {
  size_t scenes = 0;
  size_t assets = 0;
  std::vector<std::string> problems;  // one line each: file, line, location and what is wrong
  bool ok() const { return problems.empty(); }
};

struct TypeInfo;
class Scene;

// A check of a built scene beyond what loading verifies, added by the layer that knows the
// components it looks at (animation checks clips against avatars). Each problem is located in
// the file it is about.
using SceneContentCheck = void (*)(const Scene& scene, const std::filesystem::path& sceneFile,
                                   Problems& problems);
void AddSceneContentCheck(SceneContentCheck check);

// Assets are resolved against `dir` for the duration of the check. Component constructors
// run, so an engine should exist. `include` narrows the registry check to some types.
ContentReport CheckContent(const std::filesystem::path& dir,
                           const std::function<bool(const TypeInfo&)>& include = {});

}  // namespace hl
