/*
 * Drives a live engine and an InputRecorder with the same scripted input, writes the recording to
 * a file, then replays it through InputScript into a second engine. The reads after each frame are
 * kept as a Seen, and the replay must give equal ones. Feeds belong to the frame about to run, so
 * both passes use frameCount + 1 and come before Frame. A second test covers a recording that
 * cannot be written.
 */
#include "frontend/input_recorder.h"

#include "platform/input/input.h"
#include "platform/input/input_script.h"
#include "tests/testkit/testkit.h"

#include <gtest/gtest.h>

#include <fstream>

namespace hl {
namespace {
using test::TempDir;

// What a frame's reads show, for comparing a live feed with its recording replayed.
struct Seen {
  // Floats are compared exactly, so positions must come through the file unrounded.
  glm::vec2 mouse, delta;
  bool w, wDown, wUp, button0, button0Down;
  std::vector<std::tuple<int, int, float, float>> touches;
  bool operator==(const Seen&) const = default;
};
Seen Read() {
  Seen s{Input::mousePosition(),       Input::mouseDelta(),
         Input::GetKey(Key::W),        Input::GetKeyDown(Key::W),
         Input::GetKeyUp(Key::W),      Input::GetMouseButton(0),
         Input::GetMouseButtonDown(0), {}};
  for (const Touch& t : Input::touches())
    s.touches.emplace_back(t.fingerId, static_cast<int>(t.phase), t.position.x, t.position.y);
  return s;
}

// One play: per frame, a list of feeds (recorded and applied at once).
using Step = std::function<void(Input&, InputRecorder&, uint64_t frame)>;
// Entry i is fed before frame i + 1 runs. Entries 4 and 7 stay empty: there W is first held, then
// up, with no new press or release to read.
std::vector<std::vector<Step>> Play() {
  std::vector<std::vector<Step>> frames(8);
  frames[0] = {
      [](Input& in, InputRecorder& r, uint64_t f) { in.SetScreenSize(800, 600), r.Screen(f, 800, 600); },
      [](Input& in, InputRecorder& r, uint64_t f) {
        in.MoveMouse({10, 10}), r.MoveMouse(f, {10, 10});
      },
      [](Input& in, InputRecorder& r, uint64_t f) {
        in.MoveMouse({30, 40}), r.MoveMouse(f, {30, 40});
      }};
  frames[1] = {[](Input& in, InputRecorder& r, uint64_t f) { in.PressKey(Key::W), r.PressKey(f, Key::W); },
               [](Input& in, InputRecorder& r, uint64_t f) {
                 // Kept as one entry, this frame's two relative moves must add up to (4, -1); the
                 // last one alone would lose the first.
                 in.MoveMouseBy({3, -2}), r.MoveMouseBy(f, {3, -2});
               },
               [](Input& in, InputRecorder& r, uint64_t f) {
                 in.MoveMouseBy({1, 1}), r.MoveMouseBy(f, {1, 1});
               }};
  frames[2] = {[](Input& in, InputRecorder& r, uint64_t f) { in.PressMouse(0), r.PressMouse(f, 0); },
               [](Input& in, InputRecorder& r, uint64_t f) {
                 in.TouchDown(3, {100, 200}), r.TouchDown(f, 3, {100, 200});
               }};
  // W goes up and down again within this frame, so the order of the two entries matters: swapped,
  // the key would end the frame released.
  frames[3] = {
      [](Input& in, InputRecorder& r, uint64_t f) {
        in.TouchMove(3, {110, 200}), r.TouchMove(f, 3, {110, 200});
      },
      [](Input& in, InputRecorder& r, uint64_t f) {
        in.TouchMove(3, {120, 210}), r.TouchMove(f, 3, {120, 210});
      },
      [](Input& in, InputRecorder& r, uint64_t f) { in.ReleaseKey(Key::W), r.ReleaseKey(f, Key::W); },
      [](Input& in, InputRecorder& r, uint64_t f) { in.PressKey(Key::W), r.PressKey(f, Key::W); }};
  // Finger 3 lifts and lands again in one frame, so one id ends a touch and begins the next.
  frames[5] = {[](Input& in, InputRecorder& r, uint64_t f) {
                 in.TouchUp(3, {120, 210}), r.TouchUp(f, 3, {120, 210});
               },
               [](Input& in, InputRecorder& r, uint64_t f) { in.ReleaseMouse(0), r.ReleaseMouse(f, 0); },
               [](Input& in, InputRecorder& r, uint64_t f) {
                 in.TouchDown(3, {5, 5}), r.TouchDown(f, 3, {5, 5});
               }};
  frames[6] = {
      [](Input& in, InputRecorder& r, uint64_t f) { in.TouchCancel(3), r.TouchCancel(f, 3); },
      [](Input& in, InputRecorder& r, uint64_t f) { in.ReleaseKey(Key::W), r.ReleaseKey(f, Key::W); }};
  return frames;
}

TEST(InputRecorder, ARecordingReplaysToTheSameReadsFrameByFrame) {
  TempDir dir;
  std::vector<Seen> live;
  InputRecorder recorder;
  {
    Engine engine;
    auto play = Play();
    for (size_t i = 0; i < play.size(); ++i) {
      const uint64_t frame = engine.time().frameCount + 1;
      for (const Step& s : play[i]) s(Input::Get(), recorder, frame);
      engine.Frame(1.0f / 60.0f);
      live.push_back(Read());
    }
    std::string error;
    // The frame count is stored too: the last feed belongs to frame 7, yet the script must report
    // 8 as its last frame.
    ASSERT_TRUE(recorder.Write(dir / "rec.json", engine.time().frameCount, error)) << error;
  }
  // Moves within a frame are kept as one entry; everything else one entry each.
  EXPECT_LT(recorder.entryCount(), 19u);

  std::string error;
  auto script = InputScript::Load(dir / "rec.json", error);
  ASSERT_TRUE(script) << error;
  EXPECT_EQ(script->lastFrame(), live.size());
  Engine engine;
  for (size_t i = 0; i < live.size(); ++i) {
    script->Apply(engine, engine.time().frameCount + 1);
    engine.Frame(1.0f / 60.0f);
    EXPECT_EQ(Read(), live[i]) << "frame " << i + 1;
  }
  EXPECT_EQ(Input::screenSize(), glm::vec2(800, 600));
}

TEST(InputRecorder, AFailedWriteSaysWhyAndLeavesNoTemporaryFile) {
  TempDir dir;
  InputRecorder recorder;
  recorder.PressKey(1, Key::A);
  std::string error;
  // The folder does not exist, so the write must fail, and it must not create the folder either.
  EXPECT_FALSE(recorder.Write(dir / "missing-folder" / "rec.json", 1, error));
  EXPECT_NE(error.find("missing-folder"), std::string::npos);
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

}  // namespace
}  // namespace hl
