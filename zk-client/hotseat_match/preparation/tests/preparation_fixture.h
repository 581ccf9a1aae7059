// Shared by the preparation tests: the game folder of the preparation's test-support library
// (preparation_folder.h) with everything a match can ask for, a setup of the initial world tests over
// it, and a setup service that notes the name of the thread it is asked on.
#pragma once

#include <gtest/gtest.h>
#include <pthread.h>

#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "initial_world_fixture.h"
#include "preparation_folder.h"
#include "zk/assets/asset_store.h"
#include "zk/preparation/match_preparation.h"
#include "zk/testkit/game_folder.h"

namespace zk::preparation::test {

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
