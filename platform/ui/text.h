#pragma once
// A text label.
#include "platform/core/field_codec.h"
#include "platform/ui/graphic.h"

#include <string>
#include <string_view>

namespace hl {

enum class TextAnchor {
  UpperLeft,
  UpperCenter,
  UpperRight,
  MiddleLeft,
  MiddleCenter,
  MiddleRight,
  LowerLeft,
  LowerCenter,
  LowerRight
};
template <>
struct EnumNames<TextAnchor> {
  static constexpr std::array names{"UpperLeft",   "UpperCenter", "UpperRight",  "MiddleLeft", "MiddleCenter",
                                    "MiddleRight", "LowerLeft",   "LowerCenter", "LowerRight"};
};

class Text final : public Graphic {
 public:
  static constexpr int kMaxFontSize = 1000;
  // Room for a line up front: labels the game rewrites as it runs (subtitles, hints, typed
  // dialogue) stay within it without allocating; a longer text grows it once.
  static constexpr size_t kLineRoom = 64;
  Text() {
    color_ = {50.0f / 255.0f, 50.0f / 255.0f, 50.0f / 255.0f, 1.0f};
    text_.reserve(kLineRoom);
  }

  const std::string& text() const { return text_; }
  // Assigned in place: a label rewritten every frame keeps its buffer.
  void setText(std::string_view text);
  int fontSize() const { return fontSize_; }
  // 1..kMaxFontSize; other sizes are refused with an error line.
  void setFontSize(int size);
  TextAnchor alignment() const { return alignment_; }
  void setAlignment(TextAnchor a) { alignment_ = a; }

  static void Register(TypeBuilder<Text>& t);

 private:
  std::string text_;
  int fontSize_ = 14;
  TextAnchor alignment_ = TextAnchor::UpperLeft;
};

}  // namespace hl
