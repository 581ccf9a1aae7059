// Record framing of the menu artwork bundle.
#include "zk/frontend_menu/bundle_record.h"

#include "resource_failure.h"
#include "zk/base/try.h"

namespace zk::frontend_menu {

using detail::fail;

// Writes and reads the records that make up the bundle: a 16-bit tag and a 32-bit payload length,
// both little-endian, then the payload. bundle_record_fits is the size test to make before
// appending; it subtracts instead of adding, so a huge payload length cannot wrap. For reading,
// find_bundle_record peeks at the tag and parses the record only when the tag is the wanted one.
bool bundle_record_fits(std::size_t bundle_length, std::uint64_t payload_length) noexcept {
  if (bundle_length > kMaxMenuBundleBytes) return false;
  const std::uint64_t room = kMaxMenuBundleBytes - bundle_length;
  return room >= kBundleRecordHeaderBytes && payload_length <= room - kBundleRecordHeaderBytes;
}

void append_u16_le(std::vector<std::uint8_t>& out, std::uint16_t value) {
  out.push_back(static_cast<std::uint8_t>(value & 0xFF));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void append_u32_le(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8)
    out.push_back(static_cast<std::uint8_t>((value >> shift) & 0xFF));
}

// Writes only the header; the caller must append exactly length bytes after it.
void append_bundle_record_header(std::vector<std::uint8_t>& bundle, std::uint16_t tag, std::uint32_t length) {
  append_u16_le(bundle, tag);
  append_u32_le(bundle, length);
}

// Does not test the size, and narrows it to 32 bits. The payload must not point into bundle, since
// growing the vector can move its storage.
void append_bundle_record(std::vector<std::uint8_t>& bundle, std::uint16_t tag, base::Bytes payload) {
  append_bundle_record_header(bundle, tag, static_cast<std::uint32_t>(payload.size()));
  bundle.insert(bundle.end(), payload.begin(), payload.end());
}

std::expected<std::optional<std::uint16_t>, base::TextError> peek_bundle_tag(base::Bytes bundle,
                                                                             std::size_t position) {
  // The end of the bundle is a normal result with no tag, but a single leftover byte is a
  // truncated record.
  if (position >= bundle.size()) return std::nullopt;
  if (bundle.size() - position < 2) return fail(detail::kTruncatedResource);
  return base::read_u16_le(bundle, position);
}

std::expected<BundleRecord, base::TextError> read_bundle_record(base::Bytes bundle, std::size_t position) {
  if (position > SIZE_MAX - kBundleRecordHeaderBytes) return fail("Menu resource range overflows.");
  if (position > bundle.size() || bundle.size() - position < kBundleRecordHeaderBytes)
    return fail(detail::kTruncatedResource);
  BundleRecord record;
  record.tag = base::read_u16_le(bundle, position);
  const std::uint32_t length = base::read_u32_le(bundle, position + 2);
  const std::size_t start = position + kBundleRecordHeaderBytes;
  // Matters where size_t is 32 bits wide, as start + length could wrap there.
  if (length > SIZE_MAX - start) return fail("Menu resource range overflows.");
  if (length > bundle.size() - start) return fail(detail::kTruncatedResource);
  record.payload = bundle.subspan(start, length);
  record.end = start + length;
  return record;
}

// Looks only at the record at position and does not search further. The position is passed by
// value, so the caller must move on to the record's end itself.
std::expected<std::optional<BundleRecord>, base::TextError> find_bundle_record(base::Bytes bundle,
                                                                               std::size_t position,
                                                                               std::uint16_t tag) {
  const std::optional<std::uint16_t> next = ZK_TRY(peek_bundle_tag(bundle, position));
  if (!next || *next != tag) return std::nullopt;
  return ZK_TRY(read_bundle_record(bundle, position));
}

}  // namespace zk::frontend_menu
