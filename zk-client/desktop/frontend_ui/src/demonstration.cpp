// The automatic demonstration's idle timer and its walk through preparation into running games.
#include "zk/frontend_ui/demonstration.h"

#include <algorithm>
#include <utility>

#include "zk/ui/context.h"
#include "zk/ui/paint.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_text.h"
#include "zk/ui/widgets.h"

namespace zk::frontend_ui {
namespace {

constexpr float kOverlayTitleSize = 22.0F;

// Fails the demonstration: its state goes back and the status line says why.
DemonstrationOutcome fail(DemonstrationState& state, DemonstrationServices& services, double now,
                          std::string_view prefix, std::string text) {
  stop_demonstration(state, services, now);
  services.set_status_line(std::string(prefix) + text);
  return {DemonstrationTurn::EndFrame, std::nullopt};
}

// A new game: a fresh seed and launch; on success the landscape phase follows in the same frame.
std::expected<void, std::string> launch(DemonstrationState& state, DemonstrationServices& services) {
  auto seed = services.clock_seed();
  if (!seed) return std::unexpected(std::move(seed).error());
  if (auto launched = services.launch(*seed); !launched) return launched;
  state.phase = DemonstrationPhase::Landscape;
  return {};
}

DemonstrationOutcome preparation_phases(DemonstrationState& state, DemonstrationServices& services,
                                        double now) {
  if (state.phase == DemonstrationPhase::Landscape) {
    services.poll_landscape();
    const DemonstrationFacts facts = services.facts();
    const bool waiting =
        facts.data_job_running || (facts.shell_page == kSetupShellPage && facts.terrain_reset_pending);
    if (!waiting) {
      if (facts.landscape_file != terrain::kSelectedUserTerrain) {
        // The status line tells why the landscape was not prepared.
        std::string why = services.status_line();
        return fail(state, services, now, kDemonstrationUnavailable, std::move(why));
      }
      state.phase = DemonstrationPhase::Preparation;
      if (auto begun = services.begin_match(); !begun)
        return fail(state, services, now, kDemonstrationUnavailable, std::move(begun).error());
    }
  }
  if (state.phase == DemonstrationPhase::Preparation) {
    if (services.facts().shell_page != kMatchShellPage) services.poll_match_preparation();
    const DemonstrationFacts facts = services.facts();
    if (facts.shell_page == kMatchShellPage) {
      // The match has started: the user's own next-match seed goes back where it was.
      if (auto stored = services.store_saved_seed(); !stored)
        return fail(state, services, now, kDemonstrationUnavailable, std::move(stored).error());
      state.phase = DemonstrationPhase::Running;
      return {DemonstrationTurn::Continue, std::nullopt};
    }
    if (!facts.preparation_exists) {
      std::string why = services.preparation_failure();
      return fail(state, services, now, kDemonstrationUnavailable, std::move(why));
    }
  }
  return {DemonstrationTurn::Overlay, kOverlayRepaint};
}

}  // namespace

void stop_demonstration(DemonstrationState& state, DemonstrationServices& services, double now) {
  services.stop();
  state.phase = DemonstrationPhase::None;
  state.idle_since = now;
}

DemonstrationOutcome demonstration_frame(DemonstrationState& state, DemonstrationServices& services,
                                         const IdleConditions& idle, double now) {
  if (!demonstration_running(state)) {
    if (!idle.all()) {
      state.idle_since.reset();
      return {};
    }
    if (!state.idle_since) state.idle_since = now;
    const double due = *state.idle_since + kDemonstrationIdleSeconds;
    if (now < due) return {DemonstrationTurn::Continue, std::max(due - now, kShortestIdleRepaint)};
    if (auto launched = launch(state, services); !launched) {
      stop_demonstration(state, services, now);
      services.set_status_line(std::string(kDemonstrationUnavailable) + launched.error());
      return {};
    }
    return preparation_phases(state, services, now);
  }

  const DemonstrationFacts facts = services.facts();
  if (!facts.same_data || !idle.window_focused) {
    stop_demonstration(state, services, now);
    return {DemonstrationTurn::EndFrame, std::nullopt};
  }
  if (state.phase == DemonstrationPhase::Running) {
    const bool match_page = facts.shell_page == kMatchShellPage;
    const bool results_page = facts.shell_page == kResultsShellPage;
    if (!facts.runtime_exists && !results_page) {
      // A running game whose match is gone (it ended or was dropped) has nothing left to show:
      // the demonstration ends rather than drawing nothing for ever.
      stop_demonstration(state, services, now);
      return {DemonstrationTurn::EndFrame, std::nullopt};
    }
    if (!facts.alarm_reached && match_page) return {};
    if (!facts.alarm_reached && !results_page) {
      stop_demonstration(state, services, now);
      return {DemonstrationTurn::EndFrame, std::nullopt};
    }
    // The alarm was reached or the results page shows: the next game begins in this frame.
    stop_demonstration(state, services, now);
    if (auto launched = launch(state, services); !launched)
      return fail(state, services, now, kDemonstrationStopped, std::move(launched).error());
  }
  return preparation_phases(state, services, now);
}

void demonstration_overlay(ui::Ui& root) {
  const ui::Rect whole = root.max_rect();
  static_cast<void>(ui::painter_rect_filled(root.painter(), whole, root.style().window_fill));
  ui::UiBuilder builder;
  builder.id = ui::widget_id_with_key(root.id(), "central-panel");
  builder.max_rect =
      ui::Rect{{whole.min.x + 8.0F, whole.min.y + 8.0F}, {whole.max.x - 8.0F, whole.max.y - 8.0F}};
  ui::Ui panel = ui::ui_new_child(root, builder);
  ui::WidgetText title = ui::widget_text_from_str(kPreparingDemonstration);
  title.size = kOverlayTitleSize;
  static_cast<void>(ui::ui_label(panel, title, 0));
  static_cast<void>(
      ui::ui_label(panel, ui::widget_text_from_str(kDemonstrationReturnHint), ui::kWrapAtWidth));
}

}  // namespace zk::frontend_ui
