#pragma once
// Draws the retained UI widgets and the immediate-mode GUI with Dear ImGui draw lists:
// canvas-group alpha, images (sprite, colour, horizontal/vertical/radial fill), text labels in
// DejaVu Sans, sliders (their images), buttons with pressed and disabled looks, the on-screen
// stick, ad panels and banners, cinematic bars and subtitles: whatever the scene builds of
// images and texts. ImGui's own windows (the debug overlay) draw on top.
#include "platform/ui/ui_system.h"

#include <glm/glm.hpp>

#include <map>
#include <memory>
#include <string>
#include <vector>

union SDL_Event;
struct ImDrawList;
struct ImFont;

namespace hl {

class Window;
class Image;
class Text;

class UiRenderer {
 public:
  static constexpr float kSmallFontPixels = 26.0f;
  static constexpr float kLargeFontPixels = 72.0f;

  // Null with the reason in `error` (a font that is missing or not a TrueType file, ImGui's
  // back ends refusing the context).
  static std::unique_ptr<UiRenderer> Create(Window& window, const std::string& fontFile, std::string& error);
  ~UiRenderer();
  UiRenderer(const UiRenderer&) = delete;
  UiRenderer& operator=(const UiRenderer&) = delete;

  // Hands an event to ImGui; true when ImGui wants it for itself (the overlay has the mouse
  // or the keyboard).
  bool ProcessEvent(const SDL_Event& event, bool overlayVisible);
  void BeginFrame();
  // The current engine's widgets and immediate GUI, below any ImGui window.
  void DrawWidgets();
  void EndFrame();
  int drawCalls() const { return drawCalls_; }
  int triangles() const { return triangles_; }

 private:
  struct Texture {
    unsigned id = 0;
    int width = 0, height = 0;
  };
  UiRenderer(Window& window) : window_(window) {}
  bool Init(const std::string& fontFile, std::string& error);
  const Texture* Sprite(const std::string& name);
  void DrawImage(ImDrawList* dl, const UIDrawItem& item, const Image& image);
  void DrawText(ImDrawList* dl, const UIDrawItem& item, const Text& text);
  void DrawImmediateGui(ImDrawList* dl);
  ImFont* FontFor(float pixels) const;

  Window& window_;
  ImFont* small_ = nullptr;
  ImFont* large_ = nullptr;
  bool backendsUp_ = false;
  std::vector<UIDrawItem> items_;
  std::map<std::string, Texture, std::less<>> sprites_;  // by sprite name; id 0 when missing
  int drawCalls_ = 0, triangles_ = 0;
  std::vector<unsigned short> glyphRanges_;
};

}  // namespace hl
