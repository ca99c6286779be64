/*
 * Moves a player's time forward each frame and turns the span it crossed into signal calls,
 * animation starts, object activation and mixer frames. The system calls Tick, which fires what
 * was crossed (FireBetween) and then sets the state at the new time (Apply). Both walk tracks_,
 * the instances Build puts in place for the current asset. A callback may play, stop or move the
 * player from inside such a walk, so the walks compare generation_ with the value they began with
 * and give up once it differs.
 */
#include "platform/timeline/timeline_player.h"

#include "platform/anim/animation_controller.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/core/struct_codec.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace hl {

HL_ENGINE_SYSTEM(TimelineSystem, 45);

HL_REGISTER(TimelinePlayer, Behaviour) {
  t.field("playableAsset", &TimelinePlayer::playableAsset);
  t.field("playOnAwake", &TimelinePlayer::playOnAwake);
  t.field("wrapMode", &TimelinePlayer::wrapMode);
  t.field("timeUpdateMode", &TimelinePlayer::timeUpdateMode);
  t.field("bindings", &TimelinePlayer::bindings);
  t.field("stopped", &TimelinePlayer::stopped);
  // Play is overloaded; the explicit signature picks the one without arguments.
  t.op<void()>("Play", &TimelinePlayer::Play);
  t.op("Stop", &TimelinePlayer::Stop);
  t.op("Pause", &TimelinePlayer::Pause);
  t.op("Resume", &TimelinePlayer::Resume);
}

namespace {

// Schema, Read and Write share this one list, so the three agree on the members.
const std::vector<detail::StructMember<TimelineBinding>>& BindingMembers() {
  static const std::vector<detail::StructMember<TimelineBinding>> m{
      detail::Member("track", &TimelineBinding::track), detail::Member("object", &TimelineBinding::object)};
  return m;
}

}  // namespace

Json FieldCodec<TimelineBinding>::Schema() { return detail::StructSchema(BindingMembers()); }

void FieldCodec<TimelineBinding>::Read(const Json& j, TimelineBinding& out, FieldContext& ctx) {
  if (!detail::ReadStruct(j, out, ctx, BindingMembers())) return;
  if (out.track.empty()) ctx.Error("a binding needs a \"track\" name");
}

Json FieldCodec<TimelineBinding>::Write(const TimelineBinding& b) {
  return detail::WriteStruct(b, BindingMembers());
}

TimelinePlayer::TimelinePlayer() = default;
TimelinePlayer::~TimelinePlayer() = default;

// Without playOnAwake the track instances are still made now, so a later Play only has to take
// them over.
void TimelinePlayer::Awake() {
  if (playOnAwake && playableAsset)
    Play();
  else
    Prepare(playableAsset);
}

// A player is listed once and stays listed while disabled, when OnAnimate passes over it. A second
// entry would tick it twice a frame. If there is no system yet, listed_ stays false and the next
// enable tries again.
void TimelinePlayer::OnEnable() {
  if (listed_) return;
  if (auto* s = TimelineSystem::Find()) {
    s->Add(*this);
    listed_ = true;
  }
}

// Bindings set from code win over the scene's even when they hold null, so SetBinding with null
// hides a scene binding instead of falling back to it. Of several scene bindings with the same
// track name, the first counts.
SceneObject* TimelinePlayer::Resolve(std::string_view track) const {
  for (auto it = codeBindings_.rbegin(); it != codeBindings_.rend(); ++it)
    if (it->first == track) return it->second.get();
  for (auto& b : bindings)
    if (b.track == track) return b.object.get();
  return nullptr;
}

SceneObject* TimelinePlayer::GetBinding(std::string_view track) const { return Resolve(track); }

void TimelinePlayer::SetBinding(std::string_view track, Object* target) {
  SceneObject* object = dynamic_cast<SceneObject*>(target);
  if (!object && target)
    if (auto* c = dynamic_cast<Component*>(target)) object = &c->gameObject();
  auto it =
      std::find_if(codeBindings_.begin(), codeBindings_.end(), [&](auto& b) { return b.first == track; });
  if (it == codeBindings_.end())
    codeBindings_.emplace_back(std::string(track), Ref<SceneObject>(object));
  else
    it->second = Ref<SceneObject>(object);
  // Tracks already in place get the new binding at once. Those waiting in prepared_ need no
  // update, as Build resolves bindings again when it takes them over.
  for (auto& t : tracks_)
    if (t.track->name == track) t.binding = Ref<SceneObject>(object);
}

// The instances point into the asset's own tracks, so whoever keeps them must hold the asset as
// well, as built_ and prepared_ do.
std::vector<TimelinePlayer::TrackInstance> TimelinePlayer::MakeTracks(const TimelineAsset& asset) const {
  std::vector<TrackInstance> tracks;
  tracks.reserve(asset.tracks.size());
  for (const TimelineTrack& track : asset.tracks) {
    TrackInstance& inst = tracks.emplace_back();
    inst.track = &track;
    if (track.kind == TimelineTrackKind::Custom) {
      inst.mixer = track.custom->makeMixer();
      inst.behaviours.reserve(track.clips.size());
      inst.inputs.reserve(track.clips.size());
      for (const TimelineClip& clip : track.clips) {
        inst.behaviours.push_back(clip.asset->CreateBehaviour());
        // The raw pointer stays good when instances are moved, because the behaviour itself is on
        // the heap. Inputs keep the clips' order, which Apply relies on to match them by index.
        inst.inputs.push_back({inst.behaviours.back().get(), 0.0f});
      }
    }
    inst.emitted.assign(track.markers.size(), 0);
  }
  return tracks;
}

void TimelinePlayer::Prepare(const Asset<TimelineAsset>& asset) {
  std::shared_ptr<const TimelineAsset> a = asset.shared();
  // Nothing is made for a null asset, the one in tracks_ or one already waiting, so a player has
  // at most one set of instances per asset.
  if (!a || a == built_) return;
  for (auto& p : prepared_)
    if (p.first == a) return;
  prepared_.emplace_back(a, MakeTracks(*a));
}

// On a change of asset the old instances move to prepared_ and the new ones are taken from there
// if present, so mixers and behaviours outlive the switch. Bindings and emitted flags are reset on
// every call, even when the asset is the same.
void TimelinePlayer::Build() {
  std::shared_ptr<const TimelineAsset> asset = playableAsset.shared();
  if (asset != built_) {
    if (built_) prepared_.emplace_back(std::move(built_), std::move(tracks_));
    tracks_.clear();
    auto it = std::find_if(prepared_.begin(), prepared_.end(), [&](auto& p) { return p.first == asset; });
    if (it != prepared_.end()) {
      tracks_ = std::move(it->second);
      prepared_.erase(it);
    } else if (asset) {
      tracks_ = MakeTracks(*asset);
    }
    built_ = std::move(asset);
  }
  for (TrackInstance& inst : tracks_) {
    inst.binding = Ref<SceneObject>(Resolve(inst.track->name));
    std::fill(inst.emitted.begin(), inst.emitted.end(), 0);
  }
}

void TimelinePlayer::Play() {
  if (playing_) {
    paused_ = false;
    return;
  }
  if (!playableAsset) {
    LogWarning(fmt::format("TimelinePlayer on {}: Play without a timeline asset", name()));
    return;
  }
  Build();
  playing_ = true;
  paused_ = false;
  time_ = 0.0;
  jumpedFrom_ = -1.0;
  const uint64_t gen = ++generation_;
  // With both ends at 0 and the start included, only what sits exactly at 0 is due.
  FireBetween(0.0, 0.0, true);
  if (gen == generation_) Apply(0.0);
}

void TimelinePlayer::Play(Asset<TimelineAsset> asset) {
  // Given the asset that is already playing, this skips the stop and the Play below merely resumes
  // it.
  if (playing_ && asset.shared() != built_) Stop();
  playableAsset = std::move(asset);
  Play();
}

void TimelinePlayer::Stop() {
  if (!playing_) return;
  FinishPlaying();
}

// The state is reset before the mixers and listeners run, so a listener of stopped sees an idle
// player at 0 and can call Play.
void TimelinePlayer::FinishPlaying() {
  playing_ = false;
  paused_ = false;
  time_ = 0.0;
  jumpedFrom_ = -1.0;
  ++generation_;
  ApplyStopped();
  stopped.Invoke();
}

void TimelinePlayer::Pause() {
  if (playing_) paused_ = true;
}

void TimelinePlayer::Resume() { paused_ = false; }

void TimelinePlayer::setTime(double t) {
  // NaN would pass through the clamp below, since comparisons with it are false.
  if (!std::isfinite(t)) {
    LogWarning(fmt::format("TimelinePlayer on {}: time {} ignored", name(), t));
    return;
  }
  const double to = std::clamp(t, 0.0, duration());
  if (playing_) {
    // Retroactive markers jumped over fire with the next frame; a jump back before them
    // takes them out of the skipped span again.
    if (to > time_) jumpedFrom_ = jumpedFrom_ < 0.0 ? time_ : std::min(jumpedFrom_, time_);
    // From time 1, a jump to 4 marks 1 as the start of the skipped span. A further jump to 3 keeps
    // the mark, while one to 0.5 clears it.
    if (jumpedFrom_ >= 0.0 && to <= jumpedFrom_) jumpedFrom_ = -1.0;
  }
  time_ = to;
  // A jump made inside a callback ends the walk it came from, so Tick does not overwrite the new
  // time with its own.
  ++generation_;
  if (playing_) Apply(time_);
}

void TimelinePlayer::Evaluate() {
  if (playableAsset.shared() != built_) Build();
  Apply(time_);
}

void TimelinePlayer::Tick(float scaledDelta, float unscaledDelta) {
  if (!playing_ || paused_) return;
  if (playableAsset.shared() != built_) Build();  // the asset field was swapped while playing
  const double dt = timeUpdateMode == TimelineUpdateMode::UnscaledGameTime ? unscaledDelta : scaledDelta;
  const double end = duration();
  const double from = time_;
  // A negative frame time leaves the time where it is; it does not run backwards.
  double to = from + std::max(0.0, dt);
  const uint64_t gen = generation_;
  if (jumpedFrom_ >= 0.0) {
    // The mark is cleared before firing because a callback may jump and set a new one.
    const double skippedFrom = std::exchange(jumpedFrom_, -1.0);
    FireBetween(skippedFrom, from, false, true);
    if (gen != generation_) return;
  }
  if (to < end) {
    FireBetween(from, to, false);
    if (gen != generation_) return;
    time_ = to;
    Apply(to);
    return;
  }
  FireBetween(from, end, false);
  if (gen != generation_) return;
  switch (wrapMode) {
    case TimelineWrapMode::None:
      time_ = end;
      Apply(end, true);
      // A mixer may have stopped or restarted the player, and finishing here would then end the
      // wrong play.
      if (gen != generation_) return;
      FinishPlaying();
      return;
    // The player keeps playing, so later frames come here again: nothing lies in (end, end], and
    // the last frame is applied once more.
    case TimelineWrapMode::Hold:
      time_ = end;
      Apply(end, true);
      return;
    case TimelineWrapMode::Loop:
      if (end <= 0.0) {  // an empty timeline would refire its markers at 0 every frame
        time_ = 0.0;
        Apply(0.0);
        return;
      }
      // One pass per frame at most: a frame longer than the timeline does not replay it.
      to = std::fmod(to - end, end);
      // With a duration of 6, a step from 5.9 to 6.3 fires (5.9, 6] above and [0, 0.3] here. The
      // emitted flags are not reset between passes, which is what holds emitOnce markers back.
      FireBetween(0.0, to, true);
      if (gen != generation_) return;
      time_ = to;
      Apply(to);
      return;
  }
}

void TimelinePlayer::FireBetween(double from, double to, bool includeFrom, bool retroactiveOnly) {
  const uint64_t gen = generation_;
  // Leaving out the start lets adjoining frames share a border without firing what sits on it
  // twice.
  auto due = [&](double t) { return (t > from || (includeFrom && t >= from)) && t <= to; };
  // Indices, not iterators: a callback may rebuild the tracks (it then bumps the generation).
  for (size_t ti = 0; ti < tracks_.size(); ++ti) {
    const TimelineTrack& track = *tracks_[ti].track;
    if (track.kind == TimelineTrackKind::Signal) {
      for (size_t mi = 0; mi < track.markers.size(); ++mi) {
        const TimelineMarker& m = track.markers[mi];
        if (!due(m.time) || (retroactiveOnly && !m.retroactive)) continue;
        if (m.emitOnce && tracks_[ti].emitted[mi]) continue;
        // Set before the target is looked up, so an emitOnce marker without a target is spent too
        // and does not warn again on each loop.
        tracks_[ti].emitted[mi] = 1;
        SceneObject* bound = tracks_[ti].binding.get();
        Object* target = nullptr;
        if (bound && m.component->isSceneObject) {
          target = bound;
        } else if (bound) {
          // Only the first live component that matches gets the call.
          for (auto& c : bound->components())
            if (c->type() && c->type()->IsA(m.component) && !c->destroyed()) {
              target = c.get();
              break;
            }
        }
        if (!target) {
          LogWarning(fmt::format("timeline {}: signal track {}: no {} to call {} on", built_->name,
                                 track.name, m.component->name, m.operation->name));
          continue;
        }
        Engine::Guard(this, "timeline signal", [&] { m.operation->invoke(*target, ArgValue{}); });
        if (gen != generation_) return;
      }
    } else if (track.kind == TimelineTrackKind::Animation && !retroactiveOnly) {
      // Only a clip's start counts here. Landing inside a clip by a jump does not start its state.
      for (const TimelineClip& clip : track.clips) {
        if (!due(clip.start)) continue;
        SceneObject* bound = tracks_[ti].binding.get();
        auto* anim = bound ? bound->GetComponent<AnimationController>() : nullptr;
        if (!anim) {
          LogWarning(
              fmt::format("timeline {}: animation track {}: no animation controller to "
                          "play {} on",
                          built_->name, track.name, clip.state));
          continue;
        }
        Engine::Guard(this, "timeline animation", [&] {
          if (clip.easeIn > 0.0)
            anim->CrossFadeInFixedTime(clip.state, static_cast<float>(clip.easeIn));
          else
            anim->Play(clip.state, -1, 0.0f);
        });
        if (gen != generation_) return;
      }
    }
  }
}

namespace {
// On the last frame (the timeline's end) a clip ending there is still in effect, at its last
// weight; elsewhere clips cover [start, end).
bool InEffect(const TimelineClip& c, double t, bool lastFrame) {
  return t >= c.start && (t < c.end() || (lastFrame && t == c.end()));
}
// WeightAt gives 0 at a clip's end, so the last frame needs its own value: 1 without an ease out,
// 0 when the clip has already ramped down.
float WeightOf(const TimelineClip& c, double t, bool lastFrame) {
  if (lastFrame && t == c.end() && t >= c.start) return c.easeOut > 0.0 ? 0.0f : 1.0f;
  return c.WeightAt(t);
}
}  // namespace

// The result depends on t and not on what was applied before, so frames, jumps and Evaluate can
// all use it.
void TimelinePlayer::Apply(double t, bool lastFrame) {
  const uint64_t gen = generation_;
  for (size_t ti = 0; ti < tracks_.size(); ++ti) {
    TrackInstance& inst = tracks_[ti];
    const TimelineTrack& track = *inst.track;
    if (track.kind == TimelineTrackKind::Activation) {
      SceneObject* bound = inst.binding.get();
      if (!bound) continue;
      bool on = std::any_of(track.clips.begin(), track.clips.end(),
                            [&](const TimelineClip& c) { return InEffect(c, t, lastFrame); });
      // Compared with the object's own flag each time, so an object switched from elsewhere is set
      // back at the next apply.
      if (bound->activeSelf() != on) bound->SetActive(on);
    } else if (track.kind == TimelineTrackKind::Custom) {
      for (size_t i = 0; i < track.clips.size(); ++i)
        inst.inputs[i].weight = WeightOf(track.clips[i], t, lastFrame);
      Engine::Guard(this, "timeline mixer",
                    [&] { inst.mixer->ProcessFrame(MixerBinding(inst), inst.inputs); });
    }
    if (gen != generation_) return;
  }
}

// Reads the generation after FinishPlaying has raised it; if a callback starts a new play, the
// remaining tracks are left to that play.
void TimelinePlayer::ApplyStopped() {
  const uint64_t gen = generation_;
  for (size_t ti = 0; ti < tracks_.size(); ++ti) {
    TrackInstance& inst = tracks_[ti];
    if (inst.track->kind == TimelineTrackKind::Activation) {
      if (SceneObject* bound = inst.binding.get(); bound && bound->activeSelf()) bound->SetActive(false);
    } else if (inst.track->kind == TimelineTrackKind::Custom) {
      for (auto& in : inst.inputs) in.weight = 0.0f;
      Engine::Guard(this, "timeline mixer",
                    [&] { inst.mixer->ProcessFrame(MixerBinding(inst), inst.inputs); });
    }
    if (gen != generation_) return;
  }
}

// Looked up for every mixer frame, so a component added to or removed from the bound object is
// noticed at the next one.
Object* TimelinePlayer::MixerBinding(const TrackInstance& inst) {
  SceneObject* bound = inst.binding.get();
  return bound ? inst.track->custom->resolveBinding(*bound) : nullptr;
}

TimelineSystem* TimelineSystem::Find() {
  return Engine::exists() ? Engine::current().system<TimelineSystem>() : nullptr;
}

void TimelineSystem::Add(TimelinePlayer& p) { players_.emplace_back(&p); }

void TimelineSystem::OnAnimate(float dt) {
  const float unscaled = engine_.time().unscaledDeltaTime;
  const size_t n = players_.size();  // players enabled during the pass start next frame
  for (size_t i = 0; i < n; ++i) {
    // Tick may enable other players and so make players_ reallocate; the entry is fetched by index
    // each round and no reference to it is kept.
    TimelinePlayer* p = players_[i].get();
    if (!p || !p->isActiveAndEnabled()) continue;
    Engine::Guard(p, "timeline", [&] { p->Tick(dt, unscaled); });
  }
  // Dead entries go only after the loop, because removing them inside it would shift the indices.
  std::erase_if(players_, [](const Ref<TimelinePlayer>& r) { return !r; });
}

}  // namespace hl
