// Start-up through the hub: managers initialise from the init list in the order they woke;
// a cleared InitFromGameManager keeps a manager out; one woken after the hub started is
// never initialised from it.
#include "game/core/game_manager.h"
#include "game/core/hub.h"
#include "game/core/save_manager.h"
#include "game/missions/activity_manager.h"
#include "game/presentation/ui_manager.h"
#include "platform/app/application.h"
#include "platform/ui/text.h"
#include "tests/testkit/testkit.h"

#include <gmock/gmock.h>

namespace hl {
namespace {

std::vector<std::string> g_inits;

// A manager following the same convention as the game's managers.
class ProbeManager : public Behaviour {
 public:
  bool InitFromGameManager = true;
  void Awake() override { JoinInitList(this); }
  void Init() { g_inits.push_back(gameObject().name()); }
};

class HubStartupTest : public test::EngineTest {
 protected:
  HubStartupTest() { g_inits.clear(); }
  void Build(Scene& s, const char* name, bool fromHub = true) {
    auto* o = s.CreateObject(name);
    o->AddComponent<ProbeManager>()->InitFromGameManager = fromHub;
  }
};

TEST_F(HubStartupTest, InitListRunsOnceInWakeOrderAtHubStart) {
  auto s = std::make_unique<Scene>("s");
  Build(*s, "first");
  Build(*s, "cleared", false);
  s->CreateObject("hub")->AddComponent<GameManager>();  // woken after two managers: it need not be first
  Build(*s, "last");
  engine().ReplaceActiveScene(std::move(s));
  EXPECT_TRUE(g_inits.empty());  // nothing before the hub starts
  Frames(3);
  EXPECT_THAT(g_inits, ::testing::ElementsAre("first", "last"));
  EXPECT_EQ(GameManager::Instance()->m_InitAllBehavior.size(), 2u);
  EXPECT_EQ(engine().application().targetFrameRate(), 60);

  // A manager woken once the hub has started joins a list that already ran.
  Build(scene(), "late");
  Frames(2);
  EXPECT_THAT(g_inits, ::testing::ElementsAre("first", "last"));
}

TEST_F(HubStartupTest, ClearedSaveAndActivityManagersAreNeverInitialised) {
  auto s = std::make_unique<Scene>("s");
  auto* hub = s->CreateObject("hub");
  hub->AddComponent<GameManager>();
  auto* save = hub->AddComponent<SaveManager>();
  save->InitFromGameManager = false;
  auto* label = s->CreateObject("label")->AddComponent<Text>();
  label->setText("untouched");
  save->Cashtxt = {label};
  auto* chain = hub->AddComponent<ActivityManager>();
  chain->InitFromGameManager = false;
  engine().ReplaceActiveScene(std::move(s));
  Frames(2);
  EXPECT_EQ(label->text(), "untouched");
  EXPECT_FALSE(chain->saveManager);
  EXPECT_TRUE(GameManager::Instance()->m_InitAllBehavior.empty());
}

TEST_F(HubStartupTest, InstanceAccessorFindsCachesAndForgetsDestroyedOnes) {
  EXPECT_EQ(UIManager::Instance(), nullptr);  // never creates one
  auto* first = SceneObject::Create("a")->AddComponent<UIManager>();
  auto* second = SceneObject::Create("b")->AddComponent<UIManager>();
  EXPECT_EQ(UIManager::Instance(), first);  // the second neither cached nor removed
  Destroy(&first->gameObject());
  EXPECT_EQ(UIManager::Instance(), second);
}

TEST_F(HubStartupTest, AnAbsenceFoundBeforeASceneReplacementIsNotKept) {
  auto next = std::make_unique<Scene>("Next");
  auto* manager = next->CreateObject("ui")->AddComponent<UIManager>();
  EXPECT_EQ(UIManager::Instance(), nullptr);  // built, not yet the active scene
  EXPECT_EQ(UIManager::Instance(), nullptr);
  engine().ReplaceActiveScene(std::move(next));
  EXPECT_EQ(UIManager::Instance(), manager);
}

}  // namespace
}  // namespace hl
