/*
 * Opens private members of Object, Behaviour and World to code that builds objects step by step.
 * The setters write the fields directly, without the callbacks and listener notices of the public
 * ones.
 */
#pragma once
// Private access for engine/core's own files (the scene builder). Not for
// other modules.
#include "engine/core/behaviour.h"
#include "engine/core/object.h"
#include "engine/core/world.h"

namespace engine {

struct Object::Access {
  static void setBasics(Object& o, bool active_self, int layer) {
    o.active_self_ = active_self;
    o.layer_ = layer;
  }
  // Expects a child with no parent yet: neither an old parent's list nor the world's root list is
  // updated here.
  static void linkChildDetached(Object& parent, Object& child) {
    child.parent_ = &parent;
    parent.children_.push_back(&child);
  }
  // The rotation is stored as given, not normalised, and only this object is marked dirty, not its
  // children.
  static void setLocalPoseRaw(Object& o, const Vec3& p, const Quat& r, const Vec3& s) {
    o.local_position_ = p;
    o.local_rotation_ = r;
    o.local_scale_ = s;
    o.world_dirty_ = true;
  }
  static void setBehaviourType(Behaviour& b, const ComponentType* t) { b.type_ = t; }
  static void setBehaviourEnabledRaw(Behaviour& b, bool e) { b.enabled_ = e; }
  static Behaviour* attach(Object& o, std::unique_ptr<Behaviour> b, std::type_index t,
                           uint8_t phases) {
    return o.attach(std::move(b), t, phases);
  }
};

struct World::Internal {
  static Object* newObject(World& w, std::string name) { return w.newObject(std::move(name)); }
  static void deleteDetached(World& w, Object* o);
  static bool validatedTemplate(World& w, const TemplateData* t);
  static void markValidated(World& w, std::shared_ptr<const TemplateData> t);
  static void forgetValidated(World& w, const TemplateData* t);
};

}  // namespace engine
