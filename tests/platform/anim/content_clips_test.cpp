#include "platform/anim/mannequin_builder.h"
#include "tests/platform/anim/anim_fixture.h"

#include <algorithm>

namespace hl::test {
namespace {

class ContentClipsTest : public AnimTest {};

// The walk and run cycles carry the figure at the speed its planted foot passes under it, so
// the foot stays put on the ground: measured through the real clip, avatar and figure.
TEST_F(ContentClipsTest, WalkAndRunFeetDoNotSlide) {
  for (const char* clip : {"Walk", "Run"}) {
    SCOPED_TRACE(clip);
    std::vector<std::string> errors;
    auto avatar = AssetDatabase::Get().Load<Avatar>("Default", errors);
    ASSERT_TRUE(avatar) << Join(errors);
    auto asset = Controller(clip, fmt::format(R"({{"layers": [{{"name": "Base", "defaultState": "S",
        "states": [{{"name": "S", "clip": "{}", "loop": true}}]}}]}})", clip));
    SceneObject* o = SceneObject::Create("Walker");
    auto* b = o->AddComponent<MannequinBuilder>();
    b->avatar = Asset<Avatar>("Default", avatar);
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
      if (feet[i].y > low + 0.002f || feet[i - 1].y > low + 0.002f) continue;
      ++planted;
      const glm::vec3 d = feet[i] - feet[i - 1];
      const float footSpeed = glm::length(glm::vec2(d.x, d.z)) / dt;  // sliding along the ground
      EXPECT_LT(footSpeed, 0.1f * speed) << "frame " << i;
    }
    EXPECT_GT(planted, 40);  // the foot spends a good part of the cycle on the ground
    Destroy(o);
    Frames(1);
  }
}

}  // namespace
}  // namespace hl::test
