#pragma once
// Scripted input for headless runs and play-through tests: a JSON list of per-frame entries
// (format in platform/input/README.md). Everything is checked when the script loads, and
// every problem is reported with the file, the entry and the key. Apply(engine, f) feeds what
// is due by frame f (call it just before running frame f); objects named by clickObject and
// touchObject are looked up at that moment.
#include "platform/core/engine.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hl {

// One thing to feed, as the loader expands the entries.
struct InputScriptAction {
  enum class Kind {
    PressKey,
    ReleaseKey,
    MoveMouse,
    MoveMouseBy,
    PressMouse,
    ReleaseMouse,
    Scroll,
    TouchDown,
    TouchMove,
    TouchUp,
    TouchCancel,
    SetAxis,
    ButtonDown,
    ButtonUp,
    ScreenSize,
    Mode,
    PressAtObject,
    ReleaseAtObject,
    TouchAtObject,
    LiftAtObject
  };
  uint64_t frame = 0;
  Kind kind = Kind::PressKey;
  size_t entry = 0;  // 1-based, for messages
  int key = 0;       // a Key, a mouse button, a finger id, a width or a mode
  int other = 0;     // height, or whether a position was given
  glm::vec2 vec{0.0f};
  float value = 0.0f;
  std::string name;  // axis, button or object
  // Shared by a press on an object and its release: whether the object was found.
  std::shared_ptr<bool> resolved;
};

class InputScript {
 public:
  using Action = InputScriptAction;
  static constexpr uintmax_t kMaxFileBytes = 16u << 20;
  static constexpr int kDefaultTouchObjectFinger = 10;

  // Null with every problem in `error` (one per line) when the file cannot be used.
  static std::optional<InputScript> Load(const std::filesystem::path& path, std::string& error);
  // The same from text; `fileName` is used in messages.
  static std::optional<InputScript> Parse(std::string_view text, const std::string& fileName,
                                          std::string& error);

  // Feeds everything due by `frame` that was not fed yet, in frame and file order.
  void Apply(Engine& engine, uint64_t frame);
  // Every action has been fed.
  bool finished() const { return next_ >= actions_.size(); }
  // The last frame that has something to feed (0 for an empty script).
  uint64_t lastFrame() const { return actions_.empty() ? 0 : actions_.back().frame; }
  size_t actionCount() const { return actions_.size(); }

 private:
  InputScript() = default;
  std::string fileName_;
  std::vector<Action> actions_;
  size_t next_ = 0;
};

}  // namespace hl
