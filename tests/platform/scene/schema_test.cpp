// The scene schema follows the registry (and the committed copy is current); the content
// check finds every broken scene and asset of a folder, and the shipped content is clean.
#include "platform/scene/component_reference.h"
#include "platform/scene/content_check.h"
#include "platform/scene/scene_schema.h"
#include "tests/platform/scene/scene_test_types.h"

#include <gmock/gmock.h>

#include <sstream>

namespace hl::scene_test {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::UnorderedElementsAre;

// Tells test components apart by looking for their namespace in the type's implementation-defined
// name. The name carries the namespace with GCC and Clang, so a component declared outside
// hl::scene_test counts as a shipped one.
bool NotATestType(const TypeInfo& t) {
  return std::string_view(t.cppType->name()).find("scene_test") == std::string_view::npos;
}

// Splits at newlines and drops them; a final newline adds no empty line, so "a\nb\n" gives "a" and
// "b".
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// A generated file under content/schema must be committed as generated; the failure names the
// first line that differs and the command that refreshes the file.
void ExpectCommittedIsCurrent(const std::string& file, const std::string& generated, const char* option) {
  // Read from the source tree, so the comparison is with the file a developer commits.
  const std::string committed = test::ReadFile(test::SourceDir() / "content" / "schema" / file);
  if (committed == generated) return;
  auto a = Lines(committed), b = Lines(generated);
  size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
  ADD_FAILURE() << "content/schema/" << file << " is out of date with the registered components.\n"
                << "Refresh it with: build/dev/apps/check/homelife-check " << option << "\n"
                << "First difference at line " << i + 1
                << ":\n  committed: " << (i < a.size() ? a[i] : "(end)")
                << "\n  generated: " << (i < b.size() ? b[i] : "(end)");
}

// The filter keeps the test components out, so adding one to the tests does not make the committed
// file out of date.
TEST_F(SceneTest, CommittedSchemaIsCurrent) {
  ExpectCommittedIsCurrent("scene.schema.json", SceneSchemaText(GenerateSceneSchema(NotATestType)),
                           "--write-schema");
}

TEST_F(SceneTest, CommittedComponentReferenceIsCurrent) {
  ExpectCommittedIsCurrent("components.md", ComponentReferenceText(NotATestType), "--write-reference");
}

TEST_F(SceneTest, ReferenceGivesFieldKindsDefaultsRangesOperationsAndHooks) {
  // The inverted filter keeps just the test components, so this test does not depend on the
  // shipped ones.
  const std::string text = ComponentReferenceText([](const TypeInfo& t) { return !NotATestType(t); });
  // Each entry is a piece of the generated Markdown. Entries that run to the newline fix the whole
  // row, while the event list and asset rows stop after the kind and leave the later columns open.
  for (const char* expected : {
           "## SceneTestProbe\n\nbase Behaviour; hooks: none.\n",
           "| `Count` | int | `3` | 0..10 |\n",
           "| `Speed` | float | `1.5` | 0..100 |\n",
           "| `Offset` | vec3 | `[0.0,1.0,0.0]` |  |\n",
           "| `Walking` | one of Walk, Run | `\"Walk\"` |  |\n",
           "| `Target` | reference |  |  |\n",
           "| `Items` | list of reference | `[]` |  |\n",
           "| `OnFire` | event list |",
           "| `Click` | asset AudioClip |",
           "| `Fire` | none |\n",
           // Hooks include those a base declares; fields and operations stay under the type that registers
           // them.
           "## SceneTestBigCounter\n\nbase SceneTestCounter; hooks: Awake.\n",
           "| `Add` | int |\n",
       })
    EXPECT_THAT(text, HasSubstr(expected));
}

TEST_F(SceneTest, SchemaDescribesEachCreatableTypeWithDefaultsAndRanges) {
  // Called without a filter, so the test components are in the schema too.
  const Json schema = GenerateSceneSchema();
  const Json& defs = schema["$defs"];
  const Json& probe = defs["component.SceneTestProbe"];
  EXPECT_EQ(probe["additionalProperties"], false);
  const Json& p = probe["properties"];
  EXPECT_EQ(p["type"], Json::parse(R"({"const": "SceneTestProbe"})"));
  // The bounds come from the registration and the default from the member's initializer, so
  // changing either in the test types changes this object.
  EXPECT_EQ(p["Count"], Json::parse(R"({"type": "integer", "minimum": 0, "maximum": 10, "default": 3})"));
  EXPECT_EQ(p["Speed"]["default"], 1.5);
  EXPECT_EQ(p["Label"]["default"], "none");
  EXPECT_EQ(p["Offset"]["default"], Json::parse("[0, 1, 0]"));
  EXPECT_EQ(p["Walking"], Json::parse(R"({"enum": ["Walk", "Run"], "default": "Walk"})"));
  // An object reference has no value a scene could write as its default, so the key is left out
  // altogether.
  EXPECT_FALSE(p["Target"].contains("default"));
  // The probe is a Behaviour and can be switched off; SceneTestPlain derives straight from
  // Component and gets no such key.
  EXPECT_TRUE(p.contains("enabled"));
  EXPECT_FALSE(defs["component.SceneTestPlain"]["properties"].contains("enabled"));
  // The component's own id takes the key, so the int field registered under the same name does not
  // show up as an integer here.
  EXPECT_EQ(defs["component.SceneTestReservedField"]["properties"]["id"],
            Json::parse(R"({"$ref": "#/$defs/id"})"));

  // Only types a scene can create are offered, and each type name selects its definition.
  const Json& component = defs["component"];
  std::vector<std::string> names = component["properties"]["type"]["enum"];
  EXPECT_THAT(names, Contains("SceneTestBigCounter"));
  for (const char* absent : {"Behaviour", "Component", "Transform", "SceneObject"})
    EXPECT_THAT(names, Not(Contains(absent)));
  // Stays false when no branch tests for the probe's name, so a missing branch fails the test as
  // surely as a wrong reference.
  bool routed = false;
  for (const Json& branch : component["allOf"])
    if (branch["if"]["properties"]["type"]["const"] == "SceneTestProbe")
      routed = branch["then"]["$ref"] == "#/$defs/component.SceneTestProbe";
  EXPECT_TRUE(routed);
}

TEST_F(SceneTest, ContentCheckListsEveryBrokenSceneAndAsset) {
  // Apart from content_, the content root set by the fixture, so that the last expectation can
  // tell whether the check put the root back.
  const auto dir = dir_.path() / "check";
  const std::string good = R"({"format": 1, "objects": [{"id": "a", "name": "A"}]})";
  test::WriteFile(dir / "scenes" / "Menu.json", good);
  // Needs a file system that tells letter case apart; elsewhere this would overwrite Menu.json and
  // the scene count would be 2.
  test::WriteFile(dir / "scenes" / "menu.json", good);
  test::WriteFile(dir / "scenes" / "Broken.json",
                  "{\"format\": 1, \"objects\": [\n{\"id\": \"a\", \"name\": \"A\", "
                  "\"components\": [{\"type\": \"Nope\"}]}]}");
  test::WriteFile(dir / "scenes" / "notes.txt", "not a scene");
  test::WriteFile(dir / "audio" / "click.json", R"({"length": 0.1})");
  // Gives two problems at once: the name is already taken by click.json, and the first four bytes
  // are not "RIFF".
  test::WriteFile(dir / "audio" / "click.wav", "RIFX");
  test::WriteFile(dir / "avatars" / "Bad.json", R"({"bones": ["Hips", "Hips"]})");

  ContentReport r = CheckContent(dir, [](const TypeInfo& t) { return !NotATestType(t); });
  // Menu, menu and Broken; notes.txt is not counted and raises no problem.
  EXPECT_EQ(r.scenes, 3u);
  EXPECT_EQ(r.assets, 3u);
  const std::string d = dir.string();
  // The list must match in full, in whatever order, so one extra problem fails the test too. The
  // last two come from the registered types and not from a file in the folder.
  EXPECT_THAT(r.problems,
              UnorderedElementsAre(
                  d + "/scenes/menu.json: the scene name differs from Menu.json only in letter case",
                  d + "/scenes/Broken.json:2: /objects/0/components/0/type: A: unknown component type "
                      "\"Nope\"",
                  d + "/audio/click.wav: AudioClip \"click\" is also given by click.json; a name must have "
                      "one file",
                  d + "/audio/click.wav: not a RIFF/WAVE file",
                  d + "/avatars/Bad.json:1: /bones/1: duplicate bone name \"Hips\"",
                  "component type SceneTestReservedField: field \"id\" cannot be set from scene files, "
                  "where a "
                  "component's \"type\", \"id\" and \"enabled\" keys are reserved; register it under "
                  "another name",
                  "component type SceneTestShadow: field \"Value\" is registered twice (a base class has "
                  "it too); "
                  "scene files reach only one of them"));
  EXPECT_EQ(ContentRoot(), content_);  // the check leaves the content folder as it was
}

TEST_F(SceneTest, ShippedContentIsClean) {
  // Without the filter the two deliberate registration mistakes among the test components would be
  // reported here.
  ContentReport r = CheckContent(test::SourceDir() / "content", NotATestType);
  for (const std::string& p : r.problems) ADD_FAILURE() << p;
  // An empty or wrong folder would give no problems either; the lower bound makes sure that
  // something was checked.
  EXPECT_GE(r.assets, 2u);
}

}  // namespace
}  // namespace hl::scene_test
