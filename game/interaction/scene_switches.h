#pragma once
// One-line props for scene wiring: switch objects on and off, swap materials, forward an
// event, hand a countdown its EventSys, toggle a hint panel.
#include "platform/core/component.h"
#include "platform/render/material.h"
#include "platform/scene/asset.h"

#include <vector>

namespace hl {

class Renderer;
class SceneObject;
class Timer;

// Whenever enabled, every renderer on this object and its active descendants gets `newMat`
// in each of its material slots.
class ChangeMaterial : public Behaviour {
 public:
  Asset<Material> newMat;

  void OnEnable() override { ChangeMaterialParent(); }
  void ChangeMaterialParent();

 private:
  std::vector<Renderer*> renderers_;
};

class CityActivator : public Behaviour {
 public:
  Ref<SceneObject> city;
  void Start() override;
};

class OffGameobject : public Behaviour {
 public:
  Ref<SceneObject> offobj;
  void Offobj() { Set(false, "Offobj"); }
  void ONobj() { Set(true, "ONobj"); }

 private:
  void Set(bool active, const char* operation);
};

class OffOnObj : public Behaviour {
 public:
  Ref<SceneObject> off;
  Ref<SceneObject> onn;
  void Off();
  void Onn();
};

class EventinvokerAnim : public Behaviour {
 public:
  Ref<SceneObject> EventObject;
  void InvokeEvent();
};

// Points a seconds countdown at the EventSys on this object (none when it has none).
class Gameobjectteller : public Behaviour {
 public:
  Ref<Timer> timer;
  void Setter();
};

// Toggles by the panel's effective state, so a panel under a hidden parent is only ever shown.
class HintOpen : public Behaviour {
 public:
  Ref<SceneObject> panel;
  void HintButton();
};

}  // namespace hl
