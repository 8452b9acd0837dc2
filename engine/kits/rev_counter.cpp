/*
 * Builds a half-ring gauge out of stacked UI images and refreshes it from a car each frame.
 * onCreate() makes the parts and keeps handles to those that change. update() then looks up the
 * car, copies its redline and rpm into the scale and shown values, and derives ring fills, colours
 * and texts from them. With no car the needle falls to zero while the last scale stays, so the red
 * zone does not jump.
 */
#include "engine/kits/rev_counter.h"

#include <algorithm>
#include <cmath>

#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/kits/car_physics_controller.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_rect.h"

namespace engine::kits {

ENGINE_REGISTER(RevCounter) {
  t.field("car", &RevCounter::car);
  t.field("target_name", &RevCounter::target_name);
  t.field("red_zone_rpm", &RevCounter::red_zone_rpm);
}

namespace {

// The menus' colours.
constexpr Color kPanel{0.04f, 0.06f, 0.11f, 0.72f};
constexpr Color kTrack{0.16f, 0.21f, 0.34f, 1.0f};
constexpr Color kAmber{1.0f, 0.72f, 0.01f, 1.0f};
constexpr Color kRed{0.92f, 0.18f, 0.12f, 1.0f};
constexpr Color kWhite{1.0f, 1.0f, 1.0f, 1.0f};
constexpr Color kSoft{0.73f, 0.76f, 0.85f, 1.0f};

// Lives as long as the program, because gearText() and speedText() return a reference to it when
// their label is gone.
const std::string kNoText;

// A part covering the parent's rect, inset by `inset` canvas units a side.
Object* part(World& world, Object& parent, const char* name, float inset = 0.0f) {
  Object* o = world.createObject(name, &parent);
  // The anchors stretch over the parent, so the size is an offset from the parent's: an inset of
  // 10 makes the part 20 units smaller each way.
  o->addComponent<ui::UiRect>()->set({0, 0}, {1, 1}, {0.5f, 0.5f}, {-2 * inset, -2 * inset});
  return o;
}

// A ring (a circle's frame) of `width` canvas units, lit over a share of its
// upper half from the left.
ui::Image* ring(World& world, Object& parent, const char* name, Color color, float width, float inset) {
  auto* img = part(world, parent, name, inset)->addComponent<ui::Image>();
  img->color = {0, 0, 0, 0};
  img->fill_center = false;
  img->border_width = width;
  img->border_color = color;
  img->corner_radius = 1e4f;  // clamped to half the side: a circle
  img->fill_method = ui::FillMethod::Radial;
  img->fill_origin = 3;       // from the left
  img->fill_clockwise = true; // up over the top
  // Half of the circle is the whole gauge, so shares of the scale are multiplied by 0.5 before
  // they become a fill.
  img->fill_amount = 0.5f;
  img->raycast_target = false;
  return img;
}

ui::Text* label(World& world, Object& parent, const char* name, Vec2 anchor_min, Vec2 anchor_max, float size,
                Color color, bool bold) {
  Object* o = world.createObject(name, &parent);
  o->addComponent<ui::UiRect>()->set(anchor_min, anchor_max, {0.5f, 0.5f}, {0, 0});
  auto* t = o->addComponent<ui::Text>();
  t->font_size = size;
  t->color = color;
  t->bold = bold;
  t->raycast_target = false;
  return t;
}

}  // namespace

void RevCounter::onCreate() {
  World& w = world();
  Object& self = object();
  auto* rect = self.getComponent<ui::UiRect>();
  // All parts scale with the shorter side, at least 40 units, or 220 without a UiRect. At 220 the
  // ring is 16.5 wide and inset by 15.4.
  const float side = rect ? std::max(40.0f, std::min(rect->size.x, rect->size.y)) : 220.0f;
  auto* disc = part(w, self, "Dial")->addComponent<ui::Image>();
  disc->color = kPanel;
  disc->corner_radius = 1e4f;
  disc->raycast_target = false;
  const float width = side * 0.075f, inset = side * 0.07f;
  ring(w, self, "Track", kTrack, width, inset);
  ring(w, self, "Redline", kRed, width, inset);
  // Made after Redline and in the track's colour, it covers the red up to where the red zone
  // starts. The Rpm ring comes last, to lie over both.
  band_ = Handle<ui::Image>(ring(w, self, "Band", kTrack, width, inset));
  rpm_ring_ = Handle<ui::Image>(ring(w, self, "Rpm", kAmber, width, inset));
  rpm_ring_->fill_amount = 0.0f;
  gear_ = Handle<ui::Text>(label(w, self, "Gear", {0.2f, 0.42f}, {0.8f, 0.78f}, side * 0.3f, kWhite, true));
  speed_ = Handle<ui::Text>(label(w, self, "Speed", {0.15f, 0.2f}, {0.85f, 0.42f}, side * 0.15f, kWhite, true));
  label(w, self, "Unit", {0.2f, 0.06f}, {0.8f, 0.22f}, side * 0.08f, kSoft, false)->text = "km/h";
  gear_->text = "-";
  speed_->text = "0";
}

CarPhysicsController* RevCounter::findCar() {
  // A car that is set but inactive or disabled is passed over, and the lookup by name takes its
  // place.
  if (CarPhysicsController* c = car.get(); c && c->isActiveAndEnabled()) return c;
  if (target_name.empty()) return nullptr;
  Object* o = world().find(target_name);
  return o ? o->getComponent<CarPhysicsController>() : nullptr;
}

// The divisor is at least 1, so a redline of zero cannot divide by zero.
float RevCounter::needle() const { return std::clamp(shown_rpm_ / std::max(scale_rpm_, 1.0f), 0.0f, 1.0f); }

const std::string& RevCounter::gearText() const { return gear_ ? gear_->text : kNoText; }
const std::string& RevCounter::speedText() const { return speed_ ? speed_->text : kNoText; }

void RevCounter::update() {
  CarPhysicsController* c = findCar();
  std::string gear = "-", speed = "0";
  if (c) {
    scale_rpm_ = c->redlineRpm();
    shown_rpm_ = c->rpm();
    gear = c->reversing() ? "R" : std::to_string(c->gear());
    speed = std::to_string(int(std::lround(c->speedKmh())));
  } else {
    shown_rpm_ = 0.0f;
  }
  // The share of the scale where red starts: 8000 rpm with a 700 rpm zone gives 0.9125, so the
  // band fills 0.456 of the circle. A zone wider than the scale clamps to 0, which leaves the
  // whole arc red.
  const float red_from = std::clamp((scale_rpm_ - red_zone_rpm) / std::max(scale_rpm_, 1.0f), 0.0f, 1.0f);
  if (ui::Image* b = band_.get()) b->fill_amount = 0.5f * red_from;
  if (ui::Image* r = rpm_ring_.get()) {
    r->fill_amount = 0.5f * needle();
    // The whole lit ring changes colour once the needle reaches the red zone.
    r->border_color = needle() >= red_from ? kRed : kAmber;
  }
  // The text is assigned only when it differs, so an unchanged figure leaves the label untouched.
  if (ui::Text* g = gear_.get(); g && g->text != gear) g->text = gear;
  if (ui::Text* s = speed_.get(); s && s->text != speed) s->text = speed;
  if (c && on_update) on_update(c->rpm());
}

}  // namespace engine::kits
