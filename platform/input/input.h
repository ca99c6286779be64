#pragma once
// Keyboard, mouse, cursor and touches as the game reads them. The frontend (or an input script)
// feeds events between frames; each frame begins by turning what was fed into this frame's
// state: held keys and buttons, what went down or up since the last frame, mouse movement and
// scroll, and one phase per touch. Reads are static and go to the current engine's Input.
// Screen positions are pixels with the origin at the bottom-left corner, y up.
#include "platform/core/engine.h"
#include "platform/input/key.h"

#include <glm/glm.hpp>

#include <bitset>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace hl {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };
enum class CursorLockMode { None, Locked, Confined };

struct Touch {
  int fingerId = 0;
  glm::vec2 position{0.0f};
  glm::vec2 deltaPosition{0.0f};  // since the last frame; 0 in the frame it began
  TouchPhase phase = TouchPhase::Began;
};

const char* TouchPhaseName(TouchPhase phase);

class Input final : public EngineSystem {
 public:
  static constexpr int kMouseButtons = 3;  // 0 primary, 1 secondary, 2 middle
  static constexpr float kMouseAxisPerPixel = 0.1f;
  static constexpr float kScrollAxisPerNotch = 0.1f;
  static constexpr int kMaxTouches = 32;  // fingers down at once; more are refused
  static constexpr int kDefaultScreenWidth = 1280;
  static constexpr int kDefaultScreenHeight = 720;
  // Easing of the keyboard axes in GetAxis, in units per second.
  static constexpr float kKeyAxisSensitivity = 3.0f;
  static constexpr float kKeyAxisGravity = 3.0f;

  explicit Input(Engine& engine);
  ~Input() override;
  // The current engine's input; throws std::logic_error when no engine exists.
  static Input& Get();

  // ---- this frame ----------------------------------------------------------------------------
  static bool GetKey(Key key);
  static bool GetKeyDown(Key key);
  static bool GetKeyUp(Key key);
  // By name; an unknown name reads false and writes one error line (once per name).
  static bool GetKey(std::string_view name);
  static bool GetKeyDown(std::string_view name);
  static bool GetKeyUp(std::string_view name);
  static bool anyKey();      // a key or mouse button held
  static bool anyKeyDown();  // a key or mouse button went down this frame

  static bool GetMouseButton(int button);
  static bool GetMouseButtonDown(int button);
  static bool GetMouseButtonUp(int button);
  static glm::vec2 mousePosition();
  static glm::vec2 mouseDelta();        // pixels since the last frame
  static glm::vec2 mouseScrollDelta();  // notches this frame; y > 0 scrolls up

  // "Mouse X" / "Mouse Y": mouse movement × 0.1 per pixel; "Mouse ScrollWheel": 0.1 per notch;
  // "Horizontal" (A/D, left/right) and "Vertical" (S/W, down/up): -1..1, eased towards the
  // keys in GetAxis (snapping to 0 on reversal), exactly -1/0/1 in GetAxisRaw. An unknown
  // name reads 0 and writes one error line (once per name).
  static float GetAxis(std::string_view name);
  static float GetAxisRaw(std::string_view name);
  static bool IsAxisName(std::string_view name);

  // Touches of this frame, in the order their fingers went down.
  static int touchCount();
  // Out of range: an error line and a default touch.
  static Touch GetTouch(int index);
  static const std::vector<Touch>& touches();
  // The touch of a finger this frame, or null.
  static const Touch* FindTouch(int fingerId);

  static int screenWidth();
  static int screenHeight();
  static glm::vec2 screenSize();

  // The cursor state the frontend applies; input itself is unaffected.
  static CursorLockMode cursorLockState();
  static void SetCursorLockState(CursorLockMode mode);
  static bool cursorVisible();
  static void SetCursorVisible(bool visible);

  // ---- feeding: seen from the start of the next frame -------------------------------------
  void PressKey(Key key);
  void ReleaseKey(Key key);
  void PressMouse(int button);
  void ReleaseMouse(int button);
  void MoveMouse(glm::vec2 position);
  // Relative movement that leaves the position as it is (a locked cursor).
  void MoveMouseBy(glm::vec2 delta);
  void Scroll(glm::vec2 notches);
  void Scroll(float notches) { Scroll(glm::vec2(0.0f, notches)); }
  void TouchDown(int fingerId, glm::vec2 position);
  void TouchMove(int fingerId, glm::vec2 position);
  void TouchUp(int fingerId, glm::vec2 position);
  void TouchUp(int fingerId);  // where it last was
  void TouchCancel(int fingerId);
  // Focus lost: every key and button is released and every finger cancelled.
  void ReleaseAll();
  // Takes effect at once (layout reads it); sizes below 1 are refused with an error line.
  void SetScreenSize(int width, int height);

  void OnFrameBegin() override;

 private:
  struct Contact {
    int fingerId = 0;
    glm::vec2 position{0.0f};
    glm::vec2 lastFramePosition{0.0f};
    bool lifted = false;
    bool canceled = false;
    bool began = false;     // its Began phase has been shown
    bool finished = false;  // its Ended/Canceled phase has been shown
  };
  Contact* LiveContact(int fingerId);
  float KeyAxisRaw(bool axisX) const;
  bool KeyHeld(Key key) const;
  bool KeyDown(Key key) const;
  bool KeyUp(Key key) const;
  bool NameToKey(std::string_view name, Key& key);
  void ReportOnce(const std::string& what);
  static bool ValidKey(Key key);
  bool ValidButton(int button, const char* what) const;

  Engine& engine_;
  std::bitset<kKeyCount> pendingKeys_, keysPressedSince_, keysReleasedSince_;
  std::bitset<kKeyCount> keys_, keysDown_, keysUp_;
  std::bitset<kMouseButtons> pendingButtons_, buttonsPressedSince_, buttonsReleasedSince_;
  std::bitset<kMouseButtons> buttons_, buttonsDown_, buttonsUp_;
  glm::vec2 pendingMouse_{0.0f}, pendingMouseDelta_{0.0f}, pendingScroll_{0.0f};
  glm::vec2 mouse_{0.0f}, mouseDelta_{0.0f}, scroll_{0.0f};
  float easedAxis_[2] = {0.0f, 0.0f};  // Horizontal, Vertical
  std::vector<Contact> contacts_;
  std::vector<Touch> touches_;
  int screenWidth_ = kDefaultScreenWidth;
  int screenHeight_ = kDefaultScreenHeight;
  CursorLockMode lockMode_ = CursorLockMode::None;
  bool cursorVisible_ = true;
  std::set<std::string, std::less<>> reported_;
};

}  // namespace hl
