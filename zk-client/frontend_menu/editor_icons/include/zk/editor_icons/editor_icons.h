// The front end's editor icons: the icon groups 143, 145 and 147 (one 4-bit colour face each) and
// the setup team icon strip (bitmap 244), checked and decoded to RGBA with their transparency, and
// the fixed-size section of the artwork import that carries them: tag 0x7FF6, body length 2424,
// then the records 143, 145, 147 and 244, each a number, a length and the stored bytes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <vector>

#include "zk/base/bytes.h"
#include "zk/base/text_error.h"
#include "zk/formats/pe32.h"
#include "zk/frontend_menu/envelopes.h"

namespace zk::editor_icons {

using base::TextError;
using frontend_menu::DecodedMenuBitmap;

inline constexpr std::uint16_t kEditorIconGroupTag = 0x7FF6;
inline constexpr std::uint32_t kEditorIconBodyBytes = 2424;
inline constexpr std::size_t kEditorIconSectionBytes = 2430;
// The artwork import's whole bound less this section.
inline constexpr std::size_t kMaxImportBytesBeforeEditorIcons = 4014494;
inline constexpr std::uint16_t kSetupTeamStripNumber = 244;
inline constexpr std::size_t kSetupTeamStripBytes = 1384;

// One editor icon: its group number and the size of its selected face.
struct EditorIconSlot {
  std::uint16_t number;
  std::uint16_t width;
  std::uint16_t height;
};
inline constexpr std::array<EditorIconSlot, 3> kEditorIconSlots = {
    {{143, 16, 16}, {145, 32, 16}, {147, 16, 16}}};

// What the header check of an icon face gives: the height is half the stored DIB height.
struct IconHeader {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint16_t bit_count = 0;
  std::uint32_t palette_entries = 0;
  friend bool operator==(const IconHeader&, const IconHeader&) = default;
};

[[nodiscard]] std::expected<IconHeader, TextError> parse_icon_header(base::Bytes payload);
[[nodiscard]] std::expected<DecodedMenuBitmap, TextError> decode_frontend_icon(std::uint16_t number,
                                                                               std::uint16_t width,
                                                                               std::uint16_t height,
                                                                               base::Bytes payload);
[[nodiscard]] std::expected<DecodedMenuBitmap, TextError> decode_setup_team_strip(base::Bytes payload);

// Finds and checks the four pictures and appends their section to `output`; appends nothing when
// the executable has none of them.
[[nodiscard]] std::expected<void, TextError> import_editor_icons(const formats::FrontendImage& image,
                                                                 std::vector<std::uint8_t>& output);

// The four pictures of the section at `position` (moved past it), or nothing when no section
// starts there (the position unchanged).
[[nodiscard]] std::expected<std::optional<std::array<DecodedMenuBitmap, 4>>, TextError>
read_editor_icon_group(base::Bytes bytes, std::size_t& position);

}  // namespace zk::editor_icons
