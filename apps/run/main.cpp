// homelife-run SCENE: loads a scene headless, runs it at a fixed frame time for a number of
// frames (or until the game quits), optionally driven by an input script, printing the log.
#include "platform/app/application.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/paths.h"
#include "platform/input/input_script.h"
#include "platform/scene/scene_manager.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <optional>

int main(int argc, char** argv) {
  CLI::App cli{"Runs a homelife scene headless and prints its log."};
  std::string scene;
  int frames = 600;
  float dt = 1.0f / 60.0f;
  std::string settings, input, network, content;
  bool mobile = false;
  cli.add_option("scene", scene, "Scene name (any letter case), e.g. GamePlay")->required();
  cli.add_option("-n,--frames", frames, "Frames to run (stops earlier when the game quits)")
      ->check(CLI::NonNegativeNumber);
  cli.add_option("--dt", dt, "Fixed frame time in seconds")->check(CLI::Range(0.0001f, 1.0f));
  cli.add_option("--settings", settings, "Settings folder (default: the user's data folder)");
  cli.add_option("--input", input, "Input script (JSON)");
  cli.add_option("--network", network, "Network reachability: up or down (default: probe)")
      ->check(CLI::IsMember({"up", "down"}));
  cli.add_option("--content", content, "Content folder (default: the game's content/)");
  cli.add_flag("--mobile", mobile, "Behave as on a phone (touch controls)");
  CLI11_PARSE(cli, argc, argv);

  if (!content.empty()) hl::SetContentRoot(content);
  std::optional<hl::InputScript> script;
  if (!input.empty()) {
    std::string error;
    script = hl::InputScript::Load(input, error);
    if (!script) {
      std::fprintf(stderr, "homelife-run: %s\n", error.c_str());
      return 2;
    }
  }

  hl::EngineOptions options;
  if (!settings.empty()) options.settingsFolder = settings;
  hl::Engine engine(options);
  engine.application().setMobilePlatform(mobile);
  if (!network.empty()) engine.application().overrideReachability(hl::ParseNetworkReachability(network));

  if (!hl::SceneManager::Get().LoadScene(scene)) {
    std::fprintf(stderr, "homelife-run: scene '%s' did not load\n", scene.c_str());
    return 1;
  }
  int ran = 0;
  for (; ran < frames && !engine.application().quitRequested(); ++ran) {
    if (script) script->Apply(engine, engine.time().frameCount + 1);
    engine.Frame(dt);
  }
  hl::Logf("homelife-run: {} frames of '{}' ({:.2f} s of game time)", ran, engine.activeScene().name(),
           engine.time().time);
  return 0;
}
