// Wake / enable / start / per-frame order, re-activation, destruction, exceptions in hooks.
#include "platform/app/application.h"
#include "platform/core/engine.h"
#include "platform/core/registry.h"
#include "tests/testkit/testkit.h"

#include <gmock/gmock.h>

namespace hl {
namespace {

// Checks when the engine calls the hooks of a behaviour, by letting Tracer components write
// "label.Hook" lines to one shared list. The fixture points g_trace at its own vector, and Add
// sets g_nextLabel just before AddComponent. Tests then change objects or scenes, step the engine
// with Frames and compare the list, often clearing the lines of the setup first. Smaller
// behaviours cover what the trace does not show, such as GUI passes, pause notices, and objects or
// components made during destruction.
std::vector<std::string>* g_trace = nullptr;
std::string g_nextLabel = "t";  // read by the constructor: hooks may run inside AddComponent

class Tracer : public Behaviour {
 public:
  std::string label = g_nextLabel;
  bool deactivateSelfOnWake = false;
  bool throwInUpdate = false;
  void Awake() override {
    Note("Awake");
    if (deactivateSelfOnWake) gameObject().SetActive(false);
  }
  void OnEnable() override { Note("OnEnable"); }
  void Start() override { Note("Start"); }
  void Update() override {
    Note("Update");
    // Thrown after the note, so the trace still records an update that fails.
    if (throwInUpdate) throw std::runtime_error("boom");
  }
  void OnDisable() override { Note("OnDisable"); }
  void OnDestroy() override { Note("OnDestroy"); }
  void Note(const char* what) {
    // With no fixture alive g_trace is null and the note is dropped.
    if (g_trace) g_trace->push_back(label + "." + what);
  }
};

// Has no per-frame hook: must never sit on the per-frame list.
class Quiet : public Behaviour {};

// The immediate-GUI pass and the pause notice.
class GuiAndPause : public Behaviour {
 public:
  int guiPasses = 0;
  std::vector<bool> pauses;
  void OnGUI() override { ++guiPasses; }
  void OnApplicationPause(bool paused) override { pauses.push_back(paused); }
};

class LifecycleTest : public test::EngineTest {
 protected:
  LifecycleTest() { g_trace = &trace; }
  // Runs before the trace member and the base fixture are torn down, so a hook called during that
  // teardown finds null and not a dead vector.
  ~LifecycleTest() override { g_trace = nullptr; }
  Tracer* Add(SceneObject* o, std::string label) {
    g_nextLabel = std::move(label);
    return o->AddComponent<Tracer>();
  }
  std::vector<std::string> trace;
};

using ::testing::ElementsAre;

TEST_F(LifecycleTest, WakeEnableThenStartBeforeFirstFrameOnlyOnce) {
  auto* o = SceneObject::Create("a");
  Add(o, "a");  // added to an active object: wakes and enables at once
  EXPECT_THAT(trace, ElementsAre("a.Awake", "a.OnEnable"));
  Frames(2);
  EXPECT_THAT(trace, ElementsAre("a.Awake", "a.OnEnable", "a.Start", "a.Update", "a.Update"));
}

TEST_F(LifecycleTest, InactiveObjectWakesWhenFirstActivatedAndReenablesWithoutSecondWake) {
  auto* o = SceneObject::Create("a");
  o->SetActive(false);
  Add(o, "a");
  Frames(1);
  EXPECT_TRUE(trace.empty());
  o->SetActive(true);
  // Switched off and on again before any frame: Start is still owed and must come once, after the
  // second OnEnable.
  o->SetActive(false);
  o->SetActive(true);
  Frames(1);
  EXPECT_THAT(trace,
              ElementsAre("a.Awake", "a.OnEnable", "a.OnDisable", "a.OnEnable", "a.Start", "a.Update"));
}

TEST_F(LifecycleTest, ParentDeactivationDisablesChildrenAndKeepsTheirOwnFlag) {
  auto* p = SceneObject::Create("p");
  auto* c = SceneObject::Create("c", &p->transform());
  Add(c, "c");
  Frames(1);
  trace.clear();
  p->SetActive(false);
  EXPECT_TRUE(c->activeSelf());
  EXPECT_FALSE(c->activeInHierarchy());
  Frames(1);
  p->SetActive(true);
  Frames(1);
  // No Awake or Start here: both ran before the trace was cleared, and neither comes back on
  // reactivation.
  EXPECT_THAT(trace, ElementsAre("c.OnDisable", "c.OnEnable", "c.Update"));
}

TEST_F(LifecycleTest, DisabledBehaviourStartsOnlyOnceEnabled) {
  auto* o = SceneObject::Create("a");
  auto* t = Add(o, "a");
  // Awake and OnEnable already ran inside Add, so this adds an OnDisable, and Start stays pending
  // through the two frames.
  t->SetEnabled(false);
  Frames(2);
  EXPECT_THAT(trace, ElementsAre("a.Awake", "a.OnEnable", "a.OnDisable"));
  t->SetEnabled(true);
  Frames(1);
  EXPECT_THAT(trace,
              ElementsAre("a.Awake", "a.OnEnable", "a.OnDisable", "a.OnEnable", "a.Start", "a.Update"));
}

TEST_F(LifecycleTest, SceneActivationWakesEachObjectInOrderAndSelfDeactivationStopsChildren) {
  auto s = std::make_unique<Scene>("s");
  auto* a = s->CreateObject("a");
  auto* b = s->CreateObject("b");
  auto* bChild = s->CreateObject("bc", &b->transform());
  // Components on an object of a scene that is not live do not wake yet.
  Add(a, "a");
  // Setting the flag after Add works only because the scene is not live yet; on an active object
  // in the live scene, Awake would already have run inside Add.
  Add(b, "b")->deactivateSelfOnWake = true;
  Add(bChild, "bc");
  EXPECT_TRUE(trace.empty());
  // Ownership of the scene moves to the engine, so the raw object pointers stay usable afterwards.
  // The wakes happen inside this call, with no frame needed.
  engine().ReplaceActiveScene(std::move(s));
  // b's OnEnable never runs (it deactivated itself in Awake); its child never wakes.
  EXPECT_THAT(trace, ElementsAre("a.Awake", "a.OnEnable", "b.Awake"));
  EXPECT_FALSE(b->activeSelf());
}

TEST_F(LifecycleTest, DestroyRunsHooksAndEmptiesReferencesAtOnce) {
  auto* o = SceneObject::Create("a");
  auto* child = SceneObject::Create("child", &o->transform());
  Ref<Tracer> ref = Add(o, "a");
  // References are taken because the raw pointers must not be used to ask whether their objects
  // still exist.
  Ref<SceneObject> childRef = child;
  Frames(1);
  trace.clear();
  Destroy(o);
  EXPECT_FALSE(ref);
  EXPECT_FALSE(childRef);
  EXPECT_THAT(trace, ElementsAre("a.OnDisable", "a.OnDestroy"));
  EXPECT_EQ(SceneObject::Find("a"), nullptr);
  // A later frame must not run the hooks a second time.
  Frames(1);
  EXPECT_THAT(trace, ElementsAre("a.OnDisable", "a.OnDestroy"));
}

// The first components live in the object, the rest in a block of their own.
TEST_F(LifecycleTest, ComponentsKeepTheirOrderThroughAddsAndDestroys) {
  auto* o = SceneObject::Create("o");
  std::vector<Tracer*> added;
  for (const char* label : {"a", "b", "c", "d"}) added.push_back(Add(o, label));
  Frames(1);
  // Removes b from the middle, then e goes to the end and d leaves: a b c d, a c d, a c d e, a c
  // e.
  Destroy(added[1]);
  Add(o, "e");
  Destroy(added[3]);
  std::vector<std::string> labels;
  for (Tracer* t : o->GetComponents<Tracer>()) labels.push_back(t->label);
  EXPECT_THAT(labels, ElementsAre("a", "c", "e"));
  Frames(1);
  trace.clear();
  Destroy(o);
  // Two passes over the components: each one is disabled before the first is told of its
  // destruction.
  EXPECT_THAT(trace, ElementsAre("a.OnDisable", "c.OnDisable", "e.OnDisable", "a.OnDestroy", "c.OnDestroy",
                                 "e.OnDestroy"));
}

// Reads its object from its destructor, as a physics component letting go of its body does.
class ReadsItsObjectWhenFreed : public Behaviour {
 public:
  // Static, because the component itself is gone when the test reads it.
  static inline std::string seen;
  ~ReadsItsObjectWhenFreed() override {
    seen = gameObject().name() + " at " + std::to_string(transform().localPosition().x);
  }
};

TEST_F(LifecycleTest, AComponentFreedWithItsObjectStillSeesTheObject) {
  // A name this long does not fit a string's internal buffer, so reading it needs the object's
  // name to be still alive, not just its memory.
  auto* o = SceneObject::Create("an object whose name is longer than a short string");
  o->transform().setLocalPosition({3, 0, 0});
  o->AddComponent<ReadsItsObjectWhenFreed>();
  Frames(1);
  Destroy(o);
  // By the end of this frame the destructor must have run and filled in seen.
  Frames(1);
  EXPECT_EQ(ReadsItsObjectWhenFreed::seen, "an object whose name is longer than a short string at 3.000000");
}

// Adds components to its own object while that object is destroyed.
class AddsOnDestroy : public Behaviour {
 public:
  void OnDestroy() override {
    // Several adds, so the component list may have to move to larger storage while the destruction
    // is walking it.
    for (int i = 0; i < 4; ++i) gameObject().AddComponent<Quiet>();
  }
};

TEST_F(LifecycleTest, ComponentsAddedByOnDestroyGoWithTheirObject) {
  auto* o = SceneObject::Create("o");
  o->AddComponent<AddsOnDestroy>();
  // Stands behind the adding component, so its own OnDestroy comes due after the list has grown.
  Ref<Tracer> after = Add(o, "after");
  Frames(1);
  trace.clear();
  Destroy(o);
  EXPECT_FALSE(after);
  EXPECT_THAT(trace, ElementsAre("after.OnDisable", "after.OnDestroy"));
  // Reads the object after Destroy but before the next frame. The four components added by the
  // hook must be marked destroyed too.
  for (auto& c : o->components()) EXPECT_TRUE(c->destroyed());
  Frames(1);
}

// Makes a new top-level object while its own is destroyed.
class SpawnsOnDestroy : public Behaviour {
 public:
  void OnDestroy() override { SceneObject::Create("late"); }
};

TEST_F(LifecycleTest, DestroyAllTakesEveryObjectAndKeepsWhatItsHooksMade) {
  auto* parent = SceneObject::Create("parent");
  std::vector<Ref<SceneObject>> kids;
  for (int i = 0; i < 3; ++i) kids.emplace_back(SceneObject::Create("kid", &parent->transform()));
  Ref<Tracer> tracer = Add(kids[1].get(), "kid");
  // Its hook creates "late" while DestroyAll is at work. That object must neither be swept up by
  // the same call nor get lost.
  SceneObject::Create("spawner")->AddComponent<SpawnsOnDestroy>();
  Frames(1);
  trace.clear();
  scene().DestroyAll();
  for (auto& k : kids) EXPECT_FALSE(k);
  EXPECT_THAT(trace, ElementsAre("kid.OnDisable", "kid.OnDestroy"));
  ASSERT_EQ(scene().roots().size(), 1u);
  EXPECT_EQ(scene().roots()[0]->name(), "late");
  EXPECT_EQ(scene().objectCount(), 1u);
  Frames(1);
  // Still there after a frame, so its survival was not just a delayed destruction.
  EXPECT_EQ(SceneObject::Find("late"), scene().roots()[0]);
}

TEST_F(LifecycleTest, ExceptionInHookIsOneErrorLineAndFrameGoesOn) {
  auto* o = SceneObject::Create("obj");
  Add(o, "a")->throwInUpdate = true;
  Add(o, "b");
  Frames(2);
  auto errors = log_.texts(LogLevel::Error);
  // One line for each of the two frames: a behaviour that throws is not switched off and updates
  // again in the next frame.
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_THAT(errors[0], ::testing::HasSubstr("boom"));
  // b sits behind the throwing component on the same object and still gets both updates.
  EXPECT_EQ(std::count(trace.begin(), trace.end(), "b.Update"), 2);
}

TEST_F(LifecycleTest, PerFrameListHoldsOnlyThoseWithTheHook) {
  auto* o = SceneObject::Create("a");
  o->AddComponent<Quiet>();
  Add(o, "t");
  Frames(1);
  // Quiet overrides no hook, so the Tracer alone is counted.
  EXPECT_EQ(engine().frameListSize(0), 1u);
}

TEST_F(LifecycleTest, GuiPassRunsEachFrameAndPauseReachesEnabledBehaviours) {
  auto* on = SceneObject::Create("on")->AddComponent<GuiAndPause>();
  auto* off = SceneObject::Create("off")->AddComponent<GuiAndPause>();
  off->SetEnabled(false);
  Frames(3);
  EXPECT_EQ(on->guiPasses, 3);
  EXPECT_EQ(off->guiPasses, 0);
  // Reaches the behaviours within the call; no frame runs before the results are checked.
  engine().application().NotifyPause(true);
  engine().application().NotifyPause(false);
  EXPECT_EQ(on->pauses, (std::vector<bool>{true, false}));
  EXPECT_TRUE(off->pauses.empty());
}

TEST_F(LifecycleTest, ReparentKeepsWorldPoseOrLocalPose) {
  auto* p = SceneObject::Create("p");
  p->transform().setPosition({10, 0, 0});
  p->transform().setEulerAngles({0, 90, 0});
  auto* c = SceneObject::Create("c");
  c->transform().setPosition({11, 0, 0});
  // Keeping the world pose changes the local one: the world offset (1,0,0) from the parent becomes
  // local (0,0,1) under its 90 degree turn.
  c->transform().SetParent(&p->transform(), true);
  EXPECT_NEAR(glm::distance(c->transform().position(), glm::vec3(11, 0, 0)), 0.0f, 1e-5f);
  EXPECT_EQ(p->transform().GetChild(0), &c->transform());
  // Detaching keeps the world pose as well, which leaves the child at (11,0,0) for the next step.
  c->transform().DetachFromParent();
  EXPECT_EQ(c->transform().parent(), nullptr);
  EXPECT_NEAR(glm::distance(c->transform().position(), glm::vec3(11, 0, 0)), 0.0f, 1e-5f);
  c->transform().SetParent(&p->transform(), false);
  // Local (11,0,0) kept under a parent at x=10 turned 90 degrees about y: (10,0,-11).
  EXPECT_NEAR(glm::distance(c->transform().position(), glm::vec3(10, 0, -11)), 0.0f, 1e-4f);
}

TEST_F(LifecycleTest, ObjectsSurviveSceneReplacementWhenMarked) {
  auto* keep = SceneObject::Create("keep");
  auto* lose = SceneObject::Create("lose");
  // Taken before the replacement, since lose may not be touched once its scene is gone.
  Ref<SceneObject> keepRef = keep, loseRef = lose;
  keep->DontDestroyOnLoad();
  engine().ReplaceActiveScene(std::make_unique<Scene>("next"));
  EXPECT_TRUE(keepRef);
  EXPECT_FALSE(loseRef);
  // The same object is found by name in the new scene, not a copy of it.
  EXPECT_EQ(SceneObject::Find("keep"), keep);
}

}  // namespace
}  // namespace hl
