/*
 * Connects a character's controller to its bones and keeps what playback needs between frames:
 * parameters, layer states, masks, clip bindings and pose modifiers. Binding has two stages.
 * ensureController loads the controller and sizes params_ and layers_, which the setters and
 * play() rely on; bind then builds the skeleton, rest pose and masks from it. Swapping the
 * controller or rig only clears flags and caches, and the work is redone at the next
 * ensureController or bind. Indices tie the data together: params_ and layers_ run parallel to the
 * controller's lists, bone_objects_ to the skeleton's bones. Problems go through reportOnce, and
 * calls then fall back to a neutral result.
 */
#include "engine/anim/animator.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/anim_library.h"
#include "engine/core/log.h"
#include "engine/core/message.h"
#include "engine/core/registry.h"
#include "engine/core/time.h"
#include "engine/core/world.h"

namespace engine::anim {
namespace {

constexpr float kMaxSpeed = 10.0f;

// Reuses the skeleton's own name matching by putting the name on a one-bone probe: any role
// assigned means it is a humanoid bone. Names in `extra` must match exactly.
bool isPartOfRig(const Object& o, const std::vector<std::string>& extra) {
  Skeleton probe;
  probe.addBone(o.name(), kNoBone);
  if (probe.assignRolesByName() > 0) return true;
  return std::find(extra.begin(), extra.end(), o.name()) != extra.end();
}

}  // namespace

// --- PoseView ------------------------------------------------------------------

void PoseView::updateModel() { modelSpace(skeleton, local, model); }

// Recomputes every bone from `bone` to the end of the array, not just its subtree. With bones 0
// hips, 1 spine, 2 leg, a call for 1 also redoes 2, whose result stays the same if its local pose
// did not change. A negative index starts at the root.
void PoseView::updateModelFrom(int bone) {
  if (bone < 0) bone = 0;
  const int n = std::min(static_cast<int>(local.size()), skeleton.boneCount());
  // The loop reads model matrices of bones before `bone`, so a model array that is too short needs
  // the full pass first.
  if (static_cast<int>(model.size()) < n) {
    updateModel();
    return;
  }
  for (int i = bone; i < n; ++i) {
    const int p = skeleton.parent(i);
    const Mat4 m = local[static_cast<size_t>(i)].matrix();
    // Needs parents stored before their children: the parent's matrix must already be up to date
    // here.
    model[static_cast<size_t>(i)] = p == kNoBone ? m : model[static_cast<size_t>(p)] * m;
  }
}

// Dividing each axis by its length takes the scale out, since quat_cast expects a pure rotation
// matrix. The index is not checked, so callers pass one that is inside `model`.
Quat PoseView::modelRotation(int bone) const {
  const Mat4& m = model[static_cast<size_t>(bone)];
  const glm::mat3 r(glm::normalize(Vec3(m[0])), glm::normalize(Vec3(m[1])), glm::normalize(Vec3(m[2])));
  return glm::normalize(glm::quat_cast(r));
}

void PoseView::setModelRotation(int bone, const Quat& rotation) {
  if (bone < 0 || bone >= skeleton.boneCount() || static_cast<size_t>(bone) >= local.size()) return;
  const int p = skeleton.parent(bone);
  const Quat parent = p == kNoBone ? Quat(1, 0, 0, 0) : modelRotation(p);
  // model = parent * local, so local = inverse(parent) * model. With the parent turned 30 degrees
  // about Y and 90 wanted about the same axis, the local turn becomes 60. The parent's entry in
  // `model` must be current, or the result is off by the difference.
  local[static_cast<size_t>(bone)].rotation = glm::normalize(glm::inverse(parent) * rotation);
  updateModelFrom(bone);
}

void PoseView::setModelTransform(int bone, const Vec3& position, const Quat& rotation) {
  if (bone < 0 || bone >= skeleton.boneCount() || static_cast<size_t>(bone) >= local.size()) return;
  const int p = skeleton.parent(bone);
  BoneTransform& b = local[static_cast<size_t>(bone)];
  if (p == kNoBone) {
    b.translation = position;
    b.rotation = glm::normalize(rotation);
  } else {
    // The position goes through the parent's whole inverse matrix, so its scale counts too, while
    // the rotation uses the scale-free modelRotation. With an unrotated, unscaled parent at (0, 1,
    // 0), a target of (0, 1.5, 0) gives the translation (0, 0.5, 0). The bone's own scale is left
    // as it was.
    const Mat4 inv = glm::inverse(model[static_cast<size_t>(p)]);
    b.translation = Vec3(inv * Vec4(position, 1.0f));
    b.rotation = glm::normalize(glm::inverse(modelRotation(p)) * rotation);
  }
  updateModelFrom(bone);
}

Vec3 PoseView::toModel(const Vec3& world_point) const {
  return Vec3(glm::inverse(root_to_world) * Vec4(world_point, 1.0f));
}

// --- binding ---------------------------------------------------------------------

std::string Animator::where() const {
  const std::string file = controller_ ? controller_->file : (controller.empty() ? "" : controller);
  return (file.empty() ? std::string("Animator") : file) + ": " + object().path();
}

// Only the key decides whether a line is new, not its text: an unknown parameter used in setBool
// and later in getBool gives one line. setController and rebind keep the keys. reported_ is
// mutable so that const getters can report as well.
void Animator::reportOnce(const std::string& key, const std::string& line) const {
  if (std::find(reported_.begin(), reported_.end(), key) != reported_.end()) return;
  reported_.push_back(key);
  Log::error(line);
}

// Turns the update_mode string into mode_, which the update callbacks test; changing the string
// later has no effect until this runs again.
void Animator::onCreate() {
  if (update_mode == "physics") {
    mode_ = UpdateMode::Physics;
  } else if (update_mode == "unscaled") {
    mode_ = UpdateMode::Unscaled;
  } else {
    if (update_mode != "normal")
      reportOnce("update_mode", object().path() + ": Animator.update_mode: expected \"normal\", \"physics\" or "
                                                  "\"unscaled\", not \"" + update_mode + "\" (normal is used)");
    mode_ = UpdateMode::Normal;
  }
  // Must come before the clamp, which would let a NaN through. An infinite speed therefore becomes
  // 1, not 10, and a negative one becomes 0.
  if (!std::isfinite(speed)) speed = 1.0f;
  speed = std::clamp(speed, 0.0f, kMaxSpeed);
}

// Parameters and states are not touched here: ensureController sees the new pointer and resets
// them, so setting the controller already in use keeps them. Passing null makes the next
// ensureController load the one named in the `controller` field.
void Animator::setController(std::shared_ptr<const Controller> c) {
  controller_ = std::move(c);
  controller_failed_ = false;
  rig_bound_ = false;
  bindings_.clear();
}

// Keeps its own copy. From here on bindBones takes the bones from this skeleton and no longer
// walks the objects below root_bone.
void Animator::setSkeleton(const Skeleton& skeleton) {
  skeleton_ = skeleton;
  external_skeleton_ = true;
  rebind();
}

// Also restarts the count of failed attempts, so a rig that is rebuilt gets its few evaluations of
// grace again. Parameters and playing states are kept.
void Animator::rebind() {
  rig_bound_ = false;
  rig_attempts_ = 0;
  bindings_.clear();
}

void Animator::bindBones() {
  bone_objects_.clear();
  if (external_skeleton_) {
    // Bone objects of the same names, where the rig has them.
    for (const Bone& b : skeleton_.bones()) {
      // A bone without an object still gets an entry, with a null handle, so that bone_objects_
      // keeps the skeleton's indices.
      Object* o = object().name() == b.name ? &object() : object().findDescendant(b.name);
      bone_objects_.push_back(Handle<Object>(o));
    }
    return;
  }
  skeleton_ = Skeleton();
  Object* top = object().name() == root_bone ? &object() : object().findDescendant(root_bone);
  if (!top) return;
  // Depth first, parents before children; objects that are not bones end
  // the walk down their branch.
  struct Item {
    Object* o;
    int parent;
  };
  std::vector<Item> stack{{top, kNoBone}};
  while (!stack.empty()) {
    const Item item = stack.back();
    stack.pop_back();
    const int index = skeleton_.addBone(item.o->name(), item.parent, item.o->localPosition(), item.o->localRotation());
    bone_objects_.push_back(Handle<Object>(item.o));
    const auto& children = item.o->children();
    // Pushed in reverse because the stack hands out the last one first; siblings so get their bone
    // indices in child order.
    for (auto it = children.rbegin(); it != children.rend(); ++it)
      if (isPartOfRig(**it, extra_bones)) stack.push_back({*it, index});
  }
  skeleton_.assignRolesByName();
}

// Makes the controller, params_ and layers_ ready without needing a rig, so parameters can be set
// before the bones exist. A failed load is tried once: later calls return false at once until
// setController clears the flag.
bool Animator::ensureController() {
  if (!controller_) {
    if (controller_failed_) return false;
    controller_failed_ = true;  // until a load succeeds
    if (controller.empty()) {
      reportOnce("controller", object().path() + ": Animator.controller: no controller named (the character keeps its pose)");
      return false;
    }
    std::string error;
    controller_ = AnimLibrary::of(world()).controller(controller, error);
    if (!controller_) {
      reportOnce("controller", object().path() + ": Animator.controller: " + error);
      return false;
    }
    controller_failed_ = false;
  }
  if (params_for_ != controller_.get()) {
    // A new controller: its parameters and states from their defaults.
    params_for_ = controller_.get();
    // Layers must have their new size before resetToDefaults, which fills the entries that are
    // there. The rig is bound again because masks and layer poses belong to the layers just
    // replaced.
    layers_.assign(controller_->layers.size(), LayerRun{});
    rig_bound_ = false;
    resetToDefaults();
  }
  return true;
}

// Returns at once when both stages are done. Otherwise it rebuilds everything sized by the bone
// count, and rig_bound_ is set only at the end.
bool Animator::bind() {
  if (!ensureController()) return false;
  if (rig_bound_) return true;
  bindBones();
  if (skeleton_.boneCount() == 0) {
    // A skinned renderer may hand the rig in during the first frames:
    // looked for again every evaluation, reported from the third.
    if (++rig_attempts_ == 3)
      reportOnce("bones", where() + ": Animator.root_bone: no bone object \"" + root_bone +
                              "\" at or below the object and no skeleton given (the character keeps its pose)");
    return false;
  }
  rest_ = restPose(skeleton_);
  pose_ = rest_;
  last_good_.clear();
  modelSpace(skeleton_, pose_, model_);
  inverse_bind_ = inverseBindMatrices(skeleton_);
  for (size_t i = 0; i < layers_.size(); ++i) {
    const LayerDef& def = controller_->layers[i];
    LayerRun& run = layers_[i];
    // The states and their times go on; what was sized for the old rig is
    // made again (a cross-fade from a snapshot of it ends here).
    run.pose = rest_;
    run.scratch = rest_;
    run.pose_valid = false;
    // The snapshot has one transform per bone of the old rig and cannot be blended with the new
    // one, so the current state takes over at once. A fade between two states holds no snapshot
    // and goes on.
    if (run.from_frozen) {
      run.fading = false;
      run.from_frozen = false;
      run.from = PlayState{};
    }
    run.frozen.clear();
    run.frozen_valid = false;
    // The mask stays empty for a layer without mask roots, and mask_exclude is then not read.
    if (def.mask_roots.empty()) {
      run.mask.clear();
    } else {
      run.mask.assign(rest_.size(), 0.0f);
      auto apply = [&](const std::vector<std::string>& names, float value, const char* field) {
        for (const std::string& name : names) {
          const int bone = skeleton_.findByRoleOrName(name);
          if (bone == kNoBone) {
            reportOnce("mask:" + name, where() + ": layers[" + std::to_string(i) + "]." + field + ": no bone \"" +
                                           name + "\" in the rig");
            continue;
          }
          const BoneMask sub = subtreeMask(skeleton_, bone);
          for (size_t b = 0; b < sub.size(); ++b)
            if (sub[b] > 0.0f) run.mask[b] = value;
        }
      };
      // The order matters: roots set their subtrees to 1, then exclusions set theirs back to 0.
      // With mask "Spine" and mask_exclude "Head", the spine and arms end at 1, the head and all
      // below it at 0.
      apply(def.mask_roots, 1.0f, "mask");
      apply(def.mask_exclude, 0.0f, "mask_exclude");
    }
  }
  // Bindings were made against the old skeleton's bones.
  bindings_.clear();
  rig_bound_ = true;
  return true;
}

// Binds a clip to the skeleton on first use and caches the result by the clip's address. The
// reference stays valid while other clips are added, as unordered_map does not move its elements,
// but not past a rebind or a change of controller.
const ClipBinding& Animator::bindingOf(const Clip& clip) {
  auto it = bindings_.find(&clip);
  if (it != bindings_.end()) return it->second;
  ClipBinding binding = bindClip(clip, skeleton_);
  for (const std::string& bone : binding.missing)
    reportOnce("track:" + clip.name + ":" + bone,
               where() + ": clip \"" + clip.name + "\" track \"" + bone + "\": no such bone in the rig (track ignored)");
  return bindings_.emplace(&clip, std::move(binding)).first->second;
}

// Puts parameters, triggers included, and every layer back to the controller's defaults and ends
// running fades. It does nothing without a controller.
void Animator::resetToDefaults() {
  if (!controller_) return;
  params_.resize(controller_->params.size());
  for (size_t i = 0; i < params_.size(); ++i) params_[i] = controller_->params[i].default_value;
  for (size_t i = 0; i < layers_.size(); ++i) {
    const LayerDef& def = controller_->layers[i];
    LayerRun& run = layers_[i];
    run.current = PlayState{};
    // A default state outside the layer's list, as in a layer with no states, becomes -1, meaning
    // no state.
    run.current.state = def.default_state >= 0 && def.default_state < static_cast<int>(def.states.size())
                            ? def.default_state
                            : -1;
    run.from = PlayState{};
    run.fading = false;
    run.from_frozen = false;
    // Layer 0 is the base and plays at 1 whatever its default_weight says; for the others 1.5
    // becomes 1.
    run.weight = i == 0 ? 1.0f : std::clamp(def.default_weight, 0.0f, 1.0f);
  }
  delta_position_ = Vec3(0.0f);
  delta_rotation_ = Quat(1, 0, 0, 0);
}

// --- lifecycle ---------------------------------------------------------------------

void Animator::onEnable() {
  if (was_disabled_ && !keep_state_on_disable) resetToDefaults();
  was_disabled_ = false;
}

void Animator::onDisable() { was_disabled_ = true; }

void Animator::fixedUpdate() {
  if (mode_ == UpdateMode::Physics) evaluate(time().deltaTime);
}

// In physics mode this does nothing, as fixedUpdate has done the evaluation; running both would
// advance time twice.
void Animator::lateUpdate() {
  if (mode_ == UpdateMode::Normal) evaluate(time().deltaTime);
  else if (mode_ == UpdateMode::Unscaled) evaluate(time().unscaledDeltaTime);
}

// --- parameters ----------------------------------------------------------------------

int Animator::parameterId(std::string_view name) const {
  return controller_ ? controller_->findParam(name) : -1;
}

// Looks up a parameter by name for the setters and getters; -1 means no controller, no such name
// or the wrong kind. setTrigger on a bool passes, setFloat on a bool is refused. `call` is the
// method name shown in the message.
int Animator::param(std::string_view name, ParamKind kind, const char* call) const {
  if (!controller_) return -1;
  const int id = controller_->findParam(name);
  if (id < 0) {
    reportOnce(std::string("param:") + std::string(name),
               where() + ": Animator." + call + "(\"" + std::string(name) + "\"): the controller has no such parameter");
    return -1;
  }
  const ParamKind have = controller_->params[static_cast<size_t>(id)].kind;
  // Bools and triggers, floats and ints are written through each other's
  // calls as the usual engines allow; only a number kind against a flag kind
  // is refused.
  const bool flag = kind == ParamKind::Bool || kind == ParamKind::Trigger;
  const bool have_flag = have == ParamKind::Bool || have == ParamKind::Trigger;
  if (flag != have_flag) {
    reportOnce(std::string("kind:") + std::string(name),
               where() + ": Animator." + call + "(\"" + std::string(name) + "\"): the parameter is a " +
                   (have_flag ? "bool or trigger" : "number"));
    return -1;
  }
  return id;
}

void Animator::setBool(std::string_view name, bool value) {
  if (!ensureController()) return;
  const int id = param(name, ParamKind::Bool, "setBool");
  if (id >= 0) params_[static_cast<size_t>(id)] = value ? 1.0f : 0.0f;
}
// The index calls check only the range, not the kind, so the id should come from parameterId of
// the controller in use.
void Animator::setBool(int id, bool value) {
  if (ensureController() && id >= 0 && id < static_cast<int>(params_.size()))
    params_[static_cast<size_t>(id)] = value ? 1.0f : 0.0f;
}
void Animator::setFloat(std::string_view name, float value) {
  if (!ensureController()) return;
  const int id = param(name, ParamKind::Float, "setFloat");
  // NaN and infinity are dropped and the old value stays, so conditions never compare against
  // them.
  if (id >= 0 && std::isfinite(value)) params_[static_cast<size_t>(id)] = value;
}
void Animator::setFloat(int id, float value) {
  if (ensureController() && id >= 0 && id < static_cast<int>(params_.size()) && std::isfinite(value))
    params_[static_cast<size_t>(id)] = value;
}
void Animator::setInteger(std::string_view name, int value) {
  if (!ensureController()) return;
  const int id = param(name, ParamKind::Int, "setInteger");
  // All kinds share one float array, so whole numbers are exact only up to 16777216; 16777217 is
  // stored as 16777216.
  if (id >= 0) params_[static_cast<size_t>(id)] = static_cast<float>(value);
}
void Animator::setTrigger(std::string_view name) {
  if (!ensureController()) return;
  const int id = param(name, ParamKind::Trigger, "setTrigger");
  if (id >= 0) params_[static_cast<size_t>(id)] = 1.0f;
}
void Animator::resetTrigger(std::string_view name) {
  if (!ensureController()) return;
  const int id = param(name, ParamKind::Trigger, "resetTrigger");
  if (id >= 0) params_[static_cast<size_t>(id)] = 0.0f;
}
bool Animator::getBool(std::string_view name) const {
  const int id = param(name, ParamKind::Bool, "getBool");
  // Getters do not load the controller: they give false or 0 until it is there. The size check
  // covers the time after setController, when params_ still has the old controller's length.
  return id >= 0 && static_cast<size_t>(id) < params_.size() && params_[static_cast<size_t>(id)] != 0.0f;
}
float Animator::getFloat(std::string_view name) const {
  const int id = param(name, ParamKind::Float, "getFloat");
  return id >= 0 && static_cast<size_t>(id) < params_.size() ? params_[static_cast<size_t>(id)] : 0.0f;
}
int Animator::getInteger(std::string_view name) const {
  const int id = param(name, ParamKind::Int, "getInteger");
  // The cast cuts off toward zero: a float parameter at 2.9 reads as 2, at -2.9 as -2.
  return id >= 0 && static_cast<size_t>(id) < params_.size() ? static_cast<int>(params_[static_cast<size_t>(id)]) : 0;
}

// --- layers and states -----------------------------------------------------------------

int Animator::layerIndex(std::string_view name) const {
  if (!controller_) return -1;
  for (size_t i = 0; i < controller_->layers.size(); ++i)
    if (controller_->layers[i].name == name) return static_cast<int>(i);
  return -1;
}

void Animator::setLayerWeight(int layer, float weight) {
  if (!ensureController()) return;
  if (layer < 0 || layer >= layerCount()) {
    reportOnce("layer:" + std::to_string(layer), where() + ": Animator.setLayerWeight(" + std::to_string(layer) +
                                                     "): the controller has " + std::to_string(layerCount()) +
                                                     " layers");
    return;
  }
  // Layer 0 keeps its weight of 1 without a message, and a weight that is not finite leaves the
  // old one.
  if (layer == 0 || !std::isfinite(weight)) return;
  layers_[static_cast<size_t>(layer)].weight = std::clamp(weight, 0.0f, 1.0f);
}

float Animator::layerWeight(int layer) const {
  return layer >= 0 && layer < layerCount() ? layers_[static_cast<size_t>(layer)].weight : 0.0f;
}

const std::string& Animator::currentStateName(int layer) const {
  // The result is a reference, so the "none" case needs a string that outlives the call. Other
  // names live in the controller; copy one to keep it past a controller change.
  static const std::string kNone;
  if (!controller_ || layer < 0 || layer >= layerCount()) return kNone;
  const int s = layers_[static_cast<size_t>(layer)].current.state;
  const auto& states = controller_->layers[static_cast<size_t>(layer)].states;
  return s >= 0 && s < static_cast<int>(states.size()) ? states[static_cast<size_t>(s)].name : kNone;
}

bool Animator::isInTransition(int layer) const {
  return layer >= 0 && layer < layerCount() && layers_[static_cast<size_t>(layer)].fading;
}

float Animator::normalizedTime(int layer) const {
  return layer >= 0 && layer < layerCount() ? layers_[static_cast<size_t>(layer)].current.norm : 0.0f;
}

bool Animator::play(std::string_view state, int layer, float fade) {
  if (!ensureController() || layer < 0 || layer >= layerCount()) return false;
  const LayerDef& def = controller_->layers[static_cast<size_t>(layer)];
  const int s = def.findState(state);
  if (s < 0) {
    reportOnce("state:" + std::string(state), where() + ": Animator.play(\"" + std::string(state) +
                                                  "\"): no such state in layer \"" + def.name + "\"");
    return false;
  }
  // Uses the same path as the controller's own transitions, with a temporary one that has no
  // conditions set here. A negative, NaN or infinite fade becomes 0.
  Transition t;
  t.to = s;
  t.duration = std::max(0.0f, std::isfinite(fade) ? fade : 0.0f);
  startTransition(layers_[static_cast<size_t>(layer)], def, t);
  return true;
}

// --- handlers ---------------------------------------------------------------------------

void Animator::setMoveHandler(Behaviour& owner, std::function<void(Animator&)> handler) {
  move_owner_ = Handle<Behaviour>(&owner);
  move_handler_ = std::move(handler);
}

void Animator::clearMoveHandler() {
  move_owner_ = {};
  move_handler_ = nullptr;
}

// Removing it first means a second call moves the modifier to its new order instead of running it
// twice. Only the pointer is kept, so the modifier must live as long as it is registered.
void Animator::addModifier(Behaviour& owner, PoseModifier& modifier, int order) {
  removeModifier(modifier);
  ModifierEntry entry{Handle<Behaviour>(&owner), &modifier, order};
  // Few modifiers per character: insertion keeps them sorted by order, equal
  // orders in the order they were added.
  auto at = std::upper_bound(modifiers_.begin(), modifiers_.end(), order,
                             [](int o, const ModifierEntry& e) { return o < e.order; });
  // With orders 0, 10, 10 in the list, a new 10 goes to the end and a 5 goes between 0 and the
  // first 10.
  modifiers_.insert(at, entry);
}

void Animator::removeModifier(PoseModifier& modifier) {
  std::erase_if(modifiers_, [&](const ModifierEntry& e) { return e.modifier == &modifier; });
}

Object* Animator::boneObject(HumanBone role) const { return boneObject(skeleton_.find(role)); }

Object* Animator::boneObject(int bone) const {
  if (bone < 0 || bone >= static_cast<int>(bone_objects_.size())) return nullptr;
  // May still be null: the skeleton can have bones without an object, and a handle does not keep
  // its object alive.
  return bone_objects_[static_cast<size_t>(bone)].get();
}

const std::vector<Mat4>& Animator::skinningPalette() {
  // Recomputed into palette_ on each call, so the next call overwrites what an earlier reference
  // shows. The anim:: prefix is needed because the method hides the free function of the same
  // name.
  anim::skinningPalette(model_, inverse_bind_, palette_);
  return palette_;
}

}  // namespace engine::anim

namespace engine {
// The strings are the field names used in scene data, so renaming one breaks scenes that set it.
// Values are not checked here; onCreate corrects update_mode and speed.
ENGINE_REGISTER_AS(anim::Animator, "Animator", AnimAnimator) {
  t.field("controller", &anim::Animator::controller);
  t.field("root_bone", &anim::Animator::root_bone);
  t.field("extra_bones", &anim::Animator::extra_bones);
  t.field("apply_root_motion", &anim::Animator::apply_root_motion);
  t.field("update_mode", &anim::Animator::update_mode);
  t.field("speed", &anim::Animator::speed);
  t.field("keep_state_on_disable", &anim::Animator::keep_state_on_disable);
}
}  // namespace engine
