// The match weapon palette's rows, placement, scale and slide, and its host region.
#include "zk/controller_input/match_weapon_palette.h"

#include <algorithm>
#include <limits>

#include "zk/runtime/match_runtime.h"
#include "zk/ui/context.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_id.h"
#include "zk/ui/widget_memory.h"

namespace zk::controller_input {

namespace {

// The palette's measures in pixels at scale 1.
constexpr float kPaletteRowPitch = 29.0F;
constexpr float kPaletteBaseHeight = 22.0F;
constexpr float kPaletteNeededWidth = 169.0F;
constexpr float kPaletteNeededExtraHeight = 52.0F;
constexpr float kPaletteLeftInset = 160.0F;
constexpr float kPaletteRightGap = 9.0F;
constexpr float kPaletteBottomGap = 22.0F;
constexpr std::uint32_t kPaletteSlideDistance = 181;
constexpr std::uint8_t kPaletteLastCode = 48;

std::size_t palette_row_count(std::span<const WeaponEntry> weapons) {
  const std::vector<PaletteEntry> entries = palette_entries(weapons);
  std::size_t rows = 0;
  for (std::uint8_t category = 1; category <= kWeaponCategories; ++category) {
    if (weapon_palette_row(entries, category)) ++rows;
  }
  return rows;
}

}  // namespace

std::optional<std::uint8_t> weapon_category(std::uint32_t code) noexcept {
  if (code == 0 || code > kPaletteLastCode) return std::nullopt;
  return static_cast<std::uint8_t>((code - 1) / kWeaponsPerPaletteRow + 1);
}

std::vector<PaletteEntry> palette_entries(std::span<const WeaponEntry> weapons) {
  std::vector<PaletteEntry> entries;
  entries.reserve(weapons.size());
  for (std::size_t i = 0; i < weapons.size(); ++i) {
    entries.push_back(PaletteEntry{static_cast<std::uint64_t>(i), weapons[i].code});
  }
  return entries;
}

std::optional<WeaponPaletteRow> weapon_palette_row(std::span<const PaletteEntry> entries,
                                                   std::uint8_t category) {
  WeaponPaletteRow row;
  row.category = category;
  for (std::size_t i = 0; i < entries.size() && row.count < kWeaponsPerPaletteRow; ++i) {
    if (weapon_category(entries[i].code) == category) row.entries[row.count++] = i;
  }
  if (row.count == 0) return std::nullopt;
  return row;
}

ui::Rect layout_weapon_palette(const ui::Rect& screen, std::span<const WeaponEntry> weapons,
                               std::int32_t slide) {
  const auto rows = static_cast<float>(palette_row_count(weapons));
  const float height = kPaletteRowPitch * rows + kPaletteBaseHeight;
  float scale = std::min({screen.width() / kPaletteNeededWidth,
                          screen.height() / (kPaletteRowPitch * rows + kPaletteNeededExtraHeight), 1.0F});
  // A screen too small (or empty) for any palette still gets a positive scale; the comparison also
  // catches a NaN from a degenerate screen rectangle.
  if (!(scale >= std::numeric_limits<float>::min())) scale = std::numeric_limits<float>::min();
  // The slide in whole pixels at scale 1, as the signed 32-bit product shifted arithmetically; the
  // unsigned arithmetic wraps where a slide outside 0..65536 would overflow.
  const std::uint32_t hidden =
      static_cast<std::uint32_t>(kPaletteFullyShown) - static_cast<std::uint32_t>(slide);
  const std::int32_t shift = static_cast<std::int32_t>(hidden * kPaletteSlideDistance) >> 16;
  const float offset = scale * static_cast<float>(shift);
  const float bottom = screen.max.y - kPaletteBottomGap * scale;
  return ui::Rect{{screen.max.x - kPaletteLeftInset * scale + offset, bottom - height * scale},
                  {screen.max.x - kPaletteRightGap * scale + offset, bottom}};
}

std::optional<runtime::GameplayAction> match_weapon_palette(ui::Ui& host,
                                                            std::span<const WeaponEntry> weapons,
                                                            runtime::MatchRuntime* runtime,
                                                            std::int32_t slide, WeaponPanelPainter& painter) {
  const ui::UiContext& context = host.context();
  {
    // The painter's fallback notice describes only the frame that left it.
    const ui::WidgetMemoryGuard guard(context);
    ui::widget_state_put_text(guard.memory(), ui::widget_id_from_key(kPaletteDiagnosticKey), std::string());
  }
  const ui::WidgetId id = ui::widget_id_with_key(host.id(), kWeaponPaletteKey);
  const ui::Rect screen = ui::screen_rect(context);
  ui::UiBuilder builder;
  builder.layer = host.layer();
  builder.max_rect = layout_weapon_palette(screen, weapons, slide);
  builder.disabled = !host.enabled();
  ui::Ui palette = ui::ui_new(context, id, builder);
  // The sliding palette is clipped by the screen only, never by its host.
  ui::ui_set_clip_rect(palette, screen);
  return painter.paint(palette, screen, weapons, runtime, slide);
}

}  // namespace zk::controller_input
