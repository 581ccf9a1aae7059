// The transport bar of an open action replay. Each frame it measures its labels, chooses how many
// button columns fit (5, 3, 2 or 1), places itself on the bottom edge of the area, registers its
// rectangle as its own layer so that the match below it does not take its clicks, paints itself and
// describes each part as an accessibility node. All of its state (hover, focus) lives in the UI
// context under the buttons' ids.
#include "zk/action_replay/replay_control_bar.h"

#include <fmt/core.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <utility>

#include "zk/action_replay/action_replay_owner.h"
#include "zk/base/crash.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/font_faces.h"
#include "zk/ui/paint.h"
#include "zk/ui/text.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_id.h"

namespace zk::action_replay {

namespace {

using ui::Color32;
using ui::Rect;
using ui::Vec2;

// The bar's measures, in points.
constexpr float kTransportMaxWidthBase = 760.0F;
constexpr float kTransportMaxWidthPerLine = 4.0F;
constexpr float kTransportMargin = 8.0F;
constexpr float kTransportGap = 6.0F;
constexpr float kTransportProgressHeight = 3.0F;
constexpr float kTransportLabelPadding = 24.0F;
constexpr float kTransportButtonPadding = 14.0F;
constexpr float kTransportMinButtonHeight = 30.0F;
// Margins, gaps and progress track around the state row and the button grid: 8 + 6 + 3 + 6 + 8.
constexpr float kTransportFixedHeight = 31.0F;

constexpr Color32 kTransportBlack = Color32::rgba(0, 0, 0, 255);
constexpr Color32 kTransportWhite = Color32::rgba(255, 255, 255, 255);
constexpr Color32 kTransportGrey = Color32::rgba(157, 157, 157, 255);

constexpr std::string_view kTransportStateKey = "state";
constexpr std::string_view kTransportProgressKey = "progress";
constexpr std::string_view kTransportControlKey = "control";

constexpr std::string_view kTransportPreparingStateText = "Preparing replay\xE2\x80\xA6";
constexpr std::string_view kTransportFastForwardStateText = "Replay fast-forwarding";
constexpr std::string_view kTransportPausedStateText = "Replay paused";
constexpr std::string_view kTransportQuarterSpeedStateText = "Replay \xC2\xB7 1/4 speed";
constexpr std::string_view kTransportNormalSpeedStateText = "Replay \xC2\xB7 1x speed";
constexpr std::string_view kTransportStatusJoin = " \xC2\xB7 ";

constexpr std::string_view kTransportPreparingProgressValue = "Preparing the recorded action\xE2\x80\xA6";
constexpr std::string_view kTransportPreparingProgressDescription =
    "Preparing the recorded action. Return or Escape cancels immediately.";
constexpr std::string_view kTransportProgressDescription =
    "Recorded action progress. Hold Space to fast-forward; release to resume normal playback.";

constexpr std::string_view kTransportPlaybackDescription =
    "Change replay playback. The live match remains frozen. Hold Space to fast-forward.";
constexpr std::string_view kTransportSaveDescription = "Save this action replay to the user replays folder.";
constexpr std::string_view kTransportReturnDescription =
    "Return immediately to the live match. Keyboard: Escape.";

// What one button shows, says and answers in the current state.
struct TransportButton {
  std::string_view label;
  std::string_view name;
  std::string_view description;
  TransportAction action;
  bool enabled = true;
};

std::array<TransportButton, kTransportButtonCount> transport_buttons(const ActionReplayState& state) {
  const bool playing_controls = !state.preparing;
  return {{
      {state.paused ? "Play" : "Pause", state.paused ? "Play replay" : "Pause replay",
       kTransportPlaybackDescription,
       TransportAction::request(ActionReplayRequestCode::kSetPaused, !state.paused), playing_controls},
      {state.quarter_speed ? "1x speed" : "1/4 speed",
       state.quarter_speed ? "Normal replay speed" : "Quarter-speed replay", kTransportPlaybackDescription,
       TransportAction::request(ActionReplayRequestCode::kSetQuarterSpeed, !state.quarter_speed),
       playing_controls},
      {"To end", "Fast-forward to end", kTransportPlaybackDescription,
       TransportAction::request(ActionReplayRequestCode::kRunToEnd, false), playing_controls},
      {"Save replay", "Save action replay to file", kTransportSaveDescription,
       TransportAction::save_to_folder(), true},
      {"Return", "Return to live match (Escape)", kTransportReturnDescription,
       TransportAction::request(ActionReplayRequestCode::kReturnToLive, false), true},
  }};
}

std::string transport_state_text(const ActionReplayState& state, std::string_view status_line) {
  std::string_view text = kTransportNormalSpeedStateText;
  if (state.preparing) {
    text = kTransportPreparingStateText;
  } else if (state.fast_forwarding) {
    text = kTransportFastForwardStateText;
  } else if (state.paused) {
    text = kTransportPausedStateText;
  } else if (state.quarter_speed) {
    text = kTransportQuarterSpeedStateText;
  }
  if (status_line.empty()) return std::string(text);
  return fmt::format("{}{}{}", text, kTransportStatusJoin, status_line);
}

// The bar draws single lines: a line break in a status text would spill out of its row.
std::string transport_one_line(std::string text) {
  std::replace_if(
      text.begin(), text.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
  return text;
}

// Paints a laid-out line so that the point sits at the line's alignment on each axis.
void transport_paint_text(const ui::Painter& painter, std::shared_ptr<const ui::Galley> galley, Color32 color,
                          Vec2 point, ui::Align horizontal, ui::Align vertical) {
  const auto share = [](ui::Align align) {
    return align == ui::Align::Min ? 0.0F : (align == ui::Align::Center ? 0.5F : 1.0F);
  };
  const Vec2 pos{point.x - galley->rect.width() * share(horizontal),
                 point.y - galley->rect.height() * share(vertical)};
  ui::painter_galley(painter, pos, std::move(galley), color);
}

// A filled rectangle with a frame drawn inside its edge.
void transport_framed_rect(const ui::Painter& painter, const Rect& rect, Color32 fill, ui::Stroke frame) {
  ui::RectShape shape;
  shape.rect = rect;
  shape.fill = fill;
  shape.stroke = frame;
  shape.stroke_kind = ui::StrokeKind::Inside;
  ui::painter_add(painter, ui::Shape{std::move(shape)});
}

// Sets the node's label, the name a reader announces, where it is not the text the node paints.
void transport_accessible_label(const ui::UiContext& context, ui::WidgetId id, std::string label) {
  ui::update_widget_node(context, id, [&](ui::AccessNode& node) { node.label = std::move(label); });
}

void transport_accessible_description(const ui::UiContext& context, ui::WidgetId id,
                                      std::string_view description) {
  ui::update_widget_node(context, id,
                         [&](ui::AccessNode& node) { node.description = std::string(description); });
}

// Describes a node that the bar paints but does not interact with, under the bar's node.
void transport_describe_part(const ui::UiContext& context, ui::WidgetId bar, ui::WidgetId id,
                             const Rect& rect, ui::ControlInfo info) {
  ui::describe_widget_node(context, id, rect, std::move(info));
  ui::set_node_parent(context, id, bar);
}

// The number of button columns that fit the inner width, from the measured button widths.
std::size_t transport_columns(float inner_width, const std::array<float, kTransportButtonCount>& w) {
  float sum = 0.0F;
  for (float width : w) sum += width;
  if (inner_width >= sum + 4.0F * kTransportGap) return 5;
  if (inner_width >= std::max(w[0], w[3]) + std::max(w[1], w[4]) + w[2] + 2.0F * kTransportGap) return 3;
  if (inner_width >= 2.0F * *std::max_element(w.begin(), w.end()) + kTransportGap) return 2;
  return 1;
}

}  // namespace

TransportAction replay_transport_bar(ui::Ui& ui, const Rect& area, const ActionReplayState& state,
                                     std::string_view status_line) {
  if (!state.replay_open || !(area.width() > 0.0F) || !(area.height() > 0.0F)) return TransportAction::none();
  const ui::UiContext& context = ui.context();
  const std::shared_ptr<ui::TextLayout> layout = ui::context_text_layout(context);
  ZK_CHECK(layout != nullptr, "a text layout is installed before the replay bar is drawn");
  const ui::FontId font = ui::resolve_font_id(ui.style(), "body");
  const std::array<TransportButton, kTransportButtonCount> buttons = transport_buttons(state);

  // Measure: every label once, in the colour it is painted in; a line's height is the tallest label.
  std::array<std::shared_ptr<const ui::Galley>, kTransportButtonCount> labels;
  std::array<float, kTransportButtonCount> widths{};
  float h = 0.0F;
  for (std::size_t i = 0; i < kTransportButtonCount; ++i) {
    labels[i] = layout->layout_no_wrap(std::string(buttons[i].label), font,
                                       buttons[i].enabled ? kTransportWhite : kTransportGrey);
    widths[i] = labels[i]->rect.width() + kTransportLabelPadding;
    h = std::max(h, labels[i]->rect.height());
  }

  const float bar_width = std::min(area.width(), kTransportMaxWidthBase + kTransportMaxWidthPerLine * h);
  const float inner_width = std::max(bar_width - 2.0F * kTransportMargin, 1.0F);
  const std::size_t columns = transport_columns(inner_width, widths);
  const std::size_t rows = (kTransportButtonCount + columns - 1) / columns;
  const float button_height = std::max(h + kTransportButtonPadding, kTransportMinButtonHeight);
  const float row_count = static_cast<float>(rows);
  const float bar_height =
      h + row_count * button_height + (row_count - 1.0F) * kTransportGap + kTransportFixedHeight;

  const float left = area.min.x + (area.width() - bar_width) * 0.5F;
  const Rect bar_rect{{left, area.max.y - bar_height}, {left + bar_width, area.max.y}};
  const float inner_left = bar_rect.min.x + kTransportMargin;
  const Rect state_rect{{inner_left, bar_rect.min.y + kTransportMargin},
                        {inner_left + inner_width, bar_rect.min.y + kTransportMargin + h}};
  const Rect track_rect{
      {inner_left, state_rect.max.y + kTransportGap},
      {inner_left + inner_width, state_rect.max.y + kTransportGap + kTransportProgressHeight}};
  const float grid_top = track_rect.max.y + kTransportGap;
  const float cell_width =
      (inner_width - static_cast<float>(columns - 1) * kTransportGap) / static_cast<float>(columns);

  // The bar is a layer of its own above the match, and a region of its own for its widgets.
  const ui::WidgetId bar_id = ui::widget_id_from_key(kTransportBarKey);
  const ui::LayerId bar_layer{bar_id, ui.layer().order};
  ui::set_layer_rect(context, bar_layer, bar_rect);
  ui::UiBuilder builder;
  builder.id = bar_id;
  builder.layer = bar_layer;
  builder.max_rect = bar_rect;
  ui::Ui bar = ui::ui_new_child(ui, builder);
  ui::ui_set_clip_rect(bar, bar_rect.intersect(ui.clip_rect()));

  transport_framed_rect(bar.painter(), bar_rect, kTransportBlack, ui::Stroke{1.0F, kTransportGrey});

  // The state line, clipped to its row so that a long status text stays inside the frame.
  std::string state_text = transport_one_line(transport_state_text(state, status_line));
  const ui::Painter state_painter =
      ui::make_painter(context, bar_layer, ui::rect_never_inverted(state_rect.intersect(bar.clip_rect())));
  transport_paint_text(state_painter, layout->layout_no_wrap(state_text, font, kTransportWhite),
                       kTransportWhite, {state_rect.min.x, state_rect.center().y}, ui::Align::Min,
                       ui::Align::Center);
  const ui::WidgetId state_id = ui::widget_id_with_key(bar_id, kTransportStateKey);
  transport_describe_part(context, bar_id, state_id, state_rect, ui::ControlInfo{});
  transport_accessible_label(context, state_id, std::move(state_text));

  // The progress track and its fill; while preparing there is no meaningful fraction yet.
  ui::painter_rect_filled(bar.painter(), track_rect, kTransportGrey);
  if (!state.preparing && state.total != 0) {
    const double fraction =
        static_cast<double>(std::min(state.progress, state.total)) / static_cast<double>(state.total);
    const Rect fill{track_rect.min,
                    {track_rect.min.x + static_cast<float>(track_rect.width() * fraction), track_rect.max.y}};
    ui::painter_rect_filled(bar.painter(), fill, kTransportWhite);
  }
  const ui::WidgetId progress_id = ui::widget_id_with_key(bar_id, kTransportProgressKey);
  ui::ControlInfo progress_info;
  progress_info.value_text = state.preparing
                                 ? std::string(kTransportPreparingProgressValue)
                                 : fmt::format("Recorded ticks: {} / {}", state.progress, state.total);
  transport_describe_part(context, bar_id, progress_id, track_rect, std::move(progress_info));
  transport_accessible_description(
      context, progress_id,
      state.preparing ? kTransportPreparingProgressDescription : kTransportProgressDescription);

  // The buttons. Return takes the keyboard focus when nothing holds it, so that the bar can be
  // operated from the keyboard at once.
  const ui::WidgetId return_id = ui::widget_id_with_index(bar_id, kReturnButton);
  if (!ui::focused_widget(context)) ui::request_focus(context, return_id);
  TransportAction answer = TransportAction::none();
  for (std::size_t i = 0; i < kTransportButtonCount; ++i) {
    const TransportButton& button = buttons[i];
    const float column = static_cast<float>(i % columns);
    const float row = static_cast<float>(i / columns);
    const Vec2 cell_min{inner_left + column * (cell_width + kTransportGap),
                        grid_top + row * (button_height + kTransportGap)};
    const Rect cell{cell_min, {cell_min.x + cell_width, cell_min.y + button_height}};

    ui::UiBuilder cell_builder;
    cell_builder.id = ui::widget_id_with_key_index(bar_id, kTransportControlKey, i);
    cell_builder.max_rect = cell;
    cell_builder.disabled = !button.enabled;
    ui::Ui cell_ui = ui::ui_new_child(bar, cell_builder);
    const ui::WidgetId button_id = ui::widget_id_with_index(bar_id, i);
    const ui::Response response = ui::ui_interact(cell_ui, cell, button_id, ui::kSenseClickFocusable);

    const bool focused = ui::response_has_focus(response);
    const Color32 frame_color = (response.hovered || focused) ? kTransportWhite : kTransportGrey;
    transport_framed_rect(cell_ui.painter(), cell, kTransportBlack,
                          ui::Stroke{focused ? 2.0F : 1.0F, frame_color});
    transport_paint_text(cell_ui.painter(), labels[i], button.enabled ? kTransportWhite : kTransportGrey,
                         cell.center(), ui::Align::Center, ui::Align::Center);

    ui::ControlInfo info;
    info.label = std::string(button.name);
    info.enabled = button.enabled && cell_ui.enabled();
    info.kind = ui::kKindButton;
    ui::describe_widget_node(context, button_id, cell, std::move(info));
    transport_accessible_description(context, button_id, button.description);

    // The first click in button order answers, except that Return always wins: leaving the replay
    // must not be lost to a playback change clicked in the same frame.
    if (response.clicked && button.enabled &&
        (answer.kind == TransportAction::Kind::kNone || i == kReturnButton)) {
      answer = button.action;
    }
  }
  return answer;
}

}  // namespace zk::action_replay
