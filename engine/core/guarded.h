#pragma once
// Nothing a behaviour throws may leave the frame loop: it is logged with the
// callback, the behaviour's type and its object path, and the loop goes on.
// Internal to engine/core.
#include <exception>
#include <string>

#include "engine/core/behaviour.h"
#include "engine/core/log.h"

namespace engine {

template <class Fn>
void guarded(const char* what, Behaviour* b, Fn&& fn) {
  try {
    fn();
  } catch (const std::exception& e) {
    Log::error(std::string(what) + " of " + b->typeName() + " on '" + b->object().path() +
               "' threw: " + e.what());
  } catch (...) {
    Log::error(std::string(what) + " of " + b->typeName() + " on '" + b->object().path() +
               "' threw");
  }
}

}  // namespace engine
