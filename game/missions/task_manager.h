#pragma once
// Counts collected items towards a required number, keeps the "Items Left: " label up to date
// and, every frame once the count is reached, shows `Task` and hides the label.
#include "platform/core/component.h"

namespace hl {

class SceneObject;
class Text;

class TaskManager : public Behaviour {
 public:
  Ref<SceneObject> Task;
  int TaskDone = 0;
  int RequiredTask = 0;
  Ref<Text> Items;

  void Update() override;
  void CurrentProgress();
  void UpdateText();

 private:
  bool reported_ = false;  // a missing reference is told once, not every frame
};

}  // namespace hl
