// Renderers' own material copies, material assets and their located errors, and the
// renderer fields as scene data.
#include "platform/render/renderer.h"
#include "platform/scene/assets.h"
#include "platform/scene/scene_loader.h"
#include "tests/testkit/testkit.h"

#include <gmock/gmock.h>

namespace hl {
namespace {

using ::testing::HasSubstr;

// Checks which material a renderer draws with, which renderers a search down the hierarchy finds
// and in what order, and what loading reports for good and bad material files and scene texts.
// Shared() wraps a named in-memory material as an asset, so the first test needs no files; it
// writes through material() and reads back through DrawMaterial(). The loading test gathers the
// errors of two files in one list, so the good file goes first and must add nothing for the later
// count and indices to hold.
class RendererTest : public test::EngineTest {
 protected:
  Asset<Material> Shared(const char* name) {
    auto m = std::make_shared<Material>();
    m->name = name;
    return Asset<Material>(name, m);
  }
};

TEST_F(RendererTest, OwnCopiesLeaveTheSharedAssetAndOtherRenderersAlone) {
  Asset<Material> wood = Shared("Wood");
  auto* a = SceneObject::Create("a")->AddComponent<MeshRenderer>();
  auto* b = SceneObject::Create("b")->AddComponent<MeshRenderer>();
  a->sharedMaterials = {wood};
  b->sharedMaterials = {wood};
  // Asking for material() gives this renderer its own copy of wood. Further calls must return that
  // same copy, or the keyword and the colour would end up on different objects and the checks
  // below would fail.
  a->material()->EnableKeyword("_EMISSION");
  a->material()->SetColor("_EmissionColor", Color(1, 0, 0, 1));
  EXPECT_TRUE(a->DrawMaterial(0)->IsKeywordEnabled("_EMISSION"));
  EXPECT_EQ(a->DrawMaterial(0)->GetColor("_EmissionColor"), Color(1, 0, 0, 1));
  EXPECT_FALSE(b->DrawMaterial(0)->IsKeywordEnabled("_EMISSION"));
  EXPECT_FALSE(wood->IsKeywordEnabled("_EMISSION"));
  a->material()->DisableKeyword("_EMISSION");
  EXPECT_FALSE(a->DrawMaterial(0)->IsKeywordEnabled("_EMISSION"));
  EXPECT_EQ(a->DrawMaterial(0)->GetColor("_EmissionColor"), Color(1, 0, 0, 1));  // the colour stays

  Asset<Material> glass = Shared("Glass");
  a->sharedMaterials = {wood, wood, wood};
  // Slot 0 had its own copy earlier, and SetMaterials must leave nothing of it behind. The count
  // is 3 here, so three glass entries are passed, and the pointer comparison below shows that each
  // slot draws the asset itself and not a copy.
  a->SetMaterials(std::vector<Asset<Material>>(a->materialCount(), glass));
  ASSERT_EQ(a->materialCount(), 3u);
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(a->DrawMaterial(i), glass.get());
  // With no materials assigned there is nothing to copy, so the result is null.
  EXPECT_EQ(SceneObject::Create("c")->AddComponent<MeshRenderer>()->material(), nullptr);
}

TEST_F(RendererTest, RenderersOfAnObjectAndItsActiveDescendantsInHierarchyOrder) {
  SceneObject* root = SceneObject::Create("root");
  SceneObject* a = SceneObject::Create("a", &root->transform());
  SceneObject* hidden = SceneObject::Create("hidden", &root->transform());
  SceneObject* underHidden = SceneObject::Create("underHidden", &hidden->transform());
  // Created last but placed under a, so creation order and depth in the tree differ. The hidden
  // branch is a sibling of a.
  SceneObject* b = SceneObject::Create("b", &a->transform());
  auto* r0 = root->AddComponent<MeshRenderer>();
  auto* sprite = root->AddComponent<SpriteRenderer>();
  auto* ra = a->AddComponent<MeshRenderer>();
  auto* rb = b->AddComponent<MeshRenderer>();
  hidden->AddComponent<MeshRenderer>();
  auto* deep = underHidden->AddComponent<MeshRenderer>();
  hidden->SetActive(false);
  std::vector<MeshRenderer*> meshes{nullptr};  // appended to, not cleared
  root->GetComponentsInChildren(meshes);
  EXPECT_EQ(meshes, (std::vector<MeshRenderer*>{nullptr, r0, ra, rb}));
  std::vector<Renderer*> all;
  root->GetComponentsInChildren(all);
  // Searching by the base type finds both kinds; on one object they come in the order in which
  // they were added.
  EXPECT_EQ(all, (std::vector<Renderer*>{r0, sprite, ra, rb}));
  all.clear();
  // Its own active flag was never cleared, but an inactive parent is enough to leave it out, even
  // as the starting point of the search. Passing true includes inactive objects.
  underHidden->GetComponentsInChildren(all);
  EXPECT_TRUE(all.empty());
  underHidden->GetComponentsInChildren(all, true);
  EXPECT_EQ(all, (std::vector<Renderer*>{deep}));
}

TEST_F(RendererTest, MaterialFilesAndRendererFieldsLoadWithLocatedErrors) {
  test::WriteFile(
      dir_ / "materials/Glow.json",
      R"({"color": [1, 1, 1], "colors": {"_EmissionColor": [0, 1, 0, 1]}, "keywords": ["_EMISSION"]})");
  test::WriteFile(dir_ / "materials/Bad.json", "{\n  \"color\": [1, \"red\", 0],\n  \"glow\": true\n}");
  Problems errors;
  auto glow = LoadMaterial(dir_ / "materials/Glow.json", errors);
  ASSERT_TRUE(glow) << errors.Text();
  EXPECT_TRUE(glow->IsKeywordEnabled("_EMISSION"));
  EXPECT_EQ(glow->GetColor("_EmissionColor"), Color(0, 1, 0, 1));
  // The file gives three numbers for this colour; the missing alpha becomes 1.
  EXPECT_EQ(glow->color, Color(1, 1, 1, 1));
  EXPECT_FALSE(LoadMaterial(dir_ / "materials/Bad.json", errors));
  ASSERT_EQ(errors.size(), 2u);
  // Positions in the path count from 0, so /color/1 is the second number.
  EXPECT_THAT(errors[0].ToString(), HasSubstr("Bad.json:2: /color/1: expected a number, got a text"));
  EXPECT_THAT(errors[1].ToString(), HasSubstr("Bad.json:3: /glow: unknown key \"glow\" in a material"));

  auto r = LoadSceneText(R"({"format": 1, "objects": [{"id": "box", "name": "Box", "components": [
      {"type": "MeshFilter", "mesh": "Sphere"}, {"type": "MeshRenderer", "materials": ["Wood", "Floor"]},
      {"type": "SpriteRenderer", "sprite": "star", "color": [1, 1, 0, 0.5]}]}]})",
                         "box.json", "box");
  ASSERT_TRUE(r.ok()) << (r.problems.empty() ? "" : r.problems[0].ToString());
  auto r2 = LoadSceneText(R"({"format": 1, "objects": [{"id": "box", "name": "Box", "components": [
      {"type": "MeshFilter", "mesh": "Teapot"}]}]})",
                          "bad.json", "bad");
  // The unknown mesh must give exactly one problem, and its text names the component and the
  // field.
  ASSERT_EQ(r2.problems.size(), 1u);
  EXPECT_THAT(r2.problems[0].ToString(), HasSubstr("MeshFilter.mesh"));
}

}  // namespace
}  // namespace hl
