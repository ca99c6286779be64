/*
 * Keeps progress in the settings store and shows the cash on the labels. Each getter reads the
 * store afresh, so it sees the last value written. A change of cash goes through the one-argument
 * Cash, which writes the new balance before the labels are refreshed from it.
 */
#include "game/core/save_manager.h"

#include "game/core/hub.h"
#include "platform/core/registry.h"
#include "platform/math/math.h"
#include "platform/settings/settings_store.h"

#include <fmt/format.h>

#include <algorithm>
#include <limits>

namespace hl {

int SaveManager::Activity() const { return Settings().GetInt("Activity", 0); }
void SaveManager::Activity(int value) { Settings().SetInt("Activity", value); }

int SaveManager::Cash() const { return Settings().GetInt("Cash", 0); }

void SaveManager::Cash(int value) {
  // The argument is a change, not a new balance: with 100 stored, 50 writes 150 and -30 writes 70.
  Settings().SetInt("Cash", SaturatingAdd(Cash(), value));
  UpdateCashText();
}

void SaveManager::Init() { UpdateCashText(); }

void SaveManager::UpdateCashText() {
  const std::string text = fmt::format("${}", Cash());
  for (auto& label : Cashtxt)
    if (Text* t = label.get()) t->setText(text);
}

void SaveManager::AddCash(int cash) { Cash(cash); }

// An exact match is enough: 100 covers a cost of 100. Nothing is deducted here.
bool SaveManager::HaveCash(int cost) const { return Cash() >= cost; }

int Util::GetLevelStatus(int index) { return Settings().GetInt(fmt::format("LevelStatus{}", index), 0); }
void Util::SetLevelStatus(int index, int val) { Settings().SetInt(fmt::format("LevelStatus{}", index), val); }
void Util::SetCurrentlyActiveLevelIndex(int index) { Settings().SetInt("CurrentActiveLevel", index); }
int Util::GetCurrentlyActiveLevelIndex() { return Settings().GetInt("CurrentActiveLevel", 0); }

HL_REGISTER(SaveManager, Behaviour) {
  t.field("InitFromGameManager", &SaveManager::InitFromGameManager);
  t.field("Cashtxt", &SaveManager::Cashtxt);
  t.op("Init", &SaveManager::Init);
  t.op("UpdateCashText", &SaveManager::UpdateCashText);
  t.op("AddCash", &SaveManager::AddCash);
  // Activity is overloaded, so the lambda picks the setter explicitly.
  t.opFn<int>("Activity", [](SaveManager& s, int v) { s.Activity(v); });
}

}  // namespace hl
