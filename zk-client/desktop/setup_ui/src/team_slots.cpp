// The slot drop-downs of the team-pool import section.
#include "zk/setup_ui/team_slots.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "zk/base/crash.h"
#include "zk/base/windows_1252.h"
#include "zk/formats/team_record.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/choice_popup.h"
#include "zk/ui/popup_rows.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_id.h"
#include "zk/ui/widget_text.h"

namespace zk::setup_ui {

namespace {

// Builds the labels of a pool and draws one slot's drop-down, which writes the chosen position
// straight into the shared entries. A label's index is its record's position in the pool, and an
// entry holds that same position, so the labels must keep the pool's order. Nothing is applied
// here: the entries only hold the choice for the caller.
constexpr std::string_view kSetupTeamKey = "setup-team";
constexpr std::string_view kNoTeam = "No team";
constexpr std::uint8_t kScrollCentre = 1;

}  // namespace

// Each record yields a label, even one without a usable name, so later positions do not shift. The
// name ends at the first NUL in its window, and bytes after it are ignored.
std::vector<std::string> pool_team_labels(const formats::TeamPool& pool) {
  std::vector<std::string> labels;
  const std::vector<formats::TeamRecordView> records = formats::team_pool_records(pool.bytes());
  labels.reserve(records.size());
  for (std::size_t i = 0; i < records.size(); ++i) {
    const base::Bytes window = formats::team_name_window(records[i]);
    const auto nul = std::find(window.begin(), window.end(), std::uint8_t{0});
    if (nul == window.end()) {
      labels.push_back(fmt::format("Team {} (invalid name)", i + 1));
    } else if (nul == window.begin()) {
      labels.push_back(fmt::format("Team {} (empty name)", i + 1));
    } else {
      labels.push_back(
          base::escape_legacy_text(window.first(static_cast<std::size_t>(nul - window.begin()))));
    }
  }
  return labels;
}

void setup_team_dropdown(ui::Ui& ui, std::size_t slot, const std::vector<std::string>& labels,
                         TeamSlotEntries& state) {
  ZK_CHECK(slot < kTeamSlots, "a team slot is below 6");
  std::int32_t& entry = state.entries[slot];
  ui::Ui region = ui::ui_new_child(ui);
  const ui::Response label = ui::ui_label(region, fmt::format("Team slot {}", slot + 1));
  // An entry can be past the end of the current pool: 7 with three labels shows "No team". It
  // stays 7 until a row is clicked, and no row is marked as chosen.
  const bool holds = entry >= 0 && static_cast<std::size_t>(entry) < labels.size();
  const std::string anchor_text = holds ? labels[static_cast<std::size_t>(entry)] : std::string(kNoTeam);
  // The slot index keeps the six drop-downs' ids apart, as they share one key.
  ui::ChoicePopup popup{ui::widget_id_from_key_index(kSetupTeamKey, slot),
                        ui::widget_text_from_string(anchor_text)};
  const ui::ChoicePopupResponse response = ui::choice_popup(region, std::move(popup), [&](ui::Ui& list) {
    if (ui::popup_row(list, entry == kNoPoolTeam, kNoTeam).clicked) entry = kNoPoolTeam;
    for (std::size_t i = 0; i < labels.size(); ++i) {
      const auto position = static_cast<std::int32_t>(i);
      if (ui::popup_row(list, entry == position, labels[i]).clicked) entry = position;
    }
  });
  (void)ui::set_widget_labelled_by(response.anchor, label.id);
  const ui::Response& anchor = response.anchor;
  const ui::Rect& visible = anchor.interact_rect;
  const bool clipped = anchor.rect.min.x < visible.min.x || anchor.rect.min.y < visible.min.y ||
                       anchor.rect.max.x > visible.max.x || anchor.rect.max.y > visible.max.y;
  // Scrolls when focus arrives, and again while the focused button is partly cut off. Without the
  // clipped test it would scroll on every frame the button holds focus.
  if (anchor.gained_focus || (ui::focused_widget(ui.context()) == anchor.id && clipped))
    ui::scroll_to_response(anchor, kScrollCentre);
  (void)ui::ui_allocate_space(ui, region.used_rect().width(), region.used_rect().height());
}

}  // namespace zk::setup_ui
