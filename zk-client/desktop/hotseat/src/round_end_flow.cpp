// The series round-end flow: the round's results-control record around the results report frame,
// Escape, the back-to-setup request and the hand-over of requests to the series continuation.

#include "zk/hotseat/round_end_flow.h"

#include <fmt/format.h>

#include <algorithm>

#include "zk/app/app_state.h"
#include "zk/base/decimal_seed.h"
#include "zk/formats/team_record.h"
#include "zk/frontend_controls/visuals.h"
#include "zk/hotseat/hotseat_state.h"
#include "zk/hotseat/match_start.h"
#include "zk/hotseat/series_score_panel.h"
#include "zk/hotseat/setup_services.h"
#include "zk/match_results/report_frame.h"
#include "zk/match_results/report_page.h"
#include "zk/runtime/turn_hud.h"
#include "zk/shell/desktop_state.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui/scroll_area.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_memory.h"

namespace zk::hotseat {

namespace {

using results_controls::ContinuationRequest;
using results_controls::ResultsControlState;
namespace phases = results_controls::phases;

// Points into the desktop's state, so it must not be kept past a change of that state; null means
// that there is no series.
const app::RoundSeries* round_series_of(const shell::DesktopState& desktop) {
  const app::AppState& app = desktop.shell().app->state();
  return app.series ? &*app.series : nullptr;
}

// The key is taken out of the input, so whatever asks for Escape later in the frame does not see
// this press. Escape with a modifier held is not what is asked for here.
bool escape_pressed(const ui::UiContext& context) {
  return ui::with_input(context, [](ui::InputState& input) {
           return ui::consume_key(input, ui::Modifiers{}, ui::Key::Escape);
         }) > 0;
}

// The request to leave the results: once per frame, never while another request is busy.
void back_to_setup(ResultsControlState& state, ContinuationRequest& request, std::uint64_t frame) {
  // The frame number is kept in the control record. If Escape and the page's back control both ask
  // in one frame, the second call finds the same number and leaves the first request standing.
  if (state.last_request_frame == frame || results_controls::phase_is_busy(state.phase)) return;
  state.last_request_frame = frame;
  state.phase = phases::Completed{};
  request = ContinuationRequest{results_controls::kLeaveResults, 0, state.round};
}

// The cue a control raised lives one frame: it is taken out whether or not it is this round's.
void play_control_cue(shell::DesktopState& desktop, HotseatServices& services, const ui::UiContext& context,
                      const results_controls::RoundKey& owner) {
  std::optional<ControlCue> cue;
  {
    // The guard ends with this block, so the widget memory is no longer held while the sound is
    // requested.
    const ui::WidgetMemoryGuard guard(context);
    cue = guard.memory().take_value<ControlCue>(ui::widget_id_from_key(kControlCueKey));
  }
  // The owner is compared only after the cue was taken, so a cue left by an earlier round is
  // dropped silently and cannot sound later.
  if (cue && cue->owner == owner) (void)services.request_frontend_sound(desktop, cue->sound);
}

// The notice of the between-rounds page: why no next round can start, the first reason that
// applies; none when one can.
std::optional<std::string_view> between_rounds_notice(const match_results::ResultsPageContext& results,
                                                      const ResultsControlState& state,
                                                      const HotseatServices& services) {
  // The order decides which reason the player reads: a request already under way hides a busy
  // resource, and that hides a missing engine.
  if (results_controls::phase_is_pending(state.phase)) return match_results::kPreparingMessage;
  if (results.resource_busy) return match_results::kResourceBusyMessage;
  if (!results.engine_available) return match_results::kEngineUnavailableMessage;
  // Needs a series. The one caller gets here only after between_rounds_available, which refuses a
  // null series.
  const SeriesOutcome outcome = services.competition_series().series_outcome(*results.series);
  // A winner decides the series by itself, whereas a ranking does so only when it is marked as
  // decided.
  if (outcome.kind == kSeriesWinner || (outcome.kind == kSeriesRanked && outcome.decided))
    return match_results::kSeriesDecidedMessage;
  // The series keeps a limited number of rounds, so at the limit no further one can be started.
  if (results.series->rounds.size() >= app::kMaxRetainedRounds) return match_results::kHistoryFullMessage;
  return std::nullopt;
}

BetweenRoundsView between_rounds_view(
    const shell::DesktopState& desktop, const RoundEndArgs& args, const results_controls::RoundKey& owner,
    const app::RoundSeries* series,
    const std::optional<std::array<std::optional<ControllerSlot>, kControllerSlots>>& slots) {
  BetweenRoundsView view;
  if (slots) view.controller_slots = *slots;
  view.landscape_preview = args.landscape_preview;
  if (args.hud) {
    for (const runtime::HudTeamRow& row : args.hud->team_rows) view.team_rows.push_back({row.name, row.team});
  }
  view.status_text = desktop.page_fields().status_line;
  view.cue_owner = owner;
  view.series = series;
  return view;
}

// The page size: the region's free size within its clip, at least the page itself.
ui::Vec2 between_rounds_page_size(const ui::Ui& region) {
  // Were the page's own width 800, then 1000 free within a clip of 900 would give 900, and a clip
  // of 700 would still give 800, with the scroll area showing the rest. The inner limits to 0
  // cover a cursor already past the region's edge.
  const ui::Rect clip = region.clip_rect();
  const float free_width = std::max(region.max_rect().max.x - region.cursor().x, 0.0F);
  const float free_height = std::max(region.max_rect().max.y - region.cursor().y, 0.0F);
  return {std::max(std::min(free_width, std::max(clip.width(), 0.0F)), kBetweenRoundsPageSize.x),
          std::max(std::min(free_height, std::max(clip.height(), 0.0F)), kBetweenRoundsPageSize.y)};
}

}  // namespace

std::optional<std::vector<configuration::SelectedPoolTeam>> selected_setup_teams(
    const shell::DesktopState& desktop, const formats::TeamPool& pool) {
  // Starts as zeros, so places beyond the shell's slots stay 0. The copy checks no bounds:
  // pool_slots must not hold more than kMaxTeams values.
  std::array<std::int32_t, configuration::kMaxTeams> selection{};
  const shell::ShellState& shell = desktop.shell();
  std::copy(shell.pool_slots.begin(), shell.pool_slots.end(), selection.begin());
  auto records = select_pool_records(pool, selection);
  if (!records) return std::nullopt;
  return std::move(*records);
}

// An empty optional means the slots cannot be known, because of a network session, no pool or a
// selection without records, and it also rules out the between-rounds page. A known result may
// still have empty slots at its end.
std::optional<std::array<std::optional<ControllerSlot>, kControllerSlots>> controller_slots(
    const shell::DesktopState& desktop, const HotseatServices& services) {
  if (services.network_session_active(desktop)) return std::nullopt;
  const shell::ShellState& shell = desktop.shell();
  if (!shell.team_pool) return std::nullopt;
  const auto records = selected_setup_teams(desktop, *shell.team_pool);
  if (!records) return std::nullopt;
  const app::SetupDraft& draft = shell.app->setup_draft();
  // The draft's teams and the selected records are paired by position, so the shortest list sets
  // the count. With four records and three teams, at most three slots are filled.
  const std::size_t n = std::min({records->size(), draft.teams.size(), kControllerSlots});
  std::array<std::optional<ControllerSlot>, kControllerSlots> slots{};
  for (std::size_t i = 0; i < n; ++i) {
    // The control value is taken straight from the bytes of the team record, as a little-endian
    // 32-bit number at its fixed offset.
    slots[i] = ControllerSlot{draft.teams[i].team_id.value,
                              base::read_i32_le((*records)[i].record.bytes(), formats::kTeamControlOffset)};
  }
  return slots;
}

// Only the two rules that play to a target have this page, and only while nobody has won. Unknown
// slots rule it out first, since the page shows them.
bool between_rounds_available(const app::RoundSeries* series, bool slots_known) {
  if (!slots_known || series == nullptr) return false;
  if (series->rule != app::SeriesRule::FirstToTwo && series->rule != app::SeriesRule::FirstToTarget)
    return false;
  return !match_results::series_has_winner(series);
}

// The key joins the match session with the tick at which its round ended, so two rounds of one
// session have different keys. There is none while the round is still being played.
std::optional<results_controls::RoundKey> finished_round_owner(const shell::DesktopState& desktop) {
  const auto& running = desktop.match_fields().running_match;
  if (!running || !running->round_outcome) return std::nullopt;
  return results_controls::RoundKey{running->match_session_id, running->round_outcome->next_tick};
}

match_results::ResultsPageContext results_page_context(const shell::DesktopState& desktop,
                                                       const HotseatState& hotseat,
                                                       const HotseatServices& services,
                                                       const RoundEndArgs& args,
                                                       const results_controls::RoundKey& owner) {
  match_results::ResultsPageContext context;
  if (args.hud) {
    for (const runtime::HudTeamRow& row : args.hud->team_rows) {
      context.teams.push_back(
          {row.name, row.team,
           static_cast<std::int32_t>(std::clamp<std::int64_t>(row.health, INT32_MIN, INT32_MAX))});
    }
  }
  if (const runtime::RoundOutcome* outcome = shell::round_outcome(desktop.match_fields()))
    context.winner = outcome->winning_team;
  context.current_round = owner[0];
  context.round = owner;
  context.series = round_series_of(desktop);
  context.runtime_present = desktop.match_fields().running_match.has_value();
  const app::AppState& app = desktop.shell().app->state();
  // Without a session the seed reads as 0, and the seed text is then compared with that number.
  context.completed_seed = app.session ? app.session->resolved_seed : 0;
  context.status_text = desktop.page_fields().status_line;
  context.statistics = services.series_statistics();
  // A data job and a running preparation both count as busy, so the pages can hold back a next
  // round that would be refused anyway.
  context.resource_busy = desktop.data_job_running() || hotseat.preparation.has_value();
  return context;
}

// Runs once a frame and does nothing until a round has finished. It loads the round's control
// record, lets Escape and the page change it, stores it again and only then hands on the request
// the frame raised.
void series_round_end(shell::DesktopState& desktop, HotseatState& hotseat, HotseatServices& services,
                      ui::Ui& region, const RoundEndArgs& args) {
  const std::optional<results_controls::RoundKey> owner = finished_round_owner(desktop);
  if (!owner) return;
  const ui::UiContext& context = region.context();
  match_results::ResultsPageContext results = results_page_context(desktop, hotseat, services, args, *owner);
  // Taking the mark clears it on the desktop, so the new-results branch below runs once for each
  // arrival and not on each frame.
  results.new_results = desktop.take_new_results();
  // A network session's rounds are prepared by its host, never by this desktop's engine.
  results.engine_available = !services.network_session_active(desktop);
  const std::uint64_t frame = ui::frame_number(context);

  ResultsControlState state = results_controls::load_results_control(context, *owner);
  if (results.new_results) {
    // A record that was already completed would keep the controls of a new result shut, so it
    // starts afresh together with the roster selection. Other phases are kept and only the focus
    // moves.
    if (std::holds_alternative<phases::Completed>(state.phase)) {
      state = results_controls::fresh_results_control(*owner);
      store_between_rounds_selection(context, *owner, std::nullopt);
    }
    state.focus_target = results_controls::kFocusRematchSameSeed;
  }
  // The page edits a copy of the seed text, which goes back to the desktop once the page was drawn.
  std::string seed_text = desktop.match_fields().last_seed_text;
  const std::string completed_text = fmt::format("{}", results.completed_seed);
  // With a completed seed of 1234, the text 1234 between spaces is clean and 1235 is not. A failed
  // rematch or next round also counts as dirty, so that Escape first clears the failure.
  const bool seed_dirty = state.seed_edited != 0 ||
                          base::trim_unicode_white_space(seed_text) != completed_text ||
                          std::holds_alternative<phases::RematchFailed>(state.phase) ||
                          std::holds_alternative<phases::NextRoundFailed>(state.phase);

  ContinuationRequest request;
  request.round = *owner;
  if (escape_pressed(context)) {
    // Escape works in two steps: the first press puts the seed and controls back, and the next one
    // leaves the results. While a request is pending, a press with nothing to put back has no
    // effect.
    if (seed_dirty) {
      results_controls::reset_results_control(state, seed_text, results.completed_seed, results.status_text);
    } else if (!results_controls::phase_is_pending(state.phase)) {
      back_to_setup(state, request, frame);
    }
  }
  // With a winner there is no rematch to put the focus on, so it moves to the way back to setup.
  if (match_results::series_has_winner(results.series) &&
      state.focus_target == results_controls::kFocusRematchSameSeed) {
    state.focus_target = results_controls::kFocusBackToSetup;
  }

  const auto slots = controller_slots(desktop, services);
  const bool available = between_rounds_available(results.series, slots.has_value());
  // The between-rounds page replaces the report only when the player asked for it and it can be
  // shown. If it becomes unavailable while open, the report returns by itself.
  if (available && state.roster_requested == 1) {
    // When Escape has already raised a request in this frame the page is not drawn, so it cannot
    // put a second request over the first.
    if (request.kind == results_controls::kNoRequest) {
      const std::optional<std::string_view> notice_text = between_rounds_notice(results, state, services);
      BetweenRoundsNotice notice;
      if (notice_text) {
        notice.sentence = std::string(*notice_text);
        notice.continue_round = false;
      } else {
        notice.continue_round = !std::holds_alternative<phases::Completed>(state.phase);
      }
      const BetweenRoundsView view = between_rounds_view(desktop, args, *owner, results.series, slots);
      ui::ScrollArea area;
      // The salt contains both parts of the round's key, so a new round does not take over the
      // scroll position of the last one.
      area.id_salt =
          ui::widget_id_with_key_index_b(ui::WidgetId{}, kBetweenRoundsAreaKey, (*owner)[0], (*owner)[1])
              .value;
      area.scroll_x = true;
      area.scroll_y = true;
      area.auto_shrink_x = false;
      area.auto_shrink_y = false;
      area.max_width = std::max(region.clip_rect().width(), 0.0F);
      area.max_height = std::max(region.clip_rect().height(), 0.0F);
      const ui::Vec2 page_size = between_rounds_page_size(region);
      (void)ui::scroll_area_show(region, area, [&](ui::Ui& inner) {
        between_rounds_page(inner, {page_size, args.resources, state, request, view, notice});
        return 0;
      });
      // The page can close itself by clearing the roster request; the focus then goes to the
      // rematch control of the report that follows.
      if (state.roster_requested == 0) state.focus_target = results_controls::kFocusRematchSameSeed;
    }
  } else {
    const bool back_enabled =
        request.kind == results_controls::kNoRequest && !results_controls::phase_is_busy(state.phase);
    const bool focus_back = back_enabled && state.focus_target == results_controls::kFocusBackToSetup;
    // The focus target is used up when it is handed to the back control; left in place, it would
    // take the focus again on the next frame.
    if (focus_back) state.focus_target = results_controls::kFocusNone;
    // Awards need the report of the latest round; reports of earlier rounds do not count.
    const bool awards_enabled = results.series != nullptr && !results.series->rounds.empty() &&
                                results.series->rounds.back().report.has_value();
    const std::string summary = args.outcome_text.value_or(std::string());
    ui::UiBuilder builder;
    builder.id = ui::widget_id_with_key_index_b(region.id(), kTerminalKey, (*owner)[0], (*owner)[1]);
    ui::Ui terminal = ui::ui_new_child(region, builder);
    const bool leave = match_results::results_report_frame(
        terminal, {args.resources, back_enabled, focus_back, summary, awards_enabled, results, state, request,
                   available, seed_text, frame, seed_dirty});
    if (leave && request.kind == results_controls::kNoRequest) back_to_setup(state, request, frame);
  }
  // The text and the control record go back before the request is handled below. The continuation
  // reads the seed from the desktop and settles the control through the context, and storing this
  // copy later could undo that.
  desktop.enter_round_seed_text(std::move(seed_text));
  results_controls::store_results_control(context, std::move(state));
  play_control_cue(desktop, services, context, *owner);
  round_details_overlay(desktop, hotseat, services, region, args, *owner);
  if (request.kind != results_controls::kNoRequest)
    continue_network_series(desktop, hotseat, services, context, request);
}

void round_details_overlay(shell::DesktopState& desktop, HotseatState& hotseat, HotseatServices& services,
                           ui::Ui& region, const RoundEndArgs& args,
                           const results_controls::RoundKey& owner) {
  const std::optional<match_results::ReportViewState> record =
      match_results::stored_report_view(region.context());
  // The details are drawn only over the report they belong to: a view stored for another round,
  // one that is closed or one without a known area draws nothing.
  if (!record || record->round != owner || !record->round_details || !record->details_area) return;
  const ui::Rect area = *record->details_area;
  ui::UiBuilder builder;
  builder.id = ui::widget_id_from_key(kDetailsBodyKey);
  builder.max_rect = area;
  builder.layout = 1;
  ui::Ui details = ui::ui_new_child(region, builder);
  // The body is cut to both its own area and the visible region, so long details do not paint over
  // what surrounds them.
  ui::ui_set_clip_rect(details, area.intersect(region.clip_rect()));
  frontend_controls::apply_original_visuals(details);
  ui::ScrollArea scroll;
  scroll.id_salt = ui::widget_id_with_key(details.id(), kSelectedDetailsKey).value;
  scroll.max_height = area.height();
  scroll.auto_shrink_x = false;
  scroll.auto_shrink_y = false;
  const bool finished = desktop.match_fields().running_match.has_value() &&
                        desktop.match_fields().running_match->match_finished;
  const SeriesScoreArgs panel{finished, args.hud.get(), args.action_replays};
  (void)ui::scroll_area_show(details, scroll, [&](ui::Ui& inner) {
    series_score_panel(desktop, hotseat, services, inner, panel);
    return 0;
  });
}

// Handles local rounds as well as network ones. Leaving is answered here; the other kinds of
// request go to start_next_local_round, which itself refuses an active network session.
void continue_network_series(shell::DesktopState& desktop, HotseatState& hotseat, HotseatServices& services,
                             const ui::UiContext& context, const ContinuationRequest& request) {
  // A request for a round that is no longer the finished one is dropped before it can start
  // anything.
  if (finished_round_owner(desktop) != request.round) return;
  if (request.kind == results_controls::kLeaveResults) {
    // A network round goes back to its game's lobby; any other leaves the results.
    if (services.continue_network_round(desktop)) return;
    // A network session that did not go on by itself stays on the results page; only a desktop
    // without one leaves it.
    if (!services.network_session_active(desktop)) desktop.leave_current_page();
    return;
  }
  // The local next round reads the seed it must use from the seed text: an entered seed is written
  // there in its plain form, and the next round with the original seed goes without one, so that
  // it keeps the series' seed.
  const std::string typed = desktop.match_fields().last_seed_text;
  if (request.kind == results_controls::kRematchEnteredSeed)
    desktop.enter_round_seed_text(fmt::format("{}", request.seed));
  if (request.kind == results_controls::kNextRound) desktop.enter_round_seed_text(std::string());
  const bool same_seed = request.kind == results_controls::kRematchSameSeed;
  const std::expected<void, std::string> started =
      start_next_local_round(desktop, hotseat, services, same_seed);
  // The field was emptied only for the start. The player's text returns when the start failed or
  // the worker has taken over, since the results then stay on screen.
  if (request.kind == results_controls::kNextRound && (!started || hotseat.preparation.has_value()))
    desktop.enter_round_seed_text(typed);
  if (!started) {
    // The sentence also goes to the desktop's status line, so that it stays on the results when
    // the round it belongs to is no longer the one shown and the settle below is ignored.
    desktop.show_status_line(started.error());
    results_controls::settle_results_control(context, request, started.error());
  } else if (!hotseat.preparation.has_value()) {
    // The round was installed within this call, so the request ends without an error text.
    results_controls::settle_results_control(context, request, std::nullopt);
  } else {
    // The round is prepared on the worker; the preparation's poll settles the request.
    hotseat.preparation->results_request = request;
  }
}

void RoundEndMatchPages::series_round_end(shell::DesktopState& desktop, ui::Ui& region,
                                          const match_hosting::StatusPageArgs& args) {
  // The popup callback refers to this object and to the desktop, so it may be used only while both
  // still exist.
  hotseat::series_round_end(
      desktop, hotseat_, services_, region,
      {args.hud, args.outcome_text, resources_,
       [this, &desktop](ui::Ui& details) { (void)action_replays_popup(desktop, details); },
       landscape_preview_});
}

}  // namespace zk::hotseat
