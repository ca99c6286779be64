#pragma once
// A skeleton description: the bones an animated character has, in order, each with its parent
// and its offset from the parent in the bind pose (bone rotations are identity there, so +z
// is every bone's forward and +y its up). Read from avatars/<name>.json:
//   {"height": 1.75,
//    "bones": [{"name": "Hips", "offset": [0, 0.95, 0]},
//              {"name": "Spine", "parent": "Hips", "offset": [0, 0.1, 0]}, ...]}
// A parent comes before its children. A bare name ("Hips") is a bone with no parent and no
// offset, for skeletons that only list names.
#include "platform/scene/problems.h"

#include <glm/glm.hpp>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace hl {

struct Avatar {
  static constexpr const char* kAssetKind = "Avatar";
  std::string name;     // the file's stem
  float height = 0.0f;  // metres from the soles to the top of the head; 0 when not given
  std::vector<std::string> bones;
  std::vector<int> parents;        // per bone; -1 for a root
  std::vector<glm::vec3> offsets;  // per bone, from its parent (from the character for a root)

  // Index of a bone, or -1.
  int BoneIndex(std::string_view bone) const;
  // The bind-pose position of a bone relative to the character.
  glm::vec3 BindPosition(int bone) const;

  // Fills the lookup; loaders and code that build avatars call it once.
  void Index();

 private:
  std::unordered_map<std::string, int> index_;
};

std::shared_ptr<const Avatar> LoadAvatar(const std::filesystem::path& file, Problems& problems);
// The same from text; `name` becomes the avatar's name and labels the problems.
std::shared_ptr<const Avatar> ParseAvatar(std::string_view text, std::string name, Problems& problems);

}  // namespace hl
