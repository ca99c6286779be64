#pragma once
// The immediate-mode GUI of OnGUI hooks (test panels): each call during the GUI pass both
// records something to draw and answers for this frame's input. Rectangles are pixels with
// the origin at the top-left, y down, as such panels are laid out. A button is clicked when
// the mouse's primary button (or a finger) went down inside it and comes up inside it this
// frame. The frontend draws the recorded commands after the frame; headless runs keep them
// for tests. Recording reuses its buffers, so a steady panel allocates nothing per frame.
#include "platform/core/engine.h"

#include <glm/glm.hpp>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace hl {

struct GuiRect {
  float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f;
  bool Contains(glm::vec2 p) const { return p.x >= x && p.y >= y && p.x < x + width && p.y < y + height; }
};

class ImmediateGui final : public EngineSystem {
 public:
  enum class Kind { Box, Label, Button };
  struct Command {
    Kind kind = Kind::Box;
    GuiRect rect;
    uint32_t textBegin = 0, textLength = 0;
    bool hovered = false;  // the mouse is over it
    bool pressed = false;  // a pointer that went down inside it is still down
  };

  explicit ImmediateGui(Engine& engine);
  ~ImmediateGui() override;
  // The current engine's GUI; throws std::logic_error when no engine exists.
  static ImmediateGui& Get();

  // What the last GUI pass recorded, in call order (later on top).
  const std::vector<Command>& commands() const { return commands_; }
  std::string_view TextOf(const Command& c) const {
    return std::string_view(text_).substr(c.textBegin, c.textLength);
  }

  bool Button(const GuiRect& rect, std::string_view text);
  void Label(const GuiRect& rect, std::string_view text);
  void Box(const GuiRect& rect, std::string_view text);

  void OnFrameBegin() override;
  // Runs just before the GUI pass: the previous frame's commands go.
  void OnDraw() override;

 private:
  struct Press {
    int id = 0;  // -1 the mouse, else a finger id
    glm::vec2 at{0.0f};
    bool down = false, released = false;
  };
  Command& Record(Kind kind, const GuiRect& rect, std::string_view text);
  glm::vec2 ToGui(glm::vec2 screen) const;

  std::vector<Command> commands_;
  std::string text_;
  std::array<Press, 8> presses_{};  // the mouse and a few fingers; more are ignored
};

// Shorthands for OnGUI hooks.
namespace GUI {
inline bool Button(const GuiRect& r, std::string_view text) { return ImmediateGui::Get().Button(r, text); }
inline void Label(const GuiRect& r, std::string_view text) { ImmediateGui::Get().Label(r, text); }
inline void Box(const GuiRect& r, std::string_view text) { ImmediateGui::Get().Box(r, text); }
}  // namespace GUI

}  // namespace hl
