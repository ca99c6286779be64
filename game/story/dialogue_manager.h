#pragma once
// Conversations with one character: the view blends to the record's focus camera, the box
// opens with the speaker's name, and each line is typed out one UTF-16 unit per frame. Each
// advance shows the next line (starting its action and events as typing begins); advancing
// past the last line closes the box, blends back, returns control and fires the end event.
#include "game/characters/humanoid_behavior.h"
#include "game/core/hub_manager.h"
#include "platform/anim/animation_controller.h"
#include "platform/camera/blend.h"
#include "platform/camera/virtual_camera.h"
#include "platform/core/component.h"
#include "platform/core/event_list.h"
#include "platform/core/field_codec.h"
#include "platform/core/routine.h"
#include "platform/ui/text.h"

#include <memory>
#include <string>
#include <vector>

namespace hl {

class DialogueTrigger;
class UIManager;

// One line of a conversation.
struct Dialogue {
  std::string sentences;
  Ref<ActionTrigger> Actions;
  EventList TriggerEvents;
};

// One conversation.
struct Dialogues {
  Ref<HumanoidBehavior> Human;
  bool AtEndDefaultState = true;
  std::vector<Dialogue> dialogue;
  EventList DialogueEndEvent;
  Ref<VirtualCamera> Focus;  // required
  float FiledOfview = 22.0f;
  BlendDefinition BlendModeStart;
  BlendDefinition BlendModeEnd;
};

template <>
struct FieldCodec<Dialogue> {
  static Json Schema();
  static void Read(const Json& j, Dialogue& out, FieldContext& ctx);
  static Json Write(const Dialogue& d);
};
template <>
struct FieldCodec<Dialogues> {
  static Json Schema();
  static void Read(const Json& j, Dialogues& out, FieldContext& ctx);
  static Json Write(const Dialogues& d);
};

class DialogueManager : public HubManager<DialogueManager> {
 public:
  Ref<Text> nameText;
  Ref<Text> dialogueText;
  Ref<AnimationController> DialogueBoxAnimator;
  bool isDialoging = false;
  Ref<VirtualCamera> Focus;
  Ref<hl::UIManager> UI;
  float filedOfView = 0.0f;
  bool defaultState = false;
  Ref<HumanoidBehavior> m_Character;
  BlendDefinition BlendModeStart;
  BlendDefinition BlendModeEnd;

  void InitOnStart() { Init(); }

  void Init();
  // Plays a copy of the record (for code that builds one).
  void StartDialogue(const Dialogues& dialogues);
  // Plays the trigger's own record, copying nothing; a trigger destroyed meanwhile ends it.
  void StartDialogue(DialogueTrigger& trigger);
  void Dialoging(bool IsDialoging);
  void DisplayNextSentence();
  void EndDialogue();

 private:
  void Begin(const Dialogues& dialogues);
  // The conversation being played: kept after it ends, replaced by the next start.
  const Dialogues* current() const;
  // The text of a line of `conversation`, or null once another has started or its record is gone.
  const std::string* LineText(uint64_t conversation, size_t line) const;
  Routine TypeSentence(size_t line);

  std::shared_ptr<const Dialogues> copied_;  // a started copy; held by whoever runs its events
  Ref<DialogueTrigger> trigger_;
  bool fromTrigger_ = false;
  bool started_ = false;
  size_t nextLine_ = 0;
  uint64_t conversation_ = 0;  // counts starts
};

class DialogueTrigger : public Behaviour {
 public:
  Dialogues dialogues;

  // The focus camera stays off until its conversation opens.
  void Start() override;
  void TriggerDialogue();
};

}  // namespace hl
