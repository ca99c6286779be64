/*
 * Maps keys to lower-case names and names back to keys. One table, indexed by the key's integer
 * value, serves both directions: naming a key is a bounds-checked index, and finding one is a
 * linear search of that table and then of a short alias list.
 */
#include "platform/input/key.h"

#include <array>
#include <string>

namespace hl {
namespace {

// clang-format off
constexpr std::array<std::string_view, kKeyCount> kNames = {
    "none",
    "a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m",
    "n", "o", "p", "q", "r", "s", "t", "u", "v", "w", "x", "y", "z",
    "0", "1", "2", "3", "4", "5", "6", "7", "8", "9",
    "space", "return", "escape", "tab", "backspace", "delete", "insert", "home", "end",
    "page up", "page down",
    "up", "down", "left", "right",
    "left shift", "right shift", "left ctrl", "right ctrl", "left alt", "right alt",
    "`", "-", "=", "[", "]", "\\", ";", "'", ",", ".", "/",
    "f1", "f2", "f3", "f4", "f5", "f6", "f7", "f8", "f9", "f10", "f11", "f12",
};
// clang-format on
static_assert(kNames[kKeyCount - 1] == "f12", "one name per key, in the order of Key");

struct Alias {
  std::string_view name;
  Key key;
};
constexpr Alias kAliases[] = {
    {"enter", Key::Return},
    {"esc", Key::Escape},
    {"backquote", Key::BackQuote},
    {"left control", Key::LeftControl},
    {"right control", Key::RightControl},
    {"up arrow", Key::UpArrow},
    {"down arrow", Key::DownArrow},
    {"left arrow", Key::LeftArrow},
    {"right arrow", Key::RightArrow},
};

// Changes only A to Z, so the result does not depend on the locale and other bytes pass through.
std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

}  // namespace

std::string_view KeyName(Key key) {
  int i = static_cast<int>(key);
  if (i <= 0 || i >= kKeyCount) return kNames[0];
  return kNames[static_cast<size_t>(i)];
}

std::optional<Key> KeyFromName(std::string_view name) {
  const std::string n = Lower(name);
  // Starts at 1, so "none" is not accepted as a key name. "Enter" becomes "enter", misses the
  // table and matches an alias, giving Key::Return, which KeyName writes as "return".
  for (int i = 1; i < kKeyCount; ++i)
    if (kNames[static_cast<size_t>(i)] == n) return static_cast<Key>(i);
  for (const Alias& a : kAliases)
    if (a.name == n) return a.key;
  return std::nullopt;
}

}  // namespace hl
