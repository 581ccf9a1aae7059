// Crater shapes, the stamp and its pixel actions, the disc fill, the blast impulse, plane borders
// and the small crater. The stamped craters are also checked against a plain pixel-by-pixel
// drawing of the same rules, over planes with different clips and cut-short storage.
#include "zk/sim/crater.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "sim_test_support.h"
#include "zk/sim/trig.h"

namespace zk::sim::crater_test {
namespace {

using test::blank_plane;
using test::OwnedPlane;

// The planes of a small world: terrain and backdrop bits, colour bytes and a texture whose bytes
// are never 0, so that a texture write is told apart from an erased pixel.
struct World {
  OwnedPlane terrain;
  OwnedPlane backdrop;
  std::vector<std::uint8_t> colour;
  ColourPlane colour_plane{};
  std::array<std::uint8_t, kBackdropTextureBytes> texture{};
  std::uint8_t rim = 0xEE;

  World(std::uint16_t width, std::uint16_t height)
      : terrain(blank_plane(width, height)), backdrop(blank_plane(width, height)) {
    colour.assign(static_cast<std::size_t>(width) * height, 0x55);
    colour_plane = ColourPlane{colour.data(), colour.size(), 0, 0, width, height, width};
    for (std::size_t i = 0; i < texture.size(); ++i) texture[i] = static_cast<std::uint8_t>(i % 251 + 1);
  }

  void fill_terrain() { std::fill(terrain.bytes.begin(), terrain.bytes.end(), 0xFF); }
  void fill_backdrop() { std::fill(backdrop.bytes.begin(), backdrop.bytes.end(), 0xFF); }

  [[nodiscard]] BlastPlanes planes() {
    return BlastPlanes{WritableBitPlane::over(terrain.layout, terrain.bytes),
                       WritableBitPlane::over(backdrop.layout, backdrop.bytes), colour_plane,
                       std::span<const std::uint8_t, kBackdropTextureBytes>(texture), rim};
  }

  [[nodiscard]] bool terrain_at(int x, int y) const { return plane_bit_at(terrain.view().plane, x, y); }
  [[nodiscard]] bool backdrop_at(int x, int y) const { return plane_bit_at(backdrop.view().plane, x, y); }
  [[nodiscard]] std::uint8_t colour_at(int x, int y) const {
    return colour[static_cast<std::size_t>(y) * terrain.layout.width + static_cast<std::size_t>(x)];
  }
  [[nodiscard]] std::uint8_t texture_at(int x, int y) const {
    return texture[static_cast<std::size_t>(y & 255) * 256 + static_cast<std::size_t>(x & 255)];
  }

  [[nodiscard]] std::vector<std::uint8_t> snapshot() const {
    std::vector<std::uint8_t> all = terrain.bytes;
    all.insert(all.end(), backdrop.bytes.begin(), backdrop.bytes.end());
    all.insert(all.end(), colour.begin(), colour.end());
    return all;
  }
};

using test::px;

// The rows of a bit plane as '#' and '.' text.
std::vector<std::string> rows_of(const OwnedPlane& plane) {
  std::vector<std::string> rows;
  for (int y = 0; y < plane.layout.height; ++y) {
    std::string row;
    for (int x = 0; x < plane.layout.width; ++x) row += plane_bit_at(plane.view().plane, x, y) ? '#' : '.';
    rows.push_back(row);
  }
  return rows;
}

// The last column of the run of clear terrain (or backdrop) bits of row y that starts at x0.
int clear_run_end(const World& w, int x0, int y, bool backdrop) {
  int x = x0;
  while (x + 1 < w.terrain.layout.width && !(backdrop ? w.backdrop_at(x + 1, y) : w.terrain_at(x + 1, y)))
    ++x;
  return x;
}

TEST(SimCrater, ShapeFollowsThePower) {
  struct Case {
    std::int32_t power;
    CraterRing main;
    std::uint32_t has_hole;
    CraterRing hole;
  };
  const Case cases[] = {
      {0, {6, 23, 11, 0}, 0, {}},
      {-40, {6, 23, 11, 0}, 0, {}},
      {74, {74, 159, 79, 11}, 0, {}},
      {75, {74, 159, 79, 11}, 1, {56, 123, 61, 8}},
      {100, {100, 211, 105, 15}, 1, {74, 159, 79, 11}},
      {1000, {100, 211, 105, 15}, 1, {74, 159, 79, 11}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.power);
    const CraterShape shape = crater_shape(c.power);
    EXPECT_EQ(shape.main, c.main);
    EXPECT_EQ(shape.has_hole, c.has_hole);
    if (c.has_hole != 0) {
      EXPECT_EQ(shape.hole, c.hole);
    }
  }
}

TEST(SimCrater, CutRadiusRimAndBackdropHole) {
  struct Case {
    std::int32_t power;
    int radius;
    int hole;  // 0 for none
  };
  for (const Case& c : {Case{0, 6, 0}, Case{74, 74, 0}, Case{75, 74, 56}, Case{100, 100, 74}}) {
    SCOPED_TRACE(c.power);
    World w(320, 260);
    w.fill_terrain();
    w.fill_backdrop();
    BlastPlanes planes = w.planes();
    const int cx = 150, cy = 120;
    const CraterShape shape = procedural_crater(planes, px(cx) + 0x8000, px(cy) + 0x1234, c.power);
    EXPECT_EQ(shape, crater_shape(c.power));
    // The disc of radius r spans r - 1 pixels on each side of its centre.
    EXPECT_EQ(clear_run_end(w, cx, cy, false), cx + c.radius - 1);
    EXPECT_FALSE(w.terrain_at(cx - (c.radius - 1), cy));
    EXPECT_TRUE(w.terrain_at(cx - c.radius, cy));
    EXPECT_FALSE(w.terrain_at(cx, cy + c.radius - 1));
    EXPECT_TRUE(w.terrain_at(cx, cy + c.radius));
    // The rim is painted on the terrain left standing, out to 5 pixels beyond the cut.
    EXPECT_EQ(w.colour_at(cx + c.radius, cy), w.rim);
    EXPECT_EQ(w.colour_at(cx + c.radius + 4, cy), w.rim);
    EXPECT_EQ(w.colour_at(cx + c.radius + 5, cy), 0x55);
    if (c.hole == 0) {
      EXPECT_TRUE(w.backdrop_at(cx, cy));
      // Without a hole the cut shows the backdrop texture.
      EXPECT_EQ(w.colour_at(cx + 1, cy), w.texture_at(cx + 1, cy));
    } else {
      EXPECT_EQ(clear_run_end(w, cx, cy, true), cx + c.hole - 1);
      EXPECT_TRUE(w.backdrop_at(cx + c.hole, cy));
      // Through the hole the cut leaves emptiness; beyond it, the texture.
      EXPECT_EQ(w.colour_at(cx + c.hole - 1, cy), 0);
      EXPECT_EQ(w.colour_at(cx + c.hole, cy), w.texture_at(cx + c.hole, cy));
    }
  }
}

TEST(SimCrater, FillDiscSmallRadii) {
  OwnedPlane p = blank_plane(7, 7);
  const WritableBitPlane plane = WritableBitPlane::over(p.layout, p.bytes);
  ASSERT_TRUE(fill_disc(plane, 3, 3, 0, true).has_value());
  ASSERT_TRUE(fill_disc(plane, 3, 3, -4, true).has_value());
  EXPECT_EQ(rows_of(p)[3], ".......");
  ASSERT_TRUE(fill_disc(plane, 3, 3, 1, true).has_value());
  EXPECT_EQ(rows_of(p), (std::vector<std::string>{".......", ".......", ".......", "...#...", ".......",
                                                  ".......", "......."}));
  ASSERT_TRUE(fill_disc(plane, 3, 3, 2, true).has_value());
  EXPECT_EQ(rows_of(p), (std::vector<std::string>{".......", ".......", "..###..", "..###..", "..###..",
                                                  ".......", "......."}));
  ASSERT_TRUE(fill_disc(plane, 3, 3, 3, true).has_value());
  EXPECT_EQ(rows_of(p), (std::vector<std::string>{".......", "..###..", ".#####.", ".#####.", ".#####.",
                                                  "..###..", "......."}));
  ASSERT_TRUE(fill_disc(plane, 3, 3, 2, false).has_value());
  EXPECT_EQ(rows_of(p), (std::vector<std::string>{".......", "..###..", ".#...#.", ".#...#.", ".#...#.",
                                                  "..###..", "......."}));
}

TEST(SimCrater, FillDiscRefusesLargeRadiusAndLeavesThePlane) {
  OwnedPlane p = blank_plane(40, 40);
  p.set(5, 5);
  const std::vector<std::uint8_t> before = p.bytes;
  const WritableBitPlane plane = WritableBitPlane::over(p.layout, p.bytes);
  const auto refused = fill_disc(plane, 20, 20, 1025, false);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), (CraterError{CraterError::Cause::DiscRadiusTooLarge, 1025}));
  EXPECT_EQ(refused.error().message(), "disc radius 1025 exceeds the supported maximum 1024");
  EXPECT_EQ(p.bytes, before);
  // The largest radius is accepted and, clipped to the plane, covers all of it.
  ASSERT_TRUE(fill_disc(plane, 20, 20, 1024, true).has_value());
  EXPECT_EQ(rows_of(p), std::vector<std::string>(40, std::string(40, '#')));
}

TEST(SimCrater, FillDiscSkipsClipNegativeAndMissingStorage) {
  OwnedPlane p = blank_plane(12, 6);
  WritableBitPlane plane = WritableBitPlane::over(p.layout, p.bytes);
  plane.clip_x0 = -8;  // a clip reaching left of 0 still never writes a negative column
  plane.clip_x1 = 10;
  plane.valid_len = 4 * 4;  // rows 4 and 5 have no valid storage
  ASSERT_TRUE(fill_disc(plane, 0, 2, 3, true).has_value());
  ASSERT_TRUE(fill_disc(plane, 10, 2, 3, true).has_value());
  ASSERT_TRUE(fill_disc(plane, 5, 5, 3, true).has_value());
  const std::vector<std::string> expected{"##.......#..", "###.....##..", "###.....##..",
                                          "###.###.##..", "............", "............"};
  EXPECT_EQ(rows_of(p), expected);
  // No byte outside the drawn pixels changed, the padding of each row included.
  EXPECT_EQ(p.bytes, test::plane_from_rows(expected).bytes);
}

TEST(SimCrater, PixelActions) {
  World w(300, 300);
  BlastPlanes planes = w.planes();
  // Terrain and backdrop in the four combinations along row 270, from column 260 on.
  const int y = 270;
  w.terrain.set(260, y);
  w.backdrop.set(261, y);
  w.terrain.set(262, y);
  w.backdrop.set(262, y);

  cut_pixel(planes, 260, y);  // terrain only: emptiness
  cut_pixel(planes, 261, y);  // backdrop only: its texture, read with both coordinates AND 255
  cut_pixel(planes, 262, y);  // both: the texture
  cut_pixel(planes, 263, y);  // neither: colour unchanged
  EXPECT_EQ(w.colour_at(260, y), 0);
  EXPECT_EQ(w.colour_at(261, y), w.texture[(270 & 255) * 256 + (261 & 255)]);
  EXPECT_EQ(w.colour_at(262, y), w.texture_at(262, y));
  EXPECT_EQ(w.colour_at(263, y), 0x55);
  EXPECT_FALSE(w.terrain_at(260, y));
  EXPECT_FALSE(w.terrain_at(262, y));
  EXPECT_TRUE(w.backdrop_at(262, y));  // the cut leaves the backdrop alone

  erase_backdrop_pixel(planes, 262, y);
  EXPECT_EQ(w.colour_at(262, y), 0);
  EXPECT_FALSE(w.backdrop_at(262, y));

  w.terrain.set(20, 20);
  paint_rim_pixel(planes, 20, 20);
  paint_rim_pixel(planes, 21, 20);
  EXPECT_EQ(w.colour_at(20, 20), w.rim);
  EXPECT_EQ(w.colour_at(21, 20), 0x55);
  EXPECT_TRUE(w.terrain_at(20, 20));
}

TEST(SimCrater, PixelActionsKeepToEachPlanesClip) {
  World w(64, 16);
  w.fill_terrain();
  w.fill_backdrop();
  BlastPlanes planes = w.planes();
  planes.backdrop.clip_x1 = 10;  // outside its clip the backdrop reads as clear
  planes.colour.clip_y0 = 4;
  // Clips reaching left of 0 still never let a negative column through.
  planes.terrain.clip_x0 = planes.backdrop.clip_x0 = planes.colour.clip_x0 = -16;
  const std::vector<std::uint8_t> before = w.snapshot();
  for (const auto action : {&erase_backdrop_pixel, &cut_pixel, &paint_rim_pixel}) {
    action(planes, -1, 5);
    action(planes, 5, -1);
    action(planes, 64, 5);
    action(planes, 5, 16);
  }
  EXPECT_EQ(w.snapshot(), before);

  cut_pixel(planes, 12, 5);  // terrain set, backdrop outside its clip: emptiness
  EXPECT_EQ(w.colour_at(12, 5), 0);
  cut_pixel(planes, 12, 2);  // the colour row is outside its clip; the terrain is still cut
  EXPECT_EQ(w.colour_at(12, 2), 0x55);
  EXPECT_FALSE(w.terrain_at(12, 2));
  erase_backdrop_pixel(planes, 12, 6);
  EXPECT_TRUE(w.backdrop_at(12, 6));
  EXPECT_EQ(w.colour_at(12, 6), 0);
}

TEST(SimCrater, StampDrawsDiscOrRing) {
  World w(60, 60);
  w.fill_terrain();
  BlastPlanes planes = w.planes();
  const CraterRing ring = crater_shape(0).main;  // radius 6, side 23, centre 11
  ASSERT_TRUE(draw_crater_stamp(planes, px(30), px(30), ring, true, CraterPixelAction::paint_rim_pixel));
  for (int d = 0; d <= 11; ++d) {
    SCOPED_TRACE(d);
    const bool in_ring = d >= 6 && d <= 10;
    EXPECT_EQ(w.colour_at(30 + d, 30), in_ring ? w.rim : 0x55);
    EXPECT_EQ(w.colour_at(30, 30 - d), in_ring ? w.rim : 0x55);
  }
  ASSERT_TRUE(draw_crater_stamp(planes, px(30), px(30), ring, false, CraterPixelAction::cut_pixel));
  EXPECT_FALSE(w.terrain_at(35, 30));
  EXPECT_TRUE(w.terrain_at(36, 30));
  // A negative position places the stamp by the floor of its pixel.
  World v(40, 40);
  v.fill_terrain();
  BlastPlanes vp = v.planes();
  ASSERT_TRUE(draw_crater_stamp(vp, -1, px(20), ring, false, CraterPixelAction::cut_pixel));
  EXPECT_FALSE(v.terrain_at(4, 20));
  EXPECT_TRUE(v.terrain_at(5, 20));
}

TEST(SimCrater, StampRefusalsLeaveThePlanes) {
  World w(60, 60);
  w.fill_terrain();
  w.fill_backdrop();
  BlastPlanes planes = w.planes();
  const std::vector<std::uint8_t> before = w.snapshot();
  struct Case {
    CraterRing ring;
    bool as_ring;
    CraterError error;
    const char* text;
  };
  const Case cases[] = {
      {{6, 0, 11, 0},
       false,
       {CraterError::Cause::StampSide, 0},
       "crater stamp side 0 is outside the supported 1..211 pixels"},
      {{6, 212, 11, 0},
       false,
       {CraterError::Cause::StampSide, 212},
       "crater stamp side 212 is outside the supported 1..211 pixels"},
      {{1025, 211, 105, 0},
       false,
       {CraterError::Cause::DiscRadiusTooLarge, 1025},
       "disc radius 1025 exceeds the supported maximum 1024"},
      {{1020, 211, 105, 0},
       true,
       {CraterError::Cause::DiscRadiusTooLarge, 1025},
       "disc radius 1025 exceeds the supported maximum 1024"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto r = draw_crater_stamp(planes, px(30), px(30), c.ring, c.as_ring, CraterPixelAction::cut_pixel);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error(), c.error);
    EXPECT_EQ(r.error().message(), c.text);
    EXPECT_EQ(w.snapshot(), before);
  }
  // A ring whose outer disc has exactly the largest radius is accepted.
  EXPECT_TRUE(draw_crater_stamp(planes, px(30), px(30), {1019, 211, 105, 0}, true,
                                CraterPixelAction::paint_rim_pixel));
}

TEST(SimCrater, CraterAtTheLeftEdgeCutsOnlyInsideTheClip) {
  World w(64, 40);
  w.fill_terrain();
  BlastPlanes planes = w.planes();
  (void)procedural_crater(planes, px(2), px(20), 0);
  // Row 19 keeps its right end: a negative column never reaches into the row before.
  for (int y = 0; y < 40; ++y) EXPECT_TRUE(w.terrain_at(63, y)) << y;
  EXPECT_FALSE(w.terrain_at(0, 20));
  EXPECT_FALSE(w.terrain_at(7, 20));
  EXPECT_TRUE(w.terrain_at(8, 20));

  World c(64, 40);
  c.fill_terrain();
  BlastPlanes clipped = c.planes();
  clipped.terrain.clip_x0 = 5;
  (void)procedural_crater(clipped, px(2), px(20), 0);
  for (int x = 0; x < 5; ++x) EXPECT_TRUE(c.terrain_at(x, 20)) << x;
  EXPECT_FALSE(c.terrain_at(5, 20));
}

// The rules drawn one pixel at a time: the disc membership of every stamp pixel worked out
// directly, and the pixel actions applied to each covered pixel inside the terrain clip.
void reference_stamp(BlastPlanes& planes, std::int32_t x, std::int32_t y, const CraterRing& ring,
                     bool as_ring, void (*action)(BlastPlanes&, std::int32_t, std::int32_t)) {
  // half[r][i] is j - 1 for the disc row i of radius r, or -1 beyond the disc.
  const std::int64_t ring_extent = 2 * std::int64_t{ring.size} + 1;
  const auto half_widths = [&](std::int64_t r) {
    std::vector<std::int64_t> half(static_cast<std::size_t>(ring_extent), -1);
    for (std::int64_t i = 0; i < r && i < ring_extent; ++i) {
      const std::int64_t b = r * (r + 1) - i * (i + 1);
      std::int64_t j = 0;
      while ((j + 1) * (j + 1) <= b) ++j;
      half[static_cast<std::size_t>(i)] = j - 1;
    }
    return half;
  };
  const std::vector<std::int64_t> inner = half_widths(ring.radius), outer = half_widths(ring.radius + 5);
  const auto in_disc = [](const std::vector<std::int64_t>& half, std::int64_t dx, std::int64_t dy) {
    return std::llabs(dx) <= half[static_cast<std::size_t>(std::llabs(dy))];
  };
  const int c = ring.centre;
  for (int i = 0; i < ring.size; ++i) {
    for (int j = 0; j < ring.size; ++j) {
      const bool covered = as_ring ? in_disc(outer, j - c, i - c) && !in_disc(inner, j - c, i - c)
                                   : in_disc(inner, j - c, i - c);
      if (!covered) continue;
      const std::int64_t wx = (x >> 16) + j - c, wy = (y >> 16) + i - c;
      const WritableBitPlane& t = planes.terrain;
      if (wx >= t.clip_x0 && wx < t.clip_x1 && wy >= t.clip_y0 && wy < t.clip_y1) {
        action(planes, static_cast<std::int32_t>(wx), static_cast<std::int32_t>(wy));
      }
    }
  }
}

void reference_crater(BlastPlanes& planes, std::int32_t x, std::int32_t y, std::int32_t power) {
  const CraterShape s = crater_shape(power);
  if (s.has_hole != 0) reference_stamp(planes, x, y, s.hole, false, &erase_backdrop_pixel);
  reference_stamp(planes, x, y, s.main, false, &cut_pixel);
  reference_stamp(planes, x, y, s.main, true, &paint_rim_pixel);
}

TEST(SimCrater, StampedCratersMatchThePixelRules) {
  struct Clip {
    int terrain_x0, backdrop_x1, colour_y1;
    std::uint64_t terrain_valid;
  };
  const Clip clips[] = {{0, 300, 220, 0}, {37, 133, 170, 0}, {-20, 300, 220, 40 * 100}};
  struct Spot {
    int x, y;
  };
  const Spot spots[] = {{150, 110}, {3, 5}, {-30, 100}, {290, 215}, {77, -60}, {160, 300}};
  for (const Clip& clip : clips) {
    for (const Spot& spot : spots) {
      for (std::int32_t power : {0, 30, 74, 75, 90, 100}) {
        SCOPED_TRACE(testing::Message() << "clip " << clip.terrain_x0 << " spot " << spot.x << "," << spot.y
                                        << " power " << power);
        World fast(300, 220), slow(300, 220);
        for (World* w : {&fast, &slow}) {
          // A striped landscape with a partial backdrop, so every branch of the cut is met.
          for (int y = 0; y < 220; ++y)
            for (int x = 0; x < 300; ++x) {
              if ((x / 7 + y / 5) % 3 != 0) w->terrain.set(x, y);
              if ((x / 11 + y / 3) % 2 == 0) w->backdrop.set(x, y);
            }
        }
        BlastPlanes a = fast.planes(), b = slow.planes();
        for (BlastPlanes* p : {&a, &b}) {
          p->terrain.clip_x0 = clip.terrain_x0;
          p->backdrop.clip_x1 = clip.backdrop_x1;
          p->colour.clip_y1 = clip.colour_y1;
          if (clip.terrain_valid != 0) p->terrain.valid_len = clip.terrain_valid;
        }
        (void)procedural_crater(a, px(spot.x) + 0x7FFF, px(spot.y), power);
        reference_crater(b, px(spot.x) + 0x7FFF, px(spot.y), power);
        EXPECT_EQ(fast.terrain.bytes, slow.terrain.bytes);
        EXPECT_EQ(fast.backdrop.bytes, slow.backdrop.bytes);
        EXPECT_EQ(fast.colour, slow.colour);
      }
    }
  }
}

TEST(SimCrater, BlastImpulseStrengthFallsWithDistance) {
  // Radius index 10 reaches 24 pixels beyond the first 10.
  struct Case {
    std::int32_t dx, dy;  // pixels from the centre
    std::int32_t power;
    BlastImpulse impulse;
  };
  const Case cases[] = {
      {0, 0, 100, {0, 0, 10}},        // no direction at the centre itself
      {10, 0, 100, {131072, 0, 10}},  // within 10 pixels: full strength, unit * 10 / 5
      {4, -6, 100, {0, 0, 10}},       // filled below from fixed_direction
      {20, 0, 100, {65536, 0, 5}},    // f = 14 * 65,536 / 24 = 38,229; k = 382,290 >> 16 = 5
      {-20, 0, 50, {-32768, 0, 5}},   // half power, pushed to the left
      {-20, 0, 33, {-21626, 0, 5}},   // truncated toward zero
      {0, 20, -100, {0, -65536, 5}},  // a negative power pulls
      {34, 0, 100, {0, 0, 0}},        // exactly 24 + 10 pixels: strength 0
      {35, 0, 100, {0, 0, 0}},        // beyond the reach
      {25, 8, 100, {0, 0, 0}},        // Manhattan 33: f = 65,536 / 24 = 2,730; k = 0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.dx << "," << c.dy);
    const std::int32_t cx = px(500), cy = px(300);
    const auto r = blast_impulse(cx + px(c.dx), cy + px(c.dy), cx, cy, 10, c.power);
    ASSERT_TRUE(r.has_value());
    BlastImpulse expected = c.impulse;
    if (c.dx == 4) {
      const FixedDirection d = *fixed_direction(px(4), px(-6));
      expected.ix = d.unit_x * 10 / 5;
      expected.iy = d.unit_y * 10 / 5;
    }
    EXPECT_EQ(*r, expected);
  }
}

TEST(SimCrater, BlastImpulseEdges) {
  // Full strength up to 10 pixels for every radius index; a radius index of 0 never pushes.
  for (std::uint32_t index : {0u, 1u, 100u, 255u}) {
    SCOPED_TRACE(index);
    EXPECT_EQ(blast_impulse(px(7), px(3), 0, 0, index, 100)->strength, static_cast<std::int32_t>(index));
    const std::int32_t edge = static_cast<std::int32_t>(2 * index + 4 + 10);
    EXPECT_EQ(*blast_impulse(px(edge), 0, 0, 0, index, 100), BlastImpulse{});
  }
  const auto refused = blast_impulse(0, 0, 0, 0, 256, 100);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), (CraterError{CraterError::Cause::RadiusIndexTooLarge, 256}));
  EXPECT_EQ(refused.error().message(), "blast radius index 256 exceeds the supported maximum 255");
  // Positions at opposite ends of the word range are far apart, not wrapped close together.
  EXPECT_EQ(*blast_impulse(INT32_MAX, 0, INT32_MIN, 0, 255, 100), BlastImpulse{});
  // A power far beyond 100 saturates instead of wrapping its sign.
  const BlastImpulse huge = *blast_impulse(px(5), 0, 0, 0, 255, INT32_MAX);
  EXPECT_EQ(huge.ix, INT32_MAX);
  EXPECT_EQ(blast_impulse(px(-5), 0, 0, 0, 255, INT32_MAX)->ix, INT32_MIN);
}

TEST(SimCrater, PlaneBorders) {
  OwnedPlane p = blank_plane(20, 12);
  const WritableBitPlane plane = WritableBitPlane::over(p.layout, p.bytes);
  EXPECT_EQ(mark_plane_borders(plane, {}), (BorderExtent{0, 0, 20, 12}));
  EXPECT_EQ(rows_of(p), std::vector<std::string>(12, std::string(20, '.')));
  EXPECT_EQ(mark_plane_borders(plane, {true, true, false, false}), (BorderExtent{8, 0, 12, 12}));
  EXPECT_EQ(rows_of(p), std::vector<std::string>(12, "########....########"));

  OwnedPlane q = blank_plane(20, 12);
  WritableBitPlane clipped = WritableBitPlane::over(q.layout, q.bytes);
  clipped.clip_x0 = 3;
  clipped.clip_y1 = 11;
  EXPECT_EQ(mark_plane_borders(clipped, {true, false, false, true}), (BorderExtent{8, 0, 20, 4}));
  std::vector<std::string> expected(12, "...#####............");
  for (int y = 4; y < 11; ++y) expected[static_cast<std::size_t>(y)] = "...#################";
  expected[11] = std::string(20, '.');
  EXPECT_EQ(rows_of(q), expected);

  OwnedPlane r = blank_plane(20, 12);
  EXPECT_EQ(mark_plane_borders(WritableBitPlane::over(r.layout, r.bytes), {false, false, true, false}),
            (BorderExtent{0, 8, 20, 12}));
  for (int y = 0; y < 12; ++y)
    EXPECT_EQ(rows_of(r)[static_cast<std::size_t>(y)], std::string(20, y < 8 ? '#' : '.'));
}

TEST(SimCrater, SmallCrater) {
  struct Case {
    std::int32_t power;
    int radius;
  };
  for (const Case& c : {Case{-10, 6}, Case{0, 6}, Case{40, 43}, Case{74, 74}}) {
    SCOPED_TRACE(c.power);
    World w(200, 200);
    w.fill_terrain();
    ASSERT_TRUE(
        small_crater(WritableBitPlane::over(w.terrain.layout, w.terrain.bytes), px(100), px(100), c.power));
    EXPECT_EQ(clear_run_end(w, 100, 100, false), 100 + c.radius - 1);
  }
  World w(50, 50);
  w.fill_terrain();
  const std::vector<std::uint8_t> before = w.snapshot();
  const auto refused =
      small_crater(WritableBitPlane::over(w.terrain.layout, w.terrain.bytes), px(25), px(25), 75);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), (CraterError{CraterError::Cause::SmallCraterPower, 75}));
  EXPECT_EQ(refused.error().message(), "small crater power 75 must be below 75");
  EXPECT_EQ(w.snapshot(), before);
}

}  // namespace
}  // namespace zk::sim::crater_test
