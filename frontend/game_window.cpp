/*
 * Runs the game in a window, from opening it to the exit code. Setup goes window, scene renderer,
 * UI renderer, sound, input, then the start callback, and a failure on the way returns early,
 * except for sound, which the game can do without. Each pass of the loop feeds scripted and real
 * events, steps the engine, draws, takes due screenshots and swaps. After the loop come the final
 * screenshot and the input recording, whose failures change the exit code.
 */
#include "frontend/game_window.h"

#include "frontend/audio_mixer.h"
#include "frontend/debug_overlay.h"
#include "frontend/input_recorder.h"
#include "frontend/scene_renderer.h"
#include "frontend/screenshot.h"
#include "frontend/sdl_input.h"
#include "frontend/ui_renderer.h"
#include "frontend/window.h"
#include "platform/app/application.h"
#include "platform/audio/audio_source.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace hl {
namespace {

using Clock = std::chrono::steady_clock;
double Seconds(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

constexpr float kMaxRealDelta = 0.1f;  // a stall does not become one huge step

}  // namespace

int PlayInWindow(Engine& engine, const WindowPlayOptions& options) {
  WindowOptions wo;
  wo.title = options.title;
  wo.width = options.width;
  wo.height = options.height;
  // Vsync is off just when a fixed delta and a script are both given: such a play does not depend
  // on real time, so it need not wait for the display.
  wo.vsync = !options.fixedDelta || options.script == nullptr;
  std::string error;
  std::unique_ptr<Window> window = Window::Open(wo, error);
  if (!window) {
    std::fprintf(stderr, "homelife: %s\n", error.c_str());
    return kExitNoDisplay;
  }
  std::unique_ptr<SceneRenderer> scene = SceneRenderer::Create(error);
  if (!scene) {
    std::fprintf(stderr, "homelife: OpenGL ES 3 renderer: %s\n", error.c_str());
    return kExitNoDisplay;
  }
  std::unique_ptr<UiRenderer> ui =
      UiRenderer::Create(*window, options.fontFile.empty() ? HL_DEFAULT_FONT : options.fontFile, error);
  if (!ui) {
    std::fprintf(stderr, "homelife: %s\n", error.c_str());
    return kExitNoFont;
  }
  std::shared_ptr<MixerOutput> mixer;
  if (!options.mute) {
    std::string why;
    mixer = MixerOutput::Open(why);
    if (!mixer) std::fprintf(stderr, "homelife: %s\n", why.c_str());
  }
  // Null when muted or when no device opened; the play goes on without sound either way.
  AudioSystem::Get().setOutput(mixer);

  std::unique_ptr<InputRecorder> recorder;
  if (!options.recordFile.empty()) recorder = std::make_unique<InputRecorder>();
  SdlInput input(*window, engine, recorder.get());
  ScriptEvents scriptEvents(*window, recorder.get());
  // The coming frame is frameCount + 1, the same number the loop uses, so input that arises during
  // setup counts towards the first frame.
  input.BeginEvents(engine.time().frameCount + 1);
  if (recorder && !options.recordNote.empty()) recorder->Comment(1, options.recordNote);
  input.SyncScreenSize();
  if (options.touchMode) input.SetTouchMode(true);
  if (options.start)
    if (const int code = options.start(); code != 0) {
      // The audio system is reached through a global accessor, so it has to let go of this play's
      // mixer on this early return as well as at the end.
      AudioSystem::Get().setOutput(nullptr);
      return code;
    }
  DebugOverlay overlay(engine);
  std::vector<Screenshot> shots = options.screenshots;
  // Sorted by frame so that the loop can walk the list once with a single index. The copy leaves
  // the caller's options untouched.
  std::sort(shots.begin(), shots.end(),
            [](const Screenshot& a, const Screenshot& b) { return a.frame < b.frame; });
  size_t nextShot = 0;

  const auto draw = [&](glm::ivec2 size) {
    scene->Render(size);
    ui->BeginFrame();
    ui->DrawWidgets();
    overlay.Draw(scene->stats(), ui->drawCalls());
    ui->EndFrame();
  };
  // A failed write is reported and remembered here, but the play carries on to its normal end.
  int code = 0;
  const auto shoot = [&](const std::filesystem::path& file, glm::ivec2 size) {
    if (!WriteScreenshot(file, size, error)) {
      std::fprintf(stderr, "homelife: %s\n", error.c_str());
      code = kExitWriteFailed;
    } else {
      Logf("homelife: screenshot of frame {} written to {}", engine.time().frameCount, file.string());
    }
  };
  int ran = 0;
  Clock::time_point last = Clock::now();
  while (true) {
    const uint64_t frame = engine.time().frameCount + 1;
    input.BeginEvents(frame);
    scriptEvents.SetFrame(frame);
    // Applied before the queue is polled, so that events the script puts there are handled in this
    // same frame.
    if (options.script) options.script->Apply(engine, frame, scriptEvents);
    if (options.script && options.script->ended()) break;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
      // The UI sees each event first, and what it consumes does not reach the game's input.
      if (ui->ProcessEvent(e, overlay.visible())) continue;
      input.Handle(e);
    }
    if (input.TakeOverlayToggle()) overlay.Toggle();
    if (input.quitRequested() || engine.application().quitRequested()) break;
    if (input.paused()) {
      // In the background: no game time passes and nothing is drawn.
      SDL_WaitEventTimeout(nullptr, 100);
      // Without this reset, the first frame after the pause would count the time spent in the
      // background.
      last = Clock::now();
      continue;
    }
    const Clock::time_point start = Clock::now();
    // A fixed delta is used as given; the cap is for real time only. A stall of 400 ms steps the
    // game by 0.1 s, while a 33 ms frame passes unchanged.
    const float dt = options.fixedDelta ? *options.fixedDelta
                                        : std::min(kMaxRealDelta, static_cast<float>(Seconds(last, start)));
    last = start;
    engine.Frame(dt);
    const Clock::time_point logicDone = Clock::now();

    // Asked again each frame, so a resized window is drawn, and its screenshot read, at the
    // current size.
    const glm::ivec2 size = window->drawableSize();
    draw(size);
    // Taken before screenshots and the swap, so neither file writing nor the wait for vsync counts
    // as drawing time.
    const Clock::time_point renderDone = Clock::now();
    overlay.RecordTimes(Seconds(start, logicDone), Seconds(logicDone, renderDone));
    if (options.onFrame)
      options.onFrame(scene->stats(), ui->drawCalls(), Seconds(start, logicDone),
                      Seconds(logicDone, renderDone));
    ++ran;
    // A loop, since several shots may ask for one frame: with shots at 5, 5 and 9, frame 5 writes
    // two. It has to come before the swap, while the drawn image is still in the back buffer.
    while (nextShot < shots.size() && shots[nextShot].frame <= engine.time().frameCount)
      shoot(shots[nextShot++].file, size);
    window->Swap();
    input.ApplyCursor();
    if (options.maxFrames >= 0 && ran >= options.maxFrames) break;
    if (options.stopWhenScriptDone && options.script->finished()) break;
  }
  if (!options.finalShot.empty()) {
    // The back buffer is gone after the swap: the final state is drawn once more.
    if (ran > 0) {
      const glm::ivec2 size = window->drawableSize();
      // The engine is not stepped in between, so this shows the same game state as the last frame
      // of the loop.
      draw(size);
      shoot(options.finalShot, size);
    } else {
      std::fprintf(stderr, "homelife: no frame was drawn, so %s was not written\n",
                   options.finalShot.c_str());
      code = kExitWriteFailed;
    }
  }
  if (recorder) {
    if (!recorder->Write(options.recordFile, engine.time().frameCount, error)) {
      std::fprintf(stderr, "homelife: %s\n", error.c_str());
      code = kExitWriteFailed;
    } else {
      Logf("homelife: input recorded to {} ({} frames)", options.recordFile.string(),
           engine.time().frameCount);
    }
  }
  AudioSystem::Get().setOutput(nullptr);
  return code;
}

}  // namespace hl
