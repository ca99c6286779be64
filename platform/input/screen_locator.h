#pragma once
// Where a scene object sits on screen, for scripted clicks and touches. The UI system
// provides it as an engine system: input stands below ui and knows nothing of canvases.
#include <glm/glm.hpp>

#include <optional>
#include <string>

namespace hl {

class SceneObject;

class ScreenLocator {
 public:
  virtual ~ScreenLocator() = default;
  // The centre of the object's screen rectangle; empty when the object is not under a canvas.
  virtual std::optional<glm::vec2> ScreenCentreOf(const SceneObject& object) const = 0;
  // The text of the object's own label; empty when it has none (scripts wait on it).
  virtual std::optional<std::string> LabelTextOf(const SceneObject& object) const = 0;
};

}  // namespace hl
