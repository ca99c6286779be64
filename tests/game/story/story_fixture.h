/*
 * Builds the scene that the story tests share and keeps pointers to its parts, so that a test can
 * act on one component and read the effect on another. A derived test calls BuildHub first, adds
 * speakers and cameras as needed, and then runs a frame to start the managers. Everything is made
 * in code, with small animator controllers written inline, so no scene file is loaded.
 */
#pragma once
// A small gameplay hub built in code for the story components: the hub with a player who has
// a first-person controller, the HUD, the camera rig (brain, first-person camera, a gameplay
// virtual camera at priority 10), the dialogue box and a speaking character.
#include "game/characters/humanoid_behavior.h"
#include "game/core/game_manager.h"
#include "game/player/camera_manager.h"
#include "game/presentation/ui_manager.h"
#include "game/story/dialogue_manager.h"
#include "platform/anim/animation_controller.h"
#include "platform/anim/animator_controller_asset.h"
#include "platform/camera/camera.h"
#include "platform/camera/camera_brain.h"
#include "platform/camera/virtual_camera.h"
#include "platform/core/scene_object.h"
#include "platform/fpc/first_person_controller.h"
#include "platform/scene/assets.h"
#include "platform/ui/text.h"
#include "tests/platform/anim/anim_fixture.h"
#include "tests/testkit/testkit.h"

#include <string>
#include <vector>

namespace hl::test {

class StoryTest : public EngineTest {
 protected:
  // The asset database is shared by the whole process, so assets registered by one test would
  // otherwise be found by the next.
  ~StoryTest() override { AssetDatabase::Get().Clear(); }

  // Everything the story components reach through the managers' accessors; the hub's first
  // frame runs the init list.
  void BuildHub() {
    // All the managers sit on this one object; tests reach them through the pointers kept below.
    SceneObject* managers = SceneObject::Create("Managers");
    hub = managers->AddComponent<GameManager>();
    SceneObject* player = SceneObject::Create("Player");
    playerAnimator = player->AddComponent<AnimationController>();
    controller = player->AddComponent<FirstPersonController>();
    hub->Player = playerAnimator;
    hud = managers->AddComponent<UIManager>();

    SceneObject* main = SceneObject::Create("Main Camera");
    main->AddComponent<Camera>();
    brain = main->AddComponent<CameraBrain>();
    firstPerson = SceneObject::Create("FirstPersonCam");
    // No priority is set, so it keeps the component's default, below the 20 a conversation gives
    // its focus camera.
    gameplayCam = SceneObject::Create("Gameplay VCam")->AddComponent<VirtualCamera>();
    cameras = managers->AddComponent<CameraManager>();
    cameras->CameraBrain = brain;
    cameras->FirstPersonCam = firstPerson;

    dialogues = managers->AddComponent<DialogueManager>();
    nameLabel = SceneObject::Create("Name")->AddComponent<Text>();
    lineLabel = SceneObject::Create("Line")->AddComponent<Text>();
    box = SceneObject::Create("Box")->AddComponent<AnimationController>();
    // One state is enough, because tests read only the IsOpen parameter.
    box->controller = Controller("Box", R"({"parameters": [{"name": "IsOpen", "type": "bool"}],
        "layers": [{"name": "Base", "states": [{"name": "Closed"}]}]})");
    dialogues->nameText = nameLabel;
    dialogues->dialogueText = lineLabel;
    dialogues->DialogueBoxAnimator = box;
  }

  HumanoidBehavior* Speaker(const char* name) {
    SceneObject* o = SceneObject::Create(name);
    // The state names match the action names the tests perform, and "none" is the resting state.
    o->AddComponent<AnimationController>()->controller = Controller("Humanoid", R"({
      "parameters": [{"name": "Action", "type": "bool"}],
      "layers": [{"name": "Base", "defaultState": "none", "states": [
        {"name": "none"}, {"name": "Wave"}, {"name": "Talk"}]}]})");
    auto* h = o->AddComponent<HumanoidBehavior>();
    h->CharacterName = name;
    return h;
  }

  // Left active and unconfigured; a conversation or trigger changes it later.
  VirtualCamera* FocusCamera(const char* name) {
    return SceneObject::Create(name)->AddComponent<VirtualCamera>();
  }

  // Null until BuildHub has run. The scene objects hold these components, so a pointer is dead
  // once its object is destroyed.
  GameManager* hub = nullptr;
  AnimationController* playerAnimator = nullptr;
  FirstPersonController* controller = nullptr;
  UIManager* hud = nullptr;
  CameraBrain* brain = nullptr;
  SceneObject* firstPerson = nullptr;
  VirtualCamera* gameplayCam = nullptr;
  CameraManager* cameras = nullptr;
  DialogueManager* dialogues = nullptr;
  Text* nameLabel = nullptr;
  Text* lineLabel = nullptr;
  AnimationController* box = nullptr;
};

}  // namespace hl::test
