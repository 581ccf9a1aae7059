// The update archive reader: the subset of the zip format a release build produces, read in memory
// into a short list of files. Every size is bounded before memory is taken, every path is checked
// before it can name a place on the disk, and anything else is refused with a sentence that names
// the problem. Nothing here touches the disk or the network.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zk/base/bytes.h"

namespace zk::update_archive {

// At most this many entries, folders included.
inline constexpr std::size_t kMaxArchiveEntries = 64;
// The declared uncompressed sizes of all files together.
inline constexpr std::uint64_t kMaxArchiveFileBytes = 536'870'912;
// The archive itself (the download limit of a release asset).
inline constexpr std::uint64_t kMaxArchiveBytes = 268'435'456;
// The end record's fixed part and the longest comment after it.
inline constexpr std::size_t kEndRecordBytes = 22;
inline constexpr std::size_t kEndRecordSearchBytes = kEndRecordBytes + 65'535;
// The mode of an entry whose archive carries no Unix permission bits (octal 644).
inline constexpr std::uint32_t kDefaultEntryMode = 0644;

// Why an archive was refused, in the order of the reader's checks.
enum class ArchiveFault : std::uint8_t {
  NoDirectory,
  Truncated,
  TooManyFiles,
  BadDirectory,
  NonUtf8Name,
  Encrypted,
  UnsafePath,
  BadEntry,
  BadSize,
  TooLarge,
  UnsupportedCompression,
  WrongSize,
  BadCompression,
  RepeatedName,
};

// The cause's fixed phrase ("no zip directory", "an unsafe path", ...).
[[nodiscard]] std::string_view archive_fault_reason(ArchiveFault fault) noexcept;

struct ArchiveError {
  ArchiveFault fault = ArchiveFault::NoDirectory;
  // "The downloaded archive is malformed: {reason}."
  [[nodiscard]] std::string message() const;
  friend bool operator==(const ArchiveError&, const ArchiveError&) = default;
};

struct ArchiveEntry {
  std::string name;  // "/" separated, accepted by check_archive_path
  std::vector<std::uint8_t> data;
  std::uint32_t mode = kDefaultEntryMode;  // permission bits only (at most octal 777)
};

// The files of the archive in the order of its central directory, folders left out.
[[nodiscard]] std::expected<std::vector<ArchiveEntry>, ArchiveError> read_update_archive(base::Bytes archive);

// Accepts a relative path of non-empty components without ".", "..", backslashes or colons, whose
// every component is stored as written by every system the program runs on: no control character
// (a line feed included) or character Windows refuses (<>"|?*), no trailing dot or space, and no
// device name of Windows (CON, PRN, AUX, NUL, COM1 to COM9, LPT1 to LPT9, CONIN$, CONOUT$) in any
// case, with or without an extension ("aux.txt").
[[nodiscard]] std::expected<void, ArchiveFault> check_archive_path(std::string_view name);

// The form of an entry name in which names that a file system without case holds as one are equal
// (full Unicode lower case).
[[nodiscard]] std::string archive_name_key(std::string_view name);

// The names of an archive's entries, taken one at a time: a name that another entry already holds
// in the form without case is RepeatedName, and so is a file where another entry needs a folder
// ("a" beside "A/b"). A folder may be named more than once.
class ArchiveNames {
 public:
  [[nodiscard]] std::expected<void, ArchiveFault> take(std::string_view name, bool folder);

 private:
  std::set<std::string> files_;
  std::set<std::string> folders_;
};

// Every entry's path accepted by check_archive_path and no name repeated (ArchiveNames), for the
// install steps, which may be given entries that no reader read.
[[nodiscard]] std::expected<void, ArchiveFault> check_archive_names(std::span<const ArchiveEntry> entries);

// Little-endian values at `position`; Truncated when they lie beyond the end.
[[nodiscard]] std::expected<std::uint16_t, ArchiveFault> read_archive_u16(base::Bytes bytes,
                                                                          std::uint64_t position);
[[nodiscard]] std::expected<std::uint32_t, ArchiveFault> read_archive_u32(base::Bytes bytes,
                                                                          std::uint64_t position);

// A raw deflate stream inflated to at most `declared_size` bytes: TooLarge when more comes out,
// BadCompression when the stream is corrupt. A stream that ends short gives its shorter output.
[[nodiscard]] std::expected<std::vector<std::uint8_t>, ArchiveFault> inflate_entry(
    base::Bytes compressed, std::uint32_t declared_size);

// The release asset of a portable copy: "pelmora-{version}-{platform}.zip" for the platform this
// build runs on.
[[nodiscard]] std::string update_archive_asset_name(std::string_view version);

}  // namespace zk::update_archive
