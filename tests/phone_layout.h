#pragma once
// Phones the touch layouts are checked on, and the check: every control a
// finger goes on is thumb-sized on the smallest phone, inside the safe area
// (clear of a notch, rounded corners and the advertising banner), and
// nothing on screen overlaps anything else.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/application.h"
#include "engine/core/world.h"
#include "engine/ui/layout.h"
#include "engine/ui/ui_system.h"

namespace phonelayout {

struct Phone {
  const char* name;
  int w, h;                 // pixels, landscape
  engine::ui::Insets safe;  // pixels: a notch or rounded corners
  bool banner;              // the advertising banner over the top edge
};

// The smallest phone the layout is for: a 5-inch 16:9 screen, whose short
// side is 62 mm; larger phones show everything larger in millimetres.
constexpr float kShortSideMm = 62.0f;
// A thumb needs at least this much under it.
constexpr float kThumbMm = 9.0f;
// The banner's band in interface units (the advertising service's size).
constexpr float kBannerUnits = 90.0f;

inline std::vector<Phone> phones() {
  return {Phone{"16x9", 1920, 1080, {}, false},
          Phone{"16x9_banner", 1920, 1080, {}, true},
          Phone{"20x9_banner", 2400, 1080, {}, true},
          Phone{"20x9_notch_left_banner", 2400, 1080, {110, 0, 0, 0}, true},
          Phone{"20x9_notch_right", 2400, 1080, {0, 110, 0, 0}, false},
          Phone{"19x9_corners_banner", 2280, 1080, {60, 60, 0, 40}, true}};
}

// The world's screen becomes the phone's: its size, its safe area, the banner.
inline void usePhone(engine::World& world, const Phone& p) {
  world.app().setDisplay({p.w, p.h});
  auto* ui = world.system<engine::ui::UiSystem>();
  ui->setSafeInsets(p.safe);
  ui->setReservedInsets(p.banner ? engine::ui::Insets{0, 0, kBannerUnits, 0} : engine::ui::Insets{});
}

struct Placed {
  std::string name;
  engine::ui::Rect rect;
  bool touch;  // a control a finger goes on
};

inline void expectClearAndThumbSized(engine::World& world, const Phone& p, const std::vector<Placed>& all) {
  const engine::ui::Rect area = world.system<engine::ui::UiSystem>()->screen(world).layoutArea();
  const float px_per_mm = float(p.h) / kShortSideMm;
  for (size_t i = 0; i < all.size(); ++i) {
    const Placed& a = all[i];
    SCOPED_TRACE(a.name);
    EXPECT_GE(a.rect.left(), area.left() - 0.5f);
    EXPECT_LE(a.rect.right(), area.right() + 0.5f);
    EXPECT_GE(a.rect.top(), area.top() - 0.5f) << "under the banner or the notch";
    EXPECT_LE(a.rect.bottom(), area.bottom() + 0.5f);
    if (a.touch) {
      EXPECT_GE(std::min(a.rect.w, a.rect.h) / px_per_mm, kThumbMm);
    }
    for (size_t k = i + 1; k < all.size(); ++k) {
      const engine::ui::Rect& b = all[k].rect;
      const bool apart = a.rect.right() <= b.left() || b.right() <= a.rect.left() ||
                         a.rect.bottom() <= b.top() || b.bottom() <= a.rect.top();
      EXPECT_TRUE(apart) << "overlaps " << all[k].name;
    }
  }
}

}  // namespace phonelayout
