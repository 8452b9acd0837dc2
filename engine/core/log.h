#pragma once
// Development log: information, warning and error lines. Every line is kept in
// memory (bounded) so tests and the trace can read it back, echoed to stderr
// (see setEcho) and forwarded to the registered sinks (the trace file when
// --trace is given).
//
// Threads: any thread may write a line. Sinks run on the thread that wrote
// the line (a worker's line runs them on that worker, never on the game
// thread), one line at a time under the log's lock, so a sink must be
// thread-safe against its own owner and must not write to the log itself.
// removeSink() returns only once no thread is inside that sink.
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Info, Warning, Error };

const char* logLevelName(LogLevel level);

struct LogLine {
  LogLevel level;
  std::string text;
};

class Log {
 public:
  using Sink = std::function<void(const LogLine&)>;

  static void info(std::string_view text) { write(LogLevel::Info, text); }
  static void warning(std::string_view text) { write(LogLevel::Warning, text); }
  static void error(std::string_view text) { write(LogLevel::Error, text); }
  static void write(LogLevel level, std::string_view text);

  // Snapshot of the kept lines, oldest first.
  static std::vector<LogLine> lines();
  // True when a kept line of that level (or any level) contains `text`.
  static bool contains(std::string_view text);
  static bool contains(LogLevel level, std::string_view text);
  static size_t count(LogLevel level);
  static void clear();

  // Sinks: see the threads note at the top.
  static int addSink(Sink sink);
  static void removeSink(int id);
  // When false, lines are not echoed to stderr (tests keep their output quiet).
  static void setEcho(bool echo);
};

}  // namespace engine
