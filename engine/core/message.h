#pragma once
// Named messages and button handlers call a behaviour method by name, with no
// argument or one simple argument.
#include <string>
#include <variant>

namespace engine {

class Object;

enum class MessageMode { Optional, Required };

struct MessageArg {
  std::variant<std::monostate, bool, int, float, std::string> value;
  MessageArg() = default;
  MessageArg(bool b) : value(b) {}
  MessageArg(int i) : value(i) {}
  MessageArg(float f) : value(f) {}
  MessageArg(double d) : value(float(d)) {}
  MessageArg(const char* s) : value(std::string(s)) {}
  MessageArg(std::string s) : value(std::move(s)) {}
  bool empty() const { return value.index() == 0; }
};

}  // namespace engine
