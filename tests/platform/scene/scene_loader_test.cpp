// Scene files: every kind of bad data is reported with its file, line, location, object,
// component and field; a good file builds the hierarchy, fields, references and event
// lists, and wakes only when activated; hostile files stop at the first limit.
#include "platform/scene/scene_loader.h"
#include "tests/platform/scene/scene_test_types.h"

#include <gmock/gmock.h>

namespace hl::scene_test {
namespace {

using ::testing::HasSubstr;

std::string Wrap(const std::string& objects) {
  return "{\"format\": 1, \"objects\": [\n" + objects + "\n]}\n";
}

// One-line objects named "A" with id "a": problems in them are on line 2 of a wrapped file.
std::string Object(const std::string& components) {
  // The components argument may be a list joined by commas; its first entry is
  // /objects/0/components/0 in problem locations.
  return R"({"id": "a", "name": "A", "components": [)" + components + "]}";
}
std::string Probe(const std::string& fields) {
  return Object(R"({"type": "SceneTestProbe", )" + fields + "}");
}

// One faulty text and the single problem it must give. Apart from the message, the expected values
// are compared whole, so an empty string demands that this part of the problem is empty; it does
// not mean "don't care".
struct BadCase {
  const char* name;
  // A std::string because Wrap and its helpers build it at run time, while the other members point
  // at literals.
  std::string text;
  // Counted from 1 over the whole text, Wrap's header included. Texts that span several lines do
  // so to prove that the line of the fault is reported and not the line where the object starts.
  int line;
  // A path of keys and array indices from the top of the file. It ends at the offending key or
  // element, as in "Offset/1" for the second number; for a missing key it ends at the object that
  // lacks it, and for the file as a whole it is empty.
  const char* location;
  // Names, not ids, joined by "/", such as "HUD/Panel". An object without a name shows as
  // "(unnamed)". DuplicateKey and SyntaxError expect it empty even though the fault lies inside an
  // object.
  const char* objectPath;
  // Empty when the type is missing or unknown, but set for a known type that may not be created,
  // such as Behaviour. Faults in an object's "transform" carry "Transform" here.
  const char* component;
  // The field's name even when the location goes deeper: an error at OnFire/0/target still has the
  // field "OnFire".
  const char* field;
  const char* message;  // a part of the message
};

// gtest finds this when it prints a parameter, so a failing case shows its name instead of a dump
// of its bytes.
std::ostream& operator<<(std::ostream& os, const BadCase& c) { return os << c.name; }

// The position of the second entry matters: ProblemLineNamesEverything takes BadCases()[1] and
// expects UnknownField, so add new cases further down. Names become part of the test names and
// must be unique, made of letters, digits and underscores.
const std::vector<BadCase>& BadCases() {
  static const std::vector<BadCase> cases = {
      {"UnknownType", Wrap(R"({"id": "a", "name": "A", "components": [
  {"type": "SceneTestProbX"}]})"),
       3, "/objects/0/components/0/type", "A", "", "",
       R"(unknown component type "SceneTestProbX" (did you mean "SceneTestProbe"?))"},
      {"UnknownField", Wrap(R"({"id": "a", "name": "A", "components": [
  {"type": "SceneTestProbe",
   "Cout": 1}]})"),
       4, "/objects/0/components/0/Cout", "A", "SceneTestProbe", "Cout",
       R"(unknown field "Cout" of SceneTestProbe (did you mean "Count"?))"},
      {"WrongType", Wrap(Probe(R"("Count": "many")")), 2, "/objects/0/components/0/Count", "A",
       "SceneTestProbe", "Count", "expected an integer, got a text"},
      {"OutOfRangeInChild", Wrap(R"({"id": "a", "name": "HUD", "children": [
  {"id": "b", "name": "Panel", "components": [
    {"type": "SceneTestProbe", "Speed": -1
    }]}]})"),
       4, "/objects/0/children/0/components/0/Speed", "HUD/Panel", "SceneTestProbe", "Speed",
       "-1 is out of range 0..100"},
      {"NumberBeyondFloat", Wrap(Probe(R"("Offset": [0, 1e39, 0])")), 2, "/objects/0/components/0/Offset/1",
       "A", "SceneTestProbe", "Offset", "1e+39 does not fit in a float"},
      {"UnknownEnumName", Wrap(Probe(R"("Walking": "Fly")")), 2, "/objects/0/components/0/Walking", "A",
       "SceneTestProbe", "Walking", R"(unknown name "Fly"; expected one of Walk, Run)"},
      {"UnknownReference", Wrap(R"({"id": "a", "name": "A", "components": [
  {"type": "SceneTestProbe", "Target": {"ref": "ghost"}}]})"),
       3, "/objects/0/components/0/Target", "A", "SceneTestProbe", "Target", R"(unknown reference "ghost")"},
      {"AmbiguousReferenceCountsSubclasses", Wrap(R"({"id": "a", "name": "A", "components": [
  {"type": "SceneTestCounter"}, {"type": "SceneTestBigCounter"},
  {"type": "SceneTestProbe", "Tally": {"ref": "a"}}]})"),
       4, "/objects/0/components/2/Tally", "A", "SceneTestProbe", "Tally",
       "ambiguous reference: object \"a\" (A) has 2 SceneTestCounter components; "
       "give the component an id"},
      {"ReferenceToObjectWithoutTheComponent", Wrap(Probe(R"("Tally": {"ref": "a"})")), 2,
       "/objects/0/components/0/Tally", "A", "SceneTestProbe", "Tally",
       R"(reference of the wrong kind: object "a" (A) has no SceneTestCounter component)"},
      {"ComponentIdWhereObjectWanted", Wrap(Probe(R"("id": "p", "Target": {"ref": "p"})")), 2,
       "/objects/0/components/0/Target", "A", "SceneTestProbe", "Target",
       "reference of the wrong kind: \"p\" is a SceneTestProbe component, "
       "but a scene object is wanted here"},
      {"ComponentIdOfWrongClass", Wrap(Probe(R"("id": "p", "Tally": {"ref": "p"})")), 2,
       "/objects/0/components/0/Tally", "A", "SceneTestProbe", "Tally",
       R"(reference of the wrong kind: "p" is a SceneTestProbe component, not a SceneTestCounter)"},
      {"UnknownOperation", Wrap(R"({"id": "a", "name": "A", "components": [
  {"type": "SceneTestCounter"},
  {"type": "SceneTestProbe", "OnFire": [
    {"target": "a", "component": "SceneTestCounter", "call": "Nope"}]}]})"),
       5, "/objects/0/components/1/OnFire/0", "A", "SceneTestProbe", "OnFire",
       R"(unknown operation "Nope" of SceneTestCounter)"},
      {"UnknownOperationNearMiss", Wrap(R"({"id": "a", "name": "A", "components": [
  {"type": "SceneTestCounter"},
  {"type": "SceneTestProbe", "OnFire": [
    {"target": "a", "component": "SceneTestCounter", "call": "Hitt"}]}]})"),
       5, "/objects/0/components/1/OnFire/0", "A", "SceneTestProbe", "OnFire",
       R"(unknown operation "Hitt" of SceneTestCounter (did you mean "Hit"?))"},
      {"UnknownCallComponentNearMiss", Wrap(R"({"id": "a", "name": "A", "components": [
  {"type": "SceneTestCounter"},
  {"type": "SceneTestProbe", "OnFire": [
    {"target": "a", "component": "SceneTestCountr", "call": "Hit"}]}]})"),
       5, "/objects/0/components/1/OnFire/0", "A", "SceneTestProbe", "OnFire",
       R"(unknown component type "SceneTestCountr" in a call (did you mean "SceneTestCounter"?))"},
      {"WrongArgumentType", Wrap(R"({"id": "a", "name": "A", "components": [
  {"type": "SceneTestCounter"},
  {"type": "SceneTestProbe", "OnFire": [
    {"target": "a", "component": "SceneTestCounter", "call": "Add", "arg": {"text": "x"}}]}]})"),
       5, "/objects/0/components/1/OnFire/0", "A", "SceneTestProbe", "OnFire",
       R"(operation "Add" of SceneTestCounter takes int, not text)"},
      {"CallTargetWithoutTheComponent",
       Wrap(R"({"id": "a", "name": "A", "components": [{"type": "SceneTestProbe",
  "OnFire": [{"target": "a", "component": "SceneTestCounter", "call": "Hit"}]}]})"),
       3, "/objects/0/components/0/OnFire/0/target", "A", "SceneTestProbe", "OnFire",
       "has no SceneTestCounter component"},
      {"DuplicateObjectId", Wrap(R"({"id": "a", "name": "A"},
{"id": "a", "name": "B"})"),
       3, "/objects/1/id", "B", "", "", R"(duplicate id "a" (first used on line 2))"},
      {"ComponentIdClashesWithObjectId", Wrap(Object(R"({"type": "SceneTestCounter", "id": "a"})")), 2,
       "/objects/0/components/0/id", "A", "SceneTestCounter", "", R"(duplicate id "a")"},
      {"DuplicateKey", Wrap(R"({"id": "a", "name": "A",
 "name": "B"})"),
       3, "/objects/0/name", "", "", "", R"(duplicate key "name")"},
      {"UnknownObjectKey", Wrap(R"({"id": "a", "name": "A", "colour": 1})"), 2, "/objects/0/colour", "A", "",
       "", R"(unknown key "colour" in a scene object)"},
      {"UnknownTransformKey", Wrap(R"({"id": "a", "name": "A", "transform": {"pos": [0, 0, 0]}})"), 2,
       "/objects/0/transform/pos", "A", "Transform", "pos", R"(unknown key "pos" in a transform)"},
      {"ShortScale", Wrap(R"({"id": "a", "name": "A", "transform": {"scale": [1, 1]}})"), 2,
       "/objects/0/transform/scale", "A", "Transform", "scale", "expected an array of 3 numbers"},
      {"MissingName", Wrap(R"({"id": "a"})"), 2, "/objects/0", "(unnamed)", "", "",
       R"(missing required key "name")"},
      {"MissingId", Wrap(R"({"name": "A"})"), 2, "/objects/0", "A", "", "", R"(missing required key "id")"},
      {"MissingType", Wrap(R"({"id": "a", "name": "A", "components": [{"Count": 1}]})"), 2,
       "/objects/0/components/0", "A", "", "", R"(missing required key "type")"},
      {"BadIdCharacters", Wrap(R"({"id": "a b", "name": "A"})"), 2, "/objects/0/id", "A", "", "",
       "an id must be a non-empty text of letters, digits"},
      {"LayerOutOfRange", Wrap(R"({"id": "a", "name": "A", "layer": 32})"), 2, "/objects/0/layer", "A", "",
       "", "32 is out of range 0..31"},
      {"EnabledOnPlainComponent", Wrap(Object(R"({"type": "SceneTestPlain", "enabled": false})")), 2,
       "/objects/0/components/0/enabled", "A", "SceneTestPlain", "enabled",
       R"("enabled" applies to behaviours only, and SceneTestPlain is not one)"},
      {"PersistentChild",
       Wrap(
           R"({"id": "a", "name": "A", "children": [
  {"id": "b", "name": "B", "persistent": true}]})"),
       3, "/objects/0/children/0/persistent", "A/B", "", "", "only top-level objects can be persistent"},
      {"AbstractType", Wrap(Object(R"({"type": "Behaviour"})")), 2, "/objects/0/components/0/type", "A",
       "Behaviour", "", R"(component type "Behaviour" is abstract and cannot be created)"},
      {"TransformAsComponent", Wrap(Object(R"({"type": "Transform"})")), 2, "/objects/0/components/0/type",
       "A", "Transform", "", R"(use the object's "transform")"},
      {"UnknownAsset", Wrap(Probe(R"("Click": "nope")")), 2, "/objects/0/components/0/Click", "A",
       "SceneTestProbe", "Click",
       "unknown AudioClip \"nope\": there is no audio/nope.wav, audio/nope.ogg or "
       "audio/nope.json in "},
      {"AssetOfWrongJsonType", Wrap(Probe(R"("Skeleton": 3)")), 2, "/objects/0/components/0/Skeleton", "A",
       "SceneTestProbe", "Skeleton", "expected the name of an asset (Avatar) or null, got an integer"},
      {"BadFormatVersion", R"({"format": 2, "objects": []})", 1, "/format", "", "", "",
       "unsupported scene format 2; this game reads format 1"},
      {"MissingObjects", R"({"format": 1})", 1, "", "", "", "", R"(missing required key "objects")"},
      {"UnknownTopLevelKey", R"({"format": 1, "objects": [], "extra": true})", 1, "/extra", "", "", "",
       R"(unknown key "extra" in a scene file)"},
      {"NotAnObject", "[]", 1, "", "", "", "",
       "expected a scene file (an object with \"format\" and \"objects\"), got an array"},
      {"SyntaxError", Wrap(R"({"id": "a" "name": "A"})"), 2, "/objects/0/id", "", "", "",
       "syntax error while parsing object"},
  };
  return cases;
}

// WithParamInterface adds the parameter to a fixture that already is a gtest test; TestWithParam
// would bring in a second test base class.
class BadSceneTest : public SceneTest, public ::testing::WithParamInterface<BadCase> {};

TEST_P(BadSceneTest, ReportsOneLocatedProblemAndBuildsNothing) {
  const BadCase& c = GetParam();
  SceneLoadResult r = LoadSceneText(c.text, "bad.json", "Bad");
  // One fault is enough to withhold the scene; no partly built scene is handed out.
  EXPECT_FALSE(r.scene);
  // The lambda runs only when the assertion fails and then lists what was reported. It has to be
  // an ASSERT, as the lines below read problems[0].
  ASSERT_EQ(r.problems.size(), 1u) << [&] {
    std::string all;
    for (auto& p : r.problems) all += p.ToString() + "\n";
    return all;
  }();
  const Problem& p = r.problems[0];
  EXPECT_EQ(p.file, "bad.json");
  EXPECT_EQ(p.line, c.line);
  EXPECT_EQ(p.location, c.location);
  EXPECT_EQ(p.objectPath, c.objectPath);
  EXPECT_EQ(p.component, c.component);
  EXPECT_EQ(p.field, c.field);
  // A part is enough here because some messages go on with text that depends on the run, such as
  // the folder named at the end of UnknownAsset's message.
  EXPECT_THAT(p.message, HasSubstr(c.message));
}

// The third argument turns a case's name into the test's suffix, so a single case can be picked
// with a filter.
INSTANTIATE_TEST_SUITE_P(Scene, BadSceneTest, ::testing::ValuesIn(BadCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SceneTest, ProblemLineNamesEverything) {
  // Entry 1 is UnknownField. The file is passed as "scenes/bad.json" to show that the name is
  // printed as given.
  SceneLoadResult r = LoadSceneText(BadCases()[1].text, "scenes/bad.json", "");
  ASSERT_EQ(r.problems.size(), 1u);
  // The full form is file:line, location, object path, component.field and message, each set off
  // by a colon and a space.
  EXPECT_EQ(r.problems[0].ToString(),
            "scenes/bad.json:4: /objects/0/components/0/Cout: A: SceneTestProbe.Cout: "
            "unknown field \"Cout\" of SceneTestProbe (did you mean \"Count\"?)");
}

TEST_F(SceneTest, EveryProblemIsReportedInFileOrder) {
  // The reference is resolved after the walk, yet its problem is listed by line.
  SceneLoadResult r = LoadSceneText(Wrap(R"({"id": "a", "name": "A", "components": [
  {"type": "SceneTestProbe", "Target": {"ref": "ghost"}},
  {"type": "Nope"}]},
{"id": "b", "name": "B", "layer": -1})"),
                                    "many.json", "Many");
  EXPECT_FALSE(r.scene);
  ASSERT_EQ(r.problems.size(), 3u);
  EXPECT_EQ(r.problems[0].line, 3);
  EXPECT_THAT(r.problems[0].message, HasSubstr("unknown reference"));
  EXPECT_EQ(r.problems[1].line, 4);
  EXPECT_THAT(r.problems[1].message, HasSubstr("unknown component type"));
  EXPECT_EQ(r.problems[2].line, 5);
  EXPECT_EQ(r.problems[2].location, "/objects/1/layer");
}

TEST_F(SceneTest, MissingFileIsAProblem) {
  // Nothing writes this file. The problem then has no line to give, so the text goes straight from
  // the file name to the reason.
  SceneLoadResult r = LoadSceneFile(dir_.path() / "nowhere.json");
  EXPECT_FALSE(r.scene);
  ASSERT_EQ(r.problems.size(), 1u);
  EXPECT_THAT(r.problems[0].ToString(),
              HasSubstr("nowhere.json: cannot read the file: No such file or directory"));
}

// ---- a good scene -------------------------------------------------------------------------

const char* kGoodScene = R"({
  "$schema": "../schema/scene.schema.json",
  "format": 1,
  "objects": [
    {"id": "hud", "name": "HUD", "tag": "UI", "layer": 5,
     "transform": {"position": [1, 2, 3], "rotation": [0, 90, 0], "scale": [2, 2, 2]},
     "components": [
       {"type": "SceneTestCounter", "id": "hud.counter"},
       {"type": "SceneTestBigCounter", "id": "hud.big"},
       {"type": "SceneTestProbe", "id": "probe",
        "Count": 7, "Speed": 2.5, "Flag": true, "Label": "hello", "Offset": [1, 0, -1],
        "Walking": "Run",
        "Target": {"ref": "panel"}, "Anchor": {"ref": "panel"}, "Tally": {"ref": "hud.big"},
        "Items": [{"ref": "panel"}, null, {"ref": "hud"}],
        "OnFire": [
          {"target": "counters", "component": "SceneTestCounter", "call": "Hit"},
          {"target": "counters", "component": "SceneTestCounter", "call": "Add", "arg": {"int": 5}},
          {"target": "panel", "component": "SceneObject", "call": "SetActive",
           "arg": {"bool": false}}
        ],
        "Click": "click", "Skeleton": null}
     ],
     "children": [
       {"id": "panel", "name": "Panel", "transform": {"position": [0, 1, 0]},
        "children": [
          {"id": "hidden", "name": "Hidden", "active": false,
           "components": [{"type": "SceneTestCounter"}]}
        ]}
     ]},
    {"id": "counters", "name": "Counters", "components": [
      {"type": "SceneTestCounter", "enabled": false},
      {"type": "SceneTestProbe", "Tally": {"ref": "counters"}}
    ]},
    {"id": "music", "name": "Music", "persistent": true,
     "components": [{"type": "SceneTestCounter"}]}
  ]
})";

TEST_F(SceneTest, GoodSceneBuildsEverythingAndWakesOnlyWhenActivated) {
  // The name argument is empty, so the scene takes its name from the path:
  // "content/scenes/Good.json" gives "Good".
  SceneLoadResult r = LoadSceneText(kGoodScene, "content/scenes/Good.json", "");
  // The message takes problems[0] only if there is one, as indexing an empty list would be
  // undefined.
  ASSERT_TRUE(r.ok()) << (r.problems.empty() ? "" : r.problems[0].ToString());
  Scene& s = *r.scene;
  EXPECT_EQ(s.name(), "Good");
  EXPECT_EQ(s.path(), "content/scenes/Good.json");
  // Loading builds the objects but does not start them; the scene goes live further down, when the
  // engine receives it.
  EXPECT_FALSE(s.live());
  ASSERT_EQ(s.roots().size(), 3u);

  // Roots are taken by index here, in the order of the file: HUD, Counters, Music. The persistent
  // object is still an ordinary root at this stage.
  SceneObject* hud = s.roots()[0];
  EXPECT_EQ(hud->name(), "HUD");
  EXPECT_EQ(hud->tag(), "UI");
  EXPECT_EQ(hud->layer(), 5);
  EXPECT_EQ(hud->transform().localPosition(), glm::vec3(1, 2, 3));
  EXPECT_EQ(hud->transform().localScale(), glm::vec3(2, 2, 2));
  // The angle is compared with a tolerance of 0.001, unlike position and scale, which must come
  // back exactly.
  EXPECT_NEAR(hud->transform().localEulerAngles().y, 90.0f, 1e-3f);
  ASSERT_EQ(hud->transform().childCount(), 1);
  SceneObject* panel = &hud->transform().GetChild(0)->gameObject();
  EXPECT_EQ(panel->path(), "HUD/Panel");
  SceneObject* hidden = &panel->transform().GetChild(0)->gameObject();
  EXPECT_FALSE(hidden->activeSelf());

  auto* probe = hud->GetComponent<SceneTestProbe>();
  ASSERT_TRUE(probe);
  EXPECT_EQ(probe->Count, 7);
  EXPECT_EQ(probe->Speed, 2.5f);
  EXPECT_TRUE(probe->Flag);
  EXPECT_EQ(probe->Label, "hello");
  EXPECT_EQ(probe->Offset, glm::vec3(1, 0, -1));
  EXPECT_EQ(probe->Walking, Gait::Run);
  EXPECT_EQ(probe->Target.get(), panel);
  // Target and Anchor hold the same {"ref": "panel"}; the field's type decides whether the object
  // or its Transform is stored.
  EXPECT_EQ(probe->Anchor.get(), &panel->transform());
  // Asking for SceneTestCounter also returns subclasses, so the plain counter is [0] and the
  // SceneTestBigCounter is [1]. That is also why Tally uses a component id: {"ref": "hud"} would
  // be ambiguous with two matches.
  auto counters = hud->GetComponents<SceneTestCounter>();
  ASSERT_EQ(counters.size(), 2u);
  EXPECT_EQ(probe->Tally.get(), counters[1]);  // by the component's own id
  ASSERT_EQ(probe->Items.size(), 3u);
  EXPECT_EQ(probe->Items[0].get(), panel);
  // A null entry keeps its place as an empty reference, so later entries do not move up.
  EXPECT_FALSE(probe->Items[1]);
  EXPECT_EQ(probe->Items[2].get(), hud);
  ASSERT_TRUE(probe->Click);
  EXPECT_EQ(probe->Click.name(), "click");
  EXPECT_EQ(probe->Click->length, 0.5f);
  // An explicit null is accepted for an asset field and leaves it empty.
  EXPECT_TRUE(probe->Skeleton.empty());

  SceneObject* countersObject = s.roots()[1];
  auto* disabled = countersObject->GetComponent<SceneTestCounter>();
  EXPECT_FALSE(disabled->enabled());
  // An object id will do because Counters has just one matching component. That the component is
  // disabled does not matter to the lookup.
  EXPECT_EQ(countersObject->GetComponent<SceneTestProbe>()->Tally.get(), disabled);  // by object id
  // This is the baseline for the count of 1 after activation.
  EXPECT_EQ(counters[0]->awakes, 0);  // nothing wakes while loading

  // Ownership passes to the engine and r.scene is null from here on. The objects themselves stay
  // where they are, so the raw pointers taken above can still be used.
  engine().ReplaceActiveScene(std::move(r.scene));
  EXPECT_EQ(counters[0]->awakes, 1);
  // "enabled": false does not hold back waking; an inactive object does, as the next check shows.
  EXPECT_EQ(disabled->awakes, 1);
  EXPECT_EQ(hidden->GetComponent<SceneTestCounter>()->awakes, 0);
  // Activation moves Music out of the loaded scene into the engine's persistent one, where it
  // wakes just once.
  EXPECT_TRUE(engine().persistentScene().FindObject("Music"));
  EXPECT_FALSE(engine().activeScene().FindObject("Music"));
  EXPECT_EQ(engine().persistentScene().FindObject("Music")->GetComponent<SceneTestCounter>()->awakes, 1);

  // Runs the three calls listed under OnFire. Hit and Add go to the component on "counters", which
  // receives them although it is disabled, giving one hit and a total of 5. The third names
  // "SceneObject" as its component, which addresses the panel object itself.
  probe->Fire();
  EXPECT_EQ(disabled->hits, 1);
  EXPECT_EQ(disabled->total, 5);
  EXPECT_FALSE(panel->activeSelf());

  // The persistent object outlives the next scene load; the rest goes.
  engine().ReplaceActiveScene(std::make_unique<Scene>("Next"));
  // A frame passes before the check, so the test does not claim that the old objects are gone the
  // moment the scene is replaced. The pointers into the old scene must not be used from here on.
  Frames(1);
  EXPECT_TRUE(engine().persistentScene().FindObject("Music"));
  EXPECT_FALSE(SceneObject::Find("HUD"));
}

// ---- hostile files --------------------------------------------------------------------------

std::string Repeat(const std::string& s, size_t n, const std::string& sep = "") {
  // The separator goes between copies and not after the last, which JSON arrays need:
  // Repeat("null", 3, ",") gives "null,null,null".
  std::string out;
  // Reserves one separator more than needed, so the string does not grow step by step. For
  // HugeArray that is 5 * 100001 = 500005 bytes, far below 8 MiB, which leaves the element limit
  // as the one that is reached.
  out.reserve((s.size() + sep.size()) * n);
  for (size_t i = 0; i < n; ++i) out += (i ? sep : "") + s;
  return out;
}

// One text that goes past a single limit, and a part of the message that names this limit.
struct HostileCase {
  const char* name;
  // A function and not a string, so a text of several megabytes is built when its own test runs
  // instead of being kept in the table.
  std::function<std::string()> text;
  const char* message;
};

std::ostream& operator<<(std::ostream& os, const HostileCase& c) { return os << c.name; }

std::string ProbeWith(const std::string& field) { return Wrap(Probe(field)); }

// The texts go just past their limit where possible: 8 MiB + 1 spaces, 100001 elements, 64 KiB + 1
// letters, 65 components. If a limit changes, both the number and the message here must follow.
// Apart from the limit, the text should not trip another one first; TooLarge therefore pads an
// otherwise valid file with spaces.
const std::vector<HostileCase>& HostileCases() {
  static const std::vector<HostileCase> cases = {
      {"TooLarge", [] { return Wrap("") + std::string((8u << 20) + 1, ' '); },
       "larger than the limit of 8 MiB"},
      {"DeepNesting", [] { return ProbeWith("\"Label\": " + std::string(70, '[') + std::string(70, ']')); },
       "values nested deeper than 64 levels"},
      {"HugeArray", [] { return ProbeWith("\"Items\": [" + Repeat("null", 100001, ",") + "]"); },
       "an array with more than 100000 elements"},
      {"LongText", [] { return ProbeWith("\"Label\": \"" + std::string((64u << 10) + 1, 'x') + "\""); },
       "longer than the limit of 64 KiB"},
      {"TooManyObjects",
       [] {
         std::string objects;
         // The <= makes 20001 objects, one past the limit. Each gets its own id, "o0" to "o20000",
         // so that duplicate ids do not add problems of their own.
         for (int i = 0; i <= 20000; ++i)
           objects +=
               (i ? ",\n" : "") + std::string("{\"id\": \"o") + std::to_string(i) + "\", \"name\": \"O\"}";
         return Wrap(objects);
       },
       "more than 20000 scene objects"},
      {"TooManyComponents",
       [] {
         // The counters carry no id, so 65 copies of the same text do not clash with each other.
         return Wrap(R"({"id": "a", "name": "A", "components": [)" +
                     Repeat(R"({"type": "SceneTestCounter"})", 65, ",") + "]}");
       },
       "65 components on one object; an object may have at most 64"},
  };
  return cases;
}

class HostileSceneTest : public SceneTest, public ::testing::WithParamInterface<HostileCase> {};

TEST_P(HostileSceneTest, StopsAtTheLimitWithOneProblem) {
  // The text is made here, on the call, and lives only for this one load.
  SceneLoadResult r = LoadSceneText(GetParam().text(), "hostile.json", "Hostile");
  EXPECT_FALSE(r.scene);
  // One problem means that the limit ends the load before other checks have their say. In
  // DeepNesting the Label is also an array where a text belongs, yet just the nesting may be
  // reported.
  ASSERT_EQ(r.problems.size(), 1u) << r.problems[0].ToString();
  EXPECT_THAT(r.problems[0].message, HasSubstr(GetParam().message));
}

INSTANTIATE_TEST_SUITE_P(Scene, HostileSceneTest, ::testing::ValuesIn(HostileCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SceneTest, TooLargeFileIsRefusedBeforeReading) {
  // The same content as the TooLarge case, but on disk: a valid empty scene followed by 8388609
  // spaces.
  test::WriteFile(dir_.path() / "big.json", Wrap("") + std::string((8u << 20) + 1, ' '));
  SceneLoadResult r = LoadSceneFile(dir_.path() / "big.json");
  ASSERT_EQ(r.problems.size(), 1u);
  // Loading from a file must name the same limit in the same words as loading from text.
  EXPECT_THAT(r.problems[0].message, HasSubstr("larger than the limit of 8 MiB"));
}

TEST_F(SceneTest, ProblemsPastTheCapAreCountedOnOneLine) {
  std::string keys;
  // Each key is unknown and different from the others, so every one gives a problem of its own and
  // none is a duplicate key. The leading comma continues the object after "name".
  for (int i = 0; i < 1500; ++i) keys += ", \"k" + std::to_string(i) + "\": 0";
  SceneLoadResult r = LoadSceneText(Wrap(R"({"id": "a", "name": "A")" + keys + "}"), "noisy.json", "");
  // The cap plus one: the extra entry is the summary line. With 1500 problems and 500 left over,
  // the cap works out at 1000, so a change to kMaxProblems also changes the number expected below.
  ASSERT_EQ(r.problems.size(), kMaxProblems + 1);
  EXPECT_EQ(r.problems.back().message, "… and 500 more problems");
}

}  // namespace
}  // namespace hl::scene_test
