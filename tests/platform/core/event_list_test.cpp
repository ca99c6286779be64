// Event lists: absent vs empty, scene calls before listeners, remove-all keeps scene calls,
// constant arguments reach the bound operation.
#include "platform/core/event_list.h"
#include "platform/core/registry.h"
#include "tests/testkit/testkit.h"

#include <gmock/gmock.h>

namespace hl {
namespace {

// Runs EventList against a component that logs each operation it receives as a line of text.
// Receiver's methods are registered by name, the fixture looks those names up, and tests bind the
// results with AddCall beside plain lambda listeners. After Invoke, the order of the log is the
// order of the calls. The last test uses no list and checks the registry's records directly.
class Receiver : public Behaviour {
 public:
  std::vector<std::string> got;
  void Ping() { got.push_back("ping"); }
  void Int(int v) { got.push_back("int " + std::to_string(v)); }
  void Text(const std::string& s) { got.push_back("text " + s); }
  void Move(Transform* t) { got.push_back(t ? "transform " + t->gameObject().name() : "null"); }
};

}  // namespace
}  // namespace hl

using hl::Receiver;
HL_REGISTER(Receiver, hl::Behaviour) {
  t.op("Ping", &Receiver::Ping);
  t.op("Int", &Receiver::Int);
  t.op("Text", &Receiver::Text);
  t.op("Move", &Receiver::Move);
}

namespace hl {
namespace {

using ::testing::ElementsAre;

class EventListTest : public test::EngineTest {
 protected:
  const OperationInfo* Op(const char* name) {
    return Registry::Get().Find("Receiver")->FindOperations(name).at(0);
  }
  // Initialised after the base fixture is constructed, so objects can already be created here.
  Receiver* r = SceneObject::Create("r")->AddComponent<Receiver>();
};

TEST_F(EventListTest, AbsentListDoesNothingAndEmptyListIsPresent) {
  EventList absent;
  EXPECT_FALSE(absent.present());
  absent.Invoke();
  EventList empty;
  empty.setPresent(true);
  EXPECT_TRUE(empty.present());
  empty.Invoke();
}

TEST_F(EventListTest, SceneCallsRunBeforeListenersAndRemoveAllKeepsThem) {
  EventList list;
  // Added first on purpose: its last place in the log shows that the kind of entry, not the order
  // of adding, decides.
  list.AddListener([&] { r->got.push_back("listener"); });
  list.AddCall({r, Op("Ping"), {}});
  list.AddCall({r, Op("Int"), ArgValue(7)});
  list.AddCall({r, Op("Text"), ArgValue(std::string("hi"))});
  auto* target = SceneObject::Create("marker");
  // Passed as a Ref<Object>, while Move takes a Transform*, so the argument has to reach the
  // operation as its own parameter type.
  list.AddCall({r, Op("Move"), ArgValue(Ref<Object>(&target->transform()))});
  list.Invoke();
  EXPECT_THAT(r->got, ElementsAre("ping", "int 7", "text hi", "transform marker", "listener"));
  r->got.clear();
  list.RemoveAllListeners();
  list.Invoke();
  EXPECT_THAT(r->got, ElementsAre("ping", "int 7", "text hi", "transform marker"));
}

TEST_F(EventListTest, CallsOnDestroyedTargetsAreSkipped) {
  EventList list;
  auto* other = SceneObject::Create("o")->AddComponent<Receiver>();
  list.AddCall({other, Op("Ping"), {}});
  list.AddCall({r, Op("Ping"), {}});
  // The dead call stands first in the list, so the expected "ping" also shows that skipping it
  // does not end the run.
  Destroy(&other->gameObject());
  list.Invoke();
  EXPECT_THAT(r->got, ElementsAre("ping"));
}

// Listeners changed by a listener while the list runs: removed ones are not called (the
// running one may remove itself), added ones wait for the next run, and the count is right
// at once.
TEST_F(EventListTest, ListenersChangedDuringARunTakeEffectAsTheRunEnds) {
  EventList list;
  std::vector<std::string> got;
  EventList::ListenerId second = 0, self = 0;
  list.AddListener([&] {
    got.push_back("first");
    // The nested run gets here again with second already removed, so removing an unknown id must
    // be harmless.
    list.RemoveListener(second);
    list.AddListener([&] { got.push_back("added"); });
    // Outer run: first, self and one added make 3. Nested run: self is gone and a second one was
    // added, again 3.
    EXPECT_EQ(list.listenerCount(), 3u);
  });
  second = list.AddListener([&] { got.push_back("second"); });
  self = list.AddListener([&] {
    got.push_back("self");
    list.RemoveListener(self);
    // self must be removed before this call, or the nested run would call it again without end.
    list.Invoke();  // a nested run sees the same slots
  });
  list.Invoke();
  EXPECT_THAT(got, ElementsAre("first", "self", "first"));
  EXPECT_EQ(list.listenerCount(), 3u);  // first, and the two it added
  got.clear();
  list.RemoveAllListeners();
  list.AddListener([&] {
    got.push_back("clear");
    // The lambda uses its captures after removing itself, so the callable has to outlive its
    // removal. "only" is added during the first run and is first called by the second.
    list.RemoveAllListeners();
    list.AddListener([&] { got.push_back("only"); });
  });
  list.AddListener([&] { got.push_back("cleared"); });
  list.Invoke();
  list.Invoke();
  EXPECT_THAT(got, ElementsAre("clear", "only"));
  EXPECT_EQ(list.listenerCount(), 1u);
}

TEST_F(EventListTest, PlatformOperationsAreRegistered) {
  const TypeInfo* obj = Registry::Get().Find("SceneObject");
  ASSERT_NE(obj, nullptr);
  auto ops = obj->FindOperations("SetActive");
  ASSERT_EQ(ops.size(), 1u);
  EXPECT_EQ(ops[0]->arg, ArgKind::Bool);
  ops[0]->invoke(r->gameObject(), ArgValue(false));
  EXPECT_FALSE(r->gameObject().activeSelf());
  const TypeInfo* recv = Registry::Get().Find("Receiver");
  EXPECT_EQ(recv->FindOperations("SetEnabled").size(), 1u);  // inherited from Behaviour
  EXPECT_EQ(recv->FindOperations("Destroy").size(), 1u);     // inherited from Component
  EXPECT_TRUE(recv->factory);
  EXPECT_FALSE(Registry::Get().Find("Transform")->factory);
}

}  // namespace
}  // namespace hl
