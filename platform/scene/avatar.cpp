#include "platform/scene/avatar.h"

#include "platform/scene/asset_reader.h"
#include "platform/scene/assets.h"
#include "platform/scene/json_reader.h"

#include <fmt/format.h>

#include <cmath>
#include <unordered_map>

namespace hl {

int Avatar::BoneIndex(std::string_view bone) const {
  auto it = index_.find(std::string(bone));
  return it == index_.end() ? -1 : it->second;
}

glm::vec3 Avatar::BindPosition(int bone) const {
  glm::vec3 p(0.0f);
  for (int b = bone; b >= 0; b = parents[static_cast<size_t>(b)]) p += offsets[static_cast<size_t>(b)];
  return p;
}

void Avatar::Index() {
  index_.clear();
  for (size_t i = 0; i < bones.size(); ++i) index_.emplace(bones[i], static_cast<int>(i));
}

namespace {

bool ReadVec3(AssetReader& r, const Json& j, glm::vec3& out) {
  if (!j.is_array() || j.size() != 3) {
    r.Error("expected [x, y, z], got " + j.dump());
    return false;
  }
  for (int k = 0; k < 3; ++k) {
    if (!j[static_cast<size_t>(k)].is_number() || !std::isfinite(j[static_cast<size_t>(k)].get<double>())) {
      r.Error("expected [x, y, z] of finite numbers, got " + j.dump());
      return false;
    }
    out[k] = j[static_cast<size_t>(k)].get<float>();
  }
  return true;
}

std::shared_ptr<const Avatar> ReadAvatar(AssetReader& r, const Json& j, std::string name) {
  if (!j.is_object()) {
    r.Error("an avatar must be a JSON object");
    return nullptr;
  }
  const size_t before = r.count();
  for (auto& [key, value] : j.items()) {
    if (key == "bones" || key == "height") continue;
    FieldScope s(r, key);
    r.Error(fmt::format("unknown key \"{}\" (expected bones, height)", key));
  }
  auto avatar = std::make_shared<Avatar>();
  avatar->name = std::move(name);
  if (j.contains("height")) {
    FieldScope s(r, "height");
    const Json& h = j["height"];
    if (!h.is_number() || !(h.get<double>() > 0.0) || !std::isfinite(h.get<double>()))
      r.Error("\"height\" must be a number of metres, more than 0; got " + h.dump());
    else
      avatar->height = h.get<float>();
  }
  if (!j.contains("bones") || !j["bones"].is_array() || j["bones"].empty()) {
    FieldScope s(r, "bones");
    r.Error("\"bones\" must be a non-empty array of bone names");
    return nullptr;
  }
  const Json& bones = j["bones"];
  std::unordered_map<std::string, int> seen;
  auto find = [&](const std::string& n) {
    auto it = seen.find(n);
    return it == seen.end() ? -1 : it->second;
  };
  FieldScope s(r, "bones");
  for (size_t i = 0; i < bones.size(); ++i) {
    FieldScope e(r, std::to_string(i));
    const Json& b = bones[i];
    std::string boneName;
    int parent = -1;
    glm::vec3 offset(0.0f);
    if (b.is_string()) {
      boneName = b.get<std::string>();
    } else if (b.is_object()) {
      bool ok = true;
      for (auto& [key, value] : b.items())
        if (key != "name" && key != "parent" && key != "offset") {
          FieldScope k(r, key);
          r.Error(fmt::format("unknown key \"{}\" in a bone (expected name, parent, offset)", key));
          ok = false;
        }
      if (b.contains("name") && b["name"].is_string()) boneName = b["name"].get<std::string>();
      if (b.contains("parent")) {
        FieldScope k(r, "parent");
        const Json& p = b["parent"];
        if (!p.is_string()) {
          r.Error("\"parent\" must be the name of a bone listed before, got " + JsonTypeName(p));
          ok = false;
        } else if ((parent = find(p.get<std::string>())) < 0) {
          r.Error(
              fmt::format("the parent \"{}\" is not a bone listed before this one", p.get<std::string>()));
          ok = false;
        }
      }
      if (b.contains("offset")) {
        FieldScope k(r, "offset");
        ok = ReadVec3(r, b["offset"], offset) && ok;
      }
      if (!ok) continue;
    }
    if (boneName.empty()) {
      r.Error("a bone must be a non-empty name or {\"name\": ..., \"parent\": ..., \"offset\": [x, y, z]}");
      continue;
    }
    if (find(boneName) >= 0) {
      r.Error(fmt::format("bone \"{}\" is listed twice", boneName));
      continue;
    }
    avatar->bones.push_back(boneName);
    avatar->parents.push_back(parent);
    avatar->offsets.push_back(offset);
    seen.emplace(boneName, static_cast<int>(avatar->bones.size()) - 1);
  }
  if (r.count() != before) return nullptr;
  avatar->Index();
  return avatar;
}

constexpr const char* kNoReferences = "an avatar cannot refer to scene objects";

}  // namespace

std::shared_ptr<const Avatar> LoadAvatar(const std::filesystem::path& file,
                                         std::vector<std::string>& errors) {
  return LoadAsset(file, errors, kNoReferences,
                   [&](AssetReader& r, const Json& j) { return ReadAvatar(r, j, file.stem().string()); });
}

std::shared_ptr<const Avatar> ParseAvatar(std::string_view text, std::string name,
                                          std::vector<std::string>& errors) {
  return ParseAsset(text, errors, kNoReferences,
                    [&](AssetReader& r, const Json& j) { return ReadAvatar(r, j, std::move(name)); });
}

HL_ASSET_KIND(Avatar, "Avatar", "avatars", {".json"}, LoadAvatar);

}  // namespace hl
