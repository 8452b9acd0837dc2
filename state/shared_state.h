#pragma once
// The shared state: process-wide fields, each declared as a static member of
// the behaviour class that owns it (see the headers of each subsystem). They
// take their initial values at process start and keep them across scenes.

namespace state {

// Puts every shared-state field back to its process-start value (tests).
void resetSharedState();

}  // namespace state
