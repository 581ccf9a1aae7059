// Reader and writer of the named terrain library: size and digest first, then the magic and the
// version, the count, and the entries field by field, each record read by the terrain record reader.
#include "zk/terrain/terrain_library.h"

#include <algorithm>
#include <array>
#include <utility>

#include "text_failure.h"
#include "zk/base/ascii.h"
#include "zk/base/bytes.h"
#include "zk/base/sha256.h"
#include "zk/base/try.h"
#include "zk/base/utf8.h"
#include "zk/terrain/saved_terrain.h"

namespace zk::terrain {
namespace {

// The magic fills offsets 0 to 7, the version word 8 to 11 and the count 12 and 13, which gives
// the 14-byte header below. The digest is not part of the header but the last 32 bytes.
constexpr std::array<std::uint8_t, 8> kLibraryMagic = {'Z', 'K', 'T', 'L', 'I', 'B', 26, 0};
constexpr std::size_t kLibraryDigestBytes = 32;
constexpr std::size_t kLibraryHeaderBytes = 14;
constexpr std::string_view kTruncatedEntry = "The terrain library contains a truncated entry.";
constexpr std::string_view kBadName = "The terrain library has an invalid or duplicate name.";

// Turns a short read into the library's own text error, so each read in the decoder that runs out
// of bytes ends with the same message.
constexpr auto truncated_entry = [](const base::Truncated&) { return base::TextError(kTruncatedEntry); };

bool ascii_alnum(char c) noexcept {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

}  // namespace

// The empty test has to come before front(). A one-character name leaves an empty rest, which
// passes. Trailing spaces pass here too; check_typed_library_name is what removes them.
bool is_valid_library_name(std::string_view name) noexcept {
  if (name.empty() || name.size() > kMaxLibraryNameBytes || !ascii_alnum(name.front())) return false;
  return std::ranges::all_of(name.substr(1), [](char c) { return ascii_alnum(c) || c == ' '; });
}

std::expected<void, std::string> check_library_name(std::string_view name) {
  if (!is_valid_library_name(name)) return std::unexpected(std::string(kLibraryNameRule));
  return {};
}

// Strips spaces only, at both ends, before the rule is applied: "  Hill 2 " has first 2 and last
// 7, so six characters remain, "Hill 2". Input of nothing but spaces gets the rule's text as its
// error.
std::expected<std::string, std::string> check_typed_library_name(std::string_view typed) {
  const std::size_t first = typed.find_first_not_of(' ');
  if (first == std::string_view::npos) return std::unexpected(std::string(kLibraryNameRule));
  const std::string_view name = typed.substr(first, typed.find_last_not_of(' ') - first + 1);
  if (std::expected<void, std::string> checked = check_library_name(name); !checked)
    return std::unexpected(std::move(checked.error()));
  return std::string(name);
}

// Names that differ only in ASCII case count as the same entry, so "Hill" and "HILL" cannot both
// be in a library.
bool library_has_name(std::string_view a, std::string_view b) noexcept {
  return base::ascii_equal_ignoring_case(a, b);
}

bool library_lacks_name(std::string_view a, std::string_view b) noexcept {
  return !library_has_name(a, b);
}

void sort_library_entries(std::vector<LibraryEntry>& entries) {
  std::ranges::stable_sort(entries, [](const LibraryEntry& a, const LibraryEntry& b) {
    return base::case_insensitive_name_order(a.name, b.name);
  });
}

std::expected<std::vector<LibraryEntry>, base::TextError> decode_terrain_library(
    std::span<const std::uint8_t> bytes) {
  // Must come first: with fewer than 32 bytes the subtraction below would wrap.
  if (bytes.size() < kMinTerrainLibraryBytes || bytes.size() > kMaxTerrainLibraryBytes)
    return fail("The terrain library is truncated or exceeds 32 MiB.");
  const auto body = bytes.first(bytes.size() - kLibraryDigestBytes);
  const base::Digest digest = base::sha256(body);
  if (!std::equal(digest.begin(), digest.end(), bytes.begin() + static_cast<std::ptrdiff_t>(body.size())))
    return fail("The terrain library checksum is invalid.");
  if (!std::equal(kLibraryMagic.begin(), kLibraryMagic.end(), body.begin()) ||
      base::read_u32_le(body, 8) != kTerrainLibraryVersion)
    return fail("The terrain library format is unsupported; saved data was retained.");
  base::ByteReader reader(body.subspan(12));
  const std::uint16_t count = ZK_TRY_WITH(reader.read_u16_le(), truncated_entry);
  if (count > kMaxLibraryTerrains) return fail("The terrain library contains too many entries.");
  std::vector<LibraryEntry> entries;
  entries.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t name_length = ZK_TRY_WITH(reader.read_u8(), truncated_entry);
    const base::Bytes name_bytes = ZK_TRY_WITH(reader.take(name_length), truncated_entry);
    // This only selects a separate message; the name rule that follows admits nothing beyond ASCII
    // letters, digits and spaces.
    if (!base::is_utf8(name_bytes)) return fail("Invalid terrain name.");
    std::string name(name_bytes.begin(), name_bytes.end());
    if (!is_valid_library_name(name) || std::ranges::any_of(entries, [&](const LibraryEntry& earlier) {
          return library_has_name(earlier.name, name);
        }))
      return fail(kBadName);
    const std::uint32_t record_length = ZK_TRY_WITH(reader.read_u32_le(), truncated_entry);
    const base::Bytes record = ZK_TRY_WITH(reader.take(record_length), truncated_entry);
    // The decoded terrain is dropped. The call only proves that the record can be read, and the
    // entry keeps the raw bytes.
    ZK_TRY(decode_saved_terrain(record));
    // The record is copied, so the entries do not depend on the caller's buffer after the return.
    entries.push_back(
        {std::move(name), std::make_shared<const std::vector<std::uint8_t>>(record.begin(), record.end())});
  }
  if (reader.remaining() != 0) return fail("The terrain library has trailing bytes.");
  sort_library_entries(entries);
  return entries;
}

// Writes the entries in the order given; the decoder is the one that sorts.
std::expected<std::vector<std::uint8_t>, base::TextError> encode_terrain_library(
    std::span<const LibraryEntry> entries) {
  if (entries.size() > kMaxLibraryTerrains) return fail("The terrain library contains too many entries.");
  // Every entry is checked and measured first, so that the buffer is made once at its whole size.
  std::size_t body = kLibraryHeaderBytes;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const LibraryEntry& entry = entries[i];
    if (!is_valid_library_name(entry.name) ||
        std::any_of(entries.begin(), entries.begin() + static_cast<std::ptrdiff_t>(i),
                    [&](const LibraryEntry& earlier) { return library_has_name(earlier.name, entry.name); }))
      return fail(kBadName);
    if (entry.record == nullptr) return fail("The terrain library contains a truncated entry.");
    ZK_TRY(decode_saved_terrain(*entry.record));
    // One byte for the name length and four for the record length: a 6-byte name with a 100-byte
    // record adds 111.
    body += 1 + entry.name.size() + 4 + entry.record->size();
    // Allows a body of up to the maximum less 32, so that with its digest the file may be exactly
    // as large as the decoder accepts.
    if (body >= kMaxTerrainLibraryBytes - kLibraryDigestBytes + 1)
      return fail("The user terrain library exceeds 32 MiB.");
  }
  base::ByteWriter out(body + kLibraryDigestBytes);
  out.raw(kLibraryMagic).u32_le(kTerrainLibraryVersion).u16_le(static_cast<std::uint16_t>(entries.size()));
  for (const LibraryEntry& entry : entries) {
    // The cast to one byte relies on kMaxLibraryNameBytes being no more than 255.
    out.u8(static_cast<std::uint8_t>(entry.name.size())).text(entry.name);
    out.u32_le(static_cast<std::uint32_t>(entry.record->size())).raw(*entry.record);
  }
  // The digest covers everything written so far, so it has to be taken after the last entry and
  // before its own bytes are appended.
  const base::Digest digest = base::sha256(out.bytes());
  out.raw(digest);
  return std::move(out).take();
}

}  // namespace zk::terrain
