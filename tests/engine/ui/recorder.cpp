// Registration of the recording behaviour the interface tests bind handlers to.
#include "ui_fixture.h"

namespace engine {
ENGINE_REGISTER_AS(uitest::Recorder, "Recorder", UiTestRecorder) {
  t.field("label", &uitest::Recorder::label);
  t.method("Record", &uitest::Recorder::Record);
  t.method("Count", &uitest::Recorder::Count);
  t.method("Value", &uitest::Recorder::Value);
  t.method("Ping", &uitest::Recorder::Ping);
}
}  // namespace engine
