/*
 * Plays one conversation at a time. Both StartDialogue overloads choose where the record lives, a
 * private copy or the trigger itself, and go on to Begin, which copies the settings needed later,
 * opens the view and shows the first line. DisplayNextSentence then advances until the lines run
 * out and EndDialogue closes up. Events can start another conversation from inside these calls, so
 * local shared pointers keep a copied record alive while it is in use, and typing routines check
 * the conversation number before touching text.
 */
#include "game/story/dialogue_manager.h"

#include "game/player/camera_manager.h"
#include "game/presentation/ui_manager.h"
#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/core/scene_object.h"
#include "platform/core/struct_codec.h"

namespace hl {
namespace {

const int kIsOpen = AnimationController::StringToHash("IsOpen");
constexpr int kDialoguePriority = 20;  // above a camera focus (11 by default)

// One table serves Schema, Read and Write, so the three agree on the members; a new field of the
// struct is saved and loaded only once it is listed here. Built on first use.
const std::vector<detail::StructMember<Dialogue>>& DialogueMembers() {
  static const std::vector<detail::StructMember<Dialogue>> m = {
      detail::Member("sentences", &Dialogue::sentences),
      detail::Member("Actions", &Dialogue::Actions),
      detail::Member("TriggerEvents", &Dialogue::TriggerEvents),
  };
  return m;
}

const std::vector<detail::StructMember<Dialogues>>& DialoguesMembers() {
  static const std::vector<detail::StructMember<Dialogues>> m = {
      detail::Member("Human", &Dialogues::Human),
      detail::Member("AtEndDefaultState", &Dialogues::AtEndDefaultState),
      detail::Member("dialogue", &Dialogues::dialogue),
      detail::Member("DialogueEndEvent", &Dialogues::DialogueEndEvent),
      detail::Member("Focus", &Dialogues::Focus),
      detail::Member("FiledOfview", &Dialogues::FiledOfview),
      detail::Member("BlendModeStart", &Dialogues::BlendModeStart),
      detail::Member("BlendModeEnd", &Dialogues::BlendModeEnd),
  };
  return m;
}

// Bytes of the UTF-8 sequence at `i` and the UTF-16 units it stands for. A stray byte counts
// as one unit of its own.
std::pair<size_t, int> NextCodePoint(const std::string& s, size_t i) {
  // The high bits of the lead byte give the length: 0xE2 >> 4 is 0xE, so three bytes and one unit;
  // 0xF0 >> 3 is 0x1E, so four bytes and two units.
  const auto lead = static_cast<unsigned char>(s[i]);
  size_t len = lead < 0x80           ? 1
               : (lead >> 5) == 0x6  ? 2
               : (lead >> 4) == 0xE  ? 3
               : (lead >> 3) == 0x1E ? 4
                                     : 1;
  // A sequence cut off by the end of the string counts as a stray byte, which also keeps the loop
  // below inside the string.
  if (i + len > s.size()) len = 1;
  // A byte that is not a continuation (10xxxxxx) drops the length to 1, which ends the loop too.
  for (size_t k = 1; k < len; ++k)
    if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) len = 1;
  return {len, len == 4 ? 2 : 1};
}

}  // namespace

Json FieldCodec<Dialogue>::Schema() { return detail::StructSchema(DialogueMembers()); }
void FieldCodec<Dialogue>::Read(const Json& j, Dialogue& out, FieldContext& ctx) {
  detail::ReadStruct(j, out, ctx, DialogueMembers());
}
Json FieldCodec<Dialogue>::Write(const Dialogue& d) { return detail::WriteStruct(d, DialogueMembers()); }

Json FieldCodec<Dialogues>::Schema() { return detail::StructSchema(DialoguesMembers()); }
void FieldCodec<Dialogues>::Read(const Json& j, Dialogues& out, FieldContext& ctx) {
  detail::ReadStruct(j, out, ctx, DialoguesMembers());
}
Json FieldCodec<Dialogues>::Write(const Dialogues& d) { return detail::WriteStruct(d, DialoguesMembers()); }

// Missing parts are logged here once and then skipped wherever they are used, so a conversation
// still runs without them.
void DialogueManager::Init() {
  UI = UIManager::Instance();
  const std::string& where = gameObject().path();
  if (!nameText) LogErrorf("DialogueManager on '{}' has no nameText", where);
  if (!dialogueText) LogErrorf("DialogueManager on '{}' has no dialogueText", where);
  if (!DialogueBoxAnimator) LogErrorf("DialogueManager on '{}' has no DialogueBoxAnimator", where);
}

void DialogueManager::StartDialogue(const Dialogues& dialogues) {
  if (!dialogues.Focus) {
    LogError("There is No Focus For Dialogue");
    return;
  }
  // The copy is finished before the previous record is released, so the argument may even belong
  // to that record.
  copied_ = std::make_shared<const Dialogues>(dialogues);
  trigger_ = nullptr;
  fromTrigger_ = false;
  Begin(*copied_);
}

void DialogueManager::StartDialogue(DialogueTrigger& trigger) {
  if (!trigger.dialogues.Focus) {
    LogError("There is No Focus For Dialogue");
    return;
  }
  auto keep = std::move(copied_);  // its events may be what started this one
  trigger_ = &trigger;
  fromTrigger_ = true;
  Begin(trigger.dialogues);
}

// Null when nothing was started or the trigger is gone. The separate flag is needed because a
// destroyed trigger would otherwise look like a copied conversation.
const Dialogues* DialogueManager::current() const {
  if (!fromTrigger_) return copied_.get();
  DialogueTrigger* t = trigger_.get();
  return t ? &t->dialogues : nullptr;
}

// The conversation number guards against a routine left from an earlier start reading the same
// line index in a newer record.
const std::string* DialogueManager::LineText(uint64_t conversation, size_t line) const {
  const Dialogues* d = conversation == conversation_ ? current() : nullptr;
  return d && line < d->dialogue.size() ? &d->dialogue[line].sentences : nullptr;
}

void DialogueManager::Begin(const Dialogues& dialogues) {
  CameraManager* cameras = CameraManager::Instance();
  if (!cameras)
    LogErrorf("DialogueManager on '{}': no CameraManager to hand the view over", gameObject().path());
  if (cameras)
    if (SceneObject* fp = cameras->FirstPersonCam.get()) fp->SetActive(false);
  started_ = true;
  // From here on, typing routines of the previous conversation find no text and stop.
  ++conversation_;
  nextLine_ = 0;
  // Copied into the manager so that EndDialogue can still close the view and restore the character
  // after the trigger has been destroyed.
  BlendModeStart = dialogues.BlendModeStart;
  BlendModeEnd = dialogues.BlendModeEnd;
  m_Character = dialogues.Human;
  Focus = dialogues.Focus;
  filedOfView = dialogues.FiledOfview;
  defaultState = dialogues.AtEndDefaultState;
  // Reads Focus and filedOfView, so it must follow their assignment.
  Dialoging(true);
  if (Text* name = nameText.get()) {
    if (HumanoidBehavior* human = m_Character.get()) {
      name->setText(human->CharacterName);
    } else {
      name->setText("");
      LogErrorf("DialogueManager on '{}': the conversation has no Human to name", gameObject().path());
    }
  }
  if (cameras)
    if (CameraBrain* brain = cameras->CameraBrain.get()) brain->defaultBlend = BlendModeStart;
  DisplayNextSentence();
}

// Opens and closes with the same steps: camera, HUD focus and box follow the one flag. Closing
// drops the priority to 0 as well as switching the camera off.
void DialogueManager::Dialoging(bool IsDialoging) {
  isDialoging = IsDialoging;
  if (VirtualCamera* cam = Focus.get()) {
    cam->fieldOfView = filedOfView;
    cam->gameObject().SetActive(IsDialoging);
    cam->priority = IsDialoging ? kDialoguePriority : 0;
  }
  if (UIManager* ui = UI.get()) ui->Focus(IsDialoging);
  if (AnimationController* box = DialogueBoxAnimator.get()) box->SetBool(kIsOpen, IsDialoging);
}

void DialogueManager::DisplayNextSentence() {
  if (!started_) return;      // no conversation was ever started
  const auto keep = copied_;  // the line's events may start another conversation
  const Dialogues* d = current();
  // A record that has vanished is treated like one that has run out. With two lines, Begin shows
  // the first, one advance shows the second and the next advance ends the conversation.
  if (!d || nextLine_ >= d->dialogue.size()) {
    if (defaultState)
      if (HumanoidBehavior* human = m_Character.get()) human->SetDefaultState();
    EndDialogue();
    return;
  }
  // Stops the typing of the previous line, which may be unfinished, before two routines can write
  // to the same label.
  StopAllRoutines();
  // Moved on before the action and events run, so an event that advances the dialogue gets the
  // following line, not this one again.
  const size_t index = nextLine_++;
  const Dialogue& line = d->dialogue[index];
  StartRoutine(TypeSentence(index));
  if (ActionTrigger* action = line.Actions.get()) action->SetAction();
  line.TriggerEvents.Invoke();
}

void DialogueManager::EndDialogue() {
  CameraManager* cameras = CameraManager::Instance();
  // The end blend must be in place before Dialoging(false) gives the view away.
  if (cameras)
    if (CameraBrain* brain = cameras->CameraBrain.get()) brain->defaultBlend = BlendModeEnd;
  Dialoging(false);
  if (cameras)
    if (SceneObject* fp = cameras->FirstPersonCam.get()) fp->SetActive(true);
  const auto keep = copied_;  // an end handler may start another conversation
  if (const Dialogues* d = current()) d->DialogueEndEvent.Invoke();
}

// Shows a growing prefix of the sentence. The position counts bytes but moves by whole sequences,
// so the label never receives half a character: "hé" appears as one byte, then as three, over two
// frames.
Routine DialogueManager::TypeSentence(size_t line) {
  const uint64_t conversation = conversation_;
  Text* label = dialogueText.get();
  if (label) label->setText("");
  // The line is looked up again after every wait: by then its record may be gone.
  for (size_t i = 0;;) {
    const std::string* sentence = LineText(conversation, line);
    if (!sentence || i >= sentence->size()) co_return;
    auto [bytes, units] = NextCodePoint(*sentence, i);
    // The first half of a surrogate pair has nothing to show yet; it still takes its frame.
    if (units == 2) {
      co_await NextFrame{};
      // The pointer from before the wait may dangle by now, so it is fetched anew.
      if (!(sentence = LineText(conversation, line))) co_return;
    }
    i += bytes;
    if ((label = dialogueText.get())) label->setText(std::string_view(*sentence).substr(0, i));
    co_await NextFrame{};
  }
}

void DialogueTrigger::Start() {
  if (VirtualCamera* cam = dialogues.Focus.get()) cam->gameObject().SetActive(false);
}

void DialogueTrigger::TriggerDialogue() {
  // The trigger passes itself, so its record is played in place.
  if (DialogueManager* m = DialogueManager::Instance())
    m->StartDialogue(*this);
  else
    LogErrorf("DialogueTrigger on '{}': no DialogueManager in the scene", gameObject().path());
}

HL_REGISTER(DialogueManager, Behaviour) {
  t.field("InitFromGameManager", &DialogueManager::InitFromGameManager);
  t.field("nameText", &DialogueManager::nameText);
  t.field("dialogueText", &DialogueManager::dialogueText);
  t.field("DialogueBoxAnimator", &DialogueManager::DialogueBoxAnimator);
  t.op("Dialoging", &DialogueManager::Dialoging);
  t.op("DisplayNextSentence", &DialogueManager::DisplayNextSentence);
  t.op("EndDialogue", &DialogueManager::EndDialogue);
}

HL_REGISTER(DialogueTrigger, Behaviour) {
  // Saved and loaded through the FieldCodec<Dialogues> defined above.
  t.field("dialogues", &DialogueTrigger::dialogues);
  t.op("TriggerDialogue", &DialogueTrigger::TriggerDialogue);
}

}  // namespace hl
