// The round supplies section: its disclosure header, the option scheme's supply settings and each
// team's weapon lines.
#include "zk/results_views/round_supplies_view.h"

#include <fmt/format.h>
#include <utility>

#include "zk/formats/game_config.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/screen_controls.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_id.h"
#include "zk/ui/widget_memory.h"
#include "zk/ui/widget_text.h"
#include "zk/ui/widgets.h"

namespace zk::results_views {

namespace {

constexpr std::uint8_t kSectionOpen = 1;
constexpr std::uint8_t kSectionClosed = 0;

// A section that has no stored value reads as closed, and so does a stored byte other than
// kSectionOpen. The memory guard is held until the function returns, after the value has been read
// out.
bool rs_read_open(const ui::UiContext& context, ui::WidgetId key) {
  const ui::WidgetMemoryGuard guard(context);
  return guard.memory().get<std::uint8_t>(key).value_or(kSectionClosed) == kSectionOpen;
}

// Uses the same key and byte type as rs_read_open, which has to stay so for a stored state to be
// found again.
void rs_store_open(const ui::UiContext& context, ui::WidgetId key, bool open) {
  const ui::WidgetMemoryGuard guard(context);
  guard.memory().put<std::uint8_t>(key, open ? kSectionOpen : kSectionClosed);
}

// The weapon line of a slot, or none when the slot is not listed.
std::optional<std::string> rs_weapon_line(const SupplyFigures& figures, bool results_page,
                                          const TeamSupplyPreview& team, std::size_t slot) {
  // The slot indexes the arrays without a check here, so the caller must keep it below
  // kSupplySlots, as the loop in rs_section_body does.
  const std::uint8_t prepared = team.prepared[slot];
  const std::optional<std::uint8_t> remaining =
      team.remaining ? std::optional<std::uint8_t>((*team.remaining)[slot]) : std::nullopt;
  // A slot is dropped when nothing was prepared and nothing is known to remain. Prepared 0 with 2
  // remaining is still listed, and so is prepared 3 with 0 remaining.
  if (prepared == 0 && (!remaining || *remaining == 0)) return std::nullopt;
  const std::string_view name = supply_slot_name(slot);
  // Both figures matter while another round follows, and also outside the results page whatever
  // the series state. With no remaining figures the line holds the prepared count alone, such as
  // 3; otherwise it reads like "remaining 2; prepared 3".
  if (figures.next_round_follows || !results_page) {
    if (!remaining) return fmt::format("{}: {}", name, supply_count_text(prepared));
    return fmt::format("{}: remaining {}; prepared {}", name, supply_count_text(*remaining),
                       supply_count_text(prepared));
  }
  // After a decided series only what remained is of interest.
  if (!remaining) return std::nullopt;
  // A slot that was prepared and then used up reaches this line and shows 0, since the test at the
  // top drops a slot only when both counts are zero.
  return fmt::format("{}: {}", name, supply_count_text(*remaining));
}

// Draws the settings first and the teams after them. Each nested region is closed into its direct
// parent before that parent is closed, lines within teams and teams within the body.
void rs_section_body(ui::Ui& ui, ui::WidgetId section, const SupplyFigures& figures, bool results_page) {
  ui::Ui body =
      ui::child_region(ui, ui::widget_id_with_index(ui.id(), ui::widget_id_with_key(section, "body").value));
  (void)ui::ui_label(body, figures.stockpiling ? "Stockpiling: on" : "Stockpiling: off");
  (void)ui::ui_label(body, figures.stockpiling ? "Next rounds add the weapon scheme to remaining supplies."
                                               : "Each new round starts with the weapon scheme.");
  (void)ui::ui_label(body, "Crates follow the selected crate settings.");
  (void)ui::ui_label(
      body, fmt::format("Crate chance: {}% \u00B7 Intelligent crates: {}% \u00B7 Health difference: {}",
                        figures.crate_chance, figures.intelligent_crates, figures.crate_health_difference));
  (void)ui::ui_label(body, figures.secret_weapons ? "Secret weapons: on" : "Secret weapons: off");
  for (const TeamSupplyPreview& team : figures.teams) {
    // Keyed by the team's own key instead of its place in the list, so a team keeps its region id
    // when the order changes.
    ui::Ui team_region = ui::child_region(body, ui::widget_id_with_index(body.id(), team.key));
    (void)ui::ui_label(team_region, team.name);
    // The region id of a line comes from the slot and not from a count of the lines drawn. Lines
    // that are skipped therefore do not shift the ids of those after them.
    for (std::size_t slot = 0; slot < kSupplySlots; ++slot) {
      std::optional<std::string> line = rs_weapon_line(figures, results_page, team, slot);
      if (!line) continue;
      ui::Ui line_region =
          ui::child_region(team_region, ui::widget_id_with_index(team_region.id(), slot + 1));
      (void)ui::ui_label(line_region, std::move(*line));
      ui::close_child_region(team_region, line_region);
    }
    ui::close_child_region(body, team_region);
  }
  ui::close_child_region(ui, body);
}

}  // namespace

// The flag for a following round matters only on the results page; elsewhere the title is the same
// for both values.
std::string_view round_supplies_title(bool results_page, bool next_round_follows) {
  if (!results_page) return "Supplies for this setup";
  return next_round_follows ? "Supplies for the next round" : "Remaining round supplies";
}

std::string supply_count_text(std::uint8_t count) {
  // Every count from the unlimited mark upwards reads as "Unlimited", so no number at or above the
  // mark is ever printed.
  if (count >= kUnlimitedSupply) return "Unlimited";
  return fmt::format("{}", count);
}

// The preview's slots are the weapon list without its empty first slot.
std::string_view supply_slot_name(std::size_t slot) {
  // A slot outside the preview gives an empty name and never reaches the weapon list. Slot 0 reads
  // entry 1 of that list, and the last slot reads entry kSupplySlots.
  if (slot >= kSupplySlots) return {};
  return formats::game_weapon_slots()[slot + 1].full_name;
}

// The preview has three outcomes: no value draws nothing at all, an error draws its message
// without a header, and figures draw the section. The figures are a reference into the local
// preview, which lives until the function returns.
void round_supplies_view(ui::Ui& ui, const SupplyPreviewSource& source) {
  const SupplyPreview preview = source.stockpile_supply_preview();
  if (std::holds_alternative<std::monostate>(preview)) return;
  if (const auto* error = std::get_if<SupplyPreviewError>(&preview)) {
    (void)ui::ui_label(ui, error->message);
    return;
  }
  const SupplyFigures& figures = std::get<SupplyFigures>(preview);
  const bool results_page = source.results_page();
  const std::string title(round_supplies_title(results_page, figures.next_round_follows));

  // The section is keyed by the calling region, so that every region that shows it keeps its own
  // open state.
  const ui::WidgetId section =
      ui::widget_id_with_index(ui.id(), ui::widget_id_from_key(kRoundSuppliesKey).value);
  // Derived from the section's id and not from the header's, so the stored state and the header
  // button use separate ids.
  const ui::WidgetId open_key = ui::widget_id_with_key(section, "open");
  bool open = rs_read_open(ui.context(), open_key);

  ui::Ui header = ui::child_region(ui, ui::widget_id_with_index(ui.id(), section.value));
  ui::ButtonParams params;
  params.text = ui::widget_text_from_string(title);
  params.indicator = ui::ButtonIndicator::DropDownArrow;
  // The arrow and the accessible expanded flag show the state from before this frame's click,
  // because the button must be drawn before its response is known. They follow in the next frame.
  params.indicator_state = open;
  const ui::Response response = ui::ui_button(header, std::move(params));
  ui::update_widget_node(header.context(), response.id, [&](ui::AccessNode& node) {
    node.role = ui::Role::Button;
    node.label = title;
    node.expanded = open;
  });
  // The toggle comes before the test that draws the body, so a click opens or closes the body in
  // the same frame. The state is written back on each pass, whether or not it has changed.
  if (response.clicked) open = !open;
  rs_store_open(ui.context(), open_key, open);
  ui::close_child_region(ui, header);

  if (open) rs_section_body(ui, section, figures, results_page);
}

}  // namespace zk::results_views
