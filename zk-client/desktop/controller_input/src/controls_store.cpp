// Loading, applying and saving the gameplay controls file.
#include "zk/controller_input/controls_store.h"

#include <optional>
#include <vector>

#include "zk/settings_file/record_storage.h"

namespace zk::controller_input {
namespace {

// Keeps the player's controls in two copies, the applied ones and the working ones being edited,
// and moves them to and from one record file. Loading fills both copies from the file; applying
// checks the working copy, makes it the applied one and then tries to save it. A storage failure
// never undoes controls that are in force; it only shows in the status text.
constexpr std::string_view kRetainedPrefix = "Default game controls retained: ";

// The record's storage version: a saved file declaring a later one is never overwritten.
constexpr std::uint32_t kControlsStorageVersion = 5;

[[nodiscard]] std::unexpected<base::TextError> store_refusal(std::string text) {
  return std::unexpected(base::TextError(std::move(text)));
}

[[nodiscard]] std::expected<settings_file::RecordStorage, base::TextError> controls_storage(
    const std::filesystem::path& folder) {
  auto storage = settings_file::open_record_storage(folder.string(), settings_file::kGameplayControlsRecord);
  if (storage) storage->version = kControlsStorageVersion;
  return storage;
}

}  // namespace

void load_gameplay_controls(GameplayControlsPage& store) {
  if (store.loaded) return;
  // Set before anything can fail, so a missing folder or an unreadable file is not tried again on
  // later calls.
  store.loaded = true;
  if (!store.settings_folder) return;
  const auto storage = controls_storage(*store.settings_folder);
  const auto bytes = storage ? settings_file::read_record_file(*storage)
                             : std::expected<std::optional<std::vector<std::uint8_t>>, base::TextError>(
                                   std::unexpected(storage.error()));
  if (!bytes) {
    store.status = std::string(kRetainedPrefix) + bytes.error().message();
    return;
  }
  // No saved record is no error: the controls and the status stay as they were.
  if (!*bytes) return;
  const auto controls = read_gameplay_controls(**bytes);
  if (!controls) {
    store.status = std::string(kRetainedPrefix) + controls.error().message();
    return;
  }
  // Reached only once the whole record has been read, so a bad file changes neither copy.
  store.applied = *controls;
  store.working = *controls;
  store.status = "Saved game controls restored.";
}

// Checks for conflicts itself, so a direct call can't write them either. Only the folder of `file`
// is used; the file's name comes from the record.
std::expected<void, base::TextError> save_gameplay_controls(const GameplayControls& controls,
                                                            const std::filesystem::path& file) {
  if (const std::optional<std::string_view> conflict = check_binding_conflicts(controls))
    return store_refusal(std::string(*conflict));
  const auto storage = controls_storage(file.parent_path());
  if (!storage) return std::unexpected(storage.error());
  return settings_file::write_settings_atomically(*storage, write_gameplay_controls(controls));
}

std::expected<void, base::TextError> apply_gameplay_controls(GameplayControlsPage& store) {
  if (const std::optional<std::string_view> conflict = check_binding_conflicts(store.working)) {
    // A conflict discards the edits by going back to the applied controls. The message is only
    // returned; the status is left alone.
    store.working = store.applied;
    return store_refusal(std::string(*conflict));
  }
  // The controls take effect before the save, so a failed or impossible save still leaves them in
  // force for this run.
  store.applied = store.working;
  store.applied_flag = true;
  std::expected<void, base::TextError> outcome =
      store.settings_folder
          ? save_gameplay_controls(store.applied, *store.settings_folder / kControlsFileName)
          : std::expected<void, base::TextError>(
                store_refusal("Control storage unavailable; applied for this run."));
  store.status = outcome ? std::string("Game controls saved.")
                         : "Game controls applied for this run. Save failed: " + outcome.error().message();
  return outcome;
}

}  // namespace zk::controller_input
