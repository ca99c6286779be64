// The list of renderers the frontend draws: exactly the enabled ones on active objects.
#include "platform/render/render_list.h"
#include "platform/core/scene_object.h"
#include "platform/render/renderer.h"
#include "tests/testkit/testkit.h"

#include <gmock/gmock.h>

namespace hl {
namespace {

using ::testing::UnorderedElementsAre;

class RenderListTest : public test::EngineTest {};

TEST_F(RenderListTest, HoldsTheEnabledRenderersOfActiveObjectsOnly) {
  auto* a = SceneObject::Create("a")->AddComponent<MeshRenderer>();
  auto* b = SceneObject::Create("b")->AddComponent<SpriteRenderer>();
  SceneObject* parent = SceneObject::Create("parent");
  SceneObject* child = SceneObject::Create("child");
  child->transform().SetParent(&parent->transform());
  auto* c = child->AddComponent<MeshRenderer>();
  const auto& list = RenderList::Get().renderers();
  EXPECT_THAT(list, UnorderedElementsAre(a, b, c));

  a->SetEnabled(false);
  parent->SetActive(false);
  EXPECT_THAT(list, UnorderedElementsAre(b));
  a->SetEnabled(true);
  parent->SetActive(true);
  EXPECT_THAT(list, UnorderedElementsAre(a, b, c));

  // Removal from the middle keeps the others (it swaps the last one into the gap).
  Destroy(&a->gameObject());
  Frames(1);
  EXPECT_THAT(list, UnorderedElementsAre(b, c));
  b->SetEnabled(false);
  c->SetEnabled(false);
  EXPECT_TRUE(list.empty());
}

}  // namespace
}  // namespace hl
