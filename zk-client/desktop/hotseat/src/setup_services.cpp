// The shell's setup turned into the configuration's, and the services over a copy of it.
#include "zk/hotseat/setup_services.h"

#include <algorithm>

#include "zk/formats/game_config.h"
#include "zk/formats/option_scheme.h"
#include "zk/formats/weapon_scheme.h"
#include "zk/shell/team_pool_service.h"
#include "zk/team_library/team_pool_selection.h"

namespace zk::hotseat {

std::expected<std::vector<configuration::SelectedPoolTeam>, std::string> select_pool_records(
    const formats::TeamPool& pool, std::span<const std::int32_t, configuration::kMaxTeams> selection) {
  auto selected = team_library::select_pool_teams(pool, selection);
  if (!selected) return std::unexpected(std::move(selected).error());
  std::vector<configuration::SelectedPoolTeam> teams;
  teams.reserve(selected->size());
  for (const team_library::SelectedPoolTeam& team : *selected)
    teams.push_back({team.record, team.slot, team.pool_index});
  return teams;
}

ShellSetupServices::ShellSetupServices(shell::ShellState shell,
                                       std::shared_ptr<const shell::InventoryCarryOver> carry)
    : shell_(std::move(shell)), carry_(std::move(carry)) {}
ShellSetupServices::~ShellSetupServices() = default;

std::expected<std::vector<configuration::SelectedPoolTeam>, std::string>
ShellSetupServices::select_pool_teams(
    const formats::TeamPool& pool, std::span<const std::int32_t, configuration::kMaxTeams> selection) const {
  return select_pool_records(pool, selection);
}

configuration::SetupRulesResult resolve_shell_setup_rules(const shell::ShellState& shell,
                                                          const shell::InventoryCarryOver& carry) {
  // The shell's rules ask the team library how many teams the slots choose: only the count of the
  // same selection the configuration makes.
  static const shell::LibraryPoolTeams teams;
  auto rules = shell::resolve_setup_rules(shell, false, teams, carry);
  if (!rules) return std::unexpected(std::move(rules).error());
  if (!*rules) return std::nullopt;
  return (*rules)->effects;
}

configuration::SetupRulesResult ShellSetupServices::resolve_setup_rules() const {
  return resolve_shell_setup_rules(shell_, *carry_);
}

configuration::ConfigurationSetup configuration_setup(const shell::ShellState& shell,
                                                      const LocalMatchSettings& settings) {
  configuration::ConfigurationSetup setup;
  const app::SetupDraft& draft = shell.app->setup_draft();
  for (const app::SetupTeamEntry& entry : draft.teams) setup.team_entries.push_back(entry.team_id.value);
  setup.team_pool = shell.team_pool;
  std::copy(shell.pool_slots.begin(), shell.pool_slots.end(), setup.team_selection.begin());
  if (shell.options_file) {
    if (auto scheme = formats::read_option_scheme(*shell.options_file))
      setup.option_scheme = std::move(*scheme);
  }
  // The shell's marker is the configuration's status: 2 (no projection made) is its "unavailable".
  setup.option_projection.status = shell.options_projection_marker;
  if (shell.options_file) setup.option_projection.scheme_identity = shell.options_identity;
  setup.option_projection.fields = shell.options_projection;
  if (shell.weapons_file_present != 0 && shell.weapons_file.size() == formats::kWeaponSchemeBytes) {
    configuration::SetupWeaponScheme scheme;
    std::copy(shell.weapons_file.begin(), shell.weapons_file.end(), scheme.image.begin());
    scheme.identity = shell.weapons_identity;
    // The GAME words again from the image: the shell keeps only their sentence when a setting
    // divides by zero, the configuration wants the offset of that setting.
    auto words =
        formats::decode_game_weapon_values(formats::frontend_word_table(base::Bytes(shell.weapons_file)));
    if (words) {
      std::copy(words->begin(), words->end(), scheme.words->begin());
    } else {
      scheme.words = std::unexpected(words.error());
    }
    setup.weapon_scheme = scheme;
  }
  setup.draft_option_scheme = draft.options;
  setup.draft_weapon_scheme = draft.weapons;
  for (std::size_t slot = 0;
       slot < setup.options.tumbets_per_team.size() && slot < settings.tumbet_counts.size(); ++slot)
    setup.options.tumbets_per_team[slot] = settings.tumbet_counts[slot];
  setup.options.first_team = settings.starting_team;
  setup.options.fuse_seconds = settings.initial_grenade_fuse;
  return setup;
}

}  // namespace zk::hotseat
