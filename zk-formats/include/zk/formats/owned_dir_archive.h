// A parsed DIR archive kept over a shared, reference-counted byte buffer, for holders that keep an
// archive long after the code that parsed it (match resources, preview caches, theme loaders) and
// hand it between threads. Entries store offsets instead of views; a `DirArchive` view over the
// shared bytes is rebuilt on demand, so one lookup serves both forms.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "zk/base/text_error.h"
#include "zk/formats/dir_archive.h"

namespace zk::formats {

// Immutable bytes shared between their holders.
using SharedBytes = std::shared_ptr<const std::vector<std::uint8_t>>;

// One entry with every position measured from the start of the file.
struct OwnedDirEntry {
  std::uint64_t name_offset = 0;  // index offset + node offset + 12
  std::uint64_t name_length = 0;
  std::uint32_t payload_offset = 0;
  std::uint32_t payload_length = 0;
  std::uint32_t node_offset = 0;  // from the start of the index
  std::uint64_t name_end = 0;     // name offset + name length + 1
  std::uint64_t padding = 0;
  std::uint16_t bucket = 0;
  FormatMagic kind = FormatMagic::Unknown;
  bool length_verified = false;
};

class OwnedDirArchive {
 public:
  [[nodiscard]] const SharedBytes& bytes() const noexcept { return bytes_; }
  [[nodiscard]] std::uint64_t length() const noexcept { return length_; }
  // Sorted by name, as in the view.
  [[nodiscard]] std::span<const OwnedDirEntry> entries() const noexcept { return entries_; }
  [[nodiscard]] std::uint32_t index_offset() const noexcept { return index_offset_; }
  [[nodiscard]] std::uint64_t uncovered_bytes() const noexcept { return uncovered_; }
  [[nodiscard]] std::uint32_t index_marker() const noexcept { return marker_; }

 private:
  friend std::expected<OwnedDirArchive, DirArchiveError> parse_shared_dir_archive(SharedBytes bytes);
  friend DirArchive view_owned_dir_archive(const OwnedDirArchive& archive);

  OwnedDirArchive() = default;

  SharedBytes bytes_;
  std::uint64_t length_ = 0;
  std::vector<OwnedDirEntry> entries_;
  std::uint32_t index_offset_ = 0;
  std::uint64_t uncovered_ = 0;
  std::uint32_t marker_ = kDirIndexMarker;
};

// Parses the shared bytes like `parse_dir_archive`. On success the result holds one reference to
// the buffer; on failure the reference is released. A null buffer reads as an empty one.
[[nodiscard]] std::expected<OwnedDirArchive, DirArchiveError> parse_shared_dir_archive(SharedBytes bytes);

// A view over the owned archive's shared bytes; valid while `archive` lives. The positions are
// checked again and a failure is a broken invariant (the crash path), since only the shared parse
// makes owned archives.
[[nodiscard]] DirArchive view_owned_dir_archive(const OwnedDirArchive& archive);

// The same result with the error replaced by its message.
[[nodiscard]] std::expected<OwnedDirArchive, base::TextError> dir_archive_result_to_string(
    std::expected<OwnedDirArchive, DirArchiveError> result);

}  // namespace zk::formats
