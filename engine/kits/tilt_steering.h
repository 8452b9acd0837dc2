#pragma once
// Tilt steering: how far the player turns a phone held in landscape, as the
// device's sideways acceleration in g (+ right), for the vehicles' tilt
// scheme (the car and motorbike controllers scale it themselves).
//
// Input::acceleration() gives gravity in the landscape axes of the screen
// (x right, y up, z out of the screen) whichever landscape rotation the
// phone is in: the platform turns the sensor's axes with the display's
// orientation, so both rotations steer the same way (right edge down
// steers right).
//
// The reading, in this order:
//   sideways  the x part of gravity: the sideways g, the sine of the roll
//             about the screen's normal for a phone held upright;
//   flat      as the screen turns to face the sky (gravity mostly along z)
//             the in-plane part shrinks and its direction becomes noise, so
//             the reading fades out between flat_full and flat_zero g of
//             in-plane gravity: a phone lying on a table reads 0;
//   dead zone readings within dead_zone g of 0 are 0; from dead_zone to
//             2 x dead_zone the output climbs from 0 to 2 x dead_zone, and
//             beyond that it is the reading itself: no jump at the edge and
//             no change of scale for real turns (0.5 g stays 0.5 g);
//   smoothing the value moves a share 1 - e^(-smoothing_rate dt) of the way
//             each frame (the same feel at any frame rate), taking the
//             sensor's jitter out of the wheels.
// Readings that are not finite (a sensor glitch) count as a flat phone.
#include "engine/core/math.h"

namespace engine {
class Input;
}

namespace engine::kits {

struct TiltTuning {
  float dead_zone = 0.02f;       // g of sideways reading taken as 0
  float flat_full = 0.40f;       // g of in-plane gravity at and above which tilt counts fully
  float flat_zero = 0.20f;       // g of in-plane gravity at and below which the phone lies flat
  float smoothing_rate = 14.0f;  // 1/s
};

// The dead zone alone: 0 within dead_zone of 0, identity beyond twice it,
// a straight ramp between (continuous everywhere). dead_zone <= 0: identity.
float tiltDeadZone(float sideways_g, float dead_zone);

// One unsmoothed reading of gravity in landscape axes (g): sideways g, + right,
// in -1..1, after the flat fade and the dead zone.
float tiltSideways(Vec3 gravity, const TiltTuning& tuning = {});

// The smoothed tilt of one vehicle's controls. Not a behaviour: the
// controls that steer by tilt own one and feed it each frame.
class TiltSteering {
 public:
  TiltTuning tuning;

  // Feeds one frame (dt in s, >= 0) and returns the new value.
  float update(Vec3 gravity, float dt);
  float update(const Input& input, float dt);
  float value() const { return value_; }  // sideways g, + right
  void reset() { value_ = 0.0f; }

 private:
  float value_ = 0.0f;
};

}  // namespace engine::kits
