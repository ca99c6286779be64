#include "platform/ui/text.h"

#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/core/scene_object.h"

namespace hl {

// Out of line: GCC 12 at -O3 warns falsely about a short literal assigned where it can see it.
void Text::setText(std::string_view text) { text_.assign(text.data(), text.size()); }

void Text::setFontSize(int size) {
  if (size < 1 || size > kMaxFontSize) {
    LogErrorf("Text on '{}': font size {} is outside 1..{}; keeping {}", gameObject().path(), size,
              kMaxFontSize, fontSize_);
    return;
  }
  fontSize_ = size;
}

void Text::Register(TypeBuilder<Text>& t) {
  t.field("text", &Text::text_);
  t.field("fontSize", &Text::fontSize_).range(1, kMaxFontSize);
  t.field("alignment", &Text::alignment_);
  t.opFn<std::string>("SetText", [](Text& label, const std::string& text) { label.setText(text); });
  t.op("SetFontSize", &Text::setFontSize);
}

HL_REGISTER(Text, Graphic) { Text::Register(t); }

}  // namespace hl
