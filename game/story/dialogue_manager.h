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

#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace hl {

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
  std::deque<Dialogue> AllDialogues;
  bool isDialoging = false;
  Ref<VirtualCamera> Focus;
  Ref<hl::UIManager> UI;
  float filedOfView = 0.0f;
  bool defaultState = false;
  Ref<HumanoidBehavior> m_Character;
  // Kept after the conversation ends; replaced by the next StartDialogue.
  std::optional<Dialogues> currentDialogue;
  BlendDefinition BlendModeStart;
  BlendDefinition BlendModeEnd;

  void InitOnStart() { Init(); }

  void Init();
  void StartDialogue(const Dialogues& dialogues);
  void Dialoging(bool IsDialoging);
  void DisplayNextSentence();
  void EndDialogue();
  Routine TypeSentence(std::string sentence);
};

class DialogueTrigger : public Behaviour {
 public:
  Dialogues dialogues;

  // The focus camera stays off until its conversation opens.
  void Start() override;
  void TriggerDialogue();
};

}  // namespace hl
