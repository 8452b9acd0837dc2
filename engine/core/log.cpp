/*
 * Holds the log in one state for the whole process, under a single mutex. write() echoes a line,
 * hands it to the sinks and stores it in one locked step, so all three get lines in the same
 * order. The queries look at the kept lines only, so a line that was pushed out or cleared no
 * longer counts.
 */
#include "engine/core/log.h"

#include <cstdio>
#include <deque>
#include <map>

namespace engine {
namespace {

constexpr size_t kKeptLines = 4096;

struct LogState {
  std::mutex mutex;
  std::deque<LogLine> lines;
  std::map<int, Log::Sink> sinks;
  int next_sink = 1;
  bool echo = true;
};

LogState& state() {
  // Built on the first call, so other files can log during their static initialisation.
  static LogState s;
  return s;
}

}  // namespace

const char* logLevelName(LogLevel level) {
  switch (level) {
    case LogLevel::Info: return "info";
    case LogLevel::Warning: return "warning";
    case LogLevel::Error: return "error";
  }
  return "info";
}

void Log::write(LogLevel level, std::string_view text) {
  LogState& s = state();
  std::lock_guard lock(s.mutex);
  // The copy gives fprintf a terminated string, which a string_view does not promise.
  LogLine line{level, std::string(text)};
  if (s.echo) std::fprintf(stderr, "[%s] %s\n", logLevelName(level), line.text.c_str());
  for (auto& [id, sink] : s.sinks) sink(line);
  s.lines.push_back(std::move(line));
  if (s.lines.size() > kKeptLines) s.lines.pop_front();
}

std::vector<LogLine> Log::lines() {
  LogState& s = state();
  std::lock_guard lock(s.mutex);
  return {s.lines.begin(), s.lines.end()};
}

bool Log::contains(std::string_view text) {
  LogState& s = state();
  std::lock_guard lock(s.mutex);
  for (const auto& l : s.lines)
    if (l.text.find(text) != std::string::npos) return true;
  return false;
}

bool Log::contains(LogLevel level, std::string_view text) {
  LogState& s = state();
  std::lock_guard lock(s.mutex);
  for (const auto& l : s.lines)
    if (l.level == level && l.text.find(text) != std::string::npos) return true;
  return false;
}

size_t Log::count(LogLevel level) {
  LogState& s = state();
  std::lock_guard lock(s.mutex);
  size_t n = 0;
  for (const auto& l : s.lines) n += l.level == level;
  return n;
}

void Log::clear() {
  LogState& s = state();
  std::lock_guard lock(s.mutex);
  s.lines.clear();
}

int Log::addSink(Sink sink) {
  LogState& s = state();
  std::lock_guard lock(s.mutex);
  int id = s.next_sink++;
  s.sinks[id] = std::move(sink);
  return id;
}

void Log::removeSink(int id) {
  // Waits for the lock that write() holds while sinks run, so a sink must not remove itself from
  // inside its own call.
  LogState& s = state();
  std::lock_guard lock(s.mutex);
  s.sinks.erase(id);
}

void Log::setEcho(bool echo) {
  LogState& s = state();
  std::lock_guard lock(s.mutex);
  s.echo = echo;
}

}  // namespace engine
