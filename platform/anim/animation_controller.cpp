/*
 * Runs a state machine over an animator asset and turns it, once per Evaluate, into state script
 * calls, bone poses, animated field values, clip events and root motion. Public calls go through
 * Sync first, which binds the asset if it changed, so parameters and layers match the bound asset.
 * Evaluate advances each layer's playback, takes transitions and notifies scripts, then samples
 * the pose and fields, fires the queued events and finally moves the object. A depth counter held
 * through callbacks puts off rebinding, which keeps layer references and indices valid while
 * scripts and receivers call back in.
 */
#include "platform/anim/animation_controller.h"

#include "platform/anim/animation_system.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/core/scene_object.h"
#include "platform/core/transform.h"
#include "platform/math/math.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <string_view>
#include <unordered_map>

namespace hl {
namespace {

constexpr int kMaxEventRepeats = 8;  // passes of one event in one update (huge frame times)

// Keys of the warn-once set: what went wrong, and with which name.
enum WarnKind : uint64_t {
  kWarnMissingParam = 1,
  kWarnParamType = 2,
  kWarnMissingState = 3,
  kWarnLayer = 4,
  kWarnNoReceiver = 5,
};
// The kind fills the upper 32 bits and the hash the lower 32. The hash goes through uint32_t
// because a negative int would otherwise sign-extend over the kind: kind 2 with hash -1 gives
// 0x00000002FFFFFFFF.
uint64_t WarnKey(WarnKind kind, int hash) {
  return (static_cast<uint64_t>(kind) << 32) | static_cast<uint32_t>(hash);
}

// Passes of an event at clip time e through the clip-time window (t0, t1] of a looping clip
// of length len (or [t1, t0) when playing backwards).
int LoopPasses(float t0, float t1, float e, float len) {
  // Each floor numbers the last pass of the event at or before that time, so their difference is
  // the passes in between. With len 1, e 0.5, t0 0.4 and t1 2.6 the floors are -1 and 2: three
  // passes, at 0.5, 1.5 and 2.5. Going forwards, a window that starts exactly on the event does
  // not count it again.
  double a = std::floor((static_cast<double>(t0) - e) / len);
  double b = std::floor((static_cast<double>(t1) - e) / len);
  // The cap is applied while the count is still a double, so a huge time step cannot overflow the
  // conversion to int.
  return static_cast<int>(std::min<double>(std::fabs(b - a), kMaxEventRepeats));
}

}  // namespace

AnimationController::AnimationController() = default;
// A negative systemIndex_ means there is nothing to take out of the system. The system is looked
// up rather than assumed, since Find can return null.
AnimationController::~AnimationController() {
  if (systemIndex_ < 0) return;
  if (AnimationSystem* s = AnimationSystem::Find()) s->Remove(*this);
}

// ---- binding ------------------------------------------------------------------------------

void AnimationController::setRuntimeAnimatorController(Asset<AnimatorControllerAsset> asset) {
  controller = std::move(asset);
  Sync();
}

// Compares the assigned asset with the bound one, so a change made straight to the controller
// field is also picked up, at the next query or update.
void AnimationController::Sync() {
  // Scripts and events run inside the state machine they might replace: bind after them.
  if (callbackDepth_ > 0 || (controller.shared() == bound_ && !rebindPending_)) return;
  Bind();
}

bool AnimationController::hasController() {
  Sync();
  return bound_ != nullptr;
}

// Puts parameters, layers and scripts back to the asset's defaults even though the asset is the
// same. Called from inside a callback, the flag stays set and the Sync at the end of Evaluate, or
// the next one outside callbacks, does the work.
void AnimationController::Rebind() {
  rebindPending_ = true;
  Sync();
}

// Rebuilds all per-asset state. It must not run while a callback is active, because it destroys
// the scripts and layers in use; Sync is the gate for that.
void AnimationController::Bind() {
  bound_ = controller.shared();
  rebindPending_ = false;
  params_.clear();
  // The script objects die here, but the lists keep their memory for the next bind. Going from the
  // last layer to the first leaves layer 0's lists at the back, where the loop below takes them
  // first.
  for (auto L = layers_.rbegin(); L != layers_.rend(); ++L) {
    for (auto& list : L->scripts) list.clear();
    spareScripts_.push_back(std::move(L->scripts));
  }
  layers_.clear();
  warned_.clear();
  deltaPosition_ = glm::vec3(0.0f);
  deltaRotation_ = glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
  loose_.reserve(kLooseRoom);  // here, not when the asset is swapped out (a cutscene does it)
  if (!bound_) return;
  // Reached only with an asset: values set while there was none are dropped, and the parameters
  // start from the asset's defaults. Without an asset the return above keeps them readable.
  loose_.clear();
  params_.resize(bound_->parameters.size());
  for (size_t i = 0; i < params_.size(); ++i) {
    const AnimatorParameter& p = bound_->parameters[i];
    params_[i].f = p.defaultFloat;
    params_[i].i = p.defaultInt;
    params_[i].b = p.defaultBool;
  }
  layers_.resize(bound_->layers.size());
  for (size_t l = 0; l < layers_.size(); ++l) {
    const AnimatorLayer& src = bound_->layers[l];
    Layer& L = layers_[l];
    // The default state is entered silently. Its OnStateEnter waits for FlushPendingEnter, so no
    // script runs during a bind.
    L.current.state = src.defaultState;
    L.weight = src.weight;
    if (!spareScripts_.empty()) {
      L.scripts = std::move(spareScripts_.back());
      spareScripts_.pop_back();
    }
    // One list per state, found by state index. Reused lists were emptied above, so only the count
    // has to be fitted.
    L.scripts.resize(src.states.size());
    for (size_t s = 0; s < src.states.size(); ++s) {
      for (const StateScriptSpec& spec : src.states[s].scripts) {
        // Each controller makes its own script objects, so scripts can keep data between calls
        // without sharing it with other users of the same asset.
        std::unique_ptr<StateScript> script = spec.type->factory();
        // The asset checked these fields when it loaded; nothing can be reported here.
        struct Quiet final : FieldContext {
          void Error(std::string) override {}
          void Push(std::string) override {}
          void Pop() override {}
          void DeferReference(const Json&, const std::type_info*, std::function<void(Object*)>) override {}
          const void* FindAsset(std::string_view kind, std::string_view name) override {
            Problems ignored;
            return AssetDatabase::Get().Load(kind, name, ignored).get();
          }
        } quiet;
        ReadFieldValues(spec.type->name, spec.type->fields, *script, spec.fields, quiet);
        L.scripts[s].push_back(std::move(script));
      }
    }
  }
  // Room to set these lists aside when a cutscene swaps the asset out.
  spareScripts_.reserve(spareScripts_.size() + layers_.size());
}

// ---- diagnostics ----------------------------------------------------------------------------

void AnimationController::WarnOnce(uint64_t key, const std::string& text) {
  // insert reports whether the key is new, so a problem that recurs every frame is logged once.
  // Bind clears the set, and a newly bound asset can warn again.
  if (!warned_.insert(key).second) return;
  LogWarningf("AnimationController on '{}': {}", destroyed() ? std::string("?") : gameObject().path(), text);
}

// Needs a bound asset, because the message reads its name. Callers test bound_ first.
bool AnimationController::ValidLayer(const char* op, int layer) {
  if (layer >= 0 && layer < static_cast<int>(layers_.size())) return true;
  WarnOnce(WarnKey(kWarnLayer, layer), fmt::format("{}: there is no layer {} (the controller \"{}\" has {})",
                                                   op, layer, bound_->name, layers_.size()));
  return false;
}

// ---- parameters -----------------------------------------------------------------------------

AnimationController::ParamValue* AnimationController::Param(const char* op, int hash, std::string_view name,
                                                            AnimatorParameterType type, bool write) {
  // The single way in for the parameter getters and setters. An empty name means look up by hash
  // alone. The pointer returned points into params_ or loose_, so it is good only until the next
  // bind or added loose value; callers use it at once and do not keep it.
  Sync();
  if (!bound_) {
    // No asset: keep the values so that callers can read back what they set.
    for (auto& p : loose_)
      if (p.hash == hash && (name.empty() || p.name.empty() || p.name == name)) return &p.value;
    // Reading a value that was never set creates no entry; the getters turn the null into 0 or
    // false.
    if (!write) return nullptr;
    loose_.push_back({std::string(name), hash, type, {}});
    return &loose_.back().value;
  }
  int i = name.empty() ? bound_->FindParameter(hash) : bound_->FindParameter(name);
  if (i < 0) {
    std::string label = name.empty() ? fmt::format("with id {}", hash) : fmt::format("\"{}\"", name);
    WarnOnce(WarnKey(kWarnMissingParam, hash),
             fmt::format("{}: the controller \"{}\" has no parameter {}", op, bound_->name, label));
    return nullptr;
  }
  const AnimatorParameter& p = bound_->parameters[static_cast<size_t>(i)];
  const bool boolLike = p.type == AnimatorParameterType::Bool || p.type == AnimatorParameterType::Trigger;
  const bool wantBoolLike = type == AnimatorParameterType::Bool || type == AnimatorParameterType::Trigger;
  // Types must match exactly, with one exception: a bool and a trigger can be read as each other.
  // GetBool on a trigger works, SetBool on a trigger warns and changes nothing, and GetFloat on an
  // int gives 0.
  if (p.type != type && !(boolLike && wantBoolLike && !write)) {
    WarnOnce(WarnKey(kWarnParamType, hash),
             fmt::format("{}: the parameter \"{}\" is a {}, not a {}", op, p.name,
                         AnimatorParameterTypeName(p.type), AnimatorParameterTypeName(type)));
    return nullptr;
  }
  return &params_[static_cast<size_t>(i)];
}

// Sets the value at once. The damping velocity is cleared so that a later damped SetFloat starts
// from rest instead of carrying on an older movement.
void AnimationController::SetFloat(std::string_view name, float value) {
  if (ParamValue* p = Param("SetFloat", AnimatorHash(name), name, AnimatorParameterType::Float, true)) {
    p->f = value;
    p->velocity = 0.0f;
  }
}
void AnimationController::SetFloat(int id, float value) {
  if (ParamValue* p = Param("SetFloat", id, {}, AnimatorParameterType::Float, true)) {
    p->f = value;
    p->velocity = 0.0f;
  }
}
// The velocity is stored with the parameter, so each parameter is damped on its own. This is meant
// to be called repeatedly with the same target, deltaTime being the time since the last call.
void AnimationController::SetFloat(std::string_view name, float value, float dampTime, float deltaTime) {
  if (ParamValue* p = Param("SetFloat", AnimatorHash(name), name, AnimatorParameterType::Float, true))
    p->f = DampTowards(p->f, value, p->velocity, dampTime, deltaTime);
}
void AnimationController::SetFloat(int id, float value, float dampTime, float deltaTime) {
  if (ParamValue* p = Param("SetFloat", id, {}, AnimatorParameterType::Float, true))
    p->f = DampTowards(p->f, value, p->velocity, dampTime, deltaTime);
}
float AnimationController::GetFloat(std::string_view name) {
  ParamValue* p = Param("GetFloat", AnimatorHash(name), name, AnimatorParameterType::Float, false);
  return p ? p->f : 0.0f;
}
float AnimationController::GetFloat(int id) {
  ParamValue* p = Param("GetFloat", id, {}, AnimatorParameterType::Float, false);
  return p ? p->f : 0.0f;
}
void AnimationController::SetBool(std::string_view name, bool value) {
  if (ParamValue* p = Param("SetBool", AnimatorHash(name), name, AnimatorParameterType::Bool, true))
    p->b = value;
}
void AnimationController::SetBool(int id, bool value) {
  if (ParamValue* p = Param("SetBool", id, {}, AnimatorParameterType::Bool, true)) p->b = value;
}
bool AnimationController::GetBool(std::string_view name) {
  ParamValue* p = Param("GetBool", AnimatorHash(name), name, AnimatorParameterType::Bool, false);
  return p && p->b;
}
bool AnimationController::GetBool(int id) {
  ParamValue* p = Param("GetBool", id, {}, AnimatorParameterType::Bool, false);
  return p && p->b;
}
void AnimationController::SetInteger(std::string_view name, int value) {
  if (ParamValue* p = Param("SetInteger", AnimatorHash(name), name, AnimatorParameterType::Int, true))
    p->i = value;
}
void AnimationController::SetInteger(int id, int value) {
  if (ParamValue* p = Param("SetInteger", id, {}, AnimatorParameterType::Int, true)) p->i = value;
}
int AnimationController::GetInteger(std::string_view name) {
  ParamValue* p = Param("GetInteger", AnimatorHash(name), name, AnimatorParameterType::Int, false);
  return p ? p->i : 0;
}
int AnimationController::GetInteger(int id) {
  ParamValue* p = Param("GetInteger", id, {}, AnimatorParameterType::Int, false);
  return p ? p->i : 0;
}
// The trigger stays up until a transition that tests it is taken (see StartTransition) or
// ResetTrigger lowers it. Setting it twice before then counts once.
void AnimationController::SetTrigger(std::string_view name) {
  if (ParamValue* p = Param("SetTrigger", AnimatorHash(name), name, AnimatorParameterType::Trigger, true))
    p->b = true;
}
void AnimationController::SetTrigger(int id) {
  if (ParamValue* p = Param("SetTrigger", id, {}, AnimatorParameterType::Trigger, true)) p->b = true;
}
void AnimationController::ResetTrigger(std::string_view name) {
  if (ParamValue* p = Param("ResetTrigger", AnimatorHash(name), name, AnimatorParameterType::Trigger, true))
    p->b = false;
}
void AnimationController::ResetTrigger(int id) {
  if (ParamValue* p = Param("ResetTrigger", id, {}, AnimatorParameterType::Trigger, true)) p->b = false;
}
// Asks without warning, unlike the getters. Without an asset the answer is false, even for a name
// whose value was set meanwhile.
bool AnimationController::HasParameter(std::string_view name) {
  Sync();
  return bound_ && bound_->FindParameter(name) >= 0;
}

// ---- state queries --------------------------------------------------------------------------

const AnimatorState& AnimationController::StateOf(int layer, const Playback& p) const {
  // Does no range check: it needs a bound asset, a valid layer and a playback that holds a state.
  return bound_->layers[static_cast<size_t>(layer)].states[static_cast<size_t>(p.state)];
}

// The state's own speed, multiplied by a float parameter when one is named: speed 1.5 with a
// parameter at 2 plays at 3. A negative rate plays backwards. The controller's own speed is not in
// here; Evaluate applies it to dt.
float AnimationController::StateRate(const AnimatorState& s) const {
  float rate = s.speed;
  if (s.speedParam >= 0) rate *= params_[static_cast<size_t>(s.speedParam)].f;
  return rate;
}

AnimatorStateInfo AnimationController::Info(int layer, const Playback& p) const {
  AnimatorStateInfo info;
  const AnimatorState& s = StateOf(layer, p);
  info.name = s.name;
  info.nameHash = s.hash;
  info.length = s.length();
  // Playback time is neither wrapped nor stopped at the end, so this passes 1: 2.5 seconds into a
  // state of length 1 gives 2.5, the whole part being the loops done.
  info.normalizedTime = p.time / info.length;
  info.speed = StateRate(s);
  info.loop = s.loop;
  info.valid = true;
  return info;
}

bool AnimationController::IsInState(int layer, std::string_view state) {
  Sync();
  if (!bound_ || !ValidLayer("IsInState", layer)) return false;
  // During a blend this is the state being left; the one being entered becomes current only when
  // the blend finishes.
  return StateOf(layer, layers_[static_cast<size_t>(layer)].current).name == state;
}

bool AnimationController::IsInTransition(int layer) {
  Sync();
  if (!bound_ || !ValidLayer("IsInTransition", layer)) return false;
  return layers_[static_cast<size_t>(layer)].inTransition;
}

AnimatorStateInfo AnimationController::GetCurrentAnimatorStateInfo(int layer) {
  Sync();
  if (!bound_ || !ValidLayer("GetCurrentAnimatorStateInfo", layer)) return {};
  return Info(layer, layers_[static_cast<size_t>(layer)].current);
}

AnimatorStateInfo AnimationController::GetNextAnimatorStateInfo(int layer) {
  Sync();
  if (!bound_ || !ValidLayer("GetNextAnimatorStateInfo", layer)) return {};
  const Layer& L = layers_[static_cast<size_t>(layer)];
  // Outside a transition there is no next state to describe, so the caller gets a default info
  // whose valid flag was not set by Info.
  return L.inTransition ? Info(layer, L.next) : AnimatorStateInfo{};
}

int AnimationController::layerCount() {
  Sync();
  return static_cast<int>(layers_.size());
}

std::string AnimationController::GetLayerName(int layer) {
  Sync();
  if (!bound_ || !ValidLayer("GetLayerName", layer)) return {};
  return bound_->layers[static_cast<size_t>(layer)].name;
}

int AnimationController::GetLayerIndex(std::string_view name) {
  Sync();
  if (!bound_) return -1;
  for (size_t l = 0; l < bound_->layers.size(); ++l)
    if (bound_->layers[l].name == name) return static_cast<int>(l);
  return -1;
}

float AnimationController::GetLayerWeight(int layer) {
  Sync();
  if (!bound_ || !ValidLayer("GetLayerWeight", layer)) return 0.0f;
  return layers_[static_cast<size_t>(layer)].weight;
}

void AnimationController::SetLayerWeight(int layer, float weight) {
  Sync();
  if (!bound_ || !ValidLayer("SetLayerWeight", layer)) return;
  // Clamped to 0..1, with NaN and infinity taken as 0. The weight lasts until the next bind, which
  // restores the asset's value.
  layers_[static_cast<size_t>(layer)].weight = std::isfinite(weight) ? Clamp01(weight) : 0.0f;
}

// Divides by the frame time before the controller's speed was applied, so at speed 2 the velocity
// doubles, as the movement does. A frame of no length gives zero instead of a division by zero.
glm::vec3 AnimationController::velocity() const {
  return lastDeltaTime_ > 0.0f ? deltaPosition_ / lastDeltaTime_ : glm::vec3(0.0f);
}

// ---- state changes --------------------------------------------------------------------------

void AnimationController::Notify(int layer, const Playback& p, Callback which) {
  // An unused playback slot has a negative state and nobody to tell.
  if (p.state < 0) return;
  auto& scripts = layers_[static_cast<size_t>(layer)].scripts[static_cast<size_t>(p.state)];
  if (scripts.empty()) return;
  // Taken once before any script runs: p may refer to the layer's live playback, which a script
  // can change, and all scripts of the state should see the same values.
  const AnimatorStateInfo info = Info(layer, p);
  // While this is above zero Sync does not bind, so the script list and layers_ outlive whatever a
  // script does to the controller field.
  ++callbackDepth_;
  // By index: a script may change states (not the script list) while it runs.
  for (size_t i = 0; i < scripts.size(); ++i) {
    StateScript* s = scripts[i].get();
    switch (which) {
      case Callback::Enter:
        Engine::Guard(this, "OnStateEnter", [&] { s->OnStateEnter(*this, info, layer); });
        break;
      case Callback::Update:
        Engine::Guard(this, "OnStateUpdate", [&] { s->OnStateUpdate(*this, info, layer); });
        break;
      case Callback::Exit:
        Engine::Guard(this, "OnStateExit", [&] { s->OnStateExit(*this, info, layer); });
        break;
    }
  }
  --callbackDepth_;
}

void AnimationController::FlushPendingEnter(int layer) {
  Layer& L = layers_[static_cast<size_t>(layer)];
  if (!L.enterPending) return;
  // Lowered before the scripts run: if OnStateEnter jumps elsewhere, JumpTo must see that this
  // state has been entered, or it would leave out the exit call.
  L.enterPending = false;
  Notify(layer, L.current, Callback::Enter);
}

// Cuts to a state at a given time, calling exit on the old state, then on a half blended-in next
// one, then enter on the new one. The layer is changed before any of these calls, so scripts that
// query the controller already see the new state.
void AnimationController::JumpTo(int layer, int state, float seconds) {
  Layer& L = layers_[static_cast<size_t>(layer)];
  const Playback oldCurrent = L.current;
  const Playback oldNext = L.next;
  const bool hadNext = L.inTransition;
  const bool pending = L.enterPending;
  L.current = Playback{state, seconds, seconds, true};
  L.next = Playback{};
  L.inTransition = false;
  // Marks this change so that one made from inside an exit script can be noticed. If this jump
  // makes it 6 and an OnStateExit calls Play, the inner jump makes it 7 and sends its own enter;
  // the outer one then finds 7 instead of 6 and stays silent.
  const uint64_t gen = ++L.generation;
  if (pending) return;  // the old state never started; the pending enter is now the new one's
  Notify(layer, oldCurrent, Callback::Exit);
  if (hadNext) Notify(layer, oldNext, Callback::Exit);
  // A script that moved elsewhere meanwhile has the last word.
  if (layers_.size() > static_cast<size_t>(layer) && layers_[static_cast<size_t>(layer)].generation == gen)
    Notify(layer, layers_[static_cast<size_t>(layer)].current, Callback::Enter);
}

void AnimationController::BeginCrossFade(int layer, int state, float seconds, float offsetSeconds) {
  Layer& L = layers_[static_cast<size_t>(layer)];
  if (L.inTransition && L.next.state == state) return;  // already on its way there
  // Written as a negated test so that NaN, like zero and negative durations, becomes an immediate
  // jump.
  if (!(seconds > 0.0f)) return JumpTo(layer, state, offsetSeconds);
  // The state about to be left may not have had its enter call yet. It gets it now, so that its
  // later exit call has a matching enter.
  FlushPendingEnter(layer);
  if (L.inTransition) {
    FinishTransition(layer);     // the blend in progress completes at once; the new one starts from there
    if (L.inTransition) return;  // a script started another meanwhile
  }
  // Both states play from here on. The new one gets its enter call now and the old one its exit
  // only in FinishTransition, the reverse of the order in JumpTo.
  L.next = Playback{state, offsetSeconds, offsetSeconds, true};
  L.inTransition = true;
  L.elapsed = 0.0f;
  L.duration = seconds;
  ++L.generation;
  Notify(layer, L.next, Callback::Enter);
}

void AnimationController::FinishTransition(int layer) {
  Layer& L = layers_[static_cast<size_t>(layer)];
  if (!L.inTransition) return;
  const Playback old = L.current;
  // The next playback moves over whole, with the time it has already played, so the state carries
  // on without a restart. Exit goes out last, when queries already report the new current state.
  L.current = L.next;
  L.next = Playback{};
  L.inTransition = false;
  ++L.generation;
  Notify(layer, old, Callback::Exit);
}

void AnimationController::StartTransition(int layer, const AnimatorTransition& t) {
  // Triggers are used up only by the transition that is taken. ConditionsHold merely reads them,
  // so a transition that fails on another condition leaves its trigger up.
  for (const AnimatorCondition& c : t.conditions)
    if (c.mode == AnimatorConditionMode::Trigger) params_[static_cast<size_t>(c.param)].b = false;
  if (t.duration <= 0.0f) return JumpTo(layer, t.to, 0.0f);
  BeginCrossFade(layer, t.to, t.duration, 0.0f);
}

bool AnimationController::FindState(const char* op, std::string_view name, int hash, int layer, int& outLayer,
                                    int& outState) {
  // A negative layer searches every layer from 0 up and takes the first match. outLayer and
  // outState are written only on success.
  if (layer >= 0) {
    if (!ValidLayer(op, layer)) return false;
    const AnimatorLayer& src = bound_->layers[static_cast<size_t>(layer)];
    int s = name.empty() ? src.FindState(hash) : src.FindState(name);
    if (s >= 0) {
      outLayer = layer;
      outState = s;
      return true;
    }
  } else {
    for (size_t l = 0; l < bound_->layers.size(); ++l) {
      const AnimatorLayer& src = bound_->layers[l];
      int s = name.empty() ? src.FindState(hash) : src.FindState(name);
      if (s >= 0) {
        outLayer = static_cast<int>(l);
        outState = s;
        return true;
      }
    }
  }
  std::string label = name.empty() ? fmt::format("with id {}", hash) : fmt::format("\"{}\"", name);
  std::string where = layer >= 0 ? fmt::format("in layer {}", layer) : std::string("in any layer");
  // The layer is mixed into the key, so the same missing state asked for in two different layers
  // gets a warning for each.
  WarnOnce(WarnKey(kWarnMissingState, hash ^ layer),
           fmt::format("{}: the controller \"{}\" has no state {} {}", op, bound_->name, label, where));
  return false;
}

void AnimationController::Play(std::string_view state, int layer, float normalizedTime) {
  Sync();
  if (!bound_) return;
  int l = 0, s = 0;
  if (!FindState("Play", state, AnimatorHash(state), layer, l, s)) return;
  Layer& L = layers_[static_cast<size_t>(l)];
  // A time that is not finite stands for "no time given": a state already playing by itself goes
  // on undisturbed, anything else starts at 0. An explicit 0 does restart the current state.
  if (!std::isfinite(normalizedTime)) {
    if (L.current.state == s && !L.inTransition) return;
    normalizedTime = 0.0f;
  }
  JumpTo(l, s,
         normalizedTime * bound_->layers[static_cast<size_t>(l)].states[static_cast<size_t>(s)].length());
}

void AnimationController::Play(int stateHash, int layer, float normalizedTime) {
  Sync();
  if (!bound_) return;
  int l = 0, s = 0;
  if (!FindState("Play", {}, stateHash, layer, l, s)) return;
  Layer& L = layers_[static_cast<size_t>(l)];
  if (!std::isfinite(normalizedTime)) {
    if (L.current.state == s && !L.inTransition) return;
    normalizedTime = 0.0f;
  }
  // From a fraction of the state to seconds: 0.5 into a state of length 2 starts at 1.0.
  JumpTo(l, s,
         normalizedTime * bound_->layers[static_cast<size_t>(l)].states[static_cast<size_t>(s)].length());
}

void AnimationController::CrossFade(std::string_view state, float normalizedDuration, int layer,
                                    float normalizedTimeOffset) {
  Sync();
  if (!bound_) return;
  int l = 0, s = 0;
  if (!FindState("CrossFade", state, AnimatorHash(state), layer, l, s)) return;
  const AnimatorLayer& src = bound_->layers[static_cast<size_t>(l)];
  const Layer& L = layers_[static_cast<size_t>(l)];
  // The duration is a fraction of the state being left.
  const float sourceLength = src.states[static_cast<size_t>(L.current.state)].length();
  // Leaving a state of 2 seconds with a duration of 0.25 blends for 0.5 seconds. The start offset,
  // in contrast, is a fraction of the state being entered. A duration that is not finite becomes
  // 0, which jumps.
  const float seconds = std::isfinite(normalizedDuration) ? normalizedDuration * sourceLength : 0.0f;
  const float offset = std::isfinite(normalizedTimeOffset) ? normalizedTimeOffset : 0.0f;
  BeginCrossFade(l, s, seconds, offset * src.states[static_cast<size_t>(s)].length());
}

// Like CrossFade, but duration and offset are in seconds and no state length comes in.
void AnimationController::CrossFadeInFixedTime(std::string_view state, float seconds, int layer,
                                               float fixedTimeOffset) {
  Sync();
  if (!bound_) return;
  int l = 0, s = 0;
  if (!FindState("CrossFadeInFixedTime", state, AnimatorHash(state), layer, l, s)) return;
  BeginCrossFade(l, s, std::isfinite(seconds) ? seconds : 0.0f,
                 std::isfinite(fixedTimeOffset) ? fixedTimeOffset : 0.0f);
}

// ---- the update -------------------------------------------------------------------------------

void AnimationController::Advance(int layer, Playback& p, float dt, Motion* motion,
                                  std::vector<FiredEvent>& events) {
  // Moves one playback by dt, adds its root motion to motion when that is given, and queues the
  // events passed. Receivers are not called here; Evaluate fires the queue after all layers and
  // the pose are done.
  const AnimatorState& s = StateOf(layer, p);
  const float len = s.length();
  const float step = dt * StateRate(s);
  float t0 = p.time;
  if (!s.loop) {
    t0 = std::max(t0, 0.0f);
    // Time runs on past the end of a held state. With length 1, a time of 3.2 and a step of -0.1,
    // starting from 3.2 would leave the clip frozen for many updates; starting from 1 it moves to
    // 0.9 at once.
    if (step < 0.0f) t0 = std::min(t0, len);  // backwards from a held end starts at the end
  }
  float t1 = t0 + step;
  // Only the lower end is limited. Past the upper end the time keeps growing, so exit times above
  // 1 can still be reached; the clip itself is held by c1 below.
  if (!s.loop) t1 = std::max(t1, 0.0f);
  p.prevTime = t0;
  p.time = t1;
  const bool fresh = p.fresh;
  p.fresh = false;
  // A state without a clip still keeps time, which its exit times and normalized time depend on.
  if (!s.clip) return;
  const AnimationClip& clip = *s.clip;
  // Clip time moved: unbounded when looping, held at the ends otherwise.
  const float c0 = s.loop ? t0 : Clamp(t0, 0.0f, len);
  const float c1 = s.loop ? t1 : Clamp(t1, 0.0f, len);
  // Motion is paid for the clip time really covered. A held clip of length 1 going from 0.9 by a
  // step of 0.3 covers 0.1, so a velocity of 2 moves 0.2, and nothing after that. Playing
  // backwards makes this negative and reverses the motion.
  const float advanced = c1 - c0;
  if (motion && advanced != 0.0f) {
    // The clip names its parameters; the state holds their indices in motionParam, 0 to 2 for the
    // velocity axes and 3 for the turn rate. Int parameters are converted, since they live in a
    // separate member of the value.
    auto eval = [&](const ParamDrivenValue& v, int param) {
      if (!v.driven()) return v.constant;
      const ParamValue& pv = params_[static_cast<size_t>(param)];
      const auto type = bound_->parameters[static_cast<size_t>(param)].type;
      return v.Evaluate(type == AnimatorParameterType::Int ? static_cast<float>(pv.i) : pv.f);
    };
    for (int k = 0; k < 3; ++k) motion->local[k] += eval(clip.rootVelocity[k], s.motionParam[k]) * advanced;
    motion->yaw += eval(clip.turnRate, s.motionParam[3]) * advanced;
  }
  if (clip.events.empty()) return;
  // Only layer 0 and layers with some weight send events.
  if (layer > 0 && layers_[static_cast<size_t>(layer)].weight <= 0.0f) return;
  for (const AnimationEvent& ev : clip.events) {
    int passes = 0;
    // The window below leaves out its own start, so an event at time 0 would be missed by a state
    // that starts at 0. The first advance after entering adds it, even when dt is 0. Looping times
    // are wrapped first, so a start at 1.5 in a length of 1 matches an event at 0.5.
    if (fresh && ev.time == Clamp(s.loop ? Repeat(c0, len) : c0, 0.0f, len)) passes = 1;  // due at the start
    if (advanced != 0.0f) {
      if (s.loop)
        passes += LoopPasses(c0, c1, ev.time, len);
      else if (advanced > 0.0f ? (ev.time > c0 && ev.time <= c1) : (ev.time < c0 && ev.time >= c1))
        passes += 1;
    }
    // The start pass and the loop passes can add up to more than the cap, so it is applied again
    // here.
    for (int i = 0; i < std::min(passes, kMaxEventRepeats); ++i) events.push_back({&ev, s.clip});
  }
}

bool AnimationController::ExitTimeReached(const AnimatorState& s, const Playback& p, float exitTime) const {
  const float len = s.length();
  const float n0 = p.prevTime / len, n1 = p.time / len;
  // A held state stays past its exit time, so the transition remains open until its conditions
  // hold as well.
  if (!s.loop) return n1 >= exitTime;
  // A looping state passes its exit time once per loop; the transition may fire at each pass.
  if (n1 < exitTime) return false;
  // Finds the latest pass at or before n1 and asks whether it came after n0. For exit time 0.75,
  // going from 1.7 to 1.8 gives k = 1 and a pass at 1.75, which counts; the next step, 1.8 to 1.9,
  // finds the same 1.75 and does not. The last clause covers a playback standing exactly on its
  // exit time.
  const float k = std::floor(n1 - exitTime);
  return exitTime + k > n0 || (n0 == n1 && n1 == exitTime);
}

// All conditions must hold, so a transition with none always passes and depends on its exit time
// alone. Nothing is changed here; triggers are lowered in StartTransition.
bool AnimationController::ConditionsHold(const AnimatorTransition& t) const {
  for (const AnimatorCondition& c : t.conditions) {
    const ParamValue& v = params_[static_cast<size_t>(c.param)];
    const bool isInt = bound_->parameters[static_cast<size_t>(c.param)].type == AnimatorParameterType::Int;
    bool ok = false;
    switch (c.mode) {
      case AnimatorConditionMode::Greater:
        ok = isInt ? v.i > c.intThreshold : v.f > c.threshold;
        break;
      case AnimatorConditionMode::Less:
        ok = isInt ? v.i < c.intThreshold : v.f < c.threshold;
        break;
      case AnimatorConditionMode::Equals:
        ok = v.i == c.intThreshold;
        break;
      case AnimatorConditionMode::NotEqual:
        ok = v.i != c.intThreshold;
        break;
      case AnimatorConditionMode::True:
        ok = v.b;
        break;
      case AnimatorConditionMode::False:
        ok = !v.b;
        break;
      case AnimatorConditionMode::Trigger:
        ok = v.b;
        break;
    }
    if (!ok) return false;
  }
  return true;
}

const AnimatorTransition* AnimationController::FindTransition(int layer) const {
  const AnimatorLayer& src = bound_->layers[static_cast<size_t>(layer)];
  const Layer& L = layers_[static_cast<size_t>(layer)];
  // Transitions from any state come before the current state's own, and within each list the first
  // that fits wins, so the order in the asset is the priority.
  for (int i : src.anyStateTransitions) {
    const AnimatorTransition& t = src.transitions[static_cast<size_t>(i)];
    // Without this a condition that stays true would restart the state on every update.
    if (t.to == L.current.state && !t.canTransitionToSelf) continue;
    if (ConditionsHold(t)) return &t;
  }
  const AnimatorState& s = src.states[static_cast<size_t>(L.current.state)];
  for (int i : s.transitions) {
    const AnimatorTransition& t = src.transitions[static_cast<size_t>(i)];
    if (t.hasExitTime && !ExitTimeReached(s, L.current, t.exitTime)) continue;
    if (ConditionsHold(t)) return &t;
  }
  return nullptr;
}

void AnimationController::Evaluate(float deltaTime) {
  if (destroyed()) return;
  Sync();
  // Reset before the early return below, so a controller without an asset reports no movement
  // instead of repeating its last one.
  deltaPosition_ = glm::vec3(0.0f);
  deltaRotation_ = glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
  lastDeltaTime_ = 0.0f;
  if (!bound_) return;
  float dt = updateMode == AnimatorUpdateMode::UnscaledTime ? Time().unscaledDeltaTime : deltaTime;
  if (!std::isfinite(dt) || dt < 0.0f) dt = 0.0f;
  // Stored before speed is applied, because velocity() is measured against real frame time. Speed
  // may be negative; dt before it may not.
  lastDeltaTime_ = dt;
  dt *= std::isfinite(speed) ? speed : 0.0f;

  std::shared_ptr<const AnimatorControllerAsset> asset = bound_;  // stays alive through callbacks
  // Avatar and asset can each change on their own, and the bone curves depend on both.
  if (skeleton_.avatar != avatar.shared() || skeleton_.asset != bound_) BindSkeleton();
  std::vector<FiredEvent>& events = events_;
  events.clear();
  Motion current, next;
  float blend = 0.0f;
  // Held for the whole update. Any Sync reached from a script or receiver then leaves layers_
  // alone, which keeps the reference L valid through the loop.
  ++callbackDepth_;
  for (size_t li = 0; li < layers_.size(); ++li) {
    const int l = static_cast<int>(li);
    FlushPendingEnter(l);
    Layer& L = layers_[li];
    // Only layer 0 moves the object; the other layers get a null motion and add just pose, fields
    // and events.
    Advance(l, L.current, dt, l == 0 ? &current : nullptr, events);
    if (L.inTransition) {
      Advance(l, L.next, dt, l == 0 ? &next : nullptr, events);
      // The absolute value lets a blend finish at negative speed too, while the clips run
      // backwards.
      L.elapsed += std::fabs(dt);
      // Computed before FinishTransition clears the blend. In the finishing update it is 1, so the
      // motion gathered in next counts in full although that state has by then become current.
      if (l == 0) blend = L.duration > 0.0f ? Clamp01(L.elapsed / L.duration) : 1.0f;
      if (L.elapsed >= L.duration) FinishTransition(l);
    }
    // Conditions are looked at only outside a blend, so a running blend is not cut short by them,
    // only by calls such as Play. A blend that has just finished may be followed by a new
    // transition in the same update, whose next state first advances in the following one.
    if (!L.inTransition)
      if (const AnimatorTransition* t = FindTransition(l)) StartTransition(l, *t);
    // Copies, because an update script may change the layer: the second call still goes to the
    // state that was blending in when the updates began.
    const Playback cur = L.current, nxt = L.next;
    const bool blending = L.inTransition;
    Notify(l, cur, Callback::Update);
    if (blending) Notify(l, nxt, Callback::Update);
  }

  // Sampled after the scripts have run, so the pose already shows any state they switched to.
  if (skeleton_.animated) SamplePose();
  if (fields_.boundAsset() != bound_.get()) fields_.Bind(bound_, gameObject());
  if (!fields_.empty()) SampleFields();

  // Blends the two movements in the character's own frame and scales them to the figure's size.
  // With blend 0.25, steps of 0.04 and 0.08 give 0.04 * 0.75 + 0.08 * 0.25 = 0.05.
  const glm::vec3 local = (current.local * (1.0f - blend) + next.local * blend) * skeleton_.scale;
  const float yaw = current.yaw * (1.0f - blend) + next.yaw * blend;
  // Most updates do not turn: no trigonometry for them.
  deltaRotation_ = yaw != 0.0f ? AngleAxis(yaw, kUp) : glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
  // Half the turn first: a walk that turns as it goes follows the arc's chord.
  const glm::quat facing = transform().rotation();
  // For a turn of 10 degrees in this update the step is taken 5 degrees off the old facing.
  const glm::quat mid = yaw != 0.0f ? facing * AngleAxis(yaw * 0.5f, kUp) : facing;
  deltaPosition_ = mid * local;

  // By index, and on a copy of each: a receiver may play states whose events land here too.
  for (size_t i = 0; i < events.size(); ++i) {
    // An earlier receiver may have destroyed this controller, and FireEvent needs its object.
    if (destroyed()) break;
    const FiredEvent e = events[i];
    FireEvent(e);
  }
  events.clear();
  if (!destroyed()) ApplyRootMotion();
  --callbackDepth_;
  Sync();  // an asset swapped by a script or an event binds now
}

void AnimationController::FireEvent(const FiredEvent& e) {
  const AnimationEvent& ev = *e.event;
  // Copies: a receiver may add or remove components.
  std::vector<Ref<Component>>& targets = receivers_;
  targets.clear();
  // Refs are held instead of raw pointers, so a component that goes away during an earlier call
  // can be skipped. The list is a member only to reuse its memory; ApplyRootMotion refills it once
  // the events are done.
  for (auto& c : gameObject().components()) targets.emplace_back(c.get());
  bool received = false;
  for (size_t i = 0; i < targets.size(); ++i) {
    Component* c = targets[i].get();
    if (!c || !c->isActiveAndEnabled() || !c->type()) continue;
    if (ev.component && !c->type()->IsA(ev.component)) continue;
    for (const OperationInfo* op : c->type()->FindOperations(ev.call)) {
      // Operations may share a name and differ in argument kind. Each component runs at most the
      // first one whose kind fits the event, and the other components still get their turn.
      if (op->arg != ev.argKind) continue;
      received = true;
      Engine::Guard(c, ev.call.c_str(), [&] { op->invoke(*c, ev.arg); });
      break;
    }
  }
  if (!received)
    WarnOnce(
        WarnKey(kWarnNoReceiver, AnimatorHash(e.clip->name) ^ AnimatorHash(ev.call)),
        fmt::format("the event \"{}\" of clip \"{}\" has no receiver on this object", ev.call, e.clip->name));
}

void AnimationController::ApplyRootMotion() {
  if (!applyRootMotion) return;
  std::vector<Ref<Component>>& takers = receivers_;
  takers.clear();
  for (auto& c : gameObject().components())
    if (!c->destroyed() && c->TakesRootMotion() && c->isActiveAndEnabled()) takers.emplace_back(c.get());
  // A component that takes root motion replaces the default movement entirely: it gets
  // OnAnimatorMove and the transform is not written here, so the object does not move twice.
  if (!takers.empty()) {
    for (size_t i = 0; i < takers.size(); ++i)
      if (Component* c = takers[i].get()) Engine::Guard(c, "OnAnimatorMove", [&] { c->OnAnimatorMove(); });
    takers.clear();
    return;
  }
  if (deltaPosition_ == glm::vec3(0.0f) && deltaRotation_ == glm::quat(1.0f, 0.0f, 0.0f, 0.0f)) return;
  Transform& t = transform();
  // The position delta was already turned into the facing's frame by Evaluate and is simply added.
  // The rotation is multiplied on the right, so the turn is about the character's own up axis.
  t.SetPositionAndRotation(t.position() + deltaPosition_, t.rotation() * deltaRotation_);
}

// ---- skeleton ---------------------------------------------------------------------------------

Transform* AnimationController::boneTransform(int bone) const {
  // A bone index of -1, a bone that was not found under the object and a skeleton that is not
  // bound yet all give null.
  if (bone < 0 || static_cast<size_t>(bone) >= skeleton_.bones.size()) return nullptr;
  return skeleton_.bones[static_cast<size_t>(bone)].get();
}

void AnimationController::BindSkeleton() {
  Skeleton& k = skeleton_;
  k = Skeleton{};
  // Recorded before any early return, as Evaluate compares these two; otherwise a controller
  // without an avatar curve to play would bind again on every update.
  k.avatar = avatar.shared();
  k.asset = bound_;
  if (!k.avatar || !bound_) return;
  const Avatar& a = *k.avatar;
  const size_t n = a.bones.size();
  // Which states have curves for this avatar.
  k.curves.resize(bound_->layers.size());
  std::vector<uint8_t> driven(n, 0);
  k.writePosition.assign(n, 0);
  for (size_t l = 0; l < bound_->layers.size(); ++l) {
    const AnimatorLayer& layer = bound_->layers[l];
    k.curves[l].resize(layer.states.size());
    for (size_t s = 0; s < layer.states.size(); ++s) {
      const AnimationClip* clip = layer.states[s].clip.get();
      if (!clip || clip->bones.empty()) continue;
      Skeleton::StateCurves& curves = k.curves[l][s];
      curves.bones = BindCurves(*clip, a);
      // Key cursors belong to this controller's copy of the state, since the clip is const and may
      // be shared by controllers at different times.
      curves.cursors.assign(curves.bones.size(), KeyCursor{});
      for (size_t c = 0; c < clip->bones.size(); ++c) {
        const int b = curves.bones[c];
        if (b < 0) continue;
        k.animated = true;
        driven[static_cast<size_t>(b)] = 1;
        // One clip with position keys is enough to have this bone's position written in every
        // state; states whose clip lacks them take the position from the pose below.
        if (!clip->bones[c].positions.empty()) k.writePosition[static_cast<size_t>(b)] = 1;
      }
    }
  }
  // With no curve for this avatar the bone lookup is skipped, bones stays empty and the scale
  // keeps its default.
  if (!k.animated) return;
  for (size_t b = 0; b < n; ++b)
    if (driven[b]) k.driven.push_back(static_cast<uint32_t>(b));
  // Per state, what its clip leaves to the pose below.
  std::vector<uint8_t> turns(n), moves(n);
  for (size_t l = 0; l < bound_->layers.size(); ++l) {
    for (size_t s = 0; s < k.curves[l].size(); ++s) {
      Skeleton::StateCurves& curves = k.curves[l][s];
      std::fill(turns.begin(), turns.end(), 0);
      std::fill(moves.begin(), moves.end(), 0);
      if (const AnimationClip* clip = bound_->layers[l].states[s].clip.get()) {
        for (size_t c = 0; c < curves.bones.size(); ++c) {
          const int b = curves.bones[c];
          if (b < 0) continue;
          turns[static_cast<size_t>(b)] |= !clip->bones[c].rotations.empty();
          moves[static_cast<size_t>(b)] |= !clip->bones[c].positions.empty();
        }
      }
      // If one clip moves the hips and another only turns them, the second lists the hips in
      // basePositions. SampleLayer then copies that position from its base, so nothing is left
      // over from the state sampled before.
      for (const uint32_t b : k.driven) {
        if (!turns[b]) curves.baseRotations.push_back(b);
        if (k.writePosition[b] && !moves[b]) curves.basePositions.push_back(b);
      }
    }
  }
  // The bones by name, found once: the first of each name, depth first.
  std::unordered_map<std::string_view, Transform*> byName;
  // Children go on the stack in reverse so that the first child is taken first. The object itself
  // is not among the candidates.
  std::vector<Transform*> stack(transform().children().rbegin(), transform().children().rend());
  while (!stack.empty()) {
    Transform* t = stack.back();
    stack.pop_back();
    byName.emplace(t->gameObject().name(), t);
    stack.insert(stack.end(), t->children().rbegin(), t->children().rend());
  }
  k.bones.resize(n);
  for (Pose* p : {&k.rest, &k.pose, &k.next, &k.layer}) {
    p->rotations.assign(n, glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    p->positions.assign(n, glm::vec3(0.0f));
  }
  k.touched.assign(n, 0);
  k.blendMask.assign(n, 0);
  std::string missing;
  for (size_t b = 0; b < n; ++b) {
    auto it = byName.find(a.bones[b]);
    if (it == byName.end()) {
      missing += (missing.empty() ? "" : ", ") + a.bones[b];
      // A missing bone gets the avatar's offset as its rest position and a null transform.
      // Sampling can then treat it like the others, and SamplePose skips it when writing.
      k.rest.positions[b] = a.offsets[b];
      continue;
    }
    k.bones[b] = it->second;
    // Whatever pose the bones have at bind time becomes the rest pose, which shows wherever no
    // clip has keys.
    k.rest.rotations[b] = it->second->localRotation();
    k.rest.positions[b] = it->second->localPosition();
  }
  // The bones no clip drives hold these for good: updates copy only the driven ones.
  for (Pose* p : {&k.pose, &k.next, &k.layer}) p->CopyFrom(k.rest);
  if (!missing.empty())
    LogErrorf("AnimationController on '{}': the avatar \"{}\" has bones that are not under the object: {}",
              gameObject().path(), a.name, missing);
  // The figure's size against the avatar, from the first bone placed away from its parent.
  for (size_t b = 0; b < n; ++b) {
    const float bind = glm::length(a.offsets[b]);
    // Bones that sit on their parent say nothing about size and would divide by almost zero. For
    // the first usable one, an offset of 0.95 found at 1.9 in the scene gives a scale of 2.
    if (bind <= 1e-6f) continue;
    if (k.bones[b]) k.scale = glm::length(k.bones[b]->localPosition()) / bind;
    break;
  }
  k.masks.resize(bound_->layers.size());
  for (size_t l = 0; l < bound_->layers.size(); ++l) {
    const std::vector<std::string>& mask = bound_->layers[l].mask;
    // A mask left empty here is read by SamplePose as the whole body. Otherwise only the bones
    // named are let through; their children are not added.
    if (mask.empty()) continue;
    k.masks[l].assign(n, 0);
    for (const std::string& bone : mask)
      if (int b = a.BoneIndex(bone); b >= 0) k.masks[l][static_cast<size_t>(b)] = 1;
  }
}

void AnimationController::SampleLayer(int layer, const Pose& base, Pose& out, uint8_t* touched) {
  Skeleton& k = skeleton_;
  const Layer& L = layers_[static_cast<size_t>(layer)];
  const AnimatorLayer& src = bound_->layers[static_cast<size_t>(layer)];
  // Bones no clip drives are alike in all the poses, and so are the positions of bones no
  // clip moves: a sample copies from the base only what its clip leaves out.
  auto sample = [&](const Playback& p, Pose& into) {
    const AnimatorState& s = src.states[static_cast<size_t>(p.state)];
    Skeleton::StateCurves& curves = k.curves[static_cast<size_t>(layer)][static_cast<size_t>(p.state)];
    for (const uint32_t b : curves.baseRotations) into.rotations[b] = base.rotations[b];
    for (const uint32_t b : curves.basePositions) into.positions[b] = base.positions[b];
    if (s.clip && !curves.bones.empty())
      SampleClip(*s.clip, curves.bones, p.time, s.loop, k.scale, into, touched, curves.cursors.data());
  };
  // base and out have to be different poses, as the current state is written to out while the next
  // one still reads base. Both states mark the same touched array, so a bone moved by either
  // counts for the layer.
  sample(L.current, out);
  if (!L.inTransition) return;
  sample(L.next, k.next);
  BlendPose(out, k.next, L.duration > 0.0f ? Clamp01(L.elapsed / L.duration) : 1.0f, k.driven);
}

void AnimationController::SamplePose() {
  Skeleton& k = skeleton_;
  const size_t n = k.bones.size();
  // The bottom layer stands on the rest pose and needs no mask, so nothing records which bones it
  // touched.
  SampleLayer(0, k.rest, k.pose, nullptr);
  for (size_t l = 1; l < layers_.size(); ++l) {
    const float w = layers_[l].weight;
    if (!(w > 0.0f)) continue;
    std::fill(k.touched.begin(), k.touched.end(), 0);
    // Each further layer is sampled over the result so far. Where its clip has no keys it repeats
    // the pose below instead of pulling the bone back to rest.
    SampleLayer(static_cast<int>(l), k.pose, k.layer, k.touched.data());
    const std::vector<uint8_t>& mask = k.masks[l];
    // A bone is blended only if the layer's clips drive it and the mask allows it.
    for (size_t b = 0; b < n; ++b) k.blendMask[b] = k.touched[b] && (mask.empty() || mask[b]);
    BlendPose(k.pose, k.layer, w, k.blendMask.data());
  }
  for (const uint32_t b : k.driven) {
    Transform* t = k.bones[b].get();
    if (!t) continue;
    t->setLocalRotation(k.pose.rotations[b]);
    // Positions that no clip animates are left alone, so bones keep the place the scene gave them.
    if (k.writePosition[b]) t->setLocalPosition(k.pose.positions[b]);
  }
}

void AnimationController::SampleFields() {
  for (size_t l = 0; l < layers_.size(); ++l) {
    const Layer& L = layers_[l];
    // Layer 0 counts in full whatever weight was set on it, as in SamplePose.
    const float w = l == 0 ? 1.0f : L.weight;
    if (!(w > 0.0f)) continue;
    fields_.Apply(l, L.current.state, L.current.time, w);
    // The next state goes on top of the current one with its share of the layer's weight: weight
    // 0.5 halfway through a blend gives 0.25. The order matters, as the later call lands on the
    // result of the earlier.
    if (L.inTransition)
      fields_.Apply(l, L.next.state, L.next.time,
                    w * (L.duration > 0.0f ? Clamp01(L.elapsed / L.duration) : 1.0f));
  }
}

// ---- lifecycle --------------------------------------------------------------------------------

void AnimationController::OnEnable() {
  if (AnimationSystem* s = AnimationSystem::Find()) s->Add(*this);
}

void AnimationController::OnDisable() {
  if (AnimationSystem* s = AnimationSystem::Find()) s->Remove(*this);
}

// The operations registered here can also be called by clip events, since FireEvent looks through
// all components of the object, this one included. Events find them by these exact strings.
HL_REGISTER(AnimationController, Behaviour) {
  t.field("controller", &AnimationController::controller);
  t.field("avatar", &AnimationController::avatar);
  t.field("applyRootMotion", &AnimationController::applyRootMotion);
  t.field("speed", &AnimationController::speed);
  t.field("updateMode", &AnimationController::updateMode);
  t.op("Play", &AnimationController::PlayOp);
  t.opFn<std::string>("SetTrigger", [](AnimationController& a, const std::string& n) { a.SetTrigger(n); });
  t.opFn<std::string>("ResetTrigger",
                      [](AnimationController& a, const std::string& n) { a.ResetTrigger(n); });
  t.op("SetBoolTrue", &AnimationController::SetBoolTrue);
  t.op("SetBoolFalse", &AnimationController::SetBoolFalse);
}

}  // namespace hl
