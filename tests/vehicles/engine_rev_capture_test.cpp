// A car revving through the engine-sound bands, heard through the loopback
// mixer: a drivable car on full throttle on flat ground, its "Engine_Sound"
// child playing the mid engine loop under EngineSound_Car. The pitch of the
// mix, measured by autocorrelation, follows the pitch the behaviour sets,
// climbs within each speed band and drops at each band change, and no step
// between samples stands out as a click.
//
// The capture is written for people to listen to:
//   <build>/captures/engine_revving.wav   (44.1 kHz stereo)
//   <build>/captures/engine_revving.csv   (time, km/h, band, set and heard pitch)
#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/audio/wav.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/kits/car_physics_controller.h"
#include "engine/kits/drivable_car.h"
#include "engine/physics/physics.h"
#include "state/shared_state.h"
#include "vehicles/engine_sound_car.h"

namespace {

constexpr float kFrame = 1.0f / 60.0f;
constexpr int kRate = 44100;     // Hz of the loopback mix
constexpr int kDecimate = 4;     // the pitch is measured at 11025 Hz
constexpr double kWindow = 0.12;  // s of each pitch window

// Mono at kRate / kDecimate: each output sample the mean of kDecimate frames
// of both channels (a crude low-pass before dropping samples).
std::vector<float> decimatedMono(const std::vector<float>& stereo) {
  std::vector<float> out(stereo.size() / 2 / kDecimate);
  for (size_t i = 0; i < out.size(); ++i) {
    float sum = 0.0f;
    for (int k = 0; k < kDecimate; ++k) sum += stereo[2 * (i * kDecimate + k)] + stereo[2 * (i * kDecimate + k) + 1];
    out[i] = sum / float(2 * kDecimate);
  }
  return out;
}

// Fundamental frequency (Hz) of x[start, start + n) by normalised
// autocorrelation over 25..400 Hz: the shortest lag whose peak reaches 85 % of
// the best one (a longer lag at a whole multiple of the period, such as the
// engine's two-revolution cycle, would name a lower note). 0 when silent.
double fundamental(const std::vector<float>& x, size_t start, size_t n, double rate) {
  const size_t min_lag = size_t(rate / 400.0), max_lag = size_t(rate / 25.0);
  if (start + n + max_lag + 1 > x.size()) return 0.0;
  std::vector<double> r(max_lag + 2, 0.0);
  for (size_t lag = min_lag; lag <= max_lag + 1; ++lag) {
    double xy = 0.0, xx = 0.0, yy = 0.0;
    for (size_t i = start; i < start + n; ++i) {
      xy += double(x[i]) * x[i + lag];
      xx += double(x[i]) * x[i];
      yy += double(x[i + lag]) * x[i + lag];
    }
    r[lag] = xx > 0 && yy > 0 ? xy / std::sqrt(xx * yy) : 0.0;
  }
  double best = 0.0;
  for (size_t lag = min_lag + 1; lag <= max_lag; ++lag) best = std::max(best, r[lag]);
  if (best < 0.3) return 0.0;
  for (size_t lag = min_lag + 1; lag <= max_lag; ++lag) {
    if (r[lag] < 0.85 * best || r[lag] < r[lag - 1] || r[lag] < r[lag + 1]) continue;
    // Parabola through the peak and its neighbours.
    const double a = r[lag - 1], b = r[lag], c = r[lag + 1];
    const double denom = a - 2 * b + c;
    const double shift = denom != 0.0 ? 0.5 * (a - c) / denom : 0.0;
    return rate / (double(lag) + shift);
  }
  return 0.0;
}

struct Sample {
  double t;       // s, middle of the window
  double from, to;  // s, the window
  float kmh;
  int band;
  float set;      // pitch EngineSound_Car set
  double heard;   // pitch measured in the mix
};

TEST(EngineRevCapture, TheHeardPitchClimbsInEachBandAndDropsAtEachBandChange) {
  engine::Log::setEcho(false);
  state::resetSharedState();
  setenv("STREETHEAT_AUDIO_DEVICE", "loopback", 1);
  engine::WorldOptions options;
  options.assets_dir = STREETHEAT_ASSETS_DIR;
  engine::World world(options);
  engine::installPhysics(world);
  engine::installAudio(world, /*headless=*/true);
  engine::AudioSystem* audio = world.system<engine::AudioSystem>();
  ASSERT_EQ(audio->deviceKind(), engine::AudioDeviceKind::Loopback);

  engine::Object* ground = world.createObject("Ground");
  ground->setPosition({0, -0.5f, 0});
  ground->addComponent<engine::BoxCollider>()->size = engine::Vec3(4000, 1, 4000);
  // A DrivableCar of the supercar (it reaches the top band within the run),
  // set up the scene-data way: fields first, then activation builds it.
  engine::Object* root = world.createObject("Car_Driving");
  root->setActive(false);
  root->setPosition({0, 0.05f, -1500});
  auto* drivable = root->addComponent<engine::kits::DrivableCar>();
  drivable->model = "vehicle_9";
  root->setActive(true);
  engine::kits::CarPhysicsController* car = drivable->controller();
  ASSERT_NE(car, nullptr);
  engine::Object* sound = world.createObject("Engine_Sound", &car->object());
  sound->setActive(false);
  auto* loop = sound->addComponent<engine::AudioSource>();
  loop->clip = engine::AudioClipLibrary::instance().find("car_engine_mid");
  loop->loop = true;
  loop->play_on_awake = true;
  auto* engine_sound = sound->addComponent<EngineSound_Car>();
  sound->setActive(true);
  ASSERT_NE(loop->clip.get(), nullptr);

  // The loop's own note at pitch 1.
  const engine::AudioClip& clip = *loop->clip.get();
  std::vector<float> clip_stereo(clip.frames() * 2);
  for (size_t f = 0; f < clip.frames(); ++f) clip_stereo[2 * f] = clip_stereo[2 * f + 1] = clip.sample(f, 0);
  const std::vector<float> clip_mono = decimatedMono(clip_stereo);
  const double rate = double(kRate) / kDecimate;
  const double base_hz = fundamental(clip_mono, 0, size_t(kWindow * rate), rate);
  ASSERT_GT(base_hz, 50.0);

  // Full throttle for 8 s; the mix and what the behaviour set, frame by frame.
  car->throttle = 1.0f;
  std::vector<float> mix;
  struct FrameState {
    size_t end;  // mix frames so far
    float kmh, pitch;
    int band;
  };
  std::vector<FrameState> states;
  for (int i = 0; i < int(8.0f / kFrame); ++i) {
    world.frame(kFrame);
    const std::vector<float>& last = audio->lastMix();
    mix.insert(mix.end(), last.begin(), last.end());
    states.push_back({mix.size() / 2, engine_sound->speed, engine_sound->audio_pitch, EngineSound_Car::gear});
  }
  ASSERT_GT(mix.size(), size_t(7.9 * kRate * 2));
  float peak = 0.0f;
  for (float v : mix) peak = std::max(peak, std::fabs(v));
  EXPECT_GT(peak, 0.1f) << "the engine is heard";
  EXPECT_LE(peak, 1.0f) << "and not clipped";
  // No click anywhere, the start, the loop points and every pitch change
  // included: in each 50 ms window the largest step between samples is
  // within 3 times the window's own 99th percentile step (the revving
  // itself reaches 2).
  const size_t window = kRate / 20;
  for (size_t from = 0; from + window <= mix.size() / 2; from += window) {
    std::vector<float> steps;
    float prev = from ? mix[2 * (from - 1)] : 0.0f;  // silence before the first sample
    for (size_t f = from; f < from + window; ++f) {
      steps.push_back(std::fabs(mix[2 * f] - prev));
      prev = mix[2 * f];
    }
    const float largest = *std::max_element(steps.begin(), steps.end());
    std::nth_element(steps.begin(), steps.begin() + long(steps.size() * 99 / 100), steps.end());
    EXPECT_LE(largest, 3.0f * steps[steps.size() * 99 / 100] + 1e-3f) << "a click at " << double(from) / kRate << " s";
  }

  const std::filesystem::path dir = std::filesystem::path(STREETHEAT_BINARY_DIR) / "captures";
  std::filesystem::create_directories(dir);
  std::string error;
  EXPECT_TRUE(engine::writeWav(dir / "engine_revving.wav",
                               *engine::AudioClip::fromFloat("engine_revving", 2, kRate, mix), &error))
      << error;

  // The heard pitch every 50 ms, beside the state of the frame in its middle.
  const std::vector<float> mono = decimatedMono(mix);
  std::vector<Sample> curve;
  const size_t n = size_t(kWindow * rate);
  size_t frame_index = 0;
  for (size_t start = 0; start + n + size_t(rate / 25) + 2 < mono.size(); start += size_t(0.05 * rate)) {
    const size_t mid = (start + n / 2) * kDecimate;
    while (frame_index + 1 < states.size() && states[frame_index].end < mid) ++frame_index;
    const FrameState& s = states[frame_index];
    curve.push_back({double(mid) / kRate, double(start * kDecimate) / kRate,
                     double((start + n) * kDecimate) / kRate, s.kmh, s.band, s.pitch, fundamental(mono, start, n, rate) / base_hz});
  }
  std::ofstream csv(dir / "engine_revving.csv");
  csv << "time_s,speed_kmh,band,set_pitch,heard_pitch\n";
  for (const Sample& s : curve) csv << s.t << ',' << s.kmh << ',' << s.band << ',' << s.set << ',' << s.heard << '\n';

  // Every band is driven through.
  EXPECT_EQ(curve.back().band, 5) << "top speed " << curve.back().kmh << " km/h";

  // Where the pitch is steady enough to hear (0.5 up) and the window does not
  // straddle a band change, the mix sounds at the pitch set.
  auto steady = [&](size_t i) {
    return curve[i].set >= 0.5f && i > 2 && i + 3 < curve.size() && curve[i - 3].band == curve[i].band &&
           curve[i + 3].band == curve[i].band;
  };
  int compared = 0;
  for (size_t i = 0; i < curve.size(); ++i) {
    if (!steady(i)) continue;
    ++compared;
    EXPECT_NEAR(curve[i].heard, curve[i].set, 0.05 * curve[i].set)
        << "at " << curve[i].t << " s, " << curve[i].kmh << " km/h, band " << curve[i].band;
  }
  EXPECT_GT(compared, 100);

  // Within a band the heard pitch climbs: each steady window at least as
  // high as the one 0.25 s before it, less 3 %, and the band's last clearly
  // above its first.
  for (int band = 1; band <= 5; ++band) {
    std::vector<const Sample*> in;
    for (size_t i = 0; i < curve.size(); ++i)
      if (curve[i].band == band && steady(i)) in.push_back(&curve[i]);
    ASSERT_GT(in.size(), 4u) << "band " << band;
    for (size_t k = 5; k < in.size(); ++k)
      EXPECT_GE(in[k]->heard, in[k - 5]->heard * 0.97) << "band " << band << " at " << in[k]->t << " s";
    EXPECT_GT(in.back()->heard, in.front()->heard * 1.05) << "band " << band;
  }

  // At each band change the note drops: the last window before the change
  // against the first one after it, by as much as the band table says (1.7
  // to 1.2 at 40 km/h is a drop to 70 %).
  int drops = 0;
  for (size_t f = 1; f < states.size(); ++f) {
    if (states[f].band == states[f - 1].band) continue;
    ++drops;
    const double change = double(states[f - 1].end) / kRate;
    const Sample* before = nullptr;
    const Sample* after = nullptr;
    for (const Sample& c : curve) {
      if (c.to <= change) before = &c;
      if (c.from >= change && !after) after = &c;
    }
    ASSERT_TRUE(before && after) << "band change at " << change << " s";
    const std::string where = "band " + std::to_string(before->band) + " to " + std::to_string(after->band) +
                              " at " + std::to_string(change) + " s";
    EXPECT_LT(after->heard, before->heard * 0.9) << where;
    EXPECT_NEAR(after->heard / before->heard, double(after->set) / before->set, 0.05) << where;
  }
  EXPECT_EQ(drops, 4);
}

}  // namespace
