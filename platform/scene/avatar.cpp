/*
 * Reads a skeleton from JSON text or a file into parallel arrays of bone names, parent indices and
 * offsets. LoadAvatar and ParseAvatar both hand the root value to ReadAvatar, which passes each
 * array element to ReadBone along with a map of the names accepted so far. A problem reported on
 * the way makes the whole result null, so callers get a complete avatar or none.
 */
#include "platform/scene/avatar.h"

#include "platform/scene/assets.h"
#include "platform/scene/data_reader.h"

#include <fmt/format.h>

#include <unordered_map>

namespace hl {

int Avatar::BoneIndex(std::string_view bone) const {
  auto it = index_.find(std::string(bone));
  return it == index_.end() ? -1 : it->second;
}

// Adds offsets from the bone up to its root: Spine at 0.1 under Hips at 0.95 gives y = 1.05. A
// negative index skips the loop and gives the origin. In a loaded avatar the walk ends because a
// parent's index is lower than its child's.
glm::vec3 Avatar::BindPosition(int bone) const {
  glm::vec3 p(0.0f);
  for (int b = bone; b >= 0; b = parents[static_cast<size_t>(b)]) p += offsets[static_cast<size_t>(b)];
  return p;
}

// BoneIndex answers -1 for every name until this has run. If a name occurs twice, emplace keeps
// the first index.
void Avatar::Index() {
  index_.clear();
  for (size_t i = 0; i < bones.size(); ++i) index_.emplace(bones[i], static_cast<int>(i));
}

namespace {

constexpr const char* kNoReferences = "an avatar cannot refer to scene objects";

void ReadBone(DataReader& r, const Json& b, Avatar& avatar, std::unordered_map<std::string, int>& seen) {
  const size_t before = r.count();
  std::string boneName;
  int parent = -1;
  glm::vec3 offset(0.0f);
  if (b.is_string()) {
    r.ReadValue(b, boneName);
  } else if (b.is_object()) {
    r.Object(b, "a bone", {"name", "parent", "offset"});
    r.ReadName(b, "name", boneName, true);
    std::string parentName;
    if (b.contains("parent") && r.ReadName(b, "parent", parentName, true)) {
      // seen holds only earlier bones, so a bone naming itself or a later one is refused.
      auto it = seen.find(parentName);
      if (it == seen.end())
        r.ErrorAt("parent",
                  UnknownNameMessage("bone", parentName, {}) + "; a parent is listed before its children");
      else
        parent = it->second;
    }
    r.Read(b, "offset", offset);
  } else {
    return r.Error(
        ExpectedMessage("a bone name or {\"name\": ..., \"parent\": ..., \"offset\": [x, y, z]}", b));
  }
  // A faulty bone stays out of seen, so children naming it are reported too.
  if (r.count() != before) return;
  if (boneName.empty()) return r.Error(ExpectedMessage("a bone name", b));
  if (!seen.emplace(boneName, static_cast<int>(avatar.bones.size())).second)
    return r.Error(DuplicateNameMessage("bone name", boneName));
  avatar.bones.push_back(boneName);
  avatar.parents.push_back(parent);
  avatar.offsets.push_back(offset);
}

std::shared_ptr<const Avatar> ReadAvatar(DataReader& r, const Json& j, std::string name) {
  if (!r.Object(j, "an avatar", {"bones", "height"})) return nullptr;
  auto avatar = std::make_shared<Avatar>();
  avatar->name = std::move(name);
  r.Read(j, "height", avatar->height, ValueRange::MoreThan(0.0));
  // ReadArray accepts an empty array, so that case needs its own error.
  if (j.contains("bones") && j["bones"].is_array() && j["bones"].empty())
    r.ErrorAt("bones", "an avatar needs at least one bone");
  std::unordered_map<std::string, int> seen;
  r.ReadArray(
      j, "bones", [&](const Json& b, size_t) { ReadBone(r, b, *avatar, seen); }, true);
  if (r.count() != 0) return nullptr;
  avatar->Index();
  return avatar;
}

}  // namespace

std::shared_ptr<const Avatar> LoadAvatar(const std::filesystem::path& file, Problems& problems) {
  return LoadData(file, problems, kNoReferences,
                  [&](DataReader& r, const Json& j) { return ReadAvatar(r, j, file.stem().string()); });
}

std::shared_ptr<const Avatar> ParseAvatar(std::string_view text, std::string name, Problems& problems) {
  // Copied because the lambda moves name into the avatar, while the reader needs its own label.
  std::string file = name;
  return ParseData(text, std::move(file), problems, kNoReferences,
                   [&](DataReader& r, const Json& j) { return ReadAvatar(r, j, std::move(name)); });
}

HL_ASSET_KIND(Avatar, "Avatar", "avatars", {".json"}, LoadAvatar);

}  // namespace hl
