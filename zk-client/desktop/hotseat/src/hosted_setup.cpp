// Preparing the host's Setup with a trial of its match.
#include "zk/hotseat/hosted_setup.h"

#include <fmt/format.h>

#include <utility>

#include "zk/shell/shell_state.h"

namespace zk::hotseat {

// Lays out nine bytes: 0 to 5 are the tumbet counts by team slot, 6 the starting team, 7 the
// further setting and 8 the initial grenade fuse. With counts 4 and 3 in the first two slots,
// starting team 1, further setting 0 and fuse 5, the result is 4 3 0 0 0 0 1 0 5.
std::array<std::uint8_t, 9> setup_count_bytes(const LocalMatchSettings& settings,
                                              std::uint8_t further_setting) noexcept {
  std::array<std::uint8_t, 9> counts{};
  // The limit of 6 keeps the counts out of byte 6, which holds the starting team, whatever the
  // number of team slots.
  for (std::size_t slot = 0; slot < kSetupTeamSlots && slot < 6; ++slot) counts[slot] = settings.tumbet_counts[slot];
  counts[6] = settings.starting_team;
  counts[7] = further_setting;
  counts[8] = settings.initial_grenade_fuse;
  return counts;
}

// The shell, settings and seed pointers must be set, as they are followed without a test; only the
// store is checked.
std::expected<HostedSetup, std::string> prepare_hosted_setup_match(const HostedSetupInputs& inputs,
                                                                   const network_start::NetworkMatchServices& services) {
  if (!inputs.store) return std::unexpected(std::string(kChooseDataBeforeHostingText));
  const shell::ShellState& shell = *inputs.shell;
  const LocalMatchSettings& settings = *inputs.settings;

  const std::optional<std::uint32_t> draft_seed = shell.app->setup_draft().seed;
  std::optional<SeedPlan> plan;
  // A seed fixed in the draft is used as it stands, and the stored seed is then neither read nor
  // advanced.
  if (!draft_seed) {
    // With both flags false a plan comes back on success, and the match seed is one step past the
    // stored or clock seed. The next seed is one step further on.
    auto loaded = load_match_seed(*inputs.seed, inputs.protected_folders, false, false);
    if (!loaded) return std::unexpected(std::move(loaded.error()));
    plan = *loaded;
  }
  const std::uint32_t seed = draft_seed ? *draft_seed : plan ? plan->match_seed : 0;

  shell::NetworkSetupParts parts;
  parts.game_configuration = inputs.game_configuration;
  parts.counts = setup_count_bytes(settings, inputs.further_setting);
  parts.landscape_text = settings.landscape_path;
  parts.sprite_archive_text = settings.tumbet_archive_path;
  parts.seed = seed;
  parts.landscape = inputs.landscape;
  auto built = shell::build_network_setup(shell, parts, *inputs.store);
  if (!built) return std::unexpected(fmt::format(kSetUpLocalSetupFirstText, built.error()));

  HostedSetup hosted{*std::move(built), {}};
  {
    // The started match lives only inside this block. It shows that the setup can start, and its
    // controllers supply the team entries.
    auto started = network_start::start_network_match(hosted.setup, inputs.store, services);
    if (!started) return std::unexpected(std::move(started.error()));
    for (const replay::TeamController& controller : started->controllers) {
      // A team without a controller gets presence 0 and level 0, whatever level its entry holds.
      const std::uint8_t level = controller.present ? controller.level : std::uint8_t{0};
      hosted.teams.push_back({static_cast<std::uint8_t>(controller.present ? 1 : 0), level});
    }
  }
  // The seed advances only once the trial has started. A refused setup therefore does not use up a
  // stored seed, and the next attempt draws the same one.
  if (plan) {
    if (auto stored = store_next_match_seed(*inputs.seed, inputs.protected_folders, *plan); !stored)
      return std::unexpected(std::move(stored.error()));
  }
  return hosted;
}

}  // namespace zk::hotseat
