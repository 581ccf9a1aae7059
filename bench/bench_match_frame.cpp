// The CPU side of one frame of a running match view: present_match_frame with the production frame
// services over a prepared match of six teams of three tumbets and 200 oil drums, in a 1280 x 720
// page, with the atlas of the fixture's sprites. The goal is at most 2 ms per frame.
#include <benchmark/benchmark.h>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "../zk-client/hotseat_match/runtime/presentation/tests/atlas_test_support.h"
#include "zk/assets/asset_store.h"
#include "zk/engine/identity_registry.h"
#include "zk/engine/match_engine.h"
#include "zk/engine/observation.h"
#include "zk/engine/projectile_record.h"
#include "zk/formats/spr_decode.h"
#include "zk/match_testkit/prepared_match_builder.h"
#include "zk/preparation_reads/preparation_reads.h"
#include "zk/presentation/atlas_palette.h"
#include "zk/presentation/match_frame.h"
#include "zk/presentation/match_presentation.h"
#include "zk/presentation/match_view_services.h"
#include "zk/presentation/world_entity_sprites.h"
#include "zk/resources/match_resources.h"
#include "zk/terrain_source/terrain_source.h"
#include "zk/testkit/game_folder.h"
#include "zk/ui/paint.h"
#include "zk/ui_testkit/harness.h"

namespace bench_match_frame {
namespace {

using namespace zk;

// Used twice: to fetch the sprite's bytes from the fixture and to label them as an atlas source.
// Both uses must agree for the atlas to hold the drum under this number.
constexpr std::uint32_t kBenchOilDrumSprite = 452;
constexpr std::size_t kBenchWorldObjects = 200;

// Places the oil drums across the world as world objects of the draw tree; false when one could not
// be placed.
bool place_oil_drums(engine::MatchEngine& engine, std::size_t count) {
  for (std::size_t k = 0; k < count; ++k) {
    // Slots come from the engine's own projectile table, so the number of drums is limited by what
    // is still free there.
    const std::optional<std::size_t> index = engine::take_projectile_slot(engine.projectile);
    if (!index) return false;
    // Serials run from 9000 to 9199 for 200 drums. The same value goes into the identity and into
    // the record's order, so that the two match.
    const std::uint64_t serial = 9000 + k;
    const auto identity = engine::PhysicalIdentity::world_object(static_cast<std::uint16_t>(*index), serial);
    // A refused identity ends the placing at once. Drums placed earlier stay in the engine, so the
    // caller gives up instead of measuring a smaller crowd.
    if (!engine::register_physical_identity(engine.common_registry, identity)) return false;
    engine::ProjectileRecord& record = engine.projectile[*index];
    record.body.contact.present = 0;
    // Positions are 16.16 fixed point, hence the shift. The remainder keeps x between 40 and 1879:
    // drum 18 stands at 1786, and drum 19 wraps round to 43 (19 * 97 = 1843, less 1840). In the
    // same way y stays between 100 and 599.
    record.body.x = static_cast<std::int32_t>(40 + (k * 97) % 1840) << 16;
    record.body.y = static_cast<std::int32_t>(100 + (k * 31) % 500) << 16;
    record.world.present = static_cast<std::int32_t>(engine::WorldKind::kOilDrum);
    record.order = serial;
    // The draw list takes the identity, not the record, so the record is filled in and registered
    // before it is listed.
    engine.draw_tasks.world.push_back(identity);
  }
  return true;
}

void BM_PresentMatchFrame(benchmark::State& state) {
  auto prepared = match_testkit::build_prepared_match(match_testkit::even_recipe(6, 3));
  if (!prepared) {
    state.SkipWithError(prepared.error().c_str());
    return;
  }
  const std::unique_ptr<engine::MatchEngine> engine = engine::build_match_engine(*std::move(prepared));
  // Puts the first member of team 1 in an active turn, so that the frame shows a match in play.
  // The engine is never stepped afterwards, so every frame paints the same state.
  engine->turn.owner_present = 1;
  engine->turn.owner_team = 1;
  engine->turn.owner_member = 1;
  engine->turn.phase = sim::TurnPhase::Active;
  if (!place_oil_drums(*engine, kBenchWorldObjects)) {
    state.SkipWithError("The oil drums could not be placed.");
    return;
  }

  auto resources = presentation::test::load_atlas_fixture_resources();
  if (!resources) {
    state.SkipWithError(resources.error().message().c_str());
    return;
  }
  const std::vector<std::uint8_t> drum = testkit::fixture_sprite(kBenchOilDrumSprite);
  presentation::AtlasSources sources = presentation::atlas_sources_from(*resources);
  // The drum borrows the profile of the first fixture sprite, so the fixture must supply at least
  // one. The profile is read before push_back can move the vector's elements.
  sources.sprites.push_back(
      presentation::AtlasSpriteSource{drum, kBenchOilDrumSprite, sources.sprites.front().profile});
  const presentation::test::PreviewRendererDouble renderer;
  auto atlas = presentation::build_match_sprite_atlas(sources, renderer);
  if (!atlas) {
    state.SkipWithError(atlas.error().message().c_str());
    return;
  }

  const terrain_source::TerrainLayoutView terrain = terrain_source::terrain_layout_view(engine->terrain);
  // Four bytes per pixel, all 180. Widening to size_t first keeps the product from overflowing 32
  // bits; a 1,920 x 696 terrain would take 5,345,280 bytes.
  const std::vector<std::uint8_t> rgba(std::size_t{terrain.width} * terrain.height * 4, 180);
  presentation::MatchPresentationSources presentation_sources;
  presentation_sources.drowning_provider_prepared = true;
  // This is a plain pointer into the local atlas, which therefore has to stay alive and unmoved
  // while it is in use.
  presentation_sources.retained_atlas = &atlas->sprites;
  presentation_sources.terrain.rgba = rgba;
  presentation_sources.terrain.width = terrain.width;
  presentation_sources.terrain.height = terrain.height;
  auto built = presentation::build_match_presentation(presentation_sources);
  if (!built) {
    state.SkipWithError(built.error().message().c_str());
    return;
  }
  // One presentation serves all frames, so what the first frame prepares is still there for the
  // measured ones.
  presentation::MatchPresentation view = *std::move(built);

  const presentation::WorldEntityExtras extras;
  presentation::MatchViewServices services(*engine, extras);
  // Empty until the page function has run, which lets the check after the first frame tell a page
  // that never ran from one that failed.
  std::optional<std::expected<presentation::ChosenTarget, base::TextError>> result;
  ui_testkit::UiHarness harness(
      [&](ui::Ui& ui) {
        // The facts and the status are gathered from the engine again in every frame, so their
        // cost is part of the measurement.
        const presentation::MatchFrameEngine facts = presentation::match_frame_engine(*engine);
        result = presentation::present_match_frame(view, ui, facts, engine::observe_match_status(*engine),
                                                   true, services);
      },
      ui::Vec2{1280.0F, 720.0F});

  // The first frame creates the textures; the frames measured only paint.
  harness.frame();
  if (!result || !*result) {
    state.SkipWithError(result ? result->error().message().c_str() : "No frame was presented.");
    return;
  }
  for (auto _ : state) {
    const ui::FrameOutput& output = harness.frame();
    benchmark::DoNotOptimize(output.shapes.data());
  }
  // Each frame replaces the result, so this looks at the last one only. The optional is known to
  // be filled, since the first frame was checked above.
  if (!*result) state.SkipWithError(result->error().message().c_str());
  // The number of shapes in the last frame shows how much was painted; a sudden drop would explain
  // a faster time.
  state.counters["shapes"] = static_cast<double>(harness.output().shapes.size());
}
BENCHMARK(BM_PresentMatchFrame)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace bench_match_frame
