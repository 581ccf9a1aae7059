// The palette registry's allocation, lookup and palette output.
#include "zk/formats/palette_registry.h"

#include <fmt/format.h>
#include "zk/base/try.h"

namespace zk::formats {

// Hands out palette slots for colours and finds them again by key. Free slots wait on a stack; a
// new colour takes the top one, is noted in the registration order and is entered in an
// open-addressed index that later lookups probe. Slots, order and index must change together, as
// palette_index_for does. The output functions then read the slots as RGB bytes or as a colour
// table.
std::string PaletteRangeError::message() const {
  return fmt::format("Palette range {} through {} is reversed; the first slot must not exceed the last slot.",
                     first, last);
}

// Equal ends are valid and give a single slot. The loop counter is wider than a byte because a
// byte could never pass a last slot of 255.
std::expected<PaletteRegistry, PaletteRangeError> palette_registry_with_range(std::uint8_t first,
                                                                              std::uint8_t last) noexcept {
  if (last < first) return std::unexpected(PaletteRangeError{first, last});
  PaletteRegistry registry;
  registry.first_ = first;
  registry.last_ = last;
  // The stack is filled from the bottom with first, first + 1, ..., last, so its top is `last`.
  for (unsigned slot = first; slot <= last; ++slot)
    registry.free_[registry.free_count_++] = static_cast<std::uint8_t>(slot);
  return registry;
}

// Slot 0 is left out of the range, so it is never handed to a colour and zero pixels can keep
// meaning no colour.
std::expected<PaletteRegistry, base::TextError> new_terrain_palette_registry() {
  return ZK_TRY_WITH(palette_registry_with_range(1, 255),
                     [](const PaletteRangeError& e) { return base::TextError(e.message()); });
}

std::optional<std::uint8_t> find_registered_colour(const PaletteRegistry& registry, ColourKey key) noexcept {
  // The index never fills (256 colours in 512 places), so a probe always meets an empty place.
  const ColourKey wanted = key & kColourKeyMask;
  // Probing moves on one place at a time and wraps from the last place to the first.
  for (std::size_t at = PaletteRegistry::index_start(key);; at = (at + 1) % PaletteRegistry::kIndexSize) {
    const std::uint16_t held = registry.index_[at];
    // Places hold slot + 1, so 0 can mean empty while slot 0 remains storable.
    if (held == 0) return std::nullopt;
    const auto slot = static_cast<std::uint8_t>(held - 1);
    const auto& entry = registry.slot(slot);
    if (entry.used != 0 && (entry.key & kColourKeyMask) == wanted) return slot;
  }
}

// Returns the existing slot of a known colour, even when the registry is full; only a new colour
// needs a free slot. Slots are taken from the top of the stack, so a range of 1 to 255 gives 255
// first, then 254.
std::optional<std::uint8_t> palette_index_for(PaletteRegistry& registry, ColourKey key) noexcept {
  if (const auto found = find_registered_colour(registry, key)) return found;
  if (registry.free_count_ == 0) return std::nullopt;
  const std::uint8_t slot = registry.free_[--registry.free_count_];
  registry.order_[registry.order_count_++] = slot;
  // The key is stored whole, while lookups compare only the bits in kColourKeyMask.
  registry.slots_[slot] = {1, key};
  std::size_t at = PaletteRegistry::index_start(key);
  while (registry.index_[at] != 0) at = (at + 1) % PaletteRegistry::kIndexSize;
  // Slot 255 is stored as 256, which is why the places are 16 bits wide.
  registry.index_[at] = static_cast<std::uint16_t>(slot + 1);
  registry.dirty_ = true;
  return slot;
}

std::span<const std::uint8_t> registered_palette_order(const PaletteRegistry& registry) noexcept {
  return registry.order();
}

// Places each colour at three times its slot number, not in registration order. Slots without a
// colour stay black.
std::expected<std::array<std::uint8_t, kRgbPaletteBytes>, base::TextError> registry_rgb_palette(
    const PaletteRegistry& registry) {
  std::array<std::uint8_t, kRgbPaletteBytes> rgb{};
  for (const std::uint8_t slot : registry.order()) {
    const auto& entry = registry.slot(slot);
    if (entry.used == 0) return std::unexpected(base::TextError("Registered terrain color is unavailable."));
    // Each channel has 16 bits in the key, and all of them are read so that a value above 255 is
    // refused instead of cut to a byte.
    const auto red = entry.key & 0xFFFF;
    const auto green = (entry.key >> 16) & 0xFFFF;
    const auto blue = (entry.key >> 32) & 0xFFFF;
    if (red > 255) return std::unexpected(base::TextError("Terrain red channel exceeds its stored byte."));
    if (green > 255)
      return std::unexpected(base::TextError("Terrain green channel exceeds its stored byte."));
    if (blue > 255) return std::unexpected(base::TextError("Terrain blue channel exceeds its stored byte."));
    rgb[3u * slot] = static_cast<std::uint8_t>(red);
    rgb[3u * slot + 1] = static_cast<std::uint8_t>(green);
    rgb[3u * slot + 2] = static_cast<std::uint8_t>(blue);
  }
  return rgb;
}

// Unlike registry_rgb_palette this cannot fail: it keeps the low byte of each channel, and unused
// slots stay zeroed, so their present flag is 0.
SuppliedPalette registry_colour_table(const PaletteRegistry& registry) noexcept {
  SuppliedPalette table{};
  for (std::size_t i = 0; i < kPaletteSlotCount; ++i) {
    const auto& entry = registry.slot(static_cast<std::uint8_t>(i));
    if (entry.used == 0) continue;
    table[i] = {1, static_cast<std::uint8_t>(entry.key), static_cast<std::uint8_t>(entry.key >> 16),
                static_cast<std::uint8_t>(entry.key >> 32)};
  }
  return table;
}

}  // namespace zk::formats
