// What both forms of the file-system seam share: the names of the error categories and the owner of
// an open handle.
#include "zk/platform/file_system.h"

namespace zk::platform {

// Gives error categories their printable names and implements how a FileHandle takes over and
// gives up an open handle. A handle counts as owned while its closer is set: reset calls the
// closer once and clears it, and move assignment builds on reset to drop the old handle before
// taking the new one.
std::string_view io_error_kind_name(IoErrorKind kind) noexcept {
  // Indexed by the enumerator's value, so the order here must match the declaration of
  // IoErrorKind: value 0 gives "NotFound", value 12 "AlreadyExists". An enumerator added in the
  // middle needs its name at the same position.
  static constexpr std::string_view kNames[] = {"NotFound",
                                                "PermissionDenied",
                                                "ConnectionRefused",
                                                "ConnectionReset",
                                                "HostUnreachable",
                                                "NetworkUnreachable",
                                                "ConnectionAborted",
                                                "NotConnected",
                                                "AddrInUse",
                                                "AddrNotAvailable",
                                                "NetworkDown",
                                                "BrokenPipe",
                                                "AlreadyExists",
                                                "WouldBlock",
                                                "NotADirectory",
                                                "IsADirectory",
                                                "DirectoryNotEmpty",
                                                "ReadOnlyFilesystem",
                                                "FilesystemLoop",
                                                "StaleNetworkFileHandle",
                                                "InvalidInput",
                                                "InvalidData",
                                                "TimedOut",
                                                "WriteZero",
                                                "StorageFull",
                                                "NotSeekable",
                                                "QuotaExceeded",
                                                "FileTooLarge",
                                                "ResourceBusy",
                                                "ExecutableFileBusy",
                                                "Deadlock",
                                                "CrossesDevices",
                                                "TooManyLinks",
                                                "InvalidFilename",
                                                "ArgumentListTooLong",
                                                "Interrupted",
                                                "Unsupported",
                                                "UnexpectedEof",
                                                "OutOfMemory",
                                                "InProgress",
                                                "TooManyOpenFiles",
                                                "Other",
                                                "Uncategorized"};
  const auto index = static_cast<std::size_t>(kind);
  // A value beyond the table gets the name of the last entry instead of reading past the end.
  return index < std::size(kNames) ? kNames[index] : "Uncategorized";
}

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept {
  // Without this test, assigning a handle to itself would close it and then copy the cleared
  // fields back.
  if (this != &other) {
    reset();
    native_ = other.native_;
    closer_ = other.closer_;
    // Clearing the source's closer is what passes on ownership: its destructor or a later reset
    // then finds nothing to close, so the handle is closed once.
    other.closer_ = nullptr;
  }
  return *this;
}

// May be called repeatedly: after the first call the closer is null, so the native handle is not
// closed a second time.
void FileHandle::reset() noexcept {
  if (closer_ != nullptr) closer_(native_);
  closer_ = nullptr;
  native_ = -1;
}

}  // namespace zk::platform
