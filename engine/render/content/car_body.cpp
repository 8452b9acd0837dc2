/*
 * Builds a whole car body from the numbers in a CarShape. A single function appends parts to a
 * local MeshBuilder: first the extruded lower body, then either a van box with a cab or a glass
 * cabin, then lamps and trim, then the optional extras, and at the end it turns the builder into a
 * Mesh. Parts hang on the same few heights and stations, so changing one field moves everything
 * tied to it. The solids overlap or stand slightly proud of each other and nothing is cut out.
 * Wheels are not built here, only the dark panels behind them.
 */
#include "engine/render/content/car_body.h"

#include "engine/render/content/mesh_builder.h"
#include "engine/render/content/palette.h"

namespace engine {

// Nothing here is range-checked. The profiles assume ride < belt < roof and cabin fractions in the
// order rear_base, roof_back, roof_front, windshield_base.
Mesh makeCarBody(const char* name, const CarShape& s) {
  MeshBuilder b;
  const float L = s.length, hl = L * 0.5f, hw = s.width * 0.5f;
  // Turns a fraction of the length into a z position. With the default length of 4.3 m,
  // windshield_base 0.68 gives -2.15 + 0.68 * 4.3 = 0.774 m.
  auto z = [&](float f) { return -hl + f * L; };
  const Paint paint = Paint::body();
  const Paint glass = Paint::fixed(palette::kGlass);
  const Paint trim = Paint::fixed(s.trim);
  const bool bed = has(s.extras, CarExtra::PickupBed);
  const bool van = has(s.extras, CarExtra::VanBox);

  // Lower body: side profile (z, y), counter-clockwise.
  const Vec2 lower[] = {
      {-hl + 0.06f, s.ride},
      {hl - 0.06f, s.ride},
      {hl, s.ride + 0.14f},
      {hl, s.nose},
      {hl - s.nose_len, s.belt - s.hood_drop},
      {z(s.windshield_base), s.belt},
      {z(s.rear_base), s.belt},
      {-hl + s.tail_len, s.belt - s.deck_drop},
      {-hl, s.tail},
      {-hl, s.ride + 0.14f},
  };
  b.paint(paint).extrudeProfile(lower, hw, hw - 0.05f);

  // Cabin: glass all round, a painted roof.
  if (van) {
    // Cargo box from behind the front seats to the back, painted.
    const float back = -hl + 0.05f;
    const float front = z(s.roof_front) - 0.15f;
    const Vec2 box[] = {{back, s.belt - 0.02f}, {front, s.belt - 0.02f}, {front, s.roof}, {back, s.roof}};
    b.paint(paint).extrudeProfile(box, hw - 0.02f, hw - 0.05f);
    // The cab starts 1 cm inside the cargo box, so the two overlap instead of leaving a slit
    // between them.
    const Vec2 cab[] = {{front - 0.01f, s.belt}, {z(s.windshield_base), s.belt}, {z(s.roof_front), s.roof - 0.04f},
                        {front - 0.01f, s.roof - 0.04f}};
    // One paint per profile edge, in point order: base, windshield, roof, rear. If the points are
    // reordered this list must follow, or the roof turns to glass.
    const Paint edges[] = {glass, glass, paint, glass};
    b.extrudeProfile(cab, hw - 0.05f, hw - s.cabin_inset, edges, &glass);
  } else {
    const Vec2 cabin[] = {{z(s.rear_base), s.belt},
                          {z(s.windshield_base), s.belt},
                          {z(s.roof_front), s.roof},
                          {z(s.roof_back), s.roof}};
    const Paint edges[] = {glass, glass, paint, glass};
    b.extrudeProfile(cabin, hw - 0.06f, hw - s.cabin_inset, edges, &glass);
    // B pillars in body colour break up the side glass.
    const float bz = (z(s.roof_front) + z(s.roof_back)) * 0.5f;
    const float pillar_h = s.roof - s.belt;
    for (float side : {-1.0f, 1.0f}) {
      const float x_bottom = side * (hw - 0.06f), x_top = side * (hw - s.cabin_inset);
      // The side glass leans inwards, so a pillar is centred between its bottom and top x and its
      // base is widened by the lean. By default that is 0.05 + |0.84 - 0.74| = 0.15 m, narrowing
      // to 0.05 m.
      b.paint(paint).taperedBox({(x_bottom + x_top) * 0.5f, s.belt, bz}, {0.05f + std::abs(x_bottom - x_top), 0.1f},
                                {0.05f, 0.1f}, pillar_h - 0.01f);
    }
  }

  // Lamps, grille, bumpers and skirts.
  const float lamp_y = s.nose - 0.1f;
  for (float side : {-1.0f, 1.0f}) {
    // Box sizes are full extents about the centre, so a depth of 0.04 at hl + 0.005 puts the lens
    // 2.5 cm in front of the nose and its back inside the body.
    b.paint(Paint::lamp(palette::kHeadlight)).box({side * (hw - 0.26f), lamp_y, hl + 0.005f}, {0.34f, 0.12f, 0.04f});
    b.paint(Paint::lamp(palette::kTaillight)).box({side * (hw - 0.2f), s.tail - 0.1f, -hl - 0.005f}, {0.3f, 0.12f, 0.04f});
    b.paint(Paint::lamp(palette::kIndicator, 0.5f)).box({side * (hw - 0.05f), lamp_y, hl - 0.08f}, {0.04f, 0.08f, 0.12f});
    // Side mirrors at the windshield base.
    b.paint(trim).box({side * (hw + 0.06f), s.belt + 0.08f, z(s.windshield_base) - 0.12f}, {0.12f, 0.09f, 0.16f});
    // Dark wheel wells behind each wheel.
    for (float axle : {s.front_axle, s.rear_axle}) {
      // The well is a thin panel reaching 9 mm beyond hw, not an opening. It scales with the
      // wheel: radius 0.34 gives about 0.48 m high by 0.78 m long.
      b.paint(trim).box({side * (hw + 0.004f), s.ride + s.wheel_radius * 0.55f, z(axle)},
                        {0.01f, s.wheel_radius * 1.4f, s.wheel_radius * 2.3f});
    }
  }
  b.paint(Paint::fixed(palette::kGrille)).box({0, lamp_y - 0.02f, hl + 0.006f}, {s.width * 0.36f, 0.14f, 0.03f});
  b.paint(trim).box({0, s.ride + 0.1f, hl + 0.02f}, {s.width - 0.06f, 0.18f, 0.08f});
  b.paint(trim).box({0, s.ride + 0.1f, -hl - 0.02f}, {s.width - 0.06f, 0.18f, 0.08f});
  b.paint(Paint::fixed({0.85f, 0.85f, 0.8f})).box({0, s.ride + 0.26f, -hl - 0.012f}, {0.34f, 0.1f, 0.02f});  // plate
  for (float side : {-1.0f, 1.0f})
    b.paint(trim).box({side * (hw - 0.01f), s.ride + 0.05f, 0}, {0.04f, 0.1f, L * 0.5f});

  // Extras.
  if (has(s.extras, CarExtra::Spoiler)) {
    b.paint(paint).box({0, s.belt + 0.2f, -hl + 0.14f}, {s.width - 0.1f, 0.04f, 0.28f});
    // The struts end at belt + 0.19, 1 cm inside the wing, whose underside is at belt + 0.18.
    for (float side : {-0.6f, 0.6f}) b.paint(trim).box({side, s.belt + 0.09f, -hl + 0.16f}, {0.05f, 0.2f, 0.08f});
  }
  if (has(s.extras, CarExtra::HoodStripes)) {
    // Two stripes over hood, roof and deck, riding just above the paint.
    for (float x : {-0.16f, 0.16f}) {
      // Runs from the end of the nose chamfer back to the windshield base, by default 1.9 - 0.774
      // = 1.126 m.
      b.paint(Paint::fixed({0.06f, 0.06f, 0.07f})).box({x, s.belt - s.hood_drop * 0.5f + 0.012f,
                                                         (hl - s.nose_len + z(s.windshield_base)) * 0.5f},
                                                        {0.14f, 0.02f, hl - s.nose_len - z(s.windshield_base)});
      b.paint(Paint::fixed({0.06f, 0.06f, 0.07f})).box({x, s.roof + 0.008f, (z(s.roof_front) + z(s.roof_back)) * 0.5f},
                                                        {0.14f, 0.02f, z(s.roof_front) - z(s.roof_back) - 0.05f});
    }
  }
  if (has(s.extras, CarExtra::LightBar)) {
    const float rz = (z(s.roof_front) + z(s.roof_back)) * 0.5f;
    b.paint(trim).box({0, s.roof + 0.04f, rz}, {s.width * 0.7f, 0.06f, 0.26f});
    // Each lamp covers 0.06 to 0.34 of the width on its side, which leaves a gap in the middle and
    // stays within the base, ending at 0.35.
    b.paint(Paint::lamp({1.0f, 0.1f, 0.08f})).box({-s.width * 0.2f, s.roof + 0.11f, rz}, {s.width * 0.28f, 0.09f, 0.22f});
    b.paint(Paint::lamp({0.1f, 0.3f, 1.0f})).box({s.width * 0.2f, s.roof + 0.11f, rz}, {s.width * 0.28f, 0.09f, 0.22f});
  }
  if (has(s.extras, CarExtra::TaxiSign)) {
    const float rz = (z(s.roof_front) + z(s.roof_back)) * 0.5f;
    b.paint(Paint::lamp({1.0f, 0.92f, 0.55f}, 0.8f)).taperedBox({0, s.roof, rz}, {0.6f, 0.24f}, {0.5f, 0.16f}, 0.18f);
    // Checker band along the doors.
    for (int i = 0; i < 14; ++i) {
      // zz is a tile's centre and the step equals the tile length, so neighbouring tiles touch. By
      // default one is 4.3 * 0.55 / 14 = 0.169 m long.
      const float zz = -hl * 0.55f + i * (L * 0.55f / 14.0f);
      for (float side : {-1.0f, 1.0f})
        b.paint(Paint::fixed(i % 2 ? Color{0.05f, 0.05f, 0.05f} : Color{0.95f, 0.95f, 0.9f}))
            .box({side * (hw - 0.015f), s.belt - 0.16f, zz}, {0.02f, 0.07f, L * 0.55f / 14.0f});
    }
  }
  if (has(s.extras, CarExtra::PoliceLivery)) {
    for (float side : {-1.0f, 1.0f})
      b.paint(Paint::fixed({0.94f, 0.94f, 0.95f})).box({side * (hw - 0.012f), (s.ride + s.belt) * 0.5f + 0.06f, z(0.45f)},
                                                        {0.02f, (s.belt - s.ride) * 0.6f, L * 0.36f});
    b.paint(Paint::fixed({0.94f, 0.94f, 0.95f})).box({0, s.roof + 0.006f, (z(s.roof_front) + z(s.roof_back)) * 0.5f},
                                                      {s.width - 2 * s.cabin_inset - 0.04f, 0.012f, 0.5f});
  }
  if (bed) {
    // The load bed: dark floor and painted side walls behind the cabin.
    const float bed_front = z(s.rear_base) - 0.05f, bed_back = -hl + 0.05f;
    // The length comes to rear_base * length - 0.1, so rear_base must leave more than 0.1 m behind
    // the cabin or it turns negative. The defaults give 0.774 - 0.1 = 0.674 m.
    const float bed_len = bed_front - bed_back, bed_mid = (bed_front + bed_back) * 0.5f;
    // The lower body stays closed, so the bed is built on top of it: the floor lies at the belt
    // and the walls rise 0.28 m from there.
    b.paint(trim).box({0, s.belt - 0.01f, bed_mid}, {s.width - 0.2f, 0.03f, bed_len});
    for (float side : {-1.0f, 1.0f})
      b.paint(paint).box({side * (hw - 0.06f), s.belt + 0.14f, bed_mid}, {0.1f, 0.28f, bed_len});
    b.paint(paint).box({0, s.belt + 0.14f, bed_back + 0.05f}, {s.width - 0.1f, 0.28f, 0.1f});
  }
  if (has(s.extras, CarExtra::RoofRack)) {
    const float rz = (z(s.roof_front) + z(s.roof_back)) * 0.5f;
    for (float side : {-1.0f, 1.0f})
      b.paint(trim).box({side * (hw - s.cabin_inset - 0.05f), s.roof + 0.05f, rz}, {0.05f, 0.05f, (z(s.roof_front) - z(s.roof_back)) * 0.95f});
    // The cross bars sit 0.3 m from the roof's middle whatever its length, so a roof shorter than
    // about 0.7 m would leave them beyond the ends of the rails.
    for (float f : {-0.3f, 0.3f}) b.paint(trim).box({0, s.roof + 0.08f, rz + f}, {s.width - 2 * s.cabin_inset, 0.03f, 0.05f});
  }
  if (has(s.extras, CarExtra::BullBar)) {
    b.paint(trim).box({0, s.nose - 0.05f, hl + 0.1f}, {s.width * 0.7f, 0.06f, 0.06f});
    // The uprights span ride to nose. Their back is at hl + 0.07, just clear of the bumper, which
    // ends at hl + 0.06.
    for (float x : {-0.35f, 0.35f}) b.paint(trim).box({x, (s.ride + s.nose) * 0.5f, hl + 0.1f}, {0.06f, s.nose - s.ride, 0.06f});
  }
  if (has(s.extras, CarExtra::SideScoops)) {
    // The scoops start 0.2 m above the underside and stop 0.1 m below the belt, so the body must
    // be more than 0.3 m deep for their height to stay positive.
    for (float side : {-1.0f, 1.0f})
      b.paint(trim).taperedBox({side * (hw + 0.005f), s.ride + 0.2f, z(0.36f)}, {0.02f, 0.5f}, {0.02f, 0.2f}, s.belt - s.ride - 0.3f, -0.12f);
  }
  return b.buildValue(name);
}

}  // namespace engine
