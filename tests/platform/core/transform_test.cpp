// World poses are kept between queries: every change above a transform must reach it.
#include "platform/core/transform.h"
#include "platform/core/scene_object.h"
#include "platform/math/math.h"
#include "tests/testkit/testkit.h"

#include <gtest/gtest.h>
#include <glm/gtc/matrix_transform.hpp>

#include <functional>
#include <vector>

namespace hl {
namespace {

// The world matrix composed afresh from the local poses, root first.
glm::mat4 Composed(const Transform& t) {
  // Read right to left: a point is scaled, then turned, then moved. Only local values go in, so a
  // stale kept world pose cannot slip into the expected result.
  glm::mat4 local = glm::translate(glm::mat4(1.0f), t.localPosition()) * glm::mat4_cast(t.localRotation()) *
                    glm::scale(glm::mat4(1.0f), t.localScale());
  // The parent goes on the left so that it acts last; for the leaf this unrolls to root * mid *
  // leaf, and the recursion ends at the transform without a parent.
  return t.parent() ? Composed(*t.parent()) * local : local;
}

// Multiplies the rotations alone instead of taking one out of Composed, whose matrix also holds
// scale and would be skewed by an uneven one.
glm::quat ComposedRotation(const Transform& t) {
  return t.parent() ? ComposedRotation(*t.parent()) * t.localRotation() : t.localRotation();
}

class TransformTest : public test::EngineTest {};

TEST_F(TransformTest, AQueriedPoseFollowsEveryChangeAboveIt) {
  struct Case {
    const char* what;
    std::function<void(Transform& root, Transform& mid, Transform& leaf, Transform& other)> change;
  };
  const Case cases[] = {
      {"root moved",
       [](Transform& r, Transform&, Transform&, Transform&) {
         // The root has no parent, so its translation acts last and shifts the leaf's world
         // position by exactly (5, 1, 0).
         r.setLocalPosition({5, 1, 0});
       }},
      {"middle turned",
       [](Transform&, Transform& m, Transform&, Transform&) { m.setLocalRotation(Euler(0, 40, 10)); }},
      {"root scaled",
       [](Transform& r, Transform&, Transform&, Transform&) {
         // Uneven on purpose: mid is unturned, so the leaf sits at (1, 1, 2) in root space, which
         // this scales to (2, 1, 1) before the root's turn.
         r.setLocalScale({2, 1, 0.5f});
       }},
      {"middle set in world space",
       [](Transform&, Transform& m, Transform&, Transform&) {
         m.SetPositionAndRotation({-3, 2, 1}, Euler(90, 0, 0));
       }},
      {"middle moved under another parent, keeping its local pose",
       [](Transform&, Transform& m, Transform&, Transform& o) { m.SetParent(&o, false); }},
      {"leaf moved under another parent, keeping its world pose",
       [](Transform&, Transform&, Transform& l, Transform& o) { l.SetParent(&o, true); }},
      {"middle detached", [](Transform&, Transform& m, Transform&, Transform&) { m.DetachFromParent(); }},
      {"root moved twice, the middle asked for in between",
       [](Transform& r, Transform& m, Transform&, Transform&) {
         // Only the middle is asked for between the two moves, so the second one finds the middle
         // freshly read but the leaf not, and must still reach the leaf.
         r.setLocalPosition({5, 1, 0});
         (void)m.position();
         r.setLocalPosition({-2, 0, 3});
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets its own four objects, because some changes alter the parents and would carry
    // over into the next case.
    Transform& root = SceneObject::Create("root")->transform();
    Transform& mid = SceneObject::Create("mid", &root)->transform();
    Transform& leaf = SceneObject::Create("leaf", &mid)->transform();
    Transform& other = SceneObject::Create("other")->transform();
    root.setLocalRotation(Euler(0, 30, 0));
    mid.setLocalPosition({0, 1, 2});
    leaf.setLocalPosition({1, 0, 0});
    leaf.setLocalRotation(Euler(20, 0, 0));
    other.setLocalPosition({0, 0, 7});
    other.setLocalRotation(Euler(0, 0, 45));
    (void)leaf.position(), (void)leaf.rotation(), (void)mid.position();  // kept from here on
    c.change(root, mid, leaf, other);
    // Built after the change from whatever parents and local poses the leaf now has, so no case
    // needs expected numbers of its own.
    const glm::mat4 expected = Composed(leaf);
    EXPECT_NEAR(glm::distance(leaf.position(), glm::vec3(expected[3])), 0.0f, 1e-5f);
    // A point away from the origin also shows the rotation and scale, which the position alone
    // would miss; w = 1 lets the translation count.
    EXPECT_NEAR(glm::distance(leaf.TransformPoint({0, 1, 0}), glm::vec3(expected * glm::vec4(0, 1, 0, 1))),
                0.0f, 1e-5f);
    EXPECT_NEAR(Angle(leaf.rotation(), glm::normalize(ComposedRotation(leaf))), 0.0f, 0.01f);
  }
}

// A system that keeps copies of world poses (the physics world) watches the transforms it
// copied, and must hear of every change that makes a copy stale once it has read the pose.
TEST_F(TransformTest, AWatcherHearsOfEveryChangeToAPoseItRead) {
  // Static because the watcher below captures nothing and could not reach a local list.
  static std::vector<const Transform*> heard;
  heard.clear();
  Transform::SetWatcher([](Transform& t) { heard.push_back(&t); });
  Transform& root = SceneObject::Create("root")->transform();
  Transform& mid = SceneObject::Create("mid", &root)->transform();
  Transform& leaf = SceneObject::Create("leaf", &mid)->transform();
  Transform& below = SceneObject::Create("below", &leaf)->transform();
  Transform& other = SceneObject::Create("other")->transform();
  // Only the leaf is watched; the others exist to be changed above, below and beside it.
  leaf.Watch();
  struct Case {
    const char* what;
    std::function<void()> change;
    bool heard;
  };
  // The order matters, since all cases share one hierarchy: moving other goes unheard until the
  // leaf is put under it, and is heard after that.
  const Case cases[] = {
      {"root moved",
       [&] {
         root.setLocalPosition({1, 2, 3});
       },
       true},
      {"middle turned", [&] { mid.setLocalRotation(Euler(0, 40, 0)); }, true},
      {"root scaled",
       [&] {
         root.setLocalScale({2, 2, 2});
       },
       true},
      {"itself moved",
       [&] {
         leaf.setLocalPosition({0, 1, 0});
       },
       true},
      {"its layer changed", [&] { leaf.gameObject().setLayer(5); }, true},
      {"its child moved",
       [&] {
         below.setLocalPosition({0, 3, 0});
       },
       false},
      {"an unrelated object moved",
       [&] {
         other.setLocalPosition({4, 0, 0});
       },
       false},
      {"moved under another parent", [&] { leaf.SetParent(&other, true); }, true},
      {"its new parent moved",
       [&] {
         other.setLocalPosition({0, 0, 9});
       },
       true},
  };
  for (const Case& c : cases) {
    (void)leaf.position();  // the copy is taken here
    // Cleared after the read, so only what the change itself causes is counted.
    heard.clear();
    c.change();
    EXPECT_EQ(!heard.empty(), c.heard) << c.what;
    // Being told more than once is accepted, but only ever about the leaf, even when the change
    // was made to the root or the middle.
    for (const Transform* t : heard) EXPECT_EQ(t, &leaf) << c.what;
  }
  // The pose is read once more after this, so the silence that follows comes from Unwatch and not
  // from a copy that was already stale.
  leaf.Unwatch();
  (void)leaf.position();
  heard.clear();
  other.setLocalPosition({1, 1, 1});
  EXPECT_TRUE(heard.empty());
  // The watcher is set for the whole class, not for one object, so it is removed before other
  // tests run.
  Transform::SetWatcher(nullptr);
}

}  // namespace
}  // namespace hl
