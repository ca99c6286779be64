#pragma once
// The table of scenes by name and the asynchronous load that replaces the active scene.
// Names are matched without regard to letter case, so "GamePlay" and "Gameplay" reach the
// one gameplay scene; two files whose names differ only in case are refused.
#include "platform/core/engine.h"
#include "platform/scene/scene_loader.h"

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace hl {

// A load in progress. progress rises from 0 to 0.9 with the work done while the file is read
// and built, stays at 0.9 while the scene wakes, and is 1 once done.
class AsyncOperation {
 public:
  float progress() const { return progress_; }
  bool isDone() const { return done_; }
  bool failed() const { return failed_; }
  const std::string& sceneName() const { return name_; }

 private:
  friend class SceneManager;
  std::string name_;
  float progress_ = 0.0f;
  bool done_ = false;
  bool failed_ = false;
};

class SceneLoadJob;

class SceneManager final : public EngineSystem {
 public:
  explicit SceneManager(Engine& engine);
  ~SceneManager() override;
  static SceneManager& Get();

  // Fills the table from every *.json under the folder (the name is the file's stem).
  // Returns false, with one error line per clash, when two names differ only in case.
  bool ScanFolder(const std::filesystem::path& folder);
  // `limits`: for a generated scene known to pass the shipped ones (benchmarks).
  void AddScene(const std::string& name, std::filesystem::path file, const SceneLimits& limits = {});
  // The file of a scene name (any letter case), or empty.
  std::filesystem::path Resolve(std::string_view name) const;
  // The name as the table has it (its file's stem), or empty.
  std::string CanonicalName(std::string_view name) const;

  // Starts loading; the scene replaces the active one some frames later. The file is read and
  // built on a loader thread, one slice of work per frame while this thread waits for it, so
  // no frame carries the whole load and a load takes the same frames on every machine; the
  // scene then wakes a number of objects per frame. An unknown name or a scene with problems
  // writes error lines and leaves the active scene as it is. A second load abandons the first.
  std::shared_ptr<AsyncOperation> LoadSceneAsync(std::string_view name);
  // Loads and replaces at once; false (with error lines) when it cannot.
  bool LoadScene(std::string_view name);

  void OnAfterLateUpdate() override;
  void OnSceneActivated(Scene& scene) override;

  // The work in one frame's slice (see LoadSceneAsync), sized so that a slice stays near a
  // millisecond and a half in a release build on a desktop core.
  static constexpr size_t kReadBytesPerFrame = 1u << 20;  // fresh room: a page fault per 4 KiB
  static constexpr size_t kParseBytesPerFrame = 40u << 10;
  static constexpr size_t kObjectsBuiltPerFrame = 100;
  static constexpr size_t kAssetReadsPerFrame = 8;  // from their files: a controller and its clips, a prefab
  static constexpr size_t kReferencesPerFrame = 2000;
  static constexpr size_t kObjectsWokenPerFrame = 800;

 private:
  struct Entry {
    std::string name;
    std::filesystem::path file;
    SceneLimits limits;
  };
  const Entry* Find(std::string_view name) const;
  void Abandon();

  Engine& engine_;
  std::map<std::string, Entry> table_;  // by lower-case name
  bool scanned_ = false;
  std::shared_ptr<AsyncOperation> current_;
  std::unique_ptr<SceneLoadJob> job_;                  // current_'s loader, until its scene is built
  std::vector<std::unique_ptr<SceneLoadJob>> ending_;  // loaders freeing their memory, joined when done
  std::unique_ptr<Scene> ready_;                       // current_'s scene, built, replacing next frame
  Scene* waking_ = nullptr;                            // current_'s scene while it wakes in steps
};

}  // namespace hl
