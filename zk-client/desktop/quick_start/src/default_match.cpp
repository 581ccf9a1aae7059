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
#include "zk/shell/setup_shell.h"
#include "zk/shell/shell_state.h"
#include "zk/shell/starter_teams.h"
#include "zk/team_library/team_library_document.h"

namespace zk::quick_start {
namespace {

// Brings the setup draft to a playable local match in two stages joined by a data job. The first
// stage applies teams and options at once and starts the weapon load; the second receives the
// loaded bytes, derives the preset's weapons and hands them to the weapon editor. Two page flags
// carry the state between frames: one says a load is awaited, the other that preparation need not
// run again. The per-frame poll reads both, retries a preparation that failed and turns a lost
// load into a message. The apply functions touch only the shell they are given, so another setup
// can reuse them.
constexpr shell::PoolSlots kDmStarterSlots = {
    0, 1, shell::kEmptyPoolSlot, shell::kEmptyPoolSlot, shell::kEmptyPoolSlot, shell::kEmptyPoolSlot};
constexpr std::array<std::uint8_t, kSetupSlots> kDmPresetTumbets = {4, 4, 0, 0, 0, 0};
constexpr std::size_t kStarterTeams = 2;
constexpr std::uint8_t kDmThirdSetupByte = 3;
constexpr std::size_t kDmWeaponTagOffset = 16;
constexpr std::string_view kDmWeaponTag = "WEPFILE";

// The size is compared first because the tag is read at a fixed offset: seven bytes from 16 to 22,
// which a shorter vector might not have.
bool carries_weapon_tag(const std::vector<std::uint8_t>& bytes) {
  if (bytes.size() != formats::kWeaponSchemeBytes) return false;
  return std::equal(kDmWeaponTag.begin(), kDmWeaponTag.end(), bytes.begin() + kDmWeaponTagOffset,
                    [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; });
}

}  // namespace

MatchPreset desktop_match_preset(const shell::DesktopState& desktop) {
  // Any value other than 1 counts as the ordinary preset, so a stored 7 gives kOrdinary rather
  // than an enumerator that does not exist.
  return desktop.page_fields().match_preset == 1 ? MatchPreset::kPreview : MatchPreset::kOrdinary;
}

std::expected<void, std::string> apply_starter_teams(shell::SetupShell& shell,
                                                     const shell::TeamPoolService& teams) {
  team_library::TeamLibraryDocument library;
  auto records = shell::build_starter_teams(library);
  if (!records) return std::unexpected(std::move(records).error());
  // The encoded records go through the pool parser before the shell sees them, so a malformed pool
  // ends here with its message and the setup's teams stay as they were.
  auto pool = formats::retain_team_pool(base::Bytes(*records));
  if (!pool) return std::unexpected(pool.error().message());
  return shell.choose_setup_teams(teams, *pool, kDmStarterSlots);
}

void give_starter_teams_tumbets(std::array<std::uint8_t, kSetupSlots>& tumbet_counts) {
  for (std::size_t slot = 0; slot < kStarterTeams; ++slot) {
    // Only a zero is replaced: counts beginning 3, 0 become 3, 4. Slots from the third on are
    // never touched, since the starter teams fill just the first two.
    if (tumbet_counts[slot] == 0) tumbet_counts[slot] = kDmPresetTumbets[slot];
  }
}

std::expected<void, std::string> apply_default_options(shell::SetupShell& shell, MatchPreset preset) {
  auto options = default_match_option_scheme(preset);
  if (!options) return std::unexpected(std::move(options).error());
  return shell.choose_setup_options(options->bytes());
}

std::expected<void, std::string> apply_default_weapons(shell::SetupShell& shell, MatchPreset preset,
                                                       std::span<const std::uint8_t> loaded) {
  auto scheme = default_match_weapon_scheme(preset, loaded);
  if (!scheme) return std::unexpected(std::move(scheme).error());
  if (auto applied = shell.choose_setup_weapons(base::Bytes(*scheme)); !applied) return applied;
  // The transition checked the scheme; one without its tag in the setup is a broken invariant.
  ZK_CHECK(carries_weapon_tag(shell.state().weapons_file), "the setup's weapon scheme carries its tag");
  return {};
}

// Copies the scheme out of the shell state, so it must run after apply_default_weapons has
// succeeded. The copy has no size check of its own and relies on the installed scheme fitting the
// document's image.
void keep_default_weapons(shell::DesktopState& desktop, MatchPreset preset) {
  const shell::ShellState& shell = desktop.shell();
  auto document = std::make_unique<formats::WeaponSchemeDocument>();
  std::copy(shell.weapons_file.begin(), shell.weapons_file.end(), document->working.begin());
  // Original and working start out equal, so the editor's document opens with no difference
  // between them.
  document->original = document->working;
  desktop.replace_weapon_document(std::move(document));
  desktop.describe_default_weapons(std::string(weapons_description(preset)));
}

// The steps run in order and nothing is rolled back: when a later one fails, the teams and options
// already applied stay. A repeated call finds them in the setup and, unless forced, goes straight
// on to the weapons.
std::expected<void, std::string> prepare_default_match(const DefaultMatchDesktop& d, bool forced) {
  shell::DesktopState& desktop = *d.desktop;
  const shell::ShellPageFields& fields = desktop.page_fields();
  const MatchPreset preset = desktop_match_preset(desktop);
  // A quick game against the computer chose its own teams.
  if (fields.quick_setup_preset == shell::kQuickSetupNone &&
      desktop.shell().app->setup_draft().teams.empty()) {
    shell::DesktopSetupShell setup(desktop);
    if (auto applied = apply_starter_teams(setup, *d.teams); !applied) return applied;
    give_starter_teams_tumbets(*d.tumbet_counts);
  }
  const bool has_options = desktop.shell().options_file.has_value();
  if (forced || !has_options) {
    shell::DesktopSetupShell setup(desktop);
    if (auto applied = apply_default_options(setup, preset); !applied) return applied;
    desktop.describe_default_options(std::string(options_description(preset)));
  }
  // Forcing overwrites all six counts, including any just filled in above. The middle setup byte
  // is left alone: with the preview preset 7, 8, 9 becomes 1, 8, 3.
  if (forced) {
    *d.tumbet_counts = kDmPresetTumbets;
    *d.setup_bytes[0] = static_cast<std::uint8_t>(preset);
    *d.setup_bytes[2] = kDmThirdSetupByte;
  } else if (desktop.shell().weapons_file_present != 0) {
    // A weapon scheme is already there, so nothing has to be loaded; marking the preparation done
    // keeps the poll from repeating it each frame.
    desktop.mark_default_match_prepared(true);
    return {};
  }
  const data_source::DataSourceState& data = desktop.data();
  // Checked only now, so that teams and options are in place even without game data. The prepared
  // flag is not set on this path, which lets the poll try again until a store exists.
  if (data.asset_store() == nullptr) return std::unexpected(std::string(kChooseFolderFirst));
  // The returned value is the refusal, so a filled one means that no load was started.
  if (auto refused = setup_selectors::start_weapon_scheme_inspection(
          desktop.data_job_slot(), data.asset_store(), std::string(kDefaultWeaponsFile)))
    return std::unexpected(std::move(*refused));
  data_source::attach_setup_fingerprint(desktop.data_job_slot(), desktop.setup_fingerprint());
  // The wait begins only once the load was accepted. A wait set before a refusal would look to the
  // poll like a load that ended without its result.
  desktop.await_default_weapons();
  return {};
}

void poll_default_match(const DefaultMatchDesktop& d) {
  shell::DesktopState& desktop = *d.desktop;
  const bool idle = desktop.data().slot.empty();
  // Installing a result ends the wait, so a wait that is still on while the slot is empty means
  // the job finished without delivering one.
  if (desktop.page_fields().preparing_default_weapons && idle) {
    (void)desktop.end_default_weapons_wait();
    desktop.show_quick_start_message(weapons_not_loaded(desktop.data().status_line()));
  }
  // Runs on every idle frame until a preparation succeeds, so a failure such as the missing folder
  // is shown again each time and clears up by itself once its cause is gone.
  if (!desktop.page_fields().default_match_prepared && idle) {
    auto prepared = prepare_default_match(d, false);
    if (!prepared) desktop.show_quick_start_message(std::move(prepared).error());
  }
}

bool install_default_weapons(const DefaultMatchDesktop& d, std::span<const std::uint8_t> loaded) {
  shell::DesktopState& desktop = *d.desktop;
  // Ending the wait comes first and doubles as the test for it: a weapon file loaded for another
  // purpose returns false and changes nothing, and one wait accepts one result.
  if (!desktop.end_default_weapons_wait()) return false;
  if (desktop.page() != shell::ShellPage::Setup) {
    // The bytes are dropped, not kept for later. Clearing the flag makes the next poll prepare
    // anew, and the answer is still true because the result did belong to the preset.
    desktop.mark_default_match_prepared(false);
    return true;
  }
  const MatchPreset preset = desktop_match_preset(desktop);
  shell::DesktopSetupShell setup(desktop);
  if (auto applied = apply_default_weapons(setup, preset, loaded); !applied) {
    desktop.show_quick_start_message(std::move(applied).error());
    // True even on failure: the result was the preset's and has been used up, and the sentence
    // shown tells the user why no weapons were installed.
    return true;
  }
  keep_default_weapons(desktop, preset);
  desktop.default_match_ready(std::string(ready_message(preset)));
  return true;
}

}  // namespace zk::quick_start
