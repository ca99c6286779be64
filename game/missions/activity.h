#pragma once
// One mission: deactivates itself when it wakes; each activation logs its start and fires
// its set-up list after a delay; completion and failure open the HUD's panels and fire lists.
#include "platform/core/component.h"
#include "platform/core/event_list.h"
#include "platform/core/routine.h"

#include <string>

namespace hl {

class UIManager;

class Activity : public Behaviour {
 public:
  int Cash = 100;
  std::string Time = "7:00 AM";
  float OnInitDelayTimer = 0.0f;
  EventList OnInit;
  EventList OnComplete;
  EventList OnFailed;
  Ref<UIManager> UI;

  void Awake() override;
  void OnEnable() override;

  void Init();
  void OnActivityInit();
  Routine OnActivityInitIEnumerator(float timer);
  void ActivityComplete(float delay);
  Routine OnComlpleteIEnumerator(float delay);
  void ActivityComplete();
  void ActivityFailed();
};

}  // namespace hl
