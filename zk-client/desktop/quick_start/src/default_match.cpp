// The default match's preparation, its per-frame poll and the installation of its weapons.
#include "zk/quick_start/default_match.h"

#include <algorithm>
#include <memory>
#include <string_view>

#include "zk/base/crash.h"
#include "zk/data_source/data_job.h"
#include "zk/data_source/data_source_state.h"
#include "zk/formats/team_record.h"
#include "zk/formats/weapon_scheme.h"
#include "zk/quick_start/match_presets.h"
#include "zk/scheme_editor/weapon_editor.h"
#include "zk/setup_selectors/scheme_loads.h"
#include "zk/shell/desktop_state.h"
#include "zk/shell/shell_state.h"
#include "zk/shell/starter_teams.h"
#include "zk/team_library/team_library_document.h"

namespace zk::quick_start {
namespace {

constexpr shell::PoolSlots kDmStarterSlots = {
    0, 1, shell::kEmptyPoolSlot, shell::kEmptyPoolSlot, shell::kEmptyPoolSlot, shell::kEmptyPoolSlot};
constexpr std::array<std::uint8_t, kSetupSlots> kDmPresetTumbets = {4, 4, 0, 0, 0, 0};
constexpr std::size_t kStarterTeams = 2;
constexpr std::uint8_t kDmThirdSetupByte = 3;
constexpr std::size_t kDmWeaponTagOffset = 16;
constexpr std::string_view kDmWeaponTag = "WEPFILE";

bool carries_weapon_tag(const std::vector<std::uint8_t>& bytes) {
  if (bytes.size() != formats::kWeaponSchemeBytes) return false;
  return std::equal(kDmWeaponTag.begin(), kDmWeaponTag.end(), bytes.begin() + kDmWeaponTagOffset,
                    [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; });
}

}  // namespace

MatchPreset desktop_match_preset(const shell::DesktopState& desktop) {
  return desktop.page_fields().match_preset == 1 ? MatchPreset::kPreview : MatchPreset::kOrdinary;
}

std::expected<void, std::string> apply_starter_teams(shell::ShellState& shell, const shell::TeamPoolService& teams) {
  team_library::TeamLibraryDocument library;
  auto records = shell::build_starter_teams(library);
  if (!records) return std::unexpected(std::move(records).error());
  auto pool = formats::retain_team_pool(base::Bytes(*records));
  if (!pool) return std::unexpected(pool.error().message());
  return shell::apply_team_pool_to_setup(shell, teams, *pool, kDmStarterSlots);
}

void give_starter_teams_tumbets(std::array<std::uint8_t, kSetupSlots>& tumbet_counts) {
  for (std::size_t slot = 0; slot < kStarterTeams; ++slot) {
    if (tumbet_counts[slot] == 0) tumbet_counts[slot] = kDmPresetTumbets[slot];
  }
}

std::expected<void, std::string> apply_default_options(shell::ShellState& shell, MatchPreset preset) {
  auto options = default_match_option_scheme(preset);
  if (!options) return std::unexpected(std::move(options).error());
  return shell::apply_options_file_to_setup(shell, options->bytes());
}

std::expected<void, std::string> apply_default_weapons(shell::ShellState& shell, MatchPreset preset,
                                                       std::span<const std::uint8_t> loaded) {
  auto scheme = default_match_weapon_scheme(preset, loaded);
  if (!scheme) return std::unexpected(std::move(scheme).error());
  if (auto applied = shell::apply_weapons_file_to_setup(shell, base::Bytes(*scheme)); !applied) return applied;
  // The transition checked the scheme; one without its tag in the setup is a broken invariant.
  ZK_CHECK(carries_weapon_tag(shell.weapons_file), "the setup's weapon scheme carries its tag");
  return {};
}

void keep_default_weapons(shell::DesktopState& desktop, MatchPreset preset) {
  const shell::ShellState& shell = desktop.shell();
  auto document = std::make_unique<formats::WeaponSchemeDocument>();
  std::copy(shell.weapons_file.begin(), shell.weapons_file.end(), document->working.begin());
  document->original = document->working;
  desktop.scheme_documents().weapons = std::move(document);
  desktop.edit_page_fields().weapons_description = std::string(weapons_description(preset));
}

std::expected<void, std::string> prepare_default_match(const DefaultMatchDesktop& d, bool forced) {
  shell::DesktopState& desktop = *d.desktop;
  shell::ShellPageFields& fields = desktop.edit_page_fields();
  const MatchPreset preset = desktop_match_preset(desktop);
  // A quick game against the computer chose its own teams.
  if (fields.quick_setup_preset == shell::kQuickSetupNone &&
      desktop.shell().app->setup_draft().teams.empty()) {
    if (auto applied = apply_starter_teams(desktop.edit_shell(), *d.teams); !applied) return applied;
    give_starter_teams_tumbets(*d.tumbet_counts);
  }
  const bool has_options = desktop.shell().options_file.has_value();
  if (forced || !has_options) {
    if (auto applied = apply_default_options(desktop.edit_shell(), preset); !applied) return applied;
    fields.options_description = std::string(options_description(preset));
  }
  if (forced) {
    *d.tumbet_counts = kDmPresetTumbets;
    *d.setup_bytes[0] = static_cast<std::uint8_t>(preset);
    *d.setup_bytes[2] = kDmThirdSetupByte;
  } else if (desktop.shell().weapons_file_present != 0) {
    fields.default_match_prepared = true;
    return {};
  }
  const data_source::DataSourceState& data = desktop.data();
  if (data.asset_store == nullptr) return std::unexpected(std::string(kChooseFolderFirst));
  if (auto refused = setup_selectors::start_weapon_scheme_inspection(
          desktop.data_job_slot(), data.asset_store, std::string(kDefaultWeaponsFile)))
    return std::unexpected(std::move(*refused));
  data_source::attach_setup_fingerprint(desktop.data_job_slot(), desktop.setup_fingerprint());
  fields.preparing_default_weapons = true;
  fields.default_match_prepared = true;
  fields.quick_start_message.clear();
  return {};
}

void poll_default_match(const DefaultMatchDesktop& d) {
  shell::DesktopState& desktop = *d.desktop;
  shell::ShellPageFields& fields = desktop.edit_page_fields();
  const bool idle = desktop.data().slot.empty();
  if (fields.preparing_default_weapons && idle) {
    fields.preparing_default_weapons = false;
    fields.quick_start_message = weapons_not_loaded(desktop.data().status_line);
  }
  if (!fields.default_match_prepared && idle) {
    auto prepared = prepare_default_match(d, false);
    if (!prepared) fields.quick_start_message = std::move(prepared).error();
  }
}

bool install_default_weapons(const DefaultMatchDesktop& d, std::span<const std::uint8_t> loaded) {
  shell::DesktopState& desktop = *d.desktop;
  shell::ShellPageFields& fields = desktop.edit_page_fields();
  if (!fields.preparing_default_weapons) return false;
  fields.preparing_default_weapons = false;
  if (desktop.page() != shell::ShellPage::Setup) {
    fields.default_match_prepared = false;
    return true;
  }
  const MatchPreset preset = desktop_match_preset(desktop);
  if (auto applied = apply_default_weapons(desktop.edit_shell(), preset, loaded); !applied) {
    fields.quick_start_message = std::move(applied).error();
    return true;
  }
  keep_default_weapons(desktop, preset);
  fields.quick_start_message = std::string(ready_message(preset));
  fields.setup_start_status.clear();
  return true;
}

}  // namespace zk::quick_start
