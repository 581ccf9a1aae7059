/*
 * Turns a network lobby setup into the session draft from which a network match starts. A shell
 * state is first rebuilt from the setup's team pool, files, configuration, team selection and
 * optional seed. The draft's configuration is then derived from that state together with the match
 * settings read from the same setup. Last, the draft's services take the rebuilt state over by
 * move, so the configuration has to be derived before them. A failed rebuild ends the path with
 * its error text and no draft.
 */
#include "zk/hotseat/session_setup_rebuild.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "zk/hotseat/setup_services.h"
#include "zk/shell/setup_rebuild.h"
#include "zk/shell/setup_rules.h"
#include "zk/shell/team_pool_service.h"

namespace zk::hotseat {
namespace {

// The positions of `NetworkSetup::team_settings`.
constexpr std::size_t kStartingTeamSetting = 6;
constexpr std::size_t kGrenadeFuseSetting = 8;

}  // namespace

LocalMatchSettings network_match_settings(const network_lobby::NetworkSetup& setup) {
  LocalMatchSettings settings;
  settings.landscape_path = setup.landscape_path;
  settings.tumbet_archive_path = setup.sprite_archive_path;
  std::copy_n(setup.team_settings.begin(), kSetupTeamSlots, settings.tumbet_counts.begin());
  settings.starting_team = setup.team_settings[kStartingTeamSetting];
  settings.initial_grenade_fuse = setup.team_settings[kGrenadeFuseSetting];
  return settings;
}

std::expected<shell::ShellState, std::string> network_match_shell(const network_lobby::NetworkSetup& setup) {
  shell::SessionSetup session;
  session.team_pool = setup.team_pool;
  session.options_file = setup.options_file;
  session.weapons_file = setup.weapons_file;
  session.game_configuration = setup.game_configuration;
  std::ranges::copy(setup.team_selection, session.pool_slots.begin());
  // The seed value counts only when its flag is set; otherwise the session keeps its default, and
  // the draft's fixed_seed is likewise left untouched.
  if (setup.seed_present) session.seed = setup.seed;
  static const shell::LibraryPoolTeams teams;
  return shell::rebuild_session_setup(session, teams);
}

std::expected<network_start::SessionSetupDraft, std::string> ShellSessionSetupRebuild::rebuild_session_setup(
    const network_lobby::NetworkSetup& setup) const {
  std::expected<shell::ShellState, std::string> rebuilt = network_match_shell(setup);
  if (!rebuilt) return std::unexpected(std::move(rebuilt).error());

  network_start::SessionSetupDraft draft;
  draft.setup = configuration_setup(*rebuilt, network_match_settings(setup));
  // A network match carries no inventories over yet: its series starts from the setup's stock.
  static const auto carry = std::make_shared<const shell::SeriesInventoryCarryOver>();
  draft.setup_services = std::make_shared<ShellSetupServices>(std::move(*rebuilt), carry);
  if (setup.seed_present) draft.fixed_seed = setup.seed;
  return draft;
}

}  // namespace zk::hotseat
