// Two small resources of the front-end executable carried in the menu artwork bundle: the startup
// labels ("DAT" 298, tag 0x7FFB), a table of 50 labels of 20 UTF-16 units whose label 48 is the
// landscape reserved code, and the multiplayer click ("WAVE" 322, tag 0x8142).
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "zk/base/bytes.h"
#include "zk/base/text_error.h"

namespace zk::formats {
struct FrontendImage;
}

namespace zk::menu_bundle {

inline constexpr std::uint16_t kStartupLabelsTag = 0x7FFB;
inline constexpr std::uint16_t kStartupLabelsNumber = 298;
inline constexpr std::size_t kStartupLabelsBytes = 2004;
inline constexpr std::size_t kStartupLabelCount = 50;
inline constexpr std::size_t kStartupLabelUnits = 20;
inline constexpr std::size_t kLandscapeReservedLabel = 48;
inline constexpr std::uint16_t kClickSampleTag = 0x8142;
inline constexpr std::uint16_t kClickSampleNumber = 322;

using SharedBytes = std::shared_ptr<const std::vector<std::uint8_t>>;

// Label `index`: 0 to 20 bytes.
[[nodiscard]] std::expected<std::vector<std::uint8_t>, base::TextError> startup_label(base::Bytes bytes,
                                                                                      std::size_t index);
[[nodiscard]] std::expected<std::string, base::TextError> landscape_reserved_code(base::Bytes bytes);

[[nodiscard]] std::expected<void, base::TextError> import_startup_labels(const formats::FrontendImage& image,
                                                                         std::vector<std::uint8_t>& bundle);
[[nodiscard]] std::expected<void, base::TextError> import_click_sample(const formats::FrontendImage& image,
                                                                       std::vector<std::uint8_t>& bundle);
[[nodiscard]] std::expected<std::optional<SharedBytes>, base::TextError> read_click_sample(
    base::Bytes bundle, std::size_t& position);

}  // namespace zk::menu_bundle
