// Pick, carry and place on a small physics scene: the indicators per tag in their order (the
// fridge-top precedence, the sticky indicators on untagged hits), the lift along both legs
// into the hand, the detection pause, the placement onto the drop spot with its children
// switched, select with and without a carry-time glance, and missing scene pieces.
#include "game/interaction/pick_manager.h"
#include "game/interaction/event_sys.h"
#include "platform/audio/audio_source.h"
#include "platform/camera/camera.h"
#include "platform/core/scene_object.h"
#include "platform/math/math.h"
#include "platform/physics/collider.h"
#include "tests/testkit/testkit.h"

#include <gmock/gmock.h>

#include <map>

namespace hl {
namespace {

using ::testing::ElementsAre;

// Two layers keep the two rays apart. Things on the first are found with empty hands, things on
// the second while carrying, so the radio can't be hit during a carry and the kettle can't be hit
// without one.
constexpr int kSelectLayer = 8;
constexpr int kDropLayer = 9;

// The eye stands at (0, 1, 0) with the select-layer boxes in front of it at z = 3 and the
// drop-layer boxes behind it at z = -3. Tests turn the eye and run a frame, since a new aim is
// noticed when a frame runs.
class PickManagerTest : public test::EngineTest {
 protected:
  PickManagerTest() {
    eye = SceneObject::Create("Eye");
    eye->transform().setPosition({0, 1, 0});
    pm = eye->AddComponent<pickManager>();
    pm->cam = eye->AddComponent<Camera>();
    pm->audioSource = eye->AddComponent<AudioSource>();
    hand = SceneObject::Create("Hand", &eye->transform());
    // The hand is a child of the eye and swings round with every Aim, so tests compare the carried
    // cup with the hand's current position and not with a fixed point.
    hand->transform().setLocalPosition({0.3f, -0.3f, 0.6f});
    pm->handPos = &hand->transform();
    pm->curverPoint = &SceneObject::Create("Curve")->transform();
    pm->curverPoint->setPosition({0, 2, 1.5f});
    for (auto [name, field] : Indicators()) {
      SceneObject* o = SceneObject::Create(name);
      o->SetActive(false);
      pm->*field = o;
    }
    pm->tagname = "Pickable";
    pm->setPositiontag = "DropSpot";
    pm->tagmonitor = "Screen";
    pm->selectLayer = LayerMask::Of({kSelectLayer});
    pm->dropLayer = LayerMask::Of({kDropLayer});

    SceneObject* shelf = SceneObject::Create("Shelf");
    shelf->transform().setPosition({0, 1, 3});
    // Has to be created before the cup so that it becomes the shelf's child 0, the one that Pick
    // hides. With the order reversed, child 0 would be the cup itself.
    SceneObject::Create("CupMarker", &shelf->transform());
    cup = Box("Cup", {0, 1, 3}, "Pickable", kSelectLayer, &shelf->transform());
    cupEvents = Events(cup);
    Box("FridgeTop", {2, 1, 3}, "fridgetop", kSelectLayer);
    Box("FridgeBottom", {-2, 1, 3}, "fridgebottom", kSelectLayer);
    actionEvents = Events(Box("Radio", {0, 3, 3}, "Action", kSelectLayer));
    Box("Telly", {4, 1, 3}, "Screen", kSelectLayer);
    Box("Wall", {-4, 1, 3}, "Untagged", kSelectLayer);
    Box("Chair", {1.5f, 1, -3}, "Untagged", kDropLayer);

    SceneObject* counter = SceneObject::Create("Counter");
    counter->transform().setPosition({0, 1, -3});
    // The order of creation fixes the child indexes under the counter: Outline is 0, PlacedCup is
    // 1 and the spot comes after them. Placing hides child 0 and shows PlacedCup, so a new child
    // should be added at the end.
    SceneObject::Create("Outline", &counter->transform());
    placed = SceneObject::Create("PlacedCup", &counter->transform());
    placed->SetActive(false);
    spot = Box("Spot", {0, 1, -3}, "DropSpot", kDropLayer, &counter->transform());
    // Turned so that the placement test can tell whether the cup takes on the spot's rotation as
    // well as its position.
    spot->transform().setRotation(Euler(0, 45, 0));
    spotEvents = Events(spot);
    dropActionEvents = Events(Box("Kettle", {-1.5f, 1, -3}, "Action", kDropLayer));
    Aim({0, -5, 20});  // nothing there
  }

  // Pairs each name with a pointer to its field, so one list serves to create the objects, fill
  // the fields and read them back. Expected lists must keep this order, because Showing reports in
  // it.
  static std::vector<std::pair<const char*, Ref<SceneObject> pickManager::*>> Indicators() {
    return {{"crosshairgreen", &pickManager::crosshairgreen},
            {"fridgetopOpen", &pickManager::fridgetopOpen},
            {"fridgebottomopen", &pickManager::fridgebottomopen},
            {"Monitor", &pickManager::Monitor},
            {"getButton", &pickManager::getButton},
            {"leaveButton", &pickManager::leaveButton},
            {"selectButton", &pickManager::selectButton}};
  }
  // The indicators showing now, in the order above.
  std::vector<std::string> Showing() {
    std::vector<std::string> out;
    for (auto [name, field] : Indicators())
      if ((pm->*field)->activeSelf()) out.push_back(name);
    return out;
  }
  SceneObject* Box(const char* name, Vec3 at, const char* tag, int layer, Transform* parent = nullptr) {
    SceneObject* o = SceneObject::Create(name, parent);
    // Sets the world position after parenting, so the cup given (0, 1, 3) under a shelf at (0, 1,
    // 3) really sits there and not at twice the distance.
    o->transform().setPosition(at);
    o->setTag(tag);
    o->setLayer(layer);
    o->AddComponent<BoxCollider>()->size = Vec3(0.4f);
    return o;
  }
  int* Events(SceneObject* o) {
    // The listener keeps this pointer for the whole test. That works because a std::map leaves its
    // elements in place when others are added; a vector could move them. Counters go by object
    // name, so two objects of the same name would share one.
    auto* count = &counts[o->name()];
    o->AddComponent<EventSys>()->Events.AddListener([count] { ++*count; });
    return count;
  }
  void Aim(Vec3 at) { eye->transform().LookAt(at); }
  // The condition is tested before each frame, so no frame runs if it already holds. Reaching the
  // limit fails the test instead of hanging it.
  int FramesUntil(const std::function<bool()>& done, int limit = 600) {
    int n = 0;
    while (!done() && n < limit) {
      Frames(1);
      ++n;
    }
    EXPECT_LT(n, limit);
    return n;
  }
  // Derives one name from three flags. isPicked is looked at first, so isLerpingAway counts only
  // when nothing is held.
  std::string State() {
    if (pm->isPicked) return pm->isLerping ? "Lifting" : "Carrying";
    return pm->isLerpingAway ? "Placing" : "Aiming";
  }
  // Lifts the cup into the hand and waits out the detection pause.
  void CarryCup() {
    Aim({0, 1, 3});
    Frames(1);
    pm->Pick();
    FramesUntil([&] { return State() == "Carrying"; });
    // At 0.02 seconds a frame, 51 frames make 1.02 seconds, just past the pause. After 49 frames,
    // 0.98 seconds, detection is still off, as the lift test shows.
    Frames(51);
  }

  SceneObject* eye = nullptr;
  SceneObject* hand = nullptr;
  SceneObject* cup = nullptr;
  SceneObject* spot = nullptr;
  SceneObject* placed = nullptr;
  pickManager* pm = nullptr;
  std::map<std::string, int> counts;
  int *cupEvents = nullptr, *actionEvents = nullptr, *spotEvents = nullptr, *dropActionEvents = nullptr;
};

TEST_F(PickManagerTest, AimingShowsIndicatorsByTagAndUntaggedHitsChangeNothing) {
  Frames(1);  // detection is live on the first frame
  EXPECT_THAT(Showing(), ElementsAre());
  struct Case {
    Vec3 at;
    std::vector<std::string> showing;
  } cases[] = {
      {{0, 1, 3}, {"crosshairgreen", "getButton"}},
      {{-4, 1, 3}, {"crosshairgreen", "getButton"}},  // untagged wall: sticky
      {{2, 1, 3}, {"crosshairgreen", "fridgetopOpen", "getButton"}},
      {{-2, 1, 3}, {"crosshairgreen", "fridgetopOpen", "fridgebottomopen", "getButton"}},  // the top stays
      {{0, 3, 3}, {"crosshairgreen", "fridgetopOpen", "fridgebottomopen", "getButton", "selectButton"}},
      {{4, 1, 3},
       {"crosshairgreen", "fridgetopOpen", "fridgebottomopen", "Monitor", "getButton", "selectButton"}},
      {{0, -5, 20}, {}},  // a miss clears them all
      {{0, 1, 3}, {"crosshairgreen", "getButton"}},
  };
  // The rows run on one manager without a reset, and each expected list includes what earlier rows
  // switched on, so they can't be reordered freely. The cup appears before and after the miss to
  // show that a miss starts the set afresh.
  for (const Case& c : cases) {
    Aim(c.at);
    Frames(1);
    EXPECT_EQ(Showing(), c.showing) << c.at.x << "," << c.at.y << "," << c.at.z;
  }
  EXPECT_EQ(pm->detectedObj.get(), cup);
}

TEST_F(PickManagerTest, FridgeTopTestComesFirstAndExcludesThePickableTest) {
  // Gives the pickable tag the fridge's value, so that the same box would satisfy both tests. The
  // fridge test wins: no get button shows and no object is recorded for picking.
  pm->tagname = "fridgetop";
  Aim({2, 1, 3});
  Frames(1);
  EXPECT_THAT(Showing(), ElementsAre("crosshairgreen", "fridgetopOpen"));
  EXPECT_EQ(pm->detectedObj.get(), nullptr);
}

TEST_F(PickManagerTest, PickLiftsAlongBothLegsIntoTheHandThenDetectionPauses) {
  Aim({0, 1, 3});
  Frames(1);
  pm->Pick();
  EXPECT_EQ(State(), "Lifting");
  // The cup is still under the shelf when Pick returns, so its parent's child 0 is the CupMarker.
  // It moves under the hand at the end of the lift.
  EXPECT_FALSE(cup->transform().parent()->GetChild(0)->gameObject().activeSelf());
  EXPECT_THAT(Showing(), ElementsAre("crosshairgreen"));
  const Vec3 start = cup->transform().position();
  Frames(1);
  // Each frame covers a fixed share of the distance that is left, 0.07 on this leg, so the steps
  // get shorter as the cup nears the waypoint.
  EXPECT_NEAR(glm::distance(cup->transform().position(), glm::mix(start, pm->curverPoint->position(), 0.07f)),
              0.0f, 1e-5f);
  // First leg until within 0.55 of the waypoint, one frame to switch, then the hand at 5 per second.
  FramesUntil([&] { return pm->curveDone; });
  // The cup starts about 1.80 from the waypoint and keeps 0.93 of the distance each frame. That
  // leaves 0.56 after 16 frames and 0.53 after 17, the first value inside 0.55.
  EXPECT_LE(glm::distance(cup->transform().position(), pm->curverPoint->position()), 0.55f);
  Vec3 switched = cup->transform().position();
  // On the second leg the share is 5 × 0.02 = 0.1 of what is left to the hand, measured from where
  // the cup stood at the switch.
  Frames(1);
  EXPECT_NEAR(
      glm::distance(cup->transform().position(), glm::mix(switched, hand->transform().position(), 0.1f)),
      0.0f, 1e-5f);
  EXPECT_EQ(*cupEvents, 0);
  FramesUntil([&] { return State() == "Carrying"; });
  // The cup's event fires once, on arrival in the hand and not at the call to Pick.
  EXPECT_EQ(*cupEvents, 1);
  EXPECT_EQ(cup->transform().parent(), &hand->transform());
  EXPECT_NEAR(glm::distance(cup->transform().position(), hand->transform().position()), 0.0f, 1e-5f);
  // Cleared at the end, so that the next lift begins with the waypoint leg again.
  EXPECT_FALSE(pm->curveDone);

  // Aiming at the drop spot shows the leave button only once detectTimer has passed.
  Aim({0, 1, -3});
  Frames(49);
  EXPECT_THAT(Showing(), ElementsAre("crosshairgreen"));
  Frames(2);
  EXPECT_THAT(Showing(), ElementsAre("crosshairgreen", "leaveButton"));
  EXPECT_NEAR(glm::distance(cup->transform().position(), hand->transform().position()), 0.0f,
              1e-5f);  // carried
}

TEST_F(PickManagerTest, LeavePlacesOntoTheDropSpotAndSwapsItForThePlacedLook) {
  CarryCup();
  Aim({0, 1, -3});
  // This frame lets the drop ray record the spot. Leave uses that record, and without it reports a
  // missing drop spot and keeps the cup in the hand.
  Frames(1);
  pm->Leave();
  EXPECT_EQ(State(), "Placing");
  EXPECT_EQ(cup->transform().parent(), nullptr);
  EXPECT_THAT(Showing(), ElementsAre("crosshairgreen"));
  FramesUntil([&] { return State() == "Aiming"; });
  // Compared exactly, since the glide ends by setting the cup to the spot's pose and not merely
  // close to it.
  EXPECT_EQ(cup->transform().position(), spot->transform().position());
  EXPECT_NEAR(glm::dot(cup->transform().rotation(), spot->transform().rotation()), 1.0f, 1e-6f);
  // The carried cup is switched off on arrival, and PlacedCup, which the fixture starts inactive,
  // takes its place.
  EXPECT_FALSE(cup->activeSelf());
  EXPECT_FALSE(spot->transform().parent()->GetChild(0)->gameObject().activeSelf());
  EXPECT_TRUE(placed->activeSelf());
  EXPECT_EQ(*spotEvents, 1);
  // Detection is paused for detectTimer after the placement.
  // (The first placing frame still aimed, before the placement reset the timer, and missed.)
  Aim({2, 1, 3});
  Frames(49);
  EXPECT_THAT(Showing(), ElementsAre());
  Frames(2);
  EXPECT_THAT(Showing(), ElementsAre("crosshairgreen", "fridgetopOpen"));
}

TEST_F(PickManagerTest, SelectFiresTheAimedActionOrAfterACarryTimeGlanceTheDropRayHit) {
  Aim({0, 3, 3});
  Frames(1);
  pm->select();
  EXPECT_EQ(*actionEvents, 1);

  CarryCup();
  Aim({-1.5f, 1, -3});  // glance at the kettle while carrying
  Frames(1);
  // Meeting an Action object with the drop ray sets this flag, which makes the next select use the
  // drop ray's record instead of the aimed object.
  EXPECT_TRUE(pm->hitobject);
  EXPECT_THAT(Showing(), ElementsAre("crosshairgreen", "selectButton"));
  Aim({0, 1, -3});
  Frames(1);
  pm->Leave();
  FramesUntil([&] { return State() == "Aiming"; });
  EXPECT_TRUE(pm->hitobject);  // still set after the placement
  Aim({0, 3, 3});
  // Sixty frames outlast the pause, so the radio is being aimed at again and could have been
  // chosen.
  Frames(60);
  pm->select();  // the latest drop-ray record (the spot), not the radio
  // One call came from the placement and the second from this select.
  EXPECT_EQ(*spotEvents, 2);
  EXPECT_EQ(*actionEvents, 1);
  // Using the flag clears it, so the following select goes back to the aimed radio and takes its
  // count from 1 to 2.
  EXPECT_FALSE(pm->hitobject);
  pm->select();
  EXPECT_EQ(*actionEvents, 2);
}

TEST_F(PickManagerTest, MissingSceneDataIsOneErrorLineAndPlayGoesOn) {
  SceneObject* other = SceneObject::Create("Other");
  auto* bare = other->AddComponent<pickManager>();
  // Pick and Leave are called before the component's first frame, so their errors come ahead of
  // those from Start.
  bare->Pick();  // nothing aimed at
  bare->Leave();
  // The second frame shows that the missing pieces are reported once and not again each frame.
  Frames(2);
  EXPECT_THAT(log_.texts(LogLevel::Error),
              ElementsAre("pickManager.Pick on 'Other': the aimed object is missing",
                          "pickManager.Leave on 'Other': the carried object (detectedObj) is missing",
                          "pickManager.Start on 'Other': the camera (cam) is missing",
                          "pickManager.Start on 'Other': the waypoint (curverPoint) is missing",
                          "pickManager.Start on 'Other': the hand (handPos) is missing",
                          "pickManager.Start on 'Other': the audio source is missing",
                          "pickManager.Start on 'Other': the crosshairgreen object is missing",
                          "pickManager.Start on 'Other': the getButton object is missing",
                          "pickManager.Start on 'Other': the leaveButton object is missing",
                          "pickManager.Start on 'Other': the selectButton object is missing",
                          "pickManager.Start on 'Other': the fridgetopOpen object is missing",
                          "pickManager.Start on 'Other': the fridgebottomopen object is missing",
                          "pickManager.Start on 'Other': the Monitor object is missing"));
  // Removes the bare manager and its messages, so that the second part sees errors from the
  // fixture's own manager alone.
  Destroy(other);
  log_.Clear();

  // Carrying with the drop ray's record emptied by a miss: Leave keeps the object in the hand.
  CarryCup();
  Aim({0, -5, 20});
  Frames(1);
  pm->Leave();
  EXPECT_THAT(log_.texts(LogLevel::Error),
              ElementsAre("pickManager.Leave on 'Eye': the drop spot is missing"));
  // A failed Leave changes nothing: the cup stays under the hand and can still be placed after a
  // new aim.
  EXPECT_EQ(State(), "Carrying");
  EXPECT_EQ(cup->transform().parent(), &hand->transform());
}

}  // namespace
}  // namespace hl
