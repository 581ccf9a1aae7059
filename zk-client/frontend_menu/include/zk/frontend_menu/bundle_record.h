// The framing that every record of the menu artwork bundle shares: a 16-bit tag, a 32-bit payload
// length and the payload, little-endian, with the whole bundle bounded to 4,016,924 bytes. Writers
// append one record only when it fits; readers look at the record at a read position and leave the
// position where it was when the record there is not theirs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <vector>

#include "zk/base/bytes.h"
#include "zk/base/text_error.h"

namespace zk::frontend_menu {

inline constexpr std::size_t kMaxMenuBundleBytes = 4016924;
inline constexpr std::size_t kBundleRecordHeaderBytes = 6;

// True when a record of `payload_length` bytes appended to a bundle of `bundle_length` bytes keeps
// it within the bound.
[[nodiscard]] bool bundle_record_fits(std::size_t bundle_length, std::uint64_t payload_length) noexcept;

// Appends the 6-byte record header; the caller has checked the length against the bound.
void append_bundle_record_header(std::vector<std::uint8_t>& bundle, std::uint16_t tag, std::uint32_t length);
void append_bundle_record(std::vector<std::uint8_t>& bundle, std::uint16_t tag, base::Bytes payload);
// Appends a 16-bit and a 32-bit little-endian value.
void append_u16_le(std::vector<std::uint8_t>& out, std::uint16_t value);
void append_u32_le(std::vector<std::uint8_t>& out, std::uint32_t value);

struct BundleRecord {
  std::uint16_t tag = 0;
  base::Bytes payload;
  std::size_t end = 0;  // the position after the record
};

// The tag at `position`: nothing at the end; "Truncated original menu resource." when fewer than two
// bytes remain.
[[nodiscard]] std::expected<std::optional<std::uint16_t>, base::TextError> peek_bundle_tag(
    base::Bytes bundle, std::size_t position);
// The whole record at `position` whatever its tag: "Menu resource range overflows." when an end
// cannot be computed, "Truncated original menu resource." when the header or payload runs past the
// end.
[[nodiscard]] std::expected<BundleRecord, base::TextError> read_bundle_record(base::Bytes bundle,
                                                                              std::size_t position);
// The record at `position` when it has the tag `tag`; nothing at the end or for another tag.
[[nodiscard]] std::expected<std::optional<BundleRecord>, base::TextError> find_bundle_record(
    base::Bytes bundle, std::size_t position, std::uint16_t tag);

}  // namespace zk::frontend_menu
