#pragma once
// The table of scenes by name and the asynchronous load that replaces the active scene.
// Names are matched without regard to letter case, so "GamePlay" and "Gameplay" reach the
// one gameplay scene; two files whose names differ only in case are refused.
#include "platform/core/engine.h"

#include <filesystem>
#include <map>
#include <memory>
#include <string>

namespace hl {

// A load in progress. progress runs 0..0.9 while loading and is 1 once done.
class AsyncOperation {
 public:
  float progress() const { return progress_; }
  bool isDone() const { return done_; }
  bool failed() const { return failed_; }
  const std::string& sceneName() const { return name_; }

 private:
  friend class SceneManager;
  enum class Stage { Requested, Read, Built, Done };
  std::string name_;
  std::filesystem::path file_;
  Stage stage_ = Stage::Requested;
  std::string text_;
  std::unique_ptr<Scene> built_;
  float progress_ = 0.0f;
  bool done_ = false;
  bool failed_ = false;
};

class SceneManager final : public EngineSystem {
 public:
  explicit SceneManager(Engine& engine);
  static SceneManager& Get();

  // Fills the table from every *.json under the folder (the name is the file's stem).
  // Returns false, with one error line per clash, when two names differ only in case.
  bool ScanFolder(const std::filesystem::path& folder);
  void AddScene(const std::string& name, std::filesystem::path file);
  // The file of a scene name (any letter case), or empty.
  std::filesystem::path Resolve(std::string_view name) const;
  // The name as the table has it (its file's stem), or empty.
  std::string CanonicalName(std::string_view name) const;

  // Starts loading; the scene replaces the active one a few frames later. An unknown name
  // or a scene with problems writes error lines and leaves the active scene as it is.
  std::shared_ptr<AsyncOperation> LoadSceneAsync(std::string_view name);
  // Loads and replaces at once; false (with error lines) when it cannot.
  bool LoadScene(std::string_view name);

  void OnAfterLateUpdate() override;

 private:
  void Step(AsyncOperation& op);
  std::unique_ptr<Scene> Build(const std::string& name, const std::filesystem::path& file,
                               const std::string& text);

  Engine& engine_;
  std::map<std::string, std::pair<std::string, std::filesystem::path>>
      table_;  // lower-case name -> (name, file)
  bool scanned_ = false;
  std::shared_ptr<AsyncOperation> current_;
};

}  // namespace hl
