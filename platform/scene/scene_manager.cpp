#include "platform/scene/scene_manager.h"

#include "platform/core/log.h"
#include "platform/core/paths.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <condition_variable>
#include <mutex>
#include <thread>

#if defined(__linux__)
#include <pthread.h>
#include <sched.h>
#endif

namespace hl {
namespace {
std::string Lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// How a load's stages share the progress below 0.9, roughly as they share its time.
constexpr float kReadAt = 0.05f, kParsedAt = 0.3f, kBuiltAt = 0.85f, kResolvedAt = 0.9f;

float Fraction(size_t done, size_t total) {
  return total == 0 ? 1.0f : std::min(1.0f, static_cast<float>(done) / static_cast<float>(total));
}
}  // namespace

// The loader thread of one load: it reads and builds only while the main thread waits for it
// in Slice(), yielding once a frame's work is done, so nothing is shared while both run. The
// exception is its end: once the result is handed over, it frees the parsed document and the
// id table (its own memory, nothing of the engine's) while the game goes on.
class SceneLoadJob final : public SceneLoadObserver {
 public:
  SceneLoadJob(std::string name, std::filesystem::path file, SceneLimits limits)
      : name_(std::move(name)), file_(std::move(file)), limits_(limits), thread_([this] { Run(); }) {}

  ~SceneLoadJob() override {
    Abandon();
    thread_.join();
  }

  // Runs the loader for one frame's slice.
  void Slice() {
    std::unique_lock lock(mutex_);
    if (handedOver_) return;
    loaderTurn_ = true;
    turn_.notify_all();
    turn_.wait(lock, [&] { return !loaderTurn_; });
  }

  // Stops the loader at its next step; what it had built goes before this returns.
  void Abandon() {
    std::unique_lock lock(mutex_);
    if (handedOver_) return;
    abandoned_ = true;
    loaderTurn_ = true;
    turn_.notify_all();
    turn_.wait(lock, [&] { return !loaderTurn_; });
  }

  // Between slices only (the loader is waiting or has handed over).
  bool built() const { return handedOver_; }
  float progress() const { return progress_; }
  bool readFailed() const { return readFailed_; }
  const std::filesystem::path& file() const { return file_; }
  SceneLoadResult& result() { return result_; }
  // The thread has ended; joining it does not wait.
  bool finished() const { return finished_.load(std::memory_order_acquire); }

 private:
  void Run() {
    {
      std::unique_lock lock(mutex_);
      turn_.wait(lock, [&] { return loaderTurn_; });
    }
    try {
      std::string text;
      SceneBuild build(file_.string(), name_, limits_, this);
      SceneLoadResult r;
      if (abandoned_)
        r.problems.Add(Problem{file_.string(), 0, "", "", "", "", "the load was abandoned"});
      else if (!ReadDataFile(file_, limits_.json.maxBytes, text, r.problems,
                             [&](size_t read) { return Reached(Stage::Read, read, 0); }))
        readFailed_ = true;
      else
        r = build.Run(text);
      HandOver(std::move(r));
    } catch (const std::exception& e) {  // the document and the id table went with the unwinding
      SceneLoadResult r;
      r.problems.Add(Problem{file_.string(), 0, "", "", "", "", std::string("the load failed: ") + e.what()});
      HandOver(std::move(r));
    }
    // Here the document and the id table have gone, on a core the game did not want.
    finished_.store(true, std::memory_order_release);
  }

  void HandOver(SceneLoadResult r) {
#if defined(__linux__)
    // What is left is freeing memory: any other thread that wants the core goes first.
    sched_param idle{};
    pthread_setschedparam(pthread_self(), SCHED_IDLE, &idle);
#endif
    {
      std::lock_guard lock(mutex_);
      if (handedOver_) return;
      result_ = std::move(r);
      handedOver_ = true;
      loaderTurn_ = false;
    }
    turn_.notify_all();
  }

  bool Reached(Stage stage, size_t done, size_t total) override {
    float p = 0.0f;
    double carried = 0.0;  // work of the next slice, done first in it
    switch (stage) {
      case Stage::Read:  // the size is not told: the stage is short, its share small
        p = kReadAt * 0.5f;
        work_ += static_cast<double>(done - readBytes_) / SceneManager::kReadBytesPerFrame;
        readBytes_ = done;
        break;
      case Stage::Parse:
        p = kReadAt + (kParsedAt - kReadAt) * Fraction(done, total);
        work_ += static_cast<double>(done - parsedBytes_) / SceneManager::kParseBytesPerFrame;
        parsedBytes_ = done;
        break;
      case Stage::Build:
        p = kParsedAt + (kBuiltAt - kParsedAt) * Fraction(done, total);
        work_ += 1.0 / SceneManager::kObjectsBuiltPerFrame;
        break;
      case Stage::AssetRead:  // one that would not fit this slice goes first in the next
        p = kParsedAt + (kBuiltAt - kParsedAt) * Fraction(done, total);
        if (work_ + kAssetRead <= 1.0) {
          work_ += kAssetRead;
        } else {
          carried = kAssetRead;
          work_ = 1.0;
        }
        break;
      case Stage::Resolve:
        p = kBuiltAt + (kResolvedAt - kBuiltAt) * Fraction(done, total);
        work_ += 1.0 / SceneManager::kReferencesPerFrame;
        break;
    }
    progress_ = std::max(progress_, p);
    // The build starts in a frame of its own, as every stage did when there were three.
    const bool parsed = stage == Stage::Parse && done == total;
    if (work_ < 1.0 && !parsed) return true;
    work_ = carried;
    std::unique_lock lock(mutex_);
    loaderTurn_ = false;
    turn_.notify_all();
    turn_.wait(lock, [&] { return loaderTurn_; });
    return !abandoned_;
  }

  const std::string name_;
  const std::filesystem::path file_;
  const SceneLimits limits_;
  // The loader's, read by the main thread only while the loader waits.
  float progress_ = 0.0f;
  double work_ = 0.0;  // of this slice, in frames' worth
  static constexpr double kAssetRead = 1.0 / SceneManager::kAssetReadsPerFrame;
  size_t readBytes_ = 0, parsedBytes_ = 0;
  bool readFailed_ = false;
  SceneLoadResult result_;
  // Whose turn it is, under the mutex.
  std::mutex mutex_;
  std::condition_variable turn_;
  bool loaderTurn_ = false;
  bool abandoned_ = false;
  bool handedOver_ = false;
  std::atomic<bool> finished_{false};
  std::thread thread_;  // last: it starts once everything above is made
};

HL_ENGINE_SYSTEM(SceneManager, 90);

SceneManager::SceneManager(Engine& engine) : engine_(engine) {}

SceneManager::~SceneManager() = default;  // each loader is stopped and joined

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
    if (it != table_.end() && it->second.file != f) {
      LogErrorf("Scenes {} and {} differ only in letter case; {} is ignored", it->second.file.string(),
                f.string(), f.string());
      ok = false;
      continue;
    }
    AddScene(name, f);
  }
  return ok;
}

void SceneManager::AddScene(const std::string& name, std::filesystem::path file, const SceneLimits& limits) {
  table_[Lower(name)] = {name, std::move(file), limits};
}

const SceneManager::Entry* SceneManager::Find(std::string_view name) const {
  if (!scanned_ && table_.empty()) const_cast<SceneManager*>(this)->ScanFolder(ContentRoot() / "scenes");
  auto it = table_.find(Lower(name));
  return it == table_.end() ? nullptr : &it->second;
}

std::filesystem::path SceneManager::Resolve(std::string_view name) const {
  const Entry* e = Find(name);
  return e ? e->file : std::filesystem::path();
}

std::string SceneManager::CanonicalName(std::string_view name) const {
  const Entry* e = Find(name);
  return e ? e->name : std::string();
}

// The load in progress stops; its operation stays as it was, never done.
void SceneManager::Abandon() {
  if (job_) {
    job_->Abandon();
    ending_.push_back(std::move(job_));
  }
  ready_.reset();
  waking_ = nullptr;
  current_.reset();
}

std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(std::string_view name) {
  auto op = std::make_shared<AsyncOperation>();
  op->name_ = std::string(name);
  const Entry* entry = Find(name);
  if (!entry) {
    LogErrorf("Scene '{}' is not in the scene table", name);
    op->failed_ = op->done_ = true;
    return op;
  }
  op->name_ = entry->name;
  if (current_) {
    LogWarningf("Scene '{}' replaces the load of '{}' still in progress", op->name_, current_->name_);
    Abandon();
  }
  current_ = op;
  job_ = std::make_unique<SceneLoadJob>(entry->name, entry->file, entry->limits);
  return op;
}

namespace {
// Writes the problems of a load that built nothing.
void ReportFailedLoad(const std::string& name, const std::filesystem::path& file, const SceneLoadResult& r,
                      bool readFailed) {
  for (auto& p : r.problems) LogError(p.ToString());
  if (readFailed)
    LogErrorf("Scene '{}' could not be read from {}", name, file.string());
  else
    LogErrorf("Scene '{}' was not loaded: {} problem(s)", name, r.problems.size());
}
}  // namespace

bool SceneManager::LoadScene(std::string_view name) {
  const Entry* entry = Find(name);
  if (!entry) {
    LogErrorf("Scene '{}' is not in the scene table", name);
    return false;
  }
  if (current_) {
    LogWarningf("Scene '{}' replaces the load of '{}' still in progress", entry->name, current_->name_);
    Abandon();
  }
  SceneLoadResult r;
  std::string text;
  const bool read = ReadDataFile(entry->file, entry->limits.json.maxBytes, text, r.problems);
  if (read) r = LoadSceneText(text, entry->file.string(), entry->name, entry->limits);
  if (!r.ok()) {
    ReportFailedLoad(entry->name, entry->file, r, !read);
    return false;
  }
  engine_.ReplaceActiveScene(std::move(r.scene));
  return true;
}

// One step a frame: a slice of reading and building, then (a frame later) the replacement,
// whose waking the engine spreads over the frames after.
void SceneManager::OnAfterLateUpdate() {
  std::erase_if(ending_, [](const auto& j) { return j->finished(); });
  if (!current_) return;
  AsyncOperation& op = *current_;
  if (ready_) {
    op.progress_ = kResolvedAt;
    waking_ = ready_.get();
    engine_.ReplaceActiveSceneInSteps(std::move(ready_), kObjectsWokenPerFrame);
    return;
  }
  if (!job_) return;
  job_->Slice();
  op.progress_ = std::min(job_->progress(), kResolvedAt);
  if (!job_->built()) return;
  SceneLoadResult r = std::move(job_->result());
  const bool readFailed = job_->readFailed();
  ending_.push_back(std::move(job_));
  if (!r.ok()) {
    ReportFailedLoad(op.name_, ending_.back()->file(), r, readFailed);
    op.failed_ = op.done_ = true;
    current_.reset();
    return;
  }
  ready_ = std::move(r.scene);
}

void SceneManager::OnSceneActivated(Scene& scene) {
  if (&scene != waking_ || !current_) return;
  waking_ = nullptr;
  current_->progress_ = 1.0f;
  current_->done_ = true;
  current_.reset();
}

}  // namespace hl
