// homelife-check: a clip that drives bones the character's avatar does not have poses nothing
// there, silently; report each such bone at its place in the clip's file, and mask bones likewise.
#include "platform/anim/animation_controller.h"
#include "platform/core/data_messages.h"
#include "platform/core/scene.h"
#include "platform/core/scene_object.h"
#include "platform/scene/assets.h"
#include "platform/scene/content_check.h"
#include "platform/scene/json_reader.h"

#include <fmt/format.h>

#include <map>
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

// Locates problems in the asset files they are about; each file is parsed once per check.
class FileLocator {
 public:
  Problem At(const std::string& file, std::vector<std::string> path, std::string message) {
    Problem p;
    p.file = file;
    p.location = JsonPointer(path);
    p.message = std::move(message);
    auto [it, added] = docs_.try_emplace(file);
    if (added) {
      Problems unread;  // the asset check reports a file that does not read
      it->second.ok = ReadJsonFile(file, it->second.doc, unread);
    }
    if (it->second.ok) p.line = it->second.doc.LineOf(path);
    return p;
  }

 private:
  struct Doc {
    LocatedJson doc;
    bool ok = false;
  };
  std::map<std::string, Doc> docs_;
};

void CheckClipBones(const Scene& scene, const std::filesystem::path& sceneFile, Problems& problems) {
  std::set<std::tuple<const void*, const void*, std::string>> reported;  // once per asset, avatar and bone
  FileLocator files;
  for (SceneObject* o : scene.objects()) {
    for (AnimationController* c : o->GetComponents<AnimationController>()) {
      const AnimatorControllerAsset* asset = c->controller.get();
      const Avatar* avatar = c->avatar.get();
      if (!asset || !avatar) continue;
      const std::vector<std::string_view> boneNames(avatar->bones.begin(), avatar->bones.end());
      auto lacks = [&](const std::string& bone) {
        return fmt::format(
            "bone \"{}\", which the avatar does not have{} (used by '{}' in {} with the avatar \"{}\")", bone,
            DidYouMean(bone, boneNames), o->path(), sceneFile.string(), avatar->name);
      };
      const std::string controllerFile = FileOf(AnimatorControllerAsset::kAssetKind, asset->name);
      for (size_t li = 0; li < asset->layers.size() && !problems.full(); ++li) {
        const AnimatorLayer& layer = asset->layers[li];
        for (size_t mi = 0; mi < layer.mask.size(); ++mi) {
          const std::string& bone = layer.mask[mi];
          if (avatar->BoneIndex(bone) < 0 && reported.emplace(asset, avatar, bone).second)
            problems.Add(files.At(controllerFile, {"layers", std::to_string(li), "mask", std::to_string(mi)},
                                  fmt::format("the mask of layer \"{}\" names {}", layer.name, lacks(bone))));
        }
        for (size_t si = 0; si < layer.states.size(); ++si) {
          if (!layer.states[si].clip) continue;
          const AnimationClip& clip = *layer.states[si].clip;
          // An inline clip is named "<controller>/<state>" and lives in the controller's file.
          const bool inlineClip = clip.name.rfind(asset->name + "/", 0) == 0;
          for (const BoneCurve& curve : clip.bones) {
            if (avatar->BoneIndex(curve.bone) >= 0 || !reported.emplace(&clip, avatar, curve.bone).second)
              continue;
            std::string message = fmt::format("clip \"{}\" has keys for {}", clip.name, lacks(curve.bone));
            if (inlineClip)
              problems.Add(files.At(
                  controllerFile,
                  {"layers", std::to_string(li), "states", std::to_string(si), "clip", "bones", curve.bone},
                  std::move(message)));
            else
              problems.Add(files.At(FileOf(AnimationClip::kAssetKind, clip.name), {"bones", curve.bone},
                                    std::move(message)));
          }
        }
      }
    }
  }
}

const bool kRegistered = (AddSceneContentCheck(&CheckClipBones), true);

}  // namespace
}  // namespace hl
