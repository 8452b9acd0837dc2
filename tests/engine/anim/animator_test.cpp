#include <gtest/gtest.h>

#include "anim_fixture.h"

namespace engine {
ENGINE_REGISTER_AS(anim_test::EventProbe, "AnimEventProbe", AnimEventProbe) {
  t.method("FootL", &anim_test::EventProbe::FootL);
  t.method("FootR", &anim_test::EventProbe::FootR);
  t.method("roll", &anim_test::EventProbe::roll);
  t.method("rollout", &anim_test::EventProbe::rollout);
}
}  // namespace engine

namespace anim_test {
namespace {

TEST_F(AnimatorTest, FloatAndBoolParametersDriveBlendsAndTransitions) {
  Object* walker = character();
  Animator* a = animated(walker);
  world.frame(1.0f / 60.0f);
  EXPECT_EQ(a->currentStateName(), "Locomotion");
  EXPECT_EQ(a->skeleton().boneCount(), 15);
  // The 1D space: idle 0, walk 40, run 80 degrees at velocity 0, 1, 2.
  struct Case {
    float velocity, leg;
  };
  for (const Case c : {Case{0.0f, 0.0f}, Case{0.5f, 20.0f}, Case{1.0f, 40.0f}, Case{1.5f, 60.0f}, Case{2.0f, 80.0f},
                       Case{3.0f, 80.0f}, Case{-1.0f, 0.0f}}) {
    a->setFloat("velocity", c.velocity);
    world.frame(1.0f / 60.0f);
    EXPECT_NEAR(boneYaw(walker, "UpperLeg_L"), c.leg, 0.5f) << c.velocity;
  }
  // A bool takes the base layer to Crouch, cross-fading over 0.2 s, and back.
  a->setFloat("velocity", 0.0f);
  a->setBool("crouched", true);
  world.frame(0.1f);
  EXPECT_EQ(a->currentStateName(), "Crouch");
  EXPECT_TRUE(a->isInTransition());
  world.frame(0.05f);
  EXPECT_NEAR(yawOf(walker->findDescendant("LowerLeg_L")->localRotation()), 12.5f, 1.0f) << "a quarter of the fade";
  run(0.3f);
  EXPECT_FALSE(a->isInTransition());
  EXPECT_NEAR(boneYaw(walker, "LowerLeg_L"), 50.0f, 0.5f);
  a->setBool("crouched", false);
  run(0.5f);
  EXPECT_EQ(a->currentStateName(), "Locomotion");
  EXPECT_NEAR(boneYaw(walker, "LowerLeg_L"), 0.0f, 0.5f);
}

TEST_F(AnimatorTest, ATriggerIsConsumedByTheTransitionItFires) {
  Object* walker = character();
  Animator* a = animated(walker);
  world.frame(1.0f / 60.0f);
  // Two requests before one frame make one roll.
  a->setTrigger("roll");
  a->setTrigger("roll");
  world.frame(1.0f / 60.0f);
  EXPECT_EQ(a->currentStateName(), "Roll");
  EXPECT_FALSE(a->getBool("roll")) << "consumed";
  // The roll plays its 0.6 s once and returns; with the trigger gone it does
  // not start again (the any-state transition would take it back).
  run(0.8f);
  EXPECT_EQ(a->currentStateName(), "Locomotion");
  run(0.5f);
  EXPECT_EQ(a->currentStateName(), "Locomotion");
  // A trigger nothing uses stays set until something does.
  a->setTrigger("roll");
  a->resetTrigger("roll");
  world.frame(1.0f / 60.0f);
  EXPECT_EQ(a->currentStateName(), "Locomotion");
}

TEST_F(AnimatorTest, EventsCallMethodsOncePerCrossingWhateverTheFrameLength) {
  // Walk for two cycles at different frame lengths: the footsteps at 0.25 s
  // and 0.75 s of each cycle come twice each, even when a frame steps over
  // them (0.3 s frames).
  for (const float dt : {1.0f / 60.0f, 1.0f / 20.0f, 0.3f}) {
    Object* walker = character();
    auto* probe = walker->addComponent<EventProbe>();
    Animator* a = animated(walker);
    a->setFloat("velocity", 1.0f);
    world.frame(0.0f);
    run(1.8f, dt);
    // 1.8 s: cycles at 0.25, 0.75, 1.25, 1.75 s.
    EXPECT_EQ(probe->count("FootL"), 2) << dt;
    EXPECT_EQ(probe->count("FootR"), 2) << dt;
    world.destroy(walker);
    world.frame(0.0f);
  }
}

TEST_F(AnimatorTest, NoEventsWhileSwitchedOffAndThePoseStays) {
  Object* walker = character();
  auto* probe = walker->addComponent<EventProbe>();
  Animator* a = animated(walker);
  a->keep_state_on_disable = true;
  a->setFloat("velocity", 1.0f);
  run(0.2f);
  const Quat leg = walker->findDescendant("UpperLeg_L")->localRotation();
  EXPECT_NEAR(yawOf(leg), 40.0f, 0.5f);
  a->setEnabled(false);
  // Off over a whole cycle: no footstep, the leg keeps its angle even when
  // something else would have moved it.
  a->setFloat("velocity", 0.0f);
  run(1.0f);
  EXPECT_TRUE(probe->heard.empty());
  EXPECT_EQ(walker->findDescendant("UpperLeg_L")->localRotation(), leg);
  // On again (keeping its state): the time goes on from 0.2 s.
  a->setFloat("velocity", 1.0f);
  a->setEnabled(true);
  run(0.1f);
  EXPECT_EQ(probe->count("FootL"), 1);
}

TEST_F(AnimatorTest, ExitTimesWaitForTheirPointInTheCycle) {
  // walk loops over 1 s; "go" may leave it only from half a cycle on.
  const char* json = R"({"parameters": {"go": "bool"},
      "layers": [{"default": "Walk", "states": {"Walk": {"clip": "walk"}, "Crouch": {"clip": "crouch"}},
                  "transitions": [{"from": "Walk", "to": "Crouch", "when": ["go"], "exit_time": 0.5, "blend": 0}]}]})";
  struct Case {
    float set_at;     // s into the walk when "go" is set
    float leaves_at;  // s into the walk when the state changes
  };
  for (const Case c : {Case{0.1f, 0.5f}, Case{0.7f, 0.7f}, Case{1.2f, 1.5f}}) {
    Object* walker = character();
    Animator* a = animated(walker, json);
    world.frame(0.0f);
    float t = 0.0f;
    float left = -1.0f;
    const float dt = 0.01f;
    while (t < 2.0f && left < 0.0f) {
      if (std::abs(t - c.set_at) < dt / 2) a->setBool("go", true);
      world.frame(dt);
      t += dt;
      if (a->currentStateName() == "Crouch") left = t;
    }
    EXPECT_NEAR(left, c.leaves_at, 0.015f) << "set at " << c.set_at;
    world.destroy(walker);
    world.frame(0.0f);
  }
}

TEST_F(AnimatorTest, ALayerAtWeightZeroFiresNoEvents) {
  clips["aim"]->events = {{0.5f, "FootL"}};
  Object* walker = character();
  auto* probe = walker->addComponent<EventProbe>();
  Animator* a = animated(walker);  // idle base: only the aim layer has an event
  run(1.2f);
  EXPECT_EQ(probe->count("FootL"), 0);
  a->setLayerWeight(1, 0.3f);
  run(1.0f);
  EXPECT_EQ(probe->count("FootL"), 1);
}

TEST_F(AnimatorTest, ReactivationStartsOverFromTheDefaults) {
  Object* walker = character();
  Animator* a = animated(walker);
  a->setBool("crouched", true);
  a->setFloat("velocity", 2.0f);
  a->setLayerWeight(1, 1.0f);
  run(0.5f);
  ASSERT_EQ(a->currentStateName(), "Crouch");
  const Quat pose = walker->findDescendant("LowerLeg_L")->localRotation();
  walker->setActive(false);
  run(0.2f);
  EXPECT_EQ(walker->findDescendant("LowerLeg_L")->localRotation(), pose) << "the pose stays while inactive";
  walker->setActive(true);
  EXPECT_FALSE(a->getBool("crouched"));
  EXPECT_EQ(a->getFloat("velocity"), 0.0f);
  EXPECT_EQ(a->layerWeight(1), 0.0f);
  EXPECT_EQ(a->currentStateName(), "Locomotion");
  world.frame(1.0f / 60.0f);
  EXPECT_NEAR(boneYaw(walker, "LowerLeg_L"), 0.0f, 0.5f);
  // Switching the behaviour off and on resets the same way.
  a->setBool("crouched", true);
  run(0.5f);
  a->setEnabled(false);
  a->setEnabled(true);
  EXPECT_EQ(a->currentStateName(), "Locomotion");
}

TEST_F(AnimatorTest, LayerWeightBlendsTheMaskedBonesOnly) {
  Object* walker = character();
  Animator* a = animated(walker);
  a->setFloat("velocity", 1.0f);
  struct Case {
    float weight, spine;
  };
  for (const Case c : {Case{0.0f, 0.0f}, Case{0.25f, 7.5f}, Case{0.5f, 15.0f}, Case{1.0f, 30.0f}, Case{2.0f, 30.0f}}) {
    a->setLayerWeight(1, c.weight);
    world.frame(1.0f / 60.0f);
    EXPECT_NEAR(boneYaw(walker, "Spine"), c.spine, 0.5f) << c.weight;
    EXPECT_NEAR(boneYaw(walker, "UpperLeg_L"), 40.0f, 0.5f) << "the base layer's legs stay";
  }
  EXPECT_EQ(a->layerWeight(1), 1.0f) << "clamped";
  // The layer's own pose for the head is rest, but the head is excluded
  // from the mask: the base pose (rest here) shows, not a blend.
  EXPECT_NEAR(boneYaw(walker, "Head"), 0.0f, 0.01f);
  // Layer 0 always plays at full weight.
  a->setLayerWeight(0, 0.0f);
  EXPECT_EQ(a->layerWeight(0), 1.0f);
}

TEST_F(AnimatorTest, RootMotionDeltaMatchesTheClip) {
  struct Case {
    const char* mode;
    float velocity;
    float per_second;  // m the root travels per second
  };
  // walk: 1.2 m per 1 s cycle; run: 1.5 m per 0.5 s cycle.
  for (const Case c : {Case{"normal", 1.0f, 1.2f}, Case{"physics", 1.0f, 1.2f}, Case{"normal", 2.0f, 3.0f}}) {
    Object* walker = character();
    walker->setRotation(yaw(90));  // facing +x
    Animator* a = animated(walker);
    a->update_mode = c.mode;
    a->apply_root_motion = true;
    a->onCreate();  // the mode is read at creation; set after it here
    a->setFloat("velocity", c.velocity);
    world.frame(0.0f);
    const Vec3 start = walker->position();
    run(1.0f, 1.0f / 30.0f);
    const Vec3 moved = walker->position() - start;
    EXPECT_NEAR(moved.x, c.per_second, 0.03f) << c.mode << " " << c.velocity;
    EXPECT_NEAR(moved.z, 0.0f, 1e-3f);
    // One evaluation's delta: a frame's, or a physics step's.
    const float step = std::string(c.mode) == "physics" ? world.time().fixedDeltaTime : 1.0f / 30.0f;
    EXPECT_NEAR(a->deltaPosition().x, c.per_second * step, 1e-3f) << c.mode;
    EXPECT_NEAR(a->velocity().x, c.per_second, 0.01f);
    world.destroy(walker);
    world.frame(0.0f);
  }
}

TEST_F(AnimatorTest, AMoveHandlerTakesTheRootMotionInstead) {
  Object* walker = character();
  auto* owner = walker->addComponent<EventProbe>();
  Animator* a = animated(walker);
  a->apply_root_motion = true;
  Vec3 taken(0.0f);
  a->setMoveHandler(*owner, [&](Animator& anim) { taken += anim.deltaPosition(); });
  a->setFloat("velocity", 1.0f);
  world.frame(0.0f);
  run(0.5f);
  EXPECT_NEAR(taken.z, 0.6f, 0.02f);
  EXPECT_EQ(walker->position(), Vec3(0.0f)) << "the handler moved nothing";
}

struct HeadTurner final : PoseModifier {
  float degrees = 45.0f;
  int calls = 0;
  Vec3 seen_hand{0.0f};
  void modifyPose(PoseView& view) override {
    ++calls;
    const int head = view.skeleton.find(HumanBone::Head);
    view.local[static_cast<size_t>(head)].rotation = yaw(degrees);
    view.updateModel();
    seen_hand = Vec3(view.model[static_cast<size_t>(view.skeleton.find(HumanBone::LeftHand))][3]);
  }
};

TEST_F(AnimatorTest, PoseModifiersRunAfterSamplingWhileTheirOwnerLives) {
  Object* walker = character();
  Animator* a = animated(walker);
  Object* ik = world.createObject("IK", walker);
  auto* owner = ik->addComponent<EventProbe>();
  HeadTurner turner;
  a->addModifier(*owner, turner);
  world.frame(1.0f / 60.0f);
  EXPECT_EQ(turner.calls, 1);
  EXPECT_NEAR(boneYaw(walker, "Head"), 45.0f, 0.1f);
  EXPECT_NEAR(glm::distance(turner.seen_hand, Vec3(-0.2f, 1.0f, 0.0f)), 0.0f, 1e-4f) << "model space is valid";
  // The model-space pose the renderer and IK read holds the modifier's work.
  EXPECT_NEAR(yawOf(glm::quat_cast(a->modelPose()[static_cast<size_t>(a->skeleton().find(HumanBone::Head))])),
              45.0f, 0.1f);
  owner->setEnabled(false);
  world.frame(1.0f / 60.0f);
  EXPECT_EQ(turner.calls, 1);
  EXPECT_NEAR(boneYaw(walker, "Head"), 0.0f, 0.1f);
  owner->setEnabled(true);
  world.destroy(ik);  // at the end of this frame, which still runs it
  world.frame(1.0f / 60.0f);
  EXPECT_EQ(turner.calls, 2);
  run(0.1f);
  EXPECT_EQ(turner.calls, 2) << "dropped with its owner";
}

// What an IK stage does: aim the left upper arm straight forward in model
// space, and carry the left hand to a world point.
struct ArmRaiser final : PoseModifier {
  Vec3 hand_target{0.0f};
  void modifyPose(PoseView& view) override {
    const int arm = view.skeleton.find(HumanBone::LeftUpperArm);
    // Down (-y) turned to forward (+z): -90 degrees about +x.
    view.setModelRotation(arm, glm::angleAxis(glm::radians(-90.0f), kRight));
    const int hand = view.skeleton.find(HumanBone::LeftHand);
    view.setModelTransform(hand, view.toModel(hand_target), view.modelRotation(hand));
  }
};

TEST_F(AnimatorTest, PoseViewPlacesBonesInModelAndWorldSpace) {
  Object* walker = character();
  walker->setPosition(Vec3(10, 0, 0));
  walker->setRotation(yaw(90));  // the walker's forward is world +x
  Animator* a = animated(walker);
  a->setLayerWeight(1, 1.0f);  // the spine turns 30 degrees: the arm hangs from a turned parent
  auto* owner = walker->addComponent<EventProbe>();
  ArmRaiser raiser;
  raiser.hand_target = Vec3(10.5f, 1.2f, 0.3f);
  a->addModifier(*owner, raiser);
  world.frame(1.0f / 60.0f);
  // The elbow lies 0.3 m forward of the shoulder, in the world too.
  Object* shoulder = walker->findDescendant("UpperArm_L");
  Object* elbow = walker->findDescendant("LowerArm_L");
  const Vec3 along = elbow->position() - shoulder->position();
  EXPECT_NEAR(glm::distance(along, walker->forward() * 0.3f), 0.0f, 1e-4f);
  EXPECT_NEAR(glm::distance(walker->findDescendant("Hand_L")->position(), raiser.hand_target), 0.0f, 1e-4f);
}

TEST_F(AnimatorTest, ADoorIsARigOfItsOwnObjectAndNamedParts) {
  auto open = std::make_shared<Clip>();
  open->name = "door_open";
  open->length = 0.5f;
  open->tracks.push_back(BoneTrack{"Door", {{0.0f, yaw(0)}, {0.5f, yaw(-80)}}, {}});
  open->tracks.push_back(BoneTrack{"Handle", {{0.0f, Quat(1, 0, 0, 0)}, {0.1f, glm::angleAxis(glm::radians(30.0f), kForward)}}, {}});
  library->addClip(open);
  Object* car = world.createObject("Car");
  Object* door = world.createObject("Door", car);
  door->setLocalPosition(Vec3(-0.9f, 0.5f, 0.6f));
  door->setLocalRotation(yaw(10));
  Object* handle = world.createObject("Handle", door);
  Animator* a = door->addComponent<Animator>();
  a->root_bone = "Door";
  a->extra_bones = {"Handle"};
  a->setController(controllerFrom(R"({"parameters": {"OpenClose": "bool"},
      "layers": [{"default": "Closed", "states": {"Closed": {}, "Open": {"clip": "door_open"}},
                  "transitions": [{"from": "Closed", "to": "Open", "when": ["OpenClose"], "blend": 0},
                                  {"from": "Open", "to": "Closed", "when": ["!OpenClose"], "blend": 0.2}]}]})"));
  run(0.1f);
  EXPECT_NEAR(yawOf(door->localRotation()), 10.0f, 0.1f) << "closed: at rest";
  a->setBool("OpenClose", true);
  run(1.0f);
  EXPECT_NEAR(yawOf(door->localRotation()), -70.0f, 0.2f) << "relative to its rest";
  EXPECT_NEAR(glm::distance(door->localPosition(), Vec3(-0.9f, 0.5f, 0.6f)), 0.0f, 1e-5f) << "stays on its hinge";
  EXPECT_NEAR(glm::degrees(glm::angle(handle->localRotation())), 30.0f, 0.1f);
}

TEST_F(AnimatorTest, ARigHandedInLaterKeepsTheParametersAndStatesSetBefore) {
  // A skinned renderer gives the skeleton at its first draw, after the game
  // has already written parameters.
  Object* mesh = world.createObject("Skinned");
  Animator* a = mesh->addComponent<Animator>();
  a->setController(controllerFrom(kCharacterController));
  a->setBool("crouched", true);
  a->setLayerWeight(1, 0.5f);
  world.frame(1.0f / 60.0f);
  world.frame(1.0f / 60.0f);
  a->setSkeleton(smallRig());
  run(0.5f);
  EXPECT_TRUE(a->getBool("crouched"));
  EXPECT_EQ(a->layerWeight(1), 0.5f);
  EXPECT_EQ(a->currentStateName(), "Crouch");
  EXPECT_EQ(errorLinesWith("Animator.root_bone"), 0u) << "two frames without a rig are no fault";
  // Handed in again (another body), the state carries on.
  a->setSkeleton(smallRig());
  world.frame(1.0f / 60.0f);
  EXPECT_EQ(a->currentStateName(), "Crouch");
  EXPECT_NEAR(yawOf(a->localPose()[static_cast<size_t>(a->skeleton().find(HumanBone::LeftLowerLeg))].rotation), 50.0f,
              0.5f);
}

TEST_F(AnimatorTest, ASkinnedRigReadsThePaletteWithoutBoneObjects) {
  Object* mesh = world.createObject("Skinned");
  Animator* a = mesh->addComponent<Animator>();
  a->setSkeleton(smallRig());
  a->setController(controllerFrom(kCharacterController));
  a->setFloat("velocity", 1.0f);
  const uint64_t version = a->poseVersion();
  world.frame(1.0f / 60.0f);
  EXPECT_EQ(a->poseVersion(), version + 1);
  a->setEnabled(false);
  world.frame(1.0f / 60.0f);
  EXPECT_EQ(a->poseVersion(), version + 1) << "switched off: no new pose";
  const auto& palette = a->skinningPalette();
  ASSERT_EQ(palette.size(), 15u);
  // The walk turns the left upper leg 40 degrees: the knee (a vertex at the
  // rest knee, 0.55 m up) swings about the hip.
  const int leg = a->skeleton().find(HumanBone::LeftUpperLeg);
  const Vec3 knee = Vec3(palette[static_cast<size_t>(leg)] * Vec4(-0.1f, 0.55f, 0.0f, 1.0f));
  EXPECT_NEAR(glm::distance(knee, Vec3(-0.1f, 0.55f, 0.0f)), 0.0f, 1e-4f) << "a yaw about the vertical leg keeps the knee";
  const Vec3 side = Vec3(palette[static_cast<size_t>(leg)] * Vec4(0.0f, 1.0f, 0.0f, 1.0f));
  EXPECT_NEAR(glm::distance(side, Vec3(-0.1f, 1.0f, 0.0f) + yaw(40) * Vec3(0.1f, 0, 0)), 0.0f, 1e-4f);
}

}  // namespace
}  // namespace anim_test
