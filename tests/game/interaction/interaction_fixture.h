#pragma once
// Small interaction scenes on a live engine: scene text loaded as the active scene, a probe
// component that scene-wired event lists can call, and a UI canvas for buttons.
#include "platform/core/registry.h"
#include "platform/core/scene_object.h"
#include "platform/scene/scene_loader.h"
#include "tests/testkit/testkit.h"

#include <gmock/gmock.h>

#include <string>
#include <vector>

namespace hl::test {

// Counts the calls it gets from scene wiring and run-time listeners; `Note` keeps their order
// in a log shared by every probe.
class Probe : public Behaviour {
 public:
  int hits = 0;
  void Hit() {
    ++hits;
    Log("hit " + gameObject().name());
  }
};

class InteractionTest : public EngineTest {
 protected:
  // Loads `objects` (the JSON array of a scene file's top-level objects) as the active scene
  // and wakes it; every problem fails the test.
  void LoadObjects(const std::string& objects) {
    SceneLoadResult r =
        LoadSceneText(R"({"format": 1, "objects": )" + objects + "}", "fixture.json", "Fixture");
    for (const Problem& p : r.problems) ADD_FAILURE() << p.ToString();
    ASSERT_TRUE(r.ok());
    engine().ReplaceActiveScene(std::move(r.scene));
  }
  SceneObject* Obj(const std::string& name) {
    SceneObject* o = scene().FindObject(name, true);
    EXPECT_NE(o, nullptr) << name;
    return o;
  }
  template <class T>
  T* Comp(const std::string& name) {
    SceneObject* o = Obj(name);
    return o ? o->GetComponent<T>() : nullptr;
  }
  std::vector<std::string> Infos() const { return log_.texts(LogLevel::Info); }
  std::vector<std::string> Errors() const { return log_.texts(LogLevel::Error); }
};

}  // namespace hl::test
