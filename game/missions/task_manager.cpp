/*
 * Polls a counter each frame and switches two scene objects once the requirement is met.
 * CurrentProgress only counts and rewrites the label; the completion test is left to Update.
 */
#include "game/missions/task_manager.h"

#include "game/core/missing_reference.h"
#include "platform/core/registry.h"
#include "platform/core/scene_object.h"
#include "platform/ui/text.h"

#include <fmt/format.h>

namespace hl {

void TaskManager::Update() {
  // With both numbers at their default of 0 the test passes on the first frame.
  if (TaskDone < RequiredTask) return;
  SceneObject* task = Task.get();
  Text* items = Items.get();
  // One missing reference does not hold back the other: each is checked again before it is used
  // below.
  if ((!task || !items) && !reported_) {
    reported_ = true;
    ReportMissing(*this, "Update", !task ? "the Task object" : "the Items label");
  }
  if (task) task->SetActive(true);
  if (items) items->gameObject().SetActive(false);
}

void TaskManager::CurrentProgress() {
  // With 5 required, the third call makes the label read "Items Left: 2".
  TaskDone += 1;
  UpdateText();
}

void TaskManager::UpdateText() {
  if (Text* items = Items.get())
    items->setText(fmt::format("Items Left: {}", RequiredTask - TaskDone));
  else
    ReportMissing(*this, "UpdateText", "the Items label");
}

HL_REGISTER(TaskManager, Behaviour) {
  t.field("Task", &TaskManager::Task);
  t.field("TaskDone", &TaskManager::TaskDone);
  t.field("RequiredTask", &TaskManager::RequiredTask);
  t.field("Items", &TaskManager::Items);
  t.op("CurrentProgress", &TaskManager::CurrentProgress);
  t.op("UpdateText", &TaskManager::UpdateText);
}

}  // namespace hl
