/*
 * Keeps added pictures in one process-wide map behind a mutex and falls back to the icon set when
 * a name is checked.
 */
#include "engine/ui/pictures.h"

#include <map>
#include <mutex>

#include "engine/ui/icons.h"

namespace engine::ui {
namespace {

struct Store {
  std::mutex mutex;
  // The transparent comparator allows lookup by string_view without building a string.
  std::map<std::string, std::shared_ptr<const Picture>, std::less<>> pictures;
  uint64_t next_version = 1;
};

Store& store() {
  static Store s;
  return s;
}

}  // namespace

bool PictureLibrary::add(std::string name, int width, int height, std::vector<uint8_t> rgba) {
  // Widening before multiplying avoids int overflow; a 2 x 2 picture needs 16 bytes.
  if (width <= 0 || height <= 0 || rgba.size() != size_t(width) * size_t(height) * 4) return false;
  Store& s = store();
  std::lock_guard lock(s.mutex);
  auto p = std::make_shared<Picture>();
  p->name = name;
  p->width = width;
  p->height = height;
  p->rgba = std::move(rgba);
  // One counter serves all names, so a replacement gets a new number.
  p->version = s.next_version++;
  s.pictures[std::move(name)] = std::move(p);
  return true;
}

std::shared_ptr<const Picture> PictureLibrary::find(std::string_view name) {
  Store& s = store();
  std::lock_guard lock(s.mutex);
  auto it = s.pictures.find(name);
  // The returned shared_ptr keeps a picture alive even if it is replaced later.
  return it == s.pictures.end() ? nullptr : it->second;
}

bool PictureLibrary::has(std::string_view name) { return find(name) || isIcon(name); }

std::string iconNamesList() {
  std::string out;
  for (std::string_view n : iconNames()) {
    if (!out.empty()) out += ", ";
    out += n;
  }
  return out;
}

}  // namespace engine::ui
