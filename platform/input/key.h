#pragma once
// Keyboard keys, and the names scripts and scene data use for them ("w", "space",
// "left shift", "up", "f1", "`"). Names are matched without regard to letter case.
#include <optional>
#include <string_view>

namespace hl {

// clang-format off
enum class Key : int {
  None = 0,
  A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
  Alpha0, Alpha1, Alpha2, Alpha3, Alpha4, Alpha5, Alpha6, Alpha7, Alpha8, Alpha9,
  Space, Return, Escape, Tab, Backspace, Delete, Insert, Home, End, PageUp, PageDown,
  UpArrow, DownArrow, LeftArrow, RightArrow,
  LeftShift, RightShift, LeftControl, RightControl, LeftAlt, RightAlt,
  BackQuote, Minus, Equals, LeftBracket, RightBracket, Backslash, Semicolon, Quote,
  Comma, Period, Slash,
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
  Count
};
// clang-format on

inline constexpr int kKeyCount = static_cast<int>(Key::Count);

// The canonical (lower-case) name; "none" for Key::None and anything out of range.
std::string_view KeyName(Key key);
// Accepts the canonical names and a few aliases ("enter", "esc", "backquote",
// "left control"); empty for an unknown name.
std::optional<Key> KeyFromName(std::string_view name);

// Digit keys 0..9 and letters in order, for code that walks them.
inline Key DigitKey(int digit) { return static_cast<Key>(static_cast<int>(Key::Alpha0) + digit); }
inline Key LetterKey(char lower) { return static_cast<Key>(static_cast<int>(Key::A) + (lower - 'a')); }

}  // namespace hl
