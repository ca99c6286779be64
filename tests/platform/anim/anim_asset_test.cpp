/*
 * Checks how animator controllers and clips are read from JSON, both as shipped assets and as text
 * written in the tests. A reader returns an empty asset on failure and adds located messages to a
 * Problems list, which the tests search for the expected text. Script types, their fields and
 * event operations are looked up by name while a controller is parsed, so the two small types
 * registered here must exist by then. The last tests follow errors across files and load a scene
 * that names a controller.
 */
#include "platform/anim/animation_clip.h"
#include "platform/anim/animator_controller_asset.h"
#include "platform/anim/state_script.h"
#include "platform/core/paths.h"
#include "platform/core/registry.h"
#include "platform/scene/assets.h"
#include "platform/scene/scene_loader.h"
#include "tests/platform/anim/anim_fixture.h"

#include <gmock/gmock.h>

namespace hl {
namespace {

using ::testing::HasSubstr;

// A script type and a component with an operation, for the checks that resolve names.
struct FlagScript : StateScript {
  bool Flag = false;
  float Amount = 0.0f;
};
// The names given here are the keys a controller writes under "fields". The error cases rely on
// Flag being a boolean and on it being the suggestion for "Flagg".
HL_STATE_SCRIPT(FlagScript) {
  t.field("Flag", &FlagScript::Flag);
  t.field("Amount", &FlagScript::Amount);
}

class AssetProbe : public Behaviour {
 public:
  // Empty because the cases below stop at parsing: what matters is the int parameter, against
  // which an event's argument is checked.
  void Step(int) {}
};
// Events use the registered name AssetProbeStep, not the method's name.
HL_REGISTER(AssetProbe, Behaviour) { t.op("AssetProbeStep", &AssetProbe::Step); }

using test::AnimTest;

TEST_F(AnimTest, ShippedControllersOfferWhatTheGameNeeds) {
  Problems errors;
  auto player = AssetDatabase::Get().Load<AnimatorControllerAsset>("Player", errors);
  ASSERT_TRUE(player) << errors.Text();
  for (auto [name, type] :
       {std::pair{"Forward", AnimatorParameterType::Float}, std::pair{"Turn", AnimatorParameterType::Float},
        std::pair{"OnGround", AnimatorParameterType::Bool},
        std::pair{"CanMove", AnimatorParameterType::Bool}}) {
    int i = player->FindParameter(name);
    // Must stop the test on a negative index: cast to size_t below, it would become a huge one and
    // read outside the vector.
    ASSERT_GE(i, 0) << name;
    EXPECT_EQ(player->parameters[static_cast<size_t>(i)].type, type) << name;
  }
  const AnimatorLayer& base = player->layers.at(0);
  // The default state is stored as an index into the layer's states, so its name is looked up
  // through it.
  EXPECT_EQ(base.states[static_cast<size_t>(base.defaultState)].name, "Grounded");
  EXPECT_GE(base.FindState("Airborne"), 0);

  auto camera = AssetDatabase::Get().Load<AnimatorControllerAsset>("Camera", errors);
  ASSERT_TRUE(camera) << errors.Text();
  EXPECT_GE(camera->layers.at(0).FindState("HitCamera"), 0);
}

TEST_F(AnimTest, ClipValuesFollowTheirParameter) {
  Problems errors;
  auto clip = ParseAnimationClip(R"({"length": 1, "rootVelocity": {
      "x": 0.5,
      "y": {"param": "P", "scale": 2, "offset": 1},
      "z": {"param": "P", "points": [[0, 0], [1, 2], [2, 3]]}}})",
                                 "c", errors);
  // P is declared nowhere: a clip parsed alone accepts the name, and Evaluate is handed the value
  // directly. The check that a parameter exists comes with the controller, in the cases below.
  ASSERT_TRUE(clip) << errors.Text();
  // A plain number is a constant, so the argument 7 has no effect.
  EXPECT_FLOAT_EQ(clip->rootVelocity[0].Evaluate(7.0f), 0.5f);
  // Scale first, then offset: 3 x 2 + 1 = 7.
  EXPECT_FLOAT_EQ(clip->rootVelocity[1].Evaluate(3.0f), 7.0f);
  // Between points the value is linear: 1.5 lies halfway from (1, 2) to (2, 3) and gives 2.5.
  // Outside them it holds the end value: -1 gives 0 and 9 gives 3.
  struct Case {
    float p, z;
  } cases[] = {{-1.0f, 0.0f}, {0.5f, 1.0f}, {1.0f, 2.0f}, {1.5f, 2.5f}, {9.0f, 3.0f}};
  for (auto c : cases) EXPECT_FLOAT_EQ(clip->rootVelocity[2].Evaluate(c.p), c.z) << c.p;
}

// Each bad file must say where (line and JSON location) and what is wrong.
TEST_F(AnimTest, BadControllersReportLocatedErrors) {
  struct Case {
    const char* what;
    const char* json;
    // Searched for as a part of the messages, so a case may leave out the line number or the
    // parser's own wording. Line breaks inside the JSON count: in the first case the transitions
    // stand on its second line, hence "Bad:2".
    const char* expected;
  } cases[] = {
      {"unknown target state",
       R"({"layers": [{"name": "B", "states": [{"name": "A"}],
           "transitions": [{"from": "A", "to": "Nowhere", "exitTime": 1}]}]})",
       "Bad:2: /layers/0/transitions/0/to: unknown state \"Nowhere\" in this layer"},
      {"mode of another type",
       R"({"parameters": [{"name": "On", "type": "bool"}],
           "layers": [{"name": "B", "states": [{"name": "A"}, {"name": "C"}],
           "transitions": [{"from": "A", "to": "C",
             "conditions": [{"param": "On", "mode": "Greater", "value": 1}]}]}]})",
       "/layers/0/transitions/0/conditions/0/mode: mode Greater does not apply to the bool "
       "parameter \"On\""},
      {"a transition that would always fire",
       R"({"layers": [{"name": "B", "states": [{"name": "A"}, {"name": "C"}],
           "transitions": [{"from": "A", "to": "C"}]}]})",
       "/layers/0/transitions/0: a transition with neither conditions nor an exit time"},
      {"clip driven by a missing parameter",
       R"({"layers": [{"name": "B", "states": [
           {"name": "Walk", "clip": {"length": 1,
             "rootVelocity": {"z": {"param": "Forward", "scale": 2}}}}]}]})",
       "/layers/0/states/0/clip: the clip's rootVelocity.z: unknown parameter \"Forward\""},
      {"clip without a length",
       R"({"layers": [{"name": "B", "states": [{"name": "Walk", "clip": {"loop": true}}]}]})",
       "/layers/0/states/0/clip: missing required key \"length\""},
      {"unknown state script",
       R"({"layers": [{"name": "B", "states": [{"name": "A",
           "scripts": [{"type": "NoSuchScript"}]}]}]})",
       "/layers/0/states/0/scripts/0/type: unknown state script \"NoSuchScript\""},
      {"state script field of the wrong type",
       R"({"layers": [{"name": "B", "states": [{"name": "A",
           "scripts": [{"type": "FlagScript", "fields": {"Flag": "yes"}}]}]}]})",
       "Bad:2: /layers/0/states/0/scripts/0/fields/Flag: expected a boolean, got a text"},
      {"state script field that does not exist",
       R"({"layers": [{"name": "B", "states": [{"name": "A",
           "scripts": [{"type": "FlagScript", "fields": {"Flagg": true}}]}]}]})",
       "/layers/0/states/0/scripts/0/fields/Flagg: unknown field \"Flagg\" of FlagScript (did you mean "
       "\"Flag\"?)"},
      {"event calling an unknown operation",
       R"({"layers": [{"name": "B", "states": [{"name": "A", "clip": {"length": 1,
           "events": [{"time": 0.5, "call": "NoSuchOperation"}]}}]}]})",
       "/layers/0/states/0/clip/events/0/call: no component type has an operation "
       "\"NoSuchOperation\""},
      {"event with the wrong argument",
       R"({"layers": [{"name": "B", "states": [{"name": "A", "clip": {"length": 1,
           "events": [{"time": 0.5, "call": "AssetProbeStep", "arg": {"text": "x"}}]}}]}]})",
       "/layers/0/states/0/clip/events/0/call: operation \"AssetProbeStep\" takes int, not text"},
      {"event past the clip's end",
       R"({"layers": [{"name": "B", "states": [{"name": "A", "clip": {"length": 1,
           "events": [{"time": 1.5, "call": "AssetProbeStep", "arg": {"int": 1}}]}}]}]})",
       "/layers/0/states/0/clip/events/0/time: 1.5 is out of range 0..1"},
      {"misspelt key", R"({"layers": [{"name": "B", "states": [{"name": "A", "sped": 2}]}]})",
       "/layers/0/states/0/sped: unknown key \"sped\" in a state (did you mean \"speed\"?)"},
      {"two states of one name", R"({"layers": [{"name": "B", "states": [{"name": "A"}, {"name": "A"}]}]})",
       "/layers/0/states/1/name: duplicate state name \"A\" in this layer"},
      {"default of the wrong type",
       R"({"parameters": [{"name": "N", "type": "int", "default": 1.5}],
           "layers": [{"name": "B", "states": [{"name": "A"}]}]})",
       "/parameters/0/default: expected an integer, got 1.5"},
      {"not JSON", R"({"layers": [)", "Bad:1: /layers/0: "},
  };
  for (const Case& c : cases) {
    Problems errors;
    // The name passed here is what the problems carry as their file, as the loop below checks.
    auto asset = ParseAnimatorController(c.json, "Bad", errors);
    EXPECT_FALSE(asset) << c.what;
    EXPECT_THAT(errors.Text(), HasSubstr(c.expected)) << c.what;
    // Applies to all problems a case yields, not just the expected one: each must name the file
    // and have a line of 1 or more.
    for (const Problem& p : errors) {
      EXPECT_EQ(p.file, "Bad") << c.what;
      EXPECT_GT(p.line, 0) << c.what;
    }
  }
}

// A clip file with a problem, named by a controller: both files are named in the messages.
TEST_F(AnimTest, ClipFileErrorsReachTheControllerAndTheChecker) {
  test::WriteFile(dir_ / "content/anim/clips/Walk.json", "{\n  \"length\": -1\n}\n");
  test::WriteFile(
      dir_ / "content/anim/controllers/Hero.json",
      "{\"layers\": [{\"name\": \"B\",\n \"states\": [{\"name\": \"W\", \"clip\": \"Walk\"}]}]}\n");
  // The content root is global state, so it is put back right after the load, before any check;
  // other tests read the shipped content through it.
  const auto saved = ContentRoot();
  SetContentRoot(dir_ / "content");
  Problems errors;
  // Loading Hero by name also loads the clip Walk it refers to, so the fault in the clip makes the
  // controller fail as well.
  auto asset = AssetDatabase::Get().Load<AnimatorControllerAsset>("Hero", errors);
  SetContentRoot(saved);
  EXPECT_FALSE(asset);
  const std::string text = errors.Text();
  EXPECT_THAT(text, HasSubstr("Hero.json"));
  // The first position is where the controller refers to the clip, the next check's is where the
  // clip itself is wrong.
  EXPECT_THAT(text, HasSubstr("Hero.json:2: /layers/0/states/0/clip: AnimationClip \"Walk\": "));
  EXPECT_THAT(text, HasSubstr("Walk.json:2: /length: -1 is out of range (more than 0)"));
}

// The scene names the shipped controller; a misspelt one is a located scene problem.
TEST_F(AnimTest, ScenesNameControllersByAssetName) {
  const char* text = R"({"format": 1, "objects": [
    {"id": "p", "name": "Player", "components": [
      {"type": "AnimationController", "controller": "Player", "applyRootMotion": true,
       "updateMode": "UnscaledTime"}]}]})";
  SceneLoadResult r = LoadSceneText(text, "anim.json", "Anim");
  ASSERT_TRUE(r.ok()) << (r.problems.empty() ? "" : r.problems[0].ToString());
  // The loaded scene is moved into the engine, which makes it active; the component is then found
  // there and updated by the frames below.
  engine().ReplaceActiveScene(std::move(r.scene));
  auto* a = engine().FindFirst<AnimationController>();
  ASSERT_TRUE(a);
  EXPECT_TRUE(a->applyRootMotion);
  EXPECT_EQ(a->updateMode, AnimatorUpdateMode::UnscaledTime);
  a->SetFloat("Forward", 0.5f);
  Frames(50);
  EXPECT_TRUE(a->IsInState(0, "Grounded"));
  // 50 frames of 0.02 s make 1 s, so with Forward at 0.5 the shipped walk must move the object 1
  // unit along z. This also needs applyRootMotion to have been read from the scene.
  EXPECT_NEAR(a->transform().position().z, 1.0f, 1e-3f);

  std::string misspelt = text;
  // The search text runs on into "apply" because the object's own name is also "Player" and comes
  // first. The 8 characters replaced are the six letters and their two quotes.
  misspelt.replace(misspelt.find("\"Player\", \"apply"), 8, "\"Playr\"");
  SceneLoadResult bad = LoadSceneText(misspelt, "anim.json", "Anim");
  // Exactly one problem: the misspelt name must not cause further messages. ASSERT also protects
  // the index below.
  ASSERT_EQ(bad.problems.size(), 1u);
  EXPECT_EQ(bad.problems[0].field, "controller");
  EXPECT_THAT(bad.problems[0].message, HasSubstr("Playr"));
}

}  // namespace
}  // namespace hl
