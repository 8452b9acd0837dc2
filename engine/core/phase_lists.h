#pragma once
// The per-frame lists of one world: which behaviours run in the physics-step,
// frame and after-frame phases, and which wait for their first-active
// callback (onStart). Only behaviours that override a phase's step are in its
// list, so idle ones cost nothing.
//
// A list being walked is never changed in the middle of the walk: a behaviour
// added during it waits for the next walk; one removed leaves a hole that is
// closed right after the walk (slots, as in engine/core/slot_list.h).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/handle.h"

namespace engine {

class PhaseLists {
 public:
  // Into every phase it overrides (once; no-op when already in).
  void add(Behaviour* b);
  void remove(Behaviour* b);

  // Each runs that phase's step of every behaviour in the list, then closes
  // the holes. What a step throws is logged; the walk goes on.
  void runFixedUpdate();
  void runUpdate();
  void runLateUpdate();

  // onStart waits for the next runStarts(); a destroyed one is skipped.
  void queueStart(Behaviour* b);
  // Starts every queued behaviour still active and enabled, then puts it in
  // its phases. Starts may create objects whose behaviours start in the same
  // pass (up to 64 rounds).
  void runStarts();

  size_t liveCount(int phase) const { return lists_[phase].live; }

 private:
  struct List {
    std::vector<Behaviour*> items;
    size_t live = 0;
    bool holes = false;
  };
  enum Phase { kUpdate = 0, kFixed = 1, kLate = 2 };
  template <class Fn>
  static void walk(List& list, Fn&& call);
  void compact(int phase);

  List lists_[3];
  std::vector<Handle<Behaviour>> pending_starts_;  // handles: a destroyed one reads null
};

}  // namespace engine
