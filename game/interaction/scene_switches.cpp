/*
 * Small scene actions run by enable, start or a wired call. Apart from ChangeMaterial, the
 * components resolve one reference per call, act on the object behind it, and report the reference
 * by name when it is empty. The registrations at the end publish the fields and operations under
 * string names; ChangeMaterial and CityActivator publish no operation because they run from
 * OnEnable and Start.
 */
#include "game/interaction/scene_switches.h"

#include "game/core/missing_reference.h"
#include "game/interaction/event_sys.h"
#include "game/missions/countdowns.h"
#include "platform/core/registry.h"
#include "platform/core/scene_object.h"
#include "platform/render/renderer.h"

namespace hl {

namespace {
// `operation` and `what` are used only in the report, so callers pass their own registered name
// and a phrase for the empty reference.
void SetActiveOrReport(const Component& c, const Ref<SceneObject>& o, bool active, const char* operation,
                       const char* what) {
  if (SceneObject* obj = o.get())
    obj->SetActive(active);
  else
    ReportMissing(c, operation, what);
}
}  // namespace

// The list is emptied first so that renderers from an earlier call do not linger. Each renderer
// then gets a vector as long as its own slot count: one with three slots receives three entries of
// newMat.
void ChangeMaterial::ChangeMaterialParent() {
  renderers_.clear();
  gameObject().GetComponentsInChildren(renderers_);
  for (Renderer* r : renderers_) r->SetMaterials(std::vector<Asset<Material>>(r->materialCount(), newMat));
}

void CityActivator::Start() { SetActiveOrReport(*this, city, true, "Start", "the city object"); }

void OffGameobject::Set(bool active, const char* operation) {
  SetActiveOrReport(*this, offobj, active, operation, "the offobj object");
}

void OffOnObj::Off() { SetActiveOrReport(*this, off, false, "Off", "the off object"); }
void OffOnObj::Onn() { SetActiveOrReport(*this, onn, true, "Onn", "the onn object"); }

void EventinvokerAnim::InvokeEvent() {
  if (SceneObject* o = EventObject.get())
    EventSys::InvokeOn(&o->transform());
  else
    ReportMissing(*this, "InvokeEvent", "the EventObject");
}

// The EventSys is looked up at call time and overwrites the timer's `obj`, so if several tellers
// share a timer, the last call wins.
void Gameobjectteller::Setter() {
  if (Timer* t = timer.get())
    t->obj = GetComponent<EventSys>();
  else
    ReportMissing(*this, "Setter", "the Timer");
}

void HintOpen::HintButton() {
  // A panel that is active itself but sits under a hidden parent reads as inactive here, so the
  // call is SetActive(true) and never a hide.
  if (SceneObject* p = panel.get())
    p->SetActive(!p->activeInHierarchy());
  else
    ReportMissing(*this, "HintButton", "the panel");
}

HL_REGISTER(ChangeMaterial, Behaviour) { t.field("newMat", &ChangeMaterial::newMat); }

HL_REGISTER(CityActivator, Behaviour) { t.field("city", &CityActivator::city); }

HL_REGISTER(OffGameobject, Behaviour) {
  t.field("offobj", &OffGameobject::offobj);
  t.op("Offobj", &OffGameobject::Offobj);
  t.op("ONobj", &OffGameobject::ONobj);
}

HL_REGISTER(OffOnObj, Behaviour) {
  t.field("off", &OffOnObj::off);
  t.field("onn", &OffOnObj::onn);
  t.op("Off", &OffOnObj::Off);
  t.op("Onn", &OffOnObj::Onn);
}

HL_REGISTER(EventinvokerAnim, Behaviour) {
  t.field("EventObject", &EventinvokerAnim::EventObject);
  t.op("InvokeEvent", &EventinvokerAnim::InvokeEvent);
}

HL_REGISTER(Gameobjectteller, Behaviour) {
  t.field("timer", &Gameobjectteller::timer);
  t.op("Setter", &Gameobjectteller::Setter);
}

HL_REGISTER(HintOpen, Behaviour) {
  t.field("panel", &HintOpen::panel);
  t.op("HintButton", &HintOpen::HintButton);
}

}  // namespace hl
