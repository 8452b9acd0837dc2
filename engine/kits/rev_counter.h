#pragma once
// The dashboard's rev counter for the driving interface: a half-ring gauge
// of engine speed (from 0 at the left, over the top, to the car's redline
// at the right, the last stretch before the redline in red), the gear in the
// middle ("R" in reverse) and the speed in km/h below it. In the colours of
// the menus: a dark translucent disc, amber needle ring, white figures.
//
// It reads a CarPhysicsController: `car` when set, else the one on the
// active object named `target_name` ("Car_Driving"), looked up while there
// is none. Without a car it shows a resting gauge ("-" for the gear).
//
// Put it on an interface object with a UiRect (square is best); it builds
// its parts below itself when created:
//   <object>  Dial (Image ring), Redline (Image ring), Band (Image ring over
//             the part below the red), Rpm (Image ring, radial fill),
//             Gear (Text), Speed (Text), Unit (Text "km/h")
//
// Scene data: {"type": "RevCounter"} or {"type": "RevCounter", "car": "Car_Driving"}
#include <functional>
#include <string>

#include "engine/core/behaviour.h"
#include "engine/core/handle.h"

namespace engine::ui {
class Image;
class Text;
}  // namespace engine::ui

namespace engine::kits {

class CarPhysicsController;

class RevCounter : public Behaviour {
 public:
  // --- scene data ---------------------------------------------------------
  Handle<CarPhysicsController> car;        // empty: found by target_name
  std::string target_name = "Car_Driving";
  float red_zone_rpm = 700.0f;             // rpm below the redline drawn red
  // Called at the end of each update that read a car, with its rpm (the
  // driving controls pass it on to the game's engine effects).
  std::function<void(float rpm)> on_update;

  // --- what it shows now (for tests and the engine sounds) -----------------
  float shownRpm() const { return shown_rpm_; }  // rpm the ring stands at
  const std::string& gearText() const;
  const std::string& speedText() const;
  // Share of the half ring lit, 0..1.
  float needle() const;

  void onCreate() override;
  void update() override;

 private:
  CarPhysicsController* findCar();
  Handle<ui::Image> rpm_ring_, band_;
  Handle<ui::Text> gear_, speed_;
  float shown_rpm_ = 0.0f;
  float scale_rpm_ = 8000.0f;  // rpm at the right end of the ring
};

}  // namespace engine::kits
