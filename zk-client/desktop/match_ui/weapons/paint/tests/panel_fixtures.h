// The weapon panel's test runtime: icons of a chosen size per weapon, a delay table, and palette
// texts that paint a marker rectangle and count the selectors they were asked for.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "zk/ui/paint.h"
#include "zk/weapon_paint/weapon_panel.h"

namespace zk::weapon_paint::testing {

class FakePanelRuntime final : public WeaponPanelRuntime {
 public:
  FakePanelRuntime() : pixels(32u * 32u * 4u, 200) {}

  std::optional<PanelIcon> weapon_icon_variant(std::uint8_t weapon, bool highlighted) override {
    if (missing_icons.contains(weapon)) return std::nullopt;
    PanelIcon icon;
    icon.width = icon_side;
    icon.height = icon_side;
    icon.rgba = std::span(pixels).first(std::size_t{icon_side} * icon_side * 4);
    icon.source_digest[0] = weapon;
    icon.source_digest[1] = highlighted ? 1 : 0;
    icon.source_digest[2] = artwork;
    return icon;
  }
  WeaponDelay weapon_delay(std::uint8_t weapon) override {
    if (!delays_known) return WeaponDelay{};
    const auto found = delays.find(weapon);
    return WeaponDelay{true, found == delays.end() ? 0 : found->second};
  }
  std::expected<ui::Rect, std::string> draw_palette_text(const ui::Painter& painter, std::uint8_t selector,
                                                         std::span<const std::uint8_t> text,
                                                         ui::Vec2 top_left, float scale) override {
    texts.emplace_back(selector, std::string(text.begin(), text.end()));
    if (refusal) return std::unexpected(*refusal);
    const ui::Rect rect{
        top_left, {top_left.x + 4.0F * scale * static_cast<float>(text.size()), top_left.y + 8.0F * scale}};
    static_cast<void>(ui::painter_rect_filled(painter, rect, ui::Color32::rgba(1, 2, 3, 255)));
    return rect;
  }

  std::vector<std::uint8_t> pixels;
  std::uint16_t icon_side = 32;
  std::uint8_t artwork = 1;
  std::map<std::uint8_t, bool> missing_icons;
  bool delays_known = true;
  std::map<std::uint8_t, std::int32_t> delays;
  std::optional<std::string> refusal;
  std::vector<std::pair<std::uint8_t, std::string>> texts;
};

[[nodiscard]] inline WeaponMenuEntry entry(std::uint8_t id, std::string name, std::int32_t stock = -1,
                                           bool available = true) {
  return WeaponMenuEntry{std::move(name), 1, stock, available, id};
}

// One weapon in each of the twelve rows, the third of them delayed and the fifth unlimited.
[[nodiscard]] inline WeaponMenuView full_menu() {
  WeaponMenuView view;
  for (std::uint8_t id = 1; id <= 48; ++id) {
    view.entries.push_back(entry(id, "Weapon " + std::to_string(id), id % 5 == 0 ? -1 : id % 4));
  }
  view.has_selection = true;
  view.selected_weapon = 5;
  return view;
}

}  // namespace zk::weapon_paint::testing
