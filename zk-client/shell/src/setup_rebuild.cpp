// The rebuild of a shell state from a stored or a received setup, and the return from a mission.
// Every step is a shell transition; the first refusal decides the sentence and later steps do not run.
#include "zk/shell/setup_rebuild.h"

#include <algorithm>

#include <fmt/format.h>

#include "zk/formats/option_scheme.h"
#include "zk/formats/team_record.h"

namespace zk::shell {
namespace {

// Without pool bytes there is nothing to select from, so each slot must be kEmptyPoolSlot; the
// first filled one is refused with the caller's sentence, which differs for stored and session
// setups. With all slots empty the state's teams are left as they are, and that counts as success.
std::expected<void, std::string> apply_pool(ShellState& state, const TeamPoolService& teams,
                                            const std::optional<std::vector<std::uint8_t>>& pool_bytes,
                                            const PoolSlots& slots, std::string_view without_pool) {
  if (!pool_bytes) {
    for (const std::int32_t slot : slots) {
      if (slot != kEmptyPoolSlot) return std::unexpected(std::string(without_pool));
    }
    return {};
  }
  auto pool = formats::retain_team_pool(*pool_bytes);
  if (!pool) return std::unexpected(std::string(pool.error().message()));
  return apply_team_pool_to_setup(state, teams, *pool, slots);
}

std::expected<void, std::string> apply_options(ShellState& state, const std::vector<std::uint8_t>& bytes) {
  // The reader's check comes first so that its sentence wins over the range check inside
  // apply_options_file_to_setup.
  if (auto checked = option_scheme_error_text(bytes); !checked) return checked;
  return apply_options_file_to_setup(state, bytes);
}

// A host's options file: its size first, then its signature, each refused with the reader's own
// sentence; the rest is the options transition's check.
std::expected<void, std::string> apply_session_options(ShellState& state,
                                                       const std::vector<std::uint8_t>& bytes) {
  // The size test must stand before std::equal, which reads as many bytes as the signature has and
  // would run past the end of a shorter file.
  const bool signed_file =
      bytes.size() >= formats::kOptionSignatureBytes &&
      std::equal(formats::kOptionSignature.begin(), formats::kOptionSignature.end(), bytes.begin());
  // Only an oversized or unsigned file goes through the reader here. If the reader accepts it
  // after all, the transition below still decides.
  if (bytes.size() > formats::kMaxOptionImportBytes || !signed_file) {
    if (auto checked = option_scheme_error_text(bytes); !checked) return checked;
  }
  return apply_options_file_to_setup(state, bytes);
}

// Gives a fresh state already on the Setup page, which the apply steps require; each of them
// refuses on another page.
std::expected<ShellState, std::string> opened_setup() {
  ShellState state = fresh_rebuild_state();
  if (auto opened = open_local_hotseat_setup(state); !opened)
    return std::unexpected(app_error_text(opened.error()));
  return state;
}

}  // namespace

// The page is Play because open_local_hotseat_setup refuses to start from any other page.
ShellState fresh_rebuild_state() {
  ShellState state;
  state.page = ShellPage::Play;
  return state;
}

// Builds the draft on a local state, so a refusal at any step drops the partial result and returns
// just the sentence. The game configuration goes first: it writes the seed, the fallback byte and,
// when a pool is held, the slots, and the later steps must be able to replace or use these.
std::expected<ShellState, std::string> restore_setup_draft(const StoredSetup& stored,
                                                           const TeamPoolService& teams,
                                                           const SetupImportService& import) {
  auto state = opened_setup();
  if (!state) return state;
  if (stored.game_configuration) {
    // Only a refusal of the import matters here; the transition below reads the stored bytes again
    // itself.
    if (auto imported = import.import_game_configuration(*stored.game_configuration); !imported)
      return std::unexpected(imported.error());
    if (auto applied = apply_game_configuration_to_setup(*state, teams, *stored.game_configuration); !applied)
      return std::unexpected(applied.error());
  }
  // Runs after the configuration on purpose. With a pool already held, the configuration would
  // choose slots from the game block and the stored slots would be lost.
  if (auto pooled = apply_pool(*state, teams, stored.team_pool, stored.pool_slots, kStoredSlotsWithoutPool);
      !pooled)
    return std::unexpected(pooled.error());
  if (stored.options_file) {
    if (auto applied = apply_options(*state, *stored.options_file); !applied)
      return std::unexpected(applied.error());
  }
  if (stored.weapons_file) {
    if (auto applied = apply_weapons_file_to_setup(*state, *stored.weapons_file); !applied)
      return std::unexpected(applied.error());
  }
  // Comes after the configuration, which also sets a seed, so the stored text has the last word. A
  // text that does not parse refuses the whole restore.
  if (auto seeded = set_setup_seed(*state, stored.seed_text); !seeded) return std::unexpected(seeded.error());
  set_setup_notes(*state, stored.setup_notes);
  return state;
}

// Follows the same order as restore_setup_draft, but takes no import service and sets no notes.
std::expected<ShellState, std::string> rebuild_session_setup(const SessionSetup& setup,
                                                             const TeamPoolService& teams) {
  auto state = opened_setup();
  if (!state) return state;
  if (setup.game_configuration) {
    if (auto applied = apply_game_configuration_to_setup(*state, teams, *setup.game_configuration); !applied)
      return std::unexpected(applied.error());
  }
  if (auto pooled = apply_pool(*state, teams, setup.team_pool, setup.pool_slots, kSessionSlotsWithoutPool);
      !pooled)
    return std::unexpected(pooled.error());
  if (setup.options_file) {
    if (auto applied = apply_session_options(*state, *setup.options_file); !applied)
      return std::unexpected(applied.error());
  }
  if (setup.weapons_file) {
    if (auto applied = apply_weapons_file_to_setup(*state, *setup.weapons_file); !applied)
      return std::unexpected(applied.error());
  }
  // A number goes through the same text path as a typed seed, so 42 becomes "42" in the seed field
  // and 42 in the draft. Without a session seed, the one from the game configuration stays.
  if (setup.seed) {
    if (auto seeded = set_setup_seed(*state, fmt::format("{}", *setup.seed)); !seeded)
      return std::unexpected(seeded.error());
  }
  return state;
}

// Returns true when a mission return was due, even if it was refused; the refusal is then found in
// missions_status. False means neither case applied and nothing changed.
bool restore_selections_after_mission(ShellState& shell, MissionReturnState& missions,
                                      MatchPreparationControl& preparation) {
  if ((shell.page == ShellPage::Match || shell.page == ShellPage::Results) && missions.active_mission) {
    // The steps run on a copy, so a refusal halfway leaves the shell on its page and the mission
    // still active.
    ShellState copy = shell;
    auto step = [&]() -> std::expected<void, std::string> {
      // The first step back leads from Match or Results to Setup, the one page where
      // restore_previous_selections works. The second leads from Setup to Play. If missions_open
      // is still set, the next call therefore takes the branch below.
      if (auto back = shell_back(copy); !back) return std::unexpected(app_error_text(back.error()));
      if (missions.saved_at_mission_start) {
        if (auto restored = restore_previous_selections(copy, *missions.saved_at_mission_start); !restored)
          return restored;
      }
      if (auto back = shell_back(copy); !back) return std::unexpected(app_error_text(back.error()));
      return {};
    }();
    if (!step) {
      missions.missions_status = step.error();
      return true;
    }
    // Preparation is cancelled only once the way back has succeeded, so a refused return does not
    // disturb it.
    preparation.cancel_match_preparation();
    shell = std::move(copy);
    if (missions.hotseat_setup_saved) {
      missions.hotseat_setup = missions.saved_hotseat_setup;
      missions.hotseat_setup_saved = false;
    }
    missions.saved_at_mission_start.reset();
    missions.active_mission = false;
    missions.mission_state_bytes = {};
    return true;
  }
  if (shell.page == ShellPage::Play && missions.missions_open) {
    if (missions.saved_at_missions_open) {
      ShellState copy = shell;
      auto step = [&]() -> std::expected<void, std::string> {
        // The restore needs the Setup page, so a hotseat setup is opened first. The shell
        // therefore ends on Setup here, while without a saved state it stays on Play and just the
        // mission fields are cleared.
        if (auto opened = open_local_hotseat_setup(copy); !opened)
          return std::unexpected(app_error_text(opened.error()));
        return restore_previous_selections(copy, *missions.saved_at_missions_open);
      }();
      if (!step) {
        missions.missions_status = step.error();
        return true;
      }
      shell = std::move(copy);
    }
    if (preparation.preparation_running()) preparation.request_preparation_cancel();
    if (missions.missions_selection < 2) missions.missions_selection = kNoMissionSelection;
    missions.missions_open = false;
    missions.missions_companion = 0;
    missions.saved_at_missions_open.reset();
    missions.mission_state_bytes = {};
    return true;
  }
  return false;
}

}  // namespace zk::shell
