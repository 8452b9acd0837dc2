#pragma once
// State machines as data: what an Animator plays. A controller has named
// parameters (bool, float, int, trigger) and layers; each layer has states
// (a clip, a blend space of clips, or nothing) and transitions between them
// with conditions on the parameters, a blend time and an optional exit time.
// The JSON form is described in engine/anim/anim_library.h.
//
// Controllers are shared, read-only data: the run-time state of one
// character (current states, times, parameter values) lives in its Animator.
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/clip.h"
#include "engine/core/math.h"

namespace engine::anim {

enum class ParamKind : uint8_t { Bool, Float, Int, Trigger };

struct ParamDef {
  std::string name;
  ParamKind kind = ParamKind::Bool;
  float default_value = 0.0f;  // bools and triggers: 0 or 1
};

enum class CondOp : uint8_t {
  If,        // bool or trigger set
  IfNot,     // bool clear
  Greater,   // float / int above threshold
  Less,      // float / int below threshold
  Equals,    // int equal to threshold
  NotEqual,  // int not equal to threshold
};

struct Condition {
  int param = 0;  // index into Controller::params
  CondOp op = CondOp::If;
  float threshold = 0.0f;
};

inline constexpr int kAnyState = -1;

struct Transition {
  int from = kAnyState;  // state index in its layer, or kAnyState
  int to = 0;
  std::vector<Condition> conditions;  // all must hold; triggers among them are consumed
  float duration = 0.25f;             // s of cross-fade
  // With an exit time the transition waits until the source state's
  // normalised time reaches `exit_time` (below 1: in every cycle; 1 or more:
  // once). A transition without conditions needs an exit time.
  bool has_exit_time = false;
  float exit_time = 1.0f;
  float offset = 0.0f;             // normalised start time of the target state
  bool can_transition_to_self = false;  // any-state transitions only
};

// A clip with its place in a blend space.
struct BlendPoint {
  std::shared_ptr<const Clip> clip;
  Vec2 position{0.0f};  // 1D spaces use x only
  float speed = 1.0f;   // playback speed of this clip inside the space
};

enum class MotionKind : uint8_t { None, Clip, Blend1D, Blend2D };

struct Motion {
  MotionKind kind = MotionKind::None;
  std::vector<BlendPoint> points;  // one for a clip; 1D sorted by position.x
  int param_x = -1;                // float parameters steering the space
  int param_y = -1;
};

struct StateDef {
  std::string name;
  Motion motion;
  float speed = 1.0f;
  int speed_param = -1;  // a float parameter that multiplies `speed`, or -1
};

struct LayerDef {
  std::string name;
  float default_weight = 1.0f;  // layer 0 always plays at full weight
  bool additive = false;        // adds its difference from the rest pose instead of overriding
  // Bones (role or bone names) whose subtrees the layer writes; empty: every bone.
  std::vector<std::string> mask_roots;
  std::vector<std::string> mask_exclude;  // subtrees taken out again
  std::vector<StateDef> states;
  int default_state = 0;
  std::vector<Transition> transitions;

  int findState(std::string_view name) const;
};

struct Controller {
  std::string name;
  std::string file;  // where it was read from, for error lines
  std::vector<ParamDef> params;
  std::vector<LayerDef> layers;

  int findParam(std::string_view name) const;
};

// Weights of the points of a blend space at parameter values (x, y): 1D
// between the two neighbours of x; 2D by gradient bands (every point's
// influence falls off towards each other point, exact at the points).
// `weights` is resized to the points and sums to 1.
void blendWeights(const Motion& motion, float x, float y, std::vector<float>& weights);

}  // namespace engine::anim
