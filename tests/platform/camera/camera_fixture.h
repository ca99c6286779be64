#pragma once
// Small scenes for the camera tests: a real camera with a brain, and virtual cameras.
#include "platform/camera/camera.h"
#include "platform/camera/camera_brain.h"
#include "platform/camera/camera_system.h"
#include "platform/camera/orbit_camera.h"
#include "platform/camera/virtual_camera.h"
#include "platform/core/registry.h"
#include "platform/core/scene_object.h"
#include "tests/testkit/testkit.h"

#include <gmock/gmock.h>

#include <string>
#include <vector>

namespace hl::test {

inline void ExpectNear(Vec3 a, Vec3 b, float eps = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

class CameraTest : public EngineTest {
 protected:
  // The real camera, tagged "MainCamera", with a brain blending as given.
  Camera* MakeRealCamera(BlendDefinition blend = {BlendStyle::Cut, 0.0f}) {
    SceneObject* o = SceneObject::Create("Main Camera");
    o->setTag(Camera::kMainCameraTag);
    Camera* cam = o->AddComponent<Camera>();
    brain = o->AddComponent<CameraBrain>();
    brain->defaultBlend = blend;
    return cam;
  }
  template <class T = VirtualCamera>
  T* MakeVirtual(const std::string& name, Vec3 pos, int priority = 10, float fov = 60.0f) {
    SceneObject* o = SceneObject::Create(name);
    o->transform().setPosition(pos);
    T* v = o->AddComponent<T>();
    v->priority = priority;
    v->fieldOfView = fov;
    return v;
  }
  Vec3 CameraPosition() const { return brain->transform().position(); }

  CameraBrain* brain = nullptr;
};

// Reads scene data into a component field through the registry, collecting the errors.
class FieldReader : public FieldContext {
 public:
  void Error(std::string message) override {
    std::string where;
    for (auto& p : path_) where += (where.empty() ? "" : ".") + p;
    errors.push_back(where + ": " + message);
  }
  void Push(std::string key) override { path_.push_back(std::move(key)); }
  void Pop() override { path_.pop_back(); }
  void DeferReference(const Json&, const std::type_info*, std::function<void(Object*)>) override {}
  const void* FindAsset(std::string_view, std::string_view) override { return nullptr; }

  // Returns the errors of reading `json` into `field` of `c`.
  std::vector<std::string> Read(Component& c, const std::string& field, const std::string& json) {
    errors.clear();
    const FieldInfo* f = c.type()->FindField(field);
    if (!f) {
      errors.push_back("no field " + field);
      return errors;
    }
    path_ = {field};
    f->read(c, Json::parse(json), *this);
    return errors;
  }

  std::vector<std::string> errors;

 private:
  std::vector<std::string> path_;
};

}  // namespace hl::test
