/*
 * Keeps named axes and buttons that other code can set, and merges them on reading with the
 * keyboard and mouse when those are active. The static calls work on one instance, reached through
 * a global pointer that the constructor sets, so it must exist first. Axis writes are visible at
 * once; button writes go into pending fields, and OnFrameBegin copies them into the fields the
 * getters read, so a button's virtual state stays fixed between two of those calls.
 */
#include "platform/input/touch_input.h"

#include "platform/app/application.h"
#include "platform/core/log.h"
#include "platform/math/math.h"

#include <cmath>
#include <stdexcept>

namespace hl {

// After the UI pass (order 1), so on-screen buttons pressed in this frame's input step count now.
HL_ENGINE_SYSTEM(TouchInput, 2);

namespace {
TouchInput* g_touchInput = nullptr;
// Bounds the tables against a caller that makes up names without end.
constexpr size_t kMaxNames = 1024;
}  // namespace

TouchInput::TouchInput(Engine& engine) : engine_(engine) {
  // The newest instance takes over the pointer. The destructor clears it only if it still points
  // to itself, so destroying an older instance leaves a newer one reachable.
  g_touchInput = this;
  // Names known from the start, so reading them before anything sets them gives 0 or false without
  // an error line.
  for (const char* a : {"Horizontal", "Vertical", "Mouse X", "Mouse Y", "Mouse ScrollWheel"}) axes_[a] = 0.0f;
  for (const char* b : {"Jump", "Run"}) buttons_[b] = {};
}

TouchInput::~TouchInput() {
  if (g_touchInput == this) g_touchInput = nullptr;
}

TouchInput& TouchInput::Get() {
  if (!g_touchInput) throw std::logic_error("touch input used with no Engine");
  return *g_touchInput;
}

void TouchInput::ReportOnce(const std::string& what) {
  // Stops remembering, and reporting, once 257 different messages are stored, which bounds the set
  // when callers keep inventing names.
  if (reported_.size() > 256) return;
  if (reported_.insert(what).second) LogError(what);
}

void TouchInput::SetMode(Mode mode) { Get().mode_ = mode; }
TouchInput::Mode TouchInput::mode() { return Get().mode_; }

bool TouchInput::keyboardAndMouseActive() {
  TouchInput& t = Get();
  if (t.mode_ == Mode::Auto) return !t.engine_.application().isMobilePlatform();
  return t.mode_ == Mode::Desktop;
}

void TouchInput::OnFrameBegin() {
  // A press and a release between two calls leave pendingHeld false but both edge flags set, so
  // held is false while down and up are both true for one frame. Clearing the flags makes each
  // edge last one frame.
  for (auto& [name, b] : buttons_) {
    b.held = b.pendingHeld;
    b.down = b.pressedSince;
    b.up = b.releasedSince;
    b.pressedSince = b.releasedSince = false;
  }
}

Key TouchInput::DesktopKey(std::string_view button) {
  if (button == "Jump") return Key::Space;
  if (button == "Run") return Key::LeftShift;
  return Key::None;
}

float TouchInput::Axis(std::string_view name, bool raw, bool withDevices) {
  auto it = axes_.find(name);
  if (it == axes_.end()) {
    ReportOnce("TouchInput: no axis is named \"" + std::string(name) + "\"");
    return 0.0f;
  }
  float v = it->second;
  // raw affects only the device part. A stick at 0.7 plus a raw key value of 1 gives 1.7, clamped
  // to 1; the mouse axes are sums without a limit.
  if (withDevices && keyboardAndMouseActive() && Input::IsAxisName(name)) {
    v += raw ? Input::GetAxisRaw(name) : Input::GetAxis(name);
    if (name == "Horizontal" || name == "Vertical") v = Clamp(v, -1.0f, 1.0f);
  }
  return v;
}

float TouchInput::GetAxis(std::string_view name) { return Get().Axis(name, false); }
float TouchInput::GetAxisRaw(std::string_view name) { return Get().Axis(name, true); }
float TouchInput::GetVirtualAxis(std::string_view name) { return Get().Axis(name, false, false); }

TouchInput::VirtualButton* TouchInput::FindButton(std::string_view name) {
  auto it = buttons_.find(name);
  if (it == buttons_.end()) {
    ReportOnce("TouchInput: no button is named \"" + std::string(name) + "\"");
    return nullptr;
  }
  return &it->second;
}

bool TouchInput::GetButton(std::string_view name) {
  TouchInput& t = Get();
  VirtualButton* b = t.FindButton(name);
  if (!b) return false;
  Key k = DesktopKey(name);
  return b->held || (k != Key::None && keyboardAndMouseActive() && Input::GetKey(k));
}

bool TouchInput::GetButtonDown(std::string_view name) {
  TouchInput& t = Get();
  VirtualButton* b = t.FindButton(name);
  if (!b) return false;
  Key k = DesktopKey(name);
  return b->down || (k != Key::None && keyboardAndMouseActive() && Input::GetKeyDown(k));
}

bool TouchInput::GetButtonUp(std::string_view name) {
  TouchInput& t = Get();
  VirtualButton* b = t.FindButton(name);
  if (!b) return false;
  Key k = DesktopKey(name);
  return b->up || (k != Key::None && keyboardAndMouseActive() && Input::GetKeyUp(k));
}

void TouchInput::SetAxis(std::string_view name, float value) {
  TouchInput& t = Get();
  if (!std::isfinite(value))
    return LogErrorf("TouchInput.SetAxis: the value for \"{}\" is not a finite number", name);
  auto it = t.axes_.find(name);
  if (it == t.axes_.end()) {
    // The limit stops new names only; axes already in the table can still be set.
    if (t.axes_.size() >= kMaxNames)
      return LogErrorf("TouchInput.SetAxis: too many axes; \"{}\" refused", name);
    it = t.axes_.emplace(std::string(name), 0.0f).first;
  }
  it->second = value;
}

void TouchInput::RegisterAxis(std::string_view name) {
  TouchInput& t = Get();
  if (t.axes_.find(name) == t.axes_.end()) SetAxis(name, 0.0f);
}

void TouchInput::RegisterButton(std::string_view name) {
  TouchInput& t = Get();
  if (t.buttons_.find(name) != t.buttons_.end()) return;
  if (t.buttons_.size() >= kMaxNames)
    return LogErrorf("TouchInput.RegisterButton: too many buttons; \"{}\" refused", name);
  t.buttons_.emplace(std::string(name), VirtualButton{});
}

void TouchInput::SetButtonDown(std::string_view name) {
  RegisterButton(name);
  TouchInput& t = Get();
  auto it = t.buttons_.find(name);
  // Registration may have been refused at the limit, so the name can still be absent here.
  if (it == t.buttons_.end()) return;
  VirtualButton& b = it->second;
  // A repeated press while held adds no second down edge.
  if (b.pendingHeld) return;
  b.pendingHeld = true;
  b.pressedSince = true;
}

void TouchInput::SetButtonUp(std::string_view name) {
  RegisterButton(name);
  TouchInput& t = Get();
  auto it = t.buttons_.find(name);
  if (it == t.buttons_.end()) return;
  VirtualButton& b = it->second;
  // A release without a press makes no up edge.
  if (!b.pendingHeld) return;
  b.pendingHeld = false;
  b.releasedSince = true;
}

bool TouchInput::AxisExists(std::string_view name) {
  TouchInput& t = Get();
  return t.axes_.find(name) != t.axes_.end();
}

bool TouchInput::ButtonExists(std::string_view name) {
  TouchInput& t = Get();
  return t.buttons_.find(name) != t.buttons_.end();
}

}  // namespace hl
