/*
 * Reads a JSON play-through script and plays it back as input. Parser turns each entry into a step
 * holding its timing, waits and repeats, plus a slice of one flat action list, and a single
 * reported problem makes Read discard the whole script. Apply is then called with rising frame
 * numbers: it feeds second halves that have come due, then runs steps in file order until one has
 * to wait. Act feeds an entry's immediate actions and queues the rest, and Feed maps one action to
 * an InputFeed call, looking up UI objects at that moment. The playback position lives in the
 * script object itself.
 */
#include "platform/input/input_script.h"

#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/core/scene_object.h"
#include "platform/input/input.h"
#include "platform/input/key.h"
#include "platform/input/screen_locator.h"
#include "platform/input/touch_input.h"
#include "platform/scene/data_reader.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>

namespace hl {
namespace {

using Kind = InputScript::Action::Kind;
using Action = InputScript::Action;

// Expanded actions per script: far beyond any play-through, and a bound on the memory one
// script can take (a list of a thousand keys in each of many entries, say).
constexpr size_t kMaxActions = 200000;
constexpr const char* kNoSceneReferences = "an input script cannot refer to scene objects";
constexpr double kMaxCoordinate = 1e7;  // pixels; far beyond any screen, well inside a float
constexpr double kMaxAxisValue = 1e6;
// Finger ids are stored in the int field of an action, so this bound also keeps that cast from
// overflowing.
constexpr int64_t kMaxFingerId = 1000000;
// 2^53 = 9007199254740992: a double holds every whole number up to here, so a frame written as
// 120.0 converts exactly, and the bound fits the int64_t that Integer works with.
constexpr uint64_t kMaxFrame = uint64_t{1} << 53;

// Text for the unknown-key message. Field decides what is accepted, so a key added there has to be
// added here too.
const char* const kEntryKeys =
    "frame, after, waitFor, repeat, timeout, end, comment, screen, mode, press, release, tap, mouse, "
    "mouseBy, "
    "mouseDown, mouseUp, scroll, click, "
    "clickObject, touch, touchObject, axis, buttonDown, buttonUp, buttonTap";

// Every problem goes through the shared data reader, located like any data file's:
// "file:line: /3/touch/down/0/id: message".
class Parser {
 public:
  explicit Parser(DataReader& r) : r_(r) {}

  // The scope uses the index from 0, as in the path /3, while messages and steps count entries
  // from 1, so /3 is entry 4. A bad entry does not stop the loop, and one run reports the problems
  // of all entries.
  void Run(const Json& root) {
    if (!root.is_array()) return r_.Error("the script must be a list of entries, got " + JsonTypeName(root));
    for (size_t i = 0; i < root.size(); ++i) {
      FieldScope e(r_, std::to_string(i));
      Entry(root[i], i + 1);
    }
  }

  // The actions of all entries lie in one list. Steps refer to them by index and count because the
  // vector reallocates as it grows, which would break pointers.
  std::vector<Action> actions;
  std::vector<InputScript::Step> steps;

 private:
  // `key` names the value below the entry: "touch.down[0].id" is /touch/down/0/id.
  void Error(const std::string& key, std::string message) {
    // Holds the scopes open together until the message has been written; they close when the
    // function returns.
    std::vector<std::unique_ptr<FieldScope>> scopes;
    std::string token;
    // An empty token adds no scope. In "touch.down[0].id" the dot after "]" finds nothing
    // collected, so the path is touch, down, 0, id with no blank part, and an empty key reports at
    // the entry itself.
    auto push = [&] {
      if (!token.empty()) scopes.push_back(std::make_unique<FieldScope>(r_, std::move(token)));
      token.clear();
    };
    for (char c : key) {
      if (c == '.' || c == '[' || c == ']')
        push();
      else
        token += c;
    }
    push();
    r_.Error(std::move(message));
  }

  // `frame` is the entry's frame or the one after it (the second half of a tap).
  Action Make(Kind kind, uint64_t frame) {
    // The offset is relative, 0 or 1, so it also works for an entry without a frame: there frame_
    // is 0, and the second half of a tap gets 1 - 0 = 1. Act adds it to the frame the entry really
    // acts in.
    Action a;
    a.kind = kind;
    a.offset = frame - frame_;
    a.entry = entry_;
    return a;
  }
  // Appends one action, letting `fill` set the fields its kind needs. `fill` runs before Add
  // returns, so callers can capture locals by reference. Past the limit nothing is added and one
  // error is written, which makes Read refuse the script instead of playing a shortened one.
  void Add(Kind kind, uint64_t frame, std::function<void(Action&)> fill = {}) {
    if (actions.size() >= kMaxActions) {
      if (!tooMany_) r_.Error(fmt::format("more than {} actions in one script", kMaxActions));
      tooMany_ = true;
      return;
    }
    Action a = Make(kind, frame);
    if (fill) fill(a);
    actions.push_back(std::move(a));
  }

  // ---- values ----

  std::optional<std::vector<std::string>> Names(const std::string& key, const Json& v) {
    // Accepts one name or a list of names. The first bad element ends the reading with nullopt,
    // while an empty list is valid and yields no names, hence no actions.
    std::vector<std::string> out;
    auto one = [&](const Json& n) {
      if (!n.is_string() || n.get<std::string>().empty()) {
        Error(key, "expected a name or a list of names, got " +
                       (n.is_string() ? std::string("an empty text") : JsonTypeName(n)));
        return false;
      }
      out.push_back(n.get<std::string>());
      return true;
    };
    if (v.is_array()) {
      for (const Json& n : v)
        if (!one(n)) return std::nullopt;
    } else if (!one(v)) {
      return std::nullopt;
    }
    return out;
  }

  std::optional<std::vector<Key>> Keys(const std::string& key, const Json& v) {
    auto names = Names(key, v);
    if (!names) return std::nullopt;
    std::vector<Key> out;
    // Unlike Names, this goes on after a bad name, so every unknown key in the list is reported at
    // once.
    bool ok = true;
    for (const std::string& n : *names) {
      if (auto k = KeyFromName(n)) {
        out.push_back(*k);
      } else {
        Error(key, fmt::format("unknown key name \"{}\" (names such as \"w\", \"space\", \"left shift\", "
                               "\"up\", \"f1\")",
                               n));
        ok = false;
      }
    }
    return ok ? std::optional(out) : std::nullopt;
  }

  // Reads a number within -limit..limit, both ends included.
  std::optional<double> Number(const std::string& key, const Json& v, double limit) {
    if (!v.is_number()) {
      Error(key, "expected a number, got " + JsonTypeName(v));
      return std::nullopt;
    }
    double d = v.get<double>();
    // The finite test is needed for NaN: every comparison with it is false, so the limit test
    // alone would let it through.
    if (!std::isfinite(d) || std::fabs(d) > limit) {
      Error(key, fmt::format("{} is out of range (at most {} either way)", v.dump(), limit));
      return std::nullopt;
    }
    return d;
  }

  // Reads a whole number in lo..hi, both included. A float with no fraction counts as whole, so
  // 5.0 passes and 5.5 is refused. Infinity equals its own floor and gets past that first test,
  // but then fails the range.
  std::optional<int64_t> Integer(const std::string& key, const Json& v, int64_t lo, int64_t hi) {
    bool whole =
        v.is_number_integer() || (v.is_number_float() && std::floor(v.get<double>()) == v.get<double>());
    if (!whole) {
      Error(key, "expected a whole number, got " + (v.is_number() ? v.dump() : JsonTypeName(v)));
      return std::nullopt;
    }
    // Integers compare as integers: past 2^53 a double would round into the range.
    const double d = v.get<double>();
    // The unsigned case comes first because is_number_integer is true for unsigned values too, and
    // a value above the int64_t maximum would turn negative when read as signed. The `lo <= 0`
    // test avoids casting a negative lo to a huge unsigned number.
    const bool inside =
        v.is_number_unsigned() ? (lo <= 0 || v.get<uint64_t>() >= static_cast<uint64_t>(lo)) &&
                                     v.get<uint64_t>() <= static_cast<uint64_t>(hi)
        : v.is_number_integer() ? v.get<int64_t>() >= lo && v.get<int64_t>() <= hi
                                : d >= static_cast<double>(lo) && d <= static_cast<double>(hi);
    if (!inside) {
      Error(key, fmt::format("{} is outside {}..{}", v.dump(), lo, hi));
      return std::nullopt;
    }
    // The range test has passed, so the value fits in int64_t whichever way it was stored.
    return v.is_number_integer() ? v.get<int64_t>() : static_cast<int64_t>(d);
  }

  std::optional<glm::vec2> Vec2(const std::string& key, const Json& v, double limit) {
    if (!v.is_array() || v.size() != 2) {
      Error(key, "expected [x, y], got " + JsonTypeName(v));
      return std::nullopt;
    }
    auto x = Number(key, v[0], limit);
    // y is read only when x was good, so a bad pair gives one error, not two.
    auto y = x ? Number(key, v[1], limit) : std::nullopt;
    if (!x || !y) return std::nullopt;
    // Whole pixels survive the narrowing: a float holds every integer up to 2^24 = 16777216, above
    // the largest limit passed in, 1e7.
    return glm::vec2(static_cast<float>(*x), static_cast<float>(*y));
  }

  std::optional<std::vector<int>> Buttons(const std::string& key, const Json& v) {
    std::vector<int> out;
    auto one = [&](const Json& b) {
      // Buttons run from 0 to kMouseButtons - 1, which is 0..2, the range Input has bits for.
      auto n = Integer(key, b, 0, Input::kMouseButtons - 1);
      if (n) out.push_back(static_cast<int>(*n));
      return n.has_value();
    };
    if (v.is_array()) {
      for (const Json& b : v)
        if (!one(b)) return std::nullopt;
    } else if (!one(v)) {
      return std::nullopt;
    }
    return out;
  }

  // ---- one entry ----

  void Entry(const Json& e, size_t index) {
    // Both are set before any check, because Make copies entry_ into each action and measures
    // offsets from frame_. Leaving the frame of the entry before in place would carry it into an
    // entry that names none.
    entry_ = index;
    frame_ = 0;
    if (!e.is_object()) return Error("", "an entry must be an object, got " + JsonTypeName(e));
    if (!e.contains("frame") && !e.contains("after") && !e.contains("waitFor"))
      return Error("",
                   "an entry needs a \"frame\" (the frame number it acts in, from 1), an \"after\" "
                   "(frames after the entry before) or a \"waitFor\"");
    InputScript::Step step;
    step.entry = index;
    step.timeout = InputScript::kDefaultTimeout;
    if (e.contains("frame")) {
      auto f = Integer("frame", e["frame"], 1, static_cast<int64_t>(kMaxFrame));
      if (!f) return;
      frame_ = static_cast<uint64_t>(*f);
      // Equal frames are allowed and act in file order. The error does not end the entry, so its
      // other fields are still checked.
      if (frame_ < lastFrame_)
        Error("frame", fmt::format("{} comes before frame {} of entry {}; entries act in file order", frame_,
                                   lastFrame_, lastFrameEntry_));
      // Set even after an error, so one misplaced entry gives one message: with frames 50, 10, 20
      // only the 10 is reported, since 20 is then compared with 10.
      lastFrame_ = frame_, lastFrameEntry_ = index;
      step.frame = frame_;
    }
    if (e.contains("after")) {
      if (auto n = Integer("after", e["after"], 0, static_cast<int64_t>(kMaxFrame))) step.after = *n;
    }
    if (e.contains("waitFor")) step.waitFor = WaitFor("waitFor", e["waitFor"]);
    if (e.contains("repeat")) Repeat(e["repeat"], step);
    if (e.contains("timeout")) {
      if (!e.contains("waitFor") && !e.contains("repeat"))
        Error("timeout", "only an entry with \"waitFor\" or \"repeat\" has a timeout");
      if (auto n = Integer("timeout", e["timeout"], 1, static_cast<int64_t>(kMaxFrame))) step.timeout = *n;
    }
    if (e.contains("end")) {
      if (!e["end"].is_boolean()) Error("end", "expected true or false, got " + JsonTypeName(e["end"]));
      step.end = e["end"].is_boolean() && e["end"].get<bool>();
    }
    // Everything Field adds from here on belongs to this entry, so the start index and the growth
    // of the list describe its slice. Nothing else may add actions between the two lines that
    // measure it.
    step.firstAction = actions.size();
    for (auto it = e.begin(); it != e.end(); ++it) Field(it.key(), it.value());
    step.actionCount = actions.size() - step.firstAction;
    // Catches a repeat whose fields produce no action, such as an empty "press" list. If the
    // repeat itself was malformed, `until` is unset and this second message is not written.
    if (step.until && step.actionCount == 0)
      Error("repeat", "a repeated entry needs something to do (a click, a tap, a touch, ...)");
    // A step with errors is stored as well; Read drops the whole script in that case.
    steps.push_back(std::move(step));
  }

  // {"every": frames, "until": condition}: the entry acts again every so many frames until the
  // condition holds.
  void Repeat(const Json& v, InputScript::Step& step) {
    const char* usage =
        "expected {\"every\": frames, \"until\": {\"active\"|\"inactive\"|\"log\"|\"label\": ...}}";
    if (!v.is_object()) return Error("repeat", std::string(usage) + ", got " + JsonTypeName(v));
    for (auto it = v.begin(); it != v.end(); ++it)
      if (it.key() != "every" && it.key() != "until")
        Error("repeat." + it.key(), std::string("unknown key; ") + usage);
    if (!v.contains("every") || !v.contains("until")) return Error("repeat", usage);
    // Two frames at least: a click's release comes in the frame after its press.
    auto every = Integer("repeat.every", v["every"], 2, static_cast<int64_t>(kMaxFrame));
    auto until = WaitFor("repeat.until", v["until"]);
    // Both values are read before this test, so a bad "every" does not hide a bad "until". The
    // step is changed only when both are good.
    if (!every || !until) return;
    step.every = static_cast<uint64_t>(*every);
    step.until = until;
  }

  // A condition at `key` ("waitFor" or "repeat.until").
  std::optional<InputScript::Condition> WaitFor(const std::string& key, const Json& v) {
    using C = InputScript::Condition;
    // This table drives both the search for the condition and the unknown-key check below, so a
    // new kind of condition needs its row here and a case in Describe and Holds.
    static const std::pair<const char*, C::Kind> kinds[] = {{"active", C::Kind::Active},
                                                            {"inactive", C::Kind::Inactive},
                                                            {"log", C::Kind::Log},
                                                            {"label", C::Kind::Label}};
    const char* usage =
        "expected {\"active\": path}, {\"inactive\": path}, {\"log\": line} or {\"label\": path, "
        "\"text\": text}";
    if (!v.is_object()) {
      Error(key, std::string(usage) + ", got " + JsonTypeName(v));
      return std::nullopt;
    }
    std::optional<C> c;
    for (const auto& [k, kind] : kinds) {
      if (!v.contains(k)) continue;
      // A second condition key in the same object is refused rather than combined, since a step
      // waits on a single Condition.
      if (c) {
        Error(key, std::string("waits for one thing; ") + usage);
        return std::nullopt;
      }
      const Json& name = v[k];
      if (!name.is_string() || name.get<std::string>().empty()) {
        Error(key + "." + k, "expected a non-empty text, got " + JsonTypeName(name));
        return std::nullopt;
      }
      c = C{kind, name.get<std::string>(), {}};
    }
    for (auto it = v.begin(); it != v.end(); ++it) {
      const bool known =
          it.key() == "text" ||
          std::any_of(std::begin(kinds), std::end(kinds), [&](auto& kind) { return it.key() == kind.first; });
      if (!known) Error(key + "." + it.key(), std::string("unknown key; ") + usage);
    }
    if (!c) {
      Error(key, usage);
      return std::nullopt;
    }
    // "text" passes the key check above for every kind, so its use is settled here: required for a
    // label, an error for the others. An empty text is allowed and waits for a label that shows
    // nothing.
    if (c->kind == C::Kind::Label) {
      if (!v.contains("text") || !v["text"].is_string()) {
        Error(key + ".text", "a wait on a label needs the \"text\" it should show");
        return std::nullopt;
      }
      c->text = v["text"].get<std::string>();
    } else if (v.contains("text")) {
      Error(key + ".text", "only a wait on a \"label\" has a text");
    }
    return c;
  }

  // Turns one key of an entry into actions. The timing keys were handled by Entry and are skipped
  // here so they do not reach the unknown-key error at the end; "comment" has no effect.
  void Field(const std::string& key, const Json& v) {
    const uint64_t f = frame_;
    if (key == "frame" || key == "after" || key == "waitFor" || key == "repeat" || key == "timeout" ||
        key == "end" || key == "comment")
      return;
    if (key == "press" || key == "release" || key == "tap") {
      auto keys = Keys(key, v);
      if (!keys) return;
      for (Key k : *keys) {
        // A tap matches this line and the third one: down in frame f, up in f + 1. For two keys
        // both go down in f and both come up in f + 1, because Act sorts the actions by offset,
        // not by their place in the list.
        if (key != "release") Add(Kind::PressKey, f, [&](Action& a) { a.key = static_cast<int>(k); });
        if (key == "release") Add(Kind::ReleaseKey, f, [&](Action& a) { a.key = static_cast<int>(k); });
        if (key == "tap") Add(Kind::ReleaseKey, f + 1, [&](Action& a) { a.key = static_cast<int>(k); });
      }
      return;
    }
    if (key == "mouse" || key == "mouseBy") {
      auto p = Vec2(key, v, kMaxCoordinate);
      if (p) Add(key == "mouse" ? Kind::MoveMouse : Kind::MoveMouseBy, f, [&](Action& a) { a.vec = *p; });
      return;
    }
    if (key == "mouseDown" || key == "mouseUp") {
      auto buttons = Buttons(key, v);
      if (!buttons) return;
      for (int b : *buttons)
        Add(key == "mouseDown" ? Kind::PressMouse : Kind::ReleaseMouse, f, [&](Action& a) { a.key = b; });
      return;
    }
    if (key == "scroll") {
      std::optional<glm::vec2> s;
      if (v.is_number()) {
        if (auto n = Number(key, v, kMaxAxisValue)) s = glm::vec2(0.0f, static_cast<float>(*n));
      } else {
        s = Vec2(key, v, kMaxAxisValue);
      }
      if (s) Add(Kind::Scroll, f, [&](Action& a) { a.vec = *s; });
      return;
    }
    if (key == "click") {
      auto p = Vec2(key, v, kMaxCoordinate);
      if (!p) return;
      // The move has to come before the press, so that the button goes down at the new position.
      Add(Kind::MoveMouse, f, [&](Action& a) { a.vec = *p; });
      Add(Kind::PressMouse, f, [&](Action& a) { a.key = 0; });
      Add(Kind::ReleaseMouse, f + 1, [&](Action& a) { a.key = 0; });
      return;
    }
    if (key == "clickObject") {
      if (!v.is_string() || v.get<std::string>().empty())
        return Error(key, "expected the name (or path, \"Canvas/Panel/Button\") of a UI object, got " +
                              JsonTypeName(v));
      // One flag shared by both halves through the pointer. It stays false until a press finds its
      // object, and while it is false the release is not fed, so a failed click does not send a
      // release with no press before it.
      auto resolved = std::make_shared<bool>(false);
      Add(Kind::PressAtObject, f, [&](Action& a) { a.name = v.get<std::string>(), a.resolved = resolved; });
      Add(Kind::ReleaseAtObject, f + 1,
          [&](Action& a) { a.name = v.get<std::string>(), a.resolved = resolved; });
      return;
    }
    if (key == "touchObject") return TouchObject(key, v);
    if (key == "touch") return TouchField(key, v);
    if (key == "axis") {
      if (!v.is_object() || v.empty())
        return Error(key, "expected {\"<axis name>\": value, ...}, got " + JsonTypeName(v));
      for (auto it = v.begin(); it != v.end(); ++it) {
        if (it.key().empty()) {
          Error(key, "an axis name must not be empty");
          continue;
        }
        if (auto n = Number(key + "." + it.key(), it.value(), kMaxAxisValue))
          Add(Kind::SetAxis, f, [&](Action& a) { a.name = it.key(), a.value = static_cast<float>(*n); });
      }
      return;
    }
    if (key == "buttonDown" || key == "buttonUp" || key == "buttonTap") {
      auto names = Names(key, v);
      if (!names) return;
      for (const std::string& n : *names) {
        if (key != "buttonUp") Add(Kind::ButtonDown, f, [&](Action& a) { a.name = n; });
        if (key == "buttonUp") Add(Kind::ButtonUp, f, [&](Action& a) { a.name = n; });
        if (key == "buttonTap") Add(Kind::ButtonUp, f + 1, [&](Action& a) { a.name = n; });
      }
      return;
    }
    if (key == "screen") {
      if (!v.is_array() || v.size() != 2)
        return Error(key, "expected [width, height], got " + JsonTypeName(v));
      // The upper bound keeps both values within the int fields that carry them: the width in
      // `key`, the height in `other`.
      auto w = Integer(key, v[0], 1, 100000);
      auto h = w ? Integer(key, v[1], 1, 100000) : std::nullopt;
      if (w && h)
        Add(Kind::ScreenSize, f,
            [&](Action& a) { a.key = static_cast<int>(*w), a.other = static_cast<int>(*h); });
      return;
    }
    if (key == "mode") {
      static const std::map<std::string, TouchInput::Mode> modes = {{"auto", TouchInput::Mode::Auto},
                                                                    {"desktop", TouchInput::Mode::Desktop},
                                                                    {"mobile", TouchInput::Mode::Mobile}};
      // A value that is not a string takes the same path as an unknown mode name, so both end in
      // one error.
      auto it = v.is_string() ? modes.find(v.get<std::string>()) : modes.end();
      if (it == modes.end())
        return Error(key, "expected \"auto\", \"desktop\" or \"mobile\", got " + v.dump());
      Add(Kind::Mode, f, [&](Action& a) { a.key = static_cast<int>(it->second); });
      return;
    }
    Error(key, std::string("unknown key; an entry has ") + kEntryKeys);
  }

  // Takes a plain name, which uses the default finger, or an object with "name" and an optional
  // "id". The touch goes down in the entry's frame and lifts in the next.
  void TouchObject(const std::string& key, const Json& v) {
    std::string name;
    int64_t id = InputScript::kDefaultTouchObjectFinger;
    if (v.is_string()) {
      name = v.get<std::string>();
    } else if (v.is_object()) {
      for (auto it = v.begin(); it != v.end(); ++it) {
        if (it.key() == "name" && it.value().is_string()) {
          name = it.value().get<std::string>();
        } else if (it.key() == "id") {
          auto n = Integer(key + ".id", it.value(), 0, kMaxFingerId);
          if (!n) return;
          id = *n;
        } else {
          return Error(key + "." + it.key(),
                       "unknown key or wrong type; expected \"name\" (text) and \"id\" (finger)");
        }
      }
    }
    // Also catches what the branches above let through: an empty string, an object without a name,
    // and values that are neither text nor object.
    if (name.empty())
      return Error(key, "expected the name of a UI object, or {\"name\": ..., \"id\": finger}, got " +
                            JsonTypeName(v));
    // Works as for clickObject: the lift is fed only once a touch has found its object.
    auto resolved = std::make_shared<bool>(false);
    Add(Kind::TouchAtObject, frame_,
        [&](Action& a) { a.name = name, a.key = static_cast<int>(id), a.resolved = resolved; });
    Add(Kind::LiftAtObject, frame_ + 1,
        [&](Action& a) { a.name = name, a.key = static_cast<int>(id), a.resolved = resolved; });
  }

  void TouchField(const std::string& key, const Json& v) {
    if (!v.is_object() || v.empty())
      return Error(key,
                   "expected {\"down\"|\"move\"|\"up\"|\"cancel\": {\"id\": finger, \"pos\": [x, "
                   "y]}}, got " +
                       JsonTypeName(v));
    // Applied in this order whatever the order in the file, so one entry can tap a finger.
    static const std::pair<const char*, Kind> phases[] = {{"down", Kind::TouchDown},
                                                          {"move", Kind::TouchMove},
                                                          {"up", Kind::TouchUp},
                                                          {"cancel", Kind::TouchCancel}};
    for (auto it = v.begin(); it != v.end(); ++it)
      if (std::none_of(std::begin(phases), std::end(phases), [&](auto& p) { return it.key() == p.first; }))
        Error(key + "." + it.key(), "unknown touch phase; expected down, move, up or cancel");
    // Goes through the table and not the file's keys, which fixes the order. An entry with "up"
    // written before "down" still feeds the down first, both in the same frame.
    for (const auto& [phase, kind] : phases) {
      if (!v.contains(phase)) continue;
      const Json& list = v[phase];
      const bool many = list.is_array();
      const size_t n = many ? list.size() : 1;
      for (size_t i = 0; i < n; ++i) {
        const Json& t = many ? list[i] : list;
        // The index appears only for a list, so errors point at /touch/down/0 for a list and
        // /touch/down for a single finger object.
        const std::string where = key + "." + phase + (many ? fmt::format("[{}]", i) : "");
        Finger(where, t, kind);
      }
    }
  }

  void Finger(const std::string& where, const Json& t, Kind kind) {
    if (!t.is_object())
      return Error(where, "expected {\"id\": finger, \"pos\": [x, y]}, got " + JsonTypeName(t));
    // Up and cancel can go without a position, because the finger is already down somewhere.
    const bool needsPos = kind == Kind::TouchDown || kind == Kind::TouchMove;
    for (auto it = t.begin(); it != t.end(); ++it)
      if (it.key() != "id" && it.key() != "pos")
        return Error(where + "." + it.key(), "unknown key; expected id and pos");
    if (!t.contains("id")) return Error(where, "needs \"id\", the finger");
    auto id = Integer(where + ".id", t["id"], 0, kMaxFingerId);
    if (!id) return;
    std::optional<glm::vec2> pos;
    if (t.contains("pos")) {
      pos = Vec2(where + ".pos", t["pos"], kMaxCoordinate);
      if (!pos) return;
    } else if (needsPos) {
      return Error(where, "needs \"pos\": [x, y]");
    }
    Add(kind, frame_, [&](Action& a) {
      a.key = static_cast<int>(*id);
      // Records whether a position was given, since a missing one could not be told apart from [0,
      // 0] in `vec`. Feed uses it to choose between the two TouchUp calls.
      a.other = pos ? 1 : 0;
      if (pos) a.vec = *pos;
    });
  }

  DataReader& r_;
  bool tooMany_ = false;
  size_t entry_ = 0;
  uint64_t frame_ = 0;      // the entry's frame, 0 when it gives none
  uint64_t lastFrame_ = 0;  // the latest frame an earlier entry named
  size_t lastFrameEntry_ = 0;
};

}  // namespace

// Problems are collected in the reader while parsing goes on, and its count decides the result.
// The script is all or nothing: with one error no step of it is returned.
std::optional<InputScript> InputScript::Read(DataReader& r, const Json& root) {
  Parser parser(r);
  parser.Run(root);
  if (r.count() > 0) return std::nullopt;
  InputScript script;
  script.fileName_ = r.file();
  script.actions_ = std::move(parser.actions);
  script.steps_ = std::move(parser.steps);
  return script;
}

std::optional<InputScript> InputScript::Parse(std::string_view text, const std::string& fileName,
                                              Problems& problems) {
  return ParseData(text, fileName, problems, kNoSceneReferences,
                   [](DataReader& r, const Json& root) { return Read(r, root); });
}

std::optional<InputScript> InputScript::Load(const std::filesystem::path& path, Problems& problems) {
  return LoadData(path, problems, kNoSceneReferences,
                  [](DataReader& r, const Json& root) { return Read(r, root); });
}

std::optional<InputScript> InputScript::Parse(std::string_view text, const std::string& fileName,
                                              std::string& error) {
  Problems problems;
  auto script = Parse(text, fileName, problems);
  // Assigned on success as well, replacing whatever the caller had in it.
  error = problems.Text();
  return script;
}

std::optional<InputScript> InputScript::Load(const std::filesystem::path& path, std::string& error) {
  Problems problems;
  auto script = Load(path, problems);
  error = problems.Text();
  return script;
}

// The last frame known from the file alone, second halves included: an entry at frame 10 with a
// tap gives 11. Entries without a "frame" are skipped, as their time is settled during play, and
// waits can make a numbered entry act later than this.
uint64_t InputScript::lastFrame() const {
  uint64_t last = 0;
  for (const Step& s : steps_) {
    if (!s.frame) continue;
    uint64_t f = s.frame;
    for (size_t i = 0; i < s.actionCount; ++i) f = std::max(f, s.frame + actions_[s.firstAction + i].offset);
    last = std::max(last, f);
  }
  return last;
}

std::string InputScript::Describe(const Condition& c) const {
  switch (c.kind) {
    case Condition::Kind::Active:
      return fmt::format("an active object named \"{}\"", c.name);
    case Condition::Kind::Inactive:
      return fmt::format("no active object named \"{}\"", c.name);
    case Condition::Kind::Log:
      return fmt::format("the log line \"{}\"", c.name);
    case Condition::Kind::Label:
      return fmt::format("\"{}\" to show \"{}\"", c.name, c.text);
  }
  return {};
}

// Tests the condition as things stand now, without waiting. Several objects may match a path: for
// Active one is enough, for Inactive there must be none.
bool InputScript::Holds(const Engine& engine, const Condition& c) const {
  switch (c.kind) {
    case Condition::Kind::Active:
      return !SceneObject::FindAllByPath(c.name).empty();
    case Condition::Kind::Inactive:
      return SceneObject::FindAllByPath(c.name).empty();
    case Condition::Kind::Log:
      return log_->Contains(c.name);
    case Condition::Kind::Label: {
      const ScreenLocator* locator = engine.system<ScreenLocator>();
      // Without a locator no label can be read, so the wait goes on until its timeout.
      if (!locator) return false;
      for (SceneObject* o : SceneObject::FindAllByPath(c.name))
        if (locator->LabelTextOf(*o) == c.text) return true;
      return false;
    }
  }
  return false;
}

// Names the entry holding the script up, or gives nullopt when it has ended, has run out of steps
// or is at a step without a condition. The repeat is tested first, because a repeating entry may
// also have a "waitFor" that has already been met.
std::optional<std::string> InputScript::waitingOn() const {
  if (ended_ || nextStep_ >= steps_.size()) return std::nullopt;
  const Step& s = steps_[nextStep_];
  if (repeatStart_)
    return fmt::format("{}: entry {} repeats until {}", fileName_, s.entry, Describe(*s.until));
  if (!s.waitFor) return std::nullopt;
  return fmt::format("{}: entry {} waits for {}", fileName_, s.entry, Describe(*s.waitFor));
}

// Defaults that a feed inherits unless it replaces them. They go to the static TouchInput and not
// to an Input object, which is why EngineFeed below does not define them.
void InputFeed::SetAxis(const std::string& name, float value) { TouchInput::SetAxis(name, value); }
void InputFeed::ButtonDown(const std::string& name) { TouchInput::SetButtonDown(name); }
void InputFeed::ButtonUp(const std::string& name) { TouchInput::SetButtonUp(name); }
void InputFeed::SetMode(TouchInput::Mode mode) { TouchInput::SetMode(mode); }

namespace {
// The engine's own input.
class EngineFeed final : public InputFeed {
 public:
  // Keeps a reference, so the feed must not outlive the Input. Apply builds one on the stack for
  // each call.
  explicit EngineFeed(Input& input) : in_(input) {}
  void PressKey(Key key) override { in_.PressKey(key); }
  void ReleaseKey(Key key) override { in_.ReleaseKey(key); }
  void MoveMouse(glm::vec2 p) override { in_.MoveMouse(p); }
  void MoveMouseBy(glm::vec2 d) override { in_.MoveMouseBy(d); }
  void PressMouse(int b) override { in_.PressMouse(b); }
  void ReleaseMouse(int b) override { in_.ReleaseMouse(b); }
  void Scroll(glm::vec2 n) override { in_.Scroll(n); }
  void TouchDown(int f, glm::vec2 p) override { in_.TouchDown(f, p); }
  void TouchMove(int f, glm::vec2 p) override { in_.TouchMove(f, p); }
  void TouchUp(int f, glm::vec2 p) override { in_.TouchUp(f, p); }
  void TouchUp(int f) override { in_.TouchUp(f); }
  void TouchCancel(int f) override { in_.TouchCancel(f); }
  void SetScreenSize(int w, int h) override { in_.SetScreenSize(w, h); }

 private:
  Input& in_;
};
}  // namespace

void InputScript::Apply(Engine& engine, uint64_t frame) {
  Input* input = engine.system<Input>();
  // Returns before any step is touched, so the script keeps its place and the next call tries
  // again.
  if (!input) return LogErrorf("{}: the engine has no input to feed", fileName_);
  EngineFeed feed(*input);
  Apply(engine, frame, feed);
}

void InputScript::Apply(Engine& engine, uint64_t frame, InputFeed& feed) {
  // Second halves of taps and clicks fed by earlier entries.
  while (nextPending_ < pending_.size() && pending_[nextPending_].first <= frame) {
    // Due frames rise through the queue, so stopping at the first one not yet due is enough. This
    // runs before new entries, so a key tapped in frame 10 and pressed again in 11 gets its
    // release first. It also runs after the script has ended, which lets a tap in the last entry
    // finish.
    const auto [due, action] = pending_[nextPending_++];
    // Second halves are due one frame after their entry, so due - 1 is the frame to name in
    // messages.
    Feed(engine, feed, actions_[action], due - 1);
  }
  // Consumed items are dropped together once the queue is empty, instead of shifting the vector
  // for each one.
  if (nextPending_ == pending_.size()) pending_.clear(), nextPending_ = 0;
  while (!ended_ && nextStep_ < steps_.size()) {
    const Step& s = steps_[nextStep_];
    if (repeatStart_) {
      // A repeated entry: done once its condition holds, else it acts again when due.
      if (frame <= lastActed_) return;
      // The condition is tested before the timeout, so one that comes true in the very last frame
      // still counts. The next entry may then act in this same frame; its "after" counts from the
      // last time the repeat acted, not from now.
      if (Holds(engine, *s.until)) {
        repeatStart_ = 0;
        ++nextStep_;
        if (s.end) ended_ = true;
        continue;
      }
      // Counted from the first time the entry acted: started in frame 10 with a timeout of 100, it
      // gives up in frame 110.
      if (frame - repeatStart_ >= s.timeout) {
        LogErrorf(
            "{}: entry {} (frame {}), \"repeat\": repeated for {} frames, still waiting for {}; the "
            "script stops here",
            fileName_, s.entry, frame, s.timeout, Describe(*s.until));
        ended_ = true;
        return;
      }
      // With "every" 30 and a first act in frame 10, it acts again in 40 and 70. The condition
      // above is still checked in the frames between.
      if (frame < lastActed_ + s.every) return;
      lastActed_ = frame;
      Act(engine, feed, s, frame);
      return;
    }
    // A wait starts looking a frame after the entry before acted, so it sees what that did.
    const uint64_t after = std::max<uint64_t>(s.after, s.waitFor && nextStep_ > 0 ? 1 : 0);
    // Both limits must have passed. If the entry before acted in 48, "frame" 50 with "after" 5
    // acts in 53. "frame" is the earliest moment: an entry reached late, after a long wait, acts
    // at once.
    if (frame < std::max(s.frame, lastActed_ + after)) return;
    if (s.waitFor && !Holds(engine, *s.waitFor)) {
      // 0 stands for no wait under way, so the clock starts the first time the condition is found
      // false. From frame 10 with a timeout of 60, the script stops in frame 70.
      if (!waitStart_) waitStart_ = frame;
      if (frame - waitStart_ >= s.timeout) {
        LogErrorf("{}: entry {} (frame {}), \"waitFor\": waited {} frames for {}; the script stops here",
                  fileName_, s.entry, frame, s.timeout, Describe(*s.waitFor));
        ended_ = true;
      }
      return;
    }
    // Cleared so that the next wait measures its timeout from its own start.
    waitStart_ = 0;
    lastActed_ = frame;
    // Must come after this entry's own condition was tested and before it acts: the next log wait
    // then sees lines caused by this entry, and not a match left over from earlier.
    log_->Clear();
    Act(engine, feed, s, frame);
    if (s.until) {
      repeatStart_ = frame;  // the log keeps what comes from here on, for the repeat's condition
      return;
    }
    // The loop goes on, so several entries due in one frame all act in the same call.
    ++nextStep_;
    if (s.end) ended_ = true;
  }
}

// Feeds what belongs to this frame and queues the rest by index with its due frame. The queue
// stays sorted because frames rise from call to call and delayed actions all have offset 1; a kind
// with a longer delay would break that order and the due - 1 in Apply.
void InputScript::Act(Engine& engine, InputFeed& feed, const Step& s, uint64_t frame) {
  for (size_t i = s.firstAction; i < s.firstAction + s.actionCount; ++i) {
    if (actions_[i].offset == 0)
      Feed(engine, feed, actions_[i], frame);
    else
      pending_.emplace_back(frame + actions_[i].offset, i);
  }
}

// `frame` is the frame the action's entry acted in, for messages.
void InputScript::Feed(Engine& engine, InputFeed& feed, const Action& a, uint64_t frame) {
  InputFeed* input = &feed;
  const ScreenLocator* locator = engine.system<ScreenLocator>();
  {
    auto where = [&] { return fmt::format("{}: entry {} (frame {})", fileName_, a.entry, frame); };
    // Looks the object up when the action is fed, not when the script is read, so it may be
    // created during play. On failure it logs and returns nullopt; the action feeds nothing, but
    // the script goes on with the next one.
    auto objectCentre = [&](const char* key) -> std::optional<glm::vec2> {
      const std::vector<SceneObject*> found = SceneObject::FindAllByPath(a.name);
      if (found.empty()) {
        LogErrorf("{}, \"{}\": no active object named \"{}\"", where(), key, a.name);
        return std::nullopt;
      }
      // Clicking one of several at random would make a run pass or fail by scene order.
      if (found.size() > 1) {
        // Lists the full path of each match, so the script's author can pick one that is unique.
        std::string paths;
        for (SceneObject* f : found) paths += (paths.empty() ? "\"" : ", \"") + f->path() + "\"";
        LogErrorf("{}, \"{}\": \"{}\" matches {} active objects ({}); give a longer path", where(), key,
                  a.name, found.size(), paths);
        return std::nullopt;
      }
      SceneObject* o = found.front();
      std::optional<glm::vec2> centre = locator ? locator->ScreenCentreOf(*o) : std::nullopt;
      if (!centre) LogErrorf("{}, \"{}\": \"{}\" is not under a canvas", where(), key, a.name);
      return centre;
    };
    // `key` means a key, a mouse button, a finger, a width or a mode depending on the kind, so
    // each case must read it the way Field, TouchObject or Finger stored it.
    switch (a.kind) {
      case Kind::PressKey:
        input->PressKey(static_cast<Key>(a.key));
        break;
      case Kind::ReleaseKey:
        input->ReleaseKey(static_cast<Key>(a.key));
        break;
      case Kind::MoveMouse:
        input->MoveMouse(a.vec);
        break;
      case Kind::MoveMouseBy:
        input->MoveMouseBy(a.vec);
        break;
      case Kind::PressMouse:
        input->PressMouse(a.key);
        break;
      case Kind::ReleaseMouse:
        input->ReleaseMouse(a.key);
        break;
      case Kind::Scroll:
        input->Scroll(a.vec);
        break;
      case Kind::TouchDown:
        input->TouchDown(a.key, a.vec);
        break;
      case Kind::TouchMove:
        input->TouchMove(a.key, a.vec);
        break;
      case Kind::TouchUp:
        if (a.other)
          input->TouchUp(a.key, a.vec);
        else
          input->TouchUp(a.key);
        break;
      case Kind::TouchCancel:
        input->TouchCancel(a.key);
        break;
      case Kind::SetAxis:
        input->SetAxis(a.name, a.value);
        break;
      case Kind::ButtonDown:
        input->ButtonDown(a.name);
        break;
      case Kind::ButtonUp:
        input->ButtonUp(a.name);
        break;
      case Kind::ScreenSize:
        input->SetScreenSize(a.key, a.other);
        break;
      case Kind::Mode:
        input->SetMode(static_cast<TouchInput::Mode>(a.key));
        break;
      case Kind::PressAtObject:
        // The mouse moves to the centre before the press, and the flag is set last, so the release
        // follows only a press that was really fed.
        if (auto c = objectCentre("clickObject")) {
          input->MoveMouse(*c);
          input->PressMouse(0);
          *a.resolved = true;
        }
        break;
      case Kind::ReleaseAtObject:
        // No second lookup: the object may have moved or gone because of the press, and the button
        // must still come up.
        if (*a.resolved) input->ReleaseMouse(0);
        break;
      case Kind::TouchAtObject:
        if (auto c = objectCentre("touchObject")) {
          input->TouchDown(a.key, *c);
          *a.resolved = true;
        }
        break;
      case Kind::LiftAtObject:
        // Lifts the finger where it last was, so this too does not depend on the object still
        // being there.
        if (*a.resolved) input->TouchUp(a.key);
        break;
    }
  }
}

}  // namespace hl
