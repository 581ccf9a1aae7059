// The "Scene sources" window. It lies on a layer of its own above the page, so that the page's view
// under it takes no pointer input; its content scrolls when the window is smaller than its fields.
// The fields wait while a data job runs, as does the load button, which also needs an open folder.
#include "zk/scene_preview_page/scene_sources_window.h"

#include <fmt/format.h>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "zk/data_source/data_source_state.h"
#include "zk/scene_preview_page/resource_image_preview_page.h"
#include "zk/scene_preview_page/scene_preview_page.h"
#include "zk/ui/context.h"
#include "zk/ui/numeric_entry.h"
#include "zk/ui/paint.h"
#include "zk/ui/scroll_area.h"
#include "zk/ui/text_edit.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_id.h"
#include "zk/ui/widget_memory.h"
#include "zk/ui/widget_text.h"
#include "zk/ui/widgets.h"

namespace zk::scene_preview_page {
namespace {

constexpr float kSsMinWidth = 80;
constexpr float kSsNarrowestDefault = 220;
constexpr float kSsWidestDefault = 480;
constexpr float kSsScreenMargin = 48;
constexpr float kSsMinDefaultHeight = 120;
constexpr float kSsResizeMinWidth = 120;
constexpr float kSsResizeMinHeight = 100;
constexpr float kSsMargin = 12;
constexpr float kSsTitleHeight = 28;
constexpr float kSsTitleSize = 18;
constexpr float kSsCloseBox = 24;
constexpr float kSsGrip = 16;
constexpr float kSsSmallSize = 11;
constexpr std::uint8_t kSsForegroundOrder = 2;
constexpr std::string_view kSsCloseText = "\u00d7";

void ss_label(ui::Ui& ui, std::string_view text, std::optional<float> size = std::nullopt) {
  ui::ui_label(ui, ui::WidgetText{.text = std::string(text), .size = size}, ui::kWrapAtWidth);
}

// A captioned single-line field, enabled only while idle.
ui::Response ss_text_field(ui::Ui& ui, std::string_view caption, std::string& text, std::size_t limit,
                           bool enabled) {
  const ui::Response caption_label = ui::ui_label(ui, std::string(caption));
  const bool was = ui.enabled();
  ui.set_enabled(was && enabled);
  ui::StringTextBuffer buffer(text);
  ui::TextEditOptions options;
  options.text = &buffer;
  options.id = ui::widget_id_with_key(ui.id(), caption);
  options.char_limit = limit;
  options.interactive = enabled;
  const ui::Response response = ui::text_edit_show(ui, std::move(options));
  static_cast<void>(ui::set_widget_labelled_by(response, caption_label.id));
  ui.set_enabled(was);
  return response;
}

// "X: " or "Y: " with its 16-bit signed number field on one row.
ui::Response ss_anchor_field(ui::Ui& ui, std::string_view caption, std::int16_t& value, bool enabled) {
  ui::Ui row = ui::ui_new_child(ui, ui::UiBuilder{.layout = 0, .disabled = !enabled});
  const ui::Response caption_label = ui::ui_label(row, std::string(caption));
  const ui::Response response = ui::numeric_entry(row, ui::NumericEntry<std::int16_t>{.value = &value});
  static_cast<void>(ui::set_widget_labelled_by(response, caption_label.id));
  static_cast<void>(ui::ui_allocate_space(ui, row.used_rect().width(), row.used_rect().height()));
  return response;
}

void ss_move_onto_screen(ui::Rect& rect, const ui::Rect& screen) {
  if (rect.min.x < screen.min.x) {
    const float shift = screen.min.x - rect.min.x;
    rect.min.x += shift;
    rect.max.x += shift;
  }
  if (rect.min.y < screen.min.y) {
    const float shift = screen.min.y - rect.min.y;
    rect.min.y += shift;
    rect.max.y += shift;
  }
}

// The window's fields and its load button.
SceneSourcesFrame ss_sources_content(ui::Ui& ui, ScenePreviewView& view, data_source::DataSourceState& data,
                                     ScenePreviewSources& sources,
                                     const std::array<std::uint8_t, 32>& setup_fingerprint) {
  const bool idle = data.slot.empty();
  SceneSourcesFrame frame;
  ss_label(ui, data.data_folder ? fmt::format("Data folder: {}", *data.data_folder)
                                : std::string(kNoDataFolderText));
  const auto note_focus = [&frame](const ui::Response& response) {
    if (ui::response_has_focus(response)) frame.field_focused = true;
  };
  note_focus(ss_text_field(ui, "Terrain filename", sources.terrain, kMaxSceneSourcePathChars, idle));
  note_focus(ss_text_field(ui, "Tumbet archive filename", sources.archive, kMaxSceneSourcePathChars, idle));
  note_focus(ss_text_field(ui, "Tumbet archive entry", sources.entry, kMaxSceneSourceEntryChars, idle));
  ss_label(ui, "Preview anchor");
  for (std::size_t axis = 0; axis < 2; ++axis) {
    const ui::Response field = ss_anchor_field(ui, axis == 0 ? "X: " : "Y: ", view.anchor[axis], idle);
    note_focus(field);
    if (field.changed) frame.anchor_changed = true;
  }
  const bool can_load = idle && data.asset_store != nullptr;
  ui::Ui row = ui::ui_new_child(ui, ui::UiBuilder{.layout = 0, .disabled = !can_load});
  const bool load =
      ui::ui_button(row, ui::ButtonParams{.text = ui::widget_text_from_str("Load terrain and tumbet")})
          .clicked;
  static_cast<void>(ui::ui_allocate_space(ui, row.used_rect().width(), row.used_rect().height()));
  if (load && can_load) start_scene_preview_load(data, sources, view.anchor, setup_fingerprint);
  if (!data.status_line.empty()) ss_label(ui, data.status_line, kSsSmallSize);
  return frame;
}

}  // namespace

ui::Rect scene_sources_initial_rect(const ui::Rect& screen, float available_width) {
  const float widest = std::max(screen.width() - kSsScreenMargin, kSsMinWidth);
  const float width = std::min(std::clamp(available_width, kSsNarrowestDefault, kSsWidestDefault), widest);
  const float height = std::max(screen.height() * 3 / 5, kSsMinDefaultHeight);
  return ui::Rect::from_min_size(
      {screen.min.x + (screen.width() - width) / 2, screen.min.y + (screen.height() - height) / 2},
      {width, height});
}

ui::Rect scene_sources_held_rect(ui::Rect rect, const ui::Rect& screen, float available_width) {
  const float widest = std::min(std::max(available_width, kSsNarrowestDefault), screen.width());
  rect.max.x = rect.min.x + std::max(std::min(rect.width(), widest), kSsMinWidth);
  return rect;
}

SceneSourcesFrame scene_sources_window(ui::Ui& page, ScenePreviewView& view,
                                       data_source::DataSourceState& data, ScenePreviewSources& sources,
                                       const std::array<std::uint8_t, 32>& setup_fingerprint) {
  if (!view.sources_open) return {};
  const ui::UiContext& context = page.context();
  const ui::WidgetId id = ui::widget_id_from_key(kSceneSourcesKey);
  const ui::WidgetId geometry_id = ui::widget_id_with_key(id, "window-geometry");
  const ui::Rect screen = ui::screen_rect(context);
  const float available = page.available_width();
  std::optional<ui::Rect> stored;
  {
    const ui::WidgetMemoryGuard guard(context);
    stored = guard.memory().get<ui::Rect>(geometry_id);
  }
  const ui::Rect start = scene_sources_held_rect(
      stored.value_or(scene_sources_initial_rect(screen, available)), screen, available);
  ui::Rect rect = start;

  const ui::LayerId layer{id, kSsForegroundOrder};
  ui::set_layer_rect(context, layer, rect);
  const ui::Painter frame = ui::make_painter(context, layer, screen);
  ui::UiBuilder builder;
  builder.id = id;
  builder.layer = layer;
  builder.max_rect = ui::Rect{{rect.min.x + kSsMargin, rect.min.y + kSsMargin},
                              {rect.max.x - kSsMargin, rect.max.y - kSsMargin}}
                         .intersect(screen);
  ui::Ui content = ui::ui_new(context, id, builder);
  static_cast<void>(
      ui::painter_add(frame, ui::Shape{ui::RectShape{rect,
                                                     {},
                                                     content.style().window_fill,
                                                     content.style().widgets.noninteractive.bg_stroke,
                                                     ui::StrokeKind::Inside}}));

  // The title row: the title, the close box at its right and the drag handle over the rest.
  const float row_width = std::max(content.max_rect().width(), kSsCloseBox);
  const ui::Rect title_row = ui::Rect::from_min_size(content.max_rect().min, {row_width, kSsTitleHeight});
  ui::Ui title = ui::ui_new_child(content, ui::UiBuilder{.max_rect = title_row});
  ui::Ui title_label = ui::ui_new_child(
      title,
      ui::UiBuilder{.max_rect = ui::Rect{title_row.min, {title_row.max.x - kSsCloseBox, title_row.max.y}}});
  static_cast<void>(ui::ui_label(
      title_label, ui::WidgetText{.text = std::string(kSceneSourcesTitle), .size = kSsTitleSize}, 255));
  const ui::Rect close_rect =
      ui::Rect::from_min_size({title_row.max.x - kSsCloseBox, title_row.min.y}, {kSsCloseBox, kSsCloseBox});
  ui::Ui close_region = ui::ui_new_child(title, ui::UiBuilder{.max_rect = close_rect});
  const bool close =
      ui::ui_button(close_region, ui::ButtonParams{.id = ui::widget_id_with_key(id, "close"),
                                                   .text = ui::widget_text_from_str(kSsCloseText),
                                                   .min_size = {kSsCloseBox, kSsCloseBox}})
          .clicked;
  const ui::Rect drag_rect{title_row.min, {close_rect.min.x, title_row.max.y}};
  const ui::Response drag =
      ui::context_interact(context, drag_rect, screen, ui::widget_id_with_key(id, "title-drag"),
                           ui::Sense{ui::Sense::kDrag}, true, layer, {});
  if (drag.dragged) {
    rect.min = {rect.min.x + drag.drag_delta.x, rect.min.y + drag.drag_delta.y};
    rect.max = {rect.max.x + drag.drag_delta.x, rect.max.y + drag.drag_delta.y};
  }

  ui::Ui body = ui::ui_new_child(
      content, ui::UiBuilder{.max_rect = ui::Rect{{content.max_rect().min.x, title_row.max.y},
                                                  content.max_rect().max}});
  ui::ScrollArea area;
  area.id_salt = ui::widget_id_with_key(id, "content").value;
  area.max_height = std::max(content.max_rect().max.y - title_row.max.y, 1.0F);
  SceneSourcesFrame result;
  static_cast<void>(ui::scroll_area_show(body, area, [&](ui::Ui& fields) {
    result = ss_sources_content(fields, view, data, sources, setup_fingerprint);
  }));

  // The resize grip at the lower right corner.
  const ui::Rect grip =
      ui::Rect::from_min_size({rect.max.x - kSsGrip, rect.max.y - kSsGrip}, {kSsGrip, kSsGrip});
  const ui::Response resize =
      ui::context_interact(context, grip, screen, ui::widget_id_with_key(id, "resize"),
                           ui::Sense{ui::Sense::kDrag}, true, layer, {});
  static_cast<void>(ui::painter_rect_filled(frame, grip, content.style().widgets.inactive.bg_fill));
  if (resize.dragged) {
    rect.max.x = std::max(rect.max.x + resize.drag_delta.x, rect.min.x + kSsResizeMinWidth);
    rect.max.y = std::max(rect.max.y + resize.drag_delta.y, rect.min.y + kSsResizeMinHeight);
  }
  ss_move_onto_screen(rect, screen);
  {
    const ui::WidgetMemoryGuard guard(context);
    guard.memory().put<ui::Rect>(geometry_id, rect);
  }
  if (rect != start) ui::request_repaint(context);
  if (close) view.sources_open = false;
  return result;
}

}  // namespace zk::scene_preview_page
