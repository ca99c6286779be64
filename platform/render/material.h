#pragma once
// A material: a shader name, a main colour, named colours ("_EmissionColor") and keywords
// ("_EMISSION"). Assets under content/materials/<name>.json are shared and read-only; a
// renderer makes its own copy when code asks for its material, so changing one object's glow
// leaves the others that share the asset alone.
#include "platform/math/math.h"
#include "platform/scene/problems.h"

#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace hl {

struct Material {
  static constexpr const char* kAssetKind = "Material";
  std::string name;
  std::string shader = "Standard";
  Color color{1.0f, 1.0f, 1.0f, 1.0f};
  std::map<std::string, Color, std::less<>> colors;
  std::set<std::string, std::less<>> keywords;

  void SetColor(std::string_view property, Color c);
  // The named colour, or black when it was never set.
  Color GetColor(std::string_view property) const;
  bool HasColor(std::string_view property) const;
  void EnableKeyword(std::string_view keyword) { keywords.emplace(keyword); }
  void DisableKeyword(std::string_view keyword);
  bool IsKeywordEnabled(std::string_view keyword) const { return keywords.find(keyword) != keywords.end(); }
};

// {"shader": "Standard", "color": [r,g,b,a], "colors": {"_EmissionColor": [r,g,b,a]}, "keywords":
// ["_EMISSION"]}
std::shared_ptr<const Material> LoadMaterial(const std::filesystem::path& file, Problems& problems);
// The same from text labelled `name`.
std::shared_ptr<const Material> ParseMaterial(std::string_view text, std::string name, Problems& problems);

}  // namespace hl
