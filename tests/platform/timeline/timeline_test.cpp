/*
 * Exercises the timeline system end to end: JSON text is parsed into an asset, a player component
 * steps through it frame by frame, and the effects are read back from scene objects, a hit
 * counter, an animator or a recording mixer. The fixture's helpers build the asset and the player;
 * a test then binds tracks by name, calls Play and advances time with Frames. Bindings come before
 * Play because Play itself already evaluates time 0. The recording mixer reports through a global
 * list, which the fixture empties before each test.
 */
#include "platform/anim/animation_controller.h"
#include "platform/anim/animator_controller_asset.h"
#include "platform/core/paths.h"
#include "platform/core/registry.h"
#include "platform/core/scene_object.h"
#include "platform/scene/assets.h"
#include "platform/scene/scene_loader.h"
#include "platform/timeline/timeline_asset.h"
#include "platform/timeline/timeline_player.h"
#include "tests/testkit/testkit.h"

#include <gmock/gmock.h>

#include <string>
#include <vector>

namespace hl {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;

// Counts calls made by name from JSON, both from signal markers and from the scene's "stopped"
// list. It has to be registered with its "Hit" operation, since the parser rejects unknown
// component types and operations.
class TimelineProbe : public Behaviour {
 public:
  int hits = 0;
  void Hit() { ++hits; }
};
HL_REGISTER(TimelineProbe, Behaviour) { t.op("Hit", &TimelineProbe::Hit); }

// A custom track that records what its mixer is handed each evaluation.
struct LabelBehaviour : TimelineClipBehaviour {
  std::string label;
};
// The asset side of the test track. The label travels on into the behaviour, while count stays
// behind: it gives the bad-asset test an integer field to feed with a string.
struct LabelClip : TimelineClipAsset {
  std::string label;
  int count = 0;
  std::unique_ptr<TimelineClipBehaviour> CreateBehaviour() const override {
    auto b = std::make_unique<LabelBehaviour>();
    b->label = label;
    return b;
  }
};
// One ProcessFrame call: the bound object and a label and weight for each input, in the order the
// mixer received them.
struct Evaluation {
  Object* binding;
  std::vector<std::pair<std::string, float>> inputs;
};
// Tests hold no pointer to a mixer, so it leaves its records here. The list outlives a single test
// and must be cleared between them.
std::vector<Evaluation> g_evaluations;
struct LabelMixer : TimelineTrackMixer {
  void ProcessFrame(Object* binding, const std::vector<TimelineMixerInput>& in) override {
    Evaluation e{binding, {}};
    // The downcast holds because LabelClip is the clip type registered for this track, and its
    // CreateBehaviour makes nothing but LabelBehaviour.
    for (auto& i : in)
      e.inputs.emplace_back(static_cast<const LabelBehaviour*>(i.behaviour)->label, i.weight);
    g_evaluations.push_back(std::move(e));
  }
};
// Ties the track kind used in JSON to its clip, mixer and binding types. The quoted field names
// are the keys accepted under a clip's "fields"; the misspelling test depends on "label" being one
// of them.
HL_TIMELINE_TRACK(TestLabelTrack, LabelClip, LabelMixer, SceneObject) {
  t.field("label", &LabelClip::label);
  t.field("count", &LabelClip::count);
}

// Frame times are powers of two apart so clip edges fall exactly on frames.
constexpr float kDt = 1.0f / 16.0f;

class TimelineTest : public test::EngineTest {
 protected:
  TimelineTest() { g_evaluations.clear(); }
  // Assets added under a name live in a shared database, so they are dropped here to keep one
  // test's timelines from being found by the next.
  ~TimelineTest() override { AssetDatabase::Get().Clear(); }

  // Parses the JSON and also registers the result under its name, so a scene can refer to it by
  // that name alone. Expects a clean parse; a failure is recorded with the parser's messages, but
  // the test carries on.
  Asset<TimelineAsset> Timeline(const std::string& name, const std::string& json) {
    Problems errors;
    auto asset = ParseTimelineAsset(json, name, errors);
    EXPECT_TRUE(asset && errors.empty()) << errors.Text();
    AssetDatabase::Get().Add<TimelineAsset>(name, asset);
    return Asset<TimelineAsset>(name, asset);
  }

  // Returns a player that has its asset but no bindings and has not been started, leaving the test
  // to bind tracks before calling Play.
  TimelinePlayer* MakePlayer(const Asset<TimelineAsset>& asset) {
    auto* p = SceneObject::Create("Director")->AddComponent<TimelinePlayer>();
    p->playableAsset = asset;
    return p;
  }
};

TEST_F(TimelineTest, ActivationClipsDriveTheirObjectsAndEndOffWhenPlayedOut) {
  auto asset = Timeline("act", R"({"tracks": [
      {"name": "Prop", "kind": "activation", "clips": [{"start": 0.125, "duration": 0.25}]},
      {"name": "Cutscene", "kind": "activation", "clips": [{"start": 0, "duration": 0.5}]}]})");
  SceneObject* prop = SceneObject::Create("Prop");
  SceneObject* cut = SceneObject::Create("Cutscene");
  // Starts the object switched off so that finding it active after Play can only be the clip's
  // doing.
  cut->SetActive(false);
  TimelinePlayer* p = MakePlayer(asset);
  p->SetBinding("Prop", prop);
  p->SetBinding("Cutscene", &cut->transform());  // a component binds its object
  int stops = 0;
  p->stopped.AddListener([&] { ++stops; });
  // With no "duration" in the JSON, the length is the latest clip end: the larger of 0.125 + 0.25
  // = 0.375 and 0 + 0.5 = 0.5.
  EXPECT_DOUBLE_EQ(p->duration(), 0.5);

  p->Play();
  EXPECT_TRUE(cut->activeSelf()) << "a clip at 0 is in effect from Play";
  EXPECT_FALSE(prop->activeSelf());
  std::vector<bool> propFrames, cutFrames;
  // Eight frames reach 0.5 and end the timeline; the ninth shows that nothing changes once it has
  // stopped. Clip ends are exclusive, so the prop is already off on frame 6, at 0.375.
  for (int i = 0; i < 9; ++i) {
    Frames(1, kDt);
    propFrames.push_back(prop->activeSelf());
    cutFrames.push_back(cut->activeSelf());
  }
  // Times 1/16 .. 9/16: the prop covers [2/16, 6/16); the cutscene ends with the timeline.
  EXPECT_THAT(propFrames, ElementsAre(false, true, true, true, true, false, false, false, false));
  EXPECT_THAT(cutFrames, ElementsAre(true, true, true, true, true, true, true, false, false));
  EXPECT_FALSE(p->playing());
  EXPECT_EQ(stops, 1);
}

TEST_F(TimelineTest, SettingTheTimeNearTheEndPlaysTheRestThenStops) {
  auto asset = Timeline("skip", R"({"duration": 1, "tracks": [
      {"name": "Cutscene", "kind": "activation", "clips": [{"start": 0, "duration": 1}]},
      {"name": "Events", "kind": "signal", "markers": [
        {"time": 0.5, "component": "TimelineProbe", "call": "Hit"},
        {"time": 0.95, "component": "TimelineProbe", "call": "Hit"}]}]})");
  SceneObject* cut = SceneObject::Create("Cutscene");
  auto* probe = cut->AddComponent<TimelineProbe>();
  TimelinePlayer* p = MakePlayer(asset);
  p->SetBinding("Cutscene", cut);
  p->SetBinding("Events", probe);
  p->Play();
  Frames(2, kDt);
  // Jumps from 0.125 to 0.9, over the marker at 0.5 but short of the one at 0.95. The next frame
  // reaches 0.9625 and fires the latter; the one after would reach 1.025, past the end, so the
  // player stops.
  p->setTime(p->duration() - 0.1);
  EXPECT_DOUBLE_EQ(p->time(), 0.9);
  EXPECT_EQ(probe->hits, 0) << "a jump fires nothing it passes over";

  Frames(1, kDt);
  EXPECT_TRUE(p->playing());
  EXPECT_TRUE(cut->activeSelf());
  EXPECT_EQ(probe->hits, 1) << "the marker in the played rest fires";
  Frames(1, kDt);
  EXPECT_FALSE(p->playing());
  EXPECT_FALSE(cut->activeSelf());
  EXPECT_EQ(probe->hits, 1);

  // Out of range and non-finite times are held to the timeline.
  p->Play();
  p->setTime(5.0);
  EXPECT_DOUBLE_EQ(p->time(), 1.0);
  // NaN compares false with every number, so a plain range check can let it through. The time has
  // to remain finite and within the timeline.
  p->setTime(std::nan(""));
  EXPECT_DOUBLE_EQ(p->time(), 1.0);
}

TEST_F(TimelineTest, SignalsFireOnceWhenPassedAndOncePerLoop) {
  auto asset = Timeline("sig", R"({"duration": 0.5, "tracks": [
      {"name": "Events", "kind": "signal", "markers": [
        {"time": 0, "component": "TimelineProbe", "call": "Hit"},
        {"time": 0.25, "component": "TimelineProbe", "call": "Hit"}]}]})");
  auto* probe = SceneObject::Create("Target")->AddComponent<TimelineProbe>();
  TimelinePlayer* p = MakePlayer(asset);
  p->SetBinding("Events", probe);
  p->Play();
  EXPECT_EQ(probe->hits, 1) << "a marker at 0 fires on Play";
  std::vector<int> hits;
  for (int i = 0; i < 6; ++i) {
    Frames(1, kDt);
    hits.push_back(probe->hits);
  }
  // The marker at 0.25 fires on the fourth frame, 4/16, and not again on the frames after it. The
  // leading 1 is the marker at 0 that Play fired.
  EXPECT_THAT(hits, ElementsAre(1, 1, 1, 2, 2, 2));

  // Paused, nothing moves; looping fires each marker once per pass.
  p->Pause();
  Frames(4, kDt);
  EXPECT_EQ(probe->hits, 2);
  EXPECT_DOUBLE_EQ(p->time(), 6 * kDt);
  p->Resume();
  p->wrapMode = TimelineWrapMode::Loop;
  Frames(10, kDt);  // to 16/16 = two passes through 0 and one more 0.25
  EXPECT_TRUE(p->playing());
  EXPECT_EQ(probe->hits, 2 + 1 + 1 + 1);
  // Landing exactly on the end while looping counts as the start of the next pass, so the time
  // reads 0 rather than 0.5, and the marker at 0 has already fired.
  EXPECT_DOUBLE_EQ(p->time(), 0.0);

  // A signal track without its component warns instead of calling anything.
  p->SetBinding("Events", SceneObject::Create("Empty"));
  // Eight frames make one more full pass, crossing the marker at 0.25 with the new binding in
  // place. The old probe stays at 5, which shows that rebinding takes effect during play.
  Frames(8, kDt);
  EXPECT_EQ(probe->hits, 5);
  EXPECT_TRUE(log_.Contains("timeline sig: signal track Events: no TimelineProbe to call Hit on"))
      << ::testing::PrintToString(log_.texts());
}

TEST_F(TimelineTest, ASignalThatStopsThePlayerEndsThePassAndHoldKeepsTheEnd) {
  // Both markers sit at 0.25, so their order in the list matters: Stop comes first and must keep
  // Hit from running. The clip lasts 2 in a timeline of 1, so it is still in effect at the end,
  // which the Hold part needs.
  auto asset = Timeline("halt", R"({"duration": 1, "tracks": [
      {"name": "Cutscene", "kind": "activation", "clips": [{"start": 0, "duration": 2}]},
      {"name": "Self", "kind": "signal", "markers": [
        {"time": 0.25, "component": "TimelinePlayer", "call": "Stop"},
        {"time": 0.25, "component": "TimelineProbe", "call": "Hit"}]}]})");
  SceneObject* cut = SceneObject::Create("Cutscene");
  TimelinePlayer* p = MakePlayer(asset);
  // The probe shares the player's object, so the single "Self" binding can serve markers that name
  // either component.
  auto* probe = p->gameObject().AddComponent<TimelineProbe>();
  p->SetBinding("Cutscene", cut);
  p->SetBinding("Self", p);
  int stops = 0;
  p->stopped.AddListener([&] { ++stops; });
  p->Play();
  // The fourth frame lands on 0.25, where the player is stopped from inside its own signal pass.
  // The time then goes back to 0 and the stopped event is raised once.
  Frames(4, kDt);
  EXPECT_FALSE(p->playing());
  EXPECT_EQ(stops, 1);
  EXPECT_EQ(probe->hits, 0) << "nothing after the stop fires";
  EXPECT_FALSE(cut->activeSelf()) << "a stop leaves no clip in effect";
  EXPECT_DOUBLE_EQ(p->time(), 0.0);

  // Hold stays at the end, playing, with what is in effect there (the clip runs past it).
  p->wrapMode = TimelineWrapMode::Hold;
  p->Play();
  // Jumping past 0.25 avoids the Stop marker, which would otherwise end this second play as well.
  // From 0.9, two frames are enough to pass the end, and the remaining two show the time held at
  // 1.0.
  p->setTime(0.9);
  Frames(4, kDt);
  EXPECT_TRUE(p->playing());
  EXPECT_DOUBLE_EQ(p->time(), 1.0);
  EXPECT_TRUE(cut->activeSelf());
  EXPECT_EQ(stops, 1);
}

// Follows an animator through the timeline: Idle until a clip is reached, Wave at 0.125 with no
// ease, then Bow at 0.375 with a fade of 0.125.
TEST_F(TimelineTest, AnimationClipsPlayTheirStateWhenReached) {
  Problems errors;
  auto controller = ParseAnimatorController(R"({"layers": [{"name": "Base",
      "defaultState": "Idle", "states": [
        {"name": "Idle", "clip": {"length": 1, "loop": true}},
        {"name": "Wave", "clip": {"length": 1, "loop": true}},
        {"name": "Bow", "clip": {"length": 1, "loop": true}}]}]})",
                                            "hero", errors);
  ASSERT_TRUE(controller) << errors.Text();
  auto asset = Timeline("anim", R"({"tracks": [{"name": "Hero", "kind": "animation", "clips": [
      {"start": 0.125, "duration": 0.25, "state": "Wave"},
      {"start": 0.375, "duration": 0.25, "easeIn": 0.125, "state": "Bow"}]}]})");
  SceneObject* hero = SceneObject::Create("Hero");
  auto* anim = hero->AddComponent<AnimationController>();
  anim->controller = Asset<AnimatorControllerAsset>("hero", controller);
  TimelinePlayer* p = MakePlayer(asset);
  p->SetBinding("Hero", hero);
  p->Play();
  Frames(1, kDt);
  EXPECT_TRUE(anim->IsInState(0, "Idle"));
  Frames(1, kDt);
  EXPECT_TRUE(anim->IsInState(0, "Wave"));
  Frames(4, kDt);
  EXPECT_TRUE(anim->IsInTransition(0)) << "an eased-in clip cross-fades";
  EXPECT_EQ(anim->GetNextAnimatorStateInfo(0).name, "Bow");
  // The fade needs two of these four frames. The fourth reaches 0.625, the end of the last clip
  // and so of the timeline, and the animator is still in Bow.
  Frames(4, kDt);
  EXPECT_TRUE(anim->IsInState(0, "Bow"));
}

TEST_F(TimelineTest, CustomTrackMixerSeesWeightsRampOverEaseInAndOut) {
  // The first clip's weight rises as time / 0.25 and falls as (1 - time) / 0.5: 0.5 at 0.125, 0.75
  // at 0.625 and 0.25 at 0.875. The second clip has no ease, so it goes straight to 1 at 0.75, and
  // the two overlap until 1.0.
  auto asset = Timeline("mix", R"({"tracks": [{"name": "Labels", "kind": "TestLabelTrack",
      "clips": [{"start": 0, "duration": 1, "easeIn": 0.25, "easeOut": 0.5,
                 "fields": {"label": "first", "count": 2}},
                {"start": 0.75, "duration": 0.5, "fields": {"label": "second"}}]}]})");
  SceneObject* target = SceneObject::Create("Label");
  TimelinePlayer* p = MakePlayer(asset);
  p->SetBinding("Labels", target);
  p->Play();
  Frames(10, 0.125f);  // 1.25 ends the timeline on the tenth frame

  std::vector<float> first, second;
  for (auto& e : g_evaluations) {
    EXPECT_EQ(e.binding, target);
    // A mixer is handed both clips on each evaluation, in asset order and even at weight 0. The
    // assert guards the fixed indexes below.
    ASSERT_EQ(e.inputs.size(), 2u);
    EXPECT_EQ(e.inputs[0].first, "first");
    EXPECT_EQ(e.inputs[1].first, "second");
    first.push_back(e.inputs[0].second);
    second.push_back(e.inputs[1].second);
  }
  // Play at 0, frames at 0.125 .. 1.125, the last frame at 1.25 (the clip ending there still in
  // effect), then the stop hands every clip a weight of 0.
  EXPECT_THAT(first, ElementsAreArray<float>({0, 0.5f, 1, 1, 1, 0.75f, 0.5f, 0.25f, 0, 0, 0, 0}));
  EXPECT_THAT(second, ElementsAreArray<float>({0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 0}));
  EXPECT_FALSE(p->playing());
}

TEST_F(TimelineTest, SceneDataBindsTracksAndWiresTheStoppedEvent) {
  // The returned handle is not needed: registering the asset is what lets the scene's
  // "playableAsset" find it as "scene_tl".
  Timeline("scene_tl", R"({"tracks": [
      {"name": "Cutscene", "kind": "activation", "clips": [{"start": 0, "duration": 0.25}]}]})");
  SceneLoadResult r = LoadSceneText(R"({"format": 1, "objects": [
      {"id": "cut", "name": "Cutscene", "active": false},
      {"id": "dir", "name": "Director", "components": [
        {"type": "TimelineProbe", "id": "probe"},
        {"type": "TimelinePlayer", "id": "player", "playableAsset": "scene_tl",
         "playOnAwake": true, "wrapMode": "None", "timeUpdateMode": "UnscaledGameTime",
         "bindings": [{"track": "Cutscene", "object": {"ref": "cut"}}],
         "stopped": [{"target": "dir", "component": "TimelineProbe", "call": "Hit"}]}]}]})",
                                    "scenes/timeline.json", "Timeline");
  std::string problems;
  for (auto& pr : r.problems) problems += pr.ToString() + "\n";
  ASSERT_TRUE(r.ok()) << problems;
  // The test never calls Play. Once this scene is active, playOnAwake has to have started the
  // player, with its binding resolved from the "cut" reference, before any frame runs.
  engine().ReplaceActiveScene(std::move(r.scene));
  SceneObject* cut = scene().FindObject("Cutscene", true);
  SceneObject* dir = scene().FindObject("Director", true);
  ASSERT_TRUE(cut && dir);
  auto* p = dir->GetComponent<TimelinePlayer>();
  EXPECT_EQ(p->GetBinding("Cutscene"), cut);
  EXPECT_TRUE(p->playing());
  EXPECT_TRUE(cut->activeSelf());

  engine().setTimeScale(0.0f);  // unscaled mode plays on regardless
  // Four frames add up to 0.25, the whole timeline. Wrap mode None then stops the player, and the
  // scene's "stopped" entry calls Hit once.
  Frames(4, kDt);
  EXPECT_FALSE(cut->activeSelf());
  EXPECT_FALSE(p->playing());
  EXPECT_EQ(dir->GetComponent<TimelineProbe>()->hits, 1);

  // A code binding takes over from the scene's.
  SceneObject* other = SceneObject::Create("Other");
  p->SetBinding("Cutscene", other);
  EXPECT_EQ(p->GetBinding("Cutscene"), other);
}

TEST_F(TimelineTest, BadAssetsReportLocatedErrors) {
  // Pairs a faulty timeline with a piece of the message it must produce: the JSON path of the
  // fault, in some cases preceded by the asset name and line.
  struct Case {
    const char* json;
    const char* expected;
  };
  // Line breaks inside the raw strings matter: cases expecting "bad:2:" have the faulty part on
  // their second line, so joining the lines would break them. In the ease case, 0.75 + 0.5 = 1.25
  // exceeds the clip's duration of 1.
  const Case cases[] = {
      {R"({"tracks": [{"name": "a", "kind": "blah"}]})", "/tracks/0/kind: unknown track kind"},
      {R"({"tracks": [{"name": "a", "kind": "activation", "clips": [{"start": -1, "duration": 1}]}]})",
       "/tracks/0/clips/0/start: -1 is out of range 0..10000000"},
      {R"({"tracks": [{"name": "a", "kind": "activation", "clips": [{"start": 0, "duration": 0}]}]})",
       "/tracks/0/clips/0/duration: 0 is out of range (more than 0, at most 10000000)"},
      {R"({"tracks": [{"name": "a", "kind": "activation",
           "clips": [{"start": 0, "duration": 1, "easeIn": 0.75, "easeOut": 0.5}]}]})",
       "bad:2: /tracks/0/clips/0: easeIn + easeOut"},
      {R"({"tracks": [{"name": "a", "kind": "activation"}, {"name": "a", "kind": "activation"}]})",
       "/tracks/1/name: duplicate track name \"a\""},
      {R"({"tracks": [{"name": "a", "kind": "signal",
           "markers": [{"time": 1, "component": "NoSuchThing", "call": "Hit"}]}]})",
       "bad:2: /tracks/0/markers/0/component: unknown component type \"NoSuchThing\""},
      {R"({"tracks": [{"name": "a", "kind": "signal",
           "markers": [{"time": 1, "component": "TimelineProbe", "call": "Miss"}]}]})",
       "/tracks/0/markers/0/call: unknown operation \"Miss\" of TimelineProbe"},
      {R"({"tracks": [{"name": "a", "kind": "signal", "clips": []}]})",
       "/tracks/0/clips: signal tracks have \"markers\""},
      {R"({"tracks": [{"name": "a", "kind": "TestLabelTrack",
           "clips": [{"start": 0, "duration": 1, "fields": {"lable": "x"}}]}]})",
       "/tracks/0/clips/0/fields/lable: unknown field \"lable\" of TestLabelTrack (did you mean \"label\"?)"},
      {R"({"tracks": [{"name": "a", "kind": "TestLabelTrack",
           "clips": [{"start": 0, "duration": 1, "fields": {"count": "two"}}]}]})",
       "/tracks/0/clips/0/fields/count: expected an integer"},
      {R"({"tracks": [{"name": "a", "kind": "animation", "clips": [{"start": 0, "duration": 1}]}]})",
       "/tracks/0/clips/0: missing required key \"state\""},
      {R"({"duration": 1, "trakcs": []})", "/trakcs: unknown key \"trakcs\""},
      {R"({"tracks": [)", "bad:1: /tracks/0: syntax error"},
  };
  for (const Case& c : cases) {
    Problems errors;
    auto asset = ParseTimelineAsset(c.json, "bad", errors);
    // A reported error also means no asset: the parser returns null rather than a partly filled
    // timeline.
    EXPECT_FALSE(asset) << c.json;
    EXPECT_THAT(errors.Text(), HasSubstr(c.expected)) << c.json;
  }

  // Through the database the file is named too.
  test::WriteFile(dir_ / "content/timelines/broken.json",
                  "{\"tracks\": [\n  {\"name\": \"a\", \"kind\": \"nope\"}]}");
  // The content root is global, so it is put back straight after the load. A failed EXPECT does
  // not leave the function, so the restore still runs.
  const auto saved = ContentRoot();
  SetContentRoot(dir_ / "content");
  Problems errors;
  EXPECT_FALSE(AssetDatabase::Get().Load<TimelineAsset>("broken", errors));
  SetContentRoot(saved);
  EXPECT_THAT(errors.Text(), HasSubstr("broken.json"));
  EXPECT_THAT(errors.Text(), HasSubstr("broken.json:2: /tracks/0/kind: unknown track kind \"nope\""));
}

TEST_F(TimelineTest, AJumpAppliesAtOnceAndTheNextFrameFiresOnlyRetroactiveMarkersItPassed) {
  // Three markers tell the rules apart: 0.5 is ordinary and is lost when jumped over, while 1.0
  // and 1.5 are retroactive and are made up for on the next frame.
  auto asset = Timeline("jump", R"({"duration": 2, "tracks": [
      {"name": "Prop", "kind": "activation", "clips": [{"start": 0, "duration": 1}]},
      {"name": "Events", "kind": "signal", "markers": [
        {"time": 0.5, "component": "TimelineProbe", "call": "Hit"},
        {"time": 1.0, "component": "TimelineProbe", "call": "Hit", "retroactive": true},
        {"time": 1.5, "component": "TimelineProbe", "call": "Hit", "retroactive": true}]}]})");
  SceneObject* prop = SceneObject::Create("Prop");
  auto* probe = SceneObject::Create("Target")->AddComponent<TimelineProbe>();
  TimelinePlayer* p = MakePlayer(asset);
  p->SetBinding("Prop", prop);
  p->SetBinding("Events", probe);
  p->Play();
  Frames(1, kDt);
  p->setTime(1.25);
  EXPECT_FALSE(prop->activeSelf()) << "the new time is applied at once";
  EXPECT_EQ(probe->hits, 0) << "nothing fires during the jump itself";
  Frames(1, kDt);
  EXPECT_EQ(probe->hits, 1) << "the retroactive marker at 1.0 only";

  // Out and back before a frame: nothing was passed over in the end.
  p->setTime(1.75);
  // What counts is the net move between frames. The time was 1.3125 before the two jumps and is
  // 1.3 after them, so the marker at 1.5 was not passed, although the first jump went beyond it.
  p->setTime(1.3);
  Frames(1, kDt);
  EXPECT_EQ(probe->hits, 1);
  // This time the jump stands, so the next frame fires the marker at 1.5. That frame ends at
  // 1.8125, short of the duration of 2, so the player is still running when Stop is called.
  p->setTime(1.75);
  Frames(1, kDt);
  EXPECT_EQ(probe->hits, 2);
  // Stopped, a jump applies nothing and fires nothing later.
  p->Stop();
  // 0.25 lies inside the prop's clip, so the prop would come on if a stopped player still applied
  // its time.
  p->setTime(0.25);
  Frames(1, kDt);
  EXPECT_FALSE(prop->activeSelf());
  EXPECT_EQ(probe->hits, 2);
}

TEST_F(TimelineTest, EmitOnceMarkersFireOncePerPlayWhileOthersFireEveryLoop) {
  auto asset = Timeline("once", R"({"duration": 0.5, "tracks": [
      {"name": "Once", "kind": "signal", "markers": [
        {"time": 0.25, "component": "TimelineProbe", "call": "Hit", "emitOnce": true}]},
      {"name": "Every", "kind": "signal", "markers": [
        {"time": 0.25, "component": "TimelineProbe", "call": "Hit"}]}]})");
  auto* once = SceneObject::Create("Once")->AddComponent<TimelineProbe>();
  auto* every = SceneObject::Create("Every")->AddComponent<TimelineProbe>();
  TimelinePlayer* p = MakePlayer(asset);
  p->wrapMode = TimelineWrapMode::Loop;
  p->SetBinding("Once", once);
  p->SetBinding("Every", every);
  p->Play();
  // Each pass takes 8 frames, so 24 frames cross the 0.25 mark three times, at 0.25, 0.75 and 1.25
  // of running time. Looping does not reset the emit-once record.
  Frames(24, kDt);  // three passes
  EXPECT_EQ(once->hits, 1);
  EXPECT_EQ(every->hits, 3);
  p->Stop();
  // Stopping and playing again starts a fresh record, so the next crossing of 0.25, on the fourth
  // of the eight frames, counts for the emit-once marker too.
  p->Play();
  Frames(8, kDt);
  EXPECT_EQ(once->hits, 2) << "a new play emits it again";
}

}  // namespace
}  // namespace hl
