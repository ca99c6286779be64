/*
 * Turns mouse and touch input into button clicks while recording what to draw. OnFrameBegin
 * updates the press slots, OnDraw empties the last recording, and each widget call after that
 * appends a command and its text. Button also compares the slots with its rectangle. A released
 * press stays readable for one frame and is cleared at the next OnFrameBegin.
 */
#include "platform/ui/immediate_gui.h"

#include "platform/input/input.h"
#include "platform/ui/pointer.h"

#include <stdexcept>

namespace hl {

// After the input step (which it reads).
HL_ENGINE_SYSTEM(ImmediateGui, 3);

namespace {
ImmediateGui* g_gui = nullptr;
}

ImmediateGui::ImmediateGui(Engine&) { g_gui = this; }

ImmediateGui::~ImmediateGui() {
  // A newer instance may have taken the pointer already; it must stay reachable.
  if (g_gui == this) g_gui = nullptr;
}

ImmediateGui& ImmediateGui::Get() {
  if (!g_gui) throw std::logic_error("GUI used with no Engine");
  return *g_gui;
}

glm::vec2 ImmediateGui::ToGui(glm::vec2 screen) const {
  // Flips y: on a screen 1080 pixels high, a pointer at y 1000 has GUI y 80.
  return {screen.x, static_cast<float>(Input::screenHeight()) - screen.y};
}

void ImmediateGui::OnFrameBegin() {
  // Releases shown last frame are over; new downs and ups come from this frame's input.
  for (Press& p : presses_)
    if (p.released) p = Press{};
  auto start = [&](int id, glm::vec2 at) {
    for (Press& p : presses_)
      if (!p.down) {
        p = Press{id, ToGui(at), true, false};
        return;
      }
  };
  auto end = [&](int id) {
    for (Press& p : presses_)
      if (p.down && p.id == id) p.released = true;
  };
  // Downs go before ups, so a press that starts and ends within one frame finds its slot and still
  // clicks.
  if (Input::GetMouseButtonDown(0)) start(kMousePointerId, Input::mousePosition());
  if (Input::GetMouseButtonUp(0)) end(kMousePointerId);
  for (const Touch& t : Input::touches()) {
    if (t.phase == TouchPhase::Began) start(t.fingerId, t.position);
    if (t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled) end(t.fingerId);
  }
}

void ImmediateGui::OnDraw() {
  commands_.clear();
  text_.clear();
}

ImmediateGui::Command& ImmediateGui::Record(Kind kind, const GuiRect& rect, std::string_view text) {
  Command& c = commands_.emplace_back();
  c.kind = kind;
  c.rect = rect;
  // An offset stays valid when a later append moves the text buffer. The returned reference does
  // not: the next Record may move the commands.
  c.textBegin = static_cast<uint32_t>(text_.size());
  c.textLength = static_cast<uint32_t>(text.size());
  text_.append(text);
  c.hovered = rect.Contains(ToGui(Input::mousePosition()));
  return c;
}

bool ImmediateGui::Button(const GuiRect& rect, std::string_view text) {
  Command& c = Record(Kind::Button, rect, text);
  bool clicked = false;
  for (const Press& p : presses_) {
    if (!p.down || !rect.Contains(p.at)) continue;
    // A finger that is no longer listed is judged by where it went down.
    glm::vec2 now = p.at;
    if (p.id == kMousePointerId) {
      now = ToGui(Input::mousePosition());
    } else if (const Touch* t = Input::FindTouch(p.id)) {
      now = ToGui(t->position);
    }
    if (!rect.Contains(now)) continue;
    if (p.released)
      clicked = true;
    else
      c.pressed = true;
  }
  return clicked;
}

void ImmediateGui::Label(const GuiRect& rect, std::string_view text) { Record(Kind::Label, rect, text); }

void ImmediateGui::Box(const GuiRect& rect, std::string_view text) { Record(Kind::Box, rect, text); }

}  // namespace hl
