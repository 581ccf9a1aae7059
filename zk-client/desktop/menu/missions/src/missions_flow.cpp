// The Missions page's flow over the desktop. Each check reads the desktop afresh, so a job that
// ended between two frames is seen at once.
#include "zk/menu_missions/missions_flow.h"

#include "zk/menu_missions/mission_map.h"

namespace zk::menu_missions {
namespace {

// Decides when the selected mission is prepared and started, using the page's fields and fresh
// answers from the desktop. Selecting a mission restarts the delay, Play either starts at once or
// leaves a pending start, and the frame flow, run once a frame, cancels, retries or ends that
// pending start before it considers an automatic preparation. Masks give mission m bit m - 1, so a
// number must be checked to be at least 1 before it is shifted here.
std::uint64_t bit_of(std::uint8_t mission) {
  return std::uint64_t{1} << (mission - 1);
}

MissionStartOutcome refuse(MissionsPageState& page, std::string text) {
  page.notice = text;
  return {false, std::move(text)};
}

}  // namespace

// Selecting the same mission again, or a number out of range, leaves the desktop alone but still
// clears the notice and restarts the delay. A start left pending for another mission is dropped by
// the next missions_frame_flow.
void select_menu_mission(MissionsPageState& page, MissionsDesktop& desktop, std::uint8_t mission,
                         double now) {
  if (mission != desktop.selected_mission() && mission >= 1 && mission <= kMissionCount) {
    desktop.change_selected_mission(mission);
    desktop.set_start_when_prepared(false);
  }
  page.notice.reset();
  page.selected_at = now;
  page.last_seen = desktop.selected_mission();
}

void take_mission_status(MissionsPageState& page, std::string status) {
  if (status.empty() || status == kMissionPreparedStatus) return;
  page.notice = std::move(status);
}

MissionStartOutcome start_mission_from_menu(MissionsPageState& page, MissionsDesktop& desktop,
                                            std::uint8_t mission) {
  if (desktop.progress_save_pending()) return refuse(page, std::string(kProgressStillSaving));
  if (!desktop.mission_team_set()) return refuse(page, std::string(kCreateHumanTeam));
  // Tested before the busy check, because a running preparation is itself a mission job: this
  // start can ride on it instead of being queued for a retry.
  if (desktop.preparing_mission() == desktop.selected_mission()) {
    desktop.set_start_when_prepared(true);
    page.pending_mission = mission;
    page.pending = PendingStart::WaitingForPreparation;
    return {true, std::nullopt};
  }
  if (desktop.mission_job_running() || desktop.data_job_busy()) {
    page.pending_mission = mission;
    page.pending = PendingStart::Retry;
    // Neither started nor refused, so the caller plays no cue and shows no notice while the start
    // waits.
    return {};
  }
  std::expected<void, std::string> started;
  if (desktop.prepared_for(desktop.selected_mission())) {
    started = desktop.start_prepared_mission();
  } else {
    started = desktop.continue_mission_flow();
    if (started) desktop.set_start_when_prepared(true);
  }
  if (!started) {
    page.pending = PendingStart::None;
    return refuse(page, std::move(started.error()));
  }
  page.pending_mission = mission;
  page.pending = desktop.shell_on_play() ? PendingStart::WaitingForPreparation : PendingStart::None;
  return {true, std::nullopt};
}

std::optional<MissionStartOutcome> missions_frame_flow(MissionsPageState& page, MissionsDesktop& desktop,
                                                       double now) {
  const std::uint8_t selected = desktop.selected_mission();
  if (selected != page.last_seen) {
    page.last_seen = selected;
    page.selected_at = now;
  }
  std::optional<MissionStartOutcome> retried;
  if (page.pending != PendingStart::None) {
    // The player has moved to another mission, so the old start must not fire when its preparation
    // ends.
    if (page.pending_mission != selected) {
      page.pending = PendingStart::None;
      desktop.set_start_when_prepared(false);
    } else if (page.pending == PendingStart::Retry) {
      retried = start_mission_from_menu(page, desktop, selected);
    } else if (desktop.preparing_mission() != selected) {
      page.pending = PendingStart::None;
    }
  }
  // A microsecond of slack, so that the sum of frame times that reaches the delay counts as reaching it.
  const bool settled = now - page.selected_at + 1e-6 >= kPreparationDelaySeconds;
  // The range test precedes bit_of, which relies on it.
  if (page.pending == PendingStart::None && settled && selected >= 1 && selected <= kMissionCount &&
      (page.prepare_requested & bit_of(selected)) == 0 && (page.previews & bit_of(selected)) == 0) {
    if (!desktop.data_job_busy() && !desktop.mission_job_running() && desktop.teams_and_progress_loaded() &&
        desktop.shell_on_play() && !desktop.prepared_for(selected)) {
      // Marked before asking, so a preparation that fails is not asked for again every frame.
      // While the conditions above do not hold the bit stays clear, and a later frame can still
      // ask.
      page.prepare_requested |= bit_of(selected);
      if (auto asked = desktop.continue_mission_flow(); !asked) page.notice = std::move(asked.error());
    }
  }
  return retried;
}

std::string_view play_button_label(const MissionsPageState& page, std::uint8_t selected) noexcept {
  return page.pending != PendingStart::None && page.pending_mission == selected ? kPreparing : kPlayMission;
}

}  // namespace zk::menu_missions
