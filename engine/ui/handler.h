#pragma once
// Handlers of interface events bound by name in scene data:
//
//   "on_click": [{"target": "Canvas/Menu", "method": "Button_Play", "arg": 1}]
//
// `target` is an object path (from the root of the file, as every object
// reference); without it the handler calls the element's own object.
// `method` is a method registered on a behaviour type (ENGINE_REGISTER's
// t.method); every behaviour of the target that has it is called. `arg`
// (bool, number or string) is optional; without it, sliders pass their value.
#include <functional>
#include <string>
#include <vector>

// object.h before field_codec.h: its reference codec calls into Object.
#include "engine/core/object.h"
#include "engine/core/field_codec.h"
#include "engine/core/handle.h"
#include "engine/core/message.h"

namespace engine::ui {

struct UiHandler {
  ObjectRef target;        // empty with self_target: the element's own object
  bool self_target = true; // no "target" in the data
  std::string method;
  MessageArg arg;          // empty: no fixed argument
};

using HandlerList = std::vector<UiHandler>;

// Calls each handler of the list. `source` is the element whose event it is
// (for the own-object target and for messages); `event` names the list
// ("on_click") in messages; `value` is passed to handlers without a fixed
// argument (a slider's value). A handler whose target is gone, or whose
// method no behaviour of the target has, writes an error line naming the
// element, the event, the target and the method, and the others still run.
void invokeHandlers(const HandlerList& handlers, Behaviour& source, const char* event,
                    const MessageArg& value = {});

// C++ listeners beside the data-bound handlers (kits, tests, tools).
using Listener = std::function<void()>;

}  // namespace engine::ui

namespace engine {

template <>
struct FieldCodec<MessageArg> {
  static const char* typeName() { return "handler argument"; }
  static bool read(FieldReader in, MessageArg& v, LoadContext& ctx);
  static void write(const MessageArg& v, FieldWriter out);
};

template <>
struct FieldCodec<ui::UiHandler> {
  static const char* typeName() { return "event handler"; }
  static bool read(FieldReader in, ui::UiHandler& v, LoadContext& ctx);
  static void write(const ui::UiHandler& v, FieldWriter out);
};

}  // namespace engine
