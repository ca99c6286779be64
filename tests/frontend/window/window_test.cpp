// The game in its window, under xvfb-run with Mesa's llvmpipe: played with input scripts,
// its screenshots checked for what must be there, with tolerances rather than exact pixels.
#include "platform/camera/camera.h"
#include "platform/core/engine.h"
#include "platform/core/paths.h"
#include "platform/core/scene_object.h"
#include "platform/core/transform.h"
#include "platform/input/input.h"
#include "platform/scene/scene_manager.h"
#include "platform/ui/rect_transform.h"
#include "tests/testkit/testkit.h"

#include <gtest/gtest.h>
#include <stb_image.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>

namespace hl {
namespace {
using test::TempDir;

constexpr int kWidth = 1280, kHeight = 720;

struct RunResult {
  int code = -1;
  std::string out;  // stdout: the game's log
  std::string err;
};

std::string Quote(const std::string& s) { return "'" + s + "'"; }

// Runs homelife (in a virtual display unless `display` says otherwise) and collects its output.
RunResult Homelife(const std::string& args, const TempDir& dir, bool display = true,
                   const std::string& env = "", bool mute = true) {
  const std::string errFile = (dir / "stderr.txt").string();
  std::string cmd = env + " ";
  // Our own authority file: xvfb-run then makes no temporary folder of its own, whose removal
  // now and then fails and turns the game's exit code into its own.
  if (display)
    cmd += std::string(HL_XVFB_RUN) + " -a -f " + Quote((dir / "xauthority").string()) +
           " -s '-screen 0 1280x720x24' ";
  cmd += Quote(HL_HOMELIFE_BIN) + (mute ? " --mute " : " ") + args + " 2>" + Quote(errFile);
  RunResult r;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  std::array<char, 4096> buf;
  size_t n;
  while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) r.out.append(buf.data(), n);
  const int status = pclose(p);
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::ifstream e(errFile);
  std::stringstream ss;
  ss << e.rdbuf();
  r.err = ss.str();
  return r;
}

bool HaveXvfb() { return std::string(HL_XVFB_RUN).find("NOTFOUND") == std::string::npos && *HL_XVFB_RUN; }

#define REQUIRE_XVFB()                                                  \
  if (!HaveXvfb())                                                      \
  GTEST_SKIP() << "xvfb-run is not installed (HL_WITH_DISPLAY_TOOLS=1 " \
                  "scripts/install-deps)"

struct Picture {
  int width = 0, height = 0;
  std::vector<unsigned char> rgba;

  // Mean colour (0..255) of the square of half-size `r` around a point given in the game's
  // screen pixels (origin bottom-left).
  glm::vec3 Mean(glm::vec2 screen, int r = 4) const {
    glm::vec3 sum(0.0f);
    int n = 0;
    const int cx = static_cast<int>(screen.x), cy = height - 1 - static_cast<int>(screen.y);
    for (int y = cy - r; y <= cy + r; ++y)
      for (int x = cx - r; x <= cx + r; ++x) {
        if (x < 0 || y < 0 || x >= width || y >= height) continue;
        const unsigned char* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
        sum += glm::vec3(p[0], p[1], p[2]);
        ++n;
      }
    return n ? sum / static_cast<float>(n) : sum;
  }
  // Pixels inside a screen rectangle brighter than `luminance`: light text on a dark ground.
  int BrightPixels(const ScreenRect& rect, float luminance) const {
    int count = 0;
    for (int y = static_cast<int>(rect.y); y < static_cast<int>(rect.y + rect.height); ++y)
      for (int x = static_cast<int>(rect.x); x < static_cast<int>(rect.x + rect.width); ++x) {
        const int row = height - 1 - y;
        if (x < 0 || row < 0 || x >= width || row >= height) continue;
        const unsigned char* p = &rgba[(static_cast<size_t>(row) * width + x) * 4];
        if (0.3f * p[0] + 0.59f * p[1] + 0.11f * p[2] > luminance) ++count;
      }
    return count;
  }
  float LuminanceSpread() const {
    double sum = 0, sq = 0;
    const size_t n = rgba.size() / 4;
    for (size_t i = 0; i < n; ++i) {
      const double l = 0.3 * rgba[i * 4] + 0.59 * rgba[i * 4 + 1] + 0.11 * rgba[i * 4 + 2];
      sum += l;
      sq += l * l;
    }
    const double mean = sum / static_cast<double>(n);
    return static_cast<float>(std::sqrt(std::max(0.0, sq / static_cast<double>(n) - mean * mean)));
  }
};

Picture Load(const std::filesystem::path& file) {
  Picture p;
  int channels = 0;
  unsigned char* data = stbi_load(file.string().c_str(), &p.width, &p.height, &channels, 4);
  if (data) {
    p.rgba.assign(data, data + static_cast<size_t>(p.width) * p.height * 4);
    stbi_image_free(data);
  }
  return p;
}

bool Blue(glm::vec3 c) { return c.z > c.x + 60.0f && c.z > 120.0f; }

// Where things are on a 1280 × 720 screen, from the scene itself, so layout changes do not
// break the checks.
class Layout {
 public:
  explicit Layout(const std::string& scene, const std::filesystem::path& content = {},
                  glm::ivec2 screen = {kWidth, kHeight}) {
    if (!content.empty()) SetContentRoot(content);
    EngineOptions o;
    o.settingsFolder = dir_.path();
    engine_ = std::make_unique<Engine>(o);
    engine_->system<Input>()->SetScreenSize(screen.x, screen.y);
    loaded_ = SceneManager::Get().LoadScene(scene);
  }
  ~Layout() {
    engine_.reset();
    SetContentRoot(std::filesystem::path(HL_SOURCE_DIR) / "content");
  }
  bool loaded() const { return loaded_; }
  SceneObject* Find(const std::string& path) const {
    const auto slash = path.find('/');
    for (SceneObject* root : engine_->activeScene().roots()) {
      if (root->name() != path.substr(0, slash)) continue;
      if (slash == std::string::npos) return root;
      if (Transform* t = root->transform().Find(path.substr(slash + 1))) return &t->gameObject();
    }
    return nullptr;
  }
  ScreenRect Rect(const std::string& path) const {
    SceneObject* o = Find(path);
    EXPECT_NE(o, nullptr) << path;
    return o ? ScreenRectOf(*o) : ScreenRect{};
  }
  glm::vec2 OnScreen(glm::vec3 world) const { return glm::vec2(Camera::main()->WorldToScreenPoint(world)); }

 private:
  TempDir dir_;
  std::unique_ptr<Engine> engine_;
  bool loaded_ = false;
};

std::vector<std::string> GameLines(const std::string& log) {
  std::vector<std::string> lines;
  std::istringstream in(log);
  for (std::string l; std::getline(in, l);)
    if (l.rfind("homelife:", 0) != 0 && l.rfind("Renderer:", 0) != 0) lines.push_back(l);
  return lines;
}

std::map<std::string, std::string> Files(const std::filesystem::path& dir) {
  std::map<std::string, std::string> out;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) {
    if (!e.is_regular_file()) continue;
    std::ifstream in(e.path(), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    out[std::filesystem::relative(e.path(), dir).string()] = ss.str();
  }
  return out;
}

// Level 0 played through the window from the start of the gameplay scene to its claimed
// reward, in a small window at 30 frames a second (software GL's cost is per pixel and per
// frame), recorded; the recording replayed headless reaches the same log and saved settings.
TEST(Window, PlaysALevelWithItsHudAndResultPanelAndItsRecordingReplaysHeadlessToTheSameEnd) {
  REQUIRE_XVFB();
  TempDir dir;
  const std::string script = std::string(HL_WINDOW_TEST_DIR) + "/scripts/level0-to-result.json";
  const std::string recording = (dir / "recording.json").string();
  const std::string common = "--width 640 --height 360 --dt 0.0333333 --scene GamePlay --network up";
  // Frame 110 falls in the walk to the kitchen, with the level's controls up.
  RunResult played =
      Homelife(common + " --settings " + Quote((dir / "window").string()) + " --input " + Quote(script) +
                   " --record " + Quote(recording) + " --shot 110:" + Quote((dir / "hud.png").string()) +
                   " --screenshot " + Quote((dir / "result.png").string()),
               dir);
  ASSERT_EQ(played.code, 0) << played.out << played.err;
  EXPECT_NE(played.out.find("Morning Activity Completed"), std::string::npos) << played.out;

  Layout layout("GamePlay", {}, {640, 360});
  ASSERT_TRUE(layout.loaded());
  const Picture hud = Load(dir / "hud.png"), result = Load(dir / "result.png");
  ASSERT_EQ(hud.width, 640);
  ASSERT_EQ(hud.height, 360);

  // Not blank: the house is drawn in light and shade.
  EXPECT_GT(hud.LuminanceSpread(), 12.0f);
  // The controls group: the stick's knob is laid over its pale square, brighter than the
  // square's edge beside it.
  const ScreenRect stick = layout.Rect("HUD/Controls/WalkControls/Stick");
  const auto luminance = [](glm::vec3 c) { return 0.3f * c.x + 0.59f * c.y + 0.11f * c.z; };
  const glm::vec2 edge(stick.x + stick.width * 0.12f, stick.y + stick.height * 0.5f);
  EXPECT_GT(luminance(hud.Mean(layout.Rect("HUD/Controls/WalkControls/Stick/Knob").center(), 3)),
            luminance(hud.Mean(edge, 3)) + 15.0f);
  // The result panel: its button and its white title.
  const glm::vec2 next = layout.Rect("HUD/MissionCompletePanel/NextButton").center();
  EXPECT_TRUE(Blue(result.Mean(next)));
  EXPECT_FALSE(Blue(hud.Mean(next)));
  const ScreenRect title = layout.Rect("HUD/MissionCompletePanel/Title");
  EXPECT_GT(result.BrightPixels(title, 200.0f), hud.BrightPixels(title, 200.0f) + 100);

  // What was recorded is what came through the window: pointer events, not object names.
  std::ifstream in(recording);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find("\"mouseDown\""), std::string::npos);
  EXPECT_EQ(text.str().find("clickObject"), std::string::npos);
  RunResult replayed = Homelife(common + " --headless --settings " + Quote((dir / "headless").string()) +
                                    " --input " + Quote(recording),
                                dir, false);
  ASSERT_EQ(replayed.code, 0) << replayed.out << replayed.err;
  EXPECT_EQ(GameLines(played.out), GameLines(replayed.out));
  EXPECT_FALSE(Files(dir / "window").empty());
  EXPECT_EQ(Files(dir / "window"), Files(dir / "headless"));
}

TEST(Window, EmissionAndTheCrosshairGlowBrightenTheirObjectsAndCullDistancesHideFarLayers) {
  REQUIRE_XVFB();
  TempDir dir;
  const std::string content = std::string(HL_WINDOW_TEST_DIR) + "/content";
  RunResult r =
      Homelife("--content " + Quote(content) + " --scene Glow --settings " + Quote((dir / "s").string()) +
                   " --frames 2 --screenshot " + Quote((dir / "glow.png").string()),
               dir);
  ASSERT_EQ(r.code, 0) << r.out << r.err;
  const Picture glow = Load(dir / "glow.png");
  Layout layout("Glow", content);
  ASSERT_TRUE(layout.loaded());
  // The cubes' faces towards the eye (z = 3.5) and the far ones.
  const glm::vec3 plain = glow.Mean(layout.OnScreen({-1.2f, 1.0f, 3.5f}), 6);
  const glm::vec3 lit = glow.Mean(layout.OnScreen({1.2f, 1.0f, 3.5f}), 6);
  EXPECT_GT(lit.x, plain.x + 80.0f);
  EXPECT_GT(lit.y, plain.y + 40.0f);
  EXPECT_GT(lit.x, lit.z + 80.0f) << "the glow is orange";
  // The crosshair rests on the small cube in reach straight ahead: its green glow shows on it
  // alone, not on the cube that shares its material.
  const glm::vec3 aimed = glow.Mean(layout.OnScreen({0.0f, 1.0f, 1.8f}), 6);
  EXPECT_GT(aimed.y, plain.y + 60.0f) << "aimed " << aimed.x << "," << aimed.y << "," << aimed.z;
  EXPECT_GT(aimed.y, aimed.x + 60.0f);
  EXPECT_LT(std::abs(plain.y - plain.x), 20.0f) << "the material's other user stays grey";
  const glm::vec3 farDrawn = glow.Mean(layout.OnScreen({-8.0f, 9.0f, 37.5f}), 4);
  const glm::vec3 farCulled = glow.Mean(layout.OnScreen({8.0f, 9.0f, 37.5f}), 4);
  EXPECT_GT(farDrawn.x, farDrawn.z + 60.0f) << "a layer without a cull distance is drawn to the far plane";
  EXPECT_GT(farCulled.z, farCulled.x + 30.0f) << "layer 8 is culled beyond 20 m: sky shows";
}

bool Green(glm::vec3 c) { return c.y > c.x + 80.0f && c.y > c.z + 80.0f; }
bool Red(glm::vec3 c) { return c.x > c.y + 80.0f && c.x > c.z + 80.0f; }

// In touch mode the mouse is finger 0: held on the on-screen stick it walks the player into a
// trigger (which shows a green panel), and a tap on an on-screen button shows a red one. A small
// window: software GL's cost is per pixel.
TEST(Window, InTouchModeTheMouseWorksTheOnScreenStickAndButtons) {
  REQUIRE_XVFB();
  TempDir dir;
  const std::string content = std::string(HL_WINDOW_TEST_DIR) + "/content";
  RunResult r =
      Homelife("--touch --width 640 --height 360 --content " + Quote(content) + " --scene Touch --settings " +
                   Quote((dir / "s").string()) + " --input " + Quote(content + "/scripts/touch.json") +
                   " --frames 50 --shot 2:" + Quote((dir / "start.png").string()) + " --shot 30:" +
                   Quote((dir / "held.png").string()) + " --shot 50:" + Quote((dir / "end.png").string()),
               dir);
  ASSERT_EQ(r.code, 0) << r.out << r.err;
  Layout layout("Touch", content, {640, 360});
  ASSERT_TRUE(layout.loaded());
  const Picture start = Load(dir / "start.png"), held = Load(dir / "held.png"), end = Load(dir / "end.png");
  ASSERT_EQ(start.width, 640);
  const glm::vec2 walked = layout.Rect("HUD/Walked").center(), pressed = layout.Rect("HUD/Pressed").center();
  const glm::vec2 knobRest = layout.Rect("HUD/Stick/Knob").center(), pushed = knobRest + glm::vec2(0, 80);
  EXPECT_FALSE(Green(start.Mean(walked))) << "not there yet";
  EXPECT_FALSE(Red(held.Mean(pressed))) << "not tapped yet";
  // The knob follows the finger up and goes back when it lifts.
  EXPECT_GT(glm::length(held.Mean(pushed) - start.Mean(pushed)), 60.0f);
  EXPECT_LT(glm::length(end.Mean(knobRest) - start.Mean(knobRest)), 20.0f);
  EXPECT_TRUE(Green(held.Mean(walked)));
  EXPECT_TRUE(Green(end.Mean(walked)));
  EXPECT_TRUE(Red(end.Mean(pressed)));
}

size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// SDL's disk driver stands in for a sound card: what the mixer plays lands in a file.
TEST(Window, SoundReachesTheDeviceAnUnreadableClipIsSkippedAndNoDeviceIsNoError) {
  REQUIRE_XVFB();
  TempDir dir;
  const std::string content = std::string(HL_WINDOW_TEST_DIR) + "/content";
  const std::string args =
      "--width 160 --height 90 --content " + Quote(content) + " --scene Sound --frames 10";
  const std::filesystem::path out = dir / "out.raw";
  RunResult played = Homelife(args + " --settings " + Quote((dir / "a").string()), dir, true,
                              "SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=" + Quote(out.string()), false);
  ASSERT_EQ(played.code, 0) << played.err;
  EXPECT_EQ(Count(played.err, "broken.wav' could not be read"), 1u) << played.err;
  std::ifstream in(out, std::ios::binary);
  std::vector<char> samples((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const size_t loud =
      static_cast<size_t>(std::count_if(samples.begin(), samples.end(), [](char c) { return c != 0; }));
  EXPECT_GT(loud, samples.size() / 4) << "the looping tone is heard";

  RunResult silent = Homelife(args + " --settings " + Quote((dir / "b").string()), dir, true,
                              "SDL_AUDIODRIVER=no-such-driver", false);
  EXPECT_EQ(silent.code, 0) << silent.err;
  EXPECT_NE(silent.err.find("no sound"), std::string::npos) << silent.err;
}

TEST(Window, AMissingFontOrNoDisplayEndsWithAClearMessageAndItsOwnCode) {
  REQUIRE_XVFB();
  TempDir dir;
  RunResult font = Homelife("--scene GamePlay --frames 1 --settings " + Quote((dir / "s").string()) +
                                " --font /nonexistent/Font.ttf",
                            dir);
  EXPECT_EQ(font.code, 4) << font.err;
  EXPECT_NE(font.err.find("/nonexistent/Font.ttf"), std::string::npos) << font.err;

  RunResult none = Homelife("--scene GamePlay --frames 1 --settings " + Quote((dir / "s").string()), dir,
                            false, "DISPLAY=:4321 WAYLAND_DISPLAY=");
  EXPECT_EQ(none.code, 3) << none.err;
  EXPECT_NE(none.err.find("OpenGL ES 3.0"), std::string::npos) << none.err;
  EXPECT_NE(none.err.find("tried"), std::string::npos) << none.err;
}

}  // namespace
}  // namespace hl
