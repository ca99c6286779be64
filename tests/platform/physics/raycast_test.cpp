// Ray casts: layer masks, hit records of compound bodies, triggers, the exact shape tests, and
// the scene data form of layer masks.
#include "tests/platform/physics/physics_fixture.h"

#include "platform/core/registry.h"
#include "platform/render/renderer.h"

#include <functional>

namespace hl::test {
namespace {

// Casts rays at small hand-built scenes and compares the hit records with distances worked out
// from the geometry. Most tests build objects through the PhysicsTest fixture and cast at once,
// without a physics step, so a query itself has to bring new and changed colliders into the world.
// The same route is used to change, disable and destroy colliders between casts. The codec and
// registry tests need no scene: they feed JSON to the field readers through a stub context that
// collects errors, or look types up in the registry. kDown is the direction shared by the vertical
// rays.
constexpr glm::vec3 kDown{0, -1, 0};

// A mask is a bit set with bit n standing for layer n, and a collider is a candidate when the bit
// of its object's layer is set. The slabs lie at heights 0, 2 and 4, so the name of the first hit
// shows which layers took part.
TEST_F(PhysicsTest, RayLayerMasksAndTheIgnoreRaycastLayer) {
  // Three stacked slabs on layers 0, 2 (Ignore Raycast) and 8; the ray comes from above.
  StaticBox("Low", {0, 0, 0}, {4, 0.2f, 4}, 0);
  StaticBox("Ignored", {0, 2, 0}, {4, 0.2f, 4}, LayerMask::kIgnoreRaycastLayer);
  StaticBox("High", {0, 4, 0}, {4, 0.2f, 4}, 8);
  struct Case {
    const char* what;
    int mask;
    const char* expected;  // nullptr: no hit
  };
  // The nearest slab among the chosen layers wins. With layers 0 and 2 the ray meets the top of
  // Ignored at 2.1 before the top of Low at 0.1; with High left out of the mask, it passes through
  // that slab.
  const Case cases[] = {
      {"default mask skips layer 2", Physics::kDefaultRaycastLayers, "High"},
      {"every layer", Physics::kAllLayers, "High"},
      {"layer 2 asked for", 1 << 2, "Ignored"},
      {"layer 0 only", 1 << 0, "Low"},
      {"layers 0 and 2", (1 << 0) | (1 << 2), "Ignored"},
      {"nothing", 0, nullptr},
  };
  for (const Case& c : cases) {
    RaycastHit hit;
    bool got = Physics::Raycast({0, 10, 0}, kDown, hit, 100.0f, c.mask);
    // An empty mask must also leave the record empty, so a caller that looks at the collider
    // instead of the return value reaches the same answer.
    if (!c.expected) {
      EXPECT_FALSE(got) << c.what;
      EXPECT_FALSE(hit.collider) << c.what;
      continue;
    }
    ASSERT_TRUE(got) << c.what;
    EXPECT_EQ(hit.transform->gameObject().name(), c.expected) << c.what;
  }
  // With the default mask the slab on layer 2 is passed through, not just ranked lower.
  auto all = Physics::RaycastAll({0, 10, 0}, kDown);
  // The size is asserted first because the lines below index both entries. They also fix the
  // order: nearest first.
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].transform->gameObject().name(), "High");
  EXPECT_EQ(all[1].transform->gameObject().name(), "Low");
  // The slabs are 0.2 thick, so their tops lie 0.1 above their centres: 10 - 4.1 = 5.9 for High
  // and 10 - 0.1 = 9.9 for Low.
  EXPECT_NEAR(all[0].distance, 5.9f, 1e-5f);
  EXPECT_NEAR(all[1].distance, 9.9f, 1e-5f);
  // Length limits the ray.
  RaycastHit hit;
  // The two lengths bracket the top of High at 5.9: 5.85 ends just above it and 5.95 reaches just
  // into it.
  EXPECT_FALSE(Physics::Raycast({0, 10, 0}, kDown, hit, 5.85f));
  EXPECT_TRUE(Physics::Raycast({0, 10, 0}, kDown, hit, 5.95f));
  // The length of the direction does not matter.
  EXPECT_TRUE(Physics::Raycast({0, 10, 0}, kDown * 3.0f, hit, 6.0f));
}

// A record tells the shape from the body: the collider is the one that was struck, while the
// transform is that of the RigidBody it belongs to, here on the parent. Without a body the
// transform is the collider's own.
TEST_F(PhysicsTest, HitOnChildColliderNamesTheBodyTransform) {
  SceneObject* cart = Object("Cart", {0, 1, 0});
  auto* rb = cart->AddComponent<RigidBody>();
  rb->isKinematic = true;
  cart->AddComponent<BoxCollider>()->size = {2, 0.5f, 1};
  // The position is a world position although the object has a parent. The cart's box spans x from
  // -1 to 1, so the ray at x = 3 can meet nothing but this sphere.
  SceneObject* handle = Object("Handle", {3, 1, 0}, &cart->transform());
  handle->setTag("Grip");
  auto* grip = handle->AddComponent<SphereCollider>();
  grip->radius = 0.5f;
  // A static collider elsewhere names itself.
  SceneObject* post = StaticBox("Post", {-4, 1, 0}, {0.5f, 2, 0.5f});

  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({3, 10, 0}, kDown, hit));
  EXPECT_EQ(hit.collider.get(), grip);
  EXPECT_EQ(hit.rigidbody.get(), rb);
  EXPECT_EQ(hit.transform.get(), &cart->transform());
  // The child's own tag is still reachable through the collider, since the transform in the record
  // leads to the cart.
  EXPECT_EQ(hit.collider->gameObject().tag(), "Grip");
  EXPECT_NEAR(hit.point.y, 1.5f, 1e-5f);
  EXPECT_NEAR(hit.normal.y, 1.0f, 1e-5f);
  EXPECT_EQ(grip->attachedRigidbody(), rb);

  ASSERT_TRUE(Physics::Raycast({-4, 10, 0}, kDown, hit));
  EXPECT_EQ(hit.transform.get(), &post->transform());
  EXPECT_FALSE(hit.rigidbody);

  // The record empties on a miss and forgets destroyed objects.
  EXPECT_FALSE(Physics::Raycast({10, 10, 10}, kDown, hit));
  EXPECT_FALSE(hit.transform);
  ASSERT_TRUE(Physics::Raycast({3, 10, 0}, kDown, hit));
  // Destroying the cart takes its child with it, so both the body's transform and the child's
  // collider must read as null in a record filled before.
  Destroy(cart);
  EXPECT_FALSE(hit.transform);
  EXPECT_FALSE(hit.collider);
}

// UseGlobal follows the setting made with setQueriesHitTriggers, while Ignore and Collide override
// it for one query. The zone spans y from 1 to 3, above the ground, so it is the first hit
// whenever triggers count.
TEST_F(PhysicsTest, TriggersAreHitUnlessTheQueryIgnoresThem) {
  SceneObject* zone = StaticBox("Zone", {0, 2, 0}, {2, 2, 2});
  zone->GetComponent<BoxCollider>()->isTrigger = true;
  StaticBox("Ground", {0, 0, 0}, {2, 0.2f, 2});
  auto first = [](QueryTriggerInteraction q) {
    RaycastHit hit;
    return Physics::Raycast({0, 10, 0}, kDown, hit, 100.0f, Physics::kDefaultRaycastLayers, q)
               ? hit.transform->gameObject().name()
               : std::string("none");
  };
  EXPECT_EQ(first(QueryTriggerInteraction::UseGlobal), "Zone");
  EXPECT_EQ(first(QueryTriggerInteraction::Ignore), "Ground");
  // With the setting turned off, the same UseGlobal query goes through the zone to the ground, and
  // an explicit Collide still finds the zone.
  Physics::setQueriesHitTriggers(false);
  EXPECT_EQ(first(QueryTriggerInteraction::UseGlobal), "Ground");
  EXPECT_EQ(first(QueryTriggerInteraction::Collide), "Zone");
}

// A ray that starts inside a shape does not hit that shape, not even on its way out. The rays have
// no z component, so each stays in its row and cannot meet a neighbouring shape.
TEST_F(PhysicsTest, RayShapesGiveExactEntryPointsAndSkipTheirInside) {
  // One shape per row, rows 20 apart along z; rays run along +x or straight down in their row.
  SceneObject* box = Object("Box", {0, 0, 0});
  box->AddComponent<BoxCollider>()->size = {2, 2, 2};
  box->transform().setEulerAngles({0, 45, 0});  // an edge points at the ray
  SceneObject* ball = Object("Ball", {0, 0, 20});
  ball->AddComponent<SphereCollider>()->radius = 1.5f;
  SceneObject* pill = Object("Pill", {0, 0, 40});
  auto* cap = pill->AddComponent<CapsuleCollider>();
  cap->radius = 0.5f;
  cap->height = 3.0f;
  // The height includes both round ends, so the capsule reaches from x = -1.5 to 1.5. That gives
  // 10 - 1.5 = 8.5 for the end, and a ray at x = 1.6 passes by.
  cap->direction = 0;  // lying along x
  SceneObject* scaled = Object("Scaled", {0, 0, 60});
  scaled->transform().setLocalScale({2, 1, 1});
  scaled->AddComponent<SphereCollider>()->radius = 1.0f;  // the radius follows the largest scale
  SceneObject* hull = Object("Hull", {0, 0, 80});
  auto* mc = hull->AddComponent<MeshCollider>();
  mc->mesh = "Cube";
  mc->convex = true;
  SceneObject* shell = Object("Shell", {0, 0, 100});
  // Scaled by 4, the cube's top lies at y = 2, so a ray from 10 enters after 8. From the centre
  // the ray meets the back of the bottom face, which does not count.
  shell->transform().setLocalScale({4, 4, 4});
  shell->AddComponent<MeshCollider>()->mesh = "Cube";  // not convex: front faces only

  struct Case {
    const char* what;
    glm::vec3 origin;
    glm::vec3 dir;
    bool hits;
    float distance;
    glm::vec3 normal;
  };
  const float r2 = std::sqrt(2.0f);
  // The turned box has its edge at x = -√2 for z = 0. The face runs back at 45 degrees, so at z =
  // 0.3 the ray enters 0.3 later: 10 - 1.4142 + 0.3 = 8.8858. The scaled sphere takes the factor 2
  // from x, so its radius is 2 and the distance 10 - 2 = 8.
  const Case cases[] = {
      {"turned box", {-10, 0, 0.3f}, {1, 0, 0}, true, 10 - r2 + 0.3f, glm::vec3(-1, 0, 1) / r2},
      {"box from inside", {0.2f, 0, 0}, {1, 0, 0}, false, 0, {}},
      {"sphere", {-10, 0, 20}, {1, 0, 0}, true, 8.5f, {-1, 0, 0}},
      {"sphere missed", {-10, 1.6f, 20}, {1, 0, 0}, false, 0, {}},
      {"sphere from inside", {0, 0, 20}, {1, 0, 0}, false, 0, {}},
      {"capsule end", {-10, 0, 40}, {1, 0, 0}, true, 8.5f, {-1, 0, 0}},
      {"capsule side", {1, 5, 40}, {0, -1, 0}, true, 4.5f, {0, 1, 0}},
      {"capsule past its end", {1.6f, 5, 40}, {0, -1, 0}, false, 0, {}},
      {"scaled sphere", {-10, 0, 60}, {1, 0, 0}, true, 8.0f, {-1, 0, 0}},
      {"convex mesh", {0, 5, 80}, {0, -1, 0}, true, 4.5f, {0, 1, 0}},
      {"convex mesh from inside", {0, 0, 80}, {0, -1, 0}, false, 0, {}},
      {"mesh front face", {0, 10, 100}, {0, -1, 0}, true, 8.0f, {0, 1, 0}},
      {"mesh from inside", {0, 0, 100}, {0, -1, 0}, false, 0, {}},
  };
  for (const Case& c : cases) {
    RaycastHit hit;
    bool got = Physics::Raycast(c.origin, c.dir, hit, 50.0f);
    // A wrong hit or miss ends the test here, because the distance and normal checks below would
    // compare values that mean nothing.
    ASSERT_EQ(got, c.hits) << c.what;
    // The point-only query finds the same point, and leaves its output alone on a miss.
    glm::vec3 point(7.0f);
    EXPECT_EQ(Physics::RaycastPoint(c.origin, c.dir, 50.0f, Physics::kDefaultRaycastLayers, point), got)
        << c.what;
    // The comparison is exact: both queries must arrive at the same bits. On a miss the 7s set
    // beforehand show that nothing was written.
    EXPECT_EQ(point, got ? hit.point : glm::vec3(7.0f)) << c.what;
    if (!got) continue;
    EXPECT_NEAR(hit.distance, c.distance, 2e-5f) << c.what;
    // The directions in the table have length 1, so origin plus direction times distance is the
    // expected entry point.
    EXPECT_NEAR(glm::length(hit.point - (c.origin + c.dir * c.distance)), 0.0f, 5e-5f) << c.what;
    EXPECT_NEAR(glm::length(hit.normal - c.normal), 0.0f, 1e-4f) << c.what;
  }
}

// A MeshCollider that is given neither a name nor vertices uses the shape of the MeshFilter on the
// same object. The distances tell the shapes apart: the sphere has radius 0.5, the cylinder and
// capsule reach up to y = 1.
TEST_F(PhysicsTest, MeshColliderWithoutMeshDataTakesTheObjectsPrimitiveMesh) {
  SceneObject* ball = Object("Ball", {0, 0, 0});
  ball->AddComponent<MeshFilter>()->mesh = PrimitiveMesh::Sphere;
  ball->AddComponent<MeshCollider>();
  SceneObject* can = Object("Can", {0, 0, 20});
  auto* canMesh = can->AddComponent<MeshFilter>();
  canMesh->mesh = PrimitiveMesh::Cylinder;
  can->AddComponent<MeshCollider>();
  SceneObject* pill = Object("Pill", {0, 0, 40});
  pill->AddComponent<MeshFilter>()->mesh = PrimitiveMesh::Capsule;
  pill->AddComponent<MeshCollider>();
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({-10, 0, 0}, {1, 0, 0}, hit, 50.0f));
  EXPECT_EQ(hit.collider->gameObject().name(), "Ball");
  EXPECT_NEAR(hit.distance, 9.5f, 1e-4f);
  ASSERT_TRUE(Physics::Raycast({0, 5, 20}, {0, -1, 0}, hit, 50.0f));
  EXPECT_NEAR(hit.distance, 4.0f, 1e-4f);  // the flat top at y = 1
  ASSERT_TRUE(Physics::Raycast({0, 5, 40}, {0, -1, 0}, hit, 50.0f));
  EXPECT_NEAR(hit.distance, 4.0f, 1e-4f);  // the top pole
  ASSERT_TRUE(Physics::Raycast({-10, 0.3f, 40}, {1, 0, 0}, hit, 50.0f));
  EXPECT_NEAR(hit.distance, 9.5f, 1e-4f);  // the straight side
  // The new top is at y = 0.5, so the distance grows from 4 to 5 - 0.5 = 4.5. Only the filter
  // changed, so the collider must notice a change in another component.
  canMesh->mesh = PrimitiveMesh::Cube;     // the shape follows the filter
  ASSERT_TRUE(Physics::Raycast({0, 5, 20}, {0, -1, 0}, hit, 50.0f));
  EXPECT_NEAR(hit.distance, 4.5f, 1e-4f);
  EXPECT_EQ(log_.Count(LogLevel::Error), 0u);
}

// A ray with no direction, a negative length or a NaN in its origin is a plain miss, even with
// ground beneath it. Bad mesh data drops the one collider and logs the object, the field and the
// offending value.
TEST_F(PhysicsTest, BadRaysAndBadMeshDataAreRefused) {
  StaticBox("Ground", {0, 0, 0}, {10, 1, 10});
  RaycastHit hit;
  EXPECT_FALSE(Physics::Raycast({0, 5, 0}, {0, 0, 0}, hit));
  EXPECT_FALSE(Physics::Raycast({0, 5, 0}, {0, -1, 0}, hit, -1.0f));
  EXPECT_FALSE(Physics::Raycast({0, NAN, 0}, {0, -1, 0}, hit));

  SceneObject* bad = Object("Bad", {0, 0, 0});
  // Three vertices allow indices 0 to 2, so the 5 at entry 2 is out of range.
  bad->AddComponent<MeshCollider>()->SetMesh({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {0, 2, 5});
  SceneObject* unknown = Object("Unknown", {0, 0, 0});
  unknown->AddComponent<MeshCollider>()->mesh = "Teapot";
  Steps(1);
  EXPECT_TRUE(
      log_.Contains("MeshCollider on 'Bad': entry 2 of field indices is 5, but there are 3 vertices; the "
                    "collider is left out of the physics world"))
      << ::testing::PrintToString(log_.texts());
  EXPECT_TRUE(
      log_.Contains("MeshCollider on 'Unknown': field mesh names \"Teapot\", which is not a known mesh; the "
                    "collider is left out of the physics world"));
  // Fixed data is picked up without re-enabling.
  bad->GetComponent<MeshCollider>()->SetMesh({{0, 2, 0}, {1, 2, 0}, {0, 2, 1}}, {0, 2, 1});
  ASSERT_TRUE(Physics::Raycast({0.2f, 5, 0.2f}, {0, -1, 0}, hit));
  EXPECT_EQ(hit.transform.get(), &bad->transform());
  EXPECT_NEAR(hit.point.y, 2.0f, 1e-5f);
}

// Scene data reads a mask as an integer or as a list of layers.
class CodecContext : public FieldContext {
 public:
  // Readers report problems here instead of throwing, so an empty list after a read means the
  // value was accepted.
  std::vector<std::string> errors;
  void Error(std::string m) override { errors.push_back(m); }
  void Push(std::string) override {}
  void Pop() override {}
  void DeferReference(const Json&, const std::type_info*, std::function<void(Object*)>) override {}
  const void* FindAsset(std::string_view, std::string_view) override { return nullptr; }
};

// A mask is 32 bits, so 4294967295 and -1 are the same value and layer 31 is the sign bit.
// 4294967296 needs a 33rd bit and is refused, as are fractions, layer 32 and names.
TEST(LayerMaskCodec, ReadsIntegersAndLayerLists) {
  struct Case {
    const char* json;
    bool ok;
    int value;
  };
  const Case cases[] = {
      {"0", true, 0},
      {"-1", true, -1},
      {"4294967295", true, -1},
      {"256", true, 256},
      {"[0, 8, 9]", true, 1 | 256 | 512},
      {"[31]", true, static_cast<int>(0x80000000u)},
      {"[]", true, 0},
      {"[32]", false, 7},
      {"[1.5]", false, 7},
      {"\"Default\"", false, 7},
      {"4294967296", false, 7},
      {"2.5", false, 7},
  };
  for (const Case& c : cases) {
    CodecContext ctx;
    // Starts at 7, a value no accepted row yields, so a refused read is seen to leave the mask as
    // it was.
    LayerMask m(7);
    FieldCodec<LayerMask>::Read(Json::parse(c.json), m, ctx);
    EXPECT_EQ(ctx.errors.empty(), c.ok) << c.json;
    EXPECT_EQ(m.value, c.value) << c.json;
  }
  EXPECT_TRUE(LayerMask(1 << 8).Contains(8));
  EXPECT_FALSE(LayerMask(LayerMask::kDefaultRaycastLayers).Contains(2));
  // Even with all bits set, 32 is not a layer. The range has to be checked before shifting, as
  // shifting an int by 32 is undefined.
  EXPECT_FALSE(LayerMask(-1).Contains(32));
}

// A ray cast brings in only the colliders marked since the last one, so every kind of change
// made after a collider was first cast against must mark it.
TEST_F(PhysicsTest, ChangesAfterACastAreSeenByTheNextCast) {
  struct Case {
    const char* what;
    std::function<Collider*(SceneObject&)> make;  // on an object at the top of the stack below
    std::function<void(SceneObject& top, SceneObject& object, Collider&)> change;
    float before, after;  // distance down from 10 above the top object; -1: no hit
  };
  auto box = [](SceneObject& o) { return o.AddComponent<BoxCollider>(); };
  // Writes a field the way scene data does, through the registered reader. typeid on the reference
  // gives the concrete class, so "size" is found on BoxCollider although the parameter is a
  // Collider.
  auto field = [](Collider& c, const char* name, const char* json) {
    CodecContext ctx;
    Registry::Get().Find(typeid(c))->FindField(name)->read(c, Json::parse(json), ctx);
    EXPECT_TRUE(ctx.errors.empty()) << name;
  };
  // Distances are 10 minus the height of the top. A unit box gives 9.5; made 4 high its top is at
  // 2, giving 8. A capsule of height 2 gives 9, and laid on its side only its radius 0.5 counts,
  // giving 9.5.
  const Case cases[] = {
      {"box size", box,
       [](auto&, auto&, Collider& c) {
         static_cast<BoxCollider&>(c).size = {1, 4, 1};
       },
       9.5f, 8.0f},
      {"centre", box,
       [](auto&, auto&, Collider& c) {
         c.center = {0, 1, 0};
       },
       9.5f, 8.5f},
      {"sphere radius", [](SceneObject& o) { return o.AddComponent<SphereCollider>(); },
       [](auto&, auto&, Collider& c) { static_cast<SphereCollider&>(c).radius = 1.5f; }, 9.5f, 8.5f},
      {"capsule height", [](SceneObject& o) { return o.AddComponent<CapsuleCollider>(); },
       [](auto&, auto&, Collider& c) { static_cast<CapsuleCollider&>(c).height = 4.0f; }, 9.0f, 8.0f},
      {"capsule direction", [](SceneObject& o) { return o.AddComponent<CapsuleCollider>(); },
       [](auto&, auto&, Collider& c) { static_cast<CapsuleCollider&>(c).direction = 0; }, 9.0f, 9.5f},
      {"mesh name",
       [](SceneObject& o) {
         auto* m = o.AddComponent<MeshCollider>();
         m->mesh = "Cube";
         return m;
       },
       [](auto&, auto&, Collider& c) { static_cast<MeshCollider&>(c).mesh = "Plane"; }, 9.5f, 10.0f},
      {"trigger flag", box, [](auto&, auto&, Collider& c) { c.isTrigger = true; }, 9.5f, -1},
      {"layer", box, [](auto&, SceneObject& o, Collider&) { o.setLayer(LayerMask::kIgnoreRaycastLayer); },
       9.5f, -1},
      {"parent moved", box,
       [](SceneObject& top, auto&, Collider&) {
         top.transform().Translate({0, 2, 0});
       },
       9.5f, 7.5f},
      {"parent scaled", box,
       [](SceneObject& top, auto&, Collider&) {
         top.transform().setLocalScale({2, 2, 2});
       },
       9.5f, 9.0f},
      {"scene data field", box, [&](auto&, auto&, Collider& c) { field(c, "size", "[1, 4, 1]"); }, 9.5f,
       8.0f},
      {"bound operation", box,
       [](auto&, auto&, Collider& c) {
         // The operation is looked up on the base type and invoked on a BoxCollider; it must mark
         // the collider just as assigning isTrigger does.
         Registry::Get().Find("Collider")->FindOperations("SetIsTrigger")[0]->invoke(c, ArgValue(true));
       },
       9.5f, -1},
  };
  float x = 0.0f;
  for (const Case& c : cases) {
    x += 10.0f;  // one column per case
    SceneObject* top = Object("Top", {x, 0, 0});
    SceneObject* object = Object("Object", {x, 0, 0}, &top->transform());
    Collider* collider = c.make(*object);
    auto cast = [&] {
      RaycastHit hit;
      // Triggers are ignored here so that turning a collider into one shows up as a miss, -1.
      return Physics::Raycast({x, 10, 0}, kDown, hit, 100.0f, Physics::kDefaultRaycastLayers,
                              QueryTriggerInteraction::Ignore)
                 ? hit.distance
                 : -1.0f;
    };
    // This first cast is part of the test: it brings the collider in and uses up the mark from its
    // creation. Without it, a change that fails to mark would go unnoticed.
    EXPECT_NEAR(cast(), c.before, 1e-4f) << c.what;
    c.change(*top, *object, *collider);
    EXPECT_NEAR(cast(), c.after, 1e-4f) << c.what;
  }
  EXPECT_EQ(log_.Count(LogLevel::Error), 0u);
}

// Colliders leave the world's list in any order, also while marked for the next cast.
TEST_F(PhysicsTest, CollidersLeaveInAnyOrder) {
  std::vector<SceneObject*> row;
  for (int i = 0; i < 6; ++i)
    row.push_back(StaticBox("Box" + std::to_string(i), {3.0f * i, 0, 0}, {1, 1, 1}));
  // Gives one character per column, the digit of the box that was hit or a dash for none, so a
  // collider left behind or dropped by mistake shows up by position.
  auto hits = [&] {
    std::string out;
    RaycastHit hit;
    for (int i = 0; i < 6; ++i)
      out += Physics::Raycast({3.0f * i, 10, 0}, kDown, hit) ? hit.collider->gameObject().name().back() : '-';
    return out;
  };
  EXPECT_EQ(hits(), "012345");
  row[0]->GetComponent<BoxCollider>()->SetEnabled(false);  // first
  row[5]->GetComponent<BoxCollider>()->SetEnabled(false);  // last
  row[3]->GetComponent<BoxCollider>()->size = {1, 2, 1};   // marked, then gone before the cast
  row[3]->GetComponent<BoxCollider>()->SetEnabled(false);
  row[2]->transform().Translate({0, 1, 0});  // marked by its transform, then destroyed
  Destroy(row[2]);
  EXPECT_EQ(hits(), "-1--4-");
  EXPECT_EQ(world().colliderCount(), 2u);
  // Re-enabled in the opposite order, so the two enter the list in another order than at the
  // start; hits must not depend on that.
  row[5]->GetComponent<BoxCollider>()->SetEnabled(true);
  row[0]->GetComponent<BoxCollider>()->SetEnabled(true);
  EXPECT_EQ(hits(), "01--45");
  Steps(1);
  EXPECT_EQ(hits(), "01--45");
}

// Flags can come as a number, a name or a list of names joined together. Reading starts from
// FreezeAll, which no accepted row yields, so a refused value is seen to change nothing.
TEST(RigidbodyConstraintsCodec, ReadsBitsNamesAndLists) {
  using RC = RigidbodyConstraints;
  struct Case {
    const char* json;
    bool ok;
    RC value;
  };
  const Case cases[] = {
      {"4", true, RC::FreezePositionY},
      {"\"FreezeRotation\"", true, RC::FreezeRotation},
      {"[\"FreezeRotation\", \"FreezePositionY\"]", true, RC::FreezeRotation | RC::FreezePositionY},
      {"1", false, RC::FreezeAll},
      {"\"FreezeEverything\"", false, RC::FreezeAll},
      {"true", false, RC::FreezeAll},
  };
  for (const Case& c : cases) {
    CodecContext ctx;
    RC v = RC::FreezeAll;
    FieldCodec<RC>::Read(Json::parse(c.json), v, ctx);
    EXPECT_EQ(ctx.errors.empty(), c.ok) << c.json;
    EXPECT_EQ(v, c.value) << c.json;
  }
  // Releasing one flag keeps the others.
  RC c = RC::FreezeRotation | RC::FreezePositionY;
  c &= ~RC::FreezePositionY;
  EXPECT_EQ(c, RC::FreezeRotation);
}

// A type with a factory can be created from scene data. Collider is registered without one: it
// serves as the shared base, and its isTrigger field is still found through BoxCollider.
TEST(PhysicsRegistry, ComponentsAndFieldsAreSceneSettable) {
  const auto& reg = Registry::Get();
  for (const char* type : {"RigidBody", "BoxCollider", "SphereCollider", "CapsuleCollider", "MeshCollider"}) {
    const TypeInfo* t = reg.Find(type);
    ASSERT_TRUE(t) << type;
    EXPECT_TRUE(t->factory) << type;
  }
  EXPECT_TRUE(reg.Find("BoxCollider")->FindField("isTrigger"));
  EXPECT_TRUE(reg.Find("BoxCollider")->FindField("size"));
  EXPECT_TRUE(reg.Find("RigidBody")->FindField("constraints"));
  EXPECT_FALSE(reg.Find("Collider")->factory);
}

}  // namespace
}  // namespace hl::test
