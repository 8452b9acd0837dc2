/*
 * Reads per-vehicle handling values from JSON, checks them and keeps the result for the life of
 * the process. carHandling is the entry for a running world: on the first call for a path it loads
 * the file and passes the text to readCarHandling, which runs readEntry on each vehicle. An entry
 * is checked for unknown keys, then read value by value, and last compared as a whole. The first
 * error ends the read, and the LoadContext passed along holds the vehicle and field it belongs to.
 */
#include "engine/kits/car_handling.h"

#include <algorithm>
#include <memory>
#include <mutex>

#include <nlohmann/json.hpp>

#include "engine/core/data_reader.h"
#include "engine/core/file_system.h"
#include "engine/core/log.h"
#include "engine/core/world.h"

namespace engine::kits {

// Linear between the points and flat beyond both ends: with points (1000, 100) and (3000, 200),
// 2000 rpm gives 150 and 500 rpm gives 100. The walk takes the first point at or above rpm, so the
// points must be sorted by rpm. An empty curve gives no torque.
float CarHandling::engineTorque(float rpm) const {
  if (torque_curve.empty()) return 0.0f;
  if (rpm <= torque_curve.front().x) return torque_curve.front().y;
  for (size_t i = 1; i < torque_curve.size(); ++i) {
    const Vec2 a = torque_curve[i - 1], b = torque_curve[i];
    if (rpm <= b.x) return a.y + (b.y - a.y) * (rpm - a.x) / std::max(b.x - a.x, 1e-3f);
  }
  return torque_curve.back().y;
}

// Null for an unknown name. The pointer leads into the table, so it is good only as long as the
// table is.
const CarHandling* CarHandlingTable::find(std::string_view name) const {
  auto it = vehicles.find(name);
  return it == vehicles.end() ? nullptr : &it->second;
}

namespace {

// Ties a JSON key to its member and allowed range. readEntry uses the rows both to recognise keys
// and to read them, so a new plain number needs one row here and no further code.
struct NumberField {
  const char* key;
  float CarHandling::*member;
  Range range;
};

// The plain numbers of an entry with what each may be.
const NumberField kNumbers[] = {
    {"idle_rpm", &CarHandling::idle_rpm, {300, 3000}},
    {"redline_rpm", &CarHandling::redline_rpm, {2000, 20000}},
    {"launch_rpm", &CarHandling::launch_rpm, {300, 10000}},
    {"reverse_ratio", &CarHandling::reverse_ratio, {0.3, 10}},
    {"final_drive", &CarHandling::final_drive, {0.5, 12}},
    {"shift_up_rpm", &CarHandling::shift_up_rpm, {1000, 20000}},
    {"shift_down_rpm", &CarHandling::shift_down_rpm, {500, 20000}},
    {"shift_time", &CarHandling::shift_time, {0, 2}},
    {"efficiency", &CarHandling::efficiency, {0.1, 1}},
    {"front_share", &CarHandling::front_share, {0, 1}},
    {"lsd_bias", &CarHandling::lsd_bias, {1, 10}},
    {"lsd_preload", &CarHandling::lsd_preload, {0, 5000}},
    {"traction_control", &CarHandling::traction_control, {0.1, 1}},
    {"brake_torque", &CarHandling::brake_torque, {0, 100000}},
    {"brake_front_bias", &CarHandling::brake_front_bias, {0, 1}},
    {"handbrake_torque", &CarHandling::handbrake_torque, {0, 100000}},
    {"steer_max_deg", &CarHandling::steer_max_deg, {1, 60}},
    {"steer_high_speed_deg", &CarHandling::steer_high_speed_deg, {0.5, 60}},
    {"steer_speed_kmh", &CarHandling::steer_speed_kmh, {10, 500}},
    {"steer_rate_deg", &CarHandling::steer_rate_deg, {10, 2000}},
    {"suspension_travel", &CarHandling::suspension_travel, {0.05, 1}},
    {"suspension_frequency", &CarHandling::suspension_frequency, {0.5, 5}},
    {"suspension_damping", &CarHandling::suspension_damping, {0.05, 2}},
    {"anti_roll_front", &CarHandling::anti_roll_front, {0, 200000}},
    {"anti_roll_rear", &CarHandling::anti_roll_rear, {0, 200000}},
    {"mass", &CarHandling::mass, {0, 50000}},
    {"com_height", &CarHandling::com_height, {0.05, 3}},
    {"com_forward", &CarHandling::com_forward, {-3, 3}},
    {"downforce", &CarHandling::downforce, {0, 20}},
    {"drag", &CarHandling::drag, {0, 20}},
    {"rolling_resistance", &CarHandling::rolling_resistance, {0, 0.5}},
    {"grip_front", &CarHandling::grip_front, {0.05, 4}},
    {"grip_rear", &CarHandling::grip_rear, {0.05, 4}},
};

// The error texts in readCurve and readGears spell out these limits as 64 and 10, so change them
// together.
constexpr size_t kMaxCurvePoints = 64;
constexpr size_t kMaxGears = 10;

// A missing key leaves the curve h already has. Points gather in a local list that replaces it
// only once every point has passed.
bool readCurve(FieldReader entry, CarHandling& h, LoadContext& ctx) {
  if (!entry.has("torque_curve")) return true;
  ctx.field = "torque_curve";
  FieldReader list = entry["torque_curve"];
  if (!list.isList() || list.size() < 2 || list.size() > kMaxCurvePoints)
    return ctx.fail("expected a list of 2 to 64 [rpm, N*m] points");
  std::vector<Vec2> curve;
  for (size_t i = 0; i < list.size(); ++i) {
    ctx.field = "torque_curve[" + std::to_string(i) + "]";
    FieldReader p = list[i];
    if (!p.isList() || p.size() != 2) return ctx.fail("expected [rpm, N*m]");
    float rpm = 0, nm = 0;
    if (!readValue(p[0], rpm, ctx, {0, 20000}) || !readValue(p[1], nm, ctx, {0, 5000})) return false;
    // An equal rpm is refused as well as a falling one, since engineTorque interpolates over the
    // gap between two points.
    if (!curve.empty() && rpm <= curve.back().x) return ctx.fail("rpm must rise from point to point");
    curve.push_back({rpm, nm});
  }
  h.torque_curve = std::move(curve);
  return true;
}

// Works like readCurve, with ratios that must strictly fall: 3.0, 2.0, 1.4 passes, 3.0, 3.0 does
// not. With a falling ratio, an upshift lowers the engine speed.
bool readGears(FieldReader entry, CarHandling& h, LoadContext& ctx) {
  if (!entry.has("gear_ratios")) return true;
  ctx.field = "gear_ratios";
  FieldReader list = entry["gear_ratios"];
  if (!list.isList() || list.size() < 1 || list.size() > kMaxGears)
    return ctx.fail("expected a list of 1 to 10 ratios");
  std::vector<float> gears;
  for (size_t i = 0; i < list.size(); ++i) {
    ctx.field = "gear_ratios[" + std::to_string(i) + "]";
    float r = 0;
    if (!readValue(list[i], r, ctx, {0.3, 10})) return false;
    if (!gears.empty() && r >= gears.back()) return ctx.fail("each gear must be taller (smaller) than the one before");
    gears.push_back(r);
  }
  h.gear_ratios = std::move(gears);
  return true;
}

bool readDrive(FieldReader entry, CarHandling& h, LoadContext& ctx) {
  if (!entry.has("drive")) return true;
  std::string drive;
  if (!readField(entry, "drive", drive, ctx)) return false;
  if (drive == "rear") h.drive = DriveLayout::RearWheels;
  else if (drive == "front") h.drive = DriveLayout::FrontWheels;
  else if (drive == "all") h.drive = DriveLayout::AllWheels;
  else {
    ctx.field = "drive";
    return ctx.fail("expected \"rear\", \"front\" or \"all\", got \"" + drive + "\"");
  }
  return true;
}

// Values that are each fine alone but not together.
bool checkConsistent(const CarHandling& h, LoadContext& ctx) {
  // Names the field to blame before failing, as these checks run after ctx.field has been cleared.
  auto fail = [&](const char* field, const std::string& what) {
    ctx.field = field;
    return ctx.fail(what);
  };
  // The two shift points must differ, while shift_up_rpm may equal redline_rpm.
  if (!(h.idle_rpm < h.shift_down_rpm && h.shift_down_rpm < h.shift_up_rpm && h.shift_up_rpm <= h.redline_rpm))
    return fail("shift_up_rpm", "expected idle_rpm < shift_down_rpm < shift_up_rpm <= redline_rpm");
  if (h.launch_rpm < h.idle_rpm || h.launch_rpm > h.redline_rpm)
    return fail("launch_rpm", "expected between idle_rpm and redline_rpm");
  // After an upshift the engine must still turn faster than the downshift
  // point, or the gearbox would shift back at once and hunt.
  for (size_t i = 1; i < h.gear_ratios.size(); ++i) {
    // Engine speed falls in proportion to the ratios: shifting up at 6000 rpm from 3.0 to 2.0
    // leaves 4000 rpm, which passes with shift_down_rpm at 2500 and fails at 4000. Ratios count
    // from 0 and gears from 1, so i is also the number of the gear being left.
    const float after = h.shift_up_rpm * h.gear_ratios[i] / h.gear_ratios[i - 1];
    if (after <= h.shift_down_rpm)
      return fail("gear_ratios", "shifting up from gear " + std::to_string(i) + " drops to " +
                                     std::to_string(int(after)) + " rpm, below shift_down_rpm: the gearbox would hunt");
  }
  if (h.steer_high_speed_deg > h.steer_max_deg)
    return fail("steer_high_speed_deg", "expected at most steer_max_deg");
  return true;
}

bool readEntry(FieldReader entry, CarHandling& h, LoadContext& ctx) {
  if (!entry.isObject()) return ctx.fail(std::string("expected an object, got ") + entry.kindName());
  // Unknown keys are refused before anything is read, so a misspelt name gives an error rather
  // than being passed over.
  for (const auto& [key, value] : entry.json().items()) {
    // These four are read by code of their own further down; another key that is not a plain
    // number has to be added here too.
    bool known = key == "torque_curve" || key == "gear_ratios" || key == "drive" || key == "limited_slip";
    for (const NumberField& f : kNumbers) known = known || key == f.key;
    if (!known) {
      ctx.field = key;
      return ctx.fail("unknown handling value");
    }
  }
  for (const NumberField& f : kNumbers)
    if (!readField(entry, f.key, h.*f.member, ctx, f.range)) return false;
  if (!readField(entry, "limited_slip", h.limited_slip, ctx)) return false;
  // The readers leave ctx.field on the last item they looked at, so it is cleared between steps to
  // keep a later error from being put down to the wrong field.
  ctx.field.clear();
  if (!readCurve(entry, h, ctx)) return false;
  ctx.field.clear();
  if (!readGears(entry, h, ctx)) return false;
  ctx.field.clear();
  if (!readDrive(entry, h, ctx)) return false;
  ctx.field.clear();
  // Comes last because it compares values from all the steps above. Gear ratios the entry left out
  // are checked as h already holds them.
  return checkConsistent(h, ctx);
}

}  // namespace

// On failure returns false with the reason in error and leaves out untouched, even if earlier
// vehicles were fine: the table is built aside and moved over at the end.
bool readCarHandling(std::string_view text, const std::string& file, CarHandlingTable& out,
                     std::string& error) {
  nlohmann::json doc;
  if (!parseJsonText(text, file, doc, error)) return false;
  LoadContext ctx;
  ctx.file = file;
  FieldReader root(doc);
  if (!root.isObject() || !root.has("vehicles") || !root["vehicles"].isObject()) {
    ctx.field = "vehicles";
    ctx.fail("expected an object {\"vehicles\": {name: {...}}}");
    error = ctx.error;
    return false;
  }
  CarHandlingTable table;
  for (const auto& [name, value] : doc["vehicles"].items()) {
    ctx.object_path = "vehicles/" + name;
    ctx.field.clear();
    // A fresh value for each vehicle, so nothing carries over from the one before.
    CarHandling h;
    if (!readEntry(FieldReader(value), h, ctx)) {
      error = ctx.error;
      return false;
    }
    table.vehicles.emplace(name, std::move(h));
  }
  out = std::move(table);
  return true;
}

// The returned reference stays valid because slots are never erased and each table sits in its own
// allocation. The file is read once per path; later changes to it are not picked up.
const CarHandlingTable& carHandling(const World& world) {
  static std::mutex mutex;
  static std::map<std::string, std::unique_ptr<CarHandlingTable>> by_folder;
  const std::filesystem::path file = world.options().assets_dir / "vehicles" / "handling.json";
  // Held while the file is read, so a second caller waits for the finished table instead of
  // reading it again or seeing it half filled.
  std::lock_guard lock(mutex);
  auto& slot = by_folder[file.string()];
  if (slot) return *slot;
  // The slot is filled before the read, so a failed load leaves an empty table that later calls
  // return at once. The error is therefore logged once per path, not on every call.
  slot = std::make_unique<CarHandlingTable>();
  FileSystem& fs = world.options().file_system ? *world.options().file_system : FileSystem::real();
  std::string error;
  const auto text = readDataFile(fs, file, error);
  if (!text || !readCarHandling(*text, file.string(), *slot, error))
    Log::error(error + "; cars drive on the built-in handling");
  return *slot;
}

}  // namespace engine::kits
