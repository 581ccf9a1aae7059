// The preparation tests' setup services and match inputs (preparation_fixture.h).
#include "preparation_fixture.h"

#include <pthread.h>

#include <memory>

#include "zk/assets/asset_store.h"
#include "zk/testkit/game_folder.h"

namespace zk::preparation::test {

// Builds hotseat match inputs whose setup services note the name of the thread that selects pool
// teams, then forward to the inner services. A test makes inputs, runs a preparation and reads the
// names back through noting_services.
std::expected<std::vector<configuration::SelectedPoolTeam>, std::string>
ThreadNotingServices::select_pool_teams(
    const formats::TeamPool& pool, std::span<const std::int32_t, configuration::kMaxTeams> selection) const {
  char name[32] = {};
  pthread_getname_np(pthread_self(), name, sizeof name);
  {
    // The scope ends before the inner call, so only the list is guarded and the selection runs
    // unlocked.
    const std::lock_guard lock(mutex_);
    threads_.emplace_back(name);
  }
  return inner.select_pool_teams(pool, selection);
}

std::vector<std::string> ThreadNotingServices::threads() const {
  // Returns a copy, so a test can inspect it while other threads still add names.
  const std::lock_guard lock(mutex_);
  return threads_;
}

MatchPreparationInputs hotseat_inputs(const PreparationFolder& folder, std::size_t teams,
                                      std::uint8_t members, bool all_unlimited) {
  auto services = std::make_shared<ThreadNotingServices>();
  MatchPreparationInputs inputs;
  inputs.setup = start_order::test::valid_setup(teams, members, services->inner);
  // Must follow the setup, from which these rules are derived.
  if (all_unlimited) services->inner.rules = start_order::test::setup_rules(inputs.setup, true);
  inputs.setup_services = services;
  inputs.archives = resources::MatchResourceRequest{std::string(testkit::kMatchLandscape),
                                                    std::string(testkit::kMatchSpriteArchive)};
  inputs.store = folder.store;
  inputs.match_seed = 0x5EED;
  return inputs;
}

const ThreadNotingServices& noting_services(const MatchPreparationInputs& inputs) {
  // The cast is unchecked, so pass only inputs made by hotseat_inputs.
  return static_cast<const ThreadNotingServices&>(*inputs.setup_services);
}

}  // namespace zk::preparation::test
