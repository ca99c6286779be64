/*
 * Turns window events into game input and, for scripted play, game input into window events.
 * Handle takes one SDL event, converts its position to drawable pixels with y up, and passes it to
 * small feed methods that tell the engine's Input and, when there is a recorder, note the same
 * action under the frame set by BeginEvents, which therefore has to be called first. Held keys,
 * buttons and fingers are remembered so that repeats are dropped and a pause can let go of them.
 * ScriptEvents converts the other way and pushes its device actions onto SDL's queue.
 */
#include "frontend/sdl_input.h"

#include "frontend/input_recorder.h"
#include "frontend/window.h"
#include "platform/app/application.h"
#include "platform/core/engine.h"
#include "platform/input/input.h"
#include "platform/input/touch_input.h"

#include <SDL.h>

#include <cmath>
#include <utility>

namespace hl {
namespace {

// Scripted fingers come from this pretend touch device and keep their script ids.
constexpr SDL_TouchID kScriptTouchDevice = 0x686c;

// Searched from the top in both directions, so the first matching row wins. F1 and F2 have rows,
// but SdlInput::Key takes those two for itself before it looks here.
constexpr std::pair<SDL_Scancode, Key> kKeys[] = {
    {SDL_SCANCODE_A, Key::A},
    {SDL_SCANCODE_B, Key::B},
    {SDL_SCANCODE_C, Key::C},
    {SDL_SCANCODE_D, Key::D},
    {SDL_SCANCODE_E, Key::E},
    {SDL_SCANCODE_F, Key::F},
    {SDL_SCANCODE_G, Key::G},
    {SDL_SCANCODE_H, Key::H},
    {SDL_SCANCODE_I, Key::I},
    {SDL_SCANCODE_J, Key::J},
    {SDL_SCANCODE_K, Key::K},
    {SDL_SCANCODE_L, Key::L},
    {SDL_SCANCODE_M, Key::M},
    {SDL_SCANCODE_N, Key::N},
    {SDL_SCANCODE_O, Key::O},
    {SDL_SCANCODE_P, Key::P},
    {SDL_SCANCODE_Q, Key::Q},
    {SDL_SCANCODE_R, Key::R},
    {SDL_SCANCODE_S, Key::S},
    {SDL_SCANCODE_T, Key::T},
    {SDL_SCANCODE_U, Key::U},
    {SDL_SCANCODE_V, Key::V},
    {SDL_SCANCODE_W, Key::W},
    {SDL_SCANCODE_X, Key::X},
    {SDL_SCANCODE_Y, Key::Y},
    {SDL_SCANCODE_Z, Key::Z},
    {SDL_SCANCODE_0, Key::Alpha0},
    {SDL_SCANCODE_1, Key::Alpha1},
    {SDL_SCANCODE_2, Key::Alpha2},
    {SDL_SCANCODE_3, Key::Alpha3},
    {SDL_SCANCODE_4, Key::Alpha4},
    {SDL_SCANCODE_5, Key::Alpha5},
    {SDL_SCANCODE_6, Key::Alpha6},
    {SDL_SCANCODE_7, Key::Alpha7},
    {SDL_SCANCODE_8, Key::Alpha8},
    {SDL_SCANCODE_9, Key::Alpha9},
    {SDL_SCANCODE_SPACE, Key::Space},
    {SDL_SCANCODE_RETURN, Key::Return},
    {SDL_SCANCODE_ESCAPE, Key::Escape},
    {SDL_SCANCODE_TAB, Key::Tab},
    {SDL_SCANCODE_BACKSPACE, Key::Backspace},
    {SDL_SCANCODE_DELETE, Key::Delete},
    {SDL_SCANCODE_INSERT, Key::Insert},
    {SDL_SCANCODE_HOME, Key::Home},
    {SDL_SCANCODE_END, Key::End},
    {SDL_SCANCODE_PAGEUP, Key::PageUp},
    {SDL_SCANCODE_PAGEDOWN, Key::PageDown},
    {SDL_SCANCODE_UP, Key::UpArrow},
    {SDL_SCANCODE_DOWN, Key::DownArrow},
    {SDL_SCANCODE_LEFT, Key::LeftArrow},
    {SDL_SCANCODE_RIGHT, Key::RightArrow},
    {SDL_SCANCODE_LSHIFT, Key::LeftShift},
    {SDL_SCANCODE_RSHIFT, Key::RightShift},
    {SDL_SCANCODE_LCTRL, Key::LeftControl},
    {SDL_SCANCODE_RCTRL, Key::RightControl},
    {SDL_SCANCODE_LALT, Key::LeftAlt},
    {SDL_SCANCODE_RALT, Key::RightAlt},
    {SDL_SCANCODE_GRAVE, Key::BackQuote},
    {SDL_SCANCODE_MINUS, Key::Minus},
    {SDL_SCANCODE_EQUALS, Key::Equals},
    {SDL_SCANCODE_LEFTBRACKET, Key::LeftBracket},
    {SDL_SCANCODE_RIGHTBRACKET, Key::RightBracket},
    {SDL_SCANCODE_BACKSLASH, Key::Backslash},
    {SDL_SCANCODE_SEMICOLON, Key::Semicolon},
    {SDL_SCANCODE_APOSTROPHE, Key::Quote},
    {SDL_SCANCODE_COMMA, Key::Comma},
    {SDL_SCANCODE_PERIOD, Key::Period},
    {SDL_SCANCODE_SLASH, Key::Slash},
    {SDL_SCANCODE_F1, Key::F1},
    {SDL_SCANCODE_F2, Key::F2},
    {SDL_SCANCODE_F3, Key::F3},
    {SDL_SCANCODE_F4, Key::F4},
    {SDL_SCANCODE_F5, Key::F5},
    {SDL_SCANCODE_F6, Key::F6},
    {SDL_SCANCODE_F7, Key::F7},
    {SDL_SCANCODE_F8, Key::F8},
    {SDL_SCANCODE_F9, Key::F9},
    {SDL_SCANCODE_F10, Key::F10},
    {SDL_SCANCODE_F11, Key::F11},
    {SDL_SCANCODE_F12, Key::F12},
};

// The SDL mouse buttons the game knows: left, right, middle -> 0, 1, 2.
int GameButton(uint8_t sdlButton) {
  // The result indexes buttonsHeld_, which has three entries; Handle drops the event on -1, so
  // extra side buttons never reach the array.
  switch (sdlButton) {
    case SDL_BUTTON_LEFT:
      return 0;
    case SDL_BUTTON_RIGHT:
      return 1;
    case SDL_BUTTON_MIDDLE:
      return 2;
    default:
      return -1;
  }
}

uint8_t SdlButton(int button) {
  // The inverse of GameButton for 0, 1 and 2; any other number comes out as the left button.
  return button == 1 ? SDL_BUTTON_RIGHT : button == 2 ? SDL_BUTTON_MIDDLE : SDL_BUTTON_LEFT;
}

}  // namespace

Key KeyFromScancode(int scancode) {
  for (auto [sc, k] : kKeys)
    if (sc == scancode) return k;
  // Key::None makes SdlInput::Key ignore the event.
  return Key::None;
}

int ScancodeFromKey(Key key) {
  for (auto [sc, k] : kKeys)
    if (k == key) return sc;
  // 0 is SDL_SCANCODE_UNKNOWN, which has no row either: a scripted key missing from the table is
  // pushed as an event and then dropped as Key::None.
  return 0;
}

SdlInput::SdlInput(Window& window, Engine& engine, InputRecorder* recorder)
    : window_(window), engine_(engine), input_(*engine.system<Input>()), recorder_(recorder) {
  // Touches and the mouse are kept apart: the touch mode decides what the mouse is.
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  // With the hints off, one touch is not reported a second time as a mouse click; Handle also
  // skips mouse events marked SDL_TOUCH_MOUSEID.
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
}

// The number stamps what is recorded from here on, until the next call.
void SdlInput::BeginEvents(uint64_t frame) { frame_ = frame; }

// SDL counts window units down from the top, the game counts drawable pixels up from the bottom,
// so y is flipped in window units and then scaled. In a window 600 high with a scale of 2, y = 100
// becomes (600 - 100) * 2 = 1000.
glm::vec2 SdlInput::ToPixels(float x, float y) const {
  const glm::vec2 scale = window_.pixelScale();
  const glm::ivec2 size = window_.windowSize();
  return {x * scale.x, (static_cast<float>(size.y) - y) * scale.y};
}

// ---- feeding and recording ----------------------------------------------------------------

void SdlInput::PressKey(hl::Key k) {
  // The feed methods do not check for repeats; their callers test the held flags first. Setting
  // the flag here is what lets ReleaseEverything find the key later.
  input_.PressKey(k);
  keysHeld_[static_cast<size_t>(k)] = true;
  if (recorder_) recorder_->PressKey(frame_, k);
}
void SdlInput::ReleaseKey(hl::Key k) {
  input_.ReleaseKey(k);
  keysHeld_[static_cast<size_t>(k)] = false;
  if (recorder_) recorder_->ReleaseKey(frame_, k);
}
void SdlInput::MoveMouse(glm::vec2 p) {
  // Read before MoveMouse replaces it; the correction below needs the old position.
  const glm::vec2 from = input_.mousePosition();
  input_.MoveMouse(p);
  if (recorder_) recorder_->MoveMouse(frame_, p);
  if (mouseKnown_) return;
  // Where the pointer first shows up is no movement: the jump from nowhere is taken back out
  // (recordable, so a replay sees the same).
  mouseKnown_ = true;
  // With an old position of (0, 0) and a first sighting at (400, 300), this feeds (-400, -300)
  // against the jump.
  MoveMouseBy(from - p);
}
void SdlInput::MoveMouseBy(glm::vec2 d) {
  input_.MoveMouseBy(d);
  if (recorder_) recorder_->MoveMouseBy(frame_, d);
}
void SdlInput::PressMouse(int b) {
  input_.PressMouse(b);
  // b must be 0, 1 or 2, as GameButton gives it.
  buttonsHeld_[static_cast<size_t>(b)] = true;
  if (recorder_) recorder_->PressMouse(frame_, b);
}
void SdlInput::ReleaseMouse(int b) {
  input_.ReleaseMouse(b);
  buttonsHeld_[static_cast<size_t>(b)] = false;
  if (recorder_) recorder_->ReleaseMouse(frame_, b);
}
void SdlInput::TouchDown(int f, glm::vec2 p) {
  input_.TouchDown(f, p);
  if (recorder_) recorder_->TouchDown(frame_, f, p);
}
void SdlInput::TouchMove(int f, glm::vec2 p) {
  input_.TouchMove(f, p);
  if (recorder_) recorder_->TouchMove(frame_, f, p);
}
void SdlInput::TouchUp(int f, glm::vec2 p) {
  input_.TouchUp(f, p);
  if (recorder_) recorder_->TouchUp(frame_, f, p);
}

// A paused game hears nothing held: every key, button and finger lets go (recorded one by
// one, so a replay lets go too).
void SdlInput::ReleaseEverything() {
  // The release methods clear the flags tested here, so calling this again with nothing newly held
  // does nothing.
  for (size_t k = 0; k < keysHeld_.size(); ++k)
    if (keysHeld_[k]) ReleaseKey(static_cast<hl::Key>(k));
  for (int b = 0; b < 3; ++b)
    if (buttonsHeld_[static_cast<size_t>(b)]) ReleaseMouse(b);
  if (mouseFingerDown_) {
    // The mouse's finger has no slot in fingers_, so it is lifted separately, at the last known
    // mouse position.
    TouchUp(kMouseFinger, input_.mousePosition());
    mouseFingerDown_ = false;
  }
  for (size_t i = 0; i < fingers_.size(); ++i)
    if (fingers_[i].used) {
      // The id must be the one Handle gave on the way down, or the game would see a different
      // finger lift. A real finger in slot 0 is finger 1; a scripted finger keeps its own number.
      const int id = fingers_[i].touchId == kScriptTouchDevice ? static_cast<int>(fingers_[i].fingerId)
                                                               : static_cast<int>(i) + 1;
      TouchUp(id, fingers_[i].position);
      // With the slot freed, later motion or lifting of the same finger finds no slot and is
      // ignored until it goes down anew.
      fingers_[i] = {};
    }
}

void SdlInput::UpdatePause(bool wasPaused) {
  // Acts on a change only. Losing focus and then being minimised is one pause, and restoring the
  // window without focus does not end it.
  if (paused() == wasPaused) return;
  // Everything is let go before the application hears of the pause.
  if (paused()) ReleaseEverything();
  engine_.application().NotifyPause(paused());
}

void SdlInput::SetTouchMode(bool on) {
  if (on == touchMode_) return;
  // The finger has to lift while the old mode is still on: once touch mode is off, the button's
  // release takes the ordinary mouse path, which sends no TouchUp.
  if (mouseFingerDown_) {
    TouchUp(kMouseFinger, input_.mousePosition());
    mouseFingerDown_ = false;
  }
  touchMode_ = on;
  // On-screen controls only, as on a phone.
  TouchInput::SetMode(on ? TouchInput::Mode::Mobile : TouchInput::Mode::Auto);
  if (recorder_) recorder_->Mode(frame_, on ? "mobile" : "auto");
}

// Reading clears the flag, so one press of F1 is reported once.
bool SdlInput::TakeOverlayToggle() { return std::exchange(overlayToggle_, false); }

void SdlInput::SyncScreenSize() {
  const glm::ivec2 size = window_.drawableSize();
  // An empty drawable keeps the last good size, and an unchanged size is neither fed nor recorded
  // again. screen_ starts at (0, 0), so the first real size gets through.
  if (size.x < 1 || size.y < 1 || size == screen_) return;
  screen_ = size;
  input_.SetScreenSize(size.x, size.y);
  if (recorder_) recorder_->Screen(frame_, size.x, size.y);
}

// Finds the slot of a finger by device and finger id together, since two touch devices may use the
// same finger id. With `create`, an unknown finger takes the first free slot.
int SdlInput::FingerSlot(int64_t touchId, int64_t fingerId, bool create) {
  // Existing fingers are looked for first, so a second down of the same finger reuses its slot
  // instead of filling another.
  for (size_t i = 0; i < fingers_.size(); ++i)
    if (fingers_[i].used && fingers_[i].touchId == touchId && fingers_[i].fingerId == fingerId)
      return static_cast<int>(i);
  if (!create) return -1;
  for (size_t i = 0; i < fingers_.size(); ++i)
    if (!fingers_[i].used) {
      fingers_[i] = {true, touchId, fingerId, {}};
      return static_cast<int>(i);
    }
  return -1;  // more fingers than the game takes
}

void SdlInput::Key(const SDL_Event& e, bool down) {
  // Key repeat from holding a key down is no new press.
  if (e.key.repeat) return;
  // F1 and F2 return on both press and release, so the game sees neither half of them.
  if (e.key.keysym.scancode == SDL_SCANCODE_F1) {
    if (down) overlayToggle_ = true;
    return;
  }
  if (e.key.keysym.scancode == SDL_SCANCODE_F2) {
    if (down) SetTouchMode(!touchMode_);
    return;
  }
  const hl::Key k = KeyFromScancode(e.key.keysym.scancode);
  if (k == hl::Key::None) return;
  // Testing the held flags keeps presses and releases paired. A key let go by a pause is already
  // marked as up, so its real release afterwards feeds nothing.
  if (down && !keysHeld_[static_cast<size_t>(k)]) PressKey(k);
  if (!down && keysHeld_[static_cast<size_t>(k)]) ReleaseKey(k);
}

void SdlInput::Handle(const SDL_Event& e) {
  // Taken before the event changes focused_ or minimized_; UpdatePause compares it with the state
  // afterwards.
  const bool wasPaused = paused();
  switch (e.type) {
    case SDL_QUIT:
      quit_ = true;
      break;
    case SDL_WINDOWEVENT:
      switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          quit_ = true;
          break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
          focused_ = false;
          break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
          focused_ = true;
          break;
        case SDL_WINDOWEVENT_MINIMIZED:
          minimized_ = true;
          break;
        // A minimised window can come back either way, so both clear the flag.
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
          minimized_ = false;
          break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          SyncScreenSize();
          break;
        default:
          break;
      }
      UpdatePause(wasPaused);
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      Key(e, e.type == SDL_KEYDOWN);
      break;
    case SDL_MOUSEMOTION: {
      if (e.motion.which == SDL_TOUCH_MOUSEID) break;
      const glm::vec2 scale = window_.pixelScale();
      // In relative mode the pointer's position means nothing, so the movement alone is fed; y
      // changes sign because SDL's points down.
      if (SDL_GetRelativeMouseMode()) {
        MoveMouseBy(
            {static_cast<float>(e.motion.xrel) * scale.x, -static_cast<float>(e.motion.yrel) * scale.y});
        break;
      }
      const glm::vec2 p = ToPixels(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y));
      MoveMouse(p);
      // The mouse position follows in touch mode too, but the finger moves only between its down
      // and its up, as a real one would.
      if (touchMode_ && mouseFingerDown_) TouchMove(kMouseFinger, p);
      break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      if (e.button.which == SDL_TOUCH_MOUSEID) break;
      const int b = GameButton(e.button.button);
      if (b < 0) break;
      const bool down = e.type == SDL_MOUSEBUTTONDOWN;
      const glm::vec2 p = ToPixels(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
      // The pointer is brought to the event's place first, so that the press or release happens
      // there and not where the last motion ended.
      if (!SDL_GetRelativeMouseMode()) MoveMouse(p);
      // Only the left button is a finger; right and middle stay mouse buttons in touch mode.
      if (touchMode_ && b == 0) {
        if (down && !mouseFingerDown_) TouchDown(kMouseFinger, p);
        if (!down && mouseFingerDown_) TouchUp(kMouseFinger, p);
        mouseFingerDown_ = down;
        break;
      }
      if (down && !buttonsHeld_[static_cast<size_t>(b)]) PressMouse(b);
      if (!down && buttonsHeld_[static_cast<size_t>(b)]) ReleaseMouse(b);
      break;
    }
    case SDL_MOUSEWHEEL: {
      if (e.wheel.which == SDL_TOUCH_MOUSEID) break;
      const glm::vec2 notches(static_cast<float>(e.wheel.x), static_cast<float>(e.wheel.y));
      input_.Scroll(notches);
      if (recorder_) recorder_->Scroll(frame_, notches);
      break;
    }
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      const bool script = e.tfinger.touchId == kScriptTouchDevice;
      // Only a finger going down may claim a slot. Motion or lifting of an unknown finger, and a
      // finger that finds all 32 slots taken, give -1 and are dropped.
      const int slot = FingerSlot(e.tfinger.touchId, e.tfinger.fingerId, e.type == SDL_FINGERDOWN);
      if (slot < 0) break;
      // Real fingers are numbered from 1, which leaves 0 to the mouse.
      const int id = script ? static_cast<int>(e.tfinger.fingerId) : slot + 1;
      const glm::ivec2 size = window_.windowSize();
      // SDL gives finger positions as fractions of the window. In an 800 by 600 window with a
      // scale of 1, (0.5, 0.25) is (400, 150) in window units and (400, 450) for the game.
      const glm::vec2 p =
          ToPixels(e.tfinger.x * static_cast<float>(size.x), e.tfinger.y * static_cast<float>(size.y));
      Finger& f = fingers_[static_cast<size_t>(slot)];
      f.position = p;
      if (e.type == SDL_FINGERDOWN)
        TouchDown(id, p);
      else if (e.type == SDL_FINGERMOTION)
        TouchMove(id, p);
      else {
        TouchUp(id, p);
        // Freed after the lift is fed; the next finger to go down can take the slot and with it
        // the same id.
        f = {};
      }
      break;
    }
    default:
      break;
  }
}

void SdlInput::ApplyCursor() {
  // A pause or touch mode overrides the game's lock, giving the pointer back to the player.
  const bool lock = Input::cursorLockState() == CursorLockMode::Locked && !paused() && !touchMode_;
  // SDL is asked for its present state, so the mode is set just when it differs.
  if (static_cast<bool>(SDL_GetRelativeMouseMode()) != lock)
    SDL_SetRelativeMouseMode(lock ? SDL_TRUE : SDL_FALSE);
  const bool visible = Input::cursorVisible() || touchMode_;
  if ((SDL_ShowCursor(SDL_QUERY) == SDL_ENABLE) != visible)
    SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
}

// ---- scripts as window events -------------------------------------------------------------

void ScriptEvents::SetAxis(const std::string& name, float value) {
  // This goes straight to the base class and not through SDL's queue, so Handle will not see it
  // and it has to be recorded here.
  InputFeed::SetAxis(name, value);
  if (recorder_) recorder_->Axis(frame_, name, value);
}
void ScriptEvents::ButtonDown(const std::string& name) {
  InputFeed::ButtonDown(name);
  if (recorder_) recorder_->ButtonDown(frame_, name);
}
void ScriptEvents::ButtonUp(const std::string& name) {
  InputFeed::ButtonUp(name);
  if (recorder_) recorder_->ButtonUp(frame_, name);
}
void ScriptEvents::SetMode(TouchInput::Mode mode) {
  InputFeed::SetMode(mode);
  // Indexed by the mode's value, so the names must stay in the enum's order, and a new mode needs
  // a name here.
  static constexpr const char* kNames[] = {"auto", "desktop", "mobile"};
  if (recorder_) recorder_->Mode(frame_, kNames[static_cast<int>(mode)]);
}

// The inverse of SdlInput::ToPixels: scale first, then flip. Pixel y = 1000 with a scale of 2 and
// a height of 600 gives 600 - 500 = 100.
glm::vec2 ScriptEvents::ToWindow(glm::vec2 pixels) const {
  const glm::vec2 scale = window_.pixelScale();
  const glm::ivec2 size = window_.windowSize();
  return {pixels.x / scale.x, static_cast<float>(size.y) - pixels.y / scale.y};
}

void ScriptEvents::PressKey(hl::Key key) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.state = SDL_PRESSED;
  // Just the scancode is filled in, as that is the part SdlInput::Key looks the key up by.
  e.key.keysym.scancode = static_cast<SDL_Scancode>(ScancodeFromKey(key));
  e.key.windowID = SDL_GetWindowID(window_.sdl());
  SDL_PushEvent(&e);
}

void ScriptEvents::ReleaseKey(hl::Key key) {
  SDL_Event e{};
  e.type = SDL_KEYUP;
  e.key.state = SDL_RELEASED;
  e.key.keysym.scancode = static_cast<SDL_Scancode>(ScancodeFromKey(key));
  e.key.windowID = SDL_GetWindowID(window_.sdl());
  SDL_PushEvent(&e);
}

void ScriptEvents::MoveMouse(glm::vec2 position) {
  // The old position is converted before mouse_ is replaced; the relative movement is the
  // difference of the two.
  const glm::vec2 w = ToWindow(position), before = ToWindow(mouse_);
  mouse_ = position;
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.windowID = SDL_GetWindowID(window_.sdl());
  e.motion.x = static_cast<int>(std::lround(w.x));
  e.motion.y = static_cast<int>(std::lround(w.y));
  // Both forms are filled in because Handle reads xrel and yrel in relative mode and x and y
  // otherwise.
  e.motion.xrel = static_cast<int>(std::lround(w.x - before.x));
  e.motion.yrel = static_cast<int>(std::lround(w.y - before.y));
  SDL_PushEvent(&e);
}

void ScriptEvents::MoveMouseBy(glm::vec2 delta) {
  // A locked cursor's movement: relative motion with the pointer where it is.
  const glm::vec2 scale = window_.pixelScale();
  // mouse_ is left as it is, so the next button event still carries the old place.
  const glm::vec2 w = ToWindow(mouse_);
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.windowID = SDL_GetWindowID(window_.sdl());
  e.motion.x = static_cast<int>(std::lround(w.x));
  e.motion.y = static_cast<int>(std::lround(w.y));
  e.motion.xrel = static_cast<int>(std::lround(delta.x / scale.x));
  // Negated here and again in Handle, so the sign survives: a delta of 10 with a scale of 2 is
  // sent as -5 and arrives as 10.
  e.motion.yrel = static_cast<int>(std::lround(-delta.y / scale.y));
  SDL_PushEvent(&e);
}

void ScriptEvents::PressMouse(int button) {
  // The event carries the last scripted position, because Handle moves the mouse to it before
  // pressing.
  const glm::vec2 w = ToWindow(mouse_);
  SDL_Event e{};
  e.type = SDL_MOUSEBUTTONDOWN;
  e.button.windowID = SDL_GetWindowID(window_.sdl());
  e.button.button = SdlButton(button);
  e.button.state = SDL_PRESSED;
  e.button.clicks = 1;
  e.button.x = static_cast<int>(std::lround(w.x));
  e.button.y = static_cast<int>(std::lround(w.y));
  SDL_PushEvent(&e);
}

void ScriptEvents::ReleaseMouse(int button) {
  const glm::vec2 w = ToWindow(mouse_);
  SDL_Event e{};
  e.type = SDL_MOUSEBUTTONUP;
  e.button.windowID = SDL_GetWindowID(window_.sdl());
  e.button.button = SdlButton(button);
  e.button.state = SDL_RELEASED;
  e.button.clicks = 1;
  e.button.x = static_cast<int>(std::lround(w.x));
  e.button.y = static_cast<int>(std::lround(w.y));
  SDL_PushEvent(&e);
}

void ScriptEvents::Scroll(glm::vec2 notches) {
  SDL_Event e{};
  e.type = SDL_MOUSEWHEEL;
  e.wheel.windowID = SDL_GetWindowID(window_.sdl());
  // SDL's wheel fields used here are whole numbers, so notches are rounded to the nearest.
  e.wheel.x = static_cast<int>(std::lround(notches.x));
  e.wheel.y = static_cast<int>(std::lround(notches.y));
  e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
  SDL_PushEvent(&e);
}

void ScriptEvents::Finger(uint32_t type, int finger, glm::vec2 pixels) {
  const glm::vec2 w = ToWindow(pixels);
  const glm::ivec2 size = window_.windowSize();
  // Kept for the TouchUp that is given no position. Ids outside 0 to 63 are still sent, just not
  // remembered.
  if (finger >= 0 && static_cast<size_t>(finger) < fingers_.size())
    fingers_[static_cast<size_t>(finger)] = pixels;
  SDL_Event e{};
  e.type = type;
  e.tfinger.touchId = kScriptTouchDevice;
  e.tfinger.fingerId = finger;
  // Back to a fraction of the window, which Handle multiplies out again; the floor of 1 avoids
  // dividing by an empty size.
  e.tfinger.x = w.x / static_cast<float>(std::max(1, size.x));
  e.tfinger.y = w.y / static_cast<float>(std::max(1, size.y));
  e.tfinger.pressure = 1.0f;
  e.tfinger.windowID = SDL_GetWindowID(window_.sdl());
  SDL_PushEvent(&e);
}

void ScriptEvents::TouchDown(int finger, glm::vec2 position) { Finger(SDL_FINGERDOWN, finger, position); }
void ScriptEvents::TouchMove(int finger, glm::vec2 position) { Finger(SDL_FINGERMOTION, finger, position); }
void ScriptEvents::TouchUp(int finger, glm::vec2 position) { Finger(SDL_FINGERUP, finger, position); }
void ScriptEvents::TouchUp(int finger) {
  // Lifts the finger where it last was, or at the bottom-left corner for an id that is not kept.
  const glm::vec2 at = finger >= 0 && static_cast<size_t>(finger) < fingers_.size()
                           ? fingers_[static_cast<size_t>(finger)]
                           : glm::vec2(0.0f);
  Finger(SDL_FINGERUP, finger, at);
}

void ScriptEvents::SetScreenSize(int width, int height) {
  // Resizes the real window; the game learns its new size when the size event reaches
  // SyncScreenSize. A width of 1600 pixels with a scale of 2 asks for 800 window units.
  const glm::vec2 scale = window_.pixelScale();
  SDL_SetWindowSize(window_.sdl(), static_cast<int>(std::lround(width / scale.x)),
                    static_cast<int>(std::lround(height / scale.y)));
}

}  // namespace hl
