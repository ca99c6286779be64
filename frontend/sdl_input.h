#pragma once
// The window's input: SDL events fed into the engine's Input (keys, mouse, wheel, fingers
// with ids, positions in drawable pixels from the bottom-left), the touch mode in which the
// mouse acts as finger 0, pause on focus loss or minimising, and quitting on the window's
// close. What is fed can be recorded as an input script. ScriptEvents turns an input script
// into SDL events, so scripted play takes the same path as a player's.
#include "platform/input/input_script.h"
#include "platform/input/key.h"

#include <glm/glm.hpp>

#include <array>
#include <cstdint>

union SDL_Event;

namespace hl {

class Engine;
class Input;
class InputRecorder;
class Window;

// Which game key an SDL scancode is, and back; Key::None / 0 when there is none.
Key KeyFromScancode(int scancode);
int ScancodeFromKey(Key key);

class SdlInput {
 public:
  static constexpr int kMouseFinger = 0;  // the mouse's finger in touch mode

  SdlInput(Window& window, Engine& engine, InputRecorder* recorder);

  // Call before handing the events that precede `frame` (the frame that will see them).
  void BeginEvents(uint64_t frame);
  void Handle(const SDL_Event& event);
  // Applies the game's cursor lock and visibility to the window.
  void ApplyCursor();

  bool quitRequested() const { return quit_; }
  bool paused() const { return !focused_ || minimized_; }
  bool touchMode() const { return touchMode_; }
  void SetTouchMode(bool on);
  // F1 went down since the last call.
  bool TakeOverlayToggle();

  // The drawable size into the game's screen size (recorded when it changes).
  void SyncScreenSize();

 private:
  void Key(const SDL_Event& e, bool down);
  glm::vec2 ToPixels(float windowX, float windowY) const;
  int FingerSlot(int64_t touchId, int64_t fingerId, bool create);
  void UpdatePause(bool wasPaused);
  void ReleaseEverything();

  // Feeding and recording in one step.
  void PressKey(hl::Key k);
  void ReleaseKey(hl::Key k);
  void MoveMouse(glm::vec2 p);
  void MoveMouseBy(glm::vec2 d);
  void PressMouse(int b);
  void ReleaseMouse(int b);
  void TouchDown(int f, glm::vec2 p);
  void TouchMove(int f, glm::vec2 p);
  void TouchUp(int f, glm::vec2 p);

  Window& window_;
  Engine& engine_;
  Input& input_;
  InputRecorder* recorder_;
  uint64_t frame_ = 1;
  bool quit_ = false, focused_ = true, minimized_ = false;
  bool touchMode_ = false, mouseFingerDown_ = false;
  bool overlayToggle_ = false;
  bool mouseKnown_ = false;
  std::array<bool, static_cast<size_t>(kKeyCount)> keysHeld_{};
  std::array<bool, 3> buttonsHeld_{};
  struct Finger {
    bool used = false;
    int64_t touchId = 0, fingerId = 0;
    glm::vec2 position{0.0f};
  };
  std::array<Finger, 32> fingers_{};  // slot index + 1 is the game's finger id (0 is the mouse)
  glm::ivec2 screen_{0, 0};
};

// An input script's device actions as window events, pushed into SDL's queue.
// What reaches the touch-input kit directly (axes, buttons, its mode) is recorded here; the
// device events are recorded where the window hands them on.
class ScriptEvents final : public InputFeed {
 public:
  ScriptEvents(Window& window, InputRecorder* recorder) : window_(window), recorder_(recorder) {}
  // The frame the actions fed next are seen in.
  void SetFrame(uint64_t frame) { frame_ = frame; }
  void PressKey(hl::Key key) override;
  void ReleaseKey(hl::Key key) override;
  void MoveMouse(glm::vec2 position) override;
  void MoveMouseBy(glm::vec2 delta) override;
  void PressMouse(int button) override;
  void ReleaseMouse(int button) override;
  void Scroll(glm::vec2 notches) override;
  void TouchDown(int finger, glm::vec2 position) override;
  void TouchMove(int finger, glm::vec2 position) override;
  void TouchUp(int finger, glm::vec2 position) override;
  void TouchUp(int finger) override;
  void TouchCancel(int finger) override { TouchUp(finger); }
  void SetScreenSize(int width, int height) override;
  void SetAxis(const std::string& name, float value) override;
  void ButtonDown(const std::string& name) override;
  void ButtonUp(const std::string& name) override;
  void SetMode(TouchInput::Mode mode) override;

 private:
  glm::vec2 ToWindow(glm::vec2 pixels) const;
  void Finger(uint32_t type, int finger, glm::vec2 pixels);
  Window& window_;
  InputRecorder* recorder_;
  uint64_t frame_ = 1;
  glm::vec2 mouse_{0.0f};
  std::array<glm::vec2, 64> fingers_{};
};

}  // namespace hl
