// The artwork group record of the menu artwork bundle: a fixed list of indexed bitmaps of the
// front-end executable, each stored as its number, its length and its raw DIB bytes, under one tag
// with an optional byte budget; and the bitmap lookup the groups share.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "zk/base/bytes.h"
#include "zk/base/text_error.h"

namespace zk::formats {
struct FrontendImage;
}

namespace zk::frontend_dib {

struct ArtworkGroup {
  std::uint16_t tag = 0;
  std::string_view name;
  std::optional<std::uint64_t> budget;  // the whole record, header included
};

using ArtworkItem = std::pair<std::uint16_t, base::Bytes>;

[[nodiscard]] std::expected<void, base::TextError> write_artwork_group(const ArtworkGroup& group,
                                                                       std::span<const ArtworkItem> items,
                                                                       std::vector<std::uint8_t>& bundle);

// The raw bytes of bitmap `id` in `language`, or nothing when the bitmap is absent. No bitmap type:
// "Missing original frontend resource 2."; the bitmap without that language: the sentence with the
// language.
[[nodiscard]] std::expected<std::optional<base::Bytes>, base::TextError> frontend_bitmap_bytes(
    const formats::FrontendImage& image, std::uint16_t id, std::uint16_t language);

// The 6-byte item header at `position` of `payload` and its body; "Truncated original menu
// resource." when either runs past the end.
struct ArtworkEntry {
  std::uint16_t id = 0;
  base::Bytes body;
};
[[nodiscard]] std::expected<ArtworkEntry, base::TextError> read_artwork_entry(base::Bytes payload,
                                                                              std::size_t& position);

}  // namespace zk::frontend_dib
