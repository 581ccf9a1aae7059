// The weapon panel over the match runtime: the menu view from the turn record and the runtime's
// operations for icons, delays and palette texts.
#include "zk/weapon_paint/match_weapon_panel.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "zk/runtime/match_runtime.h"
#include "zk/runtime/paint_requests.h"
#include "zk/runtime/turn_hud.h"
#include "zk/runtime/weapon_icon.h"
#include "zk/ui/ui.h"

namespace zk::weapon_paint {

namespace {

// One in the 16.16 fixed-point form in which the palette text request takes its scale.
constexpr float kMwFixedOne = 65536.0F;

// The runtime's operations for one frame; the icons it hands out stay alive until the frame ends.
class RuntimePanel final : public WeaponPanelRuntime {
 public:
  explicit RuntimePanel(runtime::MatchRuntime& runtime) : runtime_(runtime) {}

  // PanelIcon carries only a span into the icon's pixels, so the shared pointer is parked in held_
  // and the pixels last as long as this object. Without that, the span could dangle once the
  // runtime dropped its own reference. The span is taken before the pointer is moved.
  std::optional<PanelIcon> weapon_icon_variant(std::uint8_t weapon, bool highlighted) override {
    std::shared_ptr<const runtime::WeaponIcon> icon = runtime_.weapon_icon_variant(weapon, highlighted);
    if (icon == nullptr) return std::nullopt;
    PanelIcon panel{icon->width, icon->height, icon->rgba, icon->source_digest};
    held_.push_back(std::move(icon));
    return panel;
  }
  // The turns of delay left for the team in turn.
  WeaponDelay weapon_delay(std::uint8_t weapon) override {
    const std::optional<std::int32_t> turns = runtime_.weapon_delay(weapon);
    if (!turns) return WeaponDelay{};
    return WeaponDelay{true, *turns};
  }
  std::expected<ui::Rect, std::string> draw_palette_text(const ui::Painter& painter, std::uint8_t selector,
                                                         std::span<const std::uint8_t> text,
                                                         ui::Vec2 top_left, float scale) override {
    runtime::PaintReport report;
    runtime::PaletteTextRequest request;
    request.text = text;
    request.kind = selector;
    // The cast cuts toward zero: a scale of 0.5 becomes 32768 and 1.0 becomes 65536.
    request.scale = static_cast<std::int32_t>(scale * kMwFixedOne);
    request.x = top_left.x;
    request.y = top_left.y;
    // The request points at the caller's painter and at the local report, so both must outlive the
    // call below; the report is read only after it.
    request.painter = &painter;
    request.report = &report;
    runtime_.draw_palette_text(request);
    if (!report.painted) {
      // A refusal without a message still yields a sentence, since the caller stores the error
      // text as its diagnostic.
      return std::unexpected(report.message.empty() ? std::string(kCaptionNoRuntime)
                                                    : std::move(report.message));
    }
    return ui::Rect{top_left, {top_left.x + report.width, top_left.y}};
  }

 private:
  runtime::MatchRuntime& runtime_;
  std::vector<std::shared_ptr<const runtime::WeaponIcon>> held_;
};

}  // namespace

// The host's list fixes the order and number of the entries. For each weapon the record's palette
// is searched from the front and the first match wins. An unmatched weapon keeps stock_kind 0 and
// available false, so it cannot be clicked and no stock is described for it.
WeaponMenuView weapon_menu_view(std::span<const controller_input::WeaponEntry> weapons,
                                const runtime::TurnHud* hud) {
  WeaponMenuView view;
  view.entries.reserve(weapons.size());
  for (const controller_input::WeaponEntry& weapon : weapons) {
    WeaponMenuEntry entry;
    entry.weapon_id = weapon.code;
    entry.name = std::string(runtime::hud_weapon_name(weapon.code));
    if (hud != nullptr) {
      for (const runtime::HudPaletteEntry& item : hud->weapon_palette) {
        if (item.code != weapon.code) continue;
        entry.name = item.name;
        entry.stock_kind = 1;
        entry.stock_count = item.ammunition;
        entry.available = item.usable;
        break;
      }
    }
    view.entries.push_back(std::move(entry));
  }
  if (hud != nullptr) {
    view.has_selection = hud->weapon_selected;
    view.selected_weapon = hud->weapon_code;
    view.paused = hud->paused;
  }
  return view;
}

std::optional<runtime::GameplayAction> MatchWeaponPanelPainter::paint(
    ui::Ui& palette, const ui::Rect& screen, std::span<const controller_input::WeaponEntry> weapons,
    runtime::MatchRuntime* runtime, std::int32_t slide) {
  std::shared_ptr<const runtime::TurnHud> hud = runtime != nullptr ? runtime->hud_snapshot() : nullptr;
  const WeaponMenuView view = weapon_menu_view(weapons, hud.get());
  std::optional<RuntimePanel> panel;
  if (runtime != nullptr) panel.emplace(*runtime);
  // The panel object lives in this scope, so the icons it holds stay alive through the whole paint
  // call. Without a turn record every entry is unavailable, and therefore no click can come back.
  const std::optional<std::uint8_t> clicked =
      weapon_panel_paint(palette, screen, view, panel ? &*panel : nullptr, slide);
  if (!clicked) return std::nullopt;
  runtime::GameplayAction action;
  action.kind = runtime::GameplayKind::kSelectWeapon;
  action.byte = *clicked;
  return action;
}

}  // namespace zk::weapon_paint
