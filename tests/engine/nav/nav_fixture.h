#pragma once
// Small navigation scenes: a flat ground with boxes on it, baked with coarse
// settings so every test bakes in milliseconds.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/core/log.h"
#include "engine/nav/nav.h"

namespace engine::test {

inline NavBakeSettings smallSettings() {
  NavBakeSettings s;
  s.cell_size = 0.25f;
  s.cell_height = 0.2f;
  s.agent_radius = 0.5f;
  s.tile_size = 32;  // 8 m tiles: a 40 m ground makes a 5 x 5 grid
  s.threads = 2;
  return s;
}

// Ground from -half to +half on x and z, at height 0 (a thin box, top walkable).
inline void addGround(NavGeometry& g, float half, NavArea area = NavArea::Walkable) {
  g.addBox(Vec3(0, -0.5f, 0), Vec3(2 * half, 1.0f, 2 * half), Quat(1, 0, 0, 0), area);
}

// A building: an obstacle box standing on the ground.
inline void addBuilding(NavGeometry& g, Vec3 center_on_ground, Vec3 size) {
  g.addBox(center_on_ground + Vec3(0, size.y * 0.5f, 0), size, Quat(1, 0, 0, 0), NavArea::Obstacle);
}

// A fresh, empty folder under the system's temp folder, removed afterwards.
class TempDir {
 public:
  explicit TempDir(const std::string& name) {
    path_ = std::filesystem::temp_directory_path() /
            (name + "-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
             std::to_string(reinterpret_cast<uintptr_t>(this)));
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace engine::test
