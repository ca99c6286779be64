#pragma once
// Builds a scene from a scene file (format in platform/scene/README.md). Everything named in
// the file (types, fields, references, operations, assets) is resolved here, once; a file
// with any problem builds nothing and reports every problem it found, each located.
#include "platform/core/scene.h"
#include "platform/scene/problems.h"

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace hl {

struct SceneLoadResult {
  std::unique_ptr<Scene> scene;  // null when there is any problem
  Problems problems;             // every problem found, in file order where possible
  bool ok() const { return scene && problems.empty(); }
};

// Limits beyond those of the JSON reader; a file past one stops loading at once.
inline constexpr size_t kSceneMaxObjects = 20000;
inline constexpr size_t kSceneMaxComponentsPerObject = 64;
inline constexpr int kSceneFormat = 1;

// The scene is built but not live: nothing has woken. The caller activates it, usually
// through Engine::ReplaceActiveScene. An empty sceneName takes the file's stem.
SceneLoadResult LoadSceneFile(const std::filesystem::path& file, std::string sceneName = "");
SceneLoadResult LoadSceneText(std::string_view text, std::string fileName, std::string sceneName);

}  // namespace hl
