#pragma once
// Writes what the player fed in as an input script (platform/input/README.md), so a play in
// the window can be replayed by homelife-run or homelife --headless. Each event is stamped
// with the frame that sees it; mouse moves within one frame keep only the last position
// (what the frame reads), relative moves add up, and a finger's moves within a frame keep
// its last place. The script ends with an entry at the last frame played, so a replay knows
// how long to run (a zero movement, so it counts as input but changes nothing).
#include "platform/input/key.h"

#include <glm/glm.hpp>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace hl {

class InputRecorder {
 public:
  void PressKey(uint64_t frame, Key key) { Add(frame, "press", std::string(KeyName(key))); }
  void ReleaseKey(uint64_t frame, Key key) { Add(frame, "release", std::string(KeyName(key))); }
  void PressMouse(uint64_t frame, int button) { Add(frame, "mouseDown", button); }
  void ReleaseMouse(uint64_t frame, int button) { Add(frame, "mouseUp", button); }
  void MoveMouse(uint64_t frame, glm::vec2 position);
  void MoveMouseBy(uint64_t frame, glm::vec2 delta);
  void Scroll(uint64_t frame, glm::vec2 notches);
  void TouchDown(uint64_t frame, int finger, glm::vec2 position) { Touch(frame, "down", finger, position); }
  void TouchMove(uint64_t frame, int finger, glm::vec2 position);
  void TouchUp(uint64_t frame, int finger, glm::vec2 position) { Touch(frame, "up", finger, position); }
  void TouchCancel(uint64_t frame, int finger);
  void Screen(uint64_t frame, int width, int height);
  void Mode(uint64_t frame, const std::string& mode) { Add(frame, "mode", mode); }
  // The touch-input kit's virtual axes and buttons, as scripts set them.
  void Axis(uint64_t frame, const std::string& name, float value) {
    Add(frame, "axis", Entry{{name, value}});
  }
  void ButtonDown(uint64_t frame, const std::string& name) { Add(frame, "buttonDown", name); }
  void ButtonUp(uint64_t frame, const std::string& name) { Add(frame, "buttonUp", name); }
  void Comment(uint64_t frame, const std::string& text) { Add(frame, "comment", text); }

  // The script so far, closed by an entry at `lastFrame`.
  nlohmann::ordered_json Script(uint64_t lastFrame) const;
  // Written whole to a temporary file and renamed over `file`; false with the reason.
  bool Write(const std::filesystem::path& file, uint64_t lastFrame, std::string& error) const;
  size_t entryCount() const { return entries_.size(); }

 private:
  using Entry = nlohmann::ordered_json;
  void Add(uint64_t frame, const char* key, Entry value);
  void Touch(uint64_t frame, const char* phase, int finger, glm::vec2 position);
  // The last entry when it is of this frame and holds only `key`; else null.
  Entry* LastOnly(uint64_t frame, const char* key);

  std::vector<Entry> entries_;
  glm::ivec2 screen_{0, 0};
};

}  // namespace hl
