/*
 * Reads the services' settings from a JSON file into a ServicesConfig. loadServicesConfig reads
 * and parses the text and passes the document to parseServicesConfig, which hands each section to
 * its own parser. Those parsers share the Section helper and one error string, and stop at the
 * first failure. A key that is absent keeps the value already in the struct. Parsing works on a
 * copy, so a rejected file changes nothing; the loader then logs a warning and returns the
 * defaults.
 */
#include "engine/services/services_config.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>
#include <set>

#include "engine/core/data_reader.h"
#include "engine/core/file_system.h"
#include "engine/core/log.h"

namespace engine::services {
namespace {

using json = nlohmann::json;

// Indexed by the numeric value of DependencyStatus, so the order here must match the enum;
// parseAppPlatform and dependencyStatusName both rely on it.
constexpr std::array<const char*, 8> kStatusNames = {
    "Available",          "UnavailableDisabled",       "UnavailableInvalid",
    "UnavailableMissing", "UnavailablePermission",     "UnavailableUpdaterequired",
    "UnavailableUpdating", "UnavailableOther"};

// Walks one JSON object: every key must be known; readers report with the
// full dotted key.
class Section {
 public:
  // Keeps references to the JSON and the error string, so both must outlive the Section.
  Section(const json& j, std::string prefix, std::string& error)
      : j_(j), prefix_(std::move(prefix)), error_(error) {}

  bool object() {
    if (j_.is_object()) return true;
    return fail(prefix_.empty() ? "the file" : prefix_, "expected an object");
  }
  // Call it only after object() has passed: asking an array's iterator for its key throws.
  bool knownKeys(std::set<std::string> keys) {
    for (auto it = j_.begin(); it != j_.end(); ++it)
      if (!keys.count(it.key())) return fail(key(it.key()), "unknown key");
    return true;
  }
  // The pointer leads into the document, so it is valid only while that lives.
  const json* get(const std::string& k) const {
    auto it = j_.find(k);
    return it == j_.end() ? nullptr : &*it;
  }
  // With no prefix the key stands alone; otherwise "paid" under "test_provider" becomes
  // "test_provider.paid".
  std::string key(const std::string& k) const { return prefix_.empty() ? k : prefix_ + "." + k; }
  bool fail(const std::string& where, const std::string& what) {
    error_ = where + ": " + what;
    return false;
  }

  // A missing key counts as success and leaves out as it was; only a wrong type fails. boolean and
  // number treat a missing key the same way.
  bool string(const std::string& k, std::string& out) {
    const json* v = get(k);
    if (!v) return true;
    if (!v->is_string()) return fail(key(k), "expected a string");
    out = v->get<std::string>();
    return true;
  }
  bool boolean(const std::string& k, bool& out) {
    const json* v = get(k);
    if (!v) return true;
    if (!v->is_boolean()) return fail(key(k), "expected true or false");
    out = v->get<bool>();
    return true;
  }
  template <class N>
  bool number(const std::string& k, N& out, double lo, double hi) {
    const json* v = get(k);
    if (!v) return true;
    return numberValue(*v, key(k), out, lo, hi);
  }
  template <class N>
  bool numberValue(const json& v, const std::string& where, N& out, double lo, double hi) {
    // Finite and in range before any conversion (a double past int64 would
    // be undefined behaviour to convert).
    LoadContext ctx;
    double d = 0;
    if (!readValue(FieldReader(v), d, ctx, Range{lo, hi})) return fail(where, ctx.error);
    // For integer targets 2.5 is refused, while 3.0 passes and becomes 3.
    if constexpr (std::is_integral_v<N>) {
      if (d != std::floor(d)) return fail(where, "expected a whole number");
    }
    out = N(d);
    return true;
  }

 private:
  const json& j_;
  std::string prefix_;
  std::string& error_;
};

bool parseUnits(const json& j, AdUnits& u, std::string& error) {
  Section s(j, "ad_units", error);
  return s.object() && s.knownKeys({"banner", "interstitial", "rewarded", "app_open"}) &&
         s.string("banner", u.banner) && s.string("interstitial", u.interstitial) &&
         s.string("rewarded", u.rewarded) && s.string("app_open", u.app_open);
}

bool parseTestProvider(const json& j, TestProviderSettings& t, std::string& error) {
  Section s(j, "test_provider", error);
  if (!s.object() || !s.knownKeys({"fill_rate", "load_seconds", "initialize_seconds",
                                   "present_failure_rate", "rewarded_seconds", "paid"}))
    return false;
  // A single number sets the rate of every format. An object sets them one by one, and a format
  // left out keeps its rate: {"banner": 0.5} changes the banner's alone.
  if (const json* fill = s.get("fill_rate")) {
    if (fill->is_number()) {
      float all = 1.0f;
      if (!s.numberValue(*fill, "test_provider.fill_rate", all, 0.0, 1.0)) return false;
      t.fill_rate.fill(all);
    } else {
      Section f(*fill, "test_provider.fill_rate", error);
      if (!f.object() || !f.knownKeys({"banner", "interstitial", "rewarded", "app_open"}))
        return false;
      // adFormatName must return exactly the keys allowed above: a name that differs would not be
      // found, and its rate would be skipped without an error.
      for (AdFormat fmt : {AdFormat::Banner, AdFormat::Interstitial, AdFormat::Rewarded,
                           AdFormat::AppOpen})
        if (!f.number(adFormatName(fmt), t.fill_rate[size_t(fmt)], 0.0, 1.0)) return false;
    }
  }
  if (const json* load = s.get("load_seconds")) {
    if (!load->is_array() || load->size() != 2)
      return s.fail("test_provider.load_seconds", "expected [min, max] in seconds");
    if (!s.numberValue((*load)[0], "test_provider.load_seconds[0]", t.load_seconds_min, 0.0, 600.0) ||
        !s.numberValue((*load)[1], "test_provider.load_seconds[1]", t.load_seconds_max, 0.0, 600.0))
      return false;
    // Each end can be in range and the pair still be wrong: [5, 2] is refused here, while [2, 2]
    // passes.
    if (t.load_seconds_max < t.load_seconds_min)
      return s.fail("test_provider.load_seconds", "max is below min");
  }
  if (!s.number("initialize_seconds", t.initialize_seconds, 0.0, 600.0) ||
      !s.number("present_failure_rate", t.present_failure_rate, 0.0, 1.0) ||
      !s.number("rewarded_seconds", t.rewarded_seconds, 0.0, 3600.0))
    return false;
  // The ceiling of 1e15 for value_micros lies below 2^53, so a whole amount passes through double
  // exactly.
  if (const json* paid = s.get("paid")) {
    Section p(*paid, "test_provider.paid", error);
    if (!p.object() || !p.knownKeys({"currency_code", "value_micros"}) ||
        !p.string("currency_code", t.currency_code) ||
        !p.number("value_micros", t.value_micros, 0.0, 1e15))
      return false;
  }
  return true;
}

bool parseAnalytics(const json& j, AnalyticsSettings& a, std::string& error) {
  Section s(j, "analytics", error);
  if (!s.object() || !s.knownKeys({"enabled", "file", "max_lines", "flush_seconds"}) ||
      !s.boolean("enabled", a.enabled) || !s.string("file", a.file) ||
      !s.number("max_lines", a.max_lines, 1.0, 1e7) ||
      !s.number("flush_seconds", a.flush_seconds, 0.0, 3600.0))
    return false;
  // Checked even when the key is absent, so the default has to pass too. The name is joined to the
  // preferences folder, and a value such as "logs/a" is refused for its slash.
  if (a.file.empty() || a.file.find('/') != std::string::npos || a.file == "." || a.file == "..")
    return s.fail("analytics.file", "expected a plain file name (it lives in the preferences folder)");
  return true;
}

bool parseAppPlatform(const json& j, AppPlatformSettings& p, std::string& error) {
  Section s(j, "app_platform", error);
  if (!s.object() || !s.knownKeys({"dependency_status", "check_seconds"}) ||
      !s.number("check_seconds", p.check_seconds, 0.0, 3600.0))
    return false;
  // Takes a name or its number: "UnavailableInvalid" and 2 give the same status.
  if (const json* st = s.get("dependency_status")) {
    if (st->is_string()) {
      const std::string name = st->get<std::string>();
      for (size_t i = 0; i < kStatusNames.size(); ++i)
        if (name == kStatusNames[i]) {
          p.dependency_status = DependencyStatus(int(i));
          // Leaves the whole parser, so check_seconds has to be read before this block.
          return true;
        }
      return s.fail("app_platform.dependency_status", "unknown status \"" + name + "\"");
    }
    int v = 0;
    // The range 0 to 7 covers the eight entries of kStatusNames; a status added there needs this
    // bound raised as well.
    if (!s.numberValue(*st, "app_platform.dependency_status", v, 0.0, 7.0)) return false;
    p.dependency_status = DependencyStatus(v);
  }
  return true;
}

}  // namespace

const std::string& AdUnits::forFormat(AdFormat format) const {
  switch (format) {
    case AdFormat::Banner: return banner;
    case AdFormat::Interstitial: return interstitial;
    case AdFormat::Rewarded: return rewarded;
    case AdFormat::AppOpen: return app_open;
  }
  // Only a value that matches none of the cases gets here, and it falls back to the banner unit.
  return banner;
}

// The range check keeps a status cast from an odd integer from reading outside the table.
const char* dependencyStatusName(DependencyStatus status) {
  const int i = int(status);
  return i >= 0 && i < int(kStatusNames.size()) ? kStatusNames[size_t(i)] : "Unknown";
}

bool parseServicesConfig(const json& doc, ServicesConfig& out, std::string& error) {
  ServicesConfig c = out;
  Section s(doc, "", error);
  // The key "comment" is allowed but never read, so the file can carry a note.
  if (!s.object() ||
      !s.knownKeys({"ad_units", "clock", "test_provider", "analytics", "app_platform", "comment"}))
    return false;
  if (const json* u = s.get("ad_units"); u && !parseUnits(*u, c.ad_units, error)) return false;
  if (const json* t = s.get("test_provider"); t && !parseTestProvider(*t, c.test_provider, error))
    return false;
  if (const json* a = s.get("analytics"); a && !parseAnalytics(*a, c.analytics, error)) return false;
  if (const json* p = s.get("app_platform"); p && !parseAppPlatform(*p, c.app_platform, error))
    return false;
  if (const json* clock = s.get("clock")) {
    const std::string v = clock->is_string() ? clock->get<std::string>() : "";
    if (v == "auto") c.clock = ClockChoice::Auto;
    else if (v == "real_time") c.clock = ClockChoice::RealTime;
    else if (v == "lockstep") c.clock = ClockChoice::Lockstep;
    else return s.fail("clock", "expected \"auto\", \"real_time\" or \"lockstep\"");
  }
  out = std::move(c);
  return true;
}

std::filesystem::path servicesConfigPath(const std::filesystem::path& assets_dir) {
  // A variable that is set but empty counts as unset, and the path under the assets is used.
  if (const char* env = std::getenv(kAdsConfigEnv); env && *env) return env;
  return assets_dir / "config" / "ads.json";
}

ServicesConfig loadServicesConfig(const std::filesystem::path& file, FileSystem& fs) {
  ServicesConfig config;
  std::string error;
  const auto text = readDataFile(fs, file, error);
  if (!text) {
    Log::warning("Services: " + error +
                 "; no ad unit identifiers are set, so every advertisement load fails");
    return config;
  }
  json doc;
  JsonOptions options;
  // Lets the file carry comments, which plain JSON forbids.
  options.comments = true;
  if (!parseJsonText(*text, file.string(), doc, error, options)) {
    Log::warning("Services: " + error + "; using the built-in defaults (no ad unit identifiers)");
    return ServicesConfig{};
  }
  if (parseServicesConfig(doc, config, error)) {
    // Only a file that was accepted is recorded as the source.
    config.source = file.string();
    return config;
  }
  Log::warning("Services: " + file.string() + ": " + error +
               "; using the built-in defaults (no ad unit identifiers)");
  return ServicesConfig{};
}

}  // namespace engine::services
