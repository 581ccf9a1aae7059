// The program's bank library store while user bank storage does not exist yet.
#include "zk/banks_page/bank_library_store.h"

namespace zk::banks_page {
namespace {

class UnavailableBankLibraryStore final : public BankLibraryStore {
 public:
  std::expected<void, std::string> start_bank_library_load(
      data_source::DataJobSlot& /*slot*/, const std::optional<std::string>& /*folder*/) override {
    return std::unexpected(std::string(kUserStorageUnavailable));
  }
  std::expected<void, std::string> start_bank_library_save(
      data_source::DataJobSlot& /*slot*/, const std::optional<std::string>& /*folder*/,
      const bank_library::BankLibrary& /*banks*/) override {
    return std::unexpected(std::string(kUserStorageUnavailable));
  }
  std::optional<std::expected<bank_library::BankLibrary, std::string>> bank_library_loaded(
      const data_source::UserContentLoaded& /*loaded*/) override {
    return std::nullopt;
  }
  std::optional<std::expected<bank_library::BankLibrary, std::string>> bank_library_saved(
      const data_source::UserContentSaved& /*saved*/) override {
    return std::nullopt;
  }
};

}  // namespace

std::shared_ptr<BankLibraryStore> unavailable_bank_library_store() {
  return std::make_shared<UnavailableBankLibraryStore>();
}

}  // namespace zk::banks_page
