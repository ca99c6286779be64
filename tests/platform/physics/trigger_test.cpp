// Trigger notices: enter / stay / exit on both objects, the other collider's tag, ends by
// deactivation and destruction, the rigid-body rule, layers, and scene changes.
#include "tests/platform/physics/physics_fixture.h"

#include "platform/core/scene.h"

#include <memory>

namespace hl::test {
namespace {

// Writes "<own object>: <event> <other object's tag>" for every notice it gets.
class TriggerRecorder : public Behaviour {
 public:
  // The list is held through a shared pointer so that a test can keep its own handle to it and
  // still read the notices after the recorder's object has been destroyed.
  std::shared_ptr<std::vector<std::string>> lines = std::make_shared<std::vector<std::string>>();
  void OnTriggerEnter(Collider& other) override { Add("enter", other); }
  void OnTriggerStay(Collider& other) override { Add("stay", other); }
  void OnTriggerExit(Collider& other) override { Add("exit", other); }
  // Copies the notices out and empties the list, so an expectation covers just what has happened
  // since the previous call. The list is cleared in place, which keeps any handle a test has
  // copied pointing at the live log.
  std::vector<std::string> Take() {
    auto out = *lines;
    lines->clear();
    return out;
  }

 private:
  void Add(const char* what, Collider& other) {
    // The receiver is shown by name and the other side by tag, so "Zone: enter Player" means that
    // the object named Zone was told about an object tagged Player.
    lines->push_back(gameObject().name() + ": " + what + " " + other.gameObject().tag());
  }
};

using Lines = std::vector<std::string>;

// Builds the two parties of a contact and keeps the recorder of each. The helpers overwrite these
// pointers, so a test calls each helper at most once and reads its log through the matching field.
class TriggerTest : public PhysicsTest {
 protected:
  // A static trigger volume 2 x 2 x 2 at the origin, tagged "Zone".
  SceneObject* Zone() {
    SceneObject* z = StaticBox("Zone", {0, 0, 0}, {2, 2, 2});
    z->setTag("Zone");
    z->GetComponent<BoxCollider>()->isTrigger = true;
    zoneLog = z->AddComponent<TriggerRecorder>();
    return z;
  }
  // A small kinematic ball tagged "Player", moved by its transform.
  SceneObject* Player(glm::vec3 pos) {
    SceneObject* p = Object("Player", pos);
    p->setTag("Player");
    // The ball needs a body because the zone is static and two static colliders are not reported.
    // Kinematic keeps it where the test puts it.
    p->AddComponent<RigidBody>()->isKinematic = true;
    p->AddComponent<SphereCollider>()->radius = 0.25f;
    playerLog = p->AddComponent<TriggerRecorder>();
    return p;
  }
  // Plain pointers into the scene objects. Once an object is destroyed its pointer must not be
  // used, so a test that needs the log afterwards copies the shared list first.
  TriggerRecorder* zoneLog = nullptr;
  TriggerRecorder* playerLog = nullptr;
};

TEST_F(TriggerTest, EnterStayExitReachBothObjects) {
  Zone();
  // At x = -3 the ball reaches to -2.75 while the zone begins at -1, so the first steps must stay
  // silent.
  SceneObject* player = Player({-3, 0, 0});
  Steps(2);
  EXPECT_TRUE(zoneLog->Take().empty());

  player->transform().setPosition({0, 0, 0});
  Steps(1);
  EXPECT_EQ(zoneLog->Take(), Lines{"Zone: enter Player"});
  EXPECT_EQ(playerLog->Take(), Lines{"Player: enter Zone"});
  // A stay is sent once per step, and the step that sent the enter sends no stay: three more steps
  // give three lines.
  Steps(3);
  EXPECT_EQ(zoneLog->Take(), Lines(3, "Zone: stay Player"));
  EXPECT_EQ(playerLog->Take(), Lines(3, "Player: stay Zone"));

  player->transform().setPosition({3, 0, 0});
  // Two steps but one exit: the contact is dropped when it ends, as the count of zero confirms.
  Steps(2);
  EXPECT_EQ(zoneLog->Take(), Lines{"Zone: exit Player"});
  EXPECT_EQ(playerLog->Take(), Lines{"Player: exit Zone"});
  EXPECT_EQ(world().triggerContactCount(), 0u);
}

TEST_F(TriggerTest, DynamicBodyFallingThroughAVolume) {
  Zone();
  SceneObject* crate = DynamicBox("Crate", {0, 3, 0}, glm::vec3(0.5f));
  crate->setTag("Crate");
  Steps(100);  // falls through the volume (there is no floor)
  Lines seen = zoneLog->Take();
  // Guards front() and back() against an empty list and asks for at least one stay. The exact
  // number of stays depends on the speed of the fall, so it is left open.
  ASSERT_GE(seen.size(), 3u);
  EXPECT_EQ(seen.front(), "Zone: enter Crate");
  EXPECT_EQ(seen.back(), "Zone: exit Crate");
  for (size_t i = 1; i + 1 < seen.size(); ++i) EXPECT_EQ(seen[i], "Zone: stay Crate");
}

TEST_F(TriggerTest, DeactivatingOrDestroyingEndsTheContactAtOnce) {
  SceneObject* zone = Zone();
  SceneObject* player = Player({0, 0, 0});
  Steps(1);
  zoneLog->Take();
  playerLog->Take();

  player->SetActive(false);  // exit now, not at the next step
  EXPECT_EQ(zoneLog->Take(), Lines{"Zone: exit Player"});
  EXPECT_EQ(playerLog->Take(), Lines{"Player: exit Zone"});
  Steps(2);
  EXPECT_TRUE(zoneLog->Take().empty());

  // Coming back while still overlapping starts a new contact at the next step, reported as an
  // enter and not as a stay.
  player->SetActive(true);
  Steps(1);
  EXPECT_EQ(zoneLog->Take(), Lines{"Zone: enter Player"});

  // Switching off the collider alone ends the contact too, while the zone object stays active and
  // hears its own exit.
  zone->GetComponent<BoxCollider>()->SetEnabled(false);
  EXPECT_EQ(zoneLog->Take(), Lines{"Zone: exit Player"});
  zone->GetComponent<BoxCollider>()->SetEnabled(true);
  Steps(1);
  EXPECT_EQ(zoneLog->Take(), Lines{"Zone: enter Player"});

  // Taken before Destroy, because playerLog is not usable afterwards.
  auto playerLines = playerLog->lines;
  Destroy(player);
  EXPECT_EQ(zoneLog->Take(), Lines{"Zone: exit Player"});
  EXPECT_EQ(playerLines->back(), "Player: exit Zone");
  Steps(2);
  EXPECT_TRUE(zoneLog->Take().empty());
}

TEST_F(TriggerTest, AtLeastOneSideNeedsARigidBodyAndTheLayersMustMeet) {
  Zone();
  // A static collider inside the volume is never reported.
  SceneObject* rock = StaticBox("Rock", {0, 0, 0}, glm::vec3(0.5f));
  rock->setTag("Rock");
  Steps(3);
  EXPECT_TRUE(zoneLog->Take().empty());

  // Layers that ignore each other do not meet as triggers either.
  Physics::IgnoreLayerCollision(0, 9);
  SceneObject* player = Player({0, 0, 0});
  player->setLayer(9);
  Steps(2);
  EXPECT_TRUE(zoneLog->Take().empty());
  // The overlap already exists when the layers are allowed to meet again, so the next step reports
  // it as an enter without any movement.
  Physics::IgnoreLayerCollision(0, 9, false);
  Steps(1);
  EXPECT_EQ(zoneLog->Take(), Lines{"Zone: enter Player"});
  EXPECT_FALSE(Physics::GetIgnoreLayerCollision(0, 9));
}

TEST_F(TriggerTest, TriggerOnAChildOfABodyTellsTheBodyObjectToo) {
  SceneObject* crate = Object("Crate", {-3, 0, 0});
  crate->setTag("Crate");
  crate->AddComponent<RigidBody>()->isKinematic = true;
  auto* crateLog = crate->AddComponent<TriggerRecorder>();
  SceneObject* sensor = Object("Sensor", {-3, 0, 0}, &crate->transform());
  sensor->setTag("Sensor");
  sensor->AddComponent<SphereCollider>()->isTrigger = true;
  auto* sensorLog = sensor->AddComponent<TriggerRecorder>();
  SceneObject* wall = StaticBox("Wall", {0, 0, 0}, {0.2f, 4, 4});
  wall->setTag("Wall");
  auto* wallLog = wall->AddComponent<TriggerRecorder>();

  crate->transform().setPosition({0, 0, 0});  // the sensor moves with its body
  Steps(1);
  EXPECT_EQ(sensorLog->Take(), Lines{"Sensor: enter Wall"});
  EXPECT_EQ(crateLog->Take(), Lines{"Crate: enter Wall"});
  // The wall is told about the sensor, which owns the collider, and not about the crate that owns
  // the body. It gets the notice although its own collider is solid.
  EXPECT_EQ(wallLog->Take(), Lines{"Wall: enter Sensor"});
}

TEST_F(TriggerTest, HandlerThatDestroysTheOtherObjectGetsNoStaleNotices) {
  // The zone destroys whatever enters it; nothing may be sent about it afterwards.
  class Shredder : public Behaviour {
   public:
    void OnTriggerEnter(Collider& other) override { Destroy(&other.gameObject()); }
  };
  SceneObject* zone = Zone();
  // Added after the recorder, which must log the enter before this handler destroys the player.
  // The exit then follows from inside the same step.
  zone->AddComponent<Shredder>();
  Player({0, 0, 0});
  Steps(1);
  EXPECT_EQ(zoneLog->Take(), (Lines{"Zone: enter Player", "Zone: exit Player"}));
  EXPECT_EQ(world().triggerContactCount(), 0u);
  Steps(2);
  EXPECT_TRUE(zoneLog->Take().empty());
}

TEST_F(TriggerTest, SceneChangeTellsOnlyTheSurvivors) {
  Zone();
  SceneObject* player = Player({0, 0, 0});
  player->DontDestroyOnLoad();
  Steps(1);
  zoneLog->Take();
  auto lines = playerLog->lines;
  lines->clear();
  engine().ReplaceActiveScene(std::make_unique<Scene>("Next"));
  EXPECT_EQ(*lines, Lines{"Player: exit Zone"});
  // What remains is the player's sphere; the zone's box went with the old scene.
  EXPECT_EQ(world().colliderCount(), 1u);
  Steps(2);
  EXPECT_EQ(lines->size(), 1u);
}

}  // namespace
}  // namespace hl::test
