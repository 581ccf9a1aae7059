// The sentences of the preview keys storage.
#include "zk/settings_file/preview_storage_error.h"

#include <utility>

#include <fmt/format.h>

namespace zk::settings_file {

// Builds the errors of the preview keys storage and turns them into sentences on request. A cause
// with a fixed meaning needs no further data, while a failed operation also carries what was
// attempted and why it failed, and these two texts are read only for that cause.
PreviewStorageError PreviewStorageError::operation_failed(std::string operation, std::string error) {
  PreviewStorageError failure(PreviewStorageCause::OperationFailed);
  failure.operation_ = std::move(operation);
  failure.error_ = std::move(error);
  return failure;
}

std::string PreviewStorageError::message() const {
  switch (cause_) {
    case PreviewStorageCause::UnboundedDirectory:
      return "Preview storage requires a bounded absolute user directory";
    case PreviewStorageCause::LinkOrNonRegular:
      return "Preview storage refuses symbolic links and non-regular files";
    case PreviewStorageCause::NoFreeSlot:
      return "Preview storage has no free temporary slot; saved keys were retained";
    case PreviewStorageCause::RecordTooLarge:
      return "Preview preferences exceed the 256-byte limit";
    case PreviewStorageCause::InvalidLayout:
      return "Preview preferences have an invalid record layout";
    case PreviewStorageCause::UnsupportedVersion:
      return "Preview preferences use an unsupported version";
    case PreviewStorageCause::InvalidKeyName:
      return "Preview preferences contain an invalid logical key name";
    case PreviewStorageCause::SameStepKeys:
      return "Preview step keys must use different logical names";
    case PreviewStorageCause::OperationFailed:
      // The operation has to be a verb that fits after "Could not": "write" with "No space left on
      // device" gives "Could not write preview preferences: No space left on device".
      return fmt::format("Could not {} preview preferences: {}", operation_, error_);
  }
  // Each case above returns, so only a value outside the listed causes gets here, and it yields an
  // empty sentence.
  return {};
}

std::string display_preview_storage_error(const PreviewStorageError& error) {
  return error.message();
}

}  // namespace zk::settings_file
