// The weapon panel as the desktop's hosts draw it over a running match: the menu view built from the
// host's weapon list and the match's turn record, and the runtime's icon, delay and palette-text
// operations behind the panel's own interface. The clicked weapon becomes a weapon selection.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "zk/controller_input/match_weapon_palette.h"
#include "zk/weapon_paint/weapon_panel.h"

namespace zk::runtime {
struct TurnHud;
}  // namespace zk::runtime

namespace zk::weapon_paint {

// The menu view of the host's weapon list: each weapon named, stocked and made available as the
// turn record's weapon palette has it (a weapon the palette lacks is shown unavailable under its
// catalogue name), with the turn record's selection and pause. Without a record nothing is selected.
[[nodiscard]] WeaponMenuView weapon_menu_view(std::span<const controller_input::WeaponEntry> weapons,
                                              const runtime::TurnHud* hud);

class MatchWeaponPanelPainter final : public controller_input::WeaponPanelPainter {
 public:
  [[nodiscard]] std::optional<runtime::GameplayAction> paint(
      ui::Ui& palette, const ui::Rect& screen, std::span<const controller_input::WeaponEntry> weapons,
      runtime::MatchRuntime* runtime, std::int32_t slide) override;
};

}  // namespace zk::weapon_paint
