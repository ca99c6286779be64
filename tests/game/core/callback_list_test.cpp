// The hub's lists: snapshot runs, one entry after enable/disable/enable, duplicates, removal
// of the last-added equal entry, a failing callback ending only that run, and participants and
// hubs freed in either order.
#include "game/core/game_manager.h"
#include "game/core/hub.h"
#include "tests/testkit/testkit.h"

#include <gmock/gmock.h>

#include <algorithm>

namespace hl {
namespace {

// Checks the order and number of tick callbacks by having small participants write their labels
// into one shared vector. A participant joins the hub's tick list when enabled and leaves it when
// disabled, and its flags make it change the list or throw from inside its own tick. Tests set
// those flags, advance frames, then compare the recorded labels and the entry counts. The vector
// gathers labels over several frames, so an expected sequence covers all frames since it was last
// cleared.
std::vector<std::string> g_calls;

class Ticker : public Behaviour, public IUpdateOptimizer {
 public:
  std::string label = "t";
  bool removeSelf = false;
  bool addOther = false;
  bool removeOther = false;
  bool fail = false;
  // When set, disabling leaves the entries in the list, so only the freeing of the object can take
  // them out.
  bool stayWhenDisabled = false;
  Ticker* other = nullptr;
  void OnEnable() override { AddUpdate(); }
  void OnDisable() override {
    if (!stayWhenDisabled) RemoveUpdate();
  }
  void AddUpdate() override { AddToTickList(this); }
  void RemoveUpdate() override { RemoveFromTickList(this); }
  void TickUpdate() override {
    // Recorded before the throw below, so a failing call still shows up in the sequence.
    g_calls.push_back(label);
    if (fail) throw std::runtime_error("tick failed");
    if (removeSelf) RemoveUpdate();
    if (addOther && other) {
      other->AddUpdate();
      // Cleared after one use; otherwise each later tick would add another duplicate entry.
      addOther = false;
    }
    if (removeOther && other) {
      other->RemoveUpdate();
      removeOther = false;
    }
  }
};

class TickListTest : public test::EngineTest {
 protected:
  TickListTest() {
    // The vector is global and would otherwise carry labels over from the previous test.
    g_calls.clear();
    hub = SceneObject::Create("hub")->AddComponent<GameManager>();
  }
  Ticker* Make(const char* label) {
    auto* o = SceneObject::Create(label);
    // Inactive while the component is added, so OnEnable and the joining it does wait for
    // SetActive(true), when the label is already set.
    o->SetActive(false);
    auto* t = o->AddComponent<Ticker>();
    t->label = label;
    o->SetActive(true);
    return t;
  }
  // A newly made callback for the same object and method compares equal to the listed one, so
  // duplicates are counted too.
  size_t Entries(Ticker* t) { return hub->m_TickUpdate.Count(MakeCallback<&Ticker::TickUpdate>(t)); }
  GameManager* hub;
};

using ::testing::ElementsAre;

TEST_F(TickListTest, EnableDisableEnableLeavesOneEntryAndDuplicatesRunTwice) {
  Ticker* a = Make("a");
  a->SetEnabled(false);
  a->SetEnabled(true);
  EXPECT_EQ(Entries(a), 1u);
  a->AddUpdate();
  Frames(1);
  EXPECT_THAT(g_calls, ElementsAre("a", "a"));
}

TEST_F(TickListTest, RemovingTakesTheLastAddedEqualEntry) {
  Ticker* a = Make("a");
  Ticker* b = Make("b");
  a->AddUpdate();  // list: a, b, a
  // Taking the first equal entry instead would leave b, a and fail the order check below.
  a->RemoveUpdate();
  Frames(1);
  EXPECT_THAT(g_calls, ElementsAre("a", "b"));
  b->RemoveUpdate();
  b->RemoveUpdate();  // not in the list: nothing changes
  EXPECT_EQ(hub->m_TickUpdate.size(), 1u);
}

TEST_F(TickListTest, RunGoesOverTheListAsItStoodWhenItBegan) {
  Ticker* a = Make("a");
  Ticker* b = Make("b");
  b->SetEnabled(false);
  a->removeSelf = true;  // still called in this run only
  a->addOther = true;    // b joins for the next run
  a->other = b;
  Frames(1);
  EXPECT_THAT(g_calls, ElementsAre("a"));
  Frames(1);
  EXPECT_THAT(g_calls, ElementsAre("a", "b"));
}

TEST_F(TickListTest, EntryRemovedByAnEarlierCallbackStillRunsInThatRunOnly) {
  Ticker* a = Make("a");
  Ticker* b = Make("b");
  a->removeOther = true;
  a->other = b;
  Frames(2);
  EXPECT_THAT(g_calls, ElementsAre("a", "b", "a"));
}

TEST_F(TickListTest, ManyRemovalsInAddedOrderKeepTheSurvivorsInOrderWithTheirCounts) {
  std::vector<Ticker*> all;
  for (int i = 0; i < 200; ++i) all.push_back(Make(i % 2 ? "odd" : "even"));
  Ticker* last = all.back();
  last->AddUpdate();  // twice in the list
  // Indices 7, 57, 107 and 157 stay, all odd; with the two entries of the last ticker that makes
  // 6.
  for (size_t i = 0; i + 1 < all.size(); ++i)
    if (i % 50 != 7) all[i]->SetEnabled(false);
  EXPECT_EQ(hub->m_TickUpdate.size(), 6u);
  EXPECT_EQ(Entries(last), 2u);
  Frames(1);
  EXPECT_THAT(g_calls, ElementsAre("odd", "odd", "odd", "odd", "odd", "odd"));
  last->RemoveUpdate();
  all[7]->SetEnabled(false);
  EXPECT_EQ(Entries(last), 1u);
  EXPECT_EQ(Entries(all[7]), 0u);
  EXPECT_EQ(hub->m_TickUpdate.size(), 4u);
}

TEST_F(TickListTest, JoiningAfterManyLeavesKeepsEachParticipantsEntries) {
  std::vector<Ticker*> kept;
  for (int i = 0; i < 100; ++i) {
    Ticker* t = Make(i % 5 ? "gone" : "kept");
    t->AddUpdate();  // twice each
    if (i % 5 == 0) {
      kept.push_back(t);
    } else {
      // Disabling takes out one of the two entries, and the explicit removal takes the other.
      t->SetEnabled(false);
      t->RemoveUpdate();
    }
  }
  Make("late");  // joining now packs the list
  for (Ticker* t : kept) {
    EXPECT_EQ(Entries(t), 2u);
    t->RemoveUpdate();
  }
  Frames(1);
  // 20 kept tickers with one entry left each, plus "late".
  EXPECT_EQ(g_calls.size(), 21u);
  EXPECT_EQ(std::count(g_calls.begin(), g_calls.end(), "kept"), 20);
  for (Ticker* t : kept) t->RemoveUpdate();
  g_calls.clear();
  Frames(1);
  EXPECT_THAT(g_calls, ElementsAre("late"));
}

TEST_F(TickListTest, ParticipantFreedWhileListedLeavesTheList) {
  Ticker* a = Make("a");
  Ticker* b = Make("b");
  a->stayWhenDisabled = true;
  // Two entries for a, so freeing it has to clear both.
  a->AddUpdate();
  Destroy(&a->gameObject());
  Frames(1);  // skipped while destroyed, then freed
  EXPECT_EQ(hub->m_TickUpdate.size(), 1u);
  Frames(1);
  EXPECT_THAT(g_calls, ElementsAre("b", "b"));
  EXPECT_EQ(Entries(b), 1u);
}

TEST_F(TickListTest, ParticipantsOutliveTheirHubAndJoinTheNextOne) {
  Ticker* a = Make("a");
  a->AddUpdate();
  Destroy(&hub->gameObject());
  Frames(1);  // the hub and its lists are freed; a still holds its place
  hub = SceneObject::Create("hub 2")->AddComponent<GameManager>();
  // Leaving a list that a never joined must not disturb the new hub; its two old entries are not
  // carried over, so one call follows.
  a->SetEnabled(false);
  a->SetEnabled(true);
  Frames(1);
  EXPECT_THAT(g_calls, ElementsAre("a"));
  EXPECT_EQ(Entries(a), 1u);
  Destroy(&a->gameObject());
  Frames(1);
  EXPECT_TRUE(hub->m_TickUpdate.empty());
}

TEST_F(TickListTest, FailingCallbackEndsTheRunAndTheNextRunStartsOver) {
  Ticker* a = Make("a");
  Make("b");
  a->fail = true;
  Frames(2);
  // The label b is absent because a throws first in both frames, and each throw logs one error.
  EXPECT_THAT(g_calls, ElementsAre("a", "a"));
  EXPECT_EQ(log_.Count(LogLevel::Error), 2u);
}

TEST_F(TickListTest, WithoutAHubAddingAndRemovingDoNothing) {
  Destroy(&hub->gameObject());
  Frames(1);
  Ticker* a = Make("a");
  a->RemoveUpdate();
  Frames(1);
  EXPECT_TRUE(g_calls.empty());
  EXPECT_EQ(log_.Count(LogLevel::Error), 0u);
}

}  // namespace
}  // namespace hl
