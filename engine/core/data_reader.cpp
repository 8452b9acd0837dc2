#include "engine/core/data_reader.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "engine/core/file_system.h"

namespace engine {
namespace {

// Where the parser is in the document, as a JSON pointer ("/objects/0/name"),
// so a value it refuses is named by file, object path and field.
class ParsePosition {
 public:
  void enter(bool array) { frames_.push_back(Frame{array, 0, {}}); }
  void leave() {
    if (!frames_.empty()) frames_.pop_back();
    valueDone();
  }
  void key(const std::string& k) {
    if (!frames_.empty()) frames_.back().key = k;
  }
  void valueDone() {
    if (!frames_.empty() && frames_.back().array) ++frames_.back().index;
  }
  size_t depth() const { return frames_.size(); }
  // Long paths (a refused deep nesting) keep their first and last steps.
  std::string path() const {
    std::vector<std::string> steps;
    for (const Frame& f : frames_) steps.push_back(f.array ? std::to_string(f.index) : f.key);
    std::string out;
    constexpr size_t kHead = 6, kTail = 3;
    for (size_t i = 0; i < steps.size(); ++i) {
      if (steps.size() > kHead + kTail + 1 && i == kHead) {
        out += "/...";
        i = steps.size() - kTail - 1;
        continue;
      }
      out += "/" + steps[i];
    }
    return out.empty() ? "/" : out;
  }

 private:
  struct Frame {
    bool array;
    size_t index;
    std::string key;
  };
  std::vector<Frame> frames_;
};

struct NestedTooDeep {};

std::string trimmed(double d) {
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, d);
  return std::string(buf, r.ptr);
}

}  // namespace

std::optional<std::string> readDataFile(FileSystem& fs, const std::filesystem::path& path,
                                        std::string& error, size_t max_bytes) {
  const auto tooBig = [&](uint64_t bytes) {
    error = path.string() + ": file too large (" + std::to_string(bytes) + " bytes, at most " +
            std::to_string(max_bytes) + ")";
    return std::nullopt;
  };
  if (const auto size = fs.fileSize(path); size && *size > max_bytes) return tooBig(*size);
  auto text = fs.readFile(path);
  if (!text) {
    error = path.string() + ": cannot read the file (missing or unreadable)";
    return std::nullopt;
  }
  // The size may not be known beforehand (or the file grew meanwhile).
  if (text->size() > max_bytes) return tooBig(text->size());
  return text;
}

bool parseJsonText(std::string_view text, const std::string& file, nlohmann::json& out,
                   std::string& error, JsonOptions options) {
  using Event = nlohmann::json::parse_event_t;
  ParsePosition at;
  // The parser itself is iterative, but what reads the document afterwards
  // recurses (the object builder, dump(), comparisons): deep nesting is
  // refused while parsing, before any of that runs.
  auto track = [&at, &options](int /*depth*/, Event event, nlohmann::json& parsed) {
    switch (event) {
      case Event::object_start:
      case Event::array_start:
        if (at.depth() >= size_t(options.max_depth)) throw NestedTooDeep{};
        at.enter(event == Event::array_start);
        break;
      case Event::key: at.key(parsed.get<std::string>()); break;
      case Event::object_end:
      case Event::array_end: at.leave(); break;
      case Event::value: at.valueDone(); break;
    }
    return true;
  };
  // The parser throws more than parse_error: out_of_range for a number
  // beyond double range (1e999, 40-digit integers), and the library may
  // throw anything else it likes. None of it leaves here.
  try {
    out = nlohmann::json::parse(text, track, /*allow_exceptions=*/true, options.comments);
    return true;
  } catch (const NestedTooDeep&) {
    error = file + ": at " + at.path() + ": nested too deep (more than " +
            std::to_string(options.max_depth) + " levels of lists and objects)";
  } catch (const nlohmann::json::parse_error& e) {
    error = file + ": at " + at.path() + ": not valid JSON (" + e.what() + ")";
  } catch (const nlohmann::json::out_of_range& e) {
    error = file + ": at " + at.path() + ": number out of range (" + e.what() + ")";
  } catch (const std::exception& e) {
    error = file + ": at " + at.path() + ": not readable (" + e.what() + ")";
  }
  out = nullptr;
  return false;
}

bool readJsonFile(FileSystem& fs, const std::filesystem::path& path, nlohmann::json& out,
                  std::string& error, JsonOptions options, size_t max_bytes) {
  const auto text = readDataFile(fs, path, error, max_bytes);
  if (!text) return false;
  return parseJsonText(*text, path.string(), out, error, options);
}

std::string outOfRangeMessage(double got, Range range) {
  return "expected " + trimmed(range.min) + ".." + trimmed(range.max) + ", got " + trimmed(got);
}

bool parseNumberText(std::string_view text, double& v, Range range) {
  // strtod takes a terminated string and skips leading blanks (refused
  // here); "1e999" gives infinity; "nan" and "inf" are words, not numbers.
  if (text.empty() || text.size() > 64) return false;
  const std::string s(text);
  if (!(std::isdigit(static_cast<unsigned char>(s[0])) || s[0] == '-' || s[0] == '+' || s[0] == '.'))
    return false;
  char* end = nullptr;
  const double x = std::strtod(s.c_str(), &end);  // past double range: infinity
  if (end != s.c_str() + s.size() || !std::isfinite(x)) return false;
  if (!(x >= range.min && x <= range.max)) return false;
  v = x;
  return true;
}

bool parseIntegerText(std::string_view text, int64_t& v, int64_t min, int64_t max) {
  if (!text.empty() && text[0] == '+') text.remove_prefix(1);
  int64_t x = 0;
  const auto r = std::from_chars(text.data(), text.data() + text.size(), x);
  if (text.empty() || r.ec != std::errc() || r.ptr != text.data() + text.size()) return false;
  if (x < min || x > max) return false;
  v = x;
  return true;
}

}  // namespace engine
