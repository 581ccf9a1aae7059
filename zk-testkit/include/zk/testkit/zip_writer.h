// Writes zip archives for the update tests, fuzz seeds and benchmarks: local headers with their
// data, the central directory and its end record, in the layout a release build's archive has. Every
// field can be set to a wrong value, so that tests can also build the archives the reader must refuse.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zk::testkit {

// The compression methods the writer can produce itself; any other number is written as given over
// the stored bytes.
inline constexpr std::uint16_t kZipStored = 0;
inline constexpr std::uint16_t kZipDeflate = 8;
// "Version made by" of an archive written on a Unix system (high byte 3) and on Windows (0).
inline constexpr std::uint16_t kZipMadeOnUnix = 0x031E;
inline constexpr std::uint16_t kZipMadeOnWindows = 0x0014;

struct ZipWriterEntry {
  std::string name;
  std::vector<std::uint8_t> data;
  std::uint16_t method = kZipStored;
  std::uint16_t flags = 0;
  std::uint16_t version_made_by = kZipMadeOnWindows;
  std::uint32_t external_attributes = 0;
  // Written in place of the true uncompressed size.
  std::optional<std::uint32_t> declared_size;
  // Written as the entry's data in place of the stored or deflated form of `data`.
  std::optional<std::vector<std::uint8_t>> payload;
  // Written in place of the local header's offset.
  std::optional<std::uint32_t> local_offset;
  bool break_local_signature = false;
  bool break_directory_signature = false;
};

class ZipWriter {
 public:
  ZipWriter& add(ZipWriterEntry entry);
  ZipWriter& add_file(std::string name, std::string_view text, std::uint16_t method = kZipStored);
  // A folder entry ("dir/").
  ZipWriter& add_directory(std::string name);
  // The archive comment's length (filled with "c").
  ZipWriter& comment(std::size_t length);
  // Bytes written after the end record, which push it further from the archive's end.
  ZipWriter& trailing(std::size_t length);
  // Written in place of the true number of entries.
  ZipWriter& entry_count(std::uint16_t count);

  [[nodiscard]] std::vector<std::uint8_t> bytes() const;

 private:
  std::vector<ZipWriterEntry> entries_;
  std::size_t comment_ = 0;
  std::size_t trailing_ = 0;
  std::optional<std::uint16_t> entry_count_;
};

// A raw deflate stream (no zlib header) of `bytes` at the given level.
[[nodiscard]] std::vector<std::uint8_t> raw_deflate(std::span<const std::uint8_t> bytes, int level = 6);

// The Unix attributes of a regular file with the given permission bits, as a zip stores them in the
// upper 16 bits of its external attributes.
[[nodiscard]] constexpr std::uint32_t zip_unix_attributes(std::uint32_t permissions) noexcept {
  return (0100000U | permissions) << 16;
}

}  // namespace zk::testkit
