#pragma once
// The shared state: process-wide fields, each declared with ENGINE_SHARED as a
// static member of the behaviour class that owns it (see the headers of each
// subsystem), with its default beside it. They take their defaults at process
// start and keep their values across scenes.

namespace state {

// Puts every registered shared-state field back to its default (tests).
void resetSharedState();

}  // namespace state
