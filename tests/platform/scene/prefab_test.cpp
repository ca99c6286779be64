// Prefab instances: the prefab's object built in place with the instance's keys and overrides,
// ids scoped per instance, nested prefabs whose outermost override wins; every fault located
// in the file it is in and naming the instancing file; cycles refused; unused prefabs checked.
#include "platform/scene/content_check.h"
#include "platform/scene/scene_loader.h"
#include "tests/platform/scene/scene_test_types.h"

#include <gmock/gmock.h>

namespace hl::scene_test {
namespace {

using ::testing::HasSubstr;

class PrefabTest : public SceneTest {
 protected:
  // The ids are the handles the tests use later: "lamp" for the root, "lamp.probe" for its
  // component and "bulb" for the child. The counter has no id of its own and is reached through
  // the bulb. Renaming an id or changing Count 3 or scale 2 breaks expectations in several tests.
  PrefabTest() {
    // A lamp: the probe aims at its own bulb and counts on it.
    Prefab("Lamp", R"({"format": 1, "objects": [
  {"id": "lamp", "name": "Lamp", "transform": {"position": [0, 1, 0], "scale": [2, 2, 2]}, "components": [
    {"type": "SceneTestProbe", "id": "lamp.probe", "Count": 3, "Target": {"ref": "bulb"}, "Tally": {"ref": "bulb"}}],
   "children": [{"id": "bulb", "name": "Bulb", "components": [{"type": "SceneTestCounter"}]}]}]})");
  }
  // The file name is the name a scene gives in "prefab": Prefab("Lamp", ...) writes
  // prefabs/Lamp.json. Call it before the Load that instances the prefab.
  void Prefab(const std::string& name, const std::string& text) {
    test::WriteFile(content_ / "prefabs" / (name + ".json"), text);
  }
  // The scene is passed as text, so "scenes/S.json" is the name its problems carry, not a file to
  // be read. Several objects are joined by commas in the argument, as they land directly inside
  // the array.
  SceneLoadResult Load(const std::string& objects) {
    return LoadSceneText("{\"format\": 1, \"objects\": [\n" + objects + "\n]}\n", "scenes/S.json", "S");
  }
  // The object at a path of names ("Kitchen/Pendant/Bulb"), inactive ones included.
  static SceneObject* At(const Scene& s, const std::string& path) {
    // Names need not be unique, so the first object with this path wins. Tests that instance one
    // prefab twice rename one instance to keep the paths apart.
    for (SceneObject* o : s.objects())
      if (o->path() == path) return o;
    return nullptr;
  }
  // Gives null both for a missing object and for an object without a probe.
  static SceneTestProbe* ProbeOf(SceneObject* o) { return o ? o->GetComponent<SceneTestProbe>() : nullptr; }
};

TEST_F(PrefabTest, InstancesTakeTheirKeysAndOverridesAndKeepTheirIdsApart) {
  // Two Lamps: "left" changes nearly everything an instance can change, "right" changes nothing
  // and shows that left's changes did not leak into the shared prefab. "aim" then refers into both
  // from the scene.
  SceneLoadResult r = Load(R"({"id": "hub", "name": "Hub", "components": [{"type": "SceneTestCounter"}]},
{"id": "left", "prefab": "Lamp", "name": "LeftLamp", "transform": {"position": [-3, 0, 0]},
 "components": [{"type": "SceneTestPlain", "Value": 4}],
 "overrides": {
   "lamp.probe": {"Count": 7, "OnFire": [{"target": "hub", "component": "SceneTestCounter", "call": "Hit"}]},
   "bulb": {"active": false, "children": [{"id": "glow", "name": "Glow"}]}}},
{"id": "right", "prefab": "Lamp"},
{"id": "aim", "name": "Aim", "components": [{"type": "SceneTestProbe", "Target": {"ref": "right/bulb"},
  "Items": [{"ref": "left"}, {"ref": "glow"}, {"ref": "right/lamp"}]}]})");
  ASSERT_TRUE(r.ok()) << r.problems.Text();
  Scene& s = *r.scene;
  SceneObject* left = At(s, "LeftLamp");
  // "right" gives no name, so it keeps the prefab's name "Lamp".
  SceneObject* right = At(s, "Lamp");
  ASSERT_TRUE(left && right);
  EXPECT_EQ(left->transform().localPosition(), glm::vec3(-3, 0, 0));  // the instance's key wins...
  EXPECT_EQ(left->transform().localScale(), glm::vec3(2, 2, 2));      // ...the prefab's others stay
  EXPECT_EQ(right->transform().localPosition(), glm::vec3(0, 1, 0));
  // Components listed on an instance are added to the prefab's own: left has this one and still
  // has its probe, as the Count check below shows.
  EXPECT_EQ(left->GetComponent<SceneTestPlain>()->Value, 4);
  EXPECT_EQ(right->GetComponent<SceneTestPlain>(), nullptr);

  SceneObject* leftBulb = At(s, "LeftLamp/Bulb");
  SceneObject* rightBulb = At(s, "Lamp/Bulb");
  ASSERT_TRUE(leftBulb && rightBulb);
  EXPECT_FALSE(leftBulb->activeSelf());
  EXPECT_TRUE(rightBulb->activeSelf());
  // "children" inside an override adds to the overridden object in the same way, and just in this
  // instance.
  EXPECT_NE(At(s, "LeftLamp/Bulb/Glow"), nullptr);
  EXPECT_EQ(At(s, "Lamp/Bulb/Glow"), nullptr);

  // Each instance's references stay inside it; the scene reaches in through the instance id.
  EXPECT_EQ(ProbeOf(left)->Count, 7);
  EXPECT_EQ(ProbeOf(right)->Count, 3);
  EXPECT_EQ(ProbeOf(left)->Target.get(), leftBulb);
  EXPECT_EQ(ProbeOf(right)->Target.get(), rightBulb);
  // Tally names the object "bulb", not a component, and resolves to the counter on it.
  EXPECT_EQ(ProbeOf(right)->Tally.get(), rightBulb->GetComponent<SceneTestCounter>());
  SceneTestProbe* aim = ProbeOf(At(s, "Aim"));
  // "right/bulb" reads as instance id, then the id within the prefab. A plain "bulb" belongs to
  // the prefab's own scope.
  EXPECT_EQ(aim->Target.get(), rightBulb);
  ASSERT_EQ(aim->Items.size(), 3u);
  EXPECT_EQ(aim->Items[0].get(), left);
  EXPECT_EQ(aim->Items[1].get(), At(s, "LeftLamp/Bulb/Glow"));  // what the scene adds keeps the scene's ids
  EXPECT_EQ(aim->Items[2].get(), right);                        // the prefab's root id, inside the instance
  // The call was written in the scene's override, so its target "hub" is looked up among the
  // scene's ids, although the component that holds it comes from the prefab.
  ProbeOf(left)->Fire();
  EXPECT_EQ(At(s, "Hub")->GetComponent<SceneTestCounter>()->hits, 1);
}

TEST_F(PrefabTest, NestedPrefabsAndVariantsLetTheOutermostOverrideWin) {
  // Three layers set Count on the same probe: Lamp says 3, Room's instance says 5, and the scene's
  // kitchen says 9.
  Prefab("Room", R"({"format": 1, "objects": [{"id": "room", "name": "Room", "children": [
  {"id": "lamp", "prefab": "Lamp", "name": "Ceiling", "overrides": {"lamp.probe": {"Count": 5, "Speed": 2}}}]}]})");
  // A variant: its object is itself an instance.
  Prefab("BigLamp", R"({"format": 1, "objects": [
  {"id": "big", "prefab": "Lamp", "name": "BigLamp", "overrides": {"lamp.probe": {"Count": 8}}}]})");
  // Override keys are id paths seen from the instance: "lamp/lamp.probe" goes through Room's
  // nested instance "lamp" to the probe inside it, while "lamp" alone means that nested instance's
  // root object.
  SceneLoadResult r = Load(R"({"id": "kitchen", "prefab": "Room", "name": "Kitchen",
  "overrides": {"lamp/lamp.probe": {"Count": 9}, "lamp": {"name": "Pendant"}}},
{"id": "hall", "prefab": "Room", "name": "Hall"},
{"id": "big", "prefab": "BigLamp", "overrides": {"big/bulb": {"active": false}}},
{"id": "aim", "name": "Aim", "components": [{"type": "SceneTestProbe", "Items": [
  {"ref": "kitchen/lamp/bulb"}, {"ref": "big/big/bulb"}, {"ref": "big"}]}]})");
  ASSERT_TRUE(r.ok()) << r.problems.Text();
  Scene& s = *r.scene;
  ASSERT_TRUE(At(s, "Kitchen/Pendant") && At(s, "Hall/Ceiling") && At(s, "BigLamp"));
  EXPECT_EQ(ProbeOf(At(s, "Kitchen/Pendant"))->Count, 9);
  EXPECT_EQ(ProbeOf(At(s, "Kitchen/Pendant"))->Speed, 2);  // the inner override's other field stays
  // The hall has no overrides, so Room's 5 holds; kitchen's 9 applies to the kitchen alone.
  EXPECT_EQ(ProbeOf(At(s, "Hall/Ceiling"))->Count, 5);
  EXPECT_EQ(ProbeOf(At(s, "BigLamp"))->Count, 8);
  // The scene's override key is "big/bulb", since BigLamp's root is itself an instance with the id
  // "big".
  EXPECT_FALSE(At(s, "BigLamp/Bulb")->activeSelf());
  const auto& items = ProbeOf(At(s, "Aim"))->Items;
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].get(), At(s, "Kitchen/Pendant/Bulb"));
  // "big/big/bulb" has two different "big" steps: the scene's instance, then the instance that is
  // BigLamp's root. The plain "big" below names the same object as that root.
  EXPECT_EQ(items[1].get(), At(s, "BigLamp/Bulb"));
  EXPECT_EQ(items[2].get(), At(s, "BigLamp"));
}

TEST_F(PrefabTest, ProblemsAreLocatedInTheirFileAndNameTheInstance) {
  Prefab("Room", R"({"format": 1, "objects": [{"id": "room", "name": "Room", "children": [
  {"id": "lamp", "prefab": "Lamp", "name": "Ceiling"}]}]})");
  Prefab("Typo", R"({"format": 1, "objects": [{"id": "t", "name": "T", "components": [
  {"type": "SceneTestProbe", "Cout": 1, "Target": {"ref": "hub"}}]}]})");
  Prefab("Shelf", R"({"format": 1, "objects": [{"id": "shelf", "name": "Shelf", "children": [
  {"id": "typo", "prefab": "Typo"}]}]})");
  Prefab("A",
         R"({"format": 1, "objects": [{"id": "a", "name": "A", "children": [{"id": "b", "prefab": "B"}]}]})");
  Prefab("B",
         R"({"format": 1, "objects": [{"id": "b", "name": "B", "children": [{"id": "a", "prefab": "A"}]}]})");
  Prefab("Two", R"({"format": 1, "objects": [{"id": "a", "name": "A"},
  {"id": "b", "name": "B"}]})");
  const std::string typo = (content_ / "prefabs/Typo.json").string();
  const std::string shelf = (content_ / "prefabs/Shelf.json").string();
  // Each row lists pieces that must occur somewhere in the joined problem text. Long messages are
  // split where they hold a path that differs from run to run.
  const struct {
    const char* name;
    std::string objects;
    std::vector<std::string> expected;  // parts of the problems' text
  } cases[] = {
      {"a fault in the prefab is located there, through every instancing file",
       R"({"id": "hub", "name": "Hub"}, {"id": "s", "prefab": "Shelf", "name": "Top"})",
       {typo + ":2: /objects/0/components/0/Cout: Top/T: SceneTestProbe.Cout: unknown field \"Cout\"",
        "(prefab \"Typo\" instanced at " + shelf + ":2 (prefab \"Shelf\" instanced at scenes/S.json:2))",
        // A prefab's references stay inside it: the scene's hub is not reachable.
        typo +
            ":2: /objects/0/components/0/Target: Top/T: SceneTestProbe.Target: unknown reference \"hub\""}},
      {"a bad override value is located in the instancing file",
       R"({"id": "l", "prefab": "Lamp", "overrides": {"lamp.probe": {"Count": "many"}}})",
       {"scenes/S.json:2: /objects/0/overrides/lamp.probe/Count: Lamp: SceneTestProbe.Count: expected an "
        "integer, got a text"}},
      {"an override of an id the prefab lacks",
       R"({"id": "l", "prefab": "Lamp", "overrides": {"blub": {"active": false}}})",
       {"scenes/S.json:2: /objects/0/overrides/blub: Lamp: prefab \"Lamp\" has no object or component with "
        "id "
        "\"blub\" (did you mean \"bulb\"?)"}},
      {"ids and prefabs cannot be overridden",
       R"({"id": "l", "prefab": "Lamp", "overrides": {"bulb": {"id": "x"}, "lamp.probe": {"type": "SceneTestPlain"}}})",
       {"/objects/0/overrides/bulb/id: Lamp/Bulb: \"id\" of an object in a prefab cannot be overridden",
        "/objects/0/overrides/lamp.probe/type: Lamp: SceneTestProbe.type: \"type\" of a component in a "
        "prefab "
        "cannot be overridden"}},
      {"the prefab and overrides of a nested instance cannot be overridden",
       R"({"id": "r", "prefab": "Room", "overrides": {"lamp": {"prefab": "Room", "overrides": {}}}})",
       {"/objects/0/overrides/lamp/prefab: Room/Ceiling: \"prefab\" of an object in a prefab cannot be "
        "overridden",
        "/objects/0/overrides/lamp/overrides: Room/Ceiling: \"overrides\" of an object in a prefab cannot be "
        "overridden; give the override the whole id path"}},
      {"overrides without a prefab",
       R"({"id": "x", "name": "X", "overrides": {}})",
       {"scenes/S.json:2: /objects/0/overrides: X: \"overrides\" applies to prefab instances only"}},
      {"an unknown prefab",
       R"({"id": "x", "prefab": "Lmap"})",
       {"scenes/S.json:2: /objects/0/prefab: unknown Prefab \"Lmap\""}},
      {"a prefab file with two objects",
       R"({"id": "x", "prefab": "Two"})",
       {"scenes/S.json:2: /objects/0/prefab: Prefab \"Two\": ",
        "Two.json:1: /objects: a prefab file holds exactly one object in \"objects\""}},
      {"a cycle",
       R"({"id": "x", "prefab": "A"})",
       {"B.json:1: /objects/0/children/0/prefab: A/B: prefab \"A\" instances itself (A -> B -> A) (prefab "
        "\"B\" "
        "instanced at "}},
      {"two instances under one id",
       R"({"id": "x", "prefab": "Lamp"}, {"id": "x", "prefab": "Lamp"})",
       {"scenes/S.json:2: /objects/1/id: Lamp: duplicate id \"x\""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // All rows share the prefabs written above, and each loads its own scene, so one row's
    // problems cannot show up in another's text.
    SceneLoadResult r = Load(c.objects);
    EXPECT_FALSE(r.ok());
    const std::string text = r.problems.Text();
    for (const std::string& part : c.expected) EXPECT_THAT(text, HasSubstr(part));
  }
}

TEST_F(PrefabTest, TheContentCheckBuildsPrefabsNoSceneUses) {
  // This scene has to be a real file, as CheckContent is given the content folder and not a text.
  // It uses Lamp and leaves Unused out.
  test::WriteFile(content_ / "scenes/S.json", R"({"format": 1, "objects": [{"id": "l", "prefab": "Lamp"}]})");
  Prefab("Unused",
         R"({"format": 1, "objects": [{"id": "u", "name": "U", "components": [{"type": "Nope"}]}]})");
  ContentReport r = CheckContent(content_, [](const TypeInfo&) { return false; });
  std::vector<std::string> prefabProblems;
  // The report may hold problems about other content, so just those that mention a prefab file are
  // kept.
  for (const std::string& p : r.problems)
    if (p.find("prefabs/") != std::string::npos) prefabProblems.push_back(p);
  // Exactly one also means that Lamp, which the scene uses, has no problem of its own. On failure
  // the whole unfiltered report is printed.
  ASSERT_EQ(prefabProblems.size(), 1u) << testing::PrintToString(r.problems);
  EXPECT_THAT(prefabProblems[0],
              HasSubstr("Unused.json:1: /objects/0/components/0/type: U: unknown component type"));
}

}  // namespace
}  // namespace hl::scene_test
