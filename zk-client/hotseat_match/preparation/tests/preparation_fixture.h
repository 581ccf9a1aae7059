// Shared by the preparation tests: a game folder written by the test kit with everything a match can
// ask for (the capabilities' complete match data on the initial world's flat landscape, with the
// common scene's water sprites), a setup of the initial world tests over it, and a setup service that
// notes the name of the thread it is asked on.
#pragma once

#include <gtest/gtest.h>
#include <pthread.h>

#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "capability_fixture.h"
#include "initial_world_fixture.h"
#include "zk/assets/asset_store.h"
#include "zk/preparation/match_preparation.h"
#include "zk/testkit/game_folder.h"
#include "zk/testkit/img_writer.h"

namespace zk::preparation::test {

inline constexpr std::uint32_t kFixtureSpriteRate = 0x00100000;

// The complete match data on flat ground, with the sprites every match scene needs.
inline testkit::MatchDataFixture make_preparation_data() {
  testkit::MatchDataFixture data = capabilities::test::complete_match_data();
  data.landscape = start_order::test::flat_landscape();
  // Every match sprite animates at 16 cycles a second, so that a tumbet that stops walking is back
  // in its idle pose within a few ticks (the idle return queues its pose once per tick until the
  // walking cycle ends, and a cycle of a second would fill the sixteen-entry provider queue first).
  for (std::uint32_t id = 0; id < 1024; ++id) {
    if (const auto path = resources::sprite_file_path(id))
      data.sprites.set(*path, testkit::fixture_sprite(id, kFixtureSpriteRate + id));
  }
  for (const auto& [id, name] :
       {std::pair<std::uint32_t, const char*>{17, "wdrown.spr"}, {545, "missile.spr"}, {554, "grenade.spr"}})
    data.water.set(name, testkit::fixture_sprite(id));
  // The cluster terrain paints with a full 256 × 256 soil tile of the theme.
  testkit::ImgSpec soil;
  soil.name = "soil";
  soil.has_palette = true;
  soil.palette = {120, 80, 40, 90, 60, 30};
  soil.width = 256;
  soil.height = 256;
  soil.pixels.resize(std::size_t{256} * 256);
  for (std::size_t i = 0; i < soil.pixels.size(); ++i)
    soil.pixels[i] = static_cast<std::uint8_t>(1 + ((i / 256 / 8 + i % 256 / 8) % 2));
  data.level.set("soil.img", testkit::write_img(soil));
  return data;
}

// Made once per test binary: writing the sprites takes most of a second under the sanitizers.
inline const testkit::MatchDataFixture& preparation_data() {
  static const testkit::MatchDataFixture data = make_preparation_data();
  return data;
}

// The scripted setup services, noting the thread names they were asked on.
class ThreadNotingServices final : public configuration::SetupServices {
 public:
  start_order::test::ScriptedSetupServices inner;

  [[nodiscard]] std::expected<std::vector<configuration::SelectedPoolTeam>, std::string> select_pool_teams(
      const formats::TeamPool& pool,
      std::span<const std::int32_t, configuration::kMaxTeams> selection) const override {
    char name[32] = {};
    pthread_getname_np(pthread_self(), name, sizeof name);
    {
      const std::lock_guard lock(mutex_);
      threads_.emplace_back(name);
    }
    return inner.select_pool_teams(pool, selection);
  }
  [[nodiscard]] configuration::SetupRulesResult resolve_setup_rules() const override {
    return inner.resolve_setup_rules();
  }
  [[nodiscard]] std::vector<std::string> threads() const {
    const std::lock_guard lock(mutex_);
    return threads_;
  }

 private:
  mutable std::mutex mutex_;
  mutable std::vector<std::string> threads_;
};

// A game folder with the preparation data and its opened store.
struct PreparationFolder {
  testkit::GameFolder folder;
  std::shared_ptr<const assets::AssetStore> store;

  explicit PreparationFolder(const testkit::MatchDataFixture& data = preparation_data()) {
    folder.add_match_data(data);
    open();
  }
  // Indexes the folder again (a new store, as when the user chooses the folder again).
  void open() {
    auto built = assets::build_asset_index(folder.root(), assets::standard_asset_source_limits());
    ASSERT_TRUE(built.has_value()) << built.error().message();
    store = std::make_shared<const assets::AssetStore>(std::move(*built));
  }
};

// Inputs of a hotseat match of `teams` teams with `members` tumbets each over the folder's store.
inline MatchPreparationInputs hotseat_inputs(const PreparationFolder& folder, std::size_t teams = 2,
                                             std::uint8_t members = 3, bool all_unlimited = false) {
  auto services = std::make_shared<ThreadNotingServices>();
  MatchPreparationInputs inputs;
  inputs.setup = start_order::test::valid_setup(teams, members, services->inner);
  if (all_unlimited) services->inner.rules = start_order::test::setup_rules(inputs.setup, true);
  inputs.setup_services = services;
  inputs.archives = resources::MatchResourceRequest{std::string(testkit::kMatchLandscape),
                                                    std::string(testkit::kMatchSpriteArchive)};
  inputs.store = folder.store;
  inputs.match_seed = 0x5EED;
  return inputs;
}

inline const ThreadNotingServices& noting_services(const MatchPreparationInputs& inputs) {
  return static_cast<const ThreadNotingServices&>(*inputs.setup_services);
}

}  // namespace zk::preparation::test
