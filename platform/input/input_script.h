#pragma once
// Scripted input for headless runs and play-through tests: a JSON list of per-frame entries
// (format in platform/input/README.md). Everything is checked when the script loads, and
// every problem is reported with the file, the entry and the key. Apply(engine, f) feeds what
// is due by frame f (call it just before running frame f); objects named by clickObject and
// touchObject are looked up at that moment. Entries act in file order; one may wait for a
// condition (an object active, a log line, a label's text) instead of naming its frame.
#include "platform/core/data_messages.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/input/key.h"
#include "platform/input/touch_input.h"
#include "platform/scene/problems.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hl {

class DataReader;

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
  uint64_t offset = 0;  // frames after its entry acts: 0, or 1 for the second half of a tap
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

// What an entry may wait for before it acts.
struct InputScriptCondition {
  enum class Kind { Active, Inactive, Log, Label };
  Kind kind = Kind::Active;
  std::string name;  // object path, or the log line
  std::string text;  // the label's text
};

// One entry: when it acts (after its frame, `after` frames after the entry before, then once
// its condition holds) and the actions it feeds.
struct InputScriptStep {
  size_t entry = 0;    // 1-based, for messages
  uint64_t frame = 0;  // 0: no frame given
  uint64_t after = 0;
  std::optional<InputScriptCondition> waitFor;
  // Repeated: acts again every `every` frames until this holds.
  std::optional<InputScriptCondition> until;
  uint64_t every = 0;
  uint64_t timeout = 0;  // frames a wait, or the repeats, may take
  bool end = false;
  size_t firstAction = 0, actionCount = 0;
};

// Where a script's device input goes: the engine's Input by default. The window hands in its
// own feed, which turns each action into a window event, so a script drives the same path as
// a player (and can be recorded from it). Virtual axes, buttons and the kit's mode always go
// to the touch-input kit.
class InputFeed {
 public:
  virtual ~InputFeed() = default;
  virtual void PressKey(Key key) = 0;
  virtual void ReleaseKey(Key key) = 0;
  virtual void MoveMouse(glm::vec2 position) = 0;
  virtual void MoveMouseBy(glm::vec2 delta) = 0;
  virtual void PressMouse(int button) = 0;
  virtual void ReleaseMouse(int button) = 0;
  virtual void Scroll(glm::vec2 notches) = 0;
  virtual void TouchDown(int finger, glm::vec2 position) = 0;
  virtual void TouchMove(int finger, glm::vec2 position) = 0;
  virtual void TouchUp(int finger, glm::vec2 position) = 0;
  virtual void TouchUp(int finger) = 0;  // where it last was
  virtual void TouchCancel(int finger) = 0;
  virtual void SetScreenSize(int width, int height) = 0;
  // The touch-input kit's own: these go straight to it unless a feed wants to see them too.
  virtual void SetAxis(const std::string& name, float value);
  virtual void ButtonDown(const std::string& name);
  virtual void ButtonUp(const std::string& name);
  virtual void SetMode(TouchInput::Mode mode);
};

class InputScript {
 public:
  using Action = InputScriptAction;
  using Condition = InputScriptCondition;
  using Step = InputScriptStep;
  static constexpr uint64_t kDefaultTimeout = 3600;
  static constexpr int kDefaultTouchObjectFinger = 10;

  // Null with every problem, located like any data file's ("file:line: /3/press: ..."), when
  // the file cannot be used. Scripts have the size and value limits of every data file.
  static std::optional<InputScript> Load(const std::filesystem::path& path, Problems& problems);
  // The same from text; `fileName` is used in messages.
  static std::optional<InputScript> Parse(std::string_view text, const std::string& fileName,
                                          Problems& problems);
  // The same, with the problems one per line in `error`.
  static std::optional<InputScript> Load(const std::filesystem::path& path, std::string& error);
  static std::optional<InputScript> Parse(std::string_view text, const std::string& fileName,
                                          std::string& error);

  // Feeds everything due by `frame` that was not fed yet, in file order.
  void Apply(Engine& engine, uint64_t frame);
  // The same through another feed.
  void Apply(Engine& engine, uint64_t frame, InputFeed& feed);
  // Every action has been fed.
  bool finished() const { return nextStep_ >= steps_.size() && nextPending_ >= pending_.size(); }
  // An entry with "end" acted, or a wait timed out (with an error line): the run should stop.
  bool ended() const { return ended_; }
  // The entry a run that stops now is still waiting on, if any.
  std::optional<std::string> waitingOn() const;
  // The last frame named by an entry, with its second halves (0 for an empty script).
  uint64_t lastFrame() const;
  size_t actionCount() const { return actions_.size(); }

 private:
  InputScript() = default;
  static std::optional<InputScript> Read(DataReader& r, const Json& root);
  void Feed(Engine& engine, InputFeed& input, const Action& a, uint64_t frame);
  void Act(Engine& engine, InputFeed& input, const Step& s, uint64_t frame);
  bool Holds(const Engine& engine, const Condition& c) const;
  std::string Describe(const Condition& c) const;

  std::string fileName_;
  std::vector<Action> actions_;
  std::vector<Step> steps_;
  size_t nextStep_ = 0;
  uint64_t lastActed_ = 0;    // the frame the previous entry acted in
  uint64_t waitStart_ = 0;    // the frame the current entry began waiting (0: not yet)
  uint64_t repeatStart_ = 0;  // the frame a repeated entry first acted (0: not repeating)
  std::vector<std::pair<uint64_t, size_t>> pending_;  // second halves: frame, action
  size_t nextPending_ = 0;
  bool ended_ = false;
  // Lines written since the previous entry acted, for waits on a log line.
  std::unique_ptr<LogCapture> log_ = std::make_unique<LogCapture>();
};

}  // namespace hl
