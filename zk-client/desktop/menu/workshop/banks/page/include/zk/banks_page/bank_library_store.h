// The seam of the bank library's file: loading the user's saved speech banks and writing the working
// banks, each as the job of the desktop's data job slot, and telling the answers of those jobs apart
// from the answers of other jobs. The file itself belongs to the bank library; until it is built the
// program has no user bank storage, and says so.
#pragma once

#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "zk/bank_editor/bank_library.h"

namespace zk::data_source {
struct DataJobSlot;
struct UserContentLoaded;
struct UserContentSaved;
}  // namespace zk::data_source

namespace zk::banks_page {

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

// The program's store until the bank library's file exists: every load and save is refused with
// `kUserStorageUnavailable`, so that user banks live for the run only.
[[nodiscard]] std::shared_ptr<BankLibraryStore> unavailable_bank_library_store();

}  // namespace zk::banks_page
