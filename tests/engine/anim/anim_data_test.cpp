// Clips and controllers as data: what the files say, and the one error line
// a bad file, a missing bone, clip, parameter or event receiver gets.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "anim_fixture.h"

namespace anim_test {
namespace {

// Goes from JSON text to a bound, sampled pose, so parsing, bindClip and sampleClip are checked
// together. The tracks carry humanoid names such as LeftUpperLeg, and the result is looked up
// through HumanBone rather than by the name of a bone object.
TEST(ClipData, AClipFileReadsItsTracksRootAndEvents) {
  std::string error;
  const auto clip = parseClip(R"({
      "length": 1.0, "loop": true,
      "tracks": { "LeftUpperLeg": { "rot": [[0, [0, 20, 0]], [0.5, [0, -20, 0]]] },
                  "Hips": { "pos": [[0, [0, 0, 0]], [0.5, [0, 0.05, 0]]], "rot": [[0, [0, 0, 0, 1]]] } },
      "root": { "pos": [[0, [0, 0, 0]], [1, [0, 0, 1.4]]] },
      "events": [{ "time": 0.75, "method": "FootR" }, { "time": 0.25, "method": "FootL" }] })",
                              "walk.json", "walk", error);
  ASSERT_TRUE(clip) << error;
  EXPECT_EQ(clip->name, "walk");
  EXPECT_TRUE(clip->loop);
  ASSERT_EQ(clip->tracks.size(), 2u);
  const Skeleton rig = smallRig();
  LocalPose pose;
  sampleClip(*clip, bindClip(*clip, rig), restPose(rig), 0.25f, pose);
  // The keys are yaw 20 at 0 s and -20 at 0.5 s, so 0.25 s is halfway and gives 0 degrees.
  EXPECT_NEAR(yawOf(pose[static_cast<size_t>(rig.find(HumanBone::LeftUpperLeg))].rotation), 0.0f, 0.3f);
  sampleClip(*clip, bindClip(*clip, rig), restPose(rig), 0.5f, pose);
  EXPECT_NEAR(yawOf(pose[static_cast<size_t>(rig.find(HumanBone::LeftUpperLeg))].rotation), -20.0f, 0.3f);
  // The root travels 1.4 m per 1 s cycle. The span from 0 to 2 s covers two cycles of a looping
  // clip, so the delta must add up to 2 x 1.4 = 2.8 m instead of wrapping back to zero.
  EXPECT_NEAR(clip->rootDelta(0.0f, 2.0f).translation.z, 2.8f, 1e-4f);
  ASSERT_EQ(clip->events.size(), 2u);
  // The file lists FootR at 0.75 s before FootL at 0.25 s, so finding FootL first proves that the
  // parser reorders them.
  EXPECT_EQ(clip->events[0].method, "FootL") << "sorted by time";
}

// Each case holds one fault and a fragment of the message it must give. The fragments name the
// object and field where the place matters, so rewording a parser message means updating this
// table.
TEST(ClipData, BadClipFilesAreRefusedWithWhereAndWhy) {
  struct Case {
    const char* json;
    const char* expected;
  };
  // The huge numbers, 1e39 and 1e40, are valid JSON but exceed the largest float, about 3.4e38, so
  // they must be refused and not become infinity. A rotation key may have three numbers (Euler
  // degrees) or four (a quaternion); four zeros have the right count but no direction to
  // normalise.
  const Case cases[] = {
      {R"({"loop": true})", "field 'length': missing"},
      {R"({"length": 0})", "field 'length': expected a number from"},
      {R"({"length": 1e39})", "field 'length'"},
      {R"({"length": 1, "tracks": {"Head": {"rot": [[0.5, [0,0,0]], [0.2, [0,0,0]]]}}})",
       "object 'tracks/Head', field 'rot[1]': keys out of time order"},
      {R"({"length": 1, "tracks": {"Head": {"rot": [[2, [0,0,0]]]}}})", "field 'rot[0]': expected a number from 0"},
      {R"({"length": 1, "tracks": {"Head": {"rot": [[0, [0,0]]]}}})", "expected Euler degrees"},
      {R"({"length": 1, "tracks": {"Head": {"rot": [[0, [0,0,0,0]]]}}})", "of no length"},
      {R"({"length": 1, "tracks": {"Head": {"spin": []}}})", "field 'spin': unknown key"},
      {R"({"length": 1, "events": [{"time": 0.5}]})", "object 'events[0]', field 'method'"},
      {R"({"length": 1, "speed": 2})", "field 'speed': unknown key"},
      {R"({"length": 1, "root": {"pos": [[0, [0, 1e40, 0]]]}})", "object 'root', field 'pos[0]'"},
      {R"([[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]])",
       "nested too deep"},
      {R"({"length": 1,)", "not valid JSON"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(parseClip(c.json, "bad.json", "bad", error)) << c.json;
    EXPECT_NE(error.find("bad.json: "), std::string::npos) << error;
    EXPECT_NE(error.find(c.expected), std::string::npos) << error << "\n  expected: " << c.expected;
    EXPECT_EQ(error.find('\n'), std::string::npos) << "one line";
  }
}

// Uses the fixture because the parser resolves clip names through its library: "idle" is found
// there, while "strut" is not.
TEST_F(AnimatorTest, BadControllersAreRefusedWithWhereAndWhy) {
  struct Case {
    const char* json;
    const char* expected;
  };
  // Conditions depend on the parameter's type: a bare name suits a bool or trigger, a comparison
  // list suits a number, and each is tried here with the wrong type. A layer with a single state
  // may leave out "default", which is why only the case with states A and B expects that error.
  const Case cases[] = {
      {R"({"layers": []})", "field 'layers': expected a list of layers"},
      {R"({"parameters": {"v": "vector"}, "layers": [{"states": {"A": {}}}]})", "field 'v': unknown parameter type"},
      {R"({"layers": [{"states": {"Walk": {"clip": "strut"}}}]})",
       "object 'layers[0]/states/Walk', field 'clip': clip \"strut\": no such clip"},
      {R"({"layers": [{"states": {"A": {}}, "transitions": [{"from": "A", "to": "B", "exit_time": 1}]}]})",
       "object 'layers[0]/transitions[0]', field 'to': no state \"B\""},
      {R"({"layers": [{"states": {"A": {}}, "transitions": [{"from": "A", "to": "A", "when": ["fly"]}]}]})",
       "field 'when[0]': no parameter \"fly\""},
      {R"({"parameters": {"v": "float"}, "layers": [{"states": {"A": {}}, "transitions": [{"from": "A", "to": "A", "when": ["v"]}]}]})",
       "is a number"},
      {R"({"parameters": {"b": "bool"}, "layers": [{"states": {"A": {}}, "transitions": [{"from": "A", "to": "A", "when": [["b", ">", 1]]}]}]})",
       "is a bool or trigger"},
      {R"({"layers": [{"states": {"A": {}}, "transitions": [{"from": "A", "to": "A"}]}]})",
       "needs \"when\" conditions or an \"exit_time\""},
      {R"({"parameters": {"v": "float"}, "layers": [{"states": {"A": {"blend1d": {"param": "v", "points": []}}}}]})",
       "field 'blend1d.points': expected a list of points"},
      {R"({"layers": [{"states": {"A": {"blend2d": {"x": "h", "y": "v", "points": []}}}}]})",
       "field 'blend2d.x': no parameter \"h\""},
      {R"({"layers": [{"default": "Z", "states": {"A": {}}}]})", "field 'default': no state \"Z\""},
      {R"({"layers": [{"states": {"B": {}, "A": {}}}]})", "field 'default': missing: a layer of several states"},
      {R"({"layers": [{"weight": 2, "states": {"A": {}}}]})", "field 'weight': expected a number from 0"},
      {R"({"layers": [{"states": {"A": {"clip": "idle", "blend1d": {}}}}]})", "holds one of"},
  };
  for (const Case& c : cases) {
    std::string error;
    // Passing &error also tells controllerFrom that a null result is expected; without it the
    // helper would fail the test itself.
    EXPECT_FALSE(controllerFrom(c.json, &error)) << c.json;
    EXPECT_NE(error.find("test.json: "), std::string::npos) << error;
    EXPECT_NE(error.find(c.expected), std::string::npos) << error << "\n  expected: " << c.expected;
  }
}

TEST_F(AnimatorTest, AMissingControllerOrRootBoneKeepsThePoseAndSaysWhere) {
  Object* walker = character();
  const Quat before = walker->findDescendant("Spine")->localRotation();
  Animator* a = walker->addComponent<Animator>();
  a->controller = "no_such_controller";
  // This is six frames at 1/60 s, so a count of one below also shows that the error is not
  // repeated each frame.
  run(0.1f);
  EXPECT_EQ(errorLinesWith("Walker: Animator.controller: no such controller"), 1u);
  EXPECT_EQ(walker->findDescendant("Spine")->localRotation(), before);
  a->setBool("armed", true);  // nothing to set: no crash, no second line

  Object* other = character("Other");
  Animator* b = other->addComponent<Animator>();
  b->root_bone = "Pelvis";
  b->setController(controllerFrom(kCharacterController));
  run(0.1f);
  EXPECT_EQ(errorLinesWith("Other: Animator.root_bone: no bone object \"Pelvis\""), 1u);
  // Built later, the rig is taken up on rebind().
  other->findDescendant("Hips")->setName("Pelvis");
  // Renaming the object is not enough in this test's order of calls: the rig search has already
  // failed, and rebind() asks for a new one.
  b->rebind();
  b->setFloat("velocity", 1.0f);
  run(0.1f);
  // Velocity 1 selects the walk clip, which holds the left upper leg at 40 degrees, so this angle
  // shows the new rig is being driven.
  EXPECT_NEAR(boneYaw(other, "UpperLeg_L"), 40.0f, 0.5f);
  EXPECT_EQ(errorLinesWith("Other: Animator.root_bone"), 1u) << "said once";
}

TEST_F(AnimatorTest, ControllersAndClipsAreReadFromTheAssetsFolder) {
  // The process id keeps test processes that run at the same time out of each other's folders.
  const auto dir = std::filesystem::temp_directory_path() / ("anim_assets_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir / "anim" / "clips");
  std::filesystem::create_directories(dir / "anim" / "controllers");
  // The stream is a temporary, so it is flushed and closed at the end of this statement, before
  // the world reads the file.
  std::ofstream(dir / "anim" / "clips" / "sway.json")
      << R"({"length": 2, "loop": true, "tracks": {"Spine": {"rot": [[0, [0, 10, 0]], [2, [0, 10, 0]]]}}})";
  std::ofstream(dir / "anim" / "controllers" / "swayer.json")
      << R"({"layers": [{"states": {"Sway": {"clip": "sway"}}}]})";
  std::ofstream(dir / "anim" / "controllers" / "broken.json") << R"({"layers": [{"states": {"A": {"clip": "gone"}}}]})";
  WorldOptions options;
  options.assets_dir = dir;
  // A second world is needed because the assets folder is given at construction, and the fixture's
  // own world is already built.
  World w(options);
  installAnimation(w);
  Object* root = w.createObject("Swayer");
  Object* spine = w.createObject("Spine", w.createObject("Hips", root));
  auto* a = root->addComponent<Animator>();
  a->controller = "swayer";
  Object* root2 = w.createObject("Broken");
  w.createObject("Hips", root2);
  auto* b = root2->addComponent<Animator>();
  b->controller = "broken";
  w.frame(0.1f);
  // Both keys of "sway" hold 10 degrees, so the result does not depend on how far the clip has
  // played.
  EXPECT_NEAR(yawOf(spine->localRotation()), 10.0f, 0.1f);
  ASSERT_TRUE(a->controllerData());
  // A broken controller gives two lines: one from the file, saying what is wrong in it, and one
  // from the Animator, saying which object wanted it.
  EXPECT_EQ(errorLinesWith("broken.json: object 'layers[0]/states/A', field 'clip': clip \"gone\": no such clip"), 1u);
  EXPECT_EQ(errorLinesWith("Broken: Animator.controller"), 1u);
  std::string error;
  // A name with path parts is turned down as a name, with a different message from that of a clip
  // that is merely absent.
  EXPECT_FALSE(AnimLibrary::of(w).clip("../../etc/passwd", error));
  EXPECT_NE(error.find("not a clip name"), std::string::npos);
  std::filesystem::remove_all(dir);
}

TEST_F(AnimatorTest, UnknownParametersLayersAndStatesWriteOneLineAndPlayGoesOn) {
  Object* walker = character();
  Animator* a = animated(walker);
  a->setFloat("velocity", 1.0f);
  a->setBool("flying", true);
  // The repeat is deliberate: both calls together must leave a single line in the log.
  a->setBool("flying", true);
  a->setFloat("crouched", 1.0f);  // a bool written as a float
  a->setLayerWeight(5, 1.0f);
  EXPECT_FALSE(a->play("Swim"));
  run(0.1f);
  EXPECT_EQ(errorLinesWith("test.json: Walker: Animator.setBool(\"flying\"): the controller has no such parameter"), 1u);
  EXPECT_EQ(errorLinesWith("Animator.setFloat(\"crouched\"): the parameter is a bool or trigger"), 1u);
  EXPECT_EQ(errorLinesWith("Animator.setLayerWeight(5): the controller has 2 layers"), 1u);
  EXPECT_EQ(errorLinesWith("Animator.play(\"Swim\"): no such state"), 1u);
  EXPECT_NEAR(boneYaw(walker, "UpperLeg_L"), 40.0f, 0.5f) << "the character still walks";
  // The refused setFloat must not have been converted into true.
  EXPECT_FALSE(a->getBool("crouched"));
}

TEST_F(AnimatorTest, MissingBonesAndEventReceiversAreReportedOncePerCharacter) {
  // The clip is 1 s long and loops, so the 2.2 s run below crosses the event at 0.5 s and 1.5 s.
  // Two crossings with one expected line prove the report is made once, not per event.
  auto odd = holdClip("odd", 1.0f, true, "Tail", 30.0f, 0.0f, {{0.5f, "Wag"}});
  odd->tracks.push_back(BoneTrack{"Head", {{0.0f, yaw(20)}}, {}});
  // The clip must be in the library before animated() parses the controller, since clip names are
  // resolved during parsing.
  library->addClip(odd);
  Object* walker = character();
  Animator* a = animated(walker, R"({"layers": [{"states": {"Odd": {"clip": "odd"}}}]})");
  run(2.2f);
  EXPECT_EQ(errorLinesWith("Walker: clip \"odd\" track \"Tail\": no such bone in the rig"), 1u);
  EXPECT_EQ(errorLinesWith("Walker: clip \"odd\" event \"Wag\": no behaviour on the object has a method of that name"),
            1u);
  EXPECT_NEAR(boneYaw(walker, "Head"), 20.0f, 0.1f) << "the tracks that fit still play";
  (void)a;
}

// A clip made by code, registered once for every library.
const bool kNodRegistered = [] {
  // What is registered is a function that builds the clip, and this runs during static
  // initialisation, before any fixture creates its library. The head turns about kRight, a pitch
  // that yawOf could not measure, so the test below compares the whole rotation angle.
  AnimLibrary::registerGlobalClip("test_nod", [] {
    Clip c;
    c.length = 1.0f;
    c.loop = true;
    c.tracks.push_back(BoneTrack{"Head", {{0.0f, glm::angleAxis(glm::radians(25.0f), kRight)}}, {}});
    return c;
  });
  return true;
}();

TEST_F(AnimatorTest, AnAnimatorFromSceneDataPlaysAControllerOfRegisteredClips) {
  ASSERT_TRUE(kNodRegistered);
  std::string error;
  // Calls parseController directly because controllerFrom names its result "test", while the scene
  // refers to "nodder". "Walk" is listed first, so starting in "Nod" shows that "default" is
  // obeyed.
  auto nodder = parseController(R"({"parameters": {"walking": "bool"},
      "layers": [{"default": "Nod", "states": {"Walk": {"clip": "walk"}, "Nod": {"clip": "test_nod"}},
                  "transitions": [{"from": "Nod", "to": "Walk", "when": ["walking"], "blend": 0}]}]})",
                                "nodder.json", "nodder",
                                [this](std::string_view n, std::string& e) { return library->clip(n, e); }, error);
  ASSERT_TRUE(nodder) << error;
  // Must come before the scene is loaded and run, as its Animator finds the controller by name
  // only.
  library->addController(nodder);
  world.scenes().addScene("Street", nlohmann::json::parse(R"({"objects": [
    {"name": "Officer", "components": [{"type": "Animator", "controller": "nodder", "speed": 2,
                                        "update_mode": "physics", "apply_root_motion": true}],
     "children": [{"name": "Hips", "position": [0, 1, 0], "children": [
        {"name": "Spine", "position": [0, 0.1, 0], "children": [{"name": "Head", "position": [0, 0.5, 0]},
                                                              {"name": "Badge", "position": [0.1, 0.3, 0.1]}]},
        {"name": "UpperLeg_L", "position": [-0.1, 0, 0]}]}]}]})"));
  ASSERT_TRUE(world.loadSceneNow("Street"));
  Object* officer = world.find("Officer");
  ASSERT_NE(officer, nullptr);
  auto* a = officer->getComponent<Animator>();
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->speed, 2.0f);
  run(0.1f);
  EXPECT_NEAR(glm::degrees(glm::angle(officer->findDescendant("Head")->localRotation())), 25.0f, 0.1f);
  // The four bones are Hips, Spine, Head and UpperLeg_L. Badge hangs under Spine too, but its name
  // is not a humanoid bone's and it is not listed as an extra.
  EXPECT_EQ(a->skeleton().boneCount(), 4) << "the badge is no bone";
  a->setBool("walking", true);
  // Lets the change to Walk happen before the start position is taken, so the distance measured
  // below is walking only.
  run(0.5f);
  EXPECT_EQ(a->currentStateName(), "Walk");
  // Root motion at twice the speed, stepped with physics: 1.2 m/s x 2.
  const Vec3 start = officer->position();
  run(0.5f);
  // Half a second at 2.4 m/s is 1.2 m, along +z because the scene gives the officer no rotation.
  EXPECT_NEAR(officer->position().z - start.z, 1.2f, 0.05f);
}

}  // namespace
}  // namespace anim_test
