/*
 * Checks animation content in two ways. One test plays the Walk and Run clips on a figure built
 * from the default avatar, records foot and root positions, and compares the planted foot's ground
 * speed with the root's. The other writes a small content tree to a temporary folder, runs the
 * content checker over it and expects exact messages about absent bones. Playback depends on
 * order: build the figure, attach the controller, then run a frame before asking for a bone.
 */
#include "platform/render/mannequin_builder.h"
#include "tests/platform/anim/anim_fixture.h"

#include "platform/scene/content_check.h"

#include <gmock/gmock.h>

#include <algorithm>

namespace hl::test {
namespace {

class ContentClipsTest : public AnimTest {};

// The walk and run cycles carry the figure at the speed its planted foot passes under it, so
// the foot stays put on the ground: measured through the real clip, avatar and figure.
TEST_F(ContentClipsTest, WalkAndRunFeetDoNotSlide) {
  for (const char* clip : {"Walk", "Run"}) {
    SCOPED_TRACE(clip);
    Problems errors;
    auto avatar = AssetDatabase::Get().Load<Avatar>("Default", errors);
    ASSERT_TRUE(avatar) << errors.Text();
    // The doubled braces are fmt's escape for literal ones; the single pair takes the clip name.
    auto asset = Controller(clip, fmt::format(R"({{"layers": [{{"name": "Base", "defaultState": "S",
        "states": [{{"name": "S", "clip": "{}", "loop": true}}]}}]}})",
                                              clip));
    SceneObject* o = SceneObject::Create("Walker");
    auto* b = o->AddComponent<MannequinBuilder>();
    b->avatar = Asset<Avatar>("Default", avatar);
    // The avatar has to be set before Awake, which builds the bones from it.
    b->Awake();
    auto* c = o->AddComponent<AnimationController>();
    c->controller = asset;
    c->avatar = b->avatar;
    c->applyRootMotion = true;
    Frames(1);  // binds the bones
    Transform* foot = c->boneTransform(avatar->BoneIndex("LeftFoot"));
    ASSERT_TRUE(foot);
    const float dt = 0.005f;
    Frames(1, dt);
    std::vector<glm::vec3> feet, roots;
    // 400 frames of 5 ms record 2 s with 399 steps between samples, hence the size minus one in
    // the speed below.
    for (int i = 0; i < 400; ++i) {
      Frames(1, dt);
      feet.push_back(foot->position());
      roots.push_back(o->transform().position());
    }
    const float speed = (roots.back().z - roots.front().z) / (dt * static_cast<float>(roots.size() - 1));
    EXPECT_GT(speed, 0.5f);
    float low = feet[0].y;
    for (auto& f : feet) low = std::min(low, f.y);
    int planted = 0;
    for (size_t i = 1; i < feet.size(); ++i) {
      // Both ends of a step must lie within 2 mm of the lowest recorded height, which leaves out
      // the steps where the foot lands or lifts.
      if (feet[i].y > low + 0.002f || feet[i - 1].y > low + 0.002f) continue;
      ++planted;
      const glm::vec3 d = feet[i] - feet[i - 1];
      const float footSpeed = glm::length(glm::vec2(d.x, d.z)) / dt;  // sliding along the ground
      EXPECT_LT(footSpeed, 0.1f * speed) << "frame " << i;
    }
    // Without this count the loop above could pass with no planted step checked.
    EXPECT_GT(planted, 40);  // the foot spends a good part of the cycle on the ground
    Destroy(o);
    Frames(1);
  }
}

}  // namespace
}  // namespace hl::test

namespace hl::test {
namespace {

TEST_F(ContentClipsTest, CheckerReportsClipAndMaskBonesTheAvatarLacks) {
  TempDir dir;
  const auto root = dir.path() / "content";
  WriteFile(root / "avatars" / "Kid.json",
            R"({"height": 1, "bones": [{"name": "Hips", "offset": [0, 0.5, 0]}]})");
  WriteFile(root / "anim" / "clips" / "Wag.json",
            R"({"length": 1, "bones": {"Hips": {"rotation": [[0, 0, 0, 0]]},
  "Tail": {"rotation": [[0, 0, 5, 0]]}}})");
  WriteFile(root / "anim" / "controllers" / "Kid.json", R"({"layers": [
      {"name": "Base", "defaultState": "Wag", "states": [{"name": "Wag", "clip": "Wag"},
        {"name": "Own", "clip": {"length": 1, "bones": {"Ears": {"rotation": [[0, 0, 0, 0]]}}}}]},
      {"name": "Top", "mask": ["Hips", "Wings", "hip"], "states": [{"name": "Idle"}]}]})");
  // The scene pairs the controller with the avatar, and each expected message ends by naming that
  // use.
  WriteFile(root / "scenes" / "Park.json",
            R"({"format": 1, "objects": [{"id": "k", "name": "Kid", "components": [
      {"type": "AnimationController", "controller": "Kid", "avatar": "Kid"}]}]})");
  ContentReport r = CheckContent(root);
  const std::string d = root.string();
  const std::string use = " (used by 'Kid' in " + d + "/scenes/Park.json with the avatar \"Kid\")";
  std::vector<std::string> mine;
  for (auto& p : r.problems)
    if (p.find("avatar does not have") != std::string::npos) mine.push_back(p);
  // Each is located at the bone's own line and place in the file it is written in.
  EXPECT_THAT(mine,
              testing::UnorderedElementsAre(
                  d +
                      "/anim/clips/Wag.json:2: /bones/Tail: clip \"Wag\" has keys for bone \"Tail\", which "
                      "the avatar does not have" +
                      use,
                  d +
                      "/anim/controllers/Kid.json:3: /layers/0/states/1/clip/bones/Ears: clip \"Kid/Own\" "
                      "has keys for bone \"Ears\", which the avatar does not have" +
                      use,
                  d +
                      "/anim/controllers/Kid.json:4: /layers/1/mask/1: the mask of layer \"Top\" names bone "
                      "\"Wings\", which the avatar does not have" +
                      use,
                  d +
                      "/anim/controllers/Kid.json:4: /layers/1/mask/2: the mask of layer \"Top\" names bone "
                      "\"hip\", which the avatar does not have (did you mean \"Hips\"?)" +
                      use));
}

}  // namespace
}  // namespace hl::test
