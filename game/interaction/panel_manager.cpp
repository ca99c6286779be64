/*
 * Copies the stored recipe data into the panel's widgets when RecipeUpdate is called; changing the
 * fields alone shows nothing. A missing widget is reported and the others are still filled.
 */
#include "game/interaction/panel_manager.h"

#include "game/core/missing_reference.h"
#include "platform/core/registry.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"

namespace hl {

void PanelManager::RecipeUpdate() {
  if (Text* t = textIngredient.get())
    t->setText(Ingredients);
  else
    ReportMissing(*this, "RecipeUpdate", "the textIngredient label");
  if (Image* image = foodImage.get())
    image->setSprite(sprite);
  else
    ReportMissing(*this, "RecipeUpdate", "the foodImage image");
  Text* recipe = textRecipie.get();
  // Returning here skips nothing else, since the recipe text comes last.
  if (!recipe) return ReportMissing(*this, "RecipeUpdate", "the textRecipie label");
  // Built afresh on each call, so "Cut" and "Mix" give "Cut\nMix\n" and an empty list clears the
  // label.
  std::string text;
  for (const std::string& line : Recipie) text += line + "\n";
  recipe->setText(std::move(text));
}

HL_REGISTER(PanelManager, Behaviour) {
  t.field("textIngredient", &PanelManager::textIngredient);
  t.field("textRecipie", &PanelManager::textRecipie);
  t.field("Ingredients", &PanelManager::Ingredients);
  t.field("Recipie", &PanelManager::Recipie);
  t.field("foodImage", &PanelManager::foodImage);
  t.field("sprite", &PanelManager::sprite);
  t.op("RecipeUpdate", &PanelManager::RecipeUpdate);
}

}  // namespace hl
