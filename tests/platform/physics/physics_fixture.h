#pragma once
// Small scenes for the physics tests: floors, boxes and balls built in code on a live engine.
#include "platform/core/scene_object.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigid_body.h"
#include "tests/testkit/testkit.h"

#include <string>

namespace hl::test {

class PhysicsTest : public EngineTest {
 protected:
  PhysicsWorld& world() { return PhysicsWorld::Current(); }

  // One physics step per frame.
  void Steps(int n) { Frames(n, 0.02f); }

  SceneObject* Object(const std::string& name, glm::vec3 pos, Transform* parent = nullptr) {
    SceneObject* o = SceneObject::Create(name, parent);
    o->transform().setPosition(pos);
    return o;
  }

  SceneObject* StaticBox(const std::string& name, glm::vec3 pos, glm::vec3 size, int layer = 0) {
    SceneObject* o = Object(name, pos);
    o->setLayer(layer);
    o->AddComponent<BoxCollider>()->size = size;
    return o;
  }

  // A 20 x 1 x 20 floor whose top is at y = 0.
  SceneObject* Floor() { return StaticBox("Floor", {0, -0.5f, 0}, {20, 1, 20}); }

  SceneObject* DynamicBox(const std::string& name, glm::vec3 pos, glm::vec3 size = glm::vec3(1)) {
    SceneObject* o = Object(name, pos);
    o->AddComponent<RigidBody>();
    o->AddComponent<BoxCollider>()->size = size;
    return o;
  }
};

}  // namespace hl::test
