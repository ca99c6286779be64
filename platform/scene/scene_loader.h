#pragma once
// Builds a scene from a scene file (format in platform/scene/README.md). Everything named in
// the file (types, fields, references, operations, assets) is resolved here, once; a file
// with any problem builds nothing and reports every problem it found, each located.
#include "platform/core/scene.h"
#include "platform/scene/json_reader.h"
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

// The shipped limits. A generated scene known to pass them (the benchmarks' copies of the
// gameplay scene) is given larger ones where it is added to the scene table.
struct SceneLimits {
  JsonLimits json;
  size_t maxObjects = kSceneMaxObjects;
};

// Told how far a load has come, for a caller that spreads it over frames. Called often: in
// Read (by that caller, which reads the file) after each piece, in Parse every few hundred values (bytes read
// of the text), in Build once per object made (scene-file objects begun, of those the file holds; a prefab's
// own objects add calls but not to the count), in Resolve once per reference. AssetRead comes within Build,
// before the first use in this load of each asset, which may be read from its file then (done and total as
// for Build). Returning false abandons the load.
class SceneLoadObserver {
 public:
  enum class Stage { Read, Parse, Build, AssetRead, Resolve };
  virtual ~SceneLoadObserver() = default;
  virtual bool Reached(Stage stage, size_t done, size_t total) = 0;
};

// One load, for a caller that chooses when its working memory (the parsed document, the id
// table) is freed: it goes with this object, after the result has been taken.
class SceneBuild {
 public:
  SceneBuild(std::string fileName, std::string sceneName, const SceneLimits& limits = {},
             SceneLoadObserver* observer = nullptr);
  ~SceneBuild();
  SceneBuild(const SceneBuild&) = delete;
  SceneBuild& operator=(const SceneBuild&) = delete;
  // Once. A scene built only in part (a problem, an abandoned load) is destroyed before this returns.
  SceneLoadResult Run(std::string_view text);

 private:
  class Builder;
  std::unique_ptr<Builder> builder_;
};

// The scene is built but not live: nothing has woken. The caller activates it, usually
// through Engine::ReplaceActiveScene. An empty sceneName takes the file's stem.
SceneLoadResult LoadSceneFile(const std::filesystem::path& file, std::string sceneName = "",
                              const SceneLimits& limits = {});
SceneLoadResult LoadSceneText(std::string_view text, std::string fileName, std::string sceneName,
                              const SceneLimits& limits = {});

}  // namespace hl
