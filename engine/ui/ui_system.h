#pragma once
// The interface system of a world (installed by installUi). Each frame:
//   beginFrame       lays the canvases out, then delivers this frame's
//                    pointers (touches and the mouse) to the elements, so
//                    behaviours see presses in the same frame's update
//   afterLateUpdate  sliders take values behaviours wrote, buttons fade
//                    their tint (unscaled time: it works at time scale 0)
//   render           after the 3D renderer: builds the quads and draws them
//                    with GL, or draws nothing when no GL context is current
//                    (headless), where layout and events still work.
#include <functional>
#include <memory>
#include <optional>

#include "engine/core/system.h"
#include "engine/ui/draw_list.h"
#include "engine/ui/event_system.h"
#include "engine/ui/gl_renderer.h"
#include "engine/ui/glyph_atlas.h"

namespace engine::ui {

class UiSystem : public System {
 public:
  void beginFrame(World& world) override;
  void afterLateUpdate(World& world) override;
  void render(World& world) override;
  void sceneUnloading(World& world) override;
  void applicationPause(World& world, bool paused) override;

  // The window size layout and drawing use, in the pixels pointers come in:
  // a fixed size when set (tests, tools), else the source (installUi's
  // installer asks the platform for the window's drawable size), else the
  // application's display size.
  void setScreenSize(std::optional<Vec2> size) { screen_override_ = size; }
  void setScreenSource(std::function<Vec2()> source) { screen_source_ = std::move(source); }
  Vec2 screenSize(World& world) const;

  // Bands along the screen's edges that canvases of the safe area keep clear
  // of (canvas.h). The display's safe-area insets, in pixels, from the
  // platform; the reserved bands, in interface units (interfaceUnitPixels),
  // from whatever draws over the game there: the advertising service sets
  // the band of the banner on screen and clears it (all zero) when none is.
  void setSafeInsets(Insets pixels) { safe_insets_ = pixels; }
  void setReservedInsets(Insets units) { reserved_units_ = units; }
  Insets reservedInsets() const { return reserved_units_; }
  // The screen with both, in pixels, as layout and hit tests use it.
  Screen screen(World& world) const;
  // Off: render() draws nothing even with a GL context (tools, tests).
  void setDrawingEnabled(bool on) { drawing_enabled_ = on; }

  // GPU objects: deleted with their context current, or forgotten after the
  // context was lost; they are made again at the next draw.
  void releaseGpu(bool context_lost) { renderer_.release(context_lost); }

  EventSystem& events() { return events_; }
  const DrawList& lastDrawList() const { return draw_list_; }
  const GlRenderer::Stats& renderStats() const { return renderer_.stats(); }
  GlyphAtlas& atlas() { return atlas_; }

  // Builds this frame's quads without drawing (render() does this first),
  // from the layout taken after the late updates, or a fresh one.
  const DrawList& buildDrawList(World& world);

 private:
  void syncSliders(World& world);

  EventSystem events_;
  std::vector<UiElement> elements_;  // this frame's layout, from afterLateUpdate to render
  bool elements_taken_ = false;
  GlyphAtlas atlas_;
  DrawList draw_list_;
  GlRenderer renderer_;
  std::optional<Vec2> screen_override_;
  Insets safe_insets_;     // pixels
  Insets reserved_units_;  // interface units
  std::function<Vec2()> screen_source_;
  bool drawing_enabled_ = true;
  Vec2 last_mouse_{0.0f};
  bool mouse_seen_ = false;
};

}  // namespace engine::ui
