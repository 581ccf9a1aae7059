// The scene preview page keeps its own copy of the loaded scene, so that walking changes nothing
// the result pump handed over. Every step, reset and load marks the picture stale; the next frame
// uploads the scene's picture (the landscape with the tumbet drawn by the scene's batch).
#include "zk/scene_preview_page/scene_preview_page.h"

#include <fmt/format.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "zk/data_source/folder_panel.h"
#include "zk/scene_preview/airborne_step.h"
#include "zk/scene_preview/scene_preview.h"
#include "zk/scene_preview_page/scene_preview_textures.h"
#include "zk/terrain_source/scene_preview_terrain.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_text.h"
#include "zk/ui/widgets.h"

namespace zk::scene_preview_page {
namespace {

constexpr float kTitleSize = 22;
constexpr float kSmallSize = 11;
constexpr ui::Color32 kSubtitleColour = ui::Color32::rgba(128, 128, 128, 255);
// The view's background shows where the landscape is empty.
constexpr std::array<std::uint8_t, 4> kViewBackground = {18, 29, 46, 255};

void label(ui::Ui& ui, std::string_view text, std::optional<float> size = std::nullopt,
           std::optional<ui::Color32> colour = std::nullopt) {
  ui::ui_label(ui, ui::WidgetText{.text = std::string(text), .size = size, .color = colour},
               ui::kWrapAtWidth);
}

bool button(ui::Ui& ui, std::string_view text) {
  return ui::ui_button(ui, ui::ButtonParams{.text = ui::widget_text_from_str(text)}).clicked;
}

// Draws `draw` into a horizontal row of its own, disabled unless `enabled`.
template <class Draw>
void row(ui::Ui& ui, bool enabled, Draw draw) {
  ui::Ui region = ui::ui_new_child(ui, ui::UiBuilder{.layout = 0, .disabled = !enabled});
  draw(region);
  static_cast<void>(ui::ui_allocate_space(ui, region.used_rect().width(), region.used_rect().height()));
}

// The anchor of a 16.16 pose: its whole pixels, which lie within the signed 16-bit range for every
// pose a scene holds (a walker stays within eight pixels of its terrain).
// Whether the tumbet is in its fall and the fall's steps are allowed.
bool falling(const terrain_source::PreviewScene& scene) {
  return scene.pose_state != terrain_source::kPoseReadyToWalk && scene.airborne.has_value() &&
         scene.stepping_state == 1;
}

std::array<std::int16_t, 2> anchor_of(const std::array<std::int32_t, 2>& pose) {
  return {static_cast<std::int16_t>(pose[0] >> 16), static_cast<std::int16_t>(pose[1] >> 16)};
}

std::string anchor_outside_text(std::int32_t x, std::int32_t y) {
  return fmt::format(
      "Preview anchor ({}, {}) lies outside the landscape; the previous pose has been retained.", x, y);
}

bool ready_to_walk(const ScenePreviewView& view) {
  return view.loaded && view.loaded->scene.walker.has_value() &&
         view.loaded->scene.pose_state == terrain_source::kPoseReadyToWalk;
}

}  // namespace

void start_scene_preview_load(data_source::DataSourceState& data, const ScenePreviewSources& sources,
                              std::array<std::int16_t, 2> anchor,
                              const std::array<std::uint8_t, 32>& setup_fingerprint) {
  if (anchor[0] < 0 || anchor[1] < 0) {
    data.status_line = anchor_outside_text(anchor[0], anchor[1]);
    return;
  }
  const std::array<std::uint16_t, 2> pose = {static_cast<std::uint16_t>(anchor[0]),
                                             static_cast<std::uint16_t>(anchor[1])};
  data_source::start_scene_preview_load(
      data,
      [sources, pose](std::shared_ptr<const assets::AssetStore> store,
                      const data_source::DataJobContext& context) {
        return scene_preview_jobs::run_scene_preview_load_job(
            scene_preview_jobs::ScenePreviewLoadRequest{.landscape_path = sources.terrain,
                                                        .archive_path = sources.archive,
                                                        .entry = sources.entry,
                                                        .store = std::move(store),
                                                        .pose = pose},
            context);
      },
      setup_fingerprint);
}

void accept_walk_scene(ScenePreviewView& view, const data_source::PreparedWalkScene& prepared) {
  const auto loaded = std::static_pointer_cast<const scene_preview_jobs::LoadedScenePreview>(prepared.frames);
  if (loaded == nullptr) return;
  view.loaded = scene_preview_jobs::LoadedScenePreview{scene_preview::clone_preview_scene(loaded->scene),
                                                       loaded->identity};
  const terrain_source::PreviewScene& scene = view.loaded->scene;
  view.anchor = anchor_of(scene.pose);
  view.picture_stale = true;
  view.status = "Terrain and tumbet loaded.";
}

void step_scene_preview_walk(ScenePreviewView& view, std::int32_t direction) {
  if (!view.loaded) return;
  terrain_source::PreviewScene& scene = view.loaded->scene;
  auto stepped = terrain_source::walk_preview_step(scene, terrain_source::PreviewWalkInput{direction},
                                                   scene_preview::preview_scene_services());
  if (!stepped) {
    view.status = stepped.error().message();
  } else if (scene.pose_state == terrain_source::kPoseReadyToWalk) {
    view.status = "Walking preview advanced.";
  } else if (falling(scene)) {
    view.status = "Manual airborne preview entered. Press Step falling to update once.";
  } else {
    view.status = "Falling preview stopped. Reset movement to continue.";
  }
  const std::array<std::int32_t, 2> pose =
      scene.pose_state == terrain_source::kPoseReadyToWalk
          ? scene.pose
          : std::array<std::int32_t, 2>{std::int32_t{scene.pixel_pose[0]} << 16,
                                        std::int32_t{scene.pixel_pose[1]} << 16};
  view.anchor = anchor_of(pose);
  view.picture_stale = true;
}

void step_scene_preview_fall(ScenePreviewView& view) {
  if (!view.loaded) return;
  terrain_source::PreviewScene& scene = view.loaded->scene;
  auto stepped = scene_preview::step_airborne_preview(scene);
  if (!stepped) {
    view.status = stepped.error().message();
  } else if (falling(scene)) {
    view.status = "Manual airborne preview advanced once.";
  } else {
    view.status = "Manual airborne preview landed; reset movement to continue.";
  }
  view.anchor = anchor_of({std::int32_t{scene.pixel_pose[0]} << 16, std::int32_t{scene.pixel_pose[1]} << 16});
  view.picture_stale = true;
}

void reset_scene_preview_movement(ScenePreviewView& view) {
  static_cast<void>(place_scene_preview_anchor(view, view.anchor[0], view.anchor[1]));
}

bool place_scene_preview_anchor(ScenePreviewView& view, std::int32_t x, std::int32_t y) {
  if (!view.loaded) return false;
  terrain_source::PreviewScene& scene = view.loaded->scene;
  const terrain::PlaneLayout& layout = scene.terrain.layout();
  if (x < 0 || y < 0 || x >= layout.width || y >= layout.height) {
    view.status = anchor_outside_text(x, y);
    return true;
  }
  const bool at_pose = scene.pose_state == terrain_source::kPoseReadyToWalk &&
                       scene.pose == std::array<std::int32_t, 2>{x * 65536, y * 65536};
  if (!at_pose) {
    auto placed = scene_preview::place_preview_tumbet(scene, static_cast<std::uint16_t>(x),
                                                      static_cast<std::uint16_t>(y));
    if (!placed) {
      view.status = placed.error().message();
      return true;
    }
    view.picture_stale = true;
  }
  view.anchor = {static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)};
  view.status = "Preview anchor moved. Press Step left or Step right to step.";
  return true;
}

void upload_scene_preview_textures(ScenePreviewView& view, const ui::UiContext& context) {
  if (!view.loaded || (!view.picture_stale && view.scene_texture)) return;
  const terrain_source::PreviewScene& scene = view.loaded->scene;
  std::vector<std::uint8_t> picture = scene_preview::preview_scene_picture(scene);
  // The whole landscape is filled again after every step: the loop works on the bytes themselves,
  // so that a debug build does not pay for an iterator copy per pixel.
  std::uint8_t* const bytes = picture.data();
  const std::uint8_t* const fill = kViewBackground.data();
  const std::size_t size = picture.size();
  for (std::size_t i = 0; i + 3 < size; i += 4) {
    if (bytes[i + 3] != 0) continue;
    bytes[i] = fill[0];
    bytes[i + 1] = fill[1];
    bytes[i + 2] = fill[2];
    bytes[i + 3] = fill[3];
  }
  const std::uint64_t width = scene.terrain.layout().width;
  const std::uint64_t height = scene.terrain.layout().height;
  if (width == 0 || height == 0 || picture.size() != width * height * 4) return;
  ui::ColorImage image = ui::color_image_from_rgba({width, height}, picture);
  // The page has no camera of its own yet: classic sampling without one is the default filter.
  const ui::TextureOptions options = preview_texture_sampling(std::nullopt, false);
  if (view.scene_texture) {
    ui::set_ui_texture(*view.scene_texture, std::move(image), options);
  } else {
    view.scene_texture =
        ui::load_ui_texture(context, std::string(kScenePreviewTexture), std::move(image), options);
  }
  view.picture_stale = false;
}

void scene_preview_window(ScenePreviewView& view, data_source::DataSourceState& data,
                          const ScenePreviewSources& sources,
                          const std::array<std::uint8_t, 32>& setup_fingerprint, ui::Ui& ui) {
  // A new game-data folder drops the accepted scene; the page's copy goes with it.
  if (view.loaded && data.derived.walk_scene == nullptr) {
    view.loaded.reset();
    view.scene_texture.reset();
    view.status.clear();
  }
  upload_scene_preview_textures(view, ui.context());
  const bool idle = data.slot.empty();
  label(ui, "Terrain & tumbets", kTitleSize);
  label(ui, "Movement preview", std::nullopt, kSubtitleColour);
  row(ui, idle && ready_to_walk(view), [&](ui::Ui& region) {
    if (button(region, "Step left")) step_scene_preview_walk(view, -1);
    if (button(region, "Step right")) step_scene_preview_walk(view, 1);
  });
  row(ui, idle && view.loaded && view.loaded->scene.pose_state != terrain_source::kPoseReadyToWalk,
      [&](ui::Ui& region) {
        if (button(region, "Reset movement")) reset_scene_preview_movement(view);
      });
  const bool out_of_walk = view.loaded && view.loaded->scene.pose_state != terrain_source::kPoseReadyToWalk;
  if (out_of_walk) {
    // Shown only out of the walk, so that the walking page keeps its layout.
    row(ui, idle && falling(view.loaded->scene), [&](ui::Ui& region) {
      if (button(region, "Step falling")) step_scene_preview_fall(view);
    });
    label(ui,
          falling(view.loaded->scene) ? "Manual falling preview: each click advances one update."
                                      : "Falling preview stopped. Reset movement to continue.",
          kSmallSize);
  }
  if (!view.status.empty()) label(ui, view.status);

  label(ui, fmt::format("Terrain filename: {}", sources.terrain), kSmallSize);
  label(ui, fmt::format("Tumbet archive filename: {}", sources.archive), kSmallSize);
  label(ui, fmt::format("Tumbet archive entry: {}", sources.entry), kSmallSize);
  label(ui, fmt::format("Preview anchor: X {}, Y {}", view.anchor[0], view.anchor[1]), kSmallSize);
  row(ui, idle && data.asset_store != nullptr, [&](ui::Ui& region) {
    if (button(region, "Load terrain and tumbet"))
      start_scene_preview_load(data, sources, view.anchor, setup_fingerprint);
  });
  if (data.asset_store == nullptr) label(ui, "Choose a game-data folder in Settings first.", kSmallSize);

  if (view.scene_texture && view.loaded) {
    const terrain::PlaneLayout& layout = view.loaded->scene.terrain.layout();
    const float width = std::max(1.0f, ui.available_width());
    const float height = width * static_cast<float>(layout.height) /
                         static_cast<float>(std::max<std::uint16_t>(layout.width, 1));
    static_cast<void>(ui::ui_image(ui, ui::UiImage{view.scene_texture->id(), {width, height}}));
  } else if (idle) {
    label(ui, kNoPreviewPrompt);
  }
}

}  // namespace zk::scene_preview_page
