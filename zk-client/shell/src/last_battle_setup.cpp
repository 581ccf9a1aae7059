// Loading and saving the last battle setup through its record storage.
#include "zk/shell/last_battle_setup.h"

#include <fmt/format.h>

#include "zk/settings_file/user_folder.h"
#include "zk/team_import/team_import.h"

namespace zk::shell {
namespace {

// Carries the last applied battle setup from one run to the next: loading reads the record into
// the state, and applying a different setup writes it back. The state holds two copies, the
// remembered one that a newly applied setup is compared with and a working one, and a failed load
// clears both and says why in the status. Loading has to come first, since it gives the state the
// storage a save needs. Both directions check the storage's directory against the protected
// folders before they touch the record.
void lbs_not_loaded(LastBattleSetupState& state, std::string_view reason) {
  state.remembered.reset();
  state.working.reset();
  state.status = fmt::format("Your last battle setup was not loaded: {}", reason);
}

[[nodiscard]] std::expected<void, base::TextError> lbs_save(const LastBattleSetupState& state,
                                                            const battle_setup::BattleSetup& setup,
                                                            std::span<const std::string> protected_folders) {
  if (!state.storage) return std::unexpected(base::TextError("user storage is unavailable"));
  if (auto allowed = settings_file::resolve_user_settings_path(protected_folders, state.storage->directory);
      !allowed)
    return allowed;
  const auto text = battle_setup::encode_battle_setup(setup);
  if (!text) return std::unexpected(text.error());
  return settings_file::write_settings_atomically(*state.storage, *text);
}

}  // namespace

void load_last_battle_setup(LastBattleSetupState& state, const settings_file::OpenedStorage& storage,
                            std::span<const std::string> protected_folders) {
  state.storage.reset();
  if (!storage) return lbs_not_loaded(state, storage.error().message());
  // Kept before the folder check and the read, so a record that cannot be decoded still leaves
  // later saves a storage; lbs_save checks the folder again itself.
  state.storage = *storage;
  if (auto allowed = settings_file::resolve_user_settings_path(protected_folders, storage->directory);
      !allowed)
    return lbs_not_loaded(state, allowed.error().message());
  const auto bytes = settings_file::read_record_file(*storage);
  if (!bytes) return lbs_not_loaded(state, bytes.error().message());
  state.status.clear();
  // A read that succeeds without a value is no error: both copies are cleared and the status stays
  // empty.
  if (!*bytes) {
    state.remembered.reset();
    state.working.reset();
    return;
  }
  auto setup = battle_setup::decode_battle_setup(**bytes);
  if (!setup) return lbs_not_loaded(state, setup.error().message());
  // The copy has to come before the move on the next line, which empties the source.
  state.remembered = *setup;
  state.working = std::move(*setup);
}

void remember_battle_setup(LastBattleSetupState& state, const battle_setup::BattleSetup& applied,
                           std::span<const std::string> protected_folders) {
  // An equal setup returns before the status is touched, so an earlier message stays.
  if (state.remembered == applied) return;
  if (auto saved = lbs_save(state, applied, protected_folders); !saved) {
    state.status = fmt::format("Setup applies for this run; not saved: {}", saved.error().message());
  } else {
    state.status.clear();
  }
  // Set after a failed save too, so applying the same setup again does not retry the write.
  state.remembered = applied;
}

std::vector<battle_setup::TeamId> remembered_team_ids(
    std::span<const team_library::LibraryTeam> library, std::optional<base::Bytes> pool,
    std::span<const std::int32_t, 6> slots, const std::optional<battle_setup::BattleSetup>& remembered) {
  // With no library to match against, the remembered ids are passed on as they are.
  if (library.empty()) return remembered ? remembered->teams : std::vector<battle_setup::TeamId>{};
  if (!pool) return {};
  return team_import::match_pool_selection_to_library(*pool, slots, library);
}

}  // namespace zk::shell
