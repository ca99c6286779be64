#pragma once
// A skeleton description: the bone names an animated character has, in order. Read from
// avatars/<name>.json: {"bones": ["Hips", "Spine", ...]}.
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace hl {

struct Avatar {
  static constexpr const char* kAssetKind = "Avatar";
  std::string name;  // the file's stem
  std::vector<std::string> bones;

  // Index of a bone, or -1.
  int BoneIndex(std::string_view bone) const;
};

std::shared_ptr<const Avatar> LoadAvatar(const std::filesystem::path& file, std::vector<std::string>& errors);

}  // namespace hl
