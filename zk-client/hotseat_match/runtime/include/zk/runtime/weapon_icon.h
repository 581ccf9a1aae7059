// The weapon icon a running match hands to the weapon panel: the icon's RGBA pixels (width x height x
// 4 bytes, rows from the top) with the SHA-256 digest of the artwork they came from, by which the panel
// tells whether its cached texture still shows the same icon. The pixels belong to the match's HUD
// artwork, which `owner` keeps alive as long as the record lives.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>

namespace zk::runtime {

struct WeaponIcon {
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  std::span<const std::uint8_t> rgba{};
  std::array<std::uint8_t, 32> source_digest{};
  std::shared_ptr<const void> owner{};
};

}  // namespace zk::runtime
