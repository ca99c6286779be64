#pragma once
// The touch-input kit: virtual axes and buttons by name, fed by the on-screen stick and
// buttons (platform/ui/joystick.h, touch_button.h), by game code or by an input script.
// On a desktop the keyboard and mouse feed the same names as well: "Horizontal" (A/D,
// arrows), "Vertical" (W/S, arrows), "Mouse X", "Mouse Y", "Mouse ScrollWheel" add to the
// virtual values, Space presses "Jump" and Left Shift presses "Run". On a phone only the
// virtual controls count. The kit also passes on touches and a keyboard query.
//
// Button presses set before a frame's input step (between frames, or by the on-screen
// widgets, which run in that step) are seen in that frame; set later in the frame, in the next.
#include "platform/core/engine.h"
#include "platform/input/input.h"

#include <map>
#include <set>
#include <string>
#include <string_view>

namespace hl {

class TouchInput final : public EngineSystem {
 public:
  // Auto follows the application's mobile flag.
  enum class Mode { Auto, Desktop, Mobile };

  explicit TouchInput(Engine& engine);
  ~TouchInput() override;
  // The current engine's kit; throws std::logic_error when no engine exists.
  static TouchInput& Get();

  static void SetMode(Mode mode);
  static Mode mode();
  // Whether keyboard and mouse feed the axes and buttons now (Desktop, or Auto off mobile).
  static bool keyboardAndMouseActive();

  // An unknown name reads 0 / false and writes one error line (once per name).
  static float GetAxis(std::string_view name);
  static float GetAxisRaw(std::string_view name);
  // Only what the on-screen controls and game code set: the keyboard and mouse left out.
  static float GetVirtualAxis(std::string_view name);
  static bool GetButton(std::string_view name);
  static bool GetButtonDown(std::string_view name);
  static bool GetButtonUp(std::string_view name);

  // Setting an unknown name registers it. A value that is not finite is refused.
  static void SetAxis(std::string_view name, float value);
  static void SetAxisZero(std::string_view name) { SetAxis(name, 0.0f); }
  static void SetButtonDown(std::string_view name);
  static void SetButtonUp(std::string_view name);
  static void RegisterAxis(std::string_view name);
  static void RegisterButton(std::string_view name);
  static bool AxisExists(std::string_view name);
  static bool ButtonExists(std::string_view name);

  // Keyboard query and touches, as the engine's input has them.
  static bool GetKey(Key key) { return Input::GetKey(key); }
  static bool GetKeyDown(Key key) { return Input::GetKeyDown(key); }
  static bool GetKeyUp(Key key) { return Input::GetKeyUp(key); }
  static int touchCount() { return Input::touchCount(); }
  static Touch GetTouch(int index) { return Input::GetTouch(index); }
  static glm::vec2 mousePosition() { return Input::mousePosition(); }

  void OnFrameBegin() override;

 private:
  struct VirtualButton {
    bool pendingHeld = false, pressedSince = false, releasedSince = false;
    bool held = false, down = false, up = false;
  };
  static Key DesktopKey(std::string_view button);
  float Axis(std::string_view name, bool raw, bool withDevices = true);
  VirtualButton* FindButton(std::string_view name);
  void ReportOnce(const std::string& what);

  Engine& engine_;
  Mode mode_ = Mode::Auto;
  std::map<std::string, float, std::less<>> axes_;
  std::map<std::string, VirtualButton, std::less<>> buttons_;
  std::set<std::string, std::less<>> reported_;
};

}  // namespace hl
