/*
 * Builds the titles and subtitles of the chooser's cards and lays out its two grids, with plain
 * functions that keep no state. A title is the terrain's own name if it is printable, else a
 * numbered one. The three-column grid shrinks its cards to fit the area, while the five-column
 * mission grid takes its size from the width and scrolls.
 */
#include "zk/terrain_editor/chooser_cards.h"

#include <fmt/format.h>

#include <algorithm>

namespace zk::terrain_editor {

namespace {

std::string_view kind_text(bool cavern) {
  return cavern ? "Cavern" : "Open";
}

}  // namespace

std::optional<std::string> printable_terrain_name(std::string_view name) {
  if (name.empty()) return std::nullopt;
  for (char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    // One byte outside printable ASCII rejects the whole name, so a name with UTF-8 letters gets
    // the numbered title.
    if (byte < 32 || byte > 126) return std::nullopt;
  }
  return std::string(name);
}

std::string family_card_title(std::string_view name, std::size_t k) {
  if (auto own = printable_terrain_name(name)) return std::move(*own);
  return k == 0 ? std::string("Current terrain") : fmt::format("Variation {}", k);
}

std::string classic_card_title(std::string_view name, std::size_t k) {
  if (auto own = printable_terrain_name(name)) return std::move(*own);
  return fmt::format("Classic terrain {}", k + 1);
}

std::string terrain_card_subtitle(bool cavern, bool drawn, std::string_view code) {
  if (drawn) return fmt::format("{} · drawn", kind_text(cavern));
  return fmt::format("{} · {}", kind_text(cavern), code);
}

std::string mission_card_subtitle(bool cavern, bool drawn) {
  if (drawn) return fmt::format("{} · drawn", kind_text(cavern));
  return std::string(kind_text(cavern));
}

bool request_family_load(bool& family_load_requested, bool family_usable, bool busy) {
  // True is returned once; the raised flag blocks further requests until the caller lowers it.
  if (family_usable || busy || family_load_requested) return false;
  family_load_requested = true;
  return true;
}

std::vector<ui::Rect> chooser_grid_cards(const ui::Rect& area, std::size_t cards, float u) {
  constexpr float kPreviewShare = 0.3625F;
  std::vector<ui::Rect> out;
  if (cards == 0) return out;
  // Rounds up: 7 cards give (7 + 2) / 3 = 3 rows.
  const std::size_t rows = (cards + 2) / 3;
  const float rows_f = static_cast<float>(rows);
  const float by_width = (area.width() - 2.0F * u) / 3.0F;
  // The card width at which all rows just fit. With u 10, height 215 and two rows, (215 - 10) / 2
  // - 30 = 72.5, and 72.5 / 0.3625 = 200.
  const float by_height =
      std::max(0.0F, (area.height() - (rows_f - 1.0F) * u) / rows_f - 3.0F * u) / kPreviewShare;
  // The floor of 4u wins over fitting, so in a small area the grid can overflow; top then stays at
  // the area's edge.
  const float width = std::max(std::min(by_width, by_height), 4.0F * u);
  const float height = width * kPreviewShare + 3.0F * u;
  const float grid_w = 3.0F * width + 2.0F * u;
  const float grid_h = rows_f * height + (rows_f - 1.0F) * u;
  const float left = area.min.x + (area.width() - grid_w) / 2.0F;
  const float top = area.min.y + std::max(0.0F, (area.height() - grid_h) / 2.0F);
  for (std::size_t i = 0; i < cards; ++i) {
    const float x = left + static_cast<float>(i % 3) * (width + u);
    const float y = top + static_cast<float>(i / 3) * (height + u);
    out.push_back(ui::Rect{{x, y}, {x + width, y + height}});
  }
  return out;
}

MissionGrid mission_grid_cards(const ui::Rect& scroll_area, std::size_t cards, float u, float offset) {
  MissionGrid grid;
  const float gap = 0.8F * u;
  const float width = (scroll_area.width() - 4.0F * gap) / 5.0F;
  const float height = width * 696.0F / 1920.0F + 3.0F * u;
  const float pitch = height + gap;
  for (std::size_t i = 0; i < cards; ++i) {
    const float x = scroll_area.min.x + static_cast<float>(i % 5) * (width + gap);
    // Cards scrolled out of view are returned too, so indices match the missions.
    const float y = scroll_area.min.y + static_cast<float>(i / 5) * pitch - offset;
    grid.cards.push_back(ui::Rect{{x, y}, {x + width, y + height}});
  }
  const float rows = static_cast<float>((cards + 4) / 5);
  // The last row has no gap below it; the clamp keeps zero cards from giving -gap.
  grid.content_height = std::max(0.0F, rows * pitch - gap);
  return grid;
}

}  // namespace zk::terrain_editor
