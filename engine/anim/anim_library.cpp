/*
 * Turns JSON text into animation clips and controllers and hands them out by name from a cache in
 * each library. A lookup tries the cache first, then, for clips, the factories registered for the
 * process, then a file below the assets folder; what it makes is cached and shared as const. The
 * readers pass along one LoadContext that records their place in the document and return false at
 * the first fault, so the parse gives null and an error text. Later parts of a document are
 * checked against earlier ones: keys against the clip's length, layers against the parameters,
 * transitions against the layer's states.
 */
#include "engine/anim/anim_library.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/core/data_reader.h"
#include "engine/core/file_system.h"
#include "engine/core/world.h"

namespace engine::anim {
namespace {

// The shared checked parser (engine/core/data_reader.h): depth limit,
// numbers beyond double range, where in the document it stopped.
bool parseDocument(std::string_view text, const std::string& file, nlohmann::json& out, std::string& error) {
  return parseJsonText(text, file, out, error);
}

// A name that can be a file name below the asset folder: no "..", no
// leading '/', only letters, digits, '_', '-', '.', '/'.
bool safeName(std::string_view name) {
  // The name becomes part of a path, so ".." is refused anywhere, even inside "a..b". Inner
  // slashes pass: "npc/walk" leads to npc/walk.json below the clips or controllers folder.
  if (name.empty() || name.size() > 200 || name.front() == '/' || name.find("..") != std::string_view::npos)
    return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
           c == '.' || c == '/';
  });
}

// Sets ctx.object_path / ctx.field for the duration of a read.
struct At {
  LoadContext& ctx;
  // Copied in the initializer list, before the constructor's body overwrites the context. Uses
  // nest, so the objects must be destroyed in reverse order of creation, as locals are.
  std::string saved_path, saved_field;
  At(LoadContext& c, std::string path, std::string field)
      : ctx(c), saved_path(c.object_path), saved_field(c.field) {
    ctx.object_path = std::move(path);
    ctx.field = std::move(field);
  }
  // Runs on early returns too. In readClip the inner object of one bone hands the place back to
  // "tracks" before the next bone is read.
  ~At() {
    ctx.object_path = saved_path;
    ctx.field = saved_field;
  }
};

bool checkKeys(FieldReader in, std::initializer_list<const char*> known, LoadContext& ctx) {
  for (auto it = in.json().begin(); it != in.json().end(); ++it) {
    const std::string& key = it.key();  // not a structured binding: clang 14 lambdas cannot capture one
    if (std::none_of(known.begin(), known.end(), [&](const char* k) { return key == k; })) {
      ctx.field = key;
      return ctx.fail("unknown key");
    }
  }
  return true;
}

// Both bounds are inclusive. The value is already stored in v when the range check fails, so a
// caller must drop v on false.
bool readFloatIn(FieldReader in, float lo, float hi, float& v, LoadContext& ctx) {
  if (!in.isNumber()) return ctx.fail(std::string("expected a number, not ") + in.kindName());
  if (!readFiniteFloat(in, v, ctx)) return false;
  if (v < lo || v > hi) return ctx.fail("expected a number from " + std::to_string(lo) + " to " + std::to_string(hi));
  return true;
}

bool readVec3(FieldReader in, Vec3& v, LoadContext& ctx) { return FieldCodec<Vec3>::read(in, v, ctx); }

// Takes two forms, told apart by the list's length: three numbers are Euler degrees, four a
// quaternion, which need not be of unit length in the file.
bool readRotation(FieldReader in, Quat& q, LoadContext& ctx) {
  if (in.isList() && in.size() == 4) {
    Vec4 v;
    if (!FieldCodec<Vec4>::read(in, v, ctx)) return false;
    const float len = glm::length(v);
    // The comparison is negated so that a NaN length fails it as well; dividing by a length near
    // zero would give a meaningless rotation.
    if (!(len > 1e-6f) || !std::isfinite(len)) return ctx.fail("a quaternion [x, y, z, w] of no length");
    // The file has w last, but the Quat constructor takes it first. For example [0, 0, 0, 2] has
    // length 2 and becomes w = 1 with x, y and z 0, the identity.
    q = glm::normalize(Quat(v.w, v.x, v.y, v.z));
    return true;
  }
  if (!in.isList() || in.size() != 3)
    return ctx.fail("expected Euler degrees [x, y, z] or a quaternion [x, y, z, w]");
  Vec3 e;
  if (!readVec3(in, e, ctx)) return false;
  q = eulerDegrees(e);
  return true;
}

// Reads one track of [time, value] pairs; read_value decides how the second element is understood.
// Times must lie from 0 to the clip's length, so the length has to be read before this is called.
// The caller sets ctx.field to the track's key, to which each index is added: "rot[3]".
template <class T, class ReadValue>
bool readKeys(FieldReader in, float length, std::vector<Key<T>>& keys, ReadValue read_value, LoadContext& ctx) {
  if (!in.isList()) return ctx.fail(std::string("expected a list of [time, value] keys, not ") + in.kindName());
  if (in.size() > kMaxTrackKeys) return ctx.fail("more than " + std::to_string(kMaxTrackKeys) + " keys");
  keys.clear();
  keys.reserve(in.size());
  for (size_t i = 0; i < in.size(); ++i) {
    const FieldReader k = in[i];
    const std::string field = ctx.field;
    ctx.field = field + "[" + std::to_string(i) + "]";
    if (!k.isList() || k.size() != 2) return ctx.fail("expected a [time, value] pair");
    Key<T> key;
    if (!readFloatIn(k[size_t(0)], 0.0f, length, key.time, ctx)) return false;
    // Keys are not sorted here but refused when out of order. Equal times pass: 0, 0.5, 0.5, 1 is
    // accepted, while 0.5 followed by 0.4 fails.
    if (!keys.empty() && key.time < keys.back().time) return ctx.fail("keys out of time order");
    if (!read_value(k[size_t(1)], key.value, ctx)) return false;
    keys.push_back(key);
    // Without this the next index would be added to the last one, as in "rot[0][1]".
    ctx.field = field;
  }
  return true;
}

// Fills the clip section by section and stops at the first fault, leaving it partly filled;
// parseClip then throws it away. "name" is an allowed key but is not read, since the clip keeps
// the name its caller gave it.
bool readClip(FieldReader in, Clip& clip, LoadContext& ctx) {
  if (!in.isObject()) return ctx.fail(std::string("expected an object, not ") + in.kindName());
  if (!checkKeys(in, {"name", "length", "loop", "tracks", "root", "events"}, ctx)) return false;
  {
    At at(ctx, "", "length");
    if (!in.has("length")) return ctx.fail("missing (the clip's length in seconds)");
    // Read before everything that carries a time, because keys and events are checked against it.
    // With a length of 1.5 a key at 1.5 is accepted and one at 1.6 refused. The lower bound keeps
    // the length above zero.
    if (!readFloatIn(in["length"], 0.001f, kMaxClipLength, clip.length, ctx)) return false;
  }
  if (in.has("loop")) {
    At at(ctx, "", "loop");
    if (!FieldCodec<bool>::read(in["loop"], clip.loop, ctx)) return false;
  }
  if (in.has("tracks")) {
    const FieldReader tracks = in["tracks"];
    At at(ctx, "", "tracks");
    if (!tracks.isObject()) return ctx.fail(std::string("expected an object of bone tracks, not ") + tracks.kindName());
    if (tracks.size() > kMaxClipTracks) return ctx.fail("more than " + std::to_string(kMaxClipTracks) + " tracks");
    for (const auto& [bone, value] : tracks.json().items()) {
      At bone_at(ctx, "tracks/" + bone, "");
      const FieldReader t(value);
      if (!t.isObject()) return ctx.fail(std::string("expected an object with \"rot\" and/or \"pos\", not ") + t.kindName());
      if (!checkKeys(t, {"rot", "pos"}, ctx)) return false;
      // Both key lists are optional, so a bone given as an empty object still adds a track, one
      // without keys.
      BoneTrack track;
      track.bone = bone;
      if (t.has("rot")) {
        ctx.field = "rot";
        if (!readKeys<Quat>(t["rot"], clip.length, track.rotation, readRotation, ctx)) return false;
      }
      if (t.has("pos")) {
        ctx.field = "pos";
        if (!readKeys<Vec3>(t["pos"], clip.length, track.translation, readVec3, ctx)) return false;
      }
      clip.tracks.push_back(std::move(track));
    }
  }
  // Root motion has the same two key lists as a bone, but they go into the clip's own fields and
  // not into its tracks.
  if (in.has("root")) {
    const FieldReader root = in["root"];
    At at(ctx, "root", "");
    if (!root.isObject()) return ctx.fail(std::string("expected an object with \"pos\" and/or \"rot\", not ") + root.kindName());
    if (!checkKeys(root, {"rot", "pos"}, ctx)) return false;
    if (root.has("pos")) {
      ctx.field = "pos";
      if (!readKeys<Vec3>(root["pos"], clip.length, clip.root_translation, readVec3, ctx)) return false;
    }
    if (root.has("rot")) {
      ctx.field = "rot";
      if (!readKeys<Quat>(root["rot"], clip.length, clip.root_rotation, readRotation, ctx)) return false;
    }
  }
  if (in.has("events")) {
    const FieldReader events = in["events"];
    At at(ctx, "", "events");
    if (!events.isList()) return ctx.fail(std::string("expected a list of events, not ") + events.kindName());
    if (events.size() > kMaxClipEvents) return ctx.fail("more than " + std::to_string(kMaxClipEvents) + " events");
    for (size_t i = 0; i < events.size(); ++i) {
      const FieldReader e = events[i];
      At event_at(ctx, "events[" + std::to_string(i) + "]", "");
      if (!e.isObject()) return ctx.fail(std::string("expected {\"time\", \"method\"}, not ") + e.kindName());
      if (!checkKeys(e, {"time", "method"}, ctx)) return false;
      ClipEvent event;
      ctx.field = "time";
      if (!e.has("time")) return ctx.fail("missing");
      if (!readFloatIn(e["time"], 0.0f, clip.length, event.time, ctx)) return false;
      ctx.field = "method";
      if (!e.has("method") || !e["method"].isString() || e["method"].asString().empty())
        return ctx.fail("expected the name of a method");
      event.method = e["method"].asString();
      clip.events.push_back(std::move(event));
    }
    // Events, unlike keys, may be written in any order: times 0.8, 0.2 become 0.2, 0.8. The sort
    // is stable, so events at the same time stay in file order.
    std::stable_sort(clip.events.begin(), clip.events.end(),
                     [](const ClipEvent& a, const ClipEvent& b) { return a.time < b.time; });
  }
  return true;
}

// --- controllers -------------------------------------------------------------------

bool readParams(FieldReader in, Controller& c, LoadContext& ctx) {
  At at(ctx, "parameters", "");
  if (!in.isObject()) return ctx.fail(std::string("expected an object of parameters, not ") + in.kindName());
  if (in.size() > kMaxControllerParams) return ctx.fail("more than " + std::to_string(kMaxControllerParams) + " parameters");
  for (const auto& [name, value] : in.json().items()) {
    ctx.field = name;
    const FieldReader p(value);
    ParamDef def;
    def.name = name;
    std::string type;
    if (p.isString()) {
      type = p.asString();
    } else if (p.isObject()) {
      if (!checkKeys(p, {"type", "default"}, ctx)) return false;
      ctx.field = name;
      if (!p.has("type") || !p["type"].isString()) return ctx.fail("expected \"type\": \"bool\", \"float\", \"int\" or \"trigger\"");
      type = p["type"].asString();
    } else {
      return ctx.fail("expected \"bool\", \"float\", \"int\", \"trigger\" or {\"type\", \"default\"}");
    }
    if (type == "bool") def.kind = ParamKind::Bool;
    else if (type == "float") def.kind = ParamKind::Float;
    else if (type == "int") def.kind = ParamKind::Int;
    else if (type == "trigger") def.kind = ParamKind::Trigger;
    else return ctx.fail("unknown parameter type \"" + type + "\" (bool, float, int, trigger)");
    // Defaults of all four kinds are kept as a float: true becomes 1, false 0, and an int is
    // converted. The default is read by kind, so a value of the wrong type is an error and not a
    // silent conversion.
    if (p.isObject() && p.has("default")) {
      const FieldReader d = p["default"];
      if (def.kind == ParamKind::Bool || def.kind == ParamKind::Trigger) {
        bool b = false;
        if (!FieldCodec<bool>::read(d, b, ctx)) return false;
        def.default_value = b ? 1.0f : 0.0f;
      } else if (def.kind == ParamKind::Int) {
        int i = 0;
        if (!FieldCodec<int>::read(d, i, ctx)) return false;
        def.default_value = static_cast<float>(i);
      } else if (!readFloatIn(d, -1e6f, 1e6f, def.default_value, ctx)) {
        return false;
      }
    }
    c.params.push_back(std::move(def));
  }
  return true;
}

// Resolves a parameter name to its index in c.params. On failure it returns -1 with the reason
// already in ctx, so callers need add no message of their own. With numeric set, float and int
// both pass; without it, bool and trigger do.
int readParamRef(FieldReader in, const Controller& c, bool numeric, LoadContext& ctx) {
  if (!in.isString()) {
    ctx.fail(std::string("expected a parameter name, not ") + in.kindName());
    return -1;
  }
  const int id = c.findParam(in.asString());
  if (id < 0) {
    ctx.fail("no parameter \"" + in.asString() + "\" in \"parameters\"");
    return -1;
  }
  const ParamKind kind = c.params[static_cast<size_t>(id)].kind;
  const bool is_number = kind == ParamKind::Float || kind == ParamKind::Int;
  if (numeric != is_number) {
    ctx.fail("parameter \"" + in.asString() + "\" is " + (is_number ? "a number" : "a bool or trigger") +
             ", expected " + (numeric ? "a float or int" : "a bool or trigger"));
    return -1;
  }
  return id;
}

bool readPoint(FieldReader in, bool two_d, BlendPoint& point, const ClipLookup& clips, LoadContext& ctx) {
  if (!in.isObject()) return ctx.fail(std::string("expected {\"clip\", \"at\"}, not ") + in.kindName());
  if (!checkKeys(in, {"clip", "at", "speed"}, ctx)) return false;
  if (!in.has("clip") || !in["clip"].isString()) return ctx.fail("expected \"clip\": a clip name");
  std::string error;
  // The lookup may load and parse the clip here and now. Its own error text is put behind the
  // clip's name, so the message shows both the point and the cause.
  point.clip = clips(in["clip"].asString(), error);
  if (!point.clip) return ctx.fail("clip \"" + in["clip"].asString() + "\": " + error);
  if (!in.has("at")) return ctx.fail("expected \"at\": the point's place in the blend space");
  if (two_d) {
    Vec2 v;
    if (!FieldCodec<Vec2>::read(in["at"], v, ctx)) return false;
    point.position = v;
  } else if (!readFloatIn(in["at"], -1e6f, 1e6f, point.position.x, ctx)) {
    return false;
  }
  // A point's speed must be at least 0.001, whereas a state's speed in readState may be 0.
  if (in.has("speed") && !readFloatIn(in["speed"], 0.001f, 100.0f, point.speed, ctx)) return false;
  return true;
}

// The parameters must already be in c, since a state's references are turned into indices here. A
// state with none of the three motion keys is accepted and keeps its default motion.
bool readState(FieldReader in, const Controller& c, StateDef& state, const ClipLookup& clips, LoadContext& ctx) {
  if (!in.isObject()) return ctx.fail(std::string("expected an object, not ") + in.kindName());
  if (!checkKeys(in, {"clip", "blend1d", "blend2d", "speed", "speed_param"}, ctx)) return false;
  const int kinds = int(in.has("clip")) + int(in.has("blend1d")) + int(in.has("blend2d"));
  if (kinds > 1) return ctx.fail("a state holds one of \"clip\", \"blend1d\", \"blend2d\"");
  if (in.has("speed")) {
    ctx.field = "speed";
    if (!readFloatIn(in["speed"], 0.0f, 100.0f, state.speed, ctx)) return false;
  }
  if (in.has("speed_param")) {
    ctx.field = "speed_param";
    if ((state.speed_param = readParamRef(in["speed_param"], c, true, ctx)) < 0) return false;
  }
  if (in.has("clip")) {
    ctx.field = "clip";
    if (!in["clip"].isString()) return ctx.fail("expected a clip name");
    std::string error;
    // A single clip is stored as a motion with one point, in the same list a blend uses; the
    // point's position and speed keep their defaults.
    BlendPoint p;
    p.clip = clips(in["clip"].asString(), error);
    if (!p.clip) return ctx.fail("clip \"" + in["clip"].asString() + "\": " + error);
    state.motion.kind = MotionKind::Clip;
    state.motion.points.push_back(std::move(p));
    return true;
  }
  for (const char* key : {"blend1d", "blend2d"}) {
    if (!in.has(key)) continue;
    const bool two_d = std::string_view(key) == "blend2d";
    const FieldReader b = in[key];
    ctx.field = key;
    if (!b.isObject()) return ctx.fail(std::string("expected an object, not ") + b.kindName());
    if (!checkKeys(b, two_d ? std::initializer_list<const char*>{"x", "y", "points"}
                            : std::initializer_list<const char*>{"param", "points"},
                   ctx))
      return false;
    ctx.field = key;
    state.motion.kind = two_d ? MotionKind::Blend2D : MotionKind::Blend1D;
    if (two_d) {
      ctx.field = std::string(key) + ".x";
      if (!b.has("x") || (state.motion.param_x = readParamRef(b["x"], c, true, ctx)) < 0)
        return ctx.failed() ? false : ctx.fail("expected a float parameter");
      ctx.field = std::string(key) + ".y";
      if (!b.has("y") || (state.motion.param_y = readParamRef(b["y"], c, true, ctx)) < 0)
        return ctx.failed() ? false : ctx.fail("expected a float parameter");
    } else {
      ctx.field = std::string(key) + ".param";
      if (!b.has("param") || (state.motion.param_x = readParamRef(b["param"], c, true, ctx)) < 0)
        return ctx.failed() ? false : ctx.fail("expected a float parameter");
    }
    const FieldReader points = b["points"];
    ctx.field = std::string(key) + ".points";
    if (!points.isList() || points.size() == 0) return ctx.fail("expected a list of points");
    if (points.size() > kMaxBlendPoints) return ctx.fail("more than " + std::to_string(kMaxBlendPoints) + " points");
    for (size_t i = 0; i < points.size(); ++i) {
      ctx.field = std::string(key) + ".points[" + std::to_string(i) + "]";
      BlendPoint p;
      if (!readPoint(points[i], two_d, p, clips, ctx)) return false;
      state.motion.points.push_back(std::move(p));
    }
    // Puts the points in rising order along the one axis, so a file listing 4, 0, 2 ends up as 0,
    // 2, 4. The stable sort keeps points at the same place in file order. Points in two dimensions
    // have no such order and stay as written.
    if (!two_d)
      std::stable_sort(state.motion.points.begin(), state.motion.points.end(),
                       [](const BlendPoint& a, const BlendPoint& b) { return a.position.x < b.position.x; });
  }
  return true;
}

// A string tests a bool or trigger, a list of three compares a number. "grounded" gives If,
// "!grounded" gives IfNot on the same parameter, and ["speed", ">", 2] gives Greater with
// threshold 2.
bool readCondition(FieldReader in, const Controller& c, Condition& cond, LoadContext& ctx) {
  if (in.isString()) {
    std::string name = in.asString();
    const bool negate = !name.empty() && name.front() == '!';
    if (negate) name.erase(0, 1);
    cond.param = c.findParam(name);
    if (cond.param < 0) return ctx.fail("no parameter \"" + name + "\" in \"parameters\"");
    const ParamKind kind = c.params[static_cast<size_t>(cond.param)].kind;
    // Numbers have no plain true or false test, so the message shows the list form to write
    // instead.
    if (kind == ParamKind::Float || kind == ParamKind::Int)
      return ctx.fail("\"" + name + "\" is a number: write [\"" + name + "\", \">\", value]");
    if (negate && kind == ParamKind::Trigger) return ctx.fail("a trigger cannot be tested for being clear");
    cond.op = negate ? CondOp::IfNot : CondOp::If;
    return true;
  }
  if (!in.isList() || in.size() != 3 || !in[size_t(1)].isString())
    return ctx.fail("expected \"param\", \"!param\" or [param, op, number]");
  if ((cond.param = readParamRef(in[size_t(0)], c, true, ctx)) < 0) return false;
  const std::string op = in[size_t(1)].asString();
  if (op == ">") cond.op = CondOp::Greater;
  else if (op == "<") cond.op = CondOp::Less;
  else if (op == "==") cond.op = CondOp::Equals;
  else if (op == "!=") cond.op = CondOp::NotEqual;
  else return ctx.fail("unknown comparison \"" + op + "\" (>, <, ==, !=)");
  return readFloatIn(in[size_t(2)], -1e6f, 1e6f, cond.threshold, ctx);
}

// Needs the names of all the layer's states in place, because "from" and "to" are stored as
// indices into them. Optional keys left out keep the defaults of Transition.
bool readTransition(FieldReader in, const Controller& c, const LayerDef& layer, Transition& t, LoadContext& ctx) {
  if (!in.isObject()) return ctx.fail(std::string("expected an object, not ") + in.kindName());
  if (!checkKeys(in, {"from", "to", "when", "blend", "exit_time", "offset", "to_self"}, ctx)) return false;
  auto stateRef = [&](const char* key, bool any_ok, int& out) {
    ctx.field = key;
    if (!in.has(key) || !in[key].isString()) return ctx.fail("expected a state name");
    const std::string& name = in[key].asString();
    // "any" is special in "from" and is tested before the state names, so a state called "any"
    // cannot be named there. In "to" it is looked up like any other name.
    if (any_ok && name == "any") {
      out = kAnyState;
      return true;
    }
    out = layer.findState(name);
    if (out < 0) return ctx.fail("no state \"" + name + "\" in this layer");
    return true;
  };
  if (!stateRef("from", true, t.from) || !stateRef("to", false, t.to)) return false;
  if (in.has("when")) {
    const FieldReader when = in["when"];
    ctx.field = "when";
    if (!when.isList()) return ctx.fail("expected a list of conditions");
    if (when.size() > 32) return ctx.fail("more than 32 conditions");
    for (size_t i = 0; i < when.size(); ++i) {
      ctx.field = "when[" + std::to_string(i) + "]";
      Condition cond;
      if (!readCondition(when[i], c, cond, ctx)) return false;
      t.conditions.push_back(cond);
    }
  }
  if (in.has("blend")) {
    ctx.field = "blend";
    if (!readFloatIn(in["blend"], 0.0f, 60.0f, t.duration, ctx)) return false;
  }
  if (in.has("exit_time")) {
    ctx.field = "exit_time";
    if (!readFloatIn(in["exit_time"], 0.0f, 1000.0f, t.exit_time, ctx)) return false;
    // A separate flag is needed because 0 is a valid exit time and could not also mean that none
    // was given.
    t.has_exit_time = true;
  }
  if (in.has("offset")) {
    ctx.field = "offset";
    if (!readFloatIn(in["offset"], 0.0f, 1.0f, t.offset, ctx)) return false;
  }
  if (in.has("to_self")) {
    ctx.field = "to_self";
    if (!FieldCodec<bool>::read(in["to_self"], t.can_transition_to_self, ctx)) return false;
  }
  // With neither, nothing in the file would say when to leave the state. An empty "when" list
  // counts as no conditions, so it needs an exit time too.
  if (t.conditions.empty() && !t.has_exit_time) {
    ctx.field = "when";
    return ctx.fail("a transition needs \"when\" conditions or an \"exit_time\"");
  }
  return true;
}

// Checks only that the entries are strings. No skeleton is at hand here, so whether such bones
// exist is not tested.
bool readNames(FieldReader in, std::vector<std::string>& out, LoadContext& ctx) {
  if (!in.isList()) return ctx.fail(std::string("expected a list of bone names, not ") + in.kindName());
  if (in.size() > 256) return ctx.fail("more than 256 names");
  for (size_t i = 0; i < in.size(); ++i) {
    if (!in[i].isString()) return ctx.fail("expected bone names");
    out.push_back(in[i].asString());
  }
  return true;
}

// Reads in a fixed order: the state names, then the states' contents, then the default state and
// the transitions, which look names up among the states. The layer is a local of readController
// and joins the controller only if all of this succeeds.
bool readLayer(FieldReader in, Controller& c, size_t index, LayerDef& layer, const ClipLookup& clips, LoadContext& ctx) {
  const std::string base = "layers[" + std::to_string(index) + "]";
  At at(ctx, base, "");
  if (!in.isObject()) return ctx.fail(std::string("expected an object, not ") + in.kindName());
  if (!checkKeys(in, {"name", "weight", "additive", "mask", "mask_exclude", "default", "states", "transitions"}, ctx))
    return false;
  // The fallback name counts from 0, so an unnamed first layer is called "Layer 0".
  layer.name = "Layer " + std::to_string(index);
  if (in.has("name")) {
    ctx.field = "name";
    if (!in["name"].isString()) return ctx.fail("expected a string");
    layer.name = in["name"].asString();
  }
  if (in.has("weight")) {
    ctx.field = "weight";
    if (!readFloatIn(in["weight"], 0.0f, 1.0f, layer.default_weight, ctx)) return false;
  }
  if (in.has("additive")) {
    ctx.field = "additive";
    if (!FieldCodec<bool>::read(in["additive"], layer.additive, ctx)) return false;
  }
  if (in.has("mask")) {
    ctx.field = "mask";
    if (!readNames(in["mask"], layer.mask_roots, ctx)) return false;
  }
  if (in.has("mask_exclude")) {
    ctx.field = "mask_exclude";
    if (!readNames(in["mask_exclude"], layer.mask_exclude, ctx)) return false;
  }
  const FieldReader states = in["states"];
  ctx.field = "states";
  if (!states.isObject() || states.size() == 0) return ctx.fail("expected an object of states (at least one)");
  if (states.size() > kMaxLayerStates) return ctx.fail("more than " + std::to_string(kMaxLayerStates) + " states");
  // Names first, so transitions may name states written after them. (The
  // JSON object keeps its keys sorted, not in the file's order: that is why
  // a layer of several states must say which one it starts in.)
  for (const auto& [name, value] : states.json().items()) {
    StateDef s;
    s.name = name;
    layer.states.push_back(std::move(s));
  }
  // Both loops walk the same unchanged object and so meet the keys in the same order; that is why
  // a plain counter finds the entry made for each name.
  size_t i = 0;
  for (const auto& [name, value] : states.json().items()) {
    At state_at(ctx, base + "/states/" + name, "");
    if (!readState(FieldReader(value), c, layer.states[i++], clips, ctx)) return false;
  }
  layer.default_state = 0;
  // With one state there is no choice and index 0 stands; with several, 0 would merely be the
  // first name in sorted order.
  if (!in.has("default") && layer.states.size() > 1) {
    ctx.field = "default";
    return ctx.fail("missing: a layer of several states names the one it starts in");
  }
  if (in.has("default")) {
    ctx.field = "default";
    if (!in["default"].isString()) return ctx.fail("expected a state name");
    layer.default_state = layer.findState(in["default"].asString());
    if (layer.default_state < 0) return ctx.fail("no state \"" + in["default"].asString() + "\" in this layer");
  }
  if (in.has("transitions")) {
    const FieldReader list = in["transitions"];
    ctx.field = "transitions";
    if (!list.isList()) return ctx.fail(std::string("expected a list, not ") + list.kindName());
    if (list.size() > kMaxLayerTransitions)
      return ctx.fail("more than " + std::to_string(kMaxLayerTransitions) + " transitions");
    for (size_t t = 0; t < list.size(); ++t) {
      At tr_at(ctx, base + "/transitions[" + std::to_string(t) + "]", "");
      Transition tr;
      if (!readTransition(list[t], c, layer, tr, ctx)) return false;
      layer.transitions.push_back(std::move(tr));
    }
  }
  return true;
}

bool readController(FieldReader in, Controller& c, const ClipLookup& clips, LoadContext& ctx) {
  if (!in.isObject()) return ctx.fail(std::string("expected an object, not ") + in.kindName());
  if (!checkKeys(in, {"name", "parameters", "layers"}, ctx)) return false;
  // Must come before the layers, which look parameter names up in c.params. A controller without
  // parameters is accepted as long as nothing in it refers to one.
  if (in.has("parameters") && !readParams(in["parameters"], c, ctx)) return false;
  const FieldReader layers = in["layers"];
  ctx.field = "layers";
  if (!layers.isList() || layers.size() == 0) return ctx.fail("expected a list of layers (at least one)");
  if (layers.size() > kMaxControllerLayers) return ctx.fail("more than " + std::to_string(kMaxControllerLayers) + " layers");
  ctx.field.clear();
  for (size_t i = 0; i < layers.size(); ++i) {
    LayerDef layer;
    if (!readLayer(layers[i], c, i, layer, clips, ctx)) return false;
    c.layers.push_back(std::move(layer));
  }
  return true;
}

// The map is made on first use, so a factory can be registered from a static initializer in
// another source file, whatever order those run in. std::less<> lets a string_view be looked up
// without building a string.
std::map<std::string, ClipFactory, std::less<>>& globalClips() {
  static std::map<std::string, ClipFactory, std::less<>> clips;
  return clips;
}

}  // namespace

// Returns null and sets error for malformed JSON as well as for a document that breaks the clip's
// rules. The file argument only names the source in messages; nothing is read from disk here.
std::shared_ptr<Clip> parseClip(std::string_view text, const std::string& file, std::string name, std::string& error) {
  nlohmann::json doc;
  if (!parseDocument(text, file, doc, error)) return nullptr;
  LoadContext ctx;
  ctx.file = file;
  auto clip = std::make_shared<Clip>();
  clip->name = std::move(name);
  if (!readClip(FieldReader(doc), *clip, ctx)) {
    error = ctx.error;
    return nullptr;
  }
  return clip;
}

// Works like parseClip, with a lookup through which each clip the states name is fetched during
// the parse. A caller can supply clips from anywhere, and one that cannot be found fails the whole
// controller.
std::shared_ptr<Controller> parseController(std::string_view text, const std::string& file, std::string name,
                                            const ClipLookup& clips, std::string& error) {
  nlohmann::json doc;
  if (!parseDocument(text, file, doc, error)) return nullptr;
  LoadContext ctx;
  ctx.file = file;
  auto c = std::make_shared<Controller>();
  c->name = std::move(name);
  c->file = file;
  if (!readController(FieldReader(doc), *c, clips, ctx)) {
    error = ctx.error;
    return nullptr;
  }
  return c;
}

// --- the library -----------------------------------------------------------------------

AnimLibrary::AnimLibrary(std::filesystem::path assets_dir, FileSystem& fs)
    : assets_dir_(std::move(assets_dir)), fs_(fs) {}

// A library installed in the world wins. The fallback ones are never removed from the map, so a
// returned reference stays valid while more are added.
AnimLibrary& AnimLibrary::of(World& world) {
  if (auto* lib = world.system<AnimLibrary>()) return *lib;
  // Worlds without the module installed (module tests, tools) share one per
  // assets folder, on the real file system: it lives for the process, and a
  // world's own file system may not.
  static std::mutex mutex;
  static std::map<std::filesystem::path, std::unique_ptr<AnimLibrary>> shared;
  std::lock_guard lock(mutex);
  // The first request for a folder creates an empty entry, which the next line fills. The lock
  // covers both steps, so two threads cannot each make a library for the same folder.
  auto& slot = shared[world.options().assets_dir];
  if (!slot) slot = std::make_unique<AnimLibrary>(world.options().assets_dir, FileSystem::real());
  return *slot;
}

// A second registration under a name replaces the first. A library that has already made the clip
// goes on returning its cached one, since it looks there first.
void AnimLibrary::registerGlobalClip(std::string name, ClipFactory factory) {
  globalClips()[std::move(name)] = std::move(factory);
}

// Replaces a cached clip of the same name. Controllers already loaded keep the clips they were
// parsed with, so add replacements before loading the controllers that use them.
void AnimLibrary::addClip(std::shared_ptr<const Clip> clip) {
  if (!clip) return;
  std::lock_guard lock(mutex_);
  // std::move is only a cast here: the pointer is emptied inside the assignment, after clip->name
  // has supplied the key.
  clips_[clip->name] = std::move(clip);
}

void AnimLibrary::addController(std::shared_ptr<const Controller> controller) {
  if (!controller) return;
  std::lock_guard lock(mutex_);
  controllers_[controller->name] = std::move(controller);
}

std::filesystem::path AnimLibrary::clipPath(std::string_view name) const {
  return assets_dir_ / "anim" / "clips" / (std::string(name) + ".json");
}

std::filesystem::path AnimLibrary::controllerPath(std::string_view name) const {
  return assets_dir_ / "anim" / "controllers" / (std::string(name) + ".json");
}

// The lock is held for the cache lookup and for the final insert, but not while the clip is made.
// A failure is not remembered, so a later call tries again. A registered factory takes precedence
// over a file of the same name.
std::shared_ptr<const Clip> AnimLibrary::clip(std::string_view name, std::string& error) {
  {
    std::lock_guard lock(mutex_);
    if (auto it = clips_.find(name); it != clips_.end()) return it->second;
  }
  std::shared_ptr<const Clip> made;
  if (auto it = globalClips().find(name); it != globalClips().end()) {
    auto clip = std::make_shared<Clip>(it->second());
    // The registered name overrides whatever name the factory gave, so the clip's own name matches
    // its cache key.
    clip->name = std::string(name);
    // Factory clips skip readClip's range checks, so the length is tested here. The negated
    // comparison also refuses NaN.
    if (!(clip->length > 0.0f) || !std::isfinite(clip->length)) {
      error = "the procedural clip \"" + std::string(name) + "\" has no length";
      return nullptr;
    }
    made = std::move(clip);
  } else {
    if (!safeName(name)) {
      error = "\"" + std::string(name) + "\" is not a clip name (letters, digits, _ - . /)";
      return nullptr;
    }
    const std::filesystem::path path = clipPath(name);
    std::string why;
    const auto text = readDataFile(fs_, path, why);  // size-capped
    if (!text) {
      // Separates a file that is there but could not be read, where the reader's reason is passed
      // on, from one that does not exist.
      error = fs_.exists(path) ? why : "no such clip (" + path.string() + " not found, none registered)";
      return nullptr;
    }
    made = parseClip(*text, path.string(), std::string(name), error);
    if (!made) return nullptr;
  }
  std::lock_guard lock(mutex_);
  // If another thread stored the same name in the meantime, emplace keeps that entry and this clip
  // is dropped, so both callers get the same object.
  return clips_.emplace(std::string(name), std::move(made)).first->second;
}

// Follows the same steps as clip(), except that there are no factories: a controller comes from
// addController or from a file.
std::shared_ptr<const Controller> AnimLibrary::controller(std::string_view name, std::string& error) {
  {
    std::lock_guard lock(mutex_);
    if (auto it = controllers_.find(name); it != controllers_.end()) return it->second;
  }
  if (!safeName(name)) {
    error = "\"" + std::string(name) + "\" is not a controller name (letters, digits, _ - . /)";
    return nullptr;
  }
  const std::filesystem::path path = controllerPath(name);
  std::string why;
  const auto text = readDataFile(fs_, path, why);  // size-capped
  if (!text) {
    error = fs_.exists(path) ? why : "no such controller (" + path.string() + " not found)";
    return nullptr;
  }
  // Parsing calls back into clip(), which takes mutex_ itself, so the lock must not be held at
  // this point. Clips loaded on the way stay cached even if the controller then fails.
  auto made = parseController(*text, path.string(), std::string(name),
                              [this](std::string_view clip_name, std::string& e) { return clip(clip_name, e); }, error);
  if (!made) return nullptr;
  // As in clip(), an entry stored meanwhile wins over the one just made.
  std::lock_guard lock(mutex_);
  return controllers_.emplace(std::string(name), std::move(made)).first->second;
}

// Calling it again does nothing, so a library and its cached clips are not replaced.
void installAnimation(World& world) {
  if (world.system<AnimLibrary>()) return;
  // The world's own file system is used if it has one, else the real one. The library reads
  // through it at each later load, so it must live as long as the library does.
  FileSystem& fs = world.options().file_system ? *world.options().file_system : FileSystem::real();
  world.addSystem<AnimLibrary>(world.options().assets_dir, fs);
}

}  // namespace engine::anim
