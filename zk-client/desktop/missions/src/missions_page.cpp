// The missions page's flow from the heading to its closing notes.
#include "zk/missions/missions_page.h"

#include <fmt/format.h>

#include "zk/base/windows_1252.h"
#include "zk/missions/mission_result.h"
#include "zk/ui/choice_popup.h"
#include "zk/ui/context.h"
#include "zk/ui/popup_rows.h"
#include "zk/ui/screen_controls.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_id.h"
#include "zk/ui/widget_text.h"
#include "zk/ui/widgets.h"

namespace zk::missions {
namespace {

// Draws the missions page from a read-only view and returns the player's wishes as an action.
// Nothing is loaded, saved or selected here; the caller carries the action out. The page is built
// top down and stops early while a job runs or the library is missing, so the controls further
// down can rely on loaded teams.
constexpr float kHeadingSize = 22.0F;
constexpr ui::RepaintDelay kBusyRepaint{0, 100'000'000};

std::string team_name(const TeamRecord& record) {
  const std::span<const std::uint8_t> field(record.data() + formats::kTeamNameOffset,
                                            formats::kTeamNameBytes);
  // The name ends at the first zero byte or, when it fills the field, at the field's end, so no
  // terminator is required.
  std::size_t length = 0;
  while (length < field.size() && field[length] != 0) ++length;
  return base::escape_legacy_text(field.first(length));
}

// Draws the button in a child that can be disabled as a whole, then claims the child's size in the
// parent so that the next control follows it. The result is also tied to enabled, so a disabled
// button cannot report a click.
bool button(ui::Ui& ui, std::string_view text, bool enabled = true) {
  ui::UiBuilder builder;
  builder.disabled = !enabled;
  ui::Ui row = ui::ui_new_child(ui, builder);
  ui::ButtonParams params;
  params.text = ui::widget_text_from_str(text);
  const bool clicked = ui::ui_button(row, params).clicked;
  static_cast<void>(ui::ui_allocate_space(ui, row.used_rect().width(), row.used_rect().height()));
  return clicked && enabled;
}

// Needs a non-null library, which missions_page ensures by calling it after the library_loaded
// check.
void human_team_choice(ui::Ui& ui, const MissionsPageView& view, MissionsPageAction& action) {
  ui::wrapped_label(ui, "Human team");
  ui::ChoicePopup popup{ui::widget_id_from_key(kHumanTeamKey),
                        ui::widget_text_from_string(human_team_caption(*view.library, view.human_team))};
  static_cast<void>(ui::choice_popup(ui, std::move(popup), [&](ui::Ui& list) {
    for (const LibraryTeam& entry : view.library->current.teams) {
      // Computer teams are left out of the list, since the missions accept human teams only.
      if (entry.record[formats::kTeamControlOffset] != 0) continue;
      const bool chosen = view.human_team == entry.id;
      // A click on the team already chosen sets no action, so the caller is not asked to repeat a
      // choice.
      if (ui::popup_row(list, chosen, team_name(entry.record)).clicked && !chosen)
        action.human_team = entry.id;
    }
  }));
}

void track_choice(ui::Ui& ui, const MissionsPageView& view, MissionsPageAction& action) {
  ui::wrapped_label(ui, "Difficulty track");
  const DifficultyTrack current = track_of(view.selected);
  ui::ChoicePopup popup{ui::widget_id_from_key(kTrackKey),
                        ui::widget_text_from_string(track_closed_text(current))};
  static_cast<void>(ui::choice_popup(ui, std::move(popup), [&](ui::Ui& list) {
    for (const DifficultyTrack track :
         {DifficultyTrack::Beginner, DifficultyTrack::Medium, DifficultyTrack::Expert}) {
      // The row text carries the track's completed count, so the player can compare tracks before
      // switching. The current track's row sets no action.
      if (ui::popup_row(list, track == current, track_row_text(track, view.state->mission_progress))
              .clicked &&
          track != current)
        action.track = track;
    }
  }));
}

}  // namespace

// An id whose team is no longer in the library gets the same caption as no choice at all.
std::string human_team_caption(const TeamLibrary& library, std::optional<std::uint64_t> team_id) {
  if (team_id) {
    if (auto record = find_team_by_id(library, *team_id)) return team_name(*record);
  }
  return std::string(kNoHumanTeamText);
}

std::string prepared_summary_text(const mission_setup::DescriptorWords& descriptor) {
  using W = mission_setup::MissionDescriptor;
  return fmt::format(
      "Human: {} tumbets, {} health \u00b7 Computer: {} tumbets, {} health \u00b7 Turn: {} seconds",
      descriptor[W::HumanTumbets], descriptor[W::HumanEnergy], descriptor[W::CpuTumbets],
      descriptor[W::CpuEnergy], descriptor[W::TurnTime]);
}

// The view's state must not be null. The action starts out empty and gathers what was clicked in
// this pass.
MissionsPageAction missions_page(ui::Ui& ui, const MissionsPageView& view, const MissionPanel& panel) {
  MissionsPageAction action;
  const mission_progress::MissionState& state = *view.state;
  ui::WidgetText heading = ui::widget_text_from_str("Missions");
  heading.size = kHeadingSize;
  static_cast<void>(ui::ui_label(ui, std::move(heading), ui::kWrapAtWidth));
  ui::wrapped_label(ui, completed_count_text(state.mission_progress));
  if (!view.status.empty()) ui::wrapped_label(ui, view.status);
  // While a job runs the page offers no buttons, so no second request can be made from it. The
  // repaint is asked for because the job's end is no user input that would redraw the page.
  if (view.job_busy) {
    ui::wrapped_label(ui, kPreparingDataText);
    ui::request_repaint_after(ui.context(), kBusyRepaint);
    return action;
  }
  // Placed before the library check, so an unsaved win can be retried even when the teams have not
  // been loaded.
  if (state.pending_mission_outcome && button(ui, kRetrySaveText)) action.retry_save = true;
  if (!view.library_loaded) {
    if (button(ui, "Load saved teams and progress")) action.load_profiles = true;
    return action;
  }
  human_team_choice(ui, view, action);
  track_choice(ui, view, action);
  // The panel is optional; without one, its part of the action keeps its initial value.
  if (panel) action.panel = panel(ui);
  {
    ui::UiBuilder builder;
    builder.layout = 0;
    builder.wrap = true;
    // A wrapping child lets the two buttons share a line and break on a narrow page.
    ui::Ui row = ui::ui_new_child(ui, builder);
    if (button(row, "Resume saved mission")) action.resume = true;
    if (button(row, "Prepare selected mission")) action.prepare = true;
    static_cast<void>(ui::ui_allocate_space(ui, row.used_rect().width(), row.used_rect().height()));
  }
  if (view.prepared != nullptr) {
    ui::wrapped_label(ui, fmt::format("Mission {} terrain and all five source files are ready.",
                                      view.prepared->mission.value()));
    ui::wrapped_label(ui, prepared_summary_text(view.prepared->descriptor));
    // A pending win has to be saved before another mission starts, and a human team must be
    // chosen. The button stays visible but disabled until both hold.
    const bool enabled = !state.pending_mission_outcome && view.human_team.has_value();
    if (button(ui, "Start prepared mission", enabled)) action.start_prepared = true;
  }
  ui::wrapped_label(ui, "Loading or selecting a mission never marks it complete.");
  ui::wrapped_label(ui, "Winning a mission unlocks the next one. Progress is saved automatically.");
  return action;
}

}  // namespace zk::missions
