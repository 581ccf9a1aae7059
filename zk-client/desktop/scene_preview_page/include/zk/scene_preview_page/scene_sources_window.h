// The scene preview's floating "Scene sources" window: the game-data folder, the landscape file,
// the sprite archive and its entry, the anchor the tumbet is placed at and the load button. It is
// moved by its title bar, resized by its corner grip and closed by its "×" box; its rectangle lives
// in the UI memory from frame to frame.
#pragma once

#include <array>
#include <cstdint>

#include "zk/ui/geometry.h"

namespace zk::ui {
class Ui;
}  // namespace zk::ui

namespace zk::data_source {
struct DataSourceState;
class PreviewJobs;
}  // namespace zk::data_source

namespace zk::scene_preview_page {

struct ScenePreviewView;
struct ScenePreviewSources;

// What the window's fields did this frame.
struct SceneSourcesFrame {
  bool anchor_changed = false;
  // A text or number field of the window holds the keyboard focus (the step keys then type).
  bool field_focused = false;
};

// The window's first rectangle on `screen` for a page `available_width` points wide: that width
// within 220 to 480 points and at most the screen's width less 48 (but at least 80), 60 % of the
// screen's height (at least 120), centred.
[[nodiscard]] ui::Rect scene_sources_initial_rect(const ui::Rect& screen, float available_width);

// The width every frame holds the window to: at most the smaller of max(available width, 220) and
// the screen's width, at least 80 points; the left edge and the height stay.
[[nodiscard]] ui::Rect scene_sources_held_rect(ui::Rect rect, const ui::Rect& screen, float available_width);

// The window for one frame, drawn over `page` while `view.sources_open` is set; nothing otherwise.
// The load button asks `jobs` for the load.
SceneSourcesFrame scene_sources_window(ui::Ui& page, ScenePreviewView& view,
                                       const data_source::DataSourceState& data,
                                       data_source::PreviewJobs& jobs, ScenePreviewSources& sources,
                                       const std::array<std::uint8_t, 32>& setup_fingerprint);

}  // namespace zk::scene_preview_page
