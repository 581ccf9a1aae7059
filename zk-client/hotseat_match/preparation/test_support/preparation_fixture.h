// Shared by the preparation tests and the tests above them: the game folder of the preparation's
// test-support library (preparation_folder.h) with everything a match can ask for, a setup of the
// initial world tests over it, and a setup service that notes the name of the thread it is asked on.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "initial_world_fixture.h"
#include "preparation_folder.h"
#include "zk/preparation/match_preparation.h"

namespace zk::preparation::test {

// The scripted setup services, noting the thread names they were asked on.
class ThreadNotingServices final : public configuration::SetupServices {
 public:
  start_order::test::ScriptedSetupServices inner;

  [[nodiscard]] std::expected<std::vector<configuration::SelectedPoolTeam>, std::string> select_pool_teams(
      const formats::TeamPool& pool,
      std::span<const std::int32_t, configuration::kMaxTeams> selection) const override;
  [[nodiscard]] configuration::SetupRulesResult resolve_setup_rules() const override {
    return inner.resolve_setup_rules();
  }
  [[nodiscard]] std::vector<std::string> threads() const;

 private:
  mutable std::mutex mutex_;
  mutable std::vector<std::string> threads_;
};

// Inputs of a hotseat match of `teams` teams with `members` tumbets each over the folder's store.
[[nodiscard]] MatchPreparationInputs hotseat_inputs(const PreparationFolder& folder, std::size_t teams = 2,
                                                    std::uint8_t members = 3, bool all_unlimited = false);

[[nodiscard]] const ThreadNotingServices& noting_services(const MatchPreparationInputs& inputs);

}  // namespace zk::preparation::test
