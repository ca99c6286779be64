// homelife: the game. With a display it opens a window at the first scene of the game;
// --headless (or no display) runs the same game at a fixed frame time, usually with an input
// script, and prints what happened. --screenshot FILE writes the last frame as a PNG when the
// run ends (--frames N, or an input script done); --record FILE writes what the player did as
// an input script.
#include "apps/common/app_cli.h"
#include "apps/common/run_setup.h"
#include "frontend/game_window.h"
#include "platform/app/application.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/paths.h"
#include "platform/input/input_script.h"
#include "platform/input/touch_input.h"
#include "platform/math/random.h"
#include "platform/scene/scene_manager.h"

#include <fmt/format.h>
#include <CLI/CLI.hpp>

#include <cstdlib>
#include <optional>

namespace {

constexpr const char* kTool = "homelife";
// Bounds a headless script run without --frames, so a script waiting for something that never
// happens still stops. At the default 1/60 s, 100000 frames are about 28 minutes of game time.
constexpr int kMaxScriptedFrames = 100000;

// The game's scenes in the order a player meets them; the first one present is where it starts.
constexpr const char* kSceneOrder[] = {"Splash", "MainMenu", "LevelSelection", "GamePlay"};

// A variable that is set but empty counts as no display, and either variable is enough.
bool HaveDisplay() {
  const char* x = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x && *x) || (wayland && *wayland);
}

}  // namespace

// Mistakes on the command line are refused before the engine is built. After that the window and
// headless branches share the seed, the scene choice and the closing log lines, and differ in who
// runs the frame loop.
int main(int argc, char** argv) {
  namespace app = hl::app;
  CLI::App cli{"homelife: the game. Opens a window, or plays headless (fixed frame time, input script).",
               kTool};
  std::string scene, settings, input, network, content, record, screenshot, font;
  std::vector<std::string> shots;
  // -1 stands for "not given" and cannot be typed, since the range check starts at 0. An explicit
  // 0 is a real limit: a headless run then loads the scene and plays no frame.
  int frames = -1;
  float dt = 1.0f / 60.0f;
  bool headless = false, touch = false, mute = false, mobile = false, allowErrors = false;
  std::optional<uint32_t> seed;
  int width = 1280, height = 720;
  cli.add_option("--scene", scene, "Scene to start in (default: the first scene of the game)");
  cli.add_flag("--headless", headless, "No window: a fixed frame time, input from --input");
  cli.add_option(
         "-n,--frames", frames,
         "Frames to run (default: until the script is done; headless without one 600; window until closed)")
      ->check(app::WholeNumber(0, 100000000));
  cli.add_option("--dt", dt, "Fixed frame time in seconds (headless, scripted and recorded runs)")
      ->check(app::NumberIn(0.0001, 1));
  cli.add_option("--settings", settings, "Settings folder (default: the user's data folder)");
  cli.add_option("--input", input, "Input script (JSON); in a window it is played as window events")
      ->check(CLI::ExistingFile);
  cli.add_option("--record", record, "Write what the player does as an input script to this file");
  cli.add_option(
      "--screenshot", screenshot,
      "Write the last frame as a PNG when the run ends (after --frames N, or when the script is done)");
  cli.add_option("--shot", shots, "FRAME:FILE, a PNG of that frame (repeatable)");
  cli.add_option("--network", network, "Network reachability: up or down (default: probe)")
      ->check(CLI::IsMember({"up", "down"}));
  cli.add_option("--content", content, "Content folder (default: found from the executable's folder)")
      ->check(CLI::ExistingDirectory);
  cli.add_option("--font", font, "TrueType font for the UI (default: DejaVu Sans)");
  cli.add_option("--seed", seed, "Seed for the game's random choices (default: fixed for scripted runs)");
  cli.add_option("--width", width, "Window width in points")->check(app::WholeNumber(64, 16384));
  cli.add_option("--height", height, "Window height in points")->check(app::WholeNumber(64, 16384));
  cli.add_flag("--touch", touch, "Touch mode: the mouse is a finger, on-screen controls as on a phone");
  cli.add_flag("--mobile", mobile, "Headless: behave as on a phone (touch controls)");
  cli.add_flag("--mute", mute, "Open no sound device");
  cli.add_flag("--allow-errors", allowErrors, "Headless: exit 0 even when error lines were written");
  app::Describe(cli);
  // Has to follow Describe, which sets the footer outright; appending to it first would lose codes
  // 3 to 5.
  cli.footer(cli.get_footer() +
             "\n  3  no window: no display, or no OpenGL ES 3.0 context (what was tried is said)"
             "\n  4  the UI font is missing or unreadable"
             "\n  5  a screenshot or the recording could not be written");
  // Any code from 0 up means leave now, including 0 after --help; only -1 goes on.
  if (const int code = app::Parse(cli, argc, argv); code >= 0) return code;

  std::optional<hl::InputScript> script;
  if (const int code = app::FindContentAndLoadScript(kTool, content, input, script); code >= 0) return code;
  std::vector<hl::Screenshot> screenshots;
  for (const std::string& s : shots) {
    // The first colon splits the argument, so the file name may itself contain colons.
    const auto colon = s.find(':');
    char* end = nullptr;
    const unsigned long long f = colon == std::string::npos ? 0 : std::strtoull(s.c_str(), &end, 10);
    // The number must end exactly at the colon. "120:out.png" gives frame 120 with end on index 3,
    // where the colon is; "12a:out.png" stops at the a and is refused. In ":out.png" nothing is
    // read, end equals the colon's place, and the f == 0 test refuses it.
    if (colon == std::string::npos || end != s.c_str() + colon || f == 0 || colon + 1 >= s.size()) {
      app::Problem(kTool, fmt::format("--shot wants FRAME:FILE with a frame of 1 or more, got '{}'", s));
      return app::kExitBadCommand;
    }
    screenshots.push_back({f, s.substr(colon + 1)});
  }
  const bool window = !headless && HaveDisplay();
  if (!headless && !window) app::Problem(kTool, "no display; playing headless");
  // Tests window rather than headless, so these options are also refused when the display is
  // merely absent, instead of being dropped without a word.
  if (!window && (!screenshot.empty() || !screenshots.empty() || !record.empty())) {
    app::Problem(kTool, "--screenshot, --shot and --record need a window (a display; xvfb-run works)");
    return app::kExitBadCommand;
  }
  // The final picture is taken when the run ends, so something other than the player closing the
  // window must end it.
  if (!screenshot.empty() && frames < 1 && !script) {
    app::Problem(kTool, "--screenshot needs --frames N (1 or more) or an --input script that ends");
    return app::kExitBadCommand;
  }

  // Scripted and recorded runs repeat exactly: the same random choices every time.
  const bool repeatable = script || !record.empty() || !window;
  // Done before the scene loads, so that random choices made during loading follow the seed too. A
  // plain window run without --seed is left unseeded here.
  if (seed)
    hl::SeedRandom(*seed);
  else if (repeatable)
    hl::SeedRandom(1);

  hl::EngineOptions options;
  if (!settings.empty()) options.settingsFolder = settings;
  hl::Engine engine(options);
  // Either flag is enough, in both modes; --touch additionally reaches the window through
  // play.touchMode.
  engine.application().setMobilePlatform(mobile || touch);
  if (!network.empty()) engine.application().overrideReachability(hl::ParseNetworkReachability(network));

  hl::SceneManager& scenes = hl::SceneManager::Get();
  // Only a missing --scene is filled in. A name the user gave is not checked here; a wrong one
  // shows up when start fails to load it.
  if (scene.empty())
    for (const char* name : kSceneOrder)
      if (!scenes.Resolve(name).empty()) {
        scene = name;
        break;
      }
  if (scene.empty()) {
    app::Problem(kTool, fmt::format("no scene of the game found under {}", hl::ContentRoot().string()));
    return app::kExitFailed;
  }
  // Loads the scene when the chosen mode is ready for it: the window gets this as a callback, the
  // headless branch calls it directly. It returns 0 or the exit code to leave with, and captures
  // by reference, so it must not outlive main's locals.
  const auto start = [&]() -> int {
    if (scenes.LoadScene(scene)) return 0;
    app::Problem(kTool, fmt::format("scene '{}' did not load", scene));
    return app::kExitFailed;
  };

  int code = 0;
  if (window) {
    hl::WindowPlayOptions play;
    play.width = width;
    play.height = height;
    play.fontFile = font;
    // Without a script, recording or screenshot the fixed frame time stays unset, so --dt has no
    // effect on ordinary play in a window.
    if (script || !record.empty() || !screenshot.empty() || !screenshots.empty()) play.fixedDelta = dt;
    play.maxFrames = frames;
    // Points into the optional above, which must stay in place during play and is asked again
    // afterwards what it was waiting for.
    play.script = script ? &*script : nullptr;
    // An explicit --frames takes over: the window then stays open past the end of the script until
    // the count is reached.
    play.stopWhenScriptDone = script && frames < 0;
    play.recordFile = record;
    // The fallback of 1 must match the seed used above. Recording makes the run repeatable, so
    // without --seed the generator was seeded with 1 and the note tells the truth.
    play.recordNote =
        fmt::format("homelife --record: scene {}, frame time {}, seed {}{}{}", scene, dt, seed ? *seed : 1u,
                    touch ? ", --touch" : "", network.empty() ? "" : ", --network " + network);
    play.screenshots = screenshots;
    play.finalShot = screenshot;
    play.touchMode = touch;
    play.mute = mute;
    play.start = start;
    code = hl::PlayInWindow(engine, play);
  } else {
    // Headless, the screen is the window that would have opened.
    engine.system<hl::Input>()->SetScreenSize(width, height);
    // Leaves at once, without the closing log lines, because no frame was played.
    if (const int failed = start(); failed != 0) return failed;
    // A script without --frames plays until it has fed everything or ends.
    const int limit = frames >= 0 ? frames : script ? kMaxScriptedFrames : 600;
    // The limit is --frames if given, else 100000 with a script and 600 without, which is 10
    // seconds at the default frame time.
    for (int ran = 0; ran < limit && !engine.application().quitRequested(); ++ran) {
      // Input goes in before the frame that should see it, under that frame's number: with
      // frameCount at 0, the script is asked for frame 1.
      if (script) script->Apply(engine, engine.time().frameCount + 1);
      // Checked before the frame is run, so the frame on which the script ends is not played.
      if (script && script->ended()) break;
      engine.Frame(dt);
      // Checked after the frame, so the last input fed still gets a frame to act in. With --frames
      // given, the run goes on to its limit.
      if (script && frames < 0 && script->finished()) break;
    }
  }
  hl::Logf("{}: {} frames of '{}' ({:.2f} s of game time)", kTool, engine.time().frameCount,
           engine.activeScene().name(), engine.time().time);
  // A script cut off while waiting did not see what it waited for.
  if (auto waiting = script ? script->waitingOn() : std::nullopt)
    hl::LogErrorf("{}: the run ended after {} frames while {}", kTool, engine.time().frameCount, *waiting);
  // Headless runs are checks as much as play: like homelife-run, an error line fails them.
  if (code == 0 && !window && !allowErrors)
    if (const size_t errors = hl::LogCount(hl::LogLevel::Error); errors > 0) {
      // The count includes the line about a script cut off while waiting, because that is logged
      // first; such a headless run therefore fails as well.
      app::Problem(kTool, fmt::format("{} error line(s) written during the run; failing (--allow-errors "
                                      "accepts them)",
                                      errors));
      return app::kExitFailed;
    }
  return code;
}
