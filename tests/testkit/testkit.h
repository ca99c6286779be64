#pragma once
// Shared test helpers: a temporary folder, and an engine with its own settings folder and
// a log capture.
#include "platform/core/engine.h"
#include "platform/core/log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace hl::test {

// A fresh folder under the system temp dir, removed with the object.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// A headless engine for one test: settings in a temp folder, console log off, lines captured.
class EngineTest : public ::testing::Test {
 protected:
  EngineTest();
  ~EngineTest() override;
  Engine& engine() { return *engine_; }
  // Builds the engine again on the same settings folder (a restart of the game).
  void RestartEngine();
  void Frames(int n, float dt = 0.02f) { engine_->RunFrames(n, dt); }
  Scene& scene() { return engine_->activeScene(); }

  TempDir dir_;
  LogCapture log_;
  std::unique_ptr<Engine> engine_;
};

std::filesystem::path SourceDir();
// The build tree (the tools are under apps/).
std::filesystem::path BinaryDir();
std::string ReadFile(const std::filesystem::path& p);
void WriteFile(const std::filesystem::path& p, const std::string& text);

}  // namespace hl::test
