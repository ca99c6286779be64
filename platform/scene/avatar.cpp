#include "platform/scene/avatar.h"

#include "platform/scene/assets.h"
#include "platform/scene/json_reader.h"

#include <fmt/format.h>

#include <unordered_set>

namespace hl {

int Avatar::BoneIndex(std::string_view bone) const {
  for (size_t i = 0; i < bones.size(); ++i)
    if (bones[i] == bone) return static_cast<int>(i);
  return -1;
}

std::shared_ptr<const Avatar> LoadAvatar(const std::filesystem::path& file,
                                         std::vector<std::string>& errors) {
  LocatedJson doc;
  if (!ReadJsonFile(file, doc, errors)) return nullptr;
  const Json& j = doc.root();
  if (!j.is_object()) {
    errors.push_back("line 1: an avatar must be a JSON object");
    return nullptr;
  }
  size_t before = errors.size();
  for (auto& [key, value] : j.items())
    if (key != "bones")
      errors.push_back(
          fmt::format("line {}: /{}: unknown key \"{}\" (expected bones)", doc.LineOf({key}), key, key));
  if (!j.contains("bones") || !j["bones"].is_array() || j["bones"].empty()) {
    errors.push_back(
        fmt::format("line {}: \"bones\" must be a non-empty array of bone names", doc.LineOf({"bones"})));
    return nullptr;
  }
  auto avatar = std::make_shared<Avatar>();
  avatar->name = file.stem().string();
  std::unordered_set<std::string> seen;
  const Json& bones = j["bones"];
  for (size_t i = 0; i < bones.size(); ++i) {
    std::string at = fmt::format("line {}: /bones/{}", doc.LineOf({"bones", std::to_string(i)}), i);
    if (!bones[i].is_string() || bones[i].get<std::string>().empty()) {
      errors.push_back(at + ": a bone name must be a non-empty text");
      continue;
    }
    std::string name = bones[i].get<std::string>();
    if (!seen.insert(name).second) {
      errors.push_back(fmt::format("{}: bone \"{}\" is listed twice", at, name));
      continue;
    }
    avatar->bones.push_back(std::move(name));
  }
  if (errors.size() != before) return nullptr;
  return avatar;
}

HL_ASSET_KIND(Avatar, "Avatar", "avatars", {".json"}, LoadAvatar);

}  // namespace hl
