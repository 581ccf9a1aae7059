// A results report hosted the way the hotseat status page hosts it: the round's record loaded and
// stored around each pass, a request slot per frame, and a context with two teams and a series the
// test shapes.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "zk/app/round_series.h"
#include "zk/match_results/report_frame.h"
#include "zk/ui/context.h"
#include "zk/ui/texture.h"
#include "zk/ui/ui.h"
#include "zk/ui_testkit/harness.h"

namespace zk::match_results::testing {

// Lets a test run the results report frame by frame and read back what came of it. A test fills
// the host's fields and runs the harness, whose callback pass hands draw either the root ui or a
// child ui limited to region. draw feeds the fields to results_report_frame and gathers presses
// and requests, and value_of and labelled then search the harness's tree. The series, context and
// request all take their round from kRound, so they agree until a test changes one.
inline constexpr results_controls::RoundKey kRound{11, 2};
inline constexpr std::uint64_t kRed = 101;
inline constexpr std::uint64_t kBlue = 202;

// A series of `rounds` retained rounds (the last one the current round) with the given wins.
inline app::RoundSeries series_with(std::size_t rounds, std::int32_t red_wins, std::int32_t blue_wins,
                                    app::SeriesRule rule = app::SeriesRule::FirstToTarget,
                                    std::uint8_t target = 3) {
  app::RoundSeries series;
  series.rule = rule;
  series.target = target;
  series.tallies = {{app::TeamId{kRed}, red_wins}, {app::TeamId{kBlue}, blue_wins}};
  for (std::size_t i = 0; i < rounds; ++i) {
    app::RetainedRound round;
    // The ids count up to the current session: three rounds give 9, 10 and 11. More than 12 rounds
    // would wrap below zero.
    round.session_id = app::SessionId{kRound[0] + i + 1 - rounds};
    series.rounds.push_back(round);
  }
  series.current_session = app::SessionId{kRound[0]};
  return series;
}

// A plain texture of the given size, standing in for a front-end bitmap.
inline ui::TextureHandle bitmap(const ui::UiContext& context, std::uint16_t id, std::uint64_t width,
                                std::uint64_t height) {
  ui::ColorImage image;
  image.size = {width, height};
  image.source_size = {static_cast<float>(width), static_cast<float>(height)};
  image.pixels.assign(width * height, ui::Color32::rgba(static_cast<std::uint8_t>(id), 80, 40, 255));
  return ui::load_ui_texture(context, "front-end bitmap " + std::to_string(id), std::move(image), {});
}

struct ResultsHost {
  explicit ResultsHost(ui::Vec2 screen = {1000.0F, 800.0F})
      : harness([this](ui::Ui& ui) { pass(ui); }, screen) {}

  ResultsPageContext context{.teams = {{"Red", kRed, 80}, {"Blue", kBlue, 0}},
                             .winner = kRed,
                             .current_round = kRound[0],
                             .round = kRound,
                             .runtime_present = true,
                             .completed_seed = 4242,
                             .engine_available = true};
  std::optional<app::RoundSeries> series;
  std::optional<FrontendResources> resources;
  bool back_enabled = true;
  bool awards_enabled = false;
  std::string seed_text = "4242";
  std::string summary = "Red won the round.";
  // Each pass overwrites this with the record stored in the ui context, so a value set here before
  // a frame does not reach the report.
  results_controls::ResultsControlState control = results_controls::fresh_results_control(kRound);
  std::vector<results_controls::ContinuationRequest> requests;
  bool back_pressed = false;
  std::optional<ui::Rect> region;
  // Declared last, so the fields that pass reads are built before the harness and outlive it. The
  // callback holds this, so the host must stay at one address.
  ui_testkit::UiHarness harness;

  void pass(ui::Ui& ui) {
    if (region) {
      ui::UiBuilder builder;
      builder.max_rect = *region;
      ui::Ui child = ui::ui_new_child(ui, builder);
      draw(child);
    } else {
      draw(ui);
    }
  }
  void draw(ui::Ui& ui) {
    // Set again on each pass, because a test may fill or reset the optional between frames.
    context.series = series ? &*series : nullptr;
    control = results_controls::load_results_control(ui.context(), kRound);
    results_controls::ContinuationRequest request;
    request.round = kRound;
    const bool pressed = results_report_frame(
        ui, {resources ? &*resources : nullptr, back_enabled, false, summary, awards_enabled, context,
             control, request, false, seed_text, ui::frame_number(ui.context()), false});
    // Stays true once pressed, so a test that checks for a second press must reset it first.
    back_pressed = back_pressed || pressed;
    if (request.kind != results_controls::kNoRequest) requests.push_back(request);
    results_controls::store_results_control(ui.context(), control);
  }
  // Takes the first node with that label; nullopt means either no such node or a node without a
  // value.
  [[nodiscard]] std::optional<std::string> value_of(std::string_view label) const {
    for (const auto& [id, node] : harness.tree().nodes)
      if (node.label == label) return node.value;
    return std::nullopt;
  }
  // The pointer leads into the harness's tree, so look it up again after another frame.
  [[nodiscard]] const ui::AccessNode* labelled(std::string_view label) const {
    for (const auto& [id, node] : harness.tree().nodes)
      if (node.label == label) return &node;
    return nullptr;
  }
};

}  // namespace zk::match_results::testing
