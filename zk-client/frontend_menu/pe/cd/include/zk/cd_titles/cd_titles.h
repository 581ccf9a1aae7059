// The CD music titles of the front-end executable: a table of up to nine pointers to Windows-1252
// C strings at a fixed address of its data, read through the section table, checked, and stored in
// the menu artwork bundle (tag 0x7FF8) as a count and counted titles.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "zk/base/bytes.h"
#include "zk/base/text_error.h"

namespace zk::formats {
struct FrontendImage;
}

namespace zk::cd_titles {

inline constexpr std::uint16_t kCdTitlesTag = 0x7FF8;
inline constexpr std::uint32_t kCdTitleTableRva = 0x116280;
inline constexpr std::uint32_t kCdTitleImageBase = 0x400000;
inline constexpr std::size_t kMaxCdTitles = 9;
inline constexpr std::size_t kMaxCdTitleBytes = 63;

[[nodiscard]] std::expected<std::string, base::TextError> check_cd_title(base::Bytes bytes);
[[nodiscard]] std::expected<void, base::TextError> import_cd_titles(const formats::FrontendImage& image,
                                                                    std::vector<std::uint8_t>& bundle);
[[nodiscard]] std::expected<std::optional<std::vector<std::string>>, base::TextError> read_cd_titles(
    base::Bytes bundle, std::size_t& position);

}  // namespace zk::cd_titles
