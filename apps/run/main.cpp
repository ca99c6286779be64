// homelife-run SCENE: loads a scene headless, runs it at a fixed frame time for a number of
// frames (or until the game quits), optionally driven by an input script, printing the log.
// A run that wrote any error line fails unless --allow-errors is given; a script entry with
// "end" stops the run, and a run cut off while the script still waits fails. --watch prints what
// the player would see of some objects, on the frames where it changes.
#include "apps/common/app_cli.h"
#include "apps/common/run_setup.h"
#include "platform/ads/ad_service.h"
#include "platform/app/application.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/paths.h"
#include "platform/input/input_script.h"
#include "platform/scene/scene_manager.h"
#include "platform/ui/object_watch.h"

#include <fmt/format.h>

#include <cstdio>
#include <optional>

namespace {
constexpr const char* kTool = "homelife-run";
}

int main(int argc, char** argv) {
  namespace app = hl::app;
  CLI::App cli{"Runs a homelife scene headless and prints its log (stdout; warnings and errors on stderr).",
               kTool};
  std::string scene;
  int frames = 600;
  float dt = 1.0f / 60.0f;
  std::string settings, input, network, content, ads;
  bool mobile = false, allowErrors = false;
  std::vector<std::string> watch;
  cli.add_option("scene", scene, "Scene name (any letter case), e.g. GamePlay")->required();
  cli.add_option("-n,--frames", frames,
                 "Frames to run (stops earlier when the game quits or the input script ends)")
      ->check(app::WholeNumber(0, 100000000));
  cli.add_option("--dt", dt, "Fixed frame time in seconds")->check(app::NumberIn(0.0001, 1));
  cli.add_option("--settings", settings, "Settings folder (default: the user's data folder)");
  cli.add_option("--input", input, "Input script (JSON)")->check(CLI::ExistingFile);
  cli.add_option("--network", network, "Network reachability: up or down (default: probe)")
      ->check(CLI::IsMember({"up", "down"}));
  cli.add_option("--content", content, "Content folder (default: found from the executable's folder)")
      ->check(CLI::ExistingDirectory);
  cli.add_option("--ads", ads,
                 "Ad configuration laid over the shipped one (content/ads/networks.json), e.g. "
                 "content/ads/overrides/no-network-ready.json")
      ->check(CLI::ExistingFile);
  cli.add_flag("--mobile", mobile, "Behave as on a phone (touch controls)");
  cli.add_flag("--allow-errors", allowErrors, "Exit 0 even when error lines were written");
  cli.add_option("--watch", watch,
                 "Objects (names or paths, as in input scripts) whose active state, label texts, "
                 "canvas-group alpha and world position are printed on the frames where they change");
  app::Describe(cli);
  if (const int code = app::Parse(cli, argc, argv); code >= 0) return code;

  std::optional<hl::InputScript> script;
  if (const int code = app::FindContentAndLoadScript(kTool, content, input, script); code >= 0) return code;

  hl::EngineOptions options;
  if (!settings.empty()) options.settingsFolder = settings;
  hl::Engine engine(options);
  engine.application().setMobilePlatform(mobile);
  if (!network.empty()) engine.application().overrideReachability(hl::ParseNetworkReachability(network));
  if (!ads.empty()) {
    hl::AdService& service = hl::AdService::Get();
    service.setOverrideFile(ads);
    if (!service.EnsureConfigured()) {
      app::Problem(kTool, fmt::format("the ad configuration '{}' did not load", ads));
      return app::kExitFailed;
    }
  }

  if (!hl::SceneManager::Get().LoadScene(scene)) {
    app::Problem(kTool, fmt::format("scene '{}' did not load", scene));
    return app::kExitFailed;
  }
  std::optional<hl::ObjectWatch> watcher;
  if (!watch.empty()) watcher.emplace(watch);
  std::vector<std::string> changes;
  int ran = 0;
  for (; ran < frames && !engine.application().quitRequested(); ++ran) {
    if (script) script->Apply(engine, engine.time().frameCount + 1);
    if (script && script->ended()) break;
    engine.Frame(dt);
    if (!watcher) continue;
    watcher->Sample(engine.time().frameCount, changes);
    for (const std::string& line : changes) std::printf("%s\n", line.c_str());
    changes.clear();
  }
  hl::Logf("{}: {} frames of '{}' ({:.2f} s of game time)", kTool, ran, engine.activeScene().name(),
           engine.time().time);
  // A script cut off while waiting did not see what it waited for.
  if (auto waiting = script ? script->waitingOn() : std::nullopt)
    hl::LogErrorf("{}: the run ended after {} frames while {}", kTool, ran, *waiting);
  if (const size_t errors = hl::LogCount(hl::LogLevel::Error); errors > 0 && !allowErrors) {
    app::Problem(kTool, fmt::format("{} error line(s) written during the run; failing (--allow-errors "
                                    "accepts them)",
                                    errors));
    return app::kExitFailed;
  }
  return app::kExitOk;
}
