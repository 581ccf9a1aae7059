// The last local battle setup as the desktop keeps it: read once at start from "play-setup-v1.conf"
// (a refused record leaves no last setup and says why on its status line), copied for the page that
// edits it, and saved again whenever a newly applied setup differs from the remembered one. A setup
// that cannot be saved still applies for the run.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zk/battle_setup/battle_setup.h"
#include "zk/settings_file/record_storage.h"
#include "zk/settings_file/user_records.h"
#include "zk/team_library/team_library.h"

namespace zk::shell {

struct LastBattleSetupState {
  // Absent when the run has no storage for the record; nothing is saved then.
  std::optional<settings_file::RecordStorage> storage{};
  std::optional<battle_setup::BattleSetup> remembered{};
  // The copy the Play page edits.
  std::optional<battle_setup::BattleSetup> working{};
  std::string status{};
};

// "Your last battle setup was not loaded: {reason}" on any failure; no file clears both setups.
void load_last_battle_setup(LastBattleSetupState& state, const settings_file::OpenedStorage& storage,
                            std::span<const std::string> protected_folders);

// Saves `applied` when it differs from the remembered setup and remembers it in any case: a failed
// save leaves "Setup applies for this run; not saved: {error}" and the old file in place, and the
// run goes on with the applied setup; the next change tries to save again.
void remember_battle_setup(LastBattleSetupState& state, const battle_setup::BattleSetup& applied,
                           std::span<const std::string> protected_folders);

// The library teams a remembered setup names: with an empty library (not loaded yet, or none) the
// remembered record's teams, so that they are not lost; else the library identities of the pool's
// selected teams, each slot whose record is not one library team left out; without a pool none.
[[nodiscard]] std::vector<battle_setup::TeamId> remembered_team_ids(
    std::span<const team_library::LibraryTeam> library, std::optional<base::Bytes> pool,
    std::span<const std::int32_t, 6> slots, const std::optional<battle_setup::BattleSetup>& remembered);

}  // namespace zk::shell
