#pragma once
// The game's window: SDL2 with an OpenGL ES 3.0 context (functions through libepoxy), resizable
// and high-DPI aware. Sizes in pixels are the drawable's (what GL renders into).
#include <glm/glm.hpp>

#include <memory>
#include <string>

struct SDL_Window;

namespace hl {

struct WindowOptions {
  std::string title = "homelife";
  int width = 1280, height = 720;  // in screen points
  bool hidden = false;             // screenshots and tests: no window on screen
  bool vsync = true;
};

class Window {
 public:
  // The window, or null with what was tried and why it failed in `error`.
  static std::unique_ptr<Window> Open(const WindowOptions& options, std::string& error);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  SDL_Window* sdl() const { return window_; }
  void* glContext() const { return context_; }
  glm::ivec2 drawableSize() const;
  glm::ivec2 windowSize() const;
  // Drawable pixels per window point (2 on a high-DPI screen).
  glm::vec2 pixelScale() const;
  void Swap();
  const std::string& glVersion() const { return glVersion_; }
  const std::string& glRenderer() const { return glRenderer_; }

 private:
  Window() = default;
  static std::unique_ptr<Window> TryOpen(const WindowOptions& options, std::string& why);
  SDL_Window* window_ = nullptr;
  bool ownsVideo_ = false;  // the successful open's share of SDL's video subsystem
  void* context_ = nullptr;
  std::string glVersion_, glRenderer_;
};

}  // namespace hl
