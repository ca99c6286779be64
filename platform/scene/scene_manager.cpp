#include "platform/scene/scene_manager.h"

#include "platform/core/log.h"
#include "platform/core/paths.h"
#include "platform/scene/scene_loader.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>

namespace hl {
namespace {
std::string Lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}
}  // namespace

HL_ENGINE_SYSTEM(SceneManager, 90);

SceneManager::SceneManager(Engine& engine) : engine_(engine) {}

SceneManager& SceneManager::Get() {
  auto* m = Engine::current().system<SceneManager>();
  return *m;
}

bool SceneManager::ScanFolder(const std::filesystem::path& folder) {
  scanned_ = true;
  std::error_code ec;
  if (!std::filesystem::is_directory(folder, ec)) {
    LogErrorf("Scene folder {} does not exist", folder.string());
    return false;
  }
  std::vector<std::filesystem::path> files;
  for (auto& e : std::filesystem::directory_iterator(folder, ec))
    if (e.is_regular_file() && e.path().extension() == ".json") files.push_back(e.path());
  std::sort(files.begin(), files.end());
  bool ok = true;
  for (auto& f : files) {
    std::string name = f.stem().string();
    auto it = table_.find(Lower(name));
    if (it != table_.end() && it->second.second != f) {
      LogErrorf("Scenes {} and {} differ only in letter case; {} is ignored", it->second.second.string(),
                f.string(), f.string());
      ok = false;
      continue;
    }
    AddScene(name, f);
  }
  return ok;
}

void SceneManager::AddScene(const std::string& name, std::filesystem::path file) {
  table_[Lower(name)] = {name, std::move(file)};
}

std::filesystem::path SceneManager::Resolve(std::string_view name) const {
  if (!scanned_ && table_.empty()) const_cast<SceneManager*>(this)->ScanFolder(ContentRoot() / "scenes");
  auto it = table_.find(Lower(name));
  return it == table_.end() ? std::filesystem::path() : it->second.second;
}

std::string SceneManager::CanonicalName(std::string_view name) const {
  if (Resolve(name).empty()) return {};
  return table_.at(Lower(name)).first;
}

std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(std::string_view name) {
  auto op = std::make_shared<AsyncOperation>();
  op->name_ = std::string(name);
  op->file_ = Resolve(name);
  if (op->file_.empty()) {
    LogErrorf("Scene '{}' is not in the scene table", name);
    op->failed_ = op->done_ = true;
    return op;
  }
  op->name_ = CanonicalName(name);
  if (current_)
    LogWarningf("Scene '{}' replaces the load of '{}' still in progress", op->name_, current_->name_);
  current_ = op;
  return op;
}

bool SceneManager::LoadScene(std::string_view name) {
  auto op = LoadSceneAsync(name);
  if (op->done_) return false;
  current_.reset();
  while (!op->done_) Step(*op);
  return !op->failed_;
}

std::unique_ptr<Scene> SceneManager::Build(const std::string& name, const std::filesystem::path& file,
                                           const std::string& text) {
  SceneLoadResult r = LoadSceneText(text, file.string(), name);
  if (!r.ok()) {
    for (auto& p : r.problems) LogError(p.ToString());
    LogErrorf("Scene '{}' was not loaded: {} problem(s)", name, r.problems.size());
    return nullptr;
  }
  return std::move(r.scene);
}

// One stage per frame, so a progress bar has frames to show: read, build, activate.
void SceneManager::Step(AsyncOperation& op) {
  switch (op.stage_) {
    case AsyncOperation::Stage::Requested: {
      std::ifstream in(op.file_, std::ios::binary);
      if (!in) {
        LogErrorf("Scene '{}' could not be read from {}", op.name_, op.file_.string());
        op.failed_ = op.done_ = true;
        return;
      }
      std::stringstream ss;
      ss << in.rdbuf();
      op.text_ = ss.str();
      op.stage_ = AsyncOperation::Stage::Read;
      op.progress_ = 0.3f;
      return;
    }
    case AsyncOperation::Stage::Read:
      op.built_ = Build(op.name_, op.file_, op.text_);
      op.text_.clear();
      if (!op.built_) {
        op.failed_ = op.done_ = true;
        return;
      }
      op.stage_ = AsyncOperation::Stage::Built;
      op.progress_ = 0.9f;
      return;
    case AsyncOperation::Stage::Built:
      engine_.ReplaceActiveScene(std::move(op.built_));
      op.stage_ = AsyncOperation::Stage::Done;
      op.progress_ = 1.0f;
      op.done_ = true;
      return;
    case AsyncOperation::Stage::Done:
      return;
  }
}

void SceneManager::OnAfterLateUpdate() {
  if (!current_) return;
  auto op = current_;  // the step may start another load
  Step(*op);
  if (op->done_ && current_ == op) current_.reset();
}

}  // namespace hl
