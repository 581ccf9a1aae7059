// The hotseat start panel and its starting-team drop-down.
#include "zk/hotseat_panels/start_panel.h"

#include <algorithm>
#include <array>
#include <string>

#include <fmt/format.h>

#include "zk/hotseat_panels/panel_button.h"
#include "zk/lists/numeric_slider.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/choice_popup.h"
#include "zk/ui/numeric_entry.h"
#include "zk/ui/popup_rows.h"
#include "zk/ui/screen_controls.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_id.h"
#include "zk/ui/widgets.h"

namespace zk::hotseat_panels {
namespace {

// The largest tumbets per team by the number of selected teams, 0 to 6.
constexpr std::array<std::uint8_t, kStartPanelTeams + 1> kLargestTumbets{8, 8, 8, 6, 4, 3, 3};

// Opens a child region that can be disabled as a whole. Opening it reserves nothing in the parent,
// so the callers here pass it to take_child_space once its widgets are drawn.
ui::Ui child(ui::Ui& parent, bool disabled = false) {
  ui::UiBuilder builder;
  builder.disabled = disabled;
  return ui::ui_new_child(parent, builder);
}

// Team 0 means that no starting team is chosen and the original order stays.
std::string starting_team_text(std::uint8_t team) {
  return team == 0 ? std::string(kOriginalOrderText) : fmt::format("Starting team {}", team);
}

}  // namespace

// Counts above the table's end use its last entry, so 3 teams give 6 and 9 teams give 3. Teams
// times limit never exceeds 18 in the table, as with 3 teams of 6.
std::uint8_t largest_tumbets(std::size_t team_count) {
  return kLargestTumbets[std::min(team_count, kStartPanelTeams)];
}

// Only the health is filled in. The other figures are fixed text, so they must be kept in step
// with what apply_quick_start_rules sets.
std::string preview_rules_note(std::uint16_t health) {
  return fmt::format(
      "Preview rules selected: {} health, 60-second turns, calm wind, 30-minute round, no water rise or "
      "energy "
      "reduction.",
      health);
}

void starting_team_choice(float width, std::uint8_t& starting_team, std::size_t team_count, ui::Ui& region) {
  const std::size_t teams = std::min(team_count, kStartPanelTeams);
  {
    ui::UiBuilder builder;
    // The label gets the caller's width, which is limited to the visible part of the region, so
    // that the text wraps where it can still be read.
    builder.max_rect = ui::Rect::from_min_size(region.cursor(), {width, region.max_rect().height()});
    ui::Ui label = ui::ui_new_child(region, builder);
    static_cast<void>(ui::wrapped_label(label, std::string(kStartingTeamLabel)));
    take_child_space(region, label);
  }
  ui::ChoicePopup popup;
  popup.id_key = ui::widget_id_from_key(kStartingTeamKey);
  // The anchor text is built before the popup runs, so a team picked in the list shows on the
  // anchor from the next frame.
  popup.anchor_text = ui::widget_text_from_string(starting_team_text(starting_team));
  const ui::ChoicePopupResponse choice = ui::choice_popup(region, std::move(popup), [&](ui::Ui& list) {
    // The upper bound is included because row 0 is the original order: 3 teams give four rows, 0
    // to 3.
    for (std::size_t n = 0; n <= teams; ++n) {
      const auto value = static_cast<std::uint8_t>(n);
      static_cast<void>(ui::popup_value_row(list, starting_team, value, starting_team_text(value)));
    }
  });
  keep_in_view(region, choice.anchor);
}

void hotseat_start_status_panel(ui::Ui& region, StartPanelFields& fields, const StartPanelFacts& facts,
                                StartPanelServices& services) {
  // Takes the smaller of the visible space right of the cursor and the available width, and at
  // least 1. A clip edge at 800, a cursor at 20 and 900 available give 780; a cursor beyond the
  // clip edge gives 1.
  const float width =
      std::max(std::min(region.clip_rect().max.x - region.cursor().x, region.available_width()), 1.0F);
  const std::size_t teams = std::min(facts.team_count, kStartPanelTeams);
  const bool idle = !facts.data_job_running;

  static_cast<void>(ui::wrapped_label(region, std::string(kPreviewRulesText)));

  {
    ui::Ui slider_region = child(region, !idle);
    // The slider works on a local copy, and the field is written only when the slider reports a
    // change.
    std::uint8_t victories = fields.victories_required;
    const ui::Response slider = lists::numeric_slider(
        slider_region, lists::NumericSliderArgs<std::uint8_t>{.label = std::string(kVictoriesLabel),
                                                              .value = victories,
                                                              .min = kMinVictories,
                                                              .max = kMaxVictories,
                                                              .show_value = true,
                                                              .clamping = 1});
    keep_in_view(slider_region, slider);
    if (slider.changed) {
      fields.victories_required = victories;
      static_cast<void>(services.request_control_sound(kVictoriesSound));
    }
    take_child_space(region, slider_region);
  }

  {
    ui::Ui rules = child(region, !idle);
    // Both buttons are drawn in every frame, and the one that was clicked applies its health
    // value. On failure the error goes to the status line and the earlier scheme note stays as it
    // was.
    for (const auto& [text, health] : {std::pair{kUsePreviewRulesText, kPreviewHealth},
                                       std::pair{kUseQuickRulesText, kQuickMatchHealth}}) {
      if (!panel_button(rules, text).clicked) continue;
      const auto applied = services.apply_quick_start_rules(health);
      if (applied) {
        fields.option_scheme_note.show(preview_rules_note(health));
        services.show_status_line(std::string());
      } else {
        services.show_status_line(applied.error());
      }
    }
    take_child_space(region, rules);
  }

  // One limit holds for every team and depends on how many there are: with 4 teams each entry
  // accepts 1 to 4.
  const std::uint8_t largest = largest_tumbets(teams);
  for (std::size_t i = 0; i < teams; ++i) {
    static_cast<void>(ui::wrapped_label(region, fmt::format("Team {} tumbets", i + 1)));
    const ui::Response entry = ui::numeric_entry(
        region, ui::NumericEntry<std::uint8_t>{.value = &fields.tumbet_counts[i],
                                               .label = fmt::format("Team {} tumbets", i + 1),
                                               .range = ui::NumericRange<std::uint8_t>{1, largest}});
    keep_in_view(region, entry);
  }

  starting_team_choice(width, fields.starting_team, teams, region);

  static_cast<void>(ui::wrapped_label(region, std::string(kFuseLabel)));
  const ui::Response fuse = ui::numeric_entry(
      region, ui::NumericEntry<std::uint8_t>{.value = &fields.initial_grenade_fuse,
                                             .label = std::string(kFuseLabel),
                                             .range = ui::NumericRange<std::uint8_t>{kMinFuse, kMaxFuse}});
  keep_in_view(region, fuse);

  // Editing is finished before readiness is asked, so bank_ready describes the state after it.
  // This code runs every frame, and the request check keeps it from starting the load again.
  // Readiness is read a second time in case the load completes within the call.
  services.finish_bank_editing();
  bool bank_ready = services.bank_library_ready();
  if (!bank_ready && !facts.data_job_running && !services.bank_library_load_requested()) {
    services.start_bank_library_load();
    bank_ready = services.bank_library_ready();
  }

  // A cancelled preparation hands the focus to Start only once Start can start: a focus request on
  // a button that is still disabled would be spent without reaching it.
  const bool startable = idle && !facts.preparation_running && !facts.engine_unavailable && bank_ready;
  const bool start_enabled = startable && region.enabled();
  ui::Ui start_holder = child(region, !start_enabled);
  const ui::Response start = panel_button(start_holder, kStartMatchText);
  if (fields.preparation_cancel_notice && startable) {
    ui::request_focus_and_scroll(start);
    ui::scroll_to_response(start, kCentreAlignment);
    // Dismissing the notice makes the focus request happen once. If it stayed set, every frame
    // would pull the focus and the page back to Start.
    services.dismiss_preparation_cancel_notice();
  }
  take_child_space(region, start_holder);
  // The frame mark is taken only after a click, because of the short circuit. If the panel is
  // drawn twice in one frame and both report the click, only the first begins a match.
  const bool start_clicked = start.clicked && first_request_this_frame(region.context(), kStartMatchText);
  if (start_clicked) {
    const auto begun = services.begin_hotseat_match();
    services.show_status_line(begun ? std::string() : begun.error());
  }

  if (facts.engine_unavailable)
    static_cast<void>(ui::wrapped_label(region, std::string(kMatchPlayMissingText)));
  // The line is read after the start handling above, so that a refusal just written to it can
  // appear in the same frame.
  if (!fields.status_line.empty()) {
    ui::UiBuilder builder;
    builder.id = ui::widget_id_with_key(region.id(), kStartStatusKey);
    ui::Ui status = ui::ui_new_child(region, builder);
    const ui::Response label = ui::wrapped_label(status, fields.status_line);
    ui::update_widget_node(region.context(), label.id, [](ui::AccessNode& node) {
      node.live = ui::LiveRegion::Polite;
      node.atomic = true;
    });
    // Scrolling is tied to the click on Start. Done in every frame, it would hold the page at the
    // status line for as long as there is one.
    if (start_clicked) ui::scroll_to_response(label, kCentreAlignment);
    take_child_space(region, status);
  }
}

}  // namespace zk::hotseat_panels
