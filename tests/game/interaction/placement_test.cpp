// Placement helpers: OnPosition's three-frame glide when speed × frame time reaches 1, the
// leg switch, a move started during a target leg, arrival notices; SetObject handing itself
// over and forwarding recipe steps; SetRotation's local values; PositionRotationSet.
#include "game/interaction/event_sys.h"
#include "game/interaction/juicer.h"
#include "game/interaction/on_position.h"
#include "game/interaction/set_rotation.h"
#include "platform/anim/animation_controller.h"
#include "platform/core/scene_object.h"
#include "platform/math/math.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigid_body.h"
#include "tests/testkit/testkit.h"

#include <gmock/gmock.h>

namespace hl {
namespace {

using ::testing::ElementsAre;

// A single OnPosition does all the moving, so tests can see what it carries over from one move to
// the next. Arrivals are counted through the EventSys on Work, and only for moves where Work is
// set as ActionWork.
class PlacementTest : public test::EngineTest {
 protected:
  PlacementTest() {
    mover = SceneObject::Create("Mover")->AddComponent<OnPosition>();
    waypoint = At("Waypoint", {0, 5, 0});
    target = At("Target", {5, 5, 0});
    // Turned by 90 degrees so that a cup which took over the position alone would fail the
    // rotation check.
    target->transform().setRotation(Euler(0, 90, 0));
    work = At("Work", {0, 0, 0});
    work->AddComponent<EventSys>()->Events.AddListener([this] { ++arrivals; });
  }
  SceneObject* At(const char* name, Vec3 p) {
    SceneObject* o = SceneObject::Create(name);
    o->transform().setPosition(p);
    return o;
  }
  OnPosition* mover = nullptr;
  SceneObject *waypoint = nullptr, *target = nullptr, *work = nullptr;
  int arrivals = 0;
};

TEST_F(PlacementTest, FastGlideTakesThreeFramesAndAnnouncesTheArrival) {
  SceneObject* cup = At("Cup", {0, 0, 0});
  mover->ActionWork = work;
  mover->moveThis(cup, waypoint, target, 50.0f);  // 50 × 0.02 = 1
  Frames(1);
  EXPECT_EQ(cup->transform().position(), waypoint->transform().position());
  Frames(1);
  // The second frame does nothing but notice that the waypoint is reached and switch legs, which
  // is why the cup has not moved since the first.
  EXPECT_TRUE(mover->curveDone);
  EXPECT_EQ(cup->transform().position(), waypoint->transform().position());
  EXPECT_EQ(arrivals, 0);
  Frames(1);
  EXPECT_EQ(cup->transform().position(), target->transform().position());
  EXPECT_NEAR(glm::dot(cup->transform().rotation(), target->transform().rotation()), 1.0f, 1e-6f);
  // Both flags are back to false on arrival, so a later move starts with its waypoint leg.
  EXPECT_FALSE(mover->isLerpingAway);
  EXPECT_FALSE(mover->curveDone);
  EXPECT_EQ(arrivals, 1);
  // The glide ends with the cup in place and nothing more: it is neither given a parent nor
  // switched off.
  EXPECT_EQ(cup->transform().parent(), nullptr);
  EXPECT_TRUE(cup->activeSelf());
}

TEST_F(PlacementTest, AMoveStartedDuringATargetLegGoesStraightForItsTarget) {
  SceneObject* first = At("First", {0, 5.2f, 0});  // within 0.35 of the waypoint
  SceneObject* second = At("Second", {0, -5, 0});
  mover->moveThis(first, waypoint, target, 1.0f);
  Frames(1);
  EXPECT_TRUE(mover->curveDone);  // one frame spent switching
  EXPECT_EQ(first->transform().position(), Vec3(0, 5.2f, 0));
  Frames(1);
  // Starting a new move leaves curveDone set from the first one, so the second object skips the
  // waypoint. Its first frame covers 1 × 0.02 of the way from (0, -5, 0) to (5, 5, 0), which puts
  // it at (0.1, -4.8, 0).
  mover->moveThis(second, waypoint, target, 1.0f);
  const Vec3 firstLeft = first->transform().position();
  Frames(1);
  EXPECT_EQ(first->transform().position(), firstLeft);  // abandoned where it stood
  EXPECT_NEAR(glm::distance(second->transform().position(),
                            glm::mix(Vec3(0, -5, 0), target->transform().position(), 0.02f)),
              0.0f, 1e-5f);
  EXPECT_EQ(arrivals, 0);  // no ActionWork: no notice
}

TEST_F(PlacementTest, SetObjectHandsItselfOverAndForwardsRecipeSteps) {
  SceneObject* berry = At("Berry", {0, 0, 0});
  // Inactive until its references are filled in, so the components wake with everything set.
  berry->SetActive(false);
  auto* anim = berry->AddComponent<AnimationController>();
  auto* set = berry->AddComponent<SetObject>();
  set->anim = anim;
  set->position = mover;
  set->curvepoint = waypoint;
  set->setPosition = target;
  set->ActionWork = At("Plain", {0, 0, 0});  // no EventSys: moved without a notice
  berry->SetActive(true);
  EXPECT_TRUE(anim->enabled());
  set->ObjSet();
  EXPECT_FALSE(anim->enabled());
  EXPECT_EQ(mover->detectedObj.get(), berry);
  // The test sets no speed, so the 3 comes from ObjSet. Each frame then covers 3 × 0.02 = 0.06 of
  // the distance left, and 300 frames are ample for both legs.
  EXPECT_EQ(mover->speed, 3.0f);
  EXPECT_EQ(mover->ActionWork.get(), set->ActionWork.get());
  Frames(300);
  EXPECT_EQ(berry->transform().position(), target->transform().position());
  EXPECT_EQ(arrivals, 0);

  set->CapOpen();  // no props: nothing happens
  set->AddMilk();
  EXPECT_THAT(log_.texts(LogLevel::Error), ElementsAre());
  auto* jug = SceneObject::Create("Jug")->AddComponent<JuicerHandler>();
  auto* cap = SceneObject::Create("Cap")->AddComponent<CapHandler>();
  // With the props set, the same kind of call is passed on. The errors naming Jug and Cap prove
  // that it reached them.
  set->Juice = jug;
  set->Cap = cap;
  set->AddStrawberry();
  set->CapClose();  // forwarded: their controllers are missing, which they say
  EXPECT_THAT(log_.texts(LogLevel::Error),
              ElementsAre("JuicerHandler.StrawBerryAdd on 'Jug': the animation controller is missing",
                          "CapHandler.CapClose on 'Cap': the animation controller is missing"));
}

TEST_F(PlacementTest, SnapsToLocalValuesAndToAnotherTransformsPose) {
  SceneObject* parent = At("Parent", {1, 2, 3});
  parent->transform().setRotation(Euler(0, 90, 0));
  SceneObject* lid = SceneObject::Create("Lid", &parent->transform());
  auto* set = lid->AddComponent<SetRotation>();
  set->y = 90;
  set->xp = 1;
  set->Rotate();
  set->Position();
  // The values are local: 90 degrees under a parent turned by 90 gives 180 in the world. Likewise
  // local (1, 0, 0) points along the world's -z under that parent, so (1, 2, 3) becomes (1, 2, 2).
  EXPECT_NEAR(glm::dot(lid->transform().localRotation(), Euler(0, 90, 0)), 1.0f, 1e-6f);
  EXPECT_NEAR(glm::dot(lid->transform().rotation(), Euler(0, 180, 0)), 1.0f, 1e-5f);
  EXPECT_EQ(lid->transform().localPosition(), Vec3(1, 0, 0));
  EXPECT_NEAR(glm::distance(lid->transform().position(), Vec3(1, 2, 2)), 0.0f, 1e-5f);

  auto* snap = lid->AddComponent<PositionRotationSet>();
  auto* body = lid->AddComponent<RigidBody>();
  lid->AddComponent<SphereCollider>();
  body->isKinematic = false;
  // Lets the body pick up speed, so that the zero velocity checked after the snap means something.
  Frames(5);  // falling
  snap->SetPositionAndRotation(&target->transform());
  EXPECT_EQ(body->velocity(), Vec3(0.0f));
  EXPECT_NEAR(glm::distance(lid->transform().position(), target->transform().position()), 0.0f, 1e-5f);
  // Leaving the parent must keep the world pose. The parent is both moved and turned, so keeping
  // the local values instead would make the lid jump.
  snap->UnParent();
  EXPECT_EQ(lid->transform().parent(), nullptr);
  EXPECT_NEAR(glm::distance(lid->transform().position(), target->transform().position()), 0.0f, 1e-5f);
}

}  // namespace
}  // namespace hl
