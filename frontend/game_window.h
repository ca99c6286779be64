#pragma once
// The game in a window: one loop of window events, a game frame, the 3D scene, the UI and
// (dev builds) the debug overlay, then the swap. Scripted input goes in as window events;
// screenshots are taken from the drawn frame before the swap.
#include "platform/input/input_script.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace hl {

class Engine;
struct RenderStats;

struct Screenshot {
  uint64_t frame = 0;
  std::filesystem::path file;
};

struct WindowPlayOptions {
  std::string title = "homelife";
  int width = 1280, height = 720;
  std::string fontFile;              // empty: DejaVu Sans from fonts-dejavu-core
  std::optional<float> fixedDelta;   // a fixed frame time; empty: the real one
  int maxFrames = -1;                // -1: until the window closes or the game quits
  InputScript* script = nullptr;     // played through the window's own input path
  bool stopWhenScriptDone = false;   // end once the script has fed everything (it ending always does)
  std::filesystem::path recordFile;  // empty: nothing recorded
  std::string recordNote;            // written at the top of the recording
  std::vector<Screenshot> screenshots;
  std::filesystem::path finalShot;  // the last frame, however the play ends; empty: none
  bool touchMode = false;
  bool mute = false;  // no sound device opened
  // Loads the first scene once the window's size is the game's screen size (what scenes read
  // at load must see the real screen); a non-zero result ends the play with that code.
  std::function<int()> start;
  // Called after each drawn frame with its figures (benchmarks).
  std::function<void(const RenderStats& scene, int uiDrawCalls, double logicSeconds, double renderSeconds)>
      onFrame;
};

// Exit codes, as homelife reports them.
inline constexpr int kExitNoDisplay = 3;  // no window or no OpenGL ES 3 context
inline constexpr int kExitNoFont = 4;
inline constexpr int kExitWriteFailed = 5;

// Plays the engine's active scene until the window closes, the game quits or maxFrames have
// run. 0 when it ended normally, otherwise one of the codes above with the reason on stderr.
int PlayInWindow(Engine& engine, const WindowPlayOptions& options);

}  // namespace hl
