/*
 * Collects input events as JSON entries, each an object with a `frame` and one event key, in the
 * order they arrive. Positions, relative moves, finger moves and screen sizes may be folded into
 * the newest entry, while other events are appended. Script copies the list and adds a closing
 * entry, and Write saves that as text. Frames are stored as given, so callers should feed them in
 * ascending order.
 */
#include "frontend/input_recorder.h"

#include <fmt/format.h>

#include <cstdio>
#include <fstream>
#include <system_error>

namespace hl {
namespace {

// Pixels are whole in the window; keep the script readable.
nlohmann::ordered_json Point(glm::vec2 p) {
  // Rounds to hundredths: 12.346 becomes 1234.6, then 1235, then 12.35.
  auto round = [](float v) { return std::round(v * 100.0f) / 100.0f; };
  return nlohmann::ordered_json::array({round(p.x), round(p.y)});
}

}  // namespace

void InputRecorder::Add(uint64_t frame, const char* key, Entry value) {
  Entry e;
  e["frame"] = frame;
  e[key] = std::move(value);
  entries_.push_back(std::move(e));
}

// Looks at the newest entry alone, so an event in between stops merging: move, press, move in one
// frame stays three entries and replays in that order. A size of 2 means `frame` plus one event
// key.
InputRecorder::Entry* InputRecorder::LastOnly(uint64_t frame, const char* key) {
  if (entries_.empty()) return nullptr;
  Entry& last = entries_.back();
  if (last["frame"].get<uint64_t>() != frame || last.size() != 2 || !last.contains(key)) return nullptr;
  return &last;
}

void InputRecorder::MoveMouse(uint64_t frame, glm::vec2 position) {
  if (Entry* last = LastOnly(frame, "mouse"))
    (*last)["mouse"] = Point(position);
  else
    Add(frame, "mouse", Point(position));
}

void InputRecorder::MoveMouseBy(uint64_t frame, glm::vec2 delta) {
  if (Entry* last = LastOnly(frame, "mouseBy")) {
    auto& v = (*last)["mouseBy"];
    delta += glm::vec2(v[0].get<float>(), v[1].get<float>());
    v = Point(delta);
  } else {
    Add(frame, "mouseBy", Point(delta));
  }
}

void InputRecorder::Scroll(uint64_t frame, glm::vec2 notches) { Add(frame, "scroll", Point(notches)); }

void InputRecorder::Touch(uint64_t frame, const char* phase, int finger, glm::vec2 position) {
  Entry t;
  t[phase] = Entry{{"id", finger}, {"pos", Point(position)}};
  Add(frame, "touch", std::move(t));
}

void InputRecorder::TouchMove(uint64_t frame, int finger, glm::vec2 position) {
  if (Entry* last = LastOnly(frame, "touch")) {
    Entry& t = (*last)["touch"];
    // Another finger's move, or a down or up, must not be overwritten. Moves of fingers 1, 2, 1 in
    // one frame therefore give three entries.
    if (t.contains("move") && t["move"]["id"].get<int>() == finger) {
      t["move"]["pos"] = Point(position);
      return;
    }
  }
  Touch(frame, "move", finger, position);
}

void InputRecorder::TouchCancel(uint64_t frame, int finger) {
  Entry t;
  t["cancel"] = Entry{{"id", finger}};
  Add(frame, "touch", std::move(t));
}

void InputRecorder::Screen(uint64_t frame, int width, int height) {
  // An unchanged size adds nothing, so this may be called on each frame.
  if (screen_ == glm::ivec2(width, height)) return;
  screen_ = {width, height};
  if (Entry* last = LastOnly(frame, "screen"))
    (*last)["screen"] = Entry::array({width, height});
  else
    Add(frame, "screen", Entry::array({width, height}));
}

nlohmann::ordered_json InputRecorder::Script(uint64_t lastFrame) const {
  Entry script = Entry::array();
  for (const Entry& e : entries_) script.push_back(e);
  // A movement of nothing: an action (so the script's length is the play's) that changes nothing.
  script.push_back(Entry{{"frame", std::max<uint64_t>(lastFrame, 1)},
                         {"mouseBy", Entry::array({0, 0})},
                         {"comment", "end of the recording"}});
  return script;
}

bool InputRecorder::Write(const std::filesystem::path& file, uint64_t lastFrame, std::string& error) const {
  // One entry per line: diff-friendly and easy to trim by hand into a test.
  std::string text = "[\n";
  const Entry script = Script(lastFrame);
  for (size_t i = 0; i < script.size(); ++i) {
    text += "  " + script[i].dump();
    text += i + 1 < script.size() ? ",\n" : "\n";
  }
  text += "]\n";
  std::filesystem::path temp = file;
  temp += ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out << text;
    // Flushing first makes a failed write, such as a full disk, show in the stream state before
    // the old recording is replaced.
    out.flush();
    if (!out) {
      error = fmt::format("cannot write the recording to '{}'", temp.string());
      return false;
    }
  }
  // The stream has closed with its scope by now; Windows may refuse to rename an open file.
  std::error_code ec;
  std::filesystem::rename(temp, file, ec);
  if (ec) {
    error = fmt::format("cannot move the recording into '{}': {}", file.string(), ec.message());
    std::filesystem::remove(temp, ec);
    return false;
  }
  return true;
}

}  // namespace hl
