/*
 * Runs the handlers bound to an interface event and converts them to and from JSON.
 * invokeHandlers() finds each handler's target and offers the named method to the target's
 * behaviours through Registry::invoke. The codecs below read and write the handler and its
 * argument; self_target is what tells an omitted target from one that has since gone.
 */
#include "engine/ui/handler.h"

#include <nlohmann/json.hpp>

#include "engine/core/behaviour.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"

namespace engine::ui {

void invokeHandlers(const HandlerList& handlers, Behaviour& source, const char* event,
                    const MessageArg& value) {
  if (handlers.empty()) return;
  // A handler may change this list (or destroy the element): walk a copy.
  const HandlerList copy = handlers;
  const std::string source_path = source.object().path();
  for (const UiHandler& h : copy) {
    Object* target = h.self_target ? source.gameObject() : h.target.get();
    if (!target) {
      Log::error("Interface '" + source_path + "' " + event + ": the target of method '" +
                 h.method + "' is gone");
      continue;
    }
    // Behaviours added by a call are not called in this pass.
    std::vector<Behaviour*> receivers;
    for (const auto& c : target->components()) receivers.push_back(c.get());
    // The handler's own argument wins: a slider handler bound with 1 receives 1, whatever the
    // slider's value.
    const MessageArg& arg = h.arg.empty() ? value : h.arg;
    bool called = false;
    // The |= does not short-circuit, so behaviours after the first match are called too.
    for (Behaviour* b : receivers) called |= Registry::invoke(*b, h.method, arg);
    if (!called)
      Log::error("Interface '" + source_path + "' " + event + ": no behaviour of '" +
                 target->path() + "' has a method '" + h.method + "'");
  }
}

}  // namespace engine::ui

namespace engine {

// Each return assigns v and then yields true through the comma operator. Integers are tested
// before numbers because is_number() accepts both: 3 becomes an int, 3.0 a float.
bool FieldCodec<MessageArg>::read(FieldReader in, MessageArg& v, LoadContext& ctx) {
  const nlohmann::json& j = in.json();
  if (j.is_null()) return v = MessageArg{}, true;
  if (j.is_boolean()) return v = MessageArg(j.get<bool>()), true;
  // Through the checked readers: an int past int range or a float past
  // float range (1e39) is refused by field, not wrapped or made infinite.
  if (j.is_number_integer()) {
    int i = 0;
    if (!FieldCodec<int>::read(in, i, ctx)) return false;
    return v = MessageArg(i), true;
  }
  if (j.is_number()) {
    float f = 0;
    if (!readFiniteFloat(in, f, ctx)) return false;
    return v = MessageArg(f), true;
  }
  if (j.is_string()) return v = MessageArg(j.get<std::string>()), true;
  return ctx.fail(std::string("expected a bool, number, string or null, got ") + jsonTypeName(j));
}

void FieldCodec<MessageArg>::write(const MessageArg& v, FieldWriter out) {
  out.json() = std::visit(
      [](const auto& x) -> nlohmann::json {
        // The empty argument is written as null, which read() turns back into an empty one.
        if constexpr (std::is_same_v<std::decay_t<decltype(x)>, std::monostate>)
          return nullptr;
        else
          return x;
      },
      v.value);
}

// Refuses unknown keys, so a misspelt "targt" fails the load instead of quietly calling the
// element's own object. On failure v may be partly filled.
bool FieldCodec<ui::UiHandler>::read(FieldReader in, ui::UiHandler& v, LoadContext& ctx) {
  const nlohmann::json& j = in.json();
  if (!j.is_object())
    return ctx.fail(std::string("expected {\"target\": path, \"method\": name, \"arg\": value}, got ") +
                    jsonTypeName(j));
  for (auto it = j.begin(); it != j.end(); ++it)
    if (it.key() != "target" && it.key() != "method" && it.key() != "arg")
      return ctx.fail("unknown key \"" + it.key() + "\" in a handler (expected target, method, arg)");
  auto m = j.find("method");
  if (m == j.end() || !m->is_string() || m->get<std::string>().empty())
    return ctx.fail("a handler needs a \"method\" name");
  v.method = m->get<std::string>();
  // Cleared first, since v may hold an earlier handler and "arg" may be absent.
  v.arg = MessageArg{};
  if (auto a = j.find("arg"); a != j.end() && !FieldCodec<MessageArg>::read(*a, v.arg, ctx))
    return false;
  v.target.reset();
  v.self_target = true;
  // A null target means the same as none: the element's own object.
  if (auto t = j.find("target"); t != j.end() && !t->is_null()) {
    v.self_target = false;
    const std::string saved = ctx.field;
    // Errors inside the reference then name the part, such as "on_click.target". The old name is
    // put back before the result is tested, so a failure leaves it restored too.
    ctx.field = saved + ".target";
    const bool ok = FieldCodec<ObjectRef>::read(*t, v.target, ctx);
    ctx.field = saved;
    if (!ok) return false;
  }
  return true;
}

// Leaves out what read() fills in by itself, so a handler with only a method is written as just
// that.
void FieldCodec<ui::UiHandler>::write(const ui::UiHandler& v, FieldWriter out) {
  out.member("method").string(v.method);
  if (!v.self_target) FieldCodec<ObjectRef>::write(v.target, out.member("target"));
  if (!v.arg.empty()) FieldCodec<MessageArg>::write(v.arg, out.member("arg"));
}

}  // namespace engine
