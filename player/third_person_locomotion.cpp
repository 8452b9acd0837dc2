// The character's locomotion: input handling, turning, footsteps (every
// frame) and the movement step, slope check, speed targets and step
// correction (every physics step), and root motion.
#include <algorithm>
#include <cmath>

#include "engine/anim/animator.h"
#include "engine/audio/audio_source.h"
#include "engine/core/game_math.h"
#include "engine/core/world.h"
#include "engine/kits/third_person_input.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"
#include "engine/render/camera.h"
#include "player/cam_pivot_controller.h"
#include "player/game_manager_and_ui.h"
#include "player/third_person_controller.h"
#include "player/weapon.h"

using engine::Quat;
using engine::Vec3;
using engine::kits::TpAxis;
using engine::kits::TpButton;

namespace {

// Probes look at solid things: a trigger volume is neither ground nor wall.
constexpr engine::QueryTriggers kSolid = engine::QueryTriggers::Ignore;

constexpr float kSlideAngle = 45.0f;        // degrees: steeper slopes slide
constexpr float kMovingAxis = 0.01f;        // |axis| above this moves
constexpr float kFootstepAxis = 0.02f;      // |axis| at or below this stands still
constexpr float kJumpImpulsePerForce = 200.0f;  // N*s per unit of JumpForce
constexpr float kDieTimeToGetUp = 900.0f;   // s: a dead body stays down

}  // namespace

// --- input handling (every frame) ------------------------------------------------

void ThirdPersonController::inputHandling(float dt) {
  engine::kits::ThirdPersonInput& in = engine::kits::thirdPersonInput(world());
  engine::anim::Animator* a = anim.get();

  // 1. Death; the rest of this frame's handling still runs.
  if (Health <= 0.0f && !IsDead) {
    if (a && a->hasParameter("die")) a->setTrigger("die");
    if (SlowmotionWhenDie)
      if (CamPivotController* pivot = MyPivotCamera.get()) pivot->DoSlowMotion(0.1f, 4.0f);
    if (RagdollWhenDie)
      if (engine::anim::Ragdoll* r = ragdoll.get()) {
        r->state = engine::anim::RagdollState::Ragdolled;
        r->time_to_get_up = kDieTimeToGetUp;
      }
    IsDead = true;
  }

  // 2. Move axes and the camera's yaw.
  HorizontalX = std::clamp(in.axis(TpAxis::MoveHorizontal), -1.0f, 1.0f);
  VerticalY = std::clamp(in.axis(TpAxis::MoveVertical), -1.0f, 1.0f);
  if (engine::Camera* camera = MyCamera.get()) {
    const Quat q = camera->object().rotation();
    const Quat yaw(q.w, 0.0f, q.y, 0.0f);
    const float l = glm::length(yaw);
    // A camera looking straight down with no yaw left keeps the last heading.
    if (l > 1e-6f) DesiredCameraRotation = yaw / l;
  }

  // 3. Crouch while the button is held (grounded, not running, not riding).
  if (IsGrounded && !IsRunning && !riding()) {
    if (in.pressed(TpButton::Crouch)) IsCrouched = !IsCrouched;
    if (in.held(TpButton::Crouch)) IsCrouched = true;
    if (in.released(TpButton::Crouch)) IsCrouched = false;
  }
  setAnimBool(ids_.crouched, IsCrouched);

  // 4. Ground check: the box under the feet touches something.
  if (!riding()) {
    bool touching = false;
    if (auto* physics = world().system<engine::PhysicsWorld>()) {
      overlap_.clear();
      physics->overlapBox(object().position() + object().up() * GroundCheckHeighOfsset,
                          Vec3(GroundCheckRadious, GroundCheckSize, GroundCheckRadious), object().rotation(), overlap_,
                          WhatIsGround, kSolid);
      const engine::RigidBody* own = rb.get();
      for (const engine::Collider* c : overlap_)
        if (!own || c->attachedRigidbody() != own) touching = true;
    }
    IsGrounded = touching && !IsJumping;
  }
  setAnimBool(ids_.isgrounded, IsGrounded);
  setAnimBool(ids_.jumping, IsJumping);

  // 5. Wall check along the desired heading, at chest height.
  const engine::Object* dir = DirectionTransform.get();
  const Vec3 heading = dir ? dir->forward() : object().forward();
  engine::RaycastHit wall;
  if (ray(object().position() + object().up() * 1.0f, heading, 0.6f, wall, WhatIsGround)) {
    WallInFront = true;
    VelocityMultiplier = engine::lerpClamped(VelocityMultiplier, 0.0f, 5.0f * dt);
  } else {
    WallInFront = false;
  }

  // 6. Jump.
  if (in.pressed(TpButton::Jump) && IsGrounded && !IsJumping && !IsRolling && !riding()) {
    if (engine::RigidBody* body = rb.get())
      body->addForce(object().up() * kJumpImpulsePerForce * JumpForce, engine::ForceMode::Impulse);
    IsCrouched = false;
    IsJumping = true;
    IsGrounded = false;
    invoke("_disablejump", 0.5f);
  }

  // 7. Roll (IsRolling itself comes with the clip's `roll` event).
  if (in.pressed(TpButton::Roll) && IsGrounded && !IsRolling) {
    if (a && a->hasParameter("roll")) a->setTrigger("roll");
    invoke("_disableroll", 1.0f);
  }

  // 8. Run while held; running stands the character up.
  IsRunning = in.held(TpButton::Run);
  if (IsRunning) IsCrouched = false;
  setAnimBool(ids_.running, IsRunning);

  // 9. Punches, aiming, firing, reloading and weapon switching belong to the
  // combat code and follow here once the character carries weapons.
}

// --- turning (every frame) ------------------------------------------------------------

void ThirdPersonController::turning(float dt) {
  if (riding() || IsAttacking) return;
  engine::Object& self = object();
  engine::Object* dir = DirectionTransform.get();
  DesiredDirection = Vec3(HorizontalX, 0.0f, VerticalY);
  const Vec3 euler = self.eulerAngles();
  float yaw = euler.y;

  if (IsMoving && dir) {
    if (std::abs(HorizontalX) > kMovingAxis || std::abs(VerticalY) > kMovingAxis) {
      dir->setRotation(engine::lookRotation(DesiredDirection, engine::kUp, dir->rotation()) * DesiredCameraRotation);
      dir->setRotation(engine::fromToRotation(dir->up(), self.up()) * dir->rotation());
    }
    dir->setPosition(self.position());
    yaw = engine::lerpAngle(yaw, dir->eulerAngles().y, RotationSpeed * dt);
  }
  const float s = dir ? engine::signedAngle(self.forward(), dir->forward(), self.up()) : 0.0f;

  // Lean into the turn.
  if (IsMoving && BodyInclination && CanMove && !WallInFront && dir) {
    if (IsGrounded) {
      BodyRotation = engine::lerpAngle(BodyRotation, s / 180.0f, 2.5f * dt);
      if (std::abs(s) < 10.0f) {
        BodyRotation = engine::lerpAngle(BodyRotation, 0.0f, 2.0f * dt);
        self.setRotation(engine::nlerpClamped(self.rotation(), dir->rotation(), 3.0f * dt));
      }
    } else {
      BodyRotation = engine::lerpClamped(BodyRotation, 0.0f, 8.0f * dt);
    }
  } else {
    BodyRotation = engine::lerpClamped(BodyRotation, 0.0f, 8.0f * dt);
  }
  setAnimFloat(ids_.bodyrotation, BodyRotation);

  // Facing: the armed character looks where the camera looks.
  if (IsArmed && WeaponInUse && !IsRolling)
    self.setRotation(engine::slerpClamped(self.rotation(), DesiredCameraRotation, 15.0f * dt));
  else if (!IsArmed && !(RootMotion && RootMotionRotation))
    self.setEulerAngles({euler.x, yaw, euler.z});

  setArmedLayerWeight(IsArmedWeight);
  setAnimBool(ids_.armed, IsArmed);

  if (IsRolling) {
    IsArmedWeight = engine::lerpClamped(IsArmedWeight, 0.0f, 5.0f * dt);
    InverseKinematics = false;
    CanMove = false;
    if (glm::length(DesiredDirection) > 0.0f)
      self.setRotation(engine::slerpClamped(
          self.rotation(), engine::lookRotation(DesiredDirection, engine::kUp, self.rotation()) * DesiredCameraRotation,
          8.0f * dt));
  }
}

// --- footsteps (every frame) ----------------------------------------------------------

void ThirdPersonController::footsteps(float dt) {
  if (!IsGrounded || IsRolling || riding() || !CanMove || FootstepAudioClips.empty()) return;
  if (std::abs(HorizontalX) <= kFootstepAxis && std::abs(VerticalY) <= kFootstepAxis) {
    currentFootstepTime = 0.0f;
    return;
  }
  currentFootstepTime += std::clamp(VelocityMultiplier, 0.0f, 1.0f) * dt;
  if (currentFootstepTime < MaxFootstepTime) return;
  engine::RaycastHit hit;
  if (!ray(object().position() + object().up() * 0.5f, -object().up(), 1.0f, hit, WhatIsGround) ||
      !hit.object())
    return;
  // No hit or no entry for the ground's tag: the timer runs on and the
  // probe repeats next frame.
  const std::string& tag = hit.object()->tag();
  for (const FootstepAudios& entry : FootstepAudioClips) {
    if (entry.SurfaceTag != tag) continue;
    if (!entry.AudioClips.empty())
      if (engine::AudioSource* source = AudioS.get())
        source->playOneShot(entry.AudioClips[size_t(random().index(int(entry.AudioClips.size())))]);
    currentFootstepTime = 0.0f;
  }
}

// --- movement step (every physics step) -------------------------------------------------

void ThirdPersonController::slopeCheck(float dt) {
  engine::RaycastHit hit;
  if (!ray(object().position() + object().up() * 0.3f, -object().up(), 1.0f, hit, WhatIsGround))
    return;
  const float l = glm::length(hit.normal);
  if (l < 1e-6f) return;
  GroundAngle = glm::degrees(std::acos(std::clamp(glm::dot(engine::kUp, hit.normal / l), -1.0f, 1.0f)));
  if (GroundAngle > kSlideAngle) {
    if (!IsSliding) {
      IsSliding = true;
      SlidingVelocity = 0.0f;
    } else if (engine::RigidBody* body = rb.get()) {
      SlidingVelocity += world().system<engine::PhysicsWorld>()->gravity().y * dt;
      const Vec3 v = body->velocity();
      body->setVelocity({v.x, SlidingVelocity, v.z});
    }
  } else {
    IsSliding = false;
  }
}

void ThirdPersonController::easeVelocity(float target, float rate) {
  VelocityMultiplier = engine::lerpClamped(VelocityMultiplier, target, rate);
}

void ThirdPersonController::movementStep(float dt) {
  slopeCheck(dt);
  // (Root motion, when on, is applied by the animator's move callback.)

  if (std::abs(VerticalY) > kMovingAxis || std::abs(HorizontalX) > kMovingAxis)
    IsMoving = true;
  else if (VerticalY == 0.0f && HorizontalX == 0.0f)
    IsMoving = false;

  engine::Object& self = object();
  engine::RigidBody* body = rb.get();
  const engine::Object* dir = DirectionTransform.get();
  const Vec3 heading = dir ? dir->forward() : self.forward();
  const Vec3 up = self.up();
  const float g = GroundAngle;

  if (IsArmed && WeaponInUse && !riding() && !IsRolling) {
    IsArmedWeight = engine::lerpClamped(IsArmedWeight, 1.0f, 5.0f * dt);
    if (engine::anim::Animator* a = anim.get(); a && ids_.vertical >= 0 && ids_.horizontal >= 0) {
      const float k = Game && Game->IsMobile ? 8.0f : 4.0f;
      a->setFloat(ids_.vertical, engine::lerpClamped(a->getFloat("vertical"), VelocityMultiplier * 3.0f * VerticalY, k * dt));
      a->setFloat(ids_.horizontal,
                  engine::lerpClamped(a->getFloat("horizontal"), VelocityMultiplier * 3.0f * HorizontalX, k * dt));
    }
    if (CanMove && IsGrounded && body) body->setVelocity(heading * VelocityMultiplier * Speed + up * body->velocity().y);
    if (!WallInFront && IsGrounded && IsMoving) {
      if (IsRunning)
        easeVelocity(1.0f - g / 90.0f, (g / 40.0f + 2.0f) * dt);
      else
        easeVelocity(0.5f - g / 400.0f, 5.0f * dt);
    } else if (!IsMoving) {
      easeVelocity(0.0f, 5.0f * dt);
    }
  } else if (!IsArmed && !riding()) {
    IsArmedWeight = engine::lerpClamped(IsArmedWeight, 0.0f, 5.0f * dt);
    setAnimFloat(ids_.velocity, VelocityMultiplier);
    if (IsGrounded && CanMove && !IsAttacking && !RootMotion && body) {
      const Vec3 f = CurvedMovement ? self.forward() : heading;
      body->setVelocity(f * VelocityMultiplier * Speed + up * body->velocity().y);
    }
    if (!IsMoving || IsAttacking) {
      easeVelocity(0.0f, 5.0f * dt);
      IsRunning = false;
    } else if (!WallInFront) {
      if (IsRunning)
        easeVelocity(1.5f - g / 40.0f, (g / 40.0f + 2.0f) * dt);
      else
        easeVelocity(0.5f - g / 400.0f, 5.0f * dt);
    }
  }
  setArmedLayerWeight(IsArmedWeight);
  setAnimBool(ids_.armed, IsArmed);

  if (IsRolling && !WallInFront) {
    self.translate(self.forward() * 4.0f * time().fixedDeltaTime);
    VelocityMultiplier = 0.0f;
  }
  if (IsGrounded) {
    CanMove = true;
    return;
  }
  // Airborne: fall a little faster than gravity alone, and steer a touch.
  self.translate(-up * dt);
  if (IsMoving && body) body->setVelocity(body->velocity() + heading * AirInfluenceControll / 10.0f * dt);
}

// --- step correction (every physics step, after the movement step) ----------------------

void ThirdPersonController::stepCorrection(float dt) {
  engine::Object& self = object();
  const Vec3 up = self.up();
  const engine::Object* dir = DirectionTransform.get();
  const Vec3 heading = dir ? dir->forward() : self.forward();
  if (IsGrounded && IsMoving && EnableStepCorrection) {
    const Vec3 pos = self.position();
    // Step down: ground ahead lower than the feet pulls the body down to it.
    engine::RaycastHit below;
    if (ray(pos + up * 1.5f + heading * 0.3f, -up, 2.0f, below, WhatIsGround) &&
        below.point.y < pos.y - 0.05f)
      if (engine::RigidBody* body = rb.get()) body->addForce(Vec3(0.0f, -10.0f, 0.0f), engine::ForceMode::Impulse);
    // Step up: a top within reach ahead of the feet.
    engine::RaycastHit ahead;
    const bool hit = ray(pos + up * FootstepHeight + heading * ForwardStepOffset, -up,
                         std::max(0.0f, FootstepHeight - StepHeight), ahead, WhatIsGround);
    Step_Hit = hit ? ahead : engine::RaycastHit{};
    if (hit && !AdjustHeight && ahead.point.y > pos.y + 0.03f) AdjustHeight = true;
  }
  if (AdjustHeight && Step_Hit.point != Vec3(0.0f)) {
    const Vec3 target = Step_Hit.point + up * ForwardStepOffset;
    if (IsGrounded) self.setPosition(engine::lerpClamped(self.position(), target, VelocityMultiplier * 3.0f * dt));
    if (self.position() == Step_Hit.point) AdjustHeight = false;
  }
}

// --- root motion (the animator's move callback) ------------------------------------------

void ThirdPersonController::rootMotionMove(engine::anim::Animator& animator) {
  if (!RootMotion || !IsGrounded || IsJumping || IsRolling || IsArmed || riding()) return;
  engine::RigidBody* body = rb.get();
  if (!body) return;
  RootMotionDeltaPosition = animator.deltaPosition() * time().fixedDeltaTime;
  body->setVelocity(RootMotionDeltaPosition * 10000.0f * RootMotionSpeed + object().up() * body->velocity().y);
  if (RootMotionRotation) object().rotate({0.0f, animator.deltaRotation().y * 160.0f, 0.0f});
}
