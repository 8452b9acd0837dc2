/*
 * Registers the two test behaviours' fields and methods by name with the engine's registry.
 */
#include "probe.h"

#include "engine/core/registry.h"

namespace test {
ENGINE_REGISTER(Probe) {
  t.field("label", &Probe::label);
  t.field("value", &Probe::value);
  t.method("Ping", &Probe::Ping);
  t.method("Take", &Probe::Take);
}
ENGINE_REGISTER(Idle) { t.field("n", &Idle::n); }
}  // namespace test
