/*
 * Starts queued behaviours and runs their per-phase steps from three lists. runStarts() calls
 * onStart and then adds the behaviour to its phases; each run method walks one list and afterwards
 * closes its holes. A behaviour stores its index in each list, so removal needs no search, but
 * anything that moves an entry must update that index.
 */
#include "engine/core/phase_lists.h"

#include <exception>
#include <string>

#include "engine/core/guarded.h"
#include "engine/core/log.h"

namespace engine {
namespace {
// Indexed by the Phase enum, so the order has to stay update, fixed, late.
constexpr uint8_t kBits[3] = {kPhaseUpdate, kPhaseFixedUpdate, kPhaseLateUpdate};
}  // namespace

void PhaseLists::add(Behaviour* b) {
  // One flag covers all three lists, so phases_ must not change while the behaviour is in them.
  if (b->in_phase_lists_ || b->phases_ == 0) return;
  b->in_phase_lists_ = true;
  for (int k = 0; k < 3; ++k) {
    if (!(b->phases_ & kBits[k])) continue;
    b->phase_slot_[k] = uint32_t(lists_[k].items.size());
    lists_[k].items.push_back(b);
    ++lists_[k].live;
  }
}

void PhaseLists::remove(Behaviour* b) {
  if (!b->in_phase_lists_) return;
  b->in_phase_lists_ = false;
  for (int k = 0; k < 3; ++k) {
    if (!(b->phases_ & kBits[k])) continue;
    auto& items = lists_[k].items;
    const uint32_t slot = b->phase_slot_[k];
    if (slot < items.size() && items[slot] == b) {
      items[slot] = nullptr;
      lists_[k].holes = true;
      --lists_[k].live;
    }
  }
}

template <class Fn>
void PhaseLists::walk(List& list, Fn&& call) {
  // Behaviours added during the walk wait for the next one; removed ones
  // leave a hole that is closed after it.
  const size_t n = list.items.size();
  // Kept outside the try so that a throw at index 3 resumes at 4.
  size_t i = 0;
  while (i < n) {
    try {
      for (; i < n; ++i)
        if (Behaviour* b = list.items[i]) call(b);
    } catch (const std::exception& e) {
      // Read again because the behaviour may have removed itself before throwing, which leaves
      // null here.
      Behaviour* b = list.items[i];
      Log::error(std::string("A behaviour step threw") +
                 (b ? " in " + b->typeName() + " on '" + b->object().path() + "'" : "") + ": " +
                 e.what());
      ++i;
    } catch (...) {
      Log::error("A behaviour step threw an unknown exception");
      ++i;
    }
  }
}

void PhaseLists::compact(int k) {
  List& list = lists_[k];
  if (!list.holes) return;
  auto& items = list.items;
  size_t w = 0;
  // Order is kept: [A, null, B] becomes [A, B], and B's slot goes from 2 to 1.
  for (size_t r = 0; r < items.size(); ++r) {
    if (!items[r]) continue;
    items[r]->phase_slot_[k] = uint32_t(w);
    items[w++] = items[r];
  }
  items.resize(w);
  list.holes = false;
}

void PhaseLists::runFixedUpdate() {
  walk(lists_[kFixed], [](Behaviour* b) { b->fixedUpdate(); });
  compact(kFixed);
}

void PhaseLists::runUpdate() {
  walk(lists_[kUpdate], [](Behaviour* b) { b->update(); });
  compact(kUpdate);
}

void PhaseLists::runLateUpdate() {
  walk(lists_[kLate], [](Behaviour* b) { b->lateUpdate(); });
  compact(kLate);
}

void PhaseLists::queueStart(Behaviour* b) {
  if (b->start_queued_) return;
  b->start_queued_ = true;
  pending_starts_.emplace_back(b);
}

void PhaseLists::runStarts() {
  for (int round = 0; round < 64 && !pending_starts_.empty(); ++round) {
    std::vector<Handle<Behaviour>> batch;
    // Emptying the queue first lets onStart queue more behaviours, which the next round takes.
    batch.swap(pending_starts_);
    for (const Handle<Behaviour>& h : batch) {
      Behaviour* b = h.get();
      if (!b) continue;  // destroyed meanwhile
      // Cleared even if the behaviour is inactive now; it then has to be queued again to start.
      b->start_queued_ = false;
      if (b->started_ || !b->isActiveAndEnabled()) continue;
      // Set before the callback, so being queued again from inside onStart cannot start it twice.
      b->started_ = true;
      guarded("onStart", b, [&] { b->onStart(); });
      // Checked again because onStart may have disabled it.
      if (b->isActiveAndEnabled()) add(b);
    }
  }
}

}  // namespace engine
