// The bank library's file as the editor pages keep it: loading the user's saved speech banks and
// writing the working banks, each as the job of the desktop's data job slot, and telling the answers
// of those jobs apart from the answers of other jobs. The program's store keeps the library in
// "sound-banks-v1.zklib" of the user's content folder; the pages' tests put stand-ins of their own in
// its place.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zk/bank_library/bank_library.h"

namespace zk::data_source {
struct DataJobSlot;
struct UserContentLoaded;
struct UserContentSaved;
}  // namespace zk::data_source

namespace zk::bank_editor_storage {

inline constexpr std::string_view kUserStorageUnavailable =
    "User storage is unavailable; existing banks and assignments retained.";
inline constexpr std::string_view kLoadingBanks = "Loading saved sound banks\u2026";
inline constexpr std::string_view kSavingBanks = "Saving sound banks atomically\u2026";

class BankLibraryStore {
 public:
  BankLibraryStore() = default;
  BankLibraryStore(const BankLibraryStore&) = delete;
  BankLibraryStore& operator=(const BankLibraryStore&) = delete;
  virtual ~BankLibraryStore() = default;

  // Starts reading the saved banks of the user folder; the refusal sentence otherwise.
  [[nodiscard]] virtual std::expected<void, std::string> start_bank_library_load(
      data_source::DataJobSlot& slot, const std::optional<std::string>& user_folder) = 0;
  // Starts writing `banks` to the user folder, replacing the old file only once the new one is
  // complete; the refusal sentence otherwise.
  [[nodiscard]] virtual std::expected<void, std::string> start_bank_library_save(
      data_source::DataJobSlot& slot, const std::optional<std::string>& user_folder,
      const bank_library::BankLibrary& banks) = 0;
  // The banks a finished load read, or a finished save wrote, or the job's failure; none when the
  // answer is not one of this store's jobs.
  [[nodiscard]] virtual std::optional<std::expected<bank_library::BankLibrary, std::string>>
  bank_library_loaded(const data_source::UserContentLoaded& loaded) = 0;
  [[nodiscard]] virtual std::optional<std::expected<bank_library::BankLibrary, std::string>>
  bank_library_saved(const data_source::UserContentSaved& saved) = 0;
};

// A library that may be stored and played: it encodes (the writer reads back what it wrote) and every
// user WAV of it, in bank order and then in sound key order, opens as playable audio on its kind's
// channel (Effects or Speech). The first failure's sentence otherwise.
[[nodiscard]] std::expected<void, std::string> check_bank_audio_sources(
    const bank_library::BankLibrary& library);

// The game-data folders that user content must stay out of, asked for when a job starts.
using GameDataRoots = std::function<std::vector<std::string>()>;

// The program's store: the library is "sound-banks-v1.zklib" of the user's content folder (at most
// 32 MiB, kept away from the game-data folders). A load reads the file on the worker and checks it
// with the library's reader there; no file is an empty library whose next bank identity is 1; the
// loaded library must pass `check_bank_audio_sources`. A save starts only for a library that passes
// it, so that no file is written that its own answer would refuse; the worker reads the bytes back
// before they replace the old file through a temporary slot, and the saved library is checked again
// when the answer comes. A file written by a newer version is kept. A missing user folder is
// `kUserStorageUnavailable`.
[[nodiscard]] std::shared_ptr<BankLibraryStore> file_bank_library_store(GameDataRoots game_data_roots);

// The saved library as playback shares it: one read-only copy, replaced whole after each load or save.
using SharedBankLibrary = std::shared_ptr<const bank_library::BankLibrary>;
[[nodiscard]] SharedBankLibrary share_bank_library(const bank_library::BankLibrary& library);

}  // namespace zk::bank_editor_storage
