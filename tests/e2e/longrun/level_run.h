#pragma once
// Plays a shipped level script as homelife-run does (from the splash, network up, 60 frames a
// second), on an engine of its own with a fresh settings folder, calling `onFrame` after each
// frame. The long-run tests (soak, determinism) play every level this way.
#include "platform/app/application.h"
#include "platform/core/engine.h"
#include "platform/core/paths.h"
#include "platform/input/input_script.h"
#include "platform/scene/scene_manager.h"
#include "tests/testkit/testkit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace hl::longrun {

// content/scripts/level*.json, in name order.
inline std::vector<std::filesystem::path> LevelScripts() {
  std::vector<std::filesystem::path> out;
  for (const auto& e : std::filesystem::directory_iterator(test::SourceDir() / "content" / "scripts"))
    if (e.path().filename().string().rfind("level", 0) == 0 && e.path().extension() == ".json")
      out.push_back(e.path());
  std::sort(out.begin(), out.end());
  return out;
}

inline int64_t EnvNumber(const char* name, int64_t fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::atoll(v) : fallback;
}

// Plays `script` to its end (or `maxFrames`); returns the frames run. `onFrame(engine, frame)`
// runs after each frame; `afterEnd` frames more run once the script has ended.
inline int PlayLevel(const std::filesystem::path& script, const std::filesystem::path& settingsFolder,
                     int maxFrames, const std::function<void(Engine&, int)>& onFrame, int afterEnd = 0) {
  std::string error;
  auto input = InputScript::Load(script, error);
  EXPECT_TRUE(input) << error;
  if (!input) return 0;
  EngineOptions options;
  options.settingsFolder = settingsFolder;
  Engine engine(options);
  engine.application().overrideReachability(NetworkReachability::ReachableViaLocalAreaNetwork);
  SetContentRoot(test::SourceDir() / "content");
  EXPECT_TRUE(SceneManager::Get().LoadScene("Splash"));
  int frame = 0, tail = afterEnd;
  for (; frame < maxFrames && !engine.application().quitRequested(); ++frame) {
    input->Apply(engine, engine.time().frameCount + 1);
    if (input->ended() && tail-- <= 0) break;
    engine.Frame(1.0f / 60.0f);
    if (onFrame) onFrame(engine, frame + 1);
  }
  return frame;
}

}  // namespace hl::longrun
