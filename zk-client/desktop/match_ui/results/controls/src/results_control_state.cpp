// The results-control record: its load and store under the owner key, the reset to idle and the
// settling of a request by the outcome of its preparation.

#include "zk/results_controls/results_control_state.h"

#include <fmt/format.h>

#include "zk/ui/widget_id.h"
#include "zk/ui/widget_memory.h"

namespace zk::results_controls {

namespace {

// The length of the well-formed character starting at `text[at]`, or 1 for a byte that starts none.
std::size_t character_length(std::string_view text, std::size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  std::size_t length = 1;
  // 0x80 to 0xC1 and 0xF5 to 0xFF cannot start a UTF-8 character, so they fall through to a length
  // of 1.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
  } else {
    return 1;
  }
  // A character cut off by the end of the text is counted byte by byte, which also keeps the
  // caller's position within the text.
  if (at + length > text.size()) return 1;
  for (std::size_t i = 1; i < length; ++i) {
    if ((static_cast<unsigned char>(text[at + i]) & 0xC0U) != 0x80U) return 1;
  }
  return length;
}

// The id is the same for every round, so storing a new round's record replaces the old one. The
// round field tells them apart on loading.
ui::WidgetId record_id() {
  return ui::widget_id_from_key(kResultsControlKey);
}

}  // namespace

// `count` is in characters, not bytes, so the result can be up to four times as many bytes long.
std::string first_characters(std::string_view text, std::size_t count) {
  std::size_t at = 0;
  for (std::size_t taken = 0; taken < count && at < text.size(); ++taken) at += character_length(text, at);
  return std::string(text.substr(0, at));
}

bool phase_is_pending(const ResultsControlPhase& phase) {
  return std::holds_alternative<phases::RematchPending>(phase) ||
         std::holds_alternative<phases::NextRoundPending>(phase);
}

// Completed is busy but not pending: a request that was carried out still blocks further requests
// and resets on this record.
bool phase_is_busy(const ResultsControlPhase& phase) {
  return phase_is_pending(phase) || std::holds_alternative<phases::Completed>(phase);
}

ResultsControlState fresh_results_control(const RoundKey& round) {
  ResultsControlState state;
  state.round = round;
  return state;
}

// A record of another round stays in memory untouched; it is replaced only when something is
// stored.
ResultsControlState load_results_control(const ui::UiContext& context, const RoundKey& round) {
  std::optional<ResultsControlState> stored;
  {
    const ui::WidgetMemoryGuard guard(context);
    stored = guard.memory().get<ResultsControlState>(record_id());
  }
  if (stored && stored->round == round) return std::move(*stored);
  return fresh_results_control(round);
}

// Loading hands out a copy, so changes to it are kept only once they are stored here.
void store_results_control(const ui::UiContext& context, ResultsControlState state) {
  const ui::WidgetMemoryGuard guard(context);
  guard.memory().put(record_id(), std::move(state));
}

void reset_results_control(ResultsControlState& state, std::string& seed_text, std::uint32_t completed_seed,
                           std::string_view status_text) {
  // Leaves the typed text as well as the record alone, so callers may call this without checking
  // the phase first.
  if (phase_is_busy(state.phase)) return;
  seed_text = fmt::format("{}", completed_seed);
  state.seed_edited = 0;
  state.phase = phases::Idle{};
  state.focus_target = kFocusRematchSameSeed;
  state.acknowledged_status = first_characters(status_text, kMaxResultsTextChars);
}

// An outcome counts only if the record still waits for that request. A same-seed rematch is
// matched by round and kind, an entered seed by its number as well: 12346 does not settle a
// pending 12345.
void settle_results_control(const ui::UiContext& context, const ContinuationRequest& request,
                            std::optional<std::string_view> failure) {
  std::optional<ResultsControlState> stored;
  {
    // The guard ends with this block, so it does not overlap the one store_results_control takes
    // at the end.
    const ui::WidgetMemoryGuard guard(context);
    stored = guard.memory().get<ResultsControlState>(record_id());
  }
  if (!stored || stored->round != request.round) return;
  ResultsControlState& state = *stored;
  const auto fail = [&](ResultsControlPhase failed) {
    state.phase = std::move(failed);
    state.focus_target = kFocusRetry;
    state.acknowledged_status.clear();
  };
  if (request.kind == kNextRound && std::holds_alternative<phases::NextRoundPending>(state.phase)) {
    if (failure) {
      fail(phases::NextRoundFailed{first_characters(*failure, kMaxResultsTextChars)});
    } else {
      state.phase = phases::Completed{};
    }
  } else if (const auto* pending = std::get_if<phases::RematchPending>(&state.phase);
             (request.kind == kRematchSameSeed || request.kind == kRematchEnteredSeed) &&
             pending != nullptr && pending->kind == request.kind &&
             (request.kind == kRematchSameSeed || pending->seed == request.seed)) {
    if (failure) {
      // Copied out first, because fail() replaces the phase that `pending` points into.
      const std::uint32_t seed = pending->seed;
      fail(phases::RematchFailed{first_characters(*failure, kMaxResultsTextChars), request.kind, seed});
    } else {
      state.phase = phases::Completed{};
    }
  }
  // Also reached when nothing matched; the record then goes back unchanged.
  store_results_control(context, std::move(state));
}

}  // namespace zk::results_controls
