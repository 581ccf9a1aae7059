// The palette registry: a fixed-size allocator of the 256 palette indices that hands one slot to each
// distinct colour, from the top of its range downwards, remembers the order of registration and writes
// the resulting 768-byte RGB palette.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>

#include "zk/base/text_error.h"

namespace zk::formats {

// A colour as 48 bits: red in bits 0-15, green in 16-31, blue in 32-47. Bits above 47 are ignored.
using ColourKey = std::uint64_t;
inline constexpr ColourKey kColourKeyMask = (ColourKey{1} << 48) - 1;
inline constexpr std::size_t kPaletteSlotCount = 256;
inline constexpr std::size_t kRgbPaletteBytes = 3 * kPaletteSlotCount;

[[nodiscard]] constexpr ColourKey colour_key(std::uint8_t red, std::uint8_t green,
                                             std::uint8_t blue) noexcept {
  return ColourKey{red} | (ColourKey{green} << 16) | (ColourKey{blue} << 32);
}

// One entry of a palette supplied for drawing: present is 1 when the entry holds a colour.
struct PaletteEntry {
  std::uint8_t present = 0;
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  friend bool operator==(const PaletteEntry&, const PaletteEntry&) = default;
};
using SuppliedPalette = std::array<PaletteEntry, kPaletteSlotCount>;

struct PaletteRangeError {
  std::uint8_t first = 0;
  std::uint8_t last = 0;

  [[nodiscard]] std::string message() const;
  friend bool operator==(const PaletteRangeError&, const PaletteRangeError&) = default;
};

class PaletteRegistry {
 public:
  struct Slot {
    std::uint16_t used = 0;
    ColourKey key = 0;
  };

  [[nodiscard]] const Slot& slot(std::uint8_t index) const noexcept { return slots_[index]; }
  [[nodiscard]] std::span<const std::uint8_t> order() const noexcept { return {order_.data(), order_count_}; }
  [[nodiscard]] std::size_t free_count() const noexcept { return free_count_; }
  // Set whenever a new colour is registered; the owner clears it once it has taken the new palette.
  [[nodiscard]] bool dirty() const noexcept { return dirty_; }
  void clear_dirty() noexcept { dirty_ = false; }
  [[nodiscard]] std::uint8_t first() const noexcept { return first_; }
  [[nodiscard]] std::uint8_t last() const noexcept { return last_; }

 private:
  friend std::expected<PaletteRegistry, PaletteRangeError> palette_registry_with_range(std::uint8_t,
                                                                                       std::uint8_t) noexcept;
  friend std::optional<std::uint8_t> palette_index_for(PaletteRegistry&, ColourKey) noexcept;
  friend std::optional<std::uint8_t> find_registered_colour(const PaletteRegistry&, ColourKey) noexcept;

  PaletteRegistry() = default;

  // The registered colours by key, open-addressed and at most half full: slot + 1, or 0 where empty.
  static constexpr std::size_t kIndexSize = 2 * kPaletteSlotCount;
  [[nodiscard]] static std::size_t index_start(ColourKey key) noexcept {
    return static_cast<std::size_t>(((key & kColourKeyMask) * 0x9E3779B97F4A7C15ull) >> 55);
  }

  std::array<Slot, kPaletteSlotCount> slots_{};
  std::array<std::uint16_t, kIndexSize> index_{};
  std::array<std::uint8_t, kPaletteSlotCount> free_{};
  std::size_t free_count_ = 0;
  std::array<std::uint8_t, kPaletteSlotCount> order_{};
  std::size_t order_count_ = 0;
  bool dirty_ = false;
  std::uint8_t first_ = 0;
  std::uint8_t last_ = 0;
};

// A registry whose free slots are first ..= last; the first colour gets `last`.
[[nodiscard]] std::expected<PaletteRegistry, PaletteRangeError> palette_registry_with_range(
    std::uint8_t first, std::uint8_t last) noexcept;
// The registry of terrain colours: slots 1 ..= 255, slot 0 is never handed out.
[[nodiscard]] std::expected<PaletteRegistry, base::TextError> new_terrain_palette_registry();

// The slot of `key`, registering it when new; nothing when the registry is full.
[[nodiscard]] std::optional<std::uint8_t> palette_index_for(PaletteRegistry& registry,
                                                            ColourKey key) noexcept;
// The slot of `key` if it is registered, without registering it.
[[nodiscard]] std::optional<std::uint8_t> find_registered_colour(const PaletteRegistry& registry,
                                                                 ColourKey key) noexcept;

[[nodiscard]] std::span<const std::uint8_t> registered_palette_order(
    const PaletteRegistry& registry) noexcept;

// 768 bytes, three per slot; slots never registered stay black.
[[nodiscard]] std::expected<std::array<std::uint8_t, kRgbPaletteBytes>, base::TextError> registry_rgb_palette(
    const PaletteRegistry& registry);

// Entry i is present exactly when slot i is used, and then holds the low bytes of its key's lanes.
[[nodiscard]] SuppliedPalette registry_colour_table(const PaletteRegistry& registry) noexcept;

}  // namespace zk::formats
