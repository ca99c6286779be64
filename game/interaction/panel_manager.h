#pragma once
// The recipe panel: the ingredient line, the dish's picture and the recipe's lines, each
// followed by a line break.
#include "platform/core/component.h"

#include <string>
#include <vector>

namespace hl {

class Image;
class Text;

class PanelManager : public Behaviour {
 public:
  Ref<Text> textIngredient;
  Ref<Text> textRecipie;
  std::string Ingredients;
  std::vector<std::string> Recipie;
  Ref<Image> foodImage;
  std::string sprite;  // the picture's name

  void RecipeUpdate();
};

}  // namespace hl
