// The front end's texts in the artwork bundle: the string-table blocks 1 to 355 of English (United
// Kingdom) copied whole into one record (tag 0x7FFF) and read back into the id-to-text table, the
// random-name resource (tag 0x7FFA), the two readout unit labels (tag 0x7FFE), and the length rule of
// language labels.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "zk/base/bytes.h"
#include "zk/base/text_error.h"
#include "zk/frontend_menu/menu_resources.h"

namespace zk::formats {
struct FrontendImage;
}

namespace zk::frontend_menu {

inline constexpr std::uint16_t kFrontendTextTag = 0x7FFF;
inline constexpr std::uint16_t kReadoutUnitsTag = 0x7FFE;
inline constexpr std::uint16_t kRandomNamesTag = 0x7FFA;
inline constexpr std::uint16_t kFirstTextBlock = 1;
inline constexpr std::uint16_t kLastTextBlock = 355;
inline constexpr std::size_t kMaxFrontendTextBytes = 65536;
inline constexpr std::size_t kMaxTextStringUnits = 4096;
inline constexpr std::uint16_t kRandomNamesNumber = 224;
inline constexpr std::size_t kReadoutUnitBytes = 8;
inline constexpr std::size_t kMaxLanguageLabelUnits = 4096;

// Enters the 16 strings of block `block_id` into `table` (ids (block_id - 1) × 16 + i); empty
// strings enter nothing.
[[nodiscard]] std::expected<void, base::TextError> parse_string_block(std::uint16_t block_id,
                                                                      base::Bytes bytes,
                                                                      OriginalStringTable& table);
[[nodiscard]] std::expected<void, base::TextError> import_frontend_text(const formats::FrontendImage& image,
                                                                        std::vector<std::uint8_t>& bundle);
[[nodiscard]] std::expected<OriginalStringTable, base::TextError> read_frontend_text(base::Bytes payload);

[[nodiscard]] std::expected<void, base::TextError> import_random_names(const formats::FrontendImage& image,
                                                                       std::vector<std::uint8_t>& bundle);

// The two labels of the 8 readout unit bytes.
[[nodiscard]] std::expected<std::array<std::string, 2>, base::TextError> check_readout_units(
    base::Bytes bytes);

// The UTF-16 units `text` (UTF-8) needs.
[[nodiscard]] std::expected<std::size_t, base::TextError> language_label_units(std::string_view text);

}  // namespace zk::frontend_menu
