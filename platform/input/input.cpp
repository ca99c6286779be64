/*
 * Turns key, mouse and touch events that arrive at any moment into a state that holds still for a
 * whole frame. The feeding methods write pending state and a list of contacts; OnFrameBegin moves
 * these into the frame's fields, and the static reads answer from there through the registered
 * instance. An event fed after OnFrameBegin is therefore seen from the next frame on, while the
 * screen size and cursor settings change at once. Bad arguments are logged and then ignored or
 * answered with a neutral value, but a read with no instance throws.
 */
#include "platform/input/input.h"

#include "platform/core/log.h"
#include "platform/math/math.h"

#include <cmath>
#include <stdexcept>

namespace hl {

HL_ENGINE_SYSTEM(Input, 0);

namespace {
// The instance behind the static reads, not owned here.
Input* g_input = nullptr;

}  // namespace

const char* TouchPhaseName(TouchPhase phase) {
  switch (phase) {
    case TouchPhase::Began:
      return "Began";
    case TouchPhase::Moved:
      return "Moved";
    case TouchPhase::Stationary:
      return "Stationary";
    case TouchPhase::Ended:
      return "Ended";
    case TouchPhase::Canceled:
      return "Canceled";
  }
  // Reached by a value outside the enumerators above, such as a cast integer.
  return "?";
}

// The newest instance takes over the static reads, even while an older one is alive.
Input::Input(Engine& engine) : engine_(engine) { g_input = this; }

Input::~Input() {
  // When a newer instance has registered itself, destroying the older one must leave it in place.
  if (g_input == this) g_input = nullptr;
}

Input& Input::Get() {
  if (!g_input) throw std::logic_error("input read with no Engine");
  return *g_input;
}

// Logs a message the first time it is seen, for mistakes that would otherwise repeat with each
// poll. The size is checked before the insert, so the set stops at 257 messages; after that even a
// new message is dropped.
void Input::ReportOnce(const std::string& what) {
  if (reported_.size() > 256) return;  // a runaway caller must not grow this forever
  if (reported_.insert(what).second) LogError(what);
}

// Key value 0 is refused along with those out of range, so a key that passes can index the key
// sets.
bool Input::ValidKey(Key key) {
  int k = static_cast<int>(key);
  return k > 0 && k < kKeyCount;
}

// `what` is the caller's name for the message. Unlike ReportOnce, this logs on every bad call.
bool Input::ValidButton(int button, const char* what) const {
  if (button >= 0 && button < kMouseButtons) return true;
  LogErrorf("Input.{}: mouse button {} does not exist (0..{})", what, button, kMouseButtons - 1);
  return false;
}

// ---- frame --------------------------------------------------------------------------------

void Input::OnFrameBegin() {
  // Held state is copied and carries on; the down and up marks are handed over and cleared, so
  // each lasts one frame. A key tapped and let go between two frames reads as down and up in the
  // same frame, though not as held.
  keys_ = pendingKeys_;
  keysDown_ = keysPressedSince_;
  keysUp_ = keysReleasedSince_;
  keysPressedSince_.reset();
  keysReleasedSince_.reset();

  buttons_ = pendingButtons_;
  buttonsDown_ = buttonsPressedSince_;
  buttonsUp_ = buttonsReleasedSince_;
  buttonsPressedSince_.reset();
  buttonsReleasedSince_.reset();

  mouse_ = pendingMouse_;
  // Movement and scroll are sums since the last frame and start again at zero; the position stays.
  mouseDelta_ = pendingMouseDelta_;
  scroll_ = pendingScroll_;
  pendingMouseDelta_ = glm::vec2(0.0f);
  pendingScroll_ = glm::vec2(0.0f);

  // Keyboard axes ease towards the keys held, in unscaled time so a paused game still reads them.
  const float dt = engine_.time().unscaledDeltaTime;
  // Index 0 is the horizontal axis, 1 the vertical; GetAxis relies on this order.
  for (int a = 0; a < 2; ++a) {
    float target = KeyAxisRaw(a == 0);
    float& v = easedAxis_[a];
    // With v at 0.6 and the target at -1 the product is negative, so v drops to 0 and the next
    // line already moves it towards -1 in this frame.
    if (target != 0.0f && v * target < 0.0f) v = 0.0f;  // reversing snaps through zero
    // The gravity rate applies when no key is held and also when opposite keys cancel out.
    v = MoveTowards(v, target, (target != 0.0f ? kKeyAxisSensitivity : kKeyAxisGravity) * dt);
  }

  // Touches: a finger shows Began in its first frame, then Moved or Stationary, then Ended (or
  // Canceled) in the frame it lifted, and is gone the frame after. A finger that went down and
  // up between two frames still shows Began, then Ended in the next frame.
  touches_.clear();
  // Contacts finished last frame go first, which frees their finger id for a waiting contact in
  // the loop below.
  std::erase_if(contacts_, [](const Contact& c) { return c.finished; });
  for (Contact& c : contacts_) {
    // Contacts are in order of arrival, so the older touch of a finger is shown first. Down, up,
    // down between two frames gives Began, then Ended, then Began for the second contact, which
    // keeps began false while it waits.
    bool shown = false;
    for (const Touch& t : touches_) shown = shown || t.fingerId == c.fingerId;
    if (shown) continue;  // the same finger down again waits until its last touch has ended
    Touch t;
    t.fingerId = c.fingerId;
    t.position = c.position;
    // A lift that has already happened is not looked at here; the flag stays set and ends the
    // touch in the next frame.
    if (!c.began) {
      c.began = true;
      t.phase = TouchPhase::Began;
    } else {
      // Measured from the position shown last frame, so several moves in between count as one, and
      // a lift includes the movement up to it.
      t.deltaPosition = c.position - c.lastFramePosition;
      if (c.lifted) {
        t.phase = c.canceled ? TouchPhase::Canceled : TouchPhase::Ended;
        c.finished = true;
      } else {
        // An exact comparison: the smallest change counts as Moved.
        t.phase = t.deltaPosition == glm::vec2(0.0f) ? TouchPhase::Stationary : TouchPhase::Moved;
      }
    }
    c.lastFramePosition = c.position;
    touches_.push_back(t);
  }
}

// ---- reads --------------------------------------------------------------------------------

bool Input::KeyHeld(Key key) const { return ValidKey(key) && keys_[static_cast<size_t>(key)]; }
bool Input::KeyDown(Key key) const { return ValidKey(key) && keysDown_[static_cast<size_t>(key)]; }
bool Input::KeyUp(Key key) const { return ValidKey(key) && keysUp_[static_cast<size_t>(key)]; }

// Leaves key unset when the name is unknown, so callers must test the result before using it.
bool Input::NameToKey(std::string_view name, Key& key) {
  if (auto k = KeyFromName(name)) {
    key = *k;
    return true;
  }
  ReportOnce("Input: no key is named \"" + std::string(name) + "\"");
  return false;
}

bool Input::GetKey(Key key) { return Get().KeyHeld(key); }
bool Input::GetKeyDown(Key key) { return Get().KeyDown(key); }
bool Input::GetKeyUp(Key key) { return Get().KeyUp(key); }

bool Input::GetKey(std::string_view name) {
  Key k;
  // k has no value until NameToKey succeeds, so the order of the operands matters.
  return Get().NameToKey(name, k) && GetKey(k);
}
bool Input::GetKeyDown(std::string_view name) {
  Key k;
  return Get().NameToKey(name, k) && GetKeyDown(k);
}
bool Input::GetKeyUp(std::string_view name) {
  Key k;
  return Get().NameToKey(name, k) && GetKeyUp(k);
}

// Counts mouse buttons as well as keys, but not touches.
bool Input::anyKey() {
  Input& in = Get();
  return in.keys_.any() || in.buttons_.any();
}
bool Input::anyKeyDown() {
  Input& in = Get();
  return in.keysDown_.any() || in.buttonsDown_.any();
}

bool Input::GetMouseButton(int button) {
  Input& in = Get();
  return in.ValidButton(button, "GetMouseButton") && in.buttons_[static_cast<size_t>(button)];
}
bool Input::GetMouseButtonDown(int button) {
  Input& in = Get();
  return in.ValidButton(button, "GetMouseButtonDown") && in.buttonsDown_[static_cast<size_t>(button)];
}
bool Input::GetMouseButtonUp(int button) {
  Input& in = Get();
  return in.ValidButton(button, "GetMouseButtonUp") && in.buttonsUp_[static_cast<size_t>(button)];
}

glm::vec2 Input::mousePosition() { return Get().mouse_; }
glm::vec2 Input::mouseDelta() { return Get().mouseDelta_; }
glm::vec2 Input::mouseScrollDelta() { return Get().scroll_; }

// Gives -1, 0 or 1: both keys of one direction count once, and opposite directions cancel to 0.
float Input::KeyAxisRaw(bool axisX) const {
  float v = 0.0f;
  if (axisX) {
    if (KeyHeld(Key::D) || KeyHeld(Key::RightArrow)) v += 1.0f;
    if (KeyHeld(Key::A) || KeyHeld(Key::LeftArrow)) v -= 1.0f;
  } else {
    if (KeyHeld(Key::W) || KeyHeld(Key::UpArrow)) v += 1.0f;
    if (KeyHeld(Key::S) || KeyHeld(Key::DownArrow)) v -= 1.0f;
  }
  return v;
}

// Holds the same names as GetAxisRaw handles; a new axis has to be added to both.
bool Input::IsAxisName(std::string_view name) {
  return name == "Mouse X" || name == "Mouse Y" || name == "Mouse ScrollWheel" || name == "Horizontal" ||
         name == "Vertical";
}

float Input::GetAxisRaw(std::string_view name) {
  Input& in = Get();
  if (name == "Mouse X") return in.mouseDelta_.x * kMouseAxisPerPixel;
  if (name == "Mouse Y") return in.mouseDelta_.y * kMouseAxisPerPixel;
  if (name == "Mouse ScrollWheel") return in.scroll_.y * kScrollAxisPerNotch;
  if (name == "Horizontal") return in.KeyAxisRaw(true);
  if (name == "Vertical") return in.KeyAxisRaw(false);
  in.ReportOnce("Input: no axis is named \"" + std::string(name) + "\"");
  return 0.0f;
}

// Just the two keyboard axes are eased. Other names, unknown ones included, go to GetAxisRaw and
// its error report.
float Input::GetAxis(std::string_view name) {
  Input& in = Get();
  if (name == "Horizontal") return in.easedAxis_[0];
  if (name == "Vertical") return in.easedAxis_[1];
  return GetAxisRaw(name);
}

int Input::touchCount() { return static_cast<int>(Get().touches_.size()); }

// Returns a copy; a bad index is logged on each call and gives a default Touch.
Touch Input::GetTouch(int index) {
  Input& in = Get();
  if (index < 0 || index >= static_cast<int>(in.touches_.size())) {
    LogErrorf("Input.GetTouch: index {} is out of range (touch count {})", index, in.touches_.size());
    return Touch{};
  }
  return in.touches_[static_cast<size_t>(index)];
}

// The list is rebuilt by OnFrameBegin, so references to its elements must not be kept past the
// frame.
const std::vector<Touch>& Input::touches() { return Get().touches_; }

// A finger has at most one touch per frame, so the first match is the one. The pointer lasts until
// the next OnFrameBegin; null means the finger has no touch this frame.
const Touch* Input::FindTouch(int fingerId) {
  for (const Touch& t : Get().touches_)
    if (t.fingerId == fingerId) return &t;
  return nullptr;
}

int Input::screenWidth() { return Get().screenWidth_; }
int Input::screenHeight() { return Get().screenHeight_; }
glm::vec2 Input::screenSize() {
  Input& in = Get();
  return {static_cast<float>(in.screenWidth_), static_cast<float>(in.screenHeight_)};
}

CursorLockMode Input::cursorLockState() { return Get().lockMode_; }
void Input::SetCursorLockState(CursorLockMode mode) { Get().lockMode_ = mode; }
bool Input::cursorVisible() { return Get().cursorVisible_; }
void Input::SetCursorVisible(bool visible) { Get().cursorVisible_ = visible; }

// ---- feeding ------------------------------------------------------------------------------

void Input::PressKey(Key key) {
  if (!ValidKey(key)) return LogErrorf("Input.PressKey: key {} does not exist", static_cast<int>(key));
  size_t k = static_cast<size_t>(key);
  if (pendingKeys_[k]) return;  // auto-repeat is not a new press
  pendingKeys_[k] = true;
  // Kept apart from the held state so that a release before the next frame does not lose the
  // press.
  keysPressedSince_[k] = true;
}

void Input::ReleaseKey(Key key) {
  if (!ValidKey(key)) return LogErrorf("Input.ReleaseKey: key {} does not exist", static_cast<int>(key));
  size_t k = static_cast<size_t>(key);
  // Releasing a key that is not held leaves no up mark; ReleaseAll depends on this when it goes
  // through all keys.
  if (!pendingKeys_[k]) return;
  pendingKeys_[k] = false;
  keysReleasedSince_[k] = true;
}

void Input::PressMouse(int button) {
  if (!ValidButton(button, "PressMouse")) return;
  size_t b = static_cast<size_t>(button);
  if (pendingButtons_[b]) return;
  pendingButtons_[b] = true;
  buttonsPressedSince_[b] = true;
}

void Input::ReleaseMouse(int button) {
  if (!ValidButton(button, "ReleaseMouse")) return;
  size_t b = static_cast<size_t>(button);
  if (!pendingButtons_[b]) return;
  pendingButtons_[b] = false;
  buttonsReleasedSince_[b] = true;
}

void Input::MoveMouse(glm::vec2 position) {
  // A NaN let in here would spoil the summed delta and the next difference too.
  if (!IsFinite(position)) return LogError("Input.MoveMouse: the position is not a finite number");
  // Steps add up: from x 10 to 15 to 12 gives 5 - 3 = 2 for the frame.
  pendingMouseDelta_ += position - pendingMouse_;
  pendingMouse_ = position;
}

// Adds movement without changing the pointer's position.
void Input::MoveMouseBy(glm::vec2 delta) {
  if (!IsFinite(delta)) return LogError("Input.MoveMouseBy: the movement is not a finite number");
  pendingMouseDelta_ += delta;
}

void Input::Scroll(glm::vec2 notches) {
  if (!IsFinite(notches)) return LogError("Input.Scroll: the amount is not a finite number");
  pendingScroll_ += notches;
}

// Finds the finger's contact that is still down, passing over lifted ones waiting to be shown.
// TouchDown keeps it to one per finger. The pointer must be used before contacts_ changes.
Input::Contact* Input::LiveContact(int fingerId) {
  for (auto it = contacts_.rbegin(); it != contacts_.rend(); ++it)
    if (it->fingerId == fingerId && !it->lifted) return &*it;
  return nullptr;
}

void Input::TouchDown(int fingerId, glm::vec2 position) {
  if (!IsFinite(position))
    return LogErrorf("Input.TouchDown: finger {} has a position that is not finite", fingerId);
  if (Contact* c = LiveContact(fingerId)) {
    LogWarningf("Input.TouchDown: finger {} is already down; taken as a move", fingerId);
    c->position = position;
    return;
  }
  int live = 0;
  for (const Contact& c : contacts_) live += c.lifted ? 0 : 1;
  // The first limit counts fingers now down; the second also counts lifted contacts, so quick taps
  // with no frame in between cannot grow the list without end.
  if (live >= kMaxTouches || contacts_.size() >= 2 * kMaxTouches)
    return LogWarningf("Input.TouchDown: more than {} fingers; finger {} is ignored", kMaxTouches, fingerId);
  Contact c;
  c.fingerId = fingerId;
  c.position = position;
  c.lastFramePosition = position;
  contacts_.push_back(c);
}

void Input::TouchMove(int fingerId, glm::vec2 position) {
  if (!IsFinite(position))
    return LogErrorf("Input.TouchMove: finger {} has a position that is not finite", fingerId);
  Contact* c = LiveContact(fingerId);
  if (!c) return LogWarningf("Input.TouchMove: finger {} is not down", fingerId);
  c->position = position;
}

void Input::TouchUp(int fingerId, glm::vec2 position) {
  if (!IsFinite(position))
    return LogErrorf("Input.TouchUp: finger {} has a position that is not finite", fingerId);
  Contact* c = LiveContact(fingerId);
  if (!c) return LogWarningf("Input.TouchUp: finger {} is not down", fingerId);
  c->position = position;
  c->lifted = true;
}

// Lifts the finger at its last known position.
void Input::TouchUp(int fingerId) {
  Contact* c = LiveContact(fingerId);
  if (!c) return LogWarningf("Input.TouchUp: finger {} is not down", fingerId);
  c->lifted = true;
}

void Input::TouchCancel(int fingerId) {
  Contact* c = LiveContact(fingerId);
  if (!c) return LogWarningf("Input.TouchCancel: finger {} is not down", fingerId);
  c->lifted = true;
  // Makes OnFrameBegin report Canceled instead of Ended.
  c->canceled = true;
}

void Input::ReleaseAll() {
  // Starts at 1 because ReleaseKey would log an error for key 0.
  for (int k = 1; k < kKeyCount; ++k) ReleaseKey(static_cast<Key>(k));
  for (int b = 0; b < kMouseButtons; ++b) ReleaseMouse(b);
  // Fingers still down end as Canceled; those already lifted keep the ending they had.
  for (Contact& c : contacts_)
    if (!c.lifted) c.lifted = c.canceled = true;
}

void Input::SetScreenSize(int width, int height) {
  // One bad dimension rejects the pair, so the old size is kept whole.
  if (width < 1 || height < 1)
    return LogErrorf("Input.SetScreenSize: {}x{} is not a screen size; keeping {}x{}", width, height,
                     screenWidth_, screenHeight_);
  screenWidth_ = width;
  screenHeight_ = height;
}

}  // namespace hl
