// The girder preview over the prepared match's girder bank and terrain palette.
#include "zk/view_assembly/girder_preview.h"

#include <cstdint>

#include "zk/capabilities/mask_capabilities.h"
#include "zk/formats/palette_registry.h"
#include "zk/resources/match_resources.h"
#include "zk/terrain_tools/girder_bank.h"

namespace zk::view_assembly {

namespace {

constexpr std::uint64_t kGpChannelMask = 0xFF;
constexpr unsigned kGpGreenShift = 16;
constexpr unsigned kGpBlueShift = 32;

// Every slot the terrain palette registered a colour in is defined, with that colour; slot 0 is the
// clear pixel and never looked up.
[[nodiscard]] std::optional<presentation::GirderPalette> gp_palette(
    const resources::MatchResources& resources) {
  const auto* part =
      dynamic_cast<const capabilities::PreparedTerrainPalette*>(resources.prepared_terrain_palette.get());
  if (part == nullptr) return std::nullopt;
  presentation::GirderPalette palette{};
  for (std::size_t slot = 1; slot < palette.size(); ++slot) {
    const formats::PaletteRegistry::Slot& entry = part->registry.slot(static_cast<std::uint8_t>(slot));
    if (entry.used == 0) continue;
    palette[slot] =
        presentation::GirderColour{true, static_cast<std::uint8_t>(entry.key & kGpChannelMask),
                                   static_cast<std::uint8_t>((entry.key >> kGpGreenShift) & kGpChannelMask),
                                   static_cast<std::uint8_t>((entry.key >> kGpBlueShift) & kGpChannelMask)};
  }
  return palette;
}

}  // namespace

BankGirderPreview::BankGirderPreview(const resources::MatchResources& resources)
    : bank_(capabilities::match_girder_bank(resources)), palette_(gp_palette(resources)) {}

// Only a cell bound to this match's palette is ever placed, so only such a cell is previewed.
std::optional<presentation::GirderCell> BankGirderPreview::girder_cell(std::size_t index) const {
  if (bank_ == nullptr || index >= bank_->cells.size()) return std::nullopt;
  const terrain_tools::GirderCell& cell = bank_->cells[index];
  if (!cell.bound || cell.width == 0 || cell.height == 0) return std::nullopt;
  return presentation::GirderCell{cell.indices, static_cast<std::int32_t>(cell.indices.size()), cell.width,
                                  cell.height};
}

const presentation::GirderPalette* BankGirderPreview::girder_palette() const {
  return palette_ ? &*palette_ : nullptr;
}

}  // namespace zk::view_assembly
