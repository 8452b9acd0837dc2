/*
 * Hands the reset to the engine's registry, through which the shared fields are reached.
 */
#include "state/shared_state.h"

#include "engine/core/registry.h"

namespace state {

void resetSharedState() { engine::Registry::instance().resetShared(); }

}  // namespace state
