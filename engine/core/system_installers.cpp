/*
 * Collects named installer functions in one process-wide list and runs them on a world from lowest
 * order number to highest.
 */
#include <algorithm>
#include <map>

#include "engine/core/system.h"

namespace engine {
namespace {

struct Entry {
  std::string name;
  int order;
  SystemInstallers::Installer installer;
};

// Built on first call, so add() also works during static initialisation.
std::vector<Entry>& entries() {
  static std::vector<Entry> e;
  return e;
}

}  // namespace

void SystemInstallers::add(std::string name, int order, Installer installer) {
  entries().push_back({std::move(name), order, std::move(installer)});
}

void SystemInstallers::installAll(World& world, const InstallContext& context) {
  // Sorts a copy, so names() keeps registration order; with orders 20, 10, 10 the second entry
  // runs first, then the third.
  auto sorted = entries();
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const Entry& a, const Entry& b) { return a.order < b.order; });
  for (auto& e : sorted) e.installer(world, context);
}

std::vector<std::string> SystemInstallers::names() {
  std::vector<std::string> n;
  for (auto& e : entries()) n.push_back(e.name);
  return n;
}

}  // namespace engine
