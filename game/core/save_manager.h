#pragma once
// Saved progress: the player's cash and the current activity, read from and written to the
// settings store at every access (no copies kept), and the on-screen cash labels.
#include "game/core/hub_manager.h"
#include "platform/ui/text.h"

#include <string>
#include <vector>

namespace hl {

class SaveManager : public HubManager<SaveManager> {
 public:
  std::vector<Ref<Text>> Cashtxt;

  int Activity() const;
  void Activity(int value);
  int Cash() const;
  // Adds `value` to the stored cash (saturating at the integer limits), then shows it.
  void Cash(int value);

  void Init();
  void UpdateCashText();
  void AddCash(int cash);
  bool HaveCash(int cost) const;
};

// Per-level unlock flags and the level last chosen, straight on the settings store.
class Util {
 public:
  Util() = delete;
  static int GetLevelStatus(int index);
  static void SetLevelStatus(int index, int val);
  static void SetCurrentlyActiveLevelIndex(int index);
  static int GetCurrentlyActiveLevelIndex();
};

}  // namespace hl
