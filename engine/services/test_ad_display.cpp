/*
 * Draws test advertisements as ordinary interface objects and keeps them current from the service
 * clock. A full-screen ad is one canvas tree: openScreen builds it and pauses the game, update
 * refreshes its countdown, grantReward marks the reward as earned, and close destroys the tree,
 * reports the ad through on_close_ and queues the resume. Banners are separate canvases kept in a
 * map by ad id, so they come and go independently of the full-screen ad. The objects belong to the
 * world, so the display holds handles to them and checks each one before use.
 */
#include "engine/services/test_ad_display.h"

#include <algorithm>
#include <cmath>

#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_rect.h"

namespace engine {
// These strings are the names by which the fields are looked up. The ad id is not registered, so
// it can be read from C++ only.
ENGINE_REGISTER_AS(services::TestAdScreen, "TestAdScreen", TestAdScreen) {
  t.field("format", &services::TestAdScreen::format);
  t.field("unit_id", &services::TestAdScreen::unit_id);
  t.field("seconds_left", &services::TestAdScreen::seconds_left);
  t.field("reward_granted", &services::TestAdScreen::reward_granted);
}
}  // namespace engine

namespace engine::services {
namespace {

// The test look: dark slate, a warning-yellow frame and badge, so nobody
// mistakes it for a real advertisement.
constexpr Color kSlate{0.06f, 0.08f, 0.11f, 1.0f};
constexpr Color kYellow{1.0f, 0.8f, 0.0f, 1.0f};
constexpr Color kWhite{1.0f, 1.0f, 1.0f, 1.0f};
constexpr Color kGrey{0.62f, 0.66f, 0.72f, 1.0f};
constexpr Color kInk{0.05f, 0.05f, 0.05f, 1.0f};

// Where both anchors are the same point, size is the size of the rectangle. Where they span the
// parent, size is added to that span, which is how stretchedChild makes its margins.
ui::UiRect* rectOn(Object* o, Vec2 anchor_min, Vec2 anchor_max, Vec2 pivot, Vec2 size,
                   Vec2 position = {0.0f, 0.0f}) {
  auto* r = o->addComponent<ui::UiRect>();
  r->set(anchor_min, anchor_max, pivot, size);
  o->setLocalPosition({position.x, position.y, 0.0f});
  return r;
}

Object* rootCanvas(World& world, const char* name, int sort_order) {
  Object* root = world.createObject(name);
  world.dontDestroyOnLoad(root);  // ads stay up across scene changes
  auto* canvas = root->addComponent<ui::Canvas>();
  canvas->sort_order = sort_order;
  // Over the whole screen, the band kept clear for the banner included: the
  // banner is what draws there.
  canvas->area = ui::CanvasArea::Screen;
  return root;
}

// Centred on the parent, with position as an offset from its centre. The text takes no touches, so
// a press on the close label still lands on the button behind it.
ui::Text* label(World& world, Object* parent, const char* name, std::string text, float size,
                Vec2 position, Vec2 box, Color color, bool bold = false) {
  Object* o = world.createObject(name, parent);
  rectOn(o, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, box, position);
  auto* t = o->addComponent<ui::Text>();
  t->text = std::move(text);
  t->font_size = size;
  t->color = color;
  t->bold = bold;
  t->best_fit = true;
  t->raycast_target = false;
  return t;
}

// Fills the parent except for a margin of inset on each side: an inset of 28 gives a size of -56,
// which is 28 off each edge.
Object* stretchedChild(World& world, Object* parent, const char* name, float inset = 0.0f) {
  Object* o = world.createObject(name, parent);
  rectOn(o, {0.0f, 0.0f}, {1.0f, 1.0f}, {0.5f, 0.5f}, {-2.0f * inset, -2.0f * inset});
  return o;
}

std::string formatTitle(AdFormat format) {
  switch (format) {
    case AdFormat::Interstitial: return "Interstitial";
    case AdFormat::Rewarded: return "Rewarded video";
    case AdFormat::AppOpen: return "App-open advertisement";
    case AdFormat::Banner: return "Banner";
  }
  return "Advertisement";
}

// Rounds up, so 4.2 s left reads as 5. The tiny subtraction keeps rounding noise from adding a
// second: 3.0000000001 reads as 3, not 4.
std::string countdownText(double left) {
  if (left <= 0.0) return "Reward earned: you may close the advertisement";
  const int s = int(std::ceil(left - 1e-9));
  return "Reward in " + std::to_string(s) + " s (closing now earns nothing)";
}

}  // namespace

TestAdDisplay::TestAdDisplay(World& world, std::function<void(AdId)> on_close)
    : world_(world), on_close_(std::move(on_close)) {}

// The canvases survive scene changes, so they would stay in the world if they were not removed
// here.
TestAdDisplay::~TestAdDisplay() { clear(); }

// closing_ makes the answer false as soon as close() has run, even if the handle still resolves.
bool TestAdDisplay::screenOpen() const { return screen_.get() != nullptr && !closing_; }

AdId TestAdDisplay::screenAd() const { return screenOpen() ? screen_ad_ : 0; }

void TestAdDisplay::openScreen(AdId id, AdFormat format, const std::string& unit_id, double now,
                               double reward_seconds) {
  if (Object* old = screen_.get()) world_.destroy(old);
  // The display is reused from one ad to the next. Left true from the last one, this flag would
  // make close() and update() ignore the new ad.
  closing_ = false;
  screen_ad_ = id;
  reward_seconds_ = std::max(0.0, reward_seconds);
  // The time at which the reward is due: opened at 12 with 5 s to watch gives 17. A length of 0
  // still counts as rewarded; a negative one stores -1, which turns off the countdown here and in
  // update().
  reward_at_ = reward_seconds >= 0.0 ? now + reward_seconds_ : -1.0;

  Object* root = rootCanvas(world_, kScreen, kScreenSortOrder);
  screen_ = ObjectRef(root);
  auto* info = root->addComponent<TestAdScreen>();
  info->format = adFormatName(format);
  info->unit_id = unit_id;
  info->ad = id;
  info->seconds_left = reward_at_ >= 0.0 ? float(reward_seconds_) : 0.0f;

  // The backdrop takes every touch: nothing reaches the game under the ad.
  Object* back = stretchedChild(world_, root, "TestAd_Backdrop");
  auto* back_image = back->addComponent<ui::Image>();
  back_image->color = kSlate;

  Object* frame = stretchedChild(world_, back, "TestAd_Frame", 28.0f);
  auto* frame_image = frame->addComponent<ui::Image>();
  // With no fill only the border is drawn, so the backdrop shows through the middle.
  frame_image->fill_center = false;
  frame_image->border_width = 6.0f;
  frame_image->border_color = kYellow;
  frame_image->corner_radius = 24.0f;
  frame_image->raycast_target = false;

  Object* badge = world_.createObject("TestAd_Badge", back);
  rectOn(badge, {0.0f, 1.0f}, {0.0f, 1.0f}, {0.0f, 1.0f}, {220.0f, 56.0f}, {56.0f, -52.0f});
  auto* badge_image = badge->addComponent<ui::Image>();
  badge_image->color = kYellow;
  badge_image->corner_radius = 12.0f;
  badge_image->raycast_target = false;
  label(world_, badge, "TestAd_Badge_Label", "TEST AD", 30.0f, {0, 0}, {200, 50}, kInk, true);

  label(world_, back, "TestAd_Title", "TEST ADVERTISEMENT", 76.0f, {0, 110}, {1100, 110}, kWhite,
        true)->outline = true;
  label(world_, back, "TestAd_Kind", formatTitle(format) + "  |  unit " + unit_id, 30.0f, {0, 20},
        {1100, 56}, kGrey);

  // update() finds the countdown and the bar by name, so both names must match the constants it
  // searches for.
  if (reward_at_ >= 0.0) {
    label(world_, back, kCountdown, countdownText(reward_seconds_), 34.0f, {0, -70}, {1000, 56},
          kWhite);
    Object* track = world_.createObject("TestAd_Progress_Track", back);
    rectOn(track, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {800.0f, 24.0f}, {0.0f, -140.0f});
    auto* track_image = track->addComponent<ui::Image>();
    track_image->color = Color{0.2f, 0.23f, 0.28f, 1.0f};
    track_image->corner_radius = 12.0f;
    track_image->raycast_target = false;
    Object* bar = stretchedChild(world_, track, kProgress);
    auto* bar_image = bar->addComponent<ui::Image>();
    bar_image->color = kYellow;
    bar_image->corner_radius = 12.0f;
    bar_image->fill_method = ui::FillMethod::Horizontal;
    // A reward of zero length starts with a full bar, as update() does, since there is no duration
    // to divide by.
    bar_image->fill_amount = reward_seconds_ > 0.0 ? 0.0f : 1.0f;
    bar_image->raycast_target = false;
  }

  Object* close_button = world_.createObject(kClose, back);
  rectOn(close_button, {1.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, 1.0f}, {210.0f, 76.0f},
         {-56.0f, -48.0f});
  auto* close_image = close_button->addComponent<ui::Image>();
  close_image->color = kWhite;
  close_image->corner_radius = 38.0f;
  auto* button = close_button->addComponent<ui::Button>();
  label(world_, close_button, "TestAd_Close_Label", "Close  X", 32.0f, {0, 0}, {190, 64}, kInk,
        true);
  // The listener may outlive this display only if the world keeps the
  // button after the provider stopped; the screen handle guards that.
  button->addListener(ui::ButtonEvent::Click, [this, screen = ObjectRef(root), id] {
    if (screen_ == screen) close(id);
  });

  // Like a phone: the SDK's activity covers the game, which is paused.
  world_.applicationPause(true);
}

// Arrives as a posted task, so the player may have closed the ad by then; an id that does not
// match or a dead handle is ignored. The flag set here, not the clock, is what switches the
// countdown to its final text.
void TestAdDisplay::grantReward(AdId id) {
  if (id != screen_ad_) return;
  if (Object* root = screen_.get())
    if (auto* info = root->getComponent<TestAdScreen>()) {
      info->reward_granted = true;
      info->seconds_left = 0.0f;
    }
}

void TestAdDisplay::close(AdId id) {
  if (id != screen_ad_ || closing_ || !screen_.get()) return;
  // Set before the destroy and the callback, so a second press, or a call back in from on_close_,
  // stops at the check above.
  closing_ = true;
  world_.destroy(screen_.get());
  if (on_close_) on_close_(id);
  // The game comes back from the background once the ad has gone.
  World* world = &world_;
  // Captures the world and not this, because the display may be gone when the task runs.
  world_.post([world] { world->applicationPause(false); });
}

void TestAdDisplay::update(double now) {
  Object* root = screen_.get();
  if (!root || closing_ || reward_at_ < 0.0) return;
  auto* info = root->getComponent<TestAdScreen>();
  // The clock can reach reward_at_ before the grant arrives from the worker. Until it does, the
  // text is given at least 0.001 s and reads "Reward in 1 s", so it does not announce a reward
  // that has not been granted.
  const double left = info && info->reward_granted ? 0.0 : std::max(0.0, reward_at_ - now);
  if (info && !info->reward_granted) info->seconds_left = float(left);
  if (Object* c = root->findDescendant(kCountdown))
    if (auto* t = c->getComponent<ui::Text>())
      t->text = info && info->reward_granted ? countdownText(0.0)
                                             : countdownText(std::max(left, 1e-3));
  // The share of the time watched: due at 17, now 14, length 5 leaves 3 s, so the bar stands at 1
  // - 3/5 = 0.4.
  if (Object* p = root->findDescendant(kProgress))
    if (auto* img = p->getComponent<ui::Image>())
      img->fill_amount =
          reward_seconds_ > 0.0 ? float(std::clamp(1.0 - left / reward_seconds_, 0.0, 1.0)) : 1.0f;
}

void TestAdDisplay::placeBanner(AdId id, AdSize size, AdPosition position,
                                const std::string& unit_id, bool visible) {
  // A reload places the same id again, so the old strip goes first and an id has at most one.
  removeBanner(id);
  Object* root = rootCanvas(world_, kBanner, kBannerSortOrder);
  banners_[id] = ObjectRef(root);

  Vec2 anchor{0.5f, 1.0f};
  switch (position) {
    case AdPosition::Top: anchor = {0.5f, 1.0f}; break;
    case AdPosition::Bottom: anchor = {0.5f, 0.0f}; break;
    case AdPosition::TopLeft: anchor = {0.0f, 1.0f}; break;
    case AdPosition::TopRight: anchor = {1.0f, 1.0f}; break;
    case AdPosition::BottomLeft: anchor = {0.0f, 0.0f}; break;
    case AdPosition::BottomRight: anchor = {1.0f, 0.0f}; break;
    case AdPosition::Center: anchor = {0.5f, 0.5f}; break;
  }
  Object* strip = world_.createObject("TestAd_Banner_Strip", root);
  // The anchor also serves as the pivot, so the strip touches the edge from inside: BottomRight
  // {1, 0} puts its bottom right corner in that corner of the screen. A full-width strip spans x
  // from 0 to 1 and needs no width of its own.
  if (size.fullWidth())
    rectOn(strip, {0.0f, anchor.y}, {1.0f, anchor.y}, anchor, {0.0f, float(size.height)});
  else
    rectOn(strip, anchor, anchor, anchor, {float(size.width), float(size.height)});
  auto* image = strip->addComponent<ui::Image>();
  image->color = kSlate;
  image->border_width = 2.0f;
  image->border_color = kYellow;
  Object* text = stretchedChild(world_, strip, "TestAd_Banner_Label", 6.0f);
  auto* t = text->addComponent<ui::Text>();
  t->text = "TEST AD  |  banner  |  unit " + unit_id;
  // Scales with the strip up to a limit: a height of 50 gives 22.5, while 100 would give 45 and is
  // held at 30.
  t->font_size = std::min(30.0f, float(size.height) * 0.45f);
  t->color = kYellow;
  t->bold = true;
  t->best_fit = true;
  t->raycast_target = false;
  // A hidden banner is fully built but inactive, so setBannerVisible only has to switch the root.
  root->setActive(visible);
}

void TestAdDisplay::setBannerVisible(AdId id, bool visible) {
  auto it = banners_.find(id);
  if (it == banners_.end()) return;
  if (Object* root = it->second.get()) root->setActive(visible);
}

// The entry is erased even if its object has already gone. An unknown id does nothing.
void TestAdDisplay::removeBanner(AdId id) {
  auto it = banners_.find(id);
  if (it == banners_.end()) return;
  if (Object* root = it->second.get()) world_.destroy(root);
  banners_.erase(it);
}

// Destroys the objects directly and not through close(), so on_close_ is not called.
void TestAdDisplay::clear() {
  if (Object* root = screen_.get()) world_.destroy(root);
  screen_.reset();
  for (auto& [id, ref] : banners_)
    if (Object* root = ref.get()) world_.destroy(root);
  banners_.clear();
}

}  // namespace engine::services
