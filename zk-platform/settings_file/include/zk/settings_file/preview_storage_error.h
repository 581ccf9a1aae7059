// The error of the preview keys storage: its refusals of the folder and the file, a lack of free
// temporary slots, a refused record, and an operation that failed with the system's text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zk::settings_file {

enum class PreviewStorageCause : std::uint8_t {
  UnboundedDirectory,
  LinkOrNonRegular,
  NoFreeSlot,
  RecordTooLarge,
  InvalidLayout,
  UnsupportedVersion,
  InvalidKeyName,
  SameStepKeys,
  OperationFailed,
};

class PreviewStorageError {
 public:
  explicit PreviewStorageError(PreviewStorageCause cause) noexcept : cause_(cause) {}
  // An operation ("read", "write", ...) that failed with the operating system's `error` text.
  [[nodiscard]] static PreviewStorageError operation_failed(std::string operation, std::string error);

  [[nodiscard]] PreviewStorageCause cause() const noexcept { return cause_; }
  [[nodiscard]] std::string message() const;

  friend bool operator==(const PreviewStorageError&, const PreviewStorageError&) = default;

 private:
  PreviewStorageCause cause_;
  std::string operation_;
  std::string error_;
};

// The error's sentence.
[[nodiscard]] std::string display_preview_storage_error(const PreviewStorageError& error);

}  // namespace zk::settings_file
