// Rigid bodies in a real Bullet world: falling and resting, kinematic pushing, constraints,
// transforms moved by code, forces, lifetime and repeatability.
#include "tests/platform/physics/physics_fixture.h"

#include "platform/core/scene.h"

#include <cstring>

namespace hl::test {
namespace {

TEST_F(PhysicsTest, DroppedBoxLandsOnFloorAndRests) {
  Floor();
  SceneObject* box = DynamicBox("Box", {0, 3, 0});
  Steps(150);  // 3 s
  auto* rb = box->GetComponent<RigidBody>();
  EXPECT_NEAR(box->transform().position().y, 0.5f, 0.02f);
  EXPECT_NEAR(box->transform().position().x, 0.0f, 1e-4f);
  EXPECT_LT(glm::length(rb->velocity()), 0.05f);
  // It stays put (and is allowed to fall asleep).
  glm::vec3 p = box->transform().position();
  Steps(200);
  EXPECT_LT(glm::length(box->transform().position() - p), 1e-3f);
  EXPECT_TRUE(rb->IsSleeping());
}

TEST_F(PhysicsTest, DroppedShapesRestOnBoxAndMeshFloors) {
  struct Case {
    const char* what;
    bool meshFloor;
    int shape;  // 0 box, 1 sphere r 0.3, 2 upright capsule r 0.3 h 2, 3 "Cube" mesh on the body
    float restY;
  };
  const Case cases[] = {
      {"box on box", false, 0, 0.5f},       {"sphere on mesh", true, 1, 0.3f},
      {"capsule on box", false, 2, 1.0f},   {"capsule on mesh", true, 2, 1.0f},
      {"mesh hull on mesh", true, 3, 0.5f},
  };
  for (const Case& c : cases) {
    SceneObject* floor = Object("Floor", {0, 0, 0});
    if (c.meshFloor) {
      floor->AddComponent<MeshCollider>()->mesh = "Plane";
    } else {
      floor->transform().setPosition({0, -0.5f, 0});
      floor->AddComponent<BoxCollider>()->size = {20, 1, 20};
    }
    SceneObject* o = Object("Thing", {0.3f, 2.5f, -0.2f});
    auto* rb = o->AddComponent<RigidBody>();
    rb->constraints = RigidbodyConstraints::FreezeRotation;  // the capsule stays upright
    switch (c.shape) {
      case 0:
        o->AddComponent<BoxCollider>();
        break;
      case 1:
        o->AddComponent<SphereCollider>()->radius = 0.3f;
        break;
      case 2: {
        auto* cap = o->AddComponent<CapsuleCollider>();
        cap->radius = 0.3f;
        cap->height = 2.0f;
        break;
      }
      case 3:
        o->AddComponent<MeshCollider>()->mesh = "Cube";
        break;
    }
    Steps(150);
    EXPECT_NEAR(o->transform().position().y, c.restY, 0.005f) << c.what;
    EXPECT_LT(glm::length(rb->velocity()), 0.05f) << c.what;
    Destroy(floor);
    Destroy(o);
    Steps(1);
  }
  // The concave mesh on a dynamic body was replaced by its hull, with a line saying so.
  EXPECT_EQ(log_.Count(LogLevel::Error), 1u);
  EXPECT_TRUE(
      log_.Contains("MeshCollider on 'Thing': a non-convex mesh cannot move with a dynamic RigidBody; its "
                    "convex hull is used (set convex, or make the body kinematic)"));
}

TEST_F(PhysicsTest, FallFollowsGravityOneStepPerPhysicsStep) {
  SceneObject* ball = Object("Ball", {0, 10, 0});
  auto* rb = ball->AddComponent<RigidBody>();
  ball->AddComponent<SphereCollider>();
  Steps(50);  // 1 s of free fall, semi-implicit Euler: v = g t, y drops g dt^2 n(n+1)/2
  EXPECT_NEAR(rb->velocity().y, -9.81f, 1e-3f);
  EXPECT_NEAR(ball->transform().position().y, 10.0f - 9.81f * 0.02f * 0.02f * 50 * 51 / 2, 1e-3f);
  rb->useGravity = false;
  rb->setVelocity({0, 0, 0});
  float y = ball->transform().position().y;
  Steps(10);
  EXPECT_FLOAT_EQ(ball->transform().position().y, y);
}

TEST_F(PhysicsTest, KinematicBodyMovedByCodePushesDynamicOne) {
  Floor();
  SceneObject* pusher = DynamicBox("Pusher", {-3, 0.5f, 0});
  auto* krb = pusher->GetComponent<RigidBody>();
  krb->isKinematic = true;
  SceneObject* crate = DynamicBox("Crate", {0, 0.5f, 0});
  Steps(10);
  for (int i = 0; i < 100; ++i) {  // 2 m/s along +x by moving the transform
    pusher->transform().Translate({0.04f, 0, 0});
    Steps(1);
  }
  float pusherX = pusher->transform().position().x;
  EXPECT_NEAR(pusherX, 1.0f, 1e-4f);
  EXPECT_NEAR(pusher->transform().position().y, 0.5f, 1e-6f);  // not pushed back, no gravity
  float crateX = crate->transform().position().x;
  EXPECT_GT(crateX, pusherX + 0.9f);  // ahead of the pusher, not inside it
  EXPECT_GT(crateX, 1.5f);

  // MovePosition sweeps the same way and the transform follows after the step.
  krb->MovePosition({pusherX + 0.04f, 0.5f, 0});
  EXPECT_NEAR(pusher->transform().position().x, pusherX, 1e-6f);
  Steps(1);
  EXPECT_NEAR(pusher->transform().position().x, pusherX + 0.04f, 1e-5f);
}

TEST_F(PhysicsTest, FrozenPositionStaysExactWhileOtherAxesMove) {
  Floor();
  SceneObject* box = DynamicBox("Box", {0, 2.25f, 0});
  auto* rb = box->GetComponent<RigidBody>();
  rb->constraints = RigidbodyConstraints::FreezePositionY | RigidbodyConstraints::FreezeRotation;
  const glm::quat rot = box->transform().rotation();
  rb->setVelocity({3, 5, 0});  // the frozen part of a velocity is dropped
  EXPECT_EQ(rb->velocity().y, 0.0f);
  rb->AddForce({0, 100, 0}, ForceMode::Impulse);
  for (int i = 0; i < 50; ++i) {
    Steps(1);
    ASSERT_EQ(box->transform().position().y, 2.25f) << "step " << i;
  }
  EXPECT_NEAR(box->transform().position().x, 3.0f, 1e-3f);
  EXPECT_EQ(box->transform().rotation(), rot);

  // Released, it falls again; gravity resumes on the free axis only.
  rb->constraints = RigidbodyConstraints::FreezeRotation;
  Steps(100);
  EXPECT_NEAR(box->transform().position().y, 0.5f, 0.02f);
}

TEST_F(PhysicsTest, TransformMovedByCodeTeleportsBody) {
  Floor();
  SceneObject* box = DynamicBox("Box", {0, 0.5f, 0});
  auto* rb = box->GetComponent<RigidBody>();
  Steps(20);
  box->transform().setPosition({5, 4, 0});
  rb->setVelocity({1, 0, 0});
  Steps(1);
  EXPECT_NEAR(box->transform().position().x, 5.02f,
              1e-4f);  // moved from the new place, velocity kept
  EXPECT_LT(box->transform().position().y, 4.0f);
  EXPECT_GT(box->transform().position().y, 3.9f);
  // The teleport is visible to ray casts straight away, without a step in between.
  box->transform().setPosition({-5, 4, 0});
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({-5, 10, 0}, {0, -1, 0}, hit));
  EXPECT_EQ(hit.collider.get(), box->GetComponent<BoxCollider>());
  EXPECT_NEAR(hit.point.y, 4.5f, 1e-5f);

  // A child moved under a body moves its part of the body.
  SceneObject* child = Object("Arm", {-5, 4, 0}, &box->transform());
  child->AddComponent<SphereCollider>()->radius = 0.25f;
  child->transform().setLocalPosition({3, 0, 0});
  ASSERT_TRUE(Physics::Raycast({-2, 10, 0}, {0, -1, 0}, hit));
  EXPECT_EQ(hit.collider.get(), child->GetComponent<SphereCollider>());
  EXPECT_EQ(hit.transform.get(), &box->transform());
}

TEST_F(PhysicsTest, CompoundBodyRestsOnAllItsParts) {
  // A body whose own sphere sits at its origin and a second one 2 m along x on a child: the
  // centre of mass lies between them, away from the transform.
  Floor();
  SceneObject* body = Object("Dumbbell", {1, 2, 0});
  body->AddComponent<RigidBody>();
  body->AddComponent<SphereCollider>()->radius = 0.25f;
  SceneObject* far = Object("Far", {3, 2, 0}, &body->transform());
  far->AddComponent<SphereCollider>()->radius = 0.25f;
  Steps(150);
  EXPECT_NEAR(body->transform().position().y, 0.25f, 0.005f);
  EXPECT_NEAR(far->transform().position().y, 0.25f, 0.005f);
  EXPECT_NEAR(body->transform().position().x, 1.0f, 0.01f);
  EXPECT_NEAR(far->transform().position().x, 3.0f, 0.01f);
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({3, 5, 0}, {0, -1, 0}, hit));
  EXPECT_EQ(hit.collider.get(), far->GetComponent<SphereCollider>());
  EXPECT_NEAR(hit.point.y, 0.5f, 0.005f);
}

TEST_F(PhysicsTest, HeldBodyFollowsItsHolderAndFallsWhenLetGo) {
  // Picking up: parent the body to a holder and make it kinematic; putting down undoes both.
  Floor();
  SceneObject* cup = DynamicBox("Cup", {0, 0.5f, 0}, glm::vec3(0.4f));
  auto* rb = cup->GetComponent<RigidBody>();
  Steps(20);
  SceneObject* hand = Object("Hand", {0, 2, 0});
  cup->transform().SetPositionAndRotation(hand->transform().position(), hand->transform().rotation());
  cup->transform().SetParent(&hand->transform());
  rb->isKinematic = true;
  for (int i = 0; i < 25; ++i) {
    hand->transform().Translate({0.1f, 0, 0});
    Steps(1);
  }
  EXPECT_NEAR(cup->transform().position().x, 2.5f, 1e-4f);
  EXPECT_NEAR(cup->transform().position().y, 2.0f, 1e-4f);
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({2.5f, 5, 0}, {0, -1, 0}, hit));
  EXPECT_EQ(hit.rigidbody.get(), rb);

  cup->transform().DetachFromParent();
  rb->isKinematic = false;
  Steps(100);
  EXPECT_NEAR(cup->transform().position().y, 0.2f, 0.005f);
}

TEST_F(PhysicsTest, IgnoredLayersPassThroughEachOther) {
  Physics::IgnoreLayerCollision(8, 9);
  EXPECT_TRUE(Physics::GetIgnoreLayerCollision(9, 8));
  StaticBox("Floor", {0, -0.5f, 0}, {20, 1, 20}, 8);
  SceneObject* ghost = DynamicBox("Ghost", {0, 1, 0});
  ghost->setLayer(9);
  Steps(50);
  EXPECT_LT(ghost->transform().position().y, -2.0f);
  // Allowed again, the next body lands.
  Physics::IgnoreLayerCollision(8, 9, false);
  SceneObject* box = DynamicBox("Box", {3, 1, 0});
  box->setLayer(9);
  Steps(50);
  EXPECT_NEAR(box->transform().position().y, 0.5f, 0.005f);
}

TEST_F(PhysicsTest, ForceModes) {
  struct Case {
    ForceMode mode;
    float mass;
    float expectedDv;  // after one step, for an input of 10 along x
  };
  const Case cases[] = {
      {ForceMode::Force, 2.0f, 10.0f / 2.0f * 0.02f},
      {ForceMode::Acceleration, 2.0f, 10.0f * 0.02f},
      {ForceMode::Impulse, 2.0f, 10.0f / 2.0f},
      {ForceMode::VelocityChange, 2.0f, 10.0f},
  };
  for (const Case& c : cases) {
    SceneObject* o = Object("Body", {0, 0, 0});
    auto* rb = o->AddComponent<RigidBody>();
    o->AddComponent<SphereCollider>();
    rb->useGravity = false;
    rb->mass = c.mass;
    rb->AddForce({10, 0, 0}, c.mode);
    Steps(1);
    EXPECT_NEAR(rb->velocity().x, c.expectedDv, 1e-5f) << static_cast<int>(c.mode);
    Steps(1);  // forces are cleared after the step they acted in
    EXPECT_NEAR(rb->velocity().x, c.expectedDv, 1e-5f) << static_cast<int>(c.mode);
    Destroy(o);
  }
}

TEST_F(PhysicsTest, BodiesLeaveTheWorldWithTheirComponentsAndScenes) {
  Floor();
  SceneObject* box = DynamicBox("Box", {0, 3, 0});
  auto* rb = box->GetComponent<RigidBody>();
  auto* col = box->GetComponent<BoxCollider>();
  Steps(1);
  EXPECT_EQ(world().bodyCount(), 1u);
  EXPECT_EQ(world().colliderCount(), 2u);
  EXPECT_EQ(col->attachedRigidbody(), rb);

  // Without its body the collider is static: the box hangs where it was.
  rb->SetEnabled(false);
  EXPECT_EQ(world().bodyCount(), 0u);
  EXPECT_EQ(col->attachedRigidbody(), nullptr);
  const float y = box->transform().position().y;
  Steps(10);
  EXPECT_EQ(box->transform().position().y, y);
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({0, 10, 0}, {0, -1, 0}, hit));
  EXPECT_EQ(hit.collider.get(), col);
  EXPECT_FALSE(hit.rigidbody);
  rb->SetEnabled(true);
  Steps(10);
  EXPECT_LT(box->transform().position().y, y);

  box->SetActive(false);
  EXPECT_EQ(world().bodyCount(), 0u);
  EXPECT_EQ(world().colliderCount(), 1u);
  box->SetActive(true);
  EXPECT_EQ(world().bodyCount(), 1u);
  EXPECT_EQ(world().colliderCount(), 2u);
  Destroy(box);
  EXPECT_EQ(world().bodyCount(), 0u);
  EXPECT_EQ(world().colliderCount(), 1u);

  DynamicBox("Other", {0, 3, 0});
  engine().ReplaceActiveScene(std::make_unique<Scene>("Next"));
  EXPECT_EQ(world().bodyCount(), 0u);
  EXPECT_EQ(world().colliderCount(), 0u);
  Steps(2);
  EXPECT_FALSE(Physics::Raycast({0, 10, 0}, {0, -1, 0}, hit));
}

// A scene change lets Bullet's world go at once: what survives is built into the new one and
// goes on simulating, and a body of the old scene that touched it leaves nothing behind.
TEST_F(PhysicsTest, SurvivorsOfASceneChangeGoOnSimulating) {
  SceneObject* floor = Floor();
  SceneObject* kept = DynamicBox("Kept", {0, 0.5f, 0});
  floor->DontDestroyOnLoad();
  kept->DontDestroyOnLoad();
  DynamicBox("Left", {1.0f, 0.5f, 0});  // resting against the kept box
  Steps(30);
  engine().ReplaceActiveScene(std::make_unique<Scene>("Next"));
  EXPECT_EQ(world().bodyCount(), 1u);
  EXPECT_EQ(world().colliderCount(), 2u);
  kept->transform().setPosition({0, 3, 0});
  Steps(80);
  EXPECT_NEAR(kept->transform().position().y, 0.5f, 0.05f);  // fell onto the kept floor
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({1.0f, 10, 0}, {0, -1, 0}, hit));
  EXPECT_EQ(&hit.transform->gameObject(), floor);
}

// A body under another is written back after it, so it falls with it, also once an earlier
// body has left and the world's list was reordered.
TEST_F(PhysicsTest, BodyUnderABodyFallsWithItAfterAnEarlierBodyLeaves) {
  SceneObject* first = DynamicBox("First", {10, 5, 0});
  SceneObject* outer = DynamicBox("Outer", {0, 5, 0});
  SceneObject* inner = DynamicBox("Inner", {0, 5, 3});
  inner->transform().SetParent(&outer->transform());
  Steps(1);
  Destroy(first);
  Steps(10);
  EXPECT_LT(outer->transform().position().y, 4.9f);
  EXPECT_NEAR(inner->transform().position().y, outer->transform().position().y, 1e-4f);
}

// A body that fell asleep is still moved by code: through its own transform or one above it.
TEST_F(PhysicsTest, SleepingBodyIsTeleportedWhenItOrAParentMoves) {
  Floor();
  SceneObject* shelf = Object("Shelf", {0, 0, 0});
  SceneObject* box = DynamicBox("Box", {0, 0.5f, 0});
  box->transform().SetParent(&shelf->transform());
  auto* rb = box->GetComponent<RigidBody>();
  Steps(300);
  ASSERT_TRUE(rb->IsSleeping());
  RaycastHit hit;
  shelf->transform().setPosition({4, 0, 0});
  ASSERT_TRUE(Physics::Raycast({4, 10, 0}, {0, -1, 0}, hit));
  EXPECT_EQ(hit.rigidbody.get(), rb);
  Steps(1);
  EXPECT_NEAR(box->transform().position().x, 4.0f, 0.01f);
  box->transform().setPosition({-4, 0.5f, 0});
  Steps(1);
  ASSERT_TRUE(Physics::Raycast({-4, 10, 0}, {0, -1, 0}, hit));
  EXPECT_EQ(hit.rigidbody.get(), rb);
  EXPECT_NEAR(box->transform().position().x, -4.0f, 0.01f);
}

// Bit-exact state of every body, folded into one number.
class StateHash {
 public:
  void Add(const glm::vec3& v) { Bytes(&v, sizeof v); }
  void Add(const glm::quat& q) { Bytes(&q, sizeof q); }
  uint64_t value() const { return h_; }

 private:
  void Bytes(const void* p, size_t n) {
    auto* b = static_cast<const unsigned char*>(p);
    for (size_t i = 0; i < n; ++i) h_ = (h_ ^ b[i]) * 1099511628211ull;
  }
  uint64_t h_ = 1469598103934665603ull;
};

TEST_F(PhysicsTest, StackOfBodiesRepeatsExactly) {
  auto run = [&] {
    Floor();
    std::vector<RigidBody*> bodies;
    for (int i = 0; i < 6; ++i) {
      SceneObject* b = DynamicBox("Box" + std::to_string(i), {0.04f * i, 0.5f + 1.001f * i, -0.03f * i});
      b->transform().setEulerAngles({0, 7.0f * i, 0});
      bodies.push_back(b->GetComponent<RigidBody>());
    }
    SceneObject* ball = Object("Ball", {-6, 2.5f, 0});
    bodies.push_back(ball->AddComponent<RigidBody>());
    ball->AddComponent<SphereCollider>()->radius = 0.3f;
    bodies.back()->mass = 3.0f;
    bodies.back()->setVelocity({9, 2, 0.5f});
    StateHash hash;
    for (int step = 0; step < 3000; ++step) {
      Steps(1);
      if (step % 50 == 0)
        for (RigidBody* rb : bodies) {
          hash.Add(rb->position());
          hash.Add(rb->rotation());
          hash.Add(rb->velocity());
        }
    }
    // The ball did knock the stack over: the run exercised contacts, not just resting.
    float top = 0.0f;
    for (int i = 0; i < 6; ++i) top = std::max(top, bodies[static_cast<size_t>(i)]->position().y);
    EXPECT_LT(top, 4.0f);
    return hash.value();
  };
  const uint64_t first = run();
  engine().ReplaceActiveScene(std::make_unique<Scene>("Again"));
  const uint64_t second = run();
  EXPECT_EQ(first, second);
}

}  // namespace
}  // namespace hl::test
