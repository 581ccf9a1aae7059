// Determinism golden of a match whose terrain comes from game data: the test kit's match data
// fixture and a landscape of gentle hills are written to a game folder, the store indexes it and
// reads the landscape whole, and two
// teams of three tumbets prepared on that terrain play 1,500 ticks with the production tick and turn
// services while the tumbet whose turn it is walks both ways and jumps. The engine's digest after the
// script must match the committed value on every system and in every build type.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "production_services.h"
#include "zk/assets/asset_store.h"
#include "zk/assets/asset_stream.h"
#include "zk/engine/command_dispatch.h"
#include "zk/engine/match_command.h"
#include "zk/engine/match_engine.h"
#include "zk/engine/tick.h"
#include "zk/factory/match_start.h"
#include "zk/factory/tick_services.h"
#include "zk/match_testkit/engine_digest.h"
#include "zk/match_testkit/prepared_match_builder.h"
#include "zk/terrain/landscape_terrain.h"
#include "zk/terrain_source/terrain_views.h"
#include "zk/testkit/game_folder.h"
#include "zk/testkit/img_writer.h"
#include "zk/testkit/lnd_writer.h"

namespace zk::factory {
namespace {

constexpr std::uint64_t kStoreMatchDigest = 0x6a7a63f49d5df368ull;
constexpr int kTicks = 1500;
constexpr std::string_view kHills = "Data/Land/Hills.lnd";

// The fixture's landscape container with a terrain plane of hills: solid from a line that rises and
// falls 40 pixels every 200 pixels, from y = 500 down.
std::vector<std::uint8_t> hills_landscape() {
  testkit::LndSpec spec = testkit::full_size_lnd_spec();
  testkit::ImgSpec plane;
  plane.name = "mask";
  plane.eight_bits = false;
  plane.width = 1920;
  plane.height = 696;
  const std::size_t row_bytes = testkit::img_row_bytes_for(plane.width, false);
  plane.pixels.assign(row_bytes * plane.height, 0);
  for (std::size_t x = 0; x < plane.width; ++x) {
    const std::size_t phase = x % 400;
    const std::size_t ground = 500 + (phase < 200 ? phase : 400 - phase) / 5;
    for (std::size_t y = ground; y < plane.height; ++y) {
      plane.pixels[y * row_bytes + x / 8] |= static_cast<std::uint8_t>(1u << (x % 8));
    }
  }
  spec.images[1] = testkit::write_img(plane);
  return testkit::write_lnd(spec);
}

std::optional<std::uint32_t> scripted_input(int tick) {
  if (tick >= 100 && tick < 140) return 1024;  // walk right
  if (tick == 160) return 1029;                // jump
  if (tick >= 300 && tick < 330) return 1023;  // walk left
  return std::nullopt;
}

engine::MatchCommand control(std::uint32_t code, std::uint64_t slot) {
  engine::MatchCommand c =
      engine::MatchCommand::make(static_cast<std::uint8_t>(engine::CommandTag::Control), slot);
  for (std::size_t i = 0; i < 4; ++i) c.bytes[4 + i] = static_cast<std::uint8_t>(code >> (8 * i));
  return c;
}

void play(std::uint64_t& digest, int& inputs) {
  testkit::GameFolder folder;
  folder.add_match_data(testkit::match_data_fixture()).add_file(kHills, hills_landscape());
  const auto store = assets::build_asset_index(folder.root(), assets::standard_asset_source_limits());
  ASSERT_TRUE(store) << store.error().debug_string();
  const auto file = assets::read_asset_file(*store, "data/land/HILLS.LND");
  ASSERT_TRUE(file) << file.error().debug_string();
  const auto landscape = terrain::load_lnd_terrain(file->bytes);
  ASSERT_TRUE(landscape) << landscape.error().message();
  auto terrain = terrain_source::terrain_source_from_landscape(*landscape);
  ASSERT_TRUE(terrain);
  auto prepared = match_testkit::build_prepared_match(match_testkit::even_recipe(2, 3), std::move(*terrain));
  ASSERT_TRUE(prepared.has_value()) << prepared.error();
  std::unique_ptr<engine::MatchEngine> engine = start_match_engine(std::move(*prepared));
  test::ProductionServices production(*engine, test::tumbet_footprints());
  std::uint8_t carry = 0;
  for (int t = 0; t < kTicks; ++t) {
    std::vector<engine::MatchCommand> commands;
    const sim::TurnRecord& turn = engine->turn;
    if (const auto input = scripted_input(t);
        input && turn.owner_present != 0 && turn.owner_team != 0 && turn.owner_member != 0) {
      commands.push_back(control(*input, std::uint64_t{turn.owner_team - 1u} * 8 + (turn.owner_member - 1u)));
      ++inputs;
    }
    auto output = engine::advance_match_tick(*engine, commands, carry, production.services);
    ASSERT_TRUE(output.has_value()) << "tick " << t << ": " << output.error().message();
    carry = output->marks.carry;
  }
  digest = match_testkit::engine_digest(*engine).whole;
}

TEST(StoreMatchGolden, TwoTeamsOnTheFixtureLandscapeReadThroughTheStore) {
  std::uint64_t first = 0;
  int inputs = 0;
  ASSERT_NO_FATAL_FAILURE(play(first, inputs));
  EXPECT_GT(inputs, 50);
  EXPECT_EQ(first, kStoreMatchDigest) << std::hex << "0x" << first;
}

}  // namespace
}  // namespace zk::factory
