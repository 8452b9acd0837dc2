// The clips are authored on the game's humanoid rig: the authoring skeleton
// (engine/anim/clips/body_pose.h) is the skinned people's skeleton for an
// average 1.8 m body, bone for bone, so the planted feet, the reach of the
// hands and the heights of the seats hold on the bodies the game draws.
#include <gtest/gtest.h>

#include "engine/anim/clips/body_pose.h"
#include "engine/render/content/humanoid.h"

namespace {

using namespace engine;

TEST(ClipsRig, AuthoringSkeletonIsTheGamesAverageBody) {
  const anim::Skeleton game = buildHumanoidSkeleton(BodyShape{});
  const anim::Skeleton& authored = anim::clips::authoringSkeleton();
  ASSERT_EQ(game.boneCount(), authored.boneCount());
  for (int i = 0; i < authored.boneCount(); ++i) {
    const anim::Bone& a = authored.bone(i);
    const int j = game.find(a.name);
    ASSERT_NE(j, anim::kNoBone) << a.name;
    const anim::Bone& g = game.bone(j);
    EXPECT_LT(glm::distance(a.rest_translation, g.rest_translation), 0.001f) << a.name;
    EXPECT_GT(std::abs(glm::dot(a.rest_rotation, g.rest_rotation)), 0.99999f) << a.name;
    const std::string parent_a = a.parent == anim::kNoBone ? "" : authored.bone(a.parent).name;
    const std::string parent_g = g.parent == anim::kNoBone ? "" : game.bone(g.parent).name;
    EXPECT_EQ(parent_a, parent_g) << a.name;
  }
}

}  // namespace
