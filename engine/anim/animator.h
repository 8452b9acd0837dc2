#pragma once
// The Animator: plays a controller (engine/anim/controller.h) on a character
// and writes the pose to its bone objects.
//
// The bones: the object named `root_bone` ("Hips") at or below the
// Animator's object and every object below it whose name is a humanoid role
// or one of the usual spellings ("UpperArm_L", see skeleton.cpp), or is listed
// in `extra_bones`. Their local transforms when the Animator first binds are
// the rest pose. Objects that are not bones (a weapon in a hand) are never
// written. A rig that is no person (a car door) names its own top object as
// root_bone and its moving parts in extra_bones; clips then key those
// names, relative to where the parts stand at rest. A rig without bone objects (a skinned mesh) hands its skeleton in
// with setSkeleton() and reads the pose back (localPose, modelPose,
// skinningPalette).
//
// One evaluation, every frame in lateUpdate (after the behaviours' update has
// set the parameters) or, with update_mode "physics", every physics step in
// fixedUpdate:
//   1. each layer advances its states' times, collecting the clip events
//      crossed (once per crossing, also when a step skips over the mark;
//      none from a layer at weight 0);
//   2. transitions are checked (any-state ones first, then the current
//      state's; while a cross-fade runs only any-state ones); a transition
//      that fires consumes the triggers of its conditions;
//   3. the layers are sampled and blended: layer 0 at full weight, the
//      others over it by weight x bone mask (or added, for additive layers);
//   4. root motion: the move handler is called with deltaPosition and
//      deltaRotation; without one and with apply_root_motion the object
//      itself is moved;
//   5. pose modifiers run in order (IK, look-at, foot placement);
//   6. the pose is written to the bone objects;
//   7. the collected events call their method by name on the behaviours of
//      the Animator's object (an event nobody receives writes an error line).
//
// Switched off (setEnabled(false), or its object deactivated) the Animator
// evaluates nothing and fires no events: the bones keep their last pose.
// Switched on again it starts over from the controller's defaults (default
// states, parameter defaults), unless keep_state_on_disable is set.
//
// Errors (unknown controller, clip, parameter, state or layer) write one line
// naming the file, the object path and the field; the character keeps its
// last pose and the game goes on.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/anim/clip.h"
#include "engine/anim/controller.h"
#include "engine/anim/pose.h"
#include "engine/anim/skeleton.h"
#include "engine/core/behaviour.h"
#include "engine/core/handle.h"

namespace engine::anim {

class Animator;

// What a pose modifier sees: the pose after sampling (and after earlier
// modifiers), in local and model space (model space relative to the
// Animator's object), and where that object is in the world.
struct PoseView {
  const Skeleton& skeleton;
  LocalPose& local;
  std::vector<Mat4>& model;  // valid on entry; call updateModel() after changing `local`
  Mat4 root_to_world{1.0f};  // the Animator's object, at the time of the pass
  float dt = 0.0f;           // s of this evaluation
  Animator& animator;

  void updateModel();
  // Recomputes model space from `bone` on (its subtree; bones before it in
  // the array cannot be below it), after changing local[bone].
  void updateModelFrom(int bone);

  // A bone in model space (relative to the Animator's object).
  Vec3 modelPosition(int bone) const { return Vec3(model[static_cast<size_t>(bone)][3]); }
  Quat modelRotation(int bone) const;
  // Turns `bone` to a model-space rotation (its local rotation is worked
  // out from its parent's) and moves its subtree along.
  void setModelRotation(int bone, const Quat& rotation);
  // Places `bone` at a model-space position and rotation (ragdolls, a
  // root bone carried by physics); its subtree follows.
  void setModelTransform(int bone, const Vec3& position, const Quat& rotation);

  // Model space to world space and back (positions).
  Vec3 toWorld(const Vec3& model_point) const { return Vec3(root_to_world * Vec4(model_point, 1.0f)); }
  Vec3 toModel(const Vec3& world_point) const;
};

// A stage after sampling, before the pose is written (IK, look-at, foot
// placement, ragdoll blending). Registered with Animator::addModifier by a
// behaviour that owns it; it is skipped while that behaviour is not active
// and enabled, and dropped once it is destroyed.
class PoseModifier {
 public:
  virtual void modifyPose(PoseView& view) = 0;

 protected:
  ~PoseModifier() = default;
};

enum class UpdateMode : uint8_t { Normal, Physics, Unscaled };

class Animator : public Behaviour {
 public:
  // --- scene data ----------------------------------------------------------
  std::string controller;            // name: assets/anim/controllers/<name>.json or a registered one
  std::string root_bone = "Hips";    // the top bone object (at or below this object)
  std::vector<std::string> extra_bones;  // bone objects whose names are no humanoid role
  bool apply_root_motion = false;    // move this object by the clips' root motion
  std::string update_mode = "normal";  // "normal" (every frame), "physics" (every step), "unscaled"
  float speed = 1.0f;                // playback speed factor, 0..10
  bool keep_state_on_disable = false;

  // --- parameters (names as in the controller) ------------------------------
  void setBool(std::string_view name, bool value);
  void setFloat(std::string_view name, float value);
  void setInteger(std::string_view name, int value);
  void setTrigger(std::string_view name);
  void resetTrigger(std::string_view name);
  bool getBool(std::string_view name) const;
  float getFloat(std::string_view name) const;
  int getInteger(std::string_view name) const;
  // Index of a parameter for the calls below (no name lookup), -1 when absent.
  int parameterId(std::string_view name) const;
  void setFloat(int id, float value);
  void setBool(int id, bool value);
  bool hasParameter(std::string_view name) const { return parameterId(name) >= 0; }

  // --- layers and states -----------------------------------------------------
  int layerCount() const { return static_cast<int>(layers_.size()); }
  int layerIndex(std::string_view name) const;
  void setLayerWeight(int layer, float weight);  // 0..1; layer 0 always plays at 1
  float layerWeight(int layer) const;
  // The state playing (the target while a cross-fade runs); "" when none.
  const std::string& currentStateName(int layer = 0) const;
  bool isInTransition(int layer = 0) const;
  // Normalised time of the current state: 1.0 is one cycle, 2.5 halfway through the third.
  float normalizedTime(int layer = 0) const;
  // Starts a state now (cross-fading over `fade` s); false when there is none of that name.
  bool play(std::string_view state, int layer = 0, float fade = 0.0f);

  // --- root motion -------------------------------------------------------------
  // The root motion of the last evaluation: world metres, and the turn in the
  // object's own frame (new rotation = rotation * deltaRotation).
  Vec3 deltaPosition() const { return delta_position_; }
  Quat deltaRotation() const { return delta_rotation_; }
  Vec3 velocity() const { return last_dt_ > 0.0f ? delta_position_ / last_dt_ : Vec3(0.0f); }
  // Replaces the default root motion step (the character's move callback).
  // The handler runs while `owner` lives; it may read deltaPosition() and
  // move the object or its rigid body.
  void setMoveHandler(Behaviour& owner, std::function<void(Animator&)> handler);
  void clearMoveHandler();

  // --- pose ----------------------------------------------------------------------
  void addModifier(Behaviour& owner, PoseModifier& modifier, int order = 0);
  void removeModifier(PoseModifier& modifier);
  // Skeleton and pose of the last evaluation (empty before the first).
  const Skeleton& skeleton() const { return skeleton_; }
  const LocalPose& localPose() const { return pose_; }
  const std::vector<Mat4>& modelPose() const { return model_; }
  // Bumped by every evaluation that wrote a pose: a skinned renderer copies
  // modelPose() only when this moved.
  uint64_t poseVersion() const { return pose_version_; }
  // Model-space matrices times the inverse bind matrices, for skinning.
  const std::vector<Mat4>& skinningPalette();
  // The bone object of a role, or null (HumanoidSpine and friends).
  Object* boneObject(HumanBone role) const;
  Object* boneObject(int bone) const;
  // A rig without bone objects: its skeleton (bone objects of the same
  // names, if any, are still written).
  void setSkeleton(const Skeleton& skeleton);
  // Binds again at the next call: after the bone objects were built or
  // rebuilt (a rig that was not there yet is reported once, then waited for).
  void rebind();
  // Evaluates now by `dt` seconds (what lateUpdate / fixedUpdate do).
  void evaluate(float dt);
  // The controller in use (null until bound or when it could not be loaded).
  const Controller* controllerData() const { return controller_.get(); }
  // Uses this controller instead of the `controller` field's.
  void setController(std::shared_ptr<const Controller> controller);

  void onCreate() override;
  void onEnable() override;
  void onDisable() override;
  void fixedUpdate() override;
  void lateUpdate() override;

 private:
  struct PlayState {
    int state = -1;
    float norm = 0.0f;       // unwrapped normalised time
    float prev_norm = 0.0f;  // at the start of this evaluation
    std::vector<float> weights;  // of the motion's points, this evaluation
  };
  struct LayerRun {
    PlayState current;
    PlayState from;
    bool fading = false;
    bool from_frozen = false;  // fading from a snapshot of an interrupted blend
    float fade_elapsed = 0.0f, fade_duration = 0.0f;
    float weight = 1.0f;
    BoneMask mask;
    LocalPose pose, scratch, frozen;
    bool frozen_valid = false;
    bool pose_valid = false;  // the last evaluation wrote `pose`
  };
  struct PendingEvent {
    const ClipEvent* event;
    const Clip* clip;
  };
  struct ModifierEntry {
    Handle<Behaviour> owner;
    PoseModifier* modifier;
    int order;
  };

  // The controller (parameters, layers, states) and the rig (bones, masks)
  // bind apart: parameters may be written before the rig is there.
  bool ensureController();
  bool bind();
  void bindBones();
  void resetToDefaults();
  void reportOnce(const std::string& key, const std::string& line) const;
  std::string where() const;
  int param(std::string_view name, ParamKind kind, const char* call) const;
  void motionWeights(const StateDef& state, PlayState& s) const;
  float stateLength(const StateDef& state, const PlayState& s) const;
  float stateRate(const StateDef& state) const;
  void advanceState(const LayerDef& def, PlayState& s, float dt, bool collect_events);
  void advance(LayerRun& run, const LayerDef& def, float dt, bool collect_events);
  void checkTransitions(LayerRun& run, const LayerDef& def, int layer);
  bool conditionsHold(const Transition& t) const;
  bool exitTimeReached(const Transition& t, const PlayState& s) const;
  void startTransition(LayerRun& run, const LayerDef& def, const Transition& t);
  // Samples a state into `out`; false for a state without motion.
  bool sampleState(const StateDef& state, const PlayState& s, LocalPose& out);
  RootDelta stateRootDelta(const StateDef& state, const PlayState& s);
  void collectEvents(const StateDef& state, const PlayState& s);
  // Samples a layer into run.pose; returns the factor its weight takes from
  // fades to or from a state without motion (0: the layer wrote nothing).
  float evaluateLayer(LayerRun& run, const LayerDef& def);
  const ClipBinding& bindingOf(const Clip& clip);

  std::shared_ptr<const Controller> controller_;
  bool controller_failed_ = false;
  const Controller* params_for_ = nullptr;  // the controller params_ and layers_ were made for
  bool rig_bound_ = false;
  int rig_attempts_ = 0;
  bool was_disabled_ = false;
  UpdateMode mode_ = UpdateMode::Normal;
  Skeleton skeleton_;
  bool external_skeleton_ = false;
  std::vector<Handle<Object>> bone_objects_;
  LocalPose rest_, pose_, last_good_, sample_tmp_;
  std::vector<Mat4> model_, inverse_bind_, palette_;
  std::vector<float> params_;
  std::vector<LayerRun> layers_;
  std::unordered_map<const Clip*, ClipBinding> bindings_;
  std::vector<float> weights_;
  std::vector<PendingEvent> events_;
  std::vector<ModifierEntry> modifiers_;
  Handle<Behaviour> move_owner_;
  std::function<void(Animator&)> move_handler_;
  Vec3 delta_position_{0.0f};
  Quat delta_rotation_{1, 0, 0, 0};
  float last_dt_ = 0.0f;
  uint64_t pose_version_ = 0;
  mutable std::vector<std::string> reported_;
};

}  // namespace engine::anim
