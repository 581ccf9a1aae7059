// The shared fixture of the computer player's world tests: terrains drawn from a predicate, solid
// footprints, and the doubles of the holder constraints and of the weapon evaluation.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "zk/ai/world.h"
#include "zk/engine/cpu_step.h"
#include "zk/masks/footprints.h"
#include "zk/sim/contact_registry.h"
#include "zk/sim/cpu_navigation.h"
#include "zk/terrain/bit_plane.h"
#include "zk/terrain_source/terrain_source.h"

namespace zk::ai::test_support {

constexpr std::int32_t fx(std::int32_t pixels) {
  return pixels * 65536;
}

// A terrain of `width` x `height` whose pixel (x, y) is solid when `solid(x, y)`.
inline terrain_source::TerrainSource make_terrain(std::uint16_t width, std::uint16_t height,
                                                  const std::function<bool(int, int)>& solid) {
  const terrain::PlaneLayout layout = *terrain::monochrome_plane_layout(width, height);
  std::vector<std::uint8_t> bytes(layout.valid_len);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      if (solid(x, y))
        bytes[static_cast<std::size_t>(y) * layout.stride + x / 8] |=
            static_cast<std::uint8_t>(1u << (x % 8));
    }
  }
  return *terrain_source::TerrainSource::from_plane(std::move(bytes), layout);
}

// A terrain whose only solid pixels are `points`.
inline terrain_source::TerrainSource sparse_terrain(std::uint16_t width, std::uint16_t height,
                                                    std::initializer_list<std::pair<int, int>> points) {
  const terrain::PlaneLayout layout = *terrain::monochrome_plane_layout(width, height);
  std::vector<std::uint8_t> bytes(layout.valid_len);
  for (const auto& [x, y] : points) {
    bytes[static_cast<std::size_t>(y) * layout.stride + x / 8] |= static_cast<std::uint8_t>(1u << (x % 8));
  }
  return *terrain_source::TerrainSource::from_plane(std::move(bytes), layout);
}

inline masks::OwnedFootprint solid_footprint(std::uint16_t width, std::uint16_t height, std::int32_t ox,
                                             std::int32_t oy) {
  masks::OwnedFootprint f = *masks::new_mask_plane(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) f.set_pixel(x, y);
  }
  f.offset_x = ox;
  f.offset_y = oy;
  return f;
}

// The match footprints of the tests: a 3 x 3 tumbet centred on its position, a 5 x 5 projectile
// footprint for mines and objects, and (unless left out) the world-object pair.
inline masks::MatchFootprints make_footprints(bool world_objects = true) {
  masks::MatchFootprints f;
  f.tumbet = solid_footprint(3, 3, -1, -1);
  f.projectile = solid_footprint(5, 5, -2, -2);
  if (world_objects)
    f.world_objects = std::array{solid_footprint(5, 5, -2, -2), solid_footprint(7, 7, -3, -3)};
  return f;
}

// The holder constraints of the match are built by the world-object layer; the tests count the
// builds per category set and hand back one mine of category 13 at (50, 50) covering 5 x 5 pixels.
class CountingHolders final : public engine::HolderConstraints {
 public:
  explicit CountingHolders(const masks::OwnedFootprint& body, const masks::OwnedFootprint& query)
      : body_(masks::owned_footprint_view(body)), query_(masks::owned_footprint_view(query)) {}
  [[nodiscard]] std::expected<sim::ContactRegistry, base::TextError> build_holder_constraints(
      const terrain_source::TerrainLayoutView&, std::span<const std::uint8_t>, std::uint32_t own_identity,
      std::uint32_t selected) const override {
    ++builds[selected];
    if (failure) return std::unexpected(base::TextError(*failure));
    sim::ContactRegistry r;
    r.bodies.push_back(sim::ContactBody{77, fx(50), fx(50), true});
    r.shapes.push_back(sim::ContactShape::at(body_, -2, -2));
    r.categories[13].push_back(0u);
    r.query_mask = sim::BodyMask::of(query_);
    r.self_identity = own_identity;
    r.category_mask = selected;
    return r;
  }
  mutable std::map<std::uint32_t, int> builds;
  std::optional<std::string> failure;

 private:
  terrain::FootprintView body_;
  terrain::FootprintView query_;
};

// The weapon evaluation belongs to the planner; the double records the call and may ask the world
// a pixel question that fails.
class RecordingEvaluator final : public CpuTurnEvaluator {
 public:
  [[nodiscard]] std::expected<engine::CpuEvaluation, base::TextError> evaluate_cpu_turn(
      AiWorld& world, std::uint8_t weapon, std::uint8_t, std::uint8_t, sim::EngineRandom,
      sim::EngineRandom& word, sim::NavigationRecord&) override {
    ++calls;
    word.draw();
    if (probe) (void)world.ai_world_pixel(probe->first, probe->second);
    engine::CpuEvaluation e;
    e.weapon = weapon;
    e.kind = 1;
    return e;
  }
  int calls = 0;
  std::optional<std::pair<std::int32_t, std::int32_t>> probe;
};

constexpr std::uint32_t kDefaultSet = (1u << 9) | (1u << 13) | (1u << 14) | (1u << 20) | (1u << 23);

// The world view of a match whose acting tumbet (team 1, member 1) stands at (10, 10).
inline engine::CpuWorldView acting_view(const terrain_source::TerrainSource& terrain) {
  engine::CpuWorldView view;
  view.layout = terrain_source::terrain_layout_view(terrain);
  view.owner = engine::CpuOwner{1, 1};
  view.owner_x = fx(10);
  view.owner_y = fx(10);
  view.water_level = terrain.layout().height;
  view.fall_limit = 100;
  view.tumbets.push_back(
      engine::CpuTumbetView{.x = fx(10), .y = fx(10), .health = 100, .team = 1, .member = 1, .acting = 1});
  view.targets.push_back(engine::CpuTargetView{
      .x = fx(10), .y = fx(10), .health = 100, .kind = engine::kCpuTargetTumbet, .acting = 1});
  return view;
}

struct Fixture {
  terrain_source::TerrainSource terrain;
  masks::MatchFootprints footprints;
  masks::MatchHolderFootprints holder_footprints{footprints};
  masks::OwnedFootprint contact_body = solid_footprint(5, 5, 0, 0);
  masks::OwnedFootprint contact_query = solid_footprint(1, 1, 0, 0);
  CountingHolders holders{contact_body, contact_query};
  RecordingEvaluator evaluator;
  engine::CpuWorldView view;
  AiWorldSettings settings;

  explicit Fixture(terrain_source::TerrainSource t, masks::MatchFootprints f = make_footprints())
      : terrain(std::move(t)), footprints(std::move(f)) {
    view = acting_view(terrain);
    settings.obstacle_categories = kDefaultSet;
    settings.own_identity = 48;
    settings.weapon_counts[kTeleportWeapon] = 1;
  }
  void add_target(std::uint8_t kind, std::int32_t x, std::int32_t y) {
    view.targets.push_back(engine::CpuTargetView{.x = fx(x), .y = fx(y), .kind = kind});
  }
  [[nodiscard]] AiWorldServices services() { return {terrain, holder_footprints, holders, evaluator}; }
  [[nodiscard]] std::unique_ptr<AiWorld> world() {
    return std::make_unique<AiWorld>(view, services(), settings);
  }
};

inline terrain_source::TerrainSource empty_terrain(std::uint16_t w = 128, std::uint16_t h = 128) {
  return make_terrain(w, h, [](int, int) { return false; });
}

}  // namespace zk::ai::test_support
