#pragma once
// Builds controllers from JSON text into the asset database and puts them on scene objects.
#include "platform/anim/animation_controller.h"
#include "platform/anim/animator_controller_asset.h"
#include "platform/core/scene_object.h"
#include "platform/scene/assets.h"
#include "tests/testkit/testkit.h"

#include <string>
#include <vector>

namespace hl::test {

class AnimTest : public EngineTest {
 protected:
  ~AnimTest() override { AssetDatabase::Get().Clear(); }

  static std::string Join(const std::vector<std::string>& lines) {
    std::string out;
    for (auto& l : lines) out += l + "\n";
    return out;
  }

  Asset<AnimatorControllerAsset> Controller(const std::string& name, const std::string& json) {
    std::vector<std::string> errors;
    auto asset = ParseAnimatorController(json, name, errors);
    EXPECT_TRUE(asset && errors.empty()) << Join(errors);
    AssetDatabase::Get().Add<AnimatorControllerAsset>(name, asset);
    return Asset<AnimatorControllerAsset>(name, asset);
  }

  AnimationController* Make(const Asset<AnimatorControllerAsset>& asset, const std::string& name = "Hero") {
    SceneObject* o = SceneObject::Create(name);
    auto* c = o->AddComponent<AnimationController>();
    c->controller = asset;
    return c;
  }
};

}  // namespace hl::test
