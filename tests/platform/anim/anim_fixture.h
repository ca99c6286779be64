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

// A controller read from `json` and added to the asset database as `name` (the test clears
// the database when it ends); a problem in the text fails the test.
inline Asset<AnimatorControllerAsset> Controller(const std::string& name, const std::string& json) {
  Problems errors;
  auto asset = ParseAnimatorController(json, name, errors);
  EXPECT_TRUE(asset && errors.empty()) << errors.Text();
  AssetDatabase::Get().Add<AnimatorControllerAsset>(name, asset);
  return Asset<AnimatorControllerAsset>(name, asset);
}

class AnimTest : public EngineTest {
 protected:
  ~AnimTest() override { AssetDatabase::Get().Clear(); }

  AnimationController* Make(const Asset<AnimatorControllerAsset>& asset, const std::string& name = "Hero") {
    SceneObject* o = SceneObject::Create(name);
    auto* c = o->AddComponent<AnimationController>();
    c->controller = asset;
    return c;
  }
};

}  // namespace hl::test
