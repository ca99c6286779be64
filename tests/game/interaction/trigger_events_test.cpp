// Trigger volumes: tags walked in order (twice listed, twice fired; none listed, never), stay
// per physics step, the conditional slots, the exit hiding an offered button; lookers turned
// upright; riders carried as children. Life-cycle events and the delayed event with its label.
#include "game/interaction/trigger_events.h"
#include "game/interaction/button_events_assign.h"
#include "game/interaction/conditional_trigger_events.h"
#include "game/interaction/event_triggers.h"
#include "platform/math/math.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigid_body.h"
#include "platform/ui/text.h"
#include "tests/game/interaction/interaction_fixture.h"

namespace hl::test {
namespace {

using ::testing::ElementsAre;

// A 2 x 2 x 2 trigger volume at the origin with the given components, probes, a hidden panel
// holding a shown button, and a kinematic "Player" ball at x = -3 that tests move in and out.
std::string Volume(const std::string& components) {
  // The text in components lands after the box collider and a comma, so it must hold at least one
  // complete component object, with commas between several. The volume spans -1 to 1 on each axis;
  // the ball at x = -3 with radius 0.25 reaches only to -2.75 and starts outside.
  return R"([
  {"id": "enter", "name": "Enter", "components": [{"type": "Probe"}]},
  {"id": "stay", "name": "Stay", "components": [{"type": "Probe"}]},
  {"id": "exit", "name": "Exit", "components": [{"type": "Probe"}]},
  {"id": "extra", "name": "Extra", "components": [{"type": "Probe"}]},
  {"id": "cond", "name": "Cond", "components": [
    {"type": "ConditionalTriggerEvents", "OnTriggerEvent": [{"target": "extra", "component": "Probe", "call": "Hit"}]}]},
  {"id": "panel", "name": "Panel", "children": [{"id": "btn", "name": "Btn", "components": [{"type": "Button"}]}]},
  {"id": "look1", "name": "Looker1", "transform": {"position": [5, 0, 5]}},
  {"id": "look2", "name": "Looker2", "transform": {"position": [-5, 0, 5], "rotation": [30, 0, 0]}},
  {"id": "zone", "name": "Zone", "components": [{"type": "BoxCollider", "isTrigger": true, "size": [2, 2, 2]}, )" +
         components + R"(]},
  {"id": "player", "name": "Player", "tag": "Player", "transform": {"position": [-3, 0, 0]}, "components": [
    {"type": "RigidBody", "isKinematic": true}, {"type": "SphereCollider", "radius": 0.25}]}
])";
}

// A fragment of properties with no closing brace or trailing comma: the caller puts it inside a
// component's braces and adds a comma if more properties follow.
constexpr const char* kWired = R"(
  "OnTriggerEnterEvent": [{"target": "enter", "component": "Probe", "call": "Hit"}],
  "OnTriggerExitEvent": [{"target": "exit", "component": "Probe", "call": "Hit"}])";

class TriggerEventsTest : public InteractionTest {
 protected:
  // Runs a frame so that the loaded objects are live before the player moves, then clears the log
  // so that messages from loading don't count. Call it before MoveTo, which needs the player
  // pointer.
  void Load(const std::string& components) {
    LoadObjects(Volume(components));
    Frames(1);
    player = &Obj("Player")->transform();
    log_.Clear();
  }
  // One physics step per frame.
  void MoveTo(Vec3 p) {
    // The ball is set down at the new place without passing through the points between; the enter,
    // stay or exit events have been delivered when the call returns.
    player->setPosition(p);
    Frames(1, 0.02f);
  }
  // Takes the object's name, such as "Enter", not the lower-case id used by references in the
  // scene text.
  int Hits(const char* probe) { return Comp<Probe>(probe)->hits; }
  Transform* player = nullptr;
};

// The player matches two of the three listed tags, so every entry, stay step and exit counts
// double. The conditional slot fires along with each match, which is why "Extra" rises by 2 as
// well.
TEST_F(TriggerEventsTest, TagsListedTwiceFireTwiceAndTheExitHidesTheOfferedButton) {
  Load(R"({"type": "TriggerEvents", "TriggerTags": ["Player", "Enemy", "Player"], )" + std::string(kWired) +
       R"(,
           "OnTriggerStayEvent": [{"target": "stay", "component": "Probe", "call": "Hit"}],
           "OnEnterConditionalEvents": {"ref": "cond"}},
          {"type": "ButtonEventsAssign", "Button": {"ref": "btn"}})");
  MoveTo({0, 0, 0});
  EXPECT_EQ(Hits("Enter"), 2);
  EXPECT_EQ(Hits("Extra"), 2);
  MoveTo({0.1f, 0, 0});
  // The entering step itself gives no stay hit; the two moves after it give 2 × 2 = 4.
  MoveTo({0.2f, 0, 0});
  EXPECT_EQ(Hits("Stay"), 4);  // two steps inside, twice each
  auto* zone = Comp<TriggerEvents>("Zone");
  // The conditional object moves from the enter slot to the exit slot while the player is inside,
  // so "Extra" goes from 2 to 4 on leaving.
  zone->RemoveOnEnterConditionalEvent();
  zone->AddOnExitConditionalEvent(Comp<ConditionalTriggerEvents>("Cond"));
  MoveTo({-3, 0, 0});
  EXPECT_EQ(Hits("Exit"), 2);
  EXPECT_EQ(Hits("Extra"), 4);
  EXPECT_FALSE(Obj("Btn")->activeSelf());
  EXPECT_TRUE(Obj("Panel")->activeSelf());  // the parent stays
  // Both conditional slots are now empty: another round trip raises "Enter" from 2 to 4 but leaves
  // "Extra" at 4.
  zone->RemoveOnExitConditionalEvent();
  MoveTo({0, 0, 0});
  MoveTo({-3, 0, 0});
  EXPECT_EQ(Hits("Enter"), 4);
  EXPECT_EQ(Hits("Extra"), 4);
}

// Both components are wired to the same two probes, so a sum of zero clears them together.
// MakeChildEvent must also leave the parent alone when the tag doesn't match.
TEST_F(TriggerEventsTest, OtherTagsAndAnEmptyTagListNeverFire) {
  Load(R"({"type": "TriggerEvents", "TriggerTags": [], )" + std::string(kWired) + R"(},
          {"type": "MakeChildEvent", "TriggerTags": ["Enemy"], )" +
       std::string(kWired) + "}");
  MoveTo({0, 0, 0});
  MoveTo({-3, 0, 0});
  EXPECT_EQ(Hits("Enter") + Hits("Exit"), 0);
  EXPECT_EQ(player->parent(), nullptr);
}

// The direction runs from the zone's centre to the player, not from each looker, so two lookers
// standing apart end up facing the same way. Looker2 starts tilted by 30 degrees to show that the
// tilt is removed.
TEST_F(TriggerEventsTest, LookersTurnUprightTowardsWhoeverEnters) {
  Load(R"({"type": "LookAtTrigger", "Looker": [{"ref": "look1"}, {"ref": "look2"}], )" + std::string(kWired) +
       "}");
  Obj("Player")->transform().setPosition({-3, 1, 3});
  MoveTo({0.5f, 0.5f, 0.5f});  // inside; seen from the zone's centre the player is up and ahead-right
  EXPECT_EQ(Hits("Enter"), 1);
  for (const char* name : {"Looker1", "Looker2"}) {
    const Transform& looker = Obj(name)->transform();
    EXPECT_NEAR(glm::length(looker.up() - kUp), 0.0f, 1e-5f) << name;
    // The player's offset (0.5, 0.5, 0.5) loses its height and becomes (1, 0, 1) at unit length.
    EXPECT_NEAR(glm::length(looker.forward() - glm::normalize(Vec3(1, 0, 1))), 0.0f, 1e-5f) << name;
  }
  MoveTo({-3, 0, 0});
  EXPECT_EQ(Hits("Exit"), 1);
}

// Without an enter list the turning is skipped too: the player at (0.5, 0, 0.5) would otherwise
// swing the looker to the diagonal, but it keeps its starting forward of +z.
TEST_F(TriggerEventsTest, LookersStayPutWithoutAnEnterList) {
  Load(R"({"type": "LookAtTrigger", "Looker": [{"ref": "look1"}]})");
  MoveTo({0.5f, 0, 0.5f});
  EXPECT_NEAR(glm::length(Obj("Looker1")->transform().forward() - Vec3(0, 0, 1)), 0.0f, 1e-6f);
}

TEST_F(TriggerEventsTest, RidersAreCarriedAsChildrenUntilTheyLeave) {
  // No TriggerTags are given here, so the component's default tags must accept "Player".
  Load(R"({"type": "MakeChildEvent", )" + std::string(kWired) + "}");
  MoveTo({0.5f, 0, 0});
  EXPECT_EQ(player->parent(), &Obj("Zone")->transform());
  EXPECT_EQ(Hits("Enter"), 1);
  // Only the zone is moved; the player follows from y = 0 to y = 1 because it is now a child.
  Obj("Zone")->transform().setPosition({0, 1, 0});
  EXPECT_NEAR(player->position().y, 1.0f, 1e-6f);
  // The position is set in world space while the player is still a child. Leaving then detaches
  // it, and the detaching must not shift it.
  MoveTo({-3, 1, 0});
  EXPECT_EQ(player->parent(), nullptr);
  EXPECT_EQ(player->position(), Vec3(-3, 1, 0));
  EXPECT_EQ(Hits("Exit"), 1);
}

// ---- life-cycle events and the delayed event ------------------------------------------------

class EventTriggersTest : public InteractionTest {};

// The immediate lists log in the order awake, enable, start, and the delayed one stays out of that
// first frame.
TEST_F(EventTriggersTest, LifeCycleListsAndOneDelayedEventPerEnabling) {
  LoadObjects(R"([
    {"id": "awake", "name": "Awake", "components": [{"type": "Probe"}]},
    {"id": "enable", "name": "Enable", "components": [{"type": "Probe"}]},
    {"id": "start", "name": "Start", "components": [{"type": "Probe"}]},
    {"id": "disable", "name": "Disable", "components": [{"type": "Probe"}]},
    {"id": "late", "name": "Late", "components": [{"type": "Probe"}]},
    {"id": "o", "name": "O", "components": [
      {"type": "EventTriggers",
       "OnAwakeEvent": [{"target": "awake", "component": "Probe", "call": "Hit"}],
       "OnEnableEvent": [{"target": "enable", "component": "Probe", "call": "Hit"}],
       "OnStartEvent": [{"target": "start", "component": "Probe", "call": "Hit"}],
       "OnDisableEvents": [{"target": "disable", "component": "Probe", "call": "Hit"}]},
      {"type": "EventTriggersDelay", "EnableDelay": 0.5,
       "OnEnableEvent": [{"target": "late", "component": "Probe", "call": "Hit"}]}]}
  ])");
  Frames(1);
  EXPECT_THAT(Infos(), ElementsAre("hit Awake", "hit Enable", "hit Start"));
  log_.Clear();
  auto* delay = Comp<EventTriggersDelay>("O");
  delay->SetEnabled(false);  // a disabling ends no wait; the enabling adds one
  delay->SetEnabled(true);
  // After 0.4 s more, neither 0.5 s wait is over; two further frames bring both past it, so "Late"
  // is hit once for the wait begun at loading and once for the re-enabling.
  Frames(4, 0.1f);
  EXPECT_THAT(Infos(), ElementsAre());
  Frames(2, 0.1f);
  EXPECT_THAT(Infos(), ElementsAre("hit Late", "hit Late"));
  log_.Clear();
  Obj("O")->SetActive(false);
  Obj("O")->SetActive(true);
  // Switching the object off and on fires its lists at once, with no frame run, and repeats
  // neither awake nor start.
  EXPECT_THAT(Infos(), ElementsAre("hit Disable", "hit Enable"));
}

TEST_F(EventTriggersTest, DelayedEventCountsDownInItsLabelAndFiresTheFrameAfterZero) {
  LoadObjects(R"([
    {"id": "p", "name": "P", "components": [{"type": "Probe"}]},
    {"id": "label", "name": "Label", "active": false, "components": [{"type": "Text"}]},
    {"id": "d", "name": "D", "components": [{"type": "DelayTriggerEvent", "TimerText": {"ref": "label"},
      "Events": [{"target": "p", "component": "Probe", "call": "Hit"}]}]}
  ])");
  // This frame also sets the frame time of 0.02 s that the first step inside TriggerEvent takes
  // off, leaving 0.98 of 1.0.
  Frames(1);
  auto* delay = Comp<DelayTriggerEvent>("D");
  auto* label = Comp<Text>("Label");
  delay->TriggerEvent(1.0f);  // the first step is inside the call, with this frame's time
  EXPECT_TRUE(Obj("Label")->activeSelf());
  std::vector<std::string> shown{label->text()};
  int frame = 0;
  // The limit of 40 frames keeps the loop from running forever if the event never fires.
  while (Comp<Probe>("P")->hits == 0 && frame < 40) {
    Frames(1, 0.1f);
    ++frame;
    if (Obj("Label")->activeSelf()) shown.push_back(label->text());
  }
  // 0.98, 0.88, ... 0.08 rounded to whole seconds, then 0; Events on the next frame.
  EXPECT_EQ(shown.front(), "1");
  EXPECT_EQ(shown.back(), "0");
  // One text comes from the call and one from each frame except the last, which fires the event
  // and hides the label. Here that is 1 + 10 texts and 11 frames.
  EXPECT_EQ(frame, static_cast<int>(shown.size()));
  EXPECT_FALSE(Obj("Label")->activeSelf());

  delay->TriggerEvent(0.0f);  // fires inside the call
  EXPECT_EQ(Comp<Probe>("P")->hits, 2);
  delay->TriggerEvent(0.3f);
  delay->TriggerEvent(0.3f);  // two countdowns into one label, two firings
  // One second is ample for both 0.3 s countdowns; neither may cancel the other, so the hits go
  // from 2 to 4.
  Frames(10, 0.1f);
  EXPECT_EQ(Comp<Probe>("P")->hits, 4);
}

TEST_F(EventTriggersTest, WithoutALabelTheDelayIsAPlainWait) {
  LoadObjects(R"([
    {"id": "p", "name": "P", "components": [{"type": "Probe"}]},
    {"id": "d", "name": "D", "components": [{"type": "DelayTriggerEvent",
      "Events": [{"target": "p", "component": "Probe", "call": "Hit"}]}]}
  ])");
  Frames(1);
  Comp<DelayTriggerEvent>("D")->TriggerEvent(1.0f);
  // 0.9 s is still short of the 1 s delay; two more frames make 1.1 s, by which time the event has
  // fired once.
  Frames(9, 0.1f);
  EXPECT_EQ(Comp<Probe>("P")->hits, 0);
  Frames(2, 0.1f);
  EXPECT_EQ(Comp<Probe>("P")->hits, 1);
}

}  // namespace
}  // namespace hl::test
