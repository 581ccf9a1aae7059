// The results controls: two columns of classic push buttons with the seed entry, the requests they
// make and the refusal of a seed that is not decimal.

#include "zk/results_controls/continuation_controls.h"

#include <fmt/format.h>

#include <algorithm>
#include <optional>
#include <utility>

#include "zk/base/decimal_seed.h"
#include "zk/frontend_controls/original_buttons.h"
#include "zk/round_series/rematch.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/text_edit.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_text.h"
#include "zk/ui/widgets.h"

namespace zk::results_controls {

namespace {

// Draws the results buttons and the seed entry in two equal columns and turns a click into at most
// one ContinuationRequest per frame. Requests go through make_results_request, which moves the
// phase to pending, and Cancel and the roster button go through reset_results_control. Drawing
// order matters: a button reads the phase and the request as they stand when it is drawn, so an
// earlier click can disable or remove later ones in the same pass. Focus travels between passes in
// state.focus_target, which is cleared by the control that takes it.
ui::Rect intersect(const ui::Rect& a, const ui::Rect& b) {
  ui::Rect r{{std::max(a.min.x, b.min.x), std::max(a.min.y, b.min.y)},
             {std::min(a.max.x, b.max.x), std::min(a.max.y, b.max.y)}};
  // Rectangles that do not overlap would end before they start: 0..10 and 20..30 give min 20 and
  // max 10. Raising max to 20 makes the result empty instead of negative.
  r.max.x = std::max(r.max.x, r.min.x);
  r.max.y = std::max(r.max.y, r.min.y);
  return r;
}

ui::Rect unite(const ui::Rect& a, const ui::Rect& b) {
  return {{std::min(a.min.x, b.min.x), std::min(a.min.y, b.min.y)},
          {std::max(a.max.x, b.max.x), std::max(a.max.y, b.max.y)}};
}

ui::Ui column_region(ui::Ui& block, float left, float width) {
  ui::UiBuilder builder;
  builder.max_rect = ui::Rect{{left, block.max_rect().min.y}, {left + width, block.max_rect().max.y}};
  builder.layout = 1;
  return ui::ui_new_child(block, builder);
}

}  // namespace

// Both layers must hold a value, the parse result and the optional inside it. The check is not on
// the number, so a seed of 0 is accepted.
std::optional<std::uint32_t> parse_rematch_seed(std::string_view text) {
  const auto parsed = base::parse_decimal_seed(text);
  if (!parsed || !*parsed) return std::nullopt;
  return **parsed;
}

// A refusal leaves the state alone but sets the kind in `request` to kNoRequest, even if that
// object already held a request. The buttons below therefore check request_free() once an earlier
// one may have filled it.
bool make_results_request(ResultsControlState& state, ContinuationRequest& request,
                          std::uint64_t frame_number, std::int32_t kind, std::uint32_t seed) {
  if (state.last_request_frame == frame_number || phase_is_busy(state.phase)) {
    request.kind = kNoRequest;
    return false;
  }
  state.last_request_frame = frame_number;
  if (kind == kNextRound) {
    state.phase = phases::NextRoundPending{};
  } else {
    state.phase = phases::RematchPending{kind, seed};
  }
  // The round travels with the request so that settle_results_control can ignore an outcome that
  // belongs to another round.
  request = ContinuationRequest{kind, seed, state.round};
  return true;
}

ui::Response results_control_button(ui::Ui& column, ResultsControlState& state, std::uint8_t index,
                                    std::string_view label, bool enabled) {
  // The upper limit is applied last. In a column narrower than kControlButtonMinWidth the button
  // keeps that minimum and reaches past the column.
  const float width =
      std::min(kControlButtonMaxWidth, std::max(kControlButtonMinWidth, column.available_width()));
  const ui::Rect rect = ui::ui_allocate_space(column, width, kControlButtonHeight);
  // A disabled button leaves the target in place, so the focus waits until the button can take it.
  const bool take_focus = enabled && state.focus_target == index;
  ui::Response response = frontend_controls::original_push_button_id(column, rect, kResultsControlKey, label,
                                                                     std::string(label), enabled, take_focus);
  // Cleared before the caller handles the click, so that a handler can set a new target without
  // losing it here.
  if (take_focus) state.focus_target = kFocusNone;
  return response;
}

ui::Rect results_continuation_controls(ui::Ui& ui, const ui::Rect& rect, ContinuationControlsArgs args) {
  ResultsControlState& state = args.state;
  ui::UiBuilder builder;
  builder.id = ui::widget_id_with_key(ui.id(), kContinuationKey);
  builder.max_rect = rect;
  ui::Ui block = ui::ui_new_child(ui, builder);
  ui::ui_set_clip_rect(block, intersect(rect, ui.clip_rect()));

  // The gap is taken off before halving. A block 376 wide with a spacing of 8 gives columns of
  // 184, the right one starting at 192.
  const float spacing = block.style().item_spacing.x;
  const float column_width = (std::max(block.max_rect().width(), 0.0F) - spacing) * 0.5F;
  ui::Ui left = column_region(block, block.max_rect().min.x, column_width);
  ui::Ui right = column_region(block, block.max_rect().min.x + column_width + spacing, column_width);

  // next_allowed is fixed for the whole pass, so this check, made anew for each button, is what
  // notices a request made a moment ago.
  const auto request_free = [&] { return args.request.kind == kNoRequest; };
  const auto failed = [&] {
    return std::holds_alternative<phases::NextRoundFailed>(state.phase) ||
           std::holds_alternative<phases::RematchFailed>(state.phase);
  };

  if (args.roster_shown &&
      results_control_button(left, state, kFocusRoster, kRosterLabel, !args.resource_operation_running)
          .clicked) {
    // Does nothing while the phase is busy, so a pending request survives while the roster flag
    // below is still set.
    reset_results_control(state, args.seed_text, args.completed_seed, args.status_text);
    state.roster_requested = 1;
    // Replaces the target the reset has just set; otherwise the same-seed button further down
    // could take the focus in this very pass.
    state.focus_target = kFocusNone;
  }
  if (results_control_button(left, state, kFocusNextRound, kNextRoundLabel, args.next_allowed).clicked)
    (void)make_results_request(state, args.request, args.frame_number, kNextRound, 0);
  if (results_control_button(left, state, kFocusRematchSameSeed, kRematchSameSeedLabel,
                             args.next_allowed && request_free())
          .clicked) {
    state.seed_edited = 0;
    (void)make_results_request(state, args.request, args.frame_number, kRematchSameSeed, args.completed_seed);
  }
  (void)ui::ui_label(left, fmt::format("Completed seed: {}", args.completed_seed));
  if (args.cancel_shown || failed()) {
    // Does not depend on next_allowed, so a failure can still be dismissed when no next round can
    // be made.
    const bool enabled = !phase_is_pending(state.phase) && request_free();
    if (results_control_button(left, state, kFocusCancel, kCancelLabel, enabled).clicked)
      reset_results_control(state, args.seed_text, args.completed_seed, args.status_text);
  }

  const ui::Response seed_label = ui::ui_label(right, std::string(kSeedEntryLabel));
  {
    // Saved and put back after the entry, because the buttons drawn next share this column and
    // would otherwise inherit the disabled setting.
    const bool column_enabled = right.enabled();
    right.set_enabled(column_enabled && args.next_allowed);
    ui::StringTextBuffer buffer(args.seed_text);
    ui::TextEditOptions options;
    options.text = &buffer;
    options.id = ui::widget_id_with_key(right.id(), kSeedEntryKey);
    options.desired_width = std::min(right.available_width(), kSeedEntryWidth);
    options.char_limit = kSeedEntryCharLimit;
    options.interactive = args.next_allowed;
    const ui::Response entry = ui::text_edit_show(right, std::move(options));
    (void)ui::set_widget_labelled_by(entry, seed_label.id);
    if (state.focus_target == kFocusSeedEntry && args.next_allowed) {
      ui::request_focus_and_scroll(entry);
      state.focus_target = kFocusNone;
    }
    if (entry.changed) state.seed_edited = 1;
    right.set_enabled(column_enabled);
  }
  if (results_control_button(right, state, kFocusRematchThisSeed, kRematchThisSeedLabel,
                             args.next_allowed && request_free())
          .clicked) {
    // Submitting the entry counts as an edit even if its text was never touched, and this holds
    // for a refused seed too.
    state.seed_edited = 1;
    if (const std::optional<std::uint32_t> seed = parse_rematch_seed(args.seed_text)) {
      (void)make_results_request(state, args.request, args.frame_number, kRematchEnteredSeed, *seed);
    } else {
      // The kind kInvalidSeedEntry keeps this failure out of the retry below, as there is no
      // usable seed to repeat.
      state.phase = phases::RematchFailed{round_series::rematch_seed_format_text(), kInvalidSeedEntry, 0};
      // The entry has already been drawn in this pass, so it takes the focus in the next one.
      state.focus_target = kFocusSeedEntry;
    }
  }
  // The failed request is copied out before a click replaces the phase that holds it.
  std::optional<std::pair<std::int32_t, std::uint32_t>> retry;
  // Read after the other buttons, so a click that has just moved the phase to pending or idle also
  // removes Retry from this pass.
  if (std::holds_alternative<phases::NextRoundFailed>(state.phase)) {
    retry.emplace(kNextRound, 0);
  } else if (const auto* rematch = std::get_if<phases::RematchFailed>(&state.phase);
             rematch != nullptr &&
             (rematch->kind == kRematchSameSeed || rematch->kind == kRematchEnteredSeed)) {
    retry.emplace(rematch->kind, rematch->seed);
  }
  if (retry &&
      results_control_button(right, state, kFocusRetry, kRetryLabel, args.next_allowed && request_free())
          .clicked)
    (void)make_results_request(state, args.request, args.frame_number, retry->first, retry->second);
  return unite(left.used_rect(), right.used_rect());
}

}  // namespace zk::results_controls
