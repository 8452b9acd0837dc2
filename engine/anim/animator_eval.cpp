// The Animator's evaluation: times, transitions, sampling, layers, root
// motion, modifiers, writing the pose, events (see animator.h for the order).
#include <algorithm>
#include <cmath>

#include "engine/anim/animator.h"
#include "engine/core/log.h"
#include "engine/core/message.h"

namespace engine::anim {
namespace {

// Loops far into their cycles drop whole cycles, so float times keep their
// precision over a long session.
constexpr float kRewindCycles = 1024.0f;
// Points of a blend space under this weight are not sampled.
constexpr float kMinPointWeight = 1e-3f;

bool loops(const StateDef& state) {
  return !state.motion.points.empty() && state.motion.points.front().clip && state.motion.points.front().clip->loop;
}

}  // namespace

void Animator::motionWeights(const StateDef& state, PlayState& s) const {
  const Motion& m = state.motion;
  auto value = [this](int id) {
    return id >= 0 && static_cast<size_t>(id) < params_.size() ? params_[static_cast<size_t>(id)] : 0.0f;
  };
  blendWeights(m, value(m.param_x), value(m.param_y), s.weights);
}

float Animator::stateLength(const StateDef& state, const PlayState& s) const {
  // A blend space plays its clips in step (the same normalised time), at the
  // weighted length of its clips; a state without motion counts seconds.
  float length = 0.0f;
  for (size_t i = 0; i < state.motion.points.size() && i < s.weights.size(); ++i) {
    const BlendPoint& p = state.motion.points[i];
    if (!p.clip) continue;
    const float point_speed = p.speed > 1e-3f ? p.speed : 1e-3f;
    length += s.weights[i] * p.clip->length / point_speed;
  }
  return length > 1e-4f ? length : 1.0f;
}

float Animator::stateRate(const StateDef& state) const {
  float rate = state.speed;
  if (state.speed_param >= 0 && static_cast<size_t>(state.speed_param) < params_.size())
    rate *= params_[static_cast<size_t>(state.speed_param)];
  return std::isfinite(rate) ? std::max(rate, 0.0f) : 0.0f;
}

void Animator::advanceState(const LayerDef& def, PlayState& s, float dt, bool collect_events) {
  if (s.state < 0 || s.state >= static_cast<int>(def.states.size())) return;
  const StateDef& state = def.states[static_cast<size_t>(s.state)];
  motionWeights(state, s);
  s.prev_norm = s.norm;
  s.norm += dt * stateRate(state) / stateLength(state, s);
  if (loops(state)) {
    if (s.norm > kRewindCycles) {
      const float whole = std::floor(s.prev_norm);
      s.norm -= whole;
      s.prev_norm -= whole;
    }
  } else {
    // Held on its last frame; the time goes on (exit times past 1 wait on
    // the held pose) up to the longest exit time a file may give.
    s.norm = std::min(s.norm, std::max(s.prev_norm, 1000.0f));
  }
  if (collect_events) collectEvents(state, s);
}

void Animator::collectEvents(const StateDef& state, const PlayState& s) {
  if (!(s.norm > s.prev_norm)) return;
  // The clip that weighs most speaks for a blend space: two walk clips
  // blended would otherwise both say "footstep".
  size_t best = 0;
  for (size_t i = 1; i < s.weights.size(); ++i)
    if (s.weights[i] > s.weights[best]) best = i;
  if (best >= state.motion.points.size()) return;
  const Clip* clip = state.motion.points[best].clip.get();
  if (!clip || clip->events.empty()) return;
  clip->eventsBetween(s.prev_norm * clip->length, s.norm * clip->length,
                      [&](const ClipEvent& e) { events_.push_back(PendingEvent{&e, clip}); });
}

void Animator::advance(LayerRun& run, const LayerDef& def, float dt, bool collect_events) {
  advanceState(def, run.current, dt, collect_events);
  if (!run.fading) return;
  if (!run.from_frozen) advanceState(def, run.from, dt, collect_events);
  run.fade_elapsed += dt;
  if (run.fade_elapsed >= run.fade_duration) {
    run.fading = false;
    run.from = PlayState{};
  }
}

bool Animator::conditionsHold(const Transition& t) const {
  for (const Condition& c : t.conditions) {
    if (c.param < 0 || static_cast<size_t>(c.param) >= params_.size()) return false;
    const float v = params_[static_cast<size_t>(c.param)];
    bool ok = false;
    switch (c.op) {
      case CondOp::If: ok = v != 0.0f; break;
      case CondOp::IfNot: ok = v == 0.0f; break;
      case CondOp::Greater: ok = v > c.threshold; break;
      case CondOp::Less: ok = v < c.threshold; break;
      case CondOp::Equals: ok = std::lround(v) == std::lround(c.threshold); break;
      case CondOp::NotEqual: ok = std::lround(v) != std::lround(c.threshold); break;
    }
    if (!ok) return false;
  }
  return true;
}

bool Animator::exitTimeReached(const Transition& t, const PlayState& s) const {
  if (!t.has_exit_time) return true;
  if (t.exit_time < 1.0f) {
    // In every cycle: from the exit time to the end of the cycle, or passed
    // over this step through a wrap.
    const float frac = s.norm - std::floor(s.norm);
    return frac >= t.exit_time || std::floor(s.norm - t.exit_time) > std::floor(s.prev_norm - t.exit_time);
  }
  return s.norm >= t.exit_time;
}

void Animator::startTransition(LayerRun& run, const LayerDef& def, const Transition& t) {
  for (const Condition& c : t.conditions)
    if (c.param >= 0 && static_cast<size_t>(c.param) < params_.size() &&
        controller_->params[static_cast<size_t>(c.param)].kind == ParamKind::Trigger)
      params_[static_cast<size_t>(c.param)] = 0.0f;
  const float offset = std::isfinite(t.offset) ? std::max(t.offset, 0.0f) : 0.0f;
  if (t.duration > 0.0f) {
    if (run.fading) {
      // Interrupted: fade from the blend as it stands.
      run.frozen = run.pose;
      run.frozen_valid = run.pose_valid;
      run.from_frozen = true;
      run.from = PlayState{};
    } else {
      run.from = run.current;
      run.from_frozen = false;
    }
    run.fading = true;
    run.fade_elapsed = 0.0f;
    run.fade_duration = t.duration;
  } else {
    run.fading = false;
    run.from = PlayState{};
  }
  run.current = PlayState{};
  run.current.state = t.to >= 0 && t.to < static_cast<int>(def.states.size()) ? t.to : -1;
  run.current.norm = run.current.prev_norm = offset;
  if (run.current.state >= 0) motionWeights(def.states[static_cast<size_t>(run.current.state)], run.current);
}

void Animator::checkTransitions(LayerRun& run, const LayerDef& def, int layer) {
  for (const Transition& t : def.transitions) {
    if (t.from != kAnyState) continue;
    if (t.to == run.current.state && !t.can_transition_to_self) continue;
    if (!conditionsHold(t) || !exitTimeReached(t, run.current)) continue;
    startTransition(run, def, t);
    return;
  }
  // A cross-fade runs to its end before the target's own transitions are
  // looked at (any-state ones above may interrupt it).
  if (run.fading) return;
  for (const Transition& t : def.transitions) {
    if (t.from != run.current.state) continue;
    if (!exitTimeReached(t, run.current) || !conditionsHold(t)) continue;
    startTransition(run, def, t);
    return;
  }
  (void)layer;
}

bool Animator::sampleState(const StateDef& state, const PlayState& s, LocalPose& out) {
  float accumulated = 0.0f;
  for (size_t i = 0; i < state.motion.points.size() && i < s.weights.size(); ++i) {
    const float w = s.weights[i];
    const Clip* clip = state.motion.points[i].clip.get();
    if (w < kMinPointWeight || !clip) continue;
    const ClipBinding& binding = bindingOf(*clip);
    const float time = s.norm * clip->length;
    if (accumulated == 0.0f) {
      sampleClip(*clip, binding, rest_, time, out);
    } else {
      sampleClip(*clip, binding, rest_, time, sample_tmp_);
      blend(out, sample_tmp_, w / (accumulated + w), out);
    }
    accumulated += w;
  }
  return accumulated > 0.0f;
}

RootDelta Animator::stateRootDelta(const StateDef& state, const PlayState& s) {
  RootDelta out;
  float accumulated = 0.0f;
  for (size_t i = 0; i < state.motion.points.size() && i < s.weights.size(); ++i) {
    const float w = s.weights[i];
    const Clip* clip = state.motion.points[i].clip.get();
    if (w < kMinPointWeight || !clip) continue;
    const RootDelta d = clip->rootDelta(s.prev_norm * clip->length, s.norm * clip->length);
    const float u = w / (accumulated + w);
    out.translation = glm::mix(out.translation, d.translation, u);
    out.rotation = nlerp(out.rotation, d.rotation, u);
    accumulated += w;
  }
  return out;
}

float Animator::evaluateLayer(LayerRun& run, const LayerDef& def) {
  auto stateOf = [&def](const PlayState& s) -> const StateDef* {
    return s.state >= 0 && s.state < static_cast<int>(def.states.size()) ? &def.states[static_cast<size_t>(s.state)]
                                                                          : nullptr;
  };
  const StateDef* cur = stateOf(run.current);
  const bool cur_valid = cur && sampleState(*cur, run.current, run.pose);
  float scale = cur_valid ? 1.0f : 0.0f;
  if (run.fading) {
    const float t = run.fade_duration > 0.0f ? std::clamp(run.fade_elapsed / run.fade_duration, 0.0f, 1.0f) : 1.0f;
    bool from_valid = false;
    if (run.from_frozen) {
      from_valid = run.frozen_valid;
      if (from_valid) run.scratch = run.frozen;
    } else if (const StateDef* from = stateOf(run.from)) {
      from_valid = sampleState(*from, run.from, run.scratch);
    }
    if (from_valid && cur_valid) {
      blend(run.scratch, run.pose, t, run.pose);
    } else if (cur_valid) {
      scale = t;  // fading in from nothing
    } else if (from_valid) {
      run.pose = run.scratch;
      scale = 1.0f - t;  // fading out to nothing
    }
  }
  run.pose_valid = scale > 0.0f;
  return scale;
}

void Animator::evaluate(float dt) {
  if (!bind()) return;
  if (!std::isfinite(dt) || dt < 0.0f) dt = 0.0f;
  // `speed` may have been written by code since creation: never a NaN or a
  // negative time into the states.
  dt *= std::isfinite(speed) ? std::clamp(speed, 0.0f, 10.0f) : 1.0f;
  events_.clear();
  const auto& defs = controller_->layers;

  for (size_t i = 0; i < layers_.size(); ++i) {
    // A layer at weight 0 shows nothing, and says nothing either.
    advance(layers_[i], defs[i], dt, i == 0 || layers_[i].weight > 0.0f);
    checkTransitions(layers_[i], defs[i], static_cast<int>(i));
  }

  // Layer 0 is the base; a base with nothing to play stands at rest.
  RootDelta root;
  if (!layers_.empty()) {
    LayerRun& base = layers_[0];
    const float scale = evaluateLayer(base, defs[0]);
    if (scale <= 0.0f) {
      pose_ = rest_;
    } else if (scale < 1.0f) {
      blend(rest_, base.pose, scale, pose_);
    } else {
      pose_ = base.pose;
    }
    const auto stateOf = [&](const PlayState& s) -> const StateDef* {
      return s.state >= 0 && s.state < static_cast<int>(defs[0].states.size())
                 ? &defs[0].states[static_cast<size_t>(s.state)]
                 : nullptr;
    };
    if (const StateDef* cur = stateOf(base.current)) root = stateRootDelta(*cur, base.current);
    if (base.fading && !base.from_frozen) {
      if (const StateDef* from = stateOf(base.from)) {
        const RootDelta f = stateRootDelta(*from, base.from);
        const float t = std::clamp(base.fade_elapsed / std::max(base.fade_duration, 1e-6f), 0.0f, 1.0f);
        root.translation = glm::mix(f.translation, root.translation, t);
        root.rotation = nlerp(f.rotation, root.rotation, t);
      }
    }
  } else {
    pose_ = rest_;
  }
  for (size_t i = 1; i < layers_.size(); ++i) {
    LayerRun& run = layers_[i];
    const float w = run.weight * evaluateLayer(run, defs[i]);
    if (w <= 0.0f) continue;
    if (defs[i].additive) {
      addAdditive(pose_, run.pose, rest_, run.mask, w);
    } else {
      blendMasked(pose_, run.pose, run.mask, w);
    }
  }

  // Root motion.
  last_dt_ = dt;
  delta_position_ = object().rotation() * root.translation;
  delta_rotation_ = root.rotation;
  Behaviour* mover = move_owner_.get();
  if (move_handler_ && mover) {
    if (mover->isActiveAndEnabled()) move_handler_(*this);
  } else if (apply_root_motion && (glm::dot(root.translation, root.translation) > 0.0f ||
                                   root.rotation != Quat(1, 0, 0, 0))) {
    object().setPositionAndRotation(object().position() + delta_position_, object().rotation() * delta_rotation_);
  }

  // Modifiers on the model-space pose.
  modelSpace(skeleton_, pose_, model_);
  if (!modifiers_.empty()) {
    PoseView view{skeleton_, pose_, model_, object().localToWorld(), dt, *this};
    bool dead = false;
    for (size_t i = 0; i < modifiers_.size(); ++i) {
      Behaviour* owner = modifiers_[i].owner.get();
      if (!owner) {
        dead = true;
        continue;
      }
      if (owner->isActiveAndEnabled()) modifiers_[i].modifier->modifyPose(view);
    }
    if (dead) std::erase_if(modifiers_, [](const ModifierEntry& e) { return !e.owner.get(); });
    modelSpace(skeleton_, pose_, model_);
  }

  // Write the pose; a pose with a NaN (a modifier gone wrong) is not written:
  // the character keeps its last good pose.
  if (!isFinite(pose_)) {
    reportOnce("nan", where() + ": the pose holds a number that is not finite; the last good pose is kept");
    if (last_good_.size() == pose_.size()) pose_ = last_good_;
    else pose_ = rest_;
    modelSpace(skeleton_, pose_, model_);
  } else {
    last_good_ = pose_;
  }
  ++pose_version_;
  for (size_t i = 0; i < bone_objects_.size() && i < pose_.size(); ++i) {
    Object* bone = bone_objects_[i].get();
    // The Animator's own object is a bone only for rigs like a door (root_bone
    // naming it); root motion moves it instead when that is on.
    if (!bone || (bone == &object() && (apply_root_motion || move_handler_))) continue;
    const BoneTransform& b = pose_[i];
    bone->setLocalPosition(b.translation);
    bone->setLocalRotation(b.rotation);
    if (bone->localScale() != b.scale) bone->setLocalScale(b.scale);
  }

  // Events last: a receiver may switch this Animator off or destroy the character.
  // Taken out of the member first: a receiver may call back into this Animator.
  std::vector<PendingEvent> events;
  events.swap(events_);
  for (const PendingEvent& e : events) {
    if (!isActiveAndEnabled() || object().destroyed()) break;
    if (!object().sendMessage(e.event->method, MessageArg{}, MessageMode::Optional))
      reportOnce("event:" + e.event->method,
                 where() + ": clip \"" + e.clip->name + "\" event \"" + e.event->method +
                     "\": no behaviour on the object has a method of that name");
  }
  events.clear();
  if (events_.empty()) events_.swap(events);  // keeps the buffer's capacity
}

}  // namespace engine::anim
