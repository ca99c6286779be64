#pragma once
// The root of a UI tree: a screen-covering surface whose children are laid out in canvas
// units. With ScaleWithScreenSize, units are those of the reference resolution and the scale
// follows the screen, blending between matching its width (0) and its height (1) on a
// logarithmic scale; with ConstantPixelSize one unit is scaleFactor pixels. Canvases draw in
// order of sortingOrder (ties: the one enabled first draws first) and later ones are hit
// first. A canvas inside another one only groups its children: its sorting and scale are
// those of the root; disabling it hides its subtree.
#include "platform/core/component.h"
#include "platform/core/field_codec.h"

#include <glm/glm.hpp>

namespace hl {

class SceneObject;
template <class T>
class TypeBuilder;

enum class CanvasScaleMode { ConstantPixelSize, ScaleWithScreenSize };
template <>
struct EnumNames<CanvasScaleMode> {
  static constexpr std::array names{"ConstantPixelSize", "ScaleWithScreenSize"};
};

class Canvas final : public Behaviour {
 public:
  int sortingOrder = 0;
  CanvasScaleMode uiScaleMode = CanvasScaleMode::ScaleWithScreenSize;
  glm::vec2 referenceResolution{1920.0f, 1080.0f};
  float matchWidthOrHeight = 0.0f;
  float scaleFactor = 1.0f;

  // Pixels per canvas unit on a screen of this size; always positive and finite.
  float ScaleFor(glm::vec2 screen) const;
  // The same for the engine's screen size.
  float scale() const;
  // No ancestor carries a canvas.
  bool isRootCanvas() const;

  void OnEnable() override;
  void OnDisable() override;
};

// The highest canvas on the object or its ancestors, or null.
Canvas* RootCanvasOf(const SceneObject& object);

}  // namespace hl
