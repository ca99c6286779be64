/*
 * Opens the game's SDL window with its GL context and reports its sizes. Open starts SDL's video
 * subsystem, then hands each attempt to TryOpen, which returns either a complete window or null
 * with a reason; Open joins those reasons into one error. A half-built window cleans up through
 * the destructor, while the video subsystem belongs to Open until an attempt succeeds.
 */
#include "frontend/window.h"

#include <SDL.h>
#include <epoxy/gl.h>
#include <fmt/format.h>

#include <cstdlib>
#include <string_view>

namespace hl {

std::unique_ptr<Window> Window::Open(const WindowOptions& options, std::string& error) {
  // A real display only (unless SDL_VIDEODRIVER says otherwise): SDL would else fall back to
  // an off-screen surface nobody sees.
  const char* chosen = std::getenv("SDL_VIDEODRIVER");
  // A variable that is set but empty counts as unset, so the default list applies.
  const std::string drivers = chosen && *chosen ? chosen : "x11,wayland";
  SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    error =
        fmt::format("no OpenGL ES 3.0 window: no display could be opened (SDL video drivers tried: {}): {}",
                    drivers, SDL_GetError());
    return nullptr;
  }
  // The phone path: an OpenGL ES 3.0 context, on X11 through EGL first, then GLX's ES profile.
  std::string tried;
  // The hint has to be in place before TryOpen creates its window. On X11 a failure of both passes
  // reads like "EGL: reason; then GLX: reason".
  for (const char* egl : {"1", "0"}) {
    SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, egl);
    std::string why;
    if (std::unique_ptr<Window> w = TryOpen(options, why)) {
      // Set only on success: a failed attempt's destructor must leave video running for the next
      // pass.
      w->ownsVideo_ = true;
      return w;
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    const bool x11 = driver && std::string_view(driver) == "x11";
    tried += fmt::format("{}{}{}", tried.empty() ? "" : "; then ",
                         x11 ? (egl[0] == '1' ? "EGL: " : "GLX: ") : "", why);
    if (!x11) break;  // the EGL/GLX choice is X11's alone
  }
  // Built before the subsystem shuts down, because the current driver's name is lost after that.
  error = fmt::format(
      "no OpenGL ES 3.0 context: tried an ES 3.0 profile with a 24-bit depth buffer on video "
      "driver '{}': {}",
      SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "none", tried);
  SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
  return nullptr;
}

std::unique_ptr<Window> Window::TryOpen(const WindowOptions& options, std::string& why) {
  // SDL keeps these attributes globally and applies them at window and context creation, so they
  // are reset and set first.
  SDL_GL_ResetAttributes();
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);

  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (options.hidden) flags |= SDL_WINDOW_HIDDEN;
  std::unique_ptr<Window> w(new Window());
  w->window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                options.width, options.height, flags);
  if (!w->window_) {
    why = fmt::format("no window ({})", SDL_GetError());
    return nullptr;
  }
  w->context_ = SDL_GL_CreateContext(w->window_);
  if (!w->context_) {
    why = SDL_GetError();
    return nullptr;
  }
  const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  w->glVersion_ = version ? version : "";
  w->glRenderer_ = renderer ? renderer : "";
  // A driver may hand back another context than requested. The version is ten times the major plus
  // the minor, so ES 3.0 gives 30 and ES 2.0 gives 20, which is refused.
  if (epoxy_is_desktop_gl() || epoxy_gl_version() < 30) {
    why = fmt::format("got '{}' instead", w->glVersion_);
    return nullptr;
  }
  SDL_GL_SetSwapInterval(options.vsync ? 1 : 0);
  return w;
}

Window::~Window() {
  // The context goes before its window, and both before the video subsystem they depend on.
  if (context_) SDL_GL_DeleteContext(context_);
  if (window_) SDL_DestroyWindow(window_);
  if (ownsVideo_) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

glm::ivec2 Window::drawableSize() const {
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(window_, &w, &h);
  return {w, h};
}

glm::ivec2 Window::windowSize() const {
  int w = 0, h = 0;
  SDL_GetWindowSize(window_, &w, &h);
  return {w, h};
}

glm::vec2 Window::pixelScale() const {
  glm::ivec2 d = drawableSize(), s = windowSize();
  // A window without area gives a scale of 1 instead of a division by zero.
  if (s.x <= 0 || s.y <= 0) return {1.0f, 1.0f};
  return {static_cast<float>(d.x) / static_cast<float>(s.x),
          static_cast<float>(d.y) / static_cast<float>(s.y)};
}

void Window::Swap() { SDL_GL_SwapWindow(window_); }

}  // namespace hl
