// The island world of the diorama: the island shaped by a sum of sine waves, the tumbets' ticks,
// the debris, the effects and the blasts. Everything here runs on the UI thread and draws only from
// the shown scene's running generator.
#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <string_view>

#include "zk/diorama_scene/diorama_scene.h"

namespace zk::diorama_scene {

namespace {

// Least slope that tilts a level pose. Over six columns, a drop of one row (0.167) leaves the pose
// level, while two rows (0.333) tilt it.
constexpr double kSlopeThreshold = 0.329986572265625;
// The idle branch of dw_tick_tumbet picks from this table with a literal 10, so a change of size
// must be made there too.
constexpr std::array<std::string_view, 10> kIdleAnimations = {
    "idle-breathe",   "blink",       "blink-2",   "idle-lazy", "idle-scratch",
    "idle-moustache", "idle-glance", "look-over", "look-up",   "idle-peek"};

// Does no bounds check: callers must pass a column and row inside the island. Alpha alone decides
// what is solid, so grass and objects carry tumbets as soil does.
[[nodiscard]] bool dw_opaque(const DioramaIsland& island, std::int64_t column, std::int64_t row) {
  const std::size_t i = (static_cast<std::size_t>(row) * island.width + static_cast<std::size_t>(column)) * 4;
  return island.pixels[i + 3] != 0;
}

// The first opaque row of the island column below `from_row`, or H + 50.
[[nodiscard]] double dw_ground(const DioramaIsland& island, double x, double from) {
  const auto column = static_cast<std::int64_t>(std::floor(x - island.left + 0.5));
  const double none = static_cast<double>(island.height) + 50.0;
  if (column < 0 || column >= static_cast<std::int64_t>(island.width)) return none;
  // The search starts 6 rows above `from`, so rising ground is found. Inside a wall the start row
  // itself is returned: from 99 gives row 93, a rise too big for the 4-row step limits of the
  // callers.
  for (auto row = std::max<std::int64_t>(static_cast<std::int64_t>(std::floor(from - 6.0 + 0.5)), 0);
       row < static_cast<std::int64_t>(island.height); ++row) {
    if (dw_opaque(island, column, row)) return static_cast<double>(row);
  }
  return none;
}

// Takes six draws when scattered and five when not, because a particle entering from the top has a
// fixed y of -20. Reordering the draws changes everything drawn later from the same generator.
void dw_spawn_debris(DioramaDebris& particle, Mulberry32& random, double width, double height,
                     bool scattered) {
  particle.x = width * random.next();
  particle.y = scattered ? height * random.next() : -20.0;
  particle.drift = (random.next() - 0.3) * 0.4;
  particle.fall = random.next() * 0.4 + 0.25;
  particle.phase = static_cast<std::uint32_t>(std::floor(random.next() * 128.0));
  particle.depth = random.next() * 0.6 + 0.4;
}

// Null when there is no catalogue or it lacks the name. The pointer refers into the catalogue and
// is good only while that entry lives.
[[nodiscard]] const menu_sprites::MenuSpriteAtlas* dw_animation(const DioramaScene& scene,
                                                                std::string_view name) {
  if (!scene.catalogue) return nullptr;
  const auto found = scene.catalogue->creatures.find(name);
  return found == scene.catalogue->creatures.end() ? nullptr : &found->second;
}

void dw_start(DioramaTumbet& tumbet, std::string_view animation, std::int64_t t) {
  tumbet.animation = std::string(animation);
  tumbet.animation_start = t;
}

// The slope under a grounded tumbet, positive when the ground falls away ahead.
[[nodiscard]] double dw_slope(const DioramaIsland& island, const DioramaTumbet& tumbet) {
  const double water = island.water_line;
  // Walks up to three columns one way, each probe starting from the last height, and stops at a
  // step over 4 rows or near the water. `kept` counts the columns passed, so a cliff doesn't
  // distort the slope.
  auto chain = [&](double direction, int& kept) {
    double previous = tumbet.y;
    kept = 0;
    for (int i = 1; i <= 3; ++i) {
      const double probe = diorama_standing_height(island, tumbet.x + direction * i, previous);
      if (std::abs(probe - previous) > 4.0 || probe >= water - 4.0) break;
      previous = probe;
      ++kept;
    }
    return previous;
  };
  int behind_kept = 0;
  int ahead_kept = 0;
  const double behind = chain(-1.0, behind_kept);
  const double ahead = chain(1.0, ahead_kept);
  // With both sides blocked there is no run to divide by, so the ground counts as level.
  if (behind_kept + ahead_kept == 0) return 0.0;
  // Rows grow downwards: 97 three columns behind and 103 three ahead give 6 / 6 = 1, a descent for
  // a tumbet facing right.
  const double slope = (ahead - behind) / (ahead_kept + behind_kept);
  return tumbet.facing_right ? slope : -slope;
}

// One tick of one tumbet: either it flies and returns early, or it is snapped to the ground,
// walks, perhaps picks a new action and updates its slope pose. Decisions are thus made only on
// the ground.
void dw_tick_tumbet(DioramaScene& scene, DioramaShown& shown, DioramaTumbet& tumbet) {
  const DioramaIsland& island = shown.island;
  const auto t = static_cast<std::int64_t>(scene.tick_count);
  const double td = static_cast<double>(t);
  const double water = island.water_line;
  // Ground is looked up again each tick, so a tumbet starts to fall once a blast has removed the
  // land under it. In flight this is the height at the column before the move.
  double g = diorama_standing_height(island, tumbet.x, tumbet.y);
  // A tumbet still falling counts as airborne too: one that comes down within a row of the ground
  // (the end of every jump on level ground) lands instead of standing on with its fall speed.
  if (tumbet.vy < 0.0 || tumbet.vy > 0.0 || tumbet.y < g - 1.0) {
    tumbet.vy = std::min(tumbet.vy + 0.12, 4.0);
    tumbet.y += tumbet.vy;
    tumbet.x += tumbet.vx;
    if (tumbet.vy > 0.0 && g <= tumbet.y) {
      tumbet.y = g;
      dw_start(tumbet, "land", t);
      // Holds the landing animation for 12 ticks. It also replaces the overdue decision time that
      // a jump leaves behind.
      tumbet.next_decision = td + 12.0;
      tumbet.vx = 0.0;
      tumbet.vy = 0.0;
      // Touching down more than 10 rows below the water line counts as drowned. run_diorama_tick
      // removes such tumbets after the loop.
      tumbet.in_water = tumbet.in_water || g > water + 10.0;
    } else {
      if (tumbet.y > water + 10.0) tumbet.in_water = true;
      // The name check keeps the animation from restarting on each tick of a long fall.
      if (tumbet.vy > 1.5 && tumbet.animation != "fly-down") dw_start(tumbet, "fly-down", t);
    }
    return;
  }
  tumbet.y = g;
  // A walker moves one column every third tick, counted from the start of the walk.
  if (tumbet.animation == "walk" && (t - tumbet.animation_start) % 3 == 0) {
    const double nx = tumbet.x + (tumbet.facing_right ? 1.0 : -1.0);
    const double ng = diorama_standing_height(island, nx, g);
    // A step up or down of more than 4 rows, or ground near the water, turns the tumbet round
    // without moving it. Columns off the island fail too, as their height is H + 49.
    if (std::abs(ng - g) <= 4.0 && ng < water - 4.0) {
      tumbet.x = nx;
      tumbet.y = g = ng;
    } else {
      tumbet.facing_right = !tumbet.facing_right;
    }
  }
  if (tumbet.next_decision <= td) {
    // The split is 25% walk, 7% jump and 68% idle. Walking takes one further draw, jumping none
    // and idling three.
    const double r = shown.running.next();
    if (r < 0.25) {
      const double q = shown.running.next();
      tumbet.next_decision = td + 60.0 + q * 160.0;
      dw_start(tumbet, "walk", t);
    } else if (r < 0.32) {
      dw_start(tumbet, "jump", t);
      // The negative speed makes the next tick treat the tumbet as airborne. At 0.12 gravity it
      // rises for about 20 ticks, some 23 rows, before falling back.
      tumbet.vy = -2.4;
      tumbet.y = g - 1.0;
      tumbet.vx = tumbet.facing_right ? 0.6 : -0.6;
    } else {
      const double q = shown.running.next();
      const std::string_view idle = kIdleAnimations[static_cast<std::size_t>(std::floor(q * 10.0)) % 10];
      const menu_sprites::MenuSpriteAtlas* sprite = dw_animation(scene, idle);
      // Stands in for the animation length when the catalogue has no such sprite.
      double length = 40.0;
      if (sprite != nullptr)
        length = static_cast<double>(sprite->frames.size()) * (sprite->alternate ? 2.0 : 1.0);
      const double q2 = shown.running.next();
      // Ten alternating frames count as 20, so that idle lasts between 60 and 180 ticks.
      tumbet.next_decision = td + 40.0 + length + q2 * 120.0;
      const double q3 = shown.running.next();
      if (q3 < 0.3) tumbet.facing_right = !tumbet.facing_right;
      dw_start(tumbet, idle, t);
    }
  }
  tumbet.slope_pose = diorama_slope_pose(tumbet.slope_pose, dw_slope(island, tumbet));
}

}  // namespace

// Keeps a tilt until the slope reaches zero or changes sign, so the pose doesn't flicker near the
// threshold. From pose 0, slopes 0.4, 0.1, -0.4, -0.4 give 1, 1, 0, -1: a reversal passes through
// level.
std::int8_t diorama_slope_pose(std::int8_t pose, double slope) {
  if (pose == 0) {
    if (slope < -kSlopeThreshold) return -1;
    if (slope > kSlopeThreshold) return 1;
    return 0;
  }
  if (pose > 0) return slope > 0.0 ? std::int8_t{1} : std::int8_t{0};
  return slope < 0.0 ? std::int8_t{-1} : std::int8_t{0};
}

// About one tumbet per 110 columns, from 4 to 8. A width of 600 gives 5.95, floored to 5.
std::uint32_t diorama_tumbet_count(std::uint32_t width) {
  return static_cast<std::uint32_t>(std::clamp(std::floor(width / 110.0 + 0.5), 4.0, 8.0));
}

// Feet rest on the row above the ground. Without ground the result is H + 49, which lies below the
// water line and so fails the callers' water tests.
double diorama_standing_height(const DioramaIsland& island, double x, double from) {
  return dw_ground(island, x, from) - 1.0;
}

// Order matters: objects fill only what soil and grass left transparent, and tumbets need the
// finished pixels to stand on. The running generator serves objects, then tumbets, then debris. A
// rebuild redraws the land, so blast holes vanish.
void build_diorama_island(DioramaScene& scene) {
  if (!scene.shown) return;
  DioramaShown& shown = *scene.shown;
  const auto [grid_w, grid_h] = scene.grid_size;
  const double big_w = grid_w;
  const double big_h = grid_h;
  DioramaIsland& island = shown.island;
  const auto w = static_cast<std::uint32_t>(std::max(std::floor(0.9 * big_w + 0.5), 1.0));
  island.width = w;
  island.height = grid_h;
  island.left = static_cast<std::int32_t>(std::floor((big_w - w) * 0.5 + 0.5));
  island.water_line = static_cast<std::int32_t>(std::floor(0.8 * big_h + 0.5));
  island.pixels.assign(std::size_t{w} * grid_h * 4, 0);

  // The outline.
  std::array<double, 9> v{};
  // These come from the seed and not from the running generator, so the same seed and grid size
  // give the same outline however long the scene has run.
  for (std::uint32_t k = 0; k < 9; ++k) v[k] = mulberry32_value(shown.seed, k + 1);
  const double amplitude = 0.11 * big_h;
  const std::array<double, 4> amplitudes = {amplitude, 0.5 * amplitude, amplitude / 3.0, 0.25 * amplitude};
  std::array<double, 4> frequency{};
  std::array<double, 4> phase{};
  for (std::size_t j = 0; j < 4; ++j) {
    // Wave j makes (j + 1) times 0.6 to 2.0 cycles across the island, so later waves are finer as
    // well as lower.
    frequency[j] = static_cast<double>(j + 1) * (v[2 * j] * 1.4 + 0.6) * 2.0 * std::numbers::pi / w;
    phase[j] = v[2 * j + 1] * 2.0 * std::numbers::pi;
  }
  const bool notch = v[8] < 0.5;
  std::vector<double> surface(w);
  for (std::uint32_t x = 0; x < w; ++x) {
    const double u = static_cast<double>(x) / w;
    // A hump that is 0 in the outer 4% on each side and 1 in the middle. It scales the waves too,
    // so both ends settle at 0.95 H, under water.
    double e = std::sin(std::numbers::pi * std::clamp((u - 0.04) / 0.92, 0.0, 1.0));
    if (notch) {
      const double z = (u - 0.52) / 0.05;
      // Cuts the hump to 15% around u = 0.52. For H = 200 the surface there is near row 175, below
      // the water line at 160, which splits the land in two.
      e *= 1.0 - 0.85 * std::exp(-(z * z));
    }
    double waves = 0.0;
    for (std::size_t j = 0; j < 4; ++j) waves += amplitudes[j] * std::sin(frequency[j] * x + phase[j]);
    surface[x] = 0.95 * big_h - 0.5 * big_h * e + e * waves;
  }

  auto pixel = [&](std::uint32_t x, std::uint32_t y) {
    return island.pixels.data() + (std::size_t{y} * w + x) * 4;
  };
  // Soil.
  const theme::ThemePicture& soil = shown.assets.soil;
  if (soil.width > 0 && soil.height > 0 && soil.rgba.size() >= std::size_t{soil.width} * soil.height * 4) {
    for (std::uint32_t x = 0; x < w; ++x) {
      // Averaging with the right-hand neighbour softens steps: surfaces 90 and 91 give 90, the
      // first soil row. The last column uses itself as neighbour.
      const double edge = (surface[x] + surface[std::min(x + 1, w - 1)]) * 0.5 - 0.5;
      const auto top = static_cast<std::int64_t>(std::clamp(std::ceil(edge), 0.0, big_h));
      for (auto y = static_cast<std::uint32_t>(top); y < grid_h; ++y) {
        const std::uint8_t* from =
            soil.rgba.data() + (std::size_t{y % soil.height} * soil.width + x % soil.width) * 4;
        std::copy(from, from + 4, pixel(x, y));
      }
    }
  }
  // Grass.
  if (const auto& grass = shown.assets.grass;
      grass && grass->width > 0 && grass->height > 0 &&
      grass->rgba.size() >= std::size_t{grass->width} * grass->height * 4) {
    const std::uint32_t columns = std::min<std::uint32_t>(grass->width, 64);
    for (std::uint32_t x = 0; x < w; ++x) {
      if (surface[x] > big_h) continue;
      // Grass begins 3 rows above the surface and overwrites soil wherever its own pixel isn't
      // fully transparent.
      const auto y0 = static_cast<std::int64_t>(std::floor(surface[x] - 3.0 + 0.5));
      for (std::uint32_t k = 0; k < grass->height; ++k) {
        const std::int64_t y = y0 + k;
        if (y < 0 || y >= static_cast<std::int64_t>(grid_h)) continue;
        const std::uint8_t* from = grass->rgba.data() + (std::size_t{k} * grass->width + x % columns) * 4;
        if (from[3] != 0) std::copy(from, from + 4, pixel(x, static_cast<std::uint32_t>(y)));
      }
    }
  }
  // Objects, standing behind the land.
  const std::size_t picks = shown.picks.size();
  for (std::size_t i = 0; i < picks; ++i) {
    // Drawn before any skip, so each pick costs one draw and the later tumbets don't shift when a
    // picture is missing or its spot is under water.
    const double r = shown.running.next();
    if (shown.picks[i] >= shown.assets.objects.size()) continue;
    const theme::ThemePicture& object = shown.assets.objects[shown.picks[i]];
    // Spreads the picks over the middle 70% with up to 15 columns of jitter. Three picks on width
    // 300 centre on 80, 150 and 220.
    const double spot =
        ((static_cast<double>(i) + 0.5) / static_cast<double>(picks) * 0.7 + 0.15) * w + (r - 0.5) * 30.0;
    const auto x = static_cast<std::uint32_t>(std::clamp(std::floor(spot), 0.0, static_cast<double>(w - 1)));
    if (surface[x] > 0.8 * big_h) continue;
    if (object.rgba.size() < std::size_t{object.width} * object.height * 4) continue;
    const auto left = static_cast<std::int64_t>(std::floor(x - object.width * 0.5 + 0.5));
    // Sinks the lowest 8 rows below the surface, where the land hides them.
    const auto top = static_cast<std::int64_t>(std::floor(surface[x] - object.height + 8.0 + 0.5));
    for (std::uint32_t oy = 0; oy < object.height; ++oy) {
      const std::int64_t y = top + oy;
      if (y < 0 || y >= static_cast<std::int64_t>(grid_h)) continue;
      for (std::uint32_t ox = 0; ox < object.width; ++ox) {
        const std::int64_t column = left + ox;
        if (column < 0 || column >= static_cast<std::int64_t>(w)) continue;
        const std::uint8_t* from = object.rgba.data() + (std::size_t{oy} * object.width + ox) * 4;
        std::uint8_t* to = pixel(static_cast<std::uint32_t>(column), static_cast<std::uint32_t>(y));
        if (from[3] != 0 && to[3] == 0) std::copy(from, from + 4, to);
      }
    }
  }
  island.changed = true;

  // Tumbets.
  shown.tumbets.clear();
  const std::uint32_t count = diorama_tumbet_count(grid_w);
  for (std::uint32_t m = 0; m < count; ++m) {
    const double a = shown.running.next();
    const double b = shown.running.next();
    const double c = shown.running.next();
    const double d = shown.running.next();
    DioramaTumbet tumbet;
    // Each tumbet has its own slot and uses 60% of it, so starting places never overlap. With four
    // on width 270, the first stands 32 to 63 columns in and the second starts from about 84.
    tumbet.x = ((a * 0.6 + m) / count * 0.76 + 0.12) * w + island.left;
    tumbet.y = diorama_standing_height(island, tumbet.x, 0.0);  // from the top row
    tumbet.facing_right = b < 0.5;
    // Random starts of 0 to 99, and first decisions at ticks 100 to 399, keep the tumbets out of
    // step.
    dw_start(tumbet, "idle-breathe", static_cast<std::int64_t>(std::floor(c * 100.0)));
    tumbet.next_decision = std::floor(d * 300.0) + 100.0;
    shown.tumbets.push_back(std::move(tumbet));
  }
  // Drops those placed near or under the water, including those whose column has no ground. Doing
  // it after the loop keeps the number of draws fixed by the count.
  std::erase_if(shown.tumbets,
                [&](const DioramaTumbet& tumbet) { return tumbet.y >= island.water_line - 4.0; });

  // Debris.
  shown.debris.assign(24, DioramaDebris{});
  for (DioramaDebris& particle : shown.debris) dw_spawn_debris(particle, shown.running, big_w, big_h, true);
}

// Advances the clock even before an island is built, then moves tumbets, debris and effects in
// that order. The first two share the running generator, so swapping them changes the outcome.
void run_diorama_tick(DioramaScene& scene) {
  if (!scene.shown) return;
  DioramaShown& shown = *scene.shown;
  ++scene.tick_count;
  const auto t = static_cast<std::int64_t>(scene.tick_count);
  if (shown.island.width == 0) return;
  for (DioramaTumbet& tumbet : shown.tumbets) dw_tick_tumbet(scene, shown, tumbet);
  std::erase_if(shown.tumbets, [](const DioramaTumbet& tumbet) { return tumbet.in_water; });
  const double water = shown.island.water_line;
  for (DioramaDebris& particle : shown.debris) {
    // Sways with a period of about 251 ticks, and the phase shifts each particle by 7 ticks per
    // unit.
    particle.x += 0.15 * std::sin((7.0 * particle.phase + static_cast<double>(t)) / 40.0) + particle.drift;
    particle.y += particle.fall * particle.depth;
    if (particle.y > water)
      dw_spawn_debris(particle, shown.running, scene.grid_size[0], scene.grid_size[1], false);
  }
  // Each frame shows for two ticks, so 8 frames last 16. An effect that starts in the future has a
  // negative age and is kept; one the catalogue doesn't know is dropped.
  std::erase_if(shown.effects, [&](const DioramaEffect& effect) {
    if (!scene.catalogue) return true;
    const auto found = scene.catalogue->effects.find(effect.animation);
    if (found == scene.catalogue->effects.end()) return true;
    return t - effect.start >= 2 * static_cast<std::int64_t>(found->second.frames.size());
  });
}

void blast_diorama(DioramaScene& scene, double x, double y, float radius) {
  if (!scene.shown || !scene.placement || scene.grid_size[0] == 0 || scene.shown->island.width == 0) return;
  // Converting a NaN or infinite value to an integer below would be undefined behaviour.
  if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(radius)) return;
  DioramaShown& shown = *scene.shown;
  DioramaIsland& island = shown.island;
  const double c = scene.placement->cell;
  // Turns the position into grid cells, then undoes the whole-cell parallax shift. With cell 4, an
  // offset of 400 and parallax 0.5, that is 100 + 3 = 103. The radius is already in cells.
  const double cx = (x - scene.placement->rect.min.x) / c - std::floor(-6.0 * scene.parallax[0] + 0.5);
  const double cy = (y - scene.placement->rect.min.y) / c - std::floor(-4.0 * scene.parallax[1] + 0.5);
  const double column = cx - island.left;
  const double r = radius;
  const double outer = r + 2.5;
  const auto row_first = std::max<std::int64_t>(static_cast<std::int64_t>(std::floor(cy - outer)), 0);
  const auto row_last = std::min<std::int64_t>(static_cast<std::int64_t>(std::ceil(cy + outer)),
                                               std::int64_t{island.height} - 1);
  const auto col_first = std::max<std::int64_t>(static_cast<std::int64_t>(std::floor(column - outer)), 0);
  const auto col_last = std::min<std::int64_t>(static_cast<std::int64_t>(std::ceil(column + outer)),
                                               std::int64_t{island.width} - 1);
  for (std::int64_t row = row_first; row <= row_last; ++row) {
    for (std::int64_t col = col_first; col <= col_last; ++col) {
      std::uint8_t* p = island.pixels.data() +
                        (static_cast<std::size_t>(row) * island.width + static_cast<std::size_t>(col)) * 4;
      if (p[3] == 0) continue;
      const double d =
          std::hypot(static_cast<double>(col) + 0.5 - column, static_cast<double>(row) + 0.5 - cy);
      if (d <= r) {
        // Clearing alpha removes the ground as well as the picture, since dw_opaque reads the same
        // pixels.
        std::fill(p, p + 4, std::uint8_t{0});
      } else if (d <= outer) {
        // Chars a ring 2.5 cells wide around the hole: 200 becomes 130, and overlapping blasts
        // darken it further. Alpha stays, so the ring still bears weight.
        for (int k = 0; k < 3; ++k)
          p[k] = static_cast<std::uint8_t>(std::clamp(std::round(p[k] * 0.65), 0.0, 255.0));
      }
    }
  }
  island.changed = true;
  const auto t = static_cast<std::int64_t>(scene.tick_count);
  shown.effects.push_back(DioramaEffect{r > 26.0 ? "explosion-75" : "explosion-50", cx, cy, t});
  // Smoke starts 4 ticks after the explosion and 6 rows higher.
  shown.effects.push_back(DioramaEffect{"smoke-dark-50", cx, cy - 6.0, t + 4});
  for (DioramaTumbet& tumbet : shown.tumbets) {
    const double d = std::hypot(tumbet.x - cx, tumbet.y - 12.0 - cy);
    // Also skips every tumbet when the radius is zero or negative, which keeps the divisions below
    // away from zero.
    if (d >= 2.2 * r) continue;
    // The throw weakens with distance: upward speed goes from 2.8 at the centre to 0.6 at the
    // edge, sideways from 1.4 to 0.3. The latter stays positive, so the sign flip below sends
    // tumbets away from the blast.
    tumbet.vy = -2.2 * (1.0 - d / (2.2 * r)) - 0.6;
    tumbet.vx = 1.4 - d / (2.0 * r);
    if (tumbet.x < cx) tumbet.vx = -tumbet.vx;
    tumbet.y -= 2.0;
    dw_start(tumbet, "fly-down", t);
  }
  // A radius of 30 gives strength 1, and from 60 on it stays at 2.
  scene.impacts.push_back(std::clamp(radius / 30.0F, 0.0F, 2.0F));
}

}  // namespace zk::diorama_scene
