/*
 * Runs the playable character. Each frame update() refreshes references, animation ids and the
 * chest follower, then either holds the dead state or runs the chain from input through turning,
 * footsteps, weapons and vehicles to hand and foot IK. Physics movement runs apart, in
 * fixedUpdate(). The steps share flags: DisableAllMove skips the whole chain, animation events
 * switch CanMove, IsRolling and InverseKinematics, and WeaponID decides IsArmed. Trigger and
 * collision callbacks change Health, the ragdoll state and the vehicle in reach. Scene objects are
 * held by handles that may be empty, so they are tested before use.
 */
#include "player/third_person_controller.h"

#include <algorithm>
#include <string>

#include <nlohmann/json.hpp>

#include "damage/life_bar.h"
#include "engine/anim/animator.h"
#include "engine/anim/foot_placement.h"
#include "engine/audio/audio_source.h"
#include "engine/core/field_codec.h"
#include "engine/core/game_math.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/kits/third_person_input.h"
#include "engine/kits/weapon_position_holder.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"
#include "engine/render/camera.h"
#include "player/cam_pivot_controller.h"
#include "player/game_manager_and_ui.h"
#include "player/weapon.h"
#include "state/game_names.h"

using engine::Vec3;
using engine::Quat;

// Footstep entries: {"SurfaceTag": "Terrain", "AudioClips": ["footstep_road_1", ...]}
template <>
struct engine::FieldCodec<FootstepAudios> {
  static const char* typeName() { return "footstep entry"; }
  static bool read(FieldReader in, FootstepAudios& v, LoadContext& ctx) {
    if (!in.isObject()) return ctx.fail(std::string("expected an object, got ") + in.kindName());
    // Unknown keys make the read fail, so a misspelt member is reported instead of quietly
    // ignored.
    for (const auto& [key, _] : in.json().items())
      if (key != "SurfaceTag" && key != "AudioClips")
        return ctx.fail("unknown member '" + key + "' (SurfaceTag, AudioClips)");
    return readMember(in, "SurfaceTag", v.SurfaceTag, ctx) && readMember(in, "AudioClips", v.AudioClips, ctx);
  }
  static void write(const FootstepAudios& v, FieldWriter out) {
    FieldCodec<std::string>::write(v.SurfaceTag, out.member("SurfaceTag"));
    FieldCodec<std::vector<AudioClipRef>>::write(v.AudioClips, out.member("AudioClips"));
  }
};

// The strings are the names that scene data and scripts use, odd spellings such as
// GroundCheckHeighOfsset included, so renaming one means changing that data too.
ENGINE_REGISTER(ThirdPersonController) {
  // Movement settings.
  t.field("Speed", &ThirdPersonController::Speed);
  t.field("RotationSpeed", &ThirdPersonController::RotationSpeed);
  t.field("JumpForce", &ThirdPersonController::JumpForce);
  t.field("AirInfluenceControll", &ThirdPersonController::AirInfluenceControll);
  t.field("CurvedMovement", &ThirdPersonController::CurvedMovement);
  t.field("BodyInclination", &ThirdPersonController::BodyInclination);
  t.field("RootMotion", &ThirdPersonController::RootMotion);
  t.field("RootMotionSpeed", &ThirdPersonController::RootMotionSpeed);
  t.field("RootMotionRotation", &ThirdPersonController::RootMotionRotation);
  t.field("RagdollWhenDie", &ThirdPersonController::RagdollWhenDie);
  t.field("SlowmotionWhenDie", &ThirdPersonController::SlowmotionWhenDie);
  t.field("WhatIsGround", &ThirdPersonController::WhatIsGround);
  t.field("GroundCheckRadious", &ThirdPersonController::GroundCheckRadious);
  t.field("GroundCheckHeighOfsset", &ThirdPersonController::GroundCheckHeighOfsset);
  t.field("GroundCheckSize", &ThirdPersonController::GroundCheckSize);
  t.field("EnableStepCorrection", &ThirdPersonController::EnableStepCorrection);
  t.field("FootstepHeight", &ThirdPersonController::FootstepHeight);
  t.field("ForwardStepOffset", &ThirdPersonController::ForwardStepOffset);
  t.field("StepHeight", &ThirdPersonController::StepHeight);
  t.field("MaxFootstepTime", &ThirdPersonController::MaxFootstepTime);
  t.field("FootstepAudioClips", &ThirdPersonController::FootstepAudioClips);
  t.field("Health", &ThirdPersonController::Health);
  t.field("HumanoidSpine", &ThirdPersonController::HumanoidSpine);
  // Combat settings.
  t.field("EnabledPunchAttacks", &ThirdPersonController::EnabledPunchAttacks);
  t.field("PunchCollisionParticle", &ThirdPersonController::PunchCollisionParticle);
  t.field("PivotWeapons", &ThirdPersonController::PivotWeapons);
  t.field("Weapons", &ThirdPersonController::Weapons);
  t.field("CrosshairHitMask", &ThirdPersonController::CrosshairHitMask);
  // Run-time state, readable (and settable) by scripts and tests.
  t.field("HorizontalX", &ThirdPersonController::HorizontalX);
  t.field("VerticalY", &ThirdPersonController::VerticalY);
  t.field("VelocityMultiplier", &ThirdPersonController::VelocityMultiplier);
  t.field("BodyRotation", &ThirdPersonController::BodyRotation);
  t.field("GroundAngle", &ThirdPersonController::GroundAngle);
  t.field("IsSliding", &ThirdPersonController::IsSliding);
  t.field("SlidingVelocity", &ThirdPersonController::SlidingVelocity);
  t.field("AdjustHeight", &ThirdPersonController::AdjustHeight);
  t.field("currentFootstepTime", &ThirdPersonController::currentFootstepTime);
  t.field("IsDead", &ThirdPersonController::IsDead);
  t.field("DisableAllMove", &ThirdPersonController::DisableAllMove);
  t.field("CanMove", &ThirdPersonController::CanMove);
  t.field("IsMoving", &ThirdPersonController::IsMoving);
  t.field("IsRunning", &ThirdPersonController::IsRunning);
  t.field("IsCrouched", &ThirdPersonController::IsCrouched);
  t.field("IsJumping", &ThirdPersonController::IsJumping);
  t.field("IsGrounded", &ThirdPersonController::IsGrounded);
  t.field("IsAttacking", &ThirdPersonController::IsAttacking);
  t.field("IsRolling", &ThirdPersonController::IsRolling);
  t.field("IsDriving", &ThirdPersonController::IsDriving);
  t.field("ToEnterVehicle", &ThirdPersonController::ToEnterVehicle);
  t.field("WallInFront", &ThirdPersonController::WallInFront);
  t.field("InverseKinematics", &ThirdPersonController::InverseKinematics);
  t.field("WeaponID", &ThirdPersonController::WeaponID);
  t.field("IsArmedWeight", &ThirdPersonController::IsArmedWeight);
  t.field("IsArmed", &ThirdPersonController::IsArmed);
  t.field("IsAiming", &ThirdPersonController::IsAiming);
  t.field("ToPickupWeapon", &ThirdPersonController::ToPickupWeapon);
  t.field("CanShoot", &ThirdPersonController::CanShoot);
  t.field("IsReloading", &ThirdPersonController::IsReloading);
  t.field("WeightIK", &ThirdPersonController::WeightIK);
  // Operations and animation events.
  t.method("DisableLocomotion", &ThirdPersonController::DisableLocomotion);
  t.method("DisableLocomotionForTime", &ThirdPersonController::DisableLocomotionForTime);
  t.method("EnableMove", &ThirdPersonController::EnableMove);
  t.method("nomove", &ThirdPersonController::nomove);
  t.method("move", &ThirdPersonController::move);
  t.method("roll", &ThirdPersonController::roll);
  t.method("rollout", &ThirdPersonController::rollout);
  t.method("_disablejump", &ThirdPersonController::_disablejump);
  t.method("_disableroll", &ThirdPersonController::_disableroll);
}

namespace {

// The first active, enabled behaviour of a registered type name below the
// scene's roots. Used for the camera pivot and the interface manager, which
// the character only reads: a scene without them plays on.
engine::Behaviour* firstOfTypeName(engine::World& world, std::string_view type) {
  // Walks the tree depth first with its own stack instead of recursion. The roots are reversed
  // because the stack pops from the back, so the first root is visited first.
  std::vector<engine::Object*> todo = world.roots();
  std::reverse(todo.begin(), todo.end());
  while (!todo.empty()) {
    engine::Object* o = todo.back();
    todo.pop_back();
    // An inactive object drops out with everything below it, since its children are not pushed.
    if (!o->activeInHierarchy()) continue;
    if (engine::Behaviour* b = o->getComponentByName(type); b && b->isActiveAndEnabled()) return b;
    const auto& children = o->children();
    // Pushed last to first: for children A and B the stack gets B, then A, and A with its
    // descendants is searched before B.
    for (auto it = children.rbegin(); it != children.rend(); ++it) todo.push_back(*it);
  }
  return nullptr;
}

// Makes an empty child that starts at the parent's pose. Hiding it keeps these helpers out of
// object listings.
engine::Object* helperChild(engine::Object& parent, const char* name) {
  engine::Object* o = parent.world().createObject(name, &parent);
  o->setPosition(parent.position());
  o->setRotation(parent.rotation());
  o->setHiddenFromListings(true);
  return o;
}

}  // namespace

// --- creation ----------------------------------------------------------------

void ThirdPersonController::onCreate() {
  anim = engine::Handle<engine::anim::Animator>(object().getComponent<engine::anim::Animator>());
  rb = engine::Handle<engine::RigidBody>(object().getComponent<engine::RigidBody>());
  AudioS = engine::Handle<engine::AudioSource>(object().getComponent<engine::AudioSource>());
  collider_ = engine::Handle<engine::Collider>(object().getComponent<engine::Collider>());
  findReferences();
  WeaponID = -1;
  WeaponInUse.reset();
  // The mask for the pickup ray. Solid layers are in it besides the weapon layer, so a wall in
  // front of a weapon takes the hit and blocks the pickup.
  WeaponLayer = engine::LayerMask::layer(engine::kLayerDefault) | engine::LayerMask::layer(engine::kLayerTerrain) |
                engine::LayerMask::layer(engine::kLayerVehicleMeshCollider) |
                engine::LayerMask::layer(engine::kLayerWalls) | engine::LayerMask::layer(engine::kLayerWeapon);

  ragdoll = engine::Handle<engine::anim::Ragdoll>(object().getComponent<engine::anim::Ragdoll>());
  foot_placement = engine::Handle<engine::anim::FootPlacement>(object().getComponent<engine::anim::FootPlacement>());

  // Weapons in the hands wait, off and out of the physics, until selected.
  for (const auto& w : Weapons) {
    if (Weapon* weapon = w.get()) {
      // Off the weapon layer, a weapon in the hands cannot pass for one on the ground:
      // weaponPickupProbe() accepts only hits on kLayerWeapon.
      weapon->object().setLayer(engine::kLayerDefault);
      if (auto* c = weapon->object().getComponent<engine::Collider>()) c->setEnabled(false);
      weapon->object().setActive(false);
    }
  }

  DirectionTransform = engine::Handle<engine::Object>(helperChild(object(), "Direction Transform"));
  IKPositionLeftHand = engine::Handle<engine::Object>(helperChild(object(), "Left Hand IK Target"));
  IKPositionRightHand = engine::Handle<engine::Object>(helperChild(object(), "Right Hand IK Target"));

  if (engine::anim::Animator* a = anim.get()) {
    a->setMoveHandler(*this, [this](engine::anim::Animator& animator) { rootMotionMove(animator); });
    // Layer 0 is not taken for the armed layer: an index of -1 or 0 becomes 1, and
    // setArmedLayerWeight() checks that such a layer exists.
    armed_layer_ = std::max(1, a->layerIndex("Armed"));
  }
  followSpine();
}

void ThirdPersonController::findReferences() {
  if (MyCamera && MyPivotCamera && Game) return;
  // Looking through the scene costs a walk over every object (a city holds
  // thousands): what is missing is looked for again once a second.
  const double now = time().unscaledTime;
  if (now < next_lookup_) return;
  // Set before searching, so a failed search also waits a second. Unscaled time keeps that wait
  // the same in slow motion.
  next_lookup_ = now + 1.0;
  if (!MyCamera) {
    const auto cameras = engine::Camera::all(world());
    if (!cameras.empty()) MyCamera = engine::Handle<engine::Camera>(cameras.front());
  }
  // The cast is unchecked and rests on the type name being registered for exactly this class.
  if (!MyPivotCamera)
    MyPivotCamera = engine::Handle<CamPivotController>(
        static_cast<CamPivotController*>(firstOfTypeName(world(), "CamPivotController")));
  if (!Game)
    Game = engine::Handle<GameManagerAndUI>(static_cast<GameManagerAndUI*>(firstOfTypeName(world(), "GameManagerAndUI")));
}

// The chest the camera follows. Scene data may name it; a rig of bone objects
// gives its upper chest (or chest); a skinned rig has no bone objects, so a
// hidden child is kept on the chest bone's pose of the last evaluation.
void ThirdPersonController::followSpine() {
  engine::anim::Animator* a = anim.get();
  if (!a) return;
  // Runs until a chest is found: a spine from scene data or an earlier call skips it, and the
  // upper chest is preferred to the chest.
  if (HumanoidSpine.empty() && !spine_follower_) {
    engine::Object* bone = a->boneObject(engine::anim::HumanBone::UpperChest);
    if (!bone) bone = a->boneObject(engine::anim::HumanBone::Chest);
    if (bone) {
      HumanoidSpine = engine::Handle<engine::Object>(bone);
      return;
    }
    const auto& skeleton = a->skeleton();
    spine_bone_ = skeleton.find(engine::anim::HumanBone::UpperChest);
    if (spine_bone_ < 0) spine_bone_ = skeleton.find(engine::anim::HumanBone::Chest);
    if (spine_bone_ < 0) return;  // not bound yet: tried again next frame
    spine_follower_ = engine::Handle<engine::Object>(helperChild(object(), "Humanoid Spine"));
    HumanoidSpine = spine_follower_;
  }
  if (engine::Object* f = spine_follower_.get()) {
    const auto& model = a->modelPose();
    // When the pose has no entry for the bone, the follower keeps its last place.
    if (spine_bone_ >= 0 && size_t(spine_bone_) < model.size()) {
      const engine::Mat4& m = model[size_t(spine_bone_)];
      // The fourth column of the matrix is the bone's translation. It goes in as a local position
      // because the follower is a child of the character; its rotation is not updated.
      f->setLocalPosition(Vec3(m[3]));
    }
  }
}

// --- the frame -------------------------------------------------------------------

void ThirdPersonController::update() {
  const float dt = time().deltaTime;
  findReferences();
  refreshAnimIds();
  followSpine();
  if (IsDead) {
    deadFrame();
    return;
  }
  const bool mobile = Game && Game->IsMobile;
  engine::kits::thirdPersonInput(world()).setLookWanted(!mobile);  // the mouse looks while it plays

  if (!DisableAllMove) {
    inputHandling(dt);
    turning(dt);
    footsteps(dt);
    weaponBookkeeping();
    rideControl();
    weaponPickupProbe();
    weaponIKTargets(dt);
    footPlacementSwitches();
  }
  // Tested again instead of using else: if a step above sets DisableAllMove, the armed layer and
  // the hand IK go off in the same frame.
  if (DisableAllMove) {
    setArmedLayerWeight(0.0f);
    WeightIK = 0.0f;
  }
  LifeBar::life = Health;
}

void ThirdPersonController::fixedUpdate() {
  if (IsDead) return;
  const float dt = time().deltaTime;
  movementStep(dt);
  stepCorrection(dt);
}

void ThirdPersonController::deadFrame() {
  // Repeated every frame while dead, so a flag set by a late animation event is cleared again.
  IsRolling = IsDriving = WallInFront = InverseKinematics = CanMove = false;
  IsArmed = IsRunning = IsCrouched = IsJumping = IsGrounded = false;
  Health = 0.0f;
  setArmedLayerWeight(0.0f);
  Quat q = object().rotation();
  // Without x and z the quaternion turns about the vertical axis only, so a body that died leaning
  // stands upright and its up axis is the world's.
  q.x = 0.0f;
  q.z = 0.0f;
  object().setRotation(q);  // normalised by the setter: only the yaw is left
  if (engine::Collider* c = collider_.get()) c->is_trigger = false;
  if (engine::RigidBody* body = rb.get()) {
    body->use_gravity = true;
    // Keeps the fall and drops sideways speed: a velocity of (3, -4, 1) becomes (0, -4, 0), given
    // the upright rotation set above.
    body->setVelocity(object().up() * body->velocity().y);
  }
}

// --- weapons (what can be done before the combat code) --------------------------

void ThirdPersonController::weaponBookkeeping() {
  Weapon* w = WeaponInUse.get();
  // IsArmed still holds the last frame's value here. An empty weapon only takes CanShoot away;
  // nothing in this method gives it back.
  if (IsArmed && w && w->BulletsAmounts <= 0) CanShoot = false;
  IsArmed = WeaponID != -1;
  WeaponID = std::clamp(WeaponID, -1, int(Weapons.size()));
}

void ThirdPersonController::weaponPickupProbe() {
  engine::Camera* camera = MyCamera.get();
  CamPivotController* pivot = MyPivotCamera.get();
  if (!camera || !pivot) {
    ToPickupWeapon = false;
    return;
  }
  const engine::Object& eye = camera->object();
  engine::RaycastHit hit;
  // The ray reaches one unit beyond the pivot's Distance: 3 gives 4 units. The layer of the hit is
  // tested as well, because the mask also lets walls and terrain through.
  if (!ray(eye.position(), eye.forward(), pivot->Distance + 1.0f, hit, WeaponLayer, true) ||
      !hit.object() || hit.object()->layer() != engine::kLayerWeapon) {
    ToPickupWeapon = false;
    return;
  }
  ToPickupWeapon = true;
  if (!engine::kits::thirdPersonInput(world()).pressed(engine::kits::TpButton::PickUp)) return;
  Weapon* ground = hit.object()->getComponent<Weapon>();
  if (!ground) return;
  // The ground weapon's ID is an index into Weapons. With 3 weapons, IDs 0 to 2 are in range; -1,
  // 3 or an empty slot ends in the warning, and the weapon stays on the ground.
  const int s = ground->WeaponSwitchID;
  Weapon* mine = s >= 0 && s < int(Weapons.size()) ? Weapons[size_t(s)].get() : nullptr;
  if (!mine) {
    engine::Log::warning("The Third Person Controller does not yet have any weapons registered to the ID:" +
                         std::to_string(s) +
                         " don't you forget to link any existing weapons within the hand of the third person "
                         "controller with this ID?");
    return;
  }
  mine->Unlocked = true;
  // Bullets are added before the ground object is destroyed, since ground is a component of it. A
  // weapon that is already unlocked still gives its bullets.
  mine->TotalBullets += ground->BulletsAmounts;
  world().destroy(hit.object());
}

void ThirdPersonController::weaponIKTargets(float dt) {
  engine::Object* pivot = PivotWeapons.get();
  if (IsArmed && !IsRolling && pivot) {
    if (engine::Object* spine = HumanoidSpine.get()) pivot->setPosition(spine->position());
    // The pivot first snaps to the body's yaw, then swings towards the camera by 15 * dt, 0.3 of
    // the way at 0.02 s. In reverse order the snap would throw away the swing's yaw.
    const Vec3 e = pivot->eulerAngles();
    pivot->setEulerAngles({e.x, object().eulerAngles().y, e.z});
    if (engine::Camera* camera = MyCamera.get())
      pivot->setRotation(engine::nlerpClamped(pivot->rotation(), camera->object().rotation(), 15.0f * dt));
  }
  // The right hand's target comes from the holder's entry for this weapon, the left hand's from
  // the grip on the weapon itself. If one is missing, that target is left untouched.
  if (Weapon* w = WeaponInUse.get(); w && pivot) {
    if (auto* holder = pivot->getComponent<engine::WeaponPositionHolder>()) {
      if (engine::Object* hand = holder->entry(w->WeaponPositionID))
        if (engine::Object* right = IKPositionRightHand.get()) right->setPositionAndRotation(hand->position(), hand->rotation());
    }
    if (engine::Object* grip = w->IK_Position_LeftHand.get())
      if (engine::Object* left = IKPositionLeftHand.get()) left->setPositionAndRotation(grip->position(), grip->rotation());
  }
  // The weight comes in faster than it goes out: at 0.02 s it moves 0.1 of the remaining way up,
  // so 0 becomes 0.1, but 0.06 down, so 1 becomes 0.94.
  WeightIK = InverseKinematics ? engine::lerpClamped(WeightIK, 1.0f, 5.0f * dt) : engine::lerpClamped(WeightIK, 0.0f, 3.0f * dt);
}

// --- foot placement ---------------------------------------------------------------------

void ThirdPersonController::footPlacementSwitches() {
  engine::anim::FootPlacement* f = foot_placement.get();
  if (!f) return;
  if (!IsGrounded || IsJumping || riding() || IsDead || IsRolling) {
    // A roll leaves the transition switch as it was; the other cases turn it off.
    if (!IsRolling) f->smooth_ik_transition = false;
    f->block_body_positioning = true;
    f->dynamic_body_placing = false;
  } else {
    f->smooth_ik_transition = true;
    f->dynamic_body_placing = !IsCrouched;
  }
}

// --- volumes and contacts -----------------------------------------------------------------

void ThirdPersonController::hazard(const engine::Object* other) {
  // onCollisionEnter() passes its object on untested, so an empty one has to end here.
  if (!other) return;
  if (other->compareTag(tagname::kDeadZone)) {
    Health = 0.0f;
    engine::Log::info("Killed by Dead Zone");
  } else if (other->compareTag(tagname::kRagdollZone)) {
    if (engine::anim::Ragdoll* r = ragdoll.get()) {
      r->state = engine::anim::RagdollState::Ragdolled;
      engine::Log::info("Ragdolled");
    }
  }
}

void ThirdPersonController::onTriggerEnter(const engine::TriggerContact& contact) {
  const engine::Object* other = contact.other_object;
  if (!other) return;
  // A vehicle area counts only while on foot; passing another one while riding keeps the current
  // choice.
  if (other->compareTag(tagname::kVehicleArea) && !riding()) vehicleAreaEntered(*other);
  hazard(other);
  if (other->compareTag(tagname::kBulletPolice)) Health -= kPoliceBulletDamage;
}

void ThirdPersonController::onTriggerExit(const engine::TriggerContact& contact) {
  const engine::Object* other = contact.other_object;
  // Ignored while riding, so leaving the area along with the vehicle does not clear VehicleInArea.
  if (other && other->compareTag(tagname::kVehicleArea) && !riding()) {
    VehicleInArea.reset();
    ToEnterVehicle = false;
  }
}

void ThirdPersonController::onCollisionEnter(const engine::Collision& collision) { hazard(collision.other_object); }

// --- operations ----------------------------------------------------------------------------

void ThirdPersonController::DisableLocomotion() {
  // update() skips its input step once DisableAllMove is set, so the movement values are zeroed
  // here instead of staying frozen at their last state.
  VelocityMultiplier = 0.0f;
  VerticalY = 0.0f;
  HorizontalX = 0.0f;
  DisableAllMove = true;
}

void ThirdPersonController::DisableLocomotionForTime(float seconds) {
  DisableLocomotion();
  // Called by name, so renaming EnableMove means changing this string and its registration.
  invoke("EnableMove", seconds);
}

// Lifts only the full lock; a CanMove cleared by nomove() stays cleared, whereas move() resets
// both.
void ThirdPersonController::EnableMove() { DisableAllMove = false; }
// The lighter lock: update() still runs its chain, as DisableAllMove is not touched.
void ThirdPersonController::nomove() { CanMove = false; }
void ThirdPersonController::move() {
  DisableAllMove = false;
  CanMove = true;
}
void ThirdPersonController::roll() {
  // With InverseKinematics off, weaponIKTargets() fades WeightIK out over the next frames instead
  // of releasing the hands at once. rollout() turns it on again.
  InverseKinematics = false;
  IsRolling = true;
}
void ThirdPersonController::rollout() {
  IsRolling = false;
  CanMove = true;
  InverseKinematics = true;
}
void ThirdPersonController::_disablejump() { IsJumping = false; }
// Clears the flag alone; unlike rollout() it leaves CanMove and InverseKinematics as they are.
void ThirdPersonController::_disableroll() { IsRolling = false; }

void ThirdPersonController::onRagdollStarted() { IsDriving = false; }
void ThirdPersonController::onRagdollRecovered() { DisableAllMove = false; }

bool ThirdPersonController::ray(const Vec3& origin, const Vec3& direction, float length, engine::RaycastHit& hit,
                                engine::LayerMask mask, bool hit_triggers) const {
  auto* physics = world().system<engine::PhysicsWorld>();
  // Without a physics world the ray counts as a miss, and hit is left as passed in.
  if (!physics) return false;
  return physics->raycast(origin, direction, hit, length, mask,
                          hit_triggers ? engine::QueryTriggers::UseGlobal : engine::QueryTriggers::Ignore);
}

// --- animation parameters ------------------------------------------------------------------

void ThirdPersonController::refreshAnimIds() {
  engine::anim::Animator* a = anim.get();
  // Looks the ids up only when the controller data differs from the last one seen, so the name
  // searches do not run every frame.
  if (!a || a->controllerData() == ids_.for_controller) return;
  ids_.for_controller = a->controllerData();
  ids_.vertical = a->parameterId("vertical");
  ids_.horizontal = a->parameterId("horizontal");
  ids_.velocity = a->parameterId("velocity");
  ids_.bodyrotation = a->parameterId("bodyrotation");
  ids_.armed = a->parameterId("armed");
  ids_.crouched = a->parameterId("crouched");
  ids_.isgrounded = a->parameterId("isgrounded");
  ids_.jumping = a->parameterId("jumping");
  ids_.running = a->parameterId("running");
  ids_.driving = a->parameterId("driving");
  armed_layer_ = std::max(1, a->layerIndex("Armed"));
}

void ThirdPersonController::setAnimBool(int id, bool v) {
  // A negative id is skipped, so a controller may lack some of the parameters looked up in
  // refreshAnimIds().
  if (engine::anim::Animator* a = anim.get(); a && id >= 0) a->setBool(id, v);
}
void ThirdPersonController::setAnimFloat(int id, float v) {
  if (engine::anim::Animator* a = anim.get(); a && id >= 0) a->setFloat(id, v);
}
void ThirdPersonController::setArmedLayerWeight(float w) {
  if (engine::anim::Animator* a = anim.get(); a && armed_layer_ < a->layerCount()) a->setLayerWeight(armed_layer_, w);
}
