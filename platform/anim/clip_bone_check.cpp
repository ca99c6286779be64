// homelife-check: a clip that drives bones the character's avatar does not have poses nothing
// there, silently; report each such bone with the clip's file, and mask bones likewise.
#include "platform/anim/animation_controller.h"
#include "platform/core/scene.h"
#include "platform/core/scene_object.h"
#include "platform/scene/assets.h"
#include "platform/scene/content_check.h"

#include <fmt/format.h>

#include <set>
#include <tuple>

namespace hl {
namespace {

// The file an asset came from, or the name when it was not read from one.
std::string FileOf(const char* kind, const std::string& name) {
  AssetDatabase& db = AssetDatabase::Get();
  if (const AssetDatabase::Kind* k = db.FindKind(kind))
    for (const AssetDatabase::File& f : db.Files(*k))
      if (f.name == name) return f.path.string();
  return name;
}

void CheckClipBones(const Scene& scene, const std::filesystem::path& sceneFile,
                    std::vector<std::string>& problems) {
  std::set<std::tuple<const void*, const void*, std::string>> reported;  // once per asset, avatar and bone
  for (SceneObject* o : scene.objects()) {
    for (AnimationController* c : o->GetComponents<AnimationController>()) {
      const AnimatorControllerAsset* asset = c->controller.get();
      const Avatar* avatar = c->avatar.get();
      if (!asset || !avatar) continue;
      auto where = [&] {
        return fmt::format("used by '{}' in {} with the avatar \"{}\"", o->path(), sceneFile.string(),
                           avatar->name);
      };
      for (const AnimatorLayer& layer : asset->layers) {
        for (const std::string& bone : layer.mask)
          if (avatar->BoneIndex(bone) < 0 && reported.emplace(asset, avatar, bone).second)
            problems.push_back(fmt::format(
                "{}: the mask of layer \"{}\" names bone \"{}\", which the avatar does "
                "not have ({})",
                FileOf(AnimatorControllerAsset::kAssetKind, asset->name), layer.name, bone, where()));
        for (const AnimatorState& state : layer.states) {
          if (!state.clip) continue;
          const AnimationClip& clip = *state.clip;
          // An inline clip is named "<controller>/<state>" and lives in the controller's file.
          const bool inlineClip = clip.name.rfind(asset->name + "/", 0) == 0;
          for (const BoneCurve& curve : clip.bones) {
            if (avatar->BoneIndex(curve.bone) >= 0 || !reported.emplace(&clip, avatar, curve.bone).second)
              continue;
            problems.push_back(
                fmt::format("{}: clip \"{}\" has keys for bone \"{}\", which the avatar does not have ({})",
                            inlineClip ? FileOf(AnimatorControllerAsset::kAssetKind, asset->name)
                                       : FileOf(AnimationClip::kAssetKind, clip.name),
                            clip.name, curve.bone, where()));
          }
        }
      }
    }
  }
}

const bool kRegistered = (AddSceneContentCheck(&CheckClipBones), true);

}  // namespace
}  // namespace hl
