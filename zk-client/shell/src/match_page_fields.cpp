// The match and results pages' fields: the record's own operation and the desktop's transitions
// that change them.
#include "zk/shell/match_page_fields.h"

#include <algorithm>
#include <utility>

#include "zk/shell/desktop_state.h"

namespace zk::shell {

// Carries the match pages' fields through a match: the pages are prepared, a running match is
// opened, snapshots and the round's outcome are stored in it, and it is dropped.
// accept_hud_snapshot, stop_match_drive and record_round_outcome write through running_match and
// need it to be set, so they belong between opening and dropping. A turn's team is announced when
// its id differs from the last one announced. The take methods hand a value over and clear it in
// one step.
void announce_turn_team(MatchPageFields& fields, const runtime::TurnHud& snapshot) {
  if (!snapshot.active_tumbet) return;
  const std::uint64_t team = snapshot.active_tumbet->team;
  if (fields.announced_turn_team == team) return;
  fields.announced_turn_team = team;
  const auto row = std::ranges::find(snapshot.team_rows, team, &runtime::HudTeamRow::team);
  // A team without a row still counts as announced, with an empty name in place of the previous
  // team's.
  fields.turn_team_name = row != snapshot.team_rows.end() ? row->name : std::string();
}

void DesktopState::prepare_match_pages(std::string seed_text) {
  MatchPageFields& fields = match_.fields;
  fields.last_seed_text = std::move(seed_text);
  // Without this, a match starting with team 2 after one that ended on team 2 would announce
  // nothing.
  forget_turn_and_replay_notices();
  fields.results_ready = false;
  fields.round_record_failed = false;
  fields.gameplay_world_id.reset();
}

void DesktopState::open_running_match(RunningMatchRecord record) {
  match_.fields.running_match = std::move(record);
}

void DesktopState::drop_running_match() {
  match_.fields.running_match.reset();
}

void DesktopState::forget_turn_and_replay_notices() {
  MatchPageFields& fields = match_.fields;
  fields.announced_turn_team.reset();
  fields.turn_team_name.clear();
  fields.replay_notice.clear();
  fields.replay_flag = false;
}

void DesktopState::accept_hud_snapshot(std::shared_ptr<const runtime::TurnHud> snapshot) {
  MatchPageFields& fields = match_.fields;
  fields.running_match->last_hud_snapshot = std::move(snapshot);
  // Reads the stored snapshot, since the parameter was moved from above; the snapshot must not be
  // null.
  announce_turn_team(fields, *fields.running_match->last_hud_snapshot);
}

void DesktopState::stop_match_drive() {
  match_.fields.running_match->match_finished = true;
}

void DesktopState::record_round_outcome(runtime::RoundOutcome outcome) {
  match_.fields.running_match->round_outcome = std::move(outcome);
  match_.fields.results_ready = true;
}

std::optional<EndMusicRequest> DesktopState::take_end_music_request() {
  return std::exchange(match_.fields.end_music_request, std::nullopt);
}

bool DesktopState::take_new_results() {
  return std::exchange(match_.fields.results_ready, false);
}

ReplayPanelFields DesktopState::lend_replay_panel_fields() {
  MatchPageFields& fields = match_.fields;
  // The first two fields are moved out, so their contents are unspecified until
  // return_replay_panel_fields puts them back; the refresh field is only copied.
  return ReplayPanelFields{.saved_replays = std::move(fields.saved_replays),
                           .hotseat_action_status = std::move(fields.hotseat_action_status),
                           .pending_gameplay_input_refresh = fields.pending_gameplay_input_refresh};
}

void DesktopState::return_replay_panel_fields(ReplayPanelFields lent) {
  MatchPageFields& fields = match_.fields;
  fields.saved_replays = std::move(lent.saved_replays);
  fields.hotseat_action_status = std::move(lent.hotseat_action_status);
  fields.pending_gameplay_input_refresh = lent.pending_gameplay_input_refresh;
}

}  // namespace zk::shell
