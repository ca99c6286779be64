/*
 * Builds materials from JSON and gives access to their colours and keywords by name. LoadMaterial
 * and ParseMaterial both end in ReadMaterial, which keeps reading after a bad field so that one
 * pass can report several problems. ReadColor parses each colour, and named ones go through
 * SetColor so that "_Color" also reaches the main colour field.
 */
#include "platform/render/material.h"

#include "platform/scene/assets.h"
#include "platform/scene/data_reader.h"

#include <fmt/format.h>

namespace hl {

void Material::SetColor(std::string_view property, Color c) {
  // "_Color" goes to both the field and the map, but GetColor answers from the field, so a direct
  // write to `color` is seen too.
  if (property == "_Color") color = c;
  colors[std::string(property)] = c;
}

Color Material::GetColor(std::string_view property) const {
  if (property == "_Color") return color;
  auto it = colors.find(property);
  return it == colors.end() ? Color(0.0f, 0.0f, 0.0f, 0.0f) : it->second;
}

bool Material::HasColor(std::string_view property) const {
  return property == "_Color" || colors.find(property) != colors.end();
}

void Material::DisableKeyword(std::string_view keyword) {
  auto it = keywords.find(keyword);
  if (it != keywords.end()) keywords.erase(it);
}

namespace {

constexpr const char* kNoSceneReferences = "a material cannot refer to scene objects";

// [r, g, b] or [r, g, b, a]; alpha defaults to 1.
bool ReadColor(DataReader& r, const Json& j, Color& out) {
  if (!j.is_array() || (j.size() != 3 && j.size() != 4)) {
    r.Error(ExpectedMessage("a colour [r, g, b] or [r, g, b, a]", j));
    return false;
  }
  // Starting from ones gives the default alpha: [0.2, 0.4, 0.6] overwrites indices 0 to 2 and
  // leaves index 3 at 1.
  Color c(1.0f);
  for (size_t i = 0; i < j.size(); ++i) {
    FieldScope s(r, std::to_string(i));
    if (!r.ReadValue(j[i], c[static_cast<int>(i)])) return false;
  }
  // Assigned only once every component has been read, so a bad colour leaves the caller's value as
  // it was.
  out = c;
  return true;
}

std::shared_ptr<const Material> ReadMaterial(DataReader& r, const Json& j, std::string name) {
  if (!r.Object(j, "a material", {"shader", "color", "colors", "keywords"})) return nullptr;
  auto m = std::make_shared<Material>();
  m->name = std::move(name);
  r.ReadName(j, "shader", m->shader, false);
  if (auto it = j.find("color"); it != j.end()) {
    FieldScope s(r, "color");
    ReadColor(r, *it, m->color);
  }
  if (auto it = j.find("colors"); it != j.end()) {
    FieldScope s(r, "colors");
    if (!it->is_object()) {
      r.Error(ExpectedMessage("an object of named colours", *it));
    } else {
      for (auto& [key, value] : it->items()) {
        FieldScope c(r, key);
        Color color;
        // This runs after "color" is read, so a "_Color" entry here replaces the main colour.
        if (ReadColor(r, value, color)) m->SetColor(key, color);
      }
    }
  }
  r.ReadArray(j, "keywords", [&](const Json& k, size_t) {
    std::string keyword;
    if (!k.is_string() || k.get_ref<const std::string&>().empty())
      return r.Error(ExpectedMessage("a keyword name", k));
    m->EnableKeyword(k.get<std::string>());
  });
  return r.count() == 0 ? m : nullptr;
}

}  // namespace

std::shared_ptr<const Material> LoadMaterial(const std::filesystem::path& file, Problems& problems) {
  return LoadData(file, problems, kNoSceneReferences, [&](DataReader& r, const Json& root) {
    return ReadMaterial(r, root, file.stem().string());
  });
}

std::shared_ptr<const Material> ParseMaterial(std::string_view text, std::string name, Problems& problems) {
  // The label needs its own copy: the lambda reads `name` by reference during the call, so `name`
  // itself must not be moved from.
  std::string file = name;
  return ParseData(text, std::move(file), problems, kNoSceneReferences,
                   [&](DataReader& r, const Json& root) { return ReadMaterial(r, root, name); });
}

HL_ASSET_KIND(Material, "Material", "materials", {".json"}, LoadMaterial);

}  // namespace hl
