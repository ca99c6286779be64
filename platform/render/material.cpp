#include "platform/render/material.h"

#include "platform/scene/assets.h"
#include "platform/scene/json_reader.h"

#include <fmt/format.h>

namespace hl {

void Material::SetColor(std::string_view property, Color c) {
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
bool ReadColor(const Json& j, Color& out) {
  if (!j.is_array() || (j.size() != 3 && j.size() != 4)) return false;
  for (auto& v : j)
    if (!v.is_number()) return false;
  out = Color(j[0].get<float>(), j[1].get<float>(), j[2].get<float>(),
              j.size() == 4 ? j[3].get<float>() : 1.0f);
  return true;
}
}  // namespace

std::shared_ptr<const Material> LoadMaterial(const std::filesystem::path& file,
                                             std::vector<std::string>& errors) {
  LocatedJson doc;
  if (!ReadJsonFile(file, doc, errors)) return nullptr;
  const Json& j = doc.root();
  if (!j.is_object()) {
    errors.push_back("line 1: a material must be a JSON object");
    return nullptr;
  }
  const size_t before = errors.size();
  auto m = std::make_shared<Material>();
  m->name = file.stem().string();
  for (auto& [key, value] : j.items()) {
    const int line = doc.LineOf({key});
    if (key == "shader") {
      if (value.is_string() && !value.get<std::string>().empty())
        m->shader = value.get<std::string>();
      else
        errors.push_back(fmt::format("line {}: /shader: expected a shader name", line));
    } else if (key == "color") {
      if (!ReadColor(value, m->color))
        errors.push_back(fmt::format("line {}: /color: expected [r, g, b] or [r, g, b, a] numbers", line));
    } else if (key == "colors") {
      if (!value.is_object()) {
        errors.push_back(fmt::format("line {}: /colors: expected an object of named colours", line));
        continue;
      }
      for (auto& [name, c] : value.items()) {
        Color color;
        if (ReadColor(c, color))
          m->SetColor(name, color);
        else
          errors.push_back(fmt::format("line {}: /colors/{}: expected [r, g, b] or [r, g, b, a] numbers",
                                       doc.LineOf({key, name}), name));
      }
    } else if (key == "keywords") {
      if (!value.is_array()) {
        errors.push_back(fmt::format("line {}: /keywords: expected an array of keyword names", line));
        continue;
      }
      for (size_t i = 0; i < value.size(); ++i) {
        if (value[i].is_string() && !value[i].get<std::string>().empty())
          m->EnableKeyword(value[i].get<std::string>());
        else
          errors.push_back(fmt::format("line {}: /keywords/{}: expected a keyword name", line, i));
      }
    } else {
      errors.push_back(fmt::format(
          "line {}: /{}: unknown key \"{}\" (expected shader, color, colors, keywords)", line, key, key));
    }
  }
  if (errors.size() != before) return nullptr;
  return m;
}

HL_ASSET_KIND(Material, "Material", "materials", {".json"}, LoadMaterial);

}  // namespace hl
