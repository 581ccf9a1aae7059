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

#include "preview_widgets.h"
#include "zk/data_source/data_source_state.h"
#include "zk/data_source/preview_jobs.h"
#include "zk/scene_preview_page/resource_image_preview_page.h"
#include "zk/scene_preview_page/scene_preview_page.h"
#include "zk/ui/context.h"
#include "zk/ui/floating_window.h"
#include "zk/ui/numeric_entry.h"
#include "zk/ui/paint.h"
#include "zk/ui/screen_controls.h"
#include "zk/ui/scroll_area.h"
#include "zk/ui/text_edit.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_id.h"
#include "zk/ui/widget_memory.h"
#include "zk/ui/widget_text.h"
#include "zk/ui/widgets.h"

namespace zk::scene_preview_page {
namespace {

// Neither the first width nor a held one goes below this, even on a narrower screen.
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

// "X: " or "Y: " with its 16-bit signed number field on one row.
ui::Response ss_anchor_field(ui::Ui& ui, std::string_view caption, std::int16_t& value, bool enabled) {
  // The response is filled inside the row's callback and returned after it, so the caller can see
  // the field's focus and changes.
  ui::Response response{};
  ui::enabled_row(ui, enabled, [&](ui::Ui& row) {
    const ui::Response caption_label = ui::ui_label(row, std::string(caption));
    response = ui::numeric_entry(row, ui::NumericEntry<std::int16_t>{.value = &value});
    // The caption is drawn before the field because its id is needed here to tie the two together.
    static_cast<void>(ui::set_widget_labelled_by(response, caption_label.id));
  });
  return response;
}

// The window's fields and its load button.
SceneSourcesFrame ss_sources_content(ui::Ui& ui, ScenePreviewView& view,
                                     const data_source::DataSourceState& data, data_source::PreviewJobs& jobs,
                                     ScenePreviewSources& sources,
                                     const std::array<std::uint8_t, 32>& setup_fingerprint) {
  const bool idle = data.slot.empty();
  SceneSourcesFrame frame;
  ui::wrapped_label(ui, data.data_folder() ? fmt::format("Data folder: {}", *data.data_folder())
                                           : std::string(kNoDataFolderText));
  // The flag is only ever set, so focus in any one of the five fields is enough. The page then
  // keeps its step keys from acting while they are being typed as text.
  const auto note_focus = [&frame](const ui::Response& response) {
    if (ui::response_has_focus(response)) frame.field_focused = true;
  };
  note_focus(captioned_text_field(ui, "Terrain filename", sources.terrain, kMaxSceneSourcePathChars, idle));
  note_focus(
      captioned_text_field(ui, "Tumbet archive filename", sources.archive, kMaxSceneSourcePathChars, idle));
  note_focus(
      captioned_text_field(ui, "Tumbet archive entry", sources.entry, kMaxSceneSourceEntryChars, idle));
  ui::wrapped_label(ui, "Preview anchor");
  // The fields write straight into view.anchor, X first and then Y. Nothing here moves the tumbet;
  // anchor_changed tells the page to make the scene follow.
  for (std::size_t axis = 0; axis < 2; ++axis) {
    const ui::Response field = ss_anchor_field(ui, axis == 0 ? "X: " : "Y: ", view.anchor[axis], idle);
    note_focus(field);
    if (field.changed) frame.anchor_changed = true;
  }
  // A load needs both an empty slot and an asset store.
  const bool can_load = idle && data.asset_store() != nullptr;
  bool load = false;
  ui::enabled_row(ui, can_load,
                  [&](ui::Ui& row) { load = ui::text_button(row, "Load terrain and tumbet").clicked; });
  // The condition is tested again, so the start does not rest on the disabled row alone. The load
  // comes after the fields and so uses the names and the anchor as edited in this frame.
  if (load && can_load) start_scene_preview_load(jobs, sources, view.anchor, setup_fingerprint);
  if (!data.status_line().empty()) ui::wrapped_label(ui, data.status_line(), kSsSmallSize);
  return frame;
}

}  // namespace

ui::Rect scene_sources_initial_rect(const ui::Rect& screen, float available_width) {
  // A screen 800 wide allows 752, so an available width of 600 is clamped to 480 and the window
  // starts at x = 160. On a screen 200 wide the limit of 152 wins over the narrowest default of
  // 220.
  const float widest = std::max(screen.width() - kSsScreenMargin, kSsMinWidth);
  const float width = std::min(std::clamp(available_width, kSsNarrowestDefault, kSsWidestDefault), widest);
  // The height is three fifths of the screen: 600 gives 360, starting at y = 120. A screen 150
  // high would give 90 and gets 120 instead.
  const float height = std::max(screen.height() * 3 / 5, kSsMinDefaultHeight);
  return ui::Rect::from_min_size(
      {screen.min.x + (screen.width() - width) / 2, screen.min.y + (screen.height() - height) / 2},
      {width, height});
}

// Only the right edge moves; the position and the height pass through unchanged. A window 480 wide
// with 300 available on a screen of 800 becomes 300 wide, and with 100 available it becomes 220.
// The minimum is applied last, so it wins even over the screen's width.
ui::Rect scene_sources_held_rect(ui::Rect rect, const ui::Rect& screen, float available_width) {
  const float widest = std::min(std::max(available_width, kSsNarrowestDefault), screen.width());
  rect.max.x = rect.min.x + std::max(std::min(rect.width(), widest), kSsMinWidth);
  return rect;
}

SceneSourcesFrame scene_sources_window(ui::Ui& page, ScenePreviewView& view,
                                       const data_source::DataSourceState& data,
                                       data_source::PreviewJobs& jobs, ScenePreviewSources& sources,
                                       const std::array<std::uint8_t, 32>& setup_fingerprint) {
  // A closed window reports no focused field and no changed anchor, so the page neither blocks its
  // step keys nor moves the tumbet.
  if (!view.sources_open) return {};
  const ui::UiContext& context = page.context();
  const ui::WidgetId id = ui::widget_id_from_key(kSceneSourcesKey);
  const ui::Rect screen = ui::screen_rect(context);
  const float available = page.available_width();
  // A rectangle stored for this window takes precedence over the default one. Holding it anew on
  // every frame narrows an open window when the page becomes narrower.
  const ui::Rect start = scene_sources_held_rect(
      ui::floating_window_stored_rect(context, id).value_or(scene_sources_initial_rect(screen, available)),
      screen, available);

  const ui::FloatingWindowFrame frame{
      .id = id,
      .title = kSceneSourcesTitle,
      .close_text = kSsCloseText,
      .inset = kSsMargin,
      .title_height = kSsTitleHeight,
      .title_size = kSsTitleSize,
      .min_title_width = kSsCloseBox,
      .close_box = kSsCloseBox,
      .grip = kSsGrip,
      .resize_min_width = kSsResizeMinWidth,
      .resize_min_height = kSsResizeMinHeight,
      .order = kSsForegroundOrder,
  };
  // The result is declared outside the callbacks because the innermost one fills it.
  SceneSourcesFrame result;
  const bool close =
      ui::floating_window_show(context, frame, start, start, [&](ui::Ui& body, const ui::Rect&) {
        ui::ScrollArea area;
        // The scroll area's id is derived from the window's, which ties its state to this window.
        area.id_salt = ui::widget_id_with_key(id, "content").value;
        // The area takes the height of the window's body, with a floor of 1 for a body that has
        // shrunk to nothing.
        area.max_height = std::max(body.max_rect().height(), 1.0F);
        static_cast<void>(ui::scroll_area_show(body, area, [&](ui::Ui& fields) {
          result = ss_sources_content(fields, view, data, jobs, sources, setup_fingerprint);
        }));
      }).close;
  // The flag is cleared after the content has run, so edits made in the closing frame still reach
  // the page through the result.
  if (close) view.sources_open = false;
  return result;
}

}  // namespace zk::scene_preview_page
