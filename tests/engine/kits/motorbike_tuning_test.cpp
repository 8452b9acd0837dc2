// The motorbike's tuning data: the shipped file reads cleanly and is the one
// a scene-data bike uses; each kind of bad value is refused with one line
// naming the file, the section and the field, and the bike keeps its
// defaults; the engine torque curve is read between its points.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "engine/core/file_system.h"
#include "moto_fixture.h"

namespace engine::kits::test {
namespace {

namespace fs = std::filesystem;

TEST(MotorbikeTuning, TheShippedFileReadsCleanly) {
  MotorbikeTuning t;
  t.spring = 1.0f;  // overwritten by the file
  std::string error;
  ASSERT_TRUE(loadMotorbikeTuning(FileSystem::real(), std::string(STREETHEAT_ASSETS_DIR) + "/vehicles/motorbike.json",
                                  "motorbike", t, error))
      << error;
  EXPECT_GT(t.spring, 1000.0f);
  EXPECT_EQ(t.gear_ratios.size(), 6u);
  EXPECT_FLOAT_EQ(t.steer_step_buttons, 0.07f);
  EXPECT_FLOAT_EQ(t.steer_step_tilt, 0.4f);
}

TEST(MotorbikeTuning, TorqueCurveIsReadBetweenItsPoints) {
  MotorbikeTuning t;
  t.torque_curve = {{1000, 40}, {5000, 80}, {9000, 60}};
  EXPECT_FLOAT_EQ(engineTorque(t, 500), 40);    // flat before the first point
  EXPECT_FLOAT_EQ(engineTorque(t, 3000), 60);
  EXPECT_FLOAT_EQ(engineTorque(t, 5000), 80);
  EXPECT_FLOAT_EQ(engineTorque(t, 8000), 65);
  EXPECT_FLOAT_EQ(engineTorque(t, 20000), 60);  // flat past the last
}

class BadTuning : public MotoTest {
 protected:
  BadTuning() {
    dir_ = fs::path(::testing::TempDir()) / ("moto_tuning_" + std::to_string(::getpid()));
    fs::create_directories(dir_ / "vehicles");
  }
  ~BadTuning() override { fs::remove_all(dir_); }
  std::string write(const std::string& text) {
    const fs::path file = dir_ / "vehicles" / "motorbike.json";
    std::ofstream(file) << text;
    return file.string();
  }
  fs::path dir_;
};

struct BadCase {
  const char* text;
  const char* field;  // named in the error
};

TEST_F(BadTuning, EachBadValueGivesOneClearErrorAndKeepsTheDefaults) {
  const BadCase cases[] = {
      {R"({"motorbike": {"spring": "soft"}})", "spring"},
      {R"({"motorbike": {"max_lean_deg": 80}})", "max_lean_deg"},
      {R"({"motorbike": {"sprnig": 20000}})", "sprnig"},
      {R"({"motorbike": {"gear_ratios": [1.0, 2.0]}})", "gear_ratios"},
      {R"({"motorbike": {"gear_ratios": []}})", "gear_ratios"},
      {R"({"motorbike": {"torque_curve": [[5000, 80], [3000, 90]]}})", "torque_curve"},
      {R"({"motorbike": {"torque_curve": [[5000, 80]]}})", "torque_curve"},
      {R"({"motorbike": {"shift_up_rpm": 4000, "shift_down_rpm": 5000}})", "shift_up_rpm"},
      {R"({"motorbike": {"crash_impulse": 1e999}})", "motorbike.json"},
      {R"({"motorbike": [1, 2]})", "motorbike"},
      {R"({"car": {}})", "motorbike"},
      {R"({"motorbike": {"spring": 20000,})", "motorbike.json"},
  };
  for (const BadCase& c : cases) {
    SCOPED_TRACE(c.text);
    const std::string file = write(c.text);
    MotorbikeTuning t;
    const MotorbikeTuning defaults;
    std::string error;
    EXPECT_FALSE(loadMotorbikeTuning(FileSystem::real(), file, "motorbike", t, error));
    EXPECT_NE(error.find("motorbike.json"), std::string::npos) << error;
    EXPECT_NE(error.find(c.field), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    EXPECT_FLOAT_EQ(t.spring, defaults.spring);
    EXPECT_FLOAT_EQ(t.max_lean_deg, defaults.max_lean_deg);
    EXPECT_EQ(t.gear_ratios, defaults.gear_ratios);

    // A bike that reads this file from scene data logs exactly that one line.
    WorldOptions o;
    o.assets_dir = dir_;
    World w(o);
    Log::clear();
    Object* bike = w.createObject("Motorbike");
    auto* controller = bike->addComponent<MotorbikePhysicsController>();
    int errors = 0;
    for (const LogLine& line : Log::lines()) errors += line.level == LogLevel::Error;
    EXPECT_EQ(errors, 1);
    EXPECT_FLOAT_EQ(controller->tuning.spring, defaults.spring);
  }
}

TEST_F(BadTuning, AGoodSectionTakesEffectOnTheSceneDataBike) {
  write(R"({"motorbike": {"steer_step_buttons": 0.1, "gear_ratios": [3.0, 2.0, 1.0]}})");
  WorldOptions o;
  o.assets_dir = dir_;
  World w(o);
  Log::clear();
  auto* controller = w.createObject("Motorbike")->addComponent<MotorbikePhysicsController>();
  EXPECT_TRUE(Log::lines().empty());
  EXPECT_FLOAT_EQ(controller->tuning.steer_step_buttons, 0.1f);
  EXPECT_EQ(controller->tuning.gear_ratios, (std::vector<float>{3.0f, 2.0f, 1.0f}));
  EXPECT_FLOAT_EQ(controller->tuning.spring, MotorbikeTuning{}.spring);  // the rest stay
}

}  // namespace
}  // namespace engine::kits::test
