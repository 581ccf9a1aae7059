// The scene preview page keeps its own copy of the loaded scene, so that walking changes nothing
// the result pump handed over. A load forces the next frame's upload; every other frame uploads
// without force, which sends nothing unless the picture's size or the scene's identity changed. The
// tumbet is drawn each frame as textured quads from the atlas, placed by the scene's instances.
#include "zk/scene_preview_page/scene_preview_page.h"

#include <fmt/format.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "preview_widgets.h"
#include "zk/data_source/preview_jobs.h"
#include "zk/presentation/image_viewport.h"
#include "zk/scene_preview/airborne_step.h"
#include "zk/scene_preview/scene_preview.h"
#include "zk/scene_preview_page/scene_preview_textures.h"
#include "zk/scene_preview_page/scene_sources_window.h"
#include "zk/terrain_source/scene_preview_terrain.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui/paint.h"
#include "zk/ui/screen_controls.h"
#include "zk/ui/text_layout.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_text.h"
#include "zk/ui/widgets.h"

namespace zk::scene_preview_page {
namespace {

constexpr float kTitleSize = 22;
constexpr float kSmallSize = 11;
constexpr ui::Color32 kSubtitleColour = ui::Color32::rgba(128, 128, 128, 255);
// The view's background shows where the landscape is empty.
constexpr ui::Color32 kViewBackground = ui::Color32::rgba(18, 29, 46, 255);
constexpr ui::Color32 kQuadTint = ui::Color32::rgba(255, 255, 255, 255);
// The tumbet marker: an outline around the tumbet with its label above it.
constexpr ui::Color32 kMarkerColour = ui::Color32::rgba(135, 210, 255, 255);
constexpr std::string_view kMarkerLabel = "Tumbet 1";
constexpr float kMarkerLabelSize = 14;

// Whether the tumbet is in its fall and the fall's steps are allowed.
bool falling(const terrain_source::PreviewScene& scene) {
  // The pose state alone says only that walking has ended. When stepping_state is not 1, the page
  // reports the fall as stopped and keeps the Step falling button disabled.
  return scene.pose_state != terrain_source::kPoseReadyToWalk && scene.airborne.has_value() &&
         scene.stepping_state == 1;
}

// The anchor of a 16.16 pose: its whole pixels, which lie within the signed 16-bit range for every
// pose a scene holds (a walker stays within eight pixels of its terrain).
std::array<std::int16_t, 2> anchor_of(const std::array<std::int32_t, 2>& pose) {
  // The shift drops the fraction towards the lower pixel: 12.75 is held as 835584 and gives 12,
  // while -0.5 is held as -32768 and gives -1, not 0.
  return {static_cast<std::int16_t>(pose[0] >> 16), static_cast<std::int16_t>(pose[1] >> 16)};
}

// The coordinates are printed as given, without clamping, so the line names the very point that
// was refused. It takes 32-bit values because rest_at tests its point before narrowing it.
std::string anchor_outside_text(std::int32_t x, std::int32_t y) {
  return fmt::format(
      "Preview anchor ({}, {}) lies outside the landscape; the previous pose has been retained.", x, y);
}

// An empty image gives transparent black, since front() on an empty vector is undefined.
ui::Color32 first_pixel(const ui::ColorImage& image) {
  return image.pixels.empty() ? ui::Color32::rgba(0, 0, 0, 0) : image.pixels.front();
}

// The tumbet's quads over the picture: each instance's scene rectangle scaled by the picture's size
// on screen over the scene's extent, textured from its atlas rectangle, clipped to the view.
void paint_scene_instances(ui::Ui& ui, const ScenePreviewView& view, const ui::Rect& picture,
                           const ui::Rect& clip) {
  // The caller must have made sure that a scene is loaded and that the atlas texture exists; both
  // are dereferenced here without a test. scene_view returns before this call when there is no
  // atlas.
  const terrain_source::PreviewScene& scene = view.loaded->scene;
  const terrain::PlaneLayout& layout = scene.terrain.layout();
  // A zero extent would make the divisions below divide by zero.
  if (layout.width == 0 || layout.height == 0) return;
  // Each axis has its own scale. A picture 1600 points wide that shows an 800-pixel landscape
  // gives sx = 2, so an instance whose left is 100 starts 200 points right of the picture's edge.
  const float sx = picture.width() / static_cast<float>(layout.width);
  const float sy = picture.height() / static_cast<float>(layout.height);
  ui::Mesh mesh;
  // The mesh carries a single texture, so all quads go out in one shape and each picks its part of
  // the atlas by its own uv rectangle.
  mesh.texture = view.textures.atlas_texture->id();
  for (const scene_preview::PreviewSceneInstance& i : scene_preview::preview_scene_instances(scene)) {
    const ui::Rect rect{
        {picture.min.x + static_cast<float>(i.left) * sx, picture.min.y + static_cast<float>(i.top) * sy},
        {picture.min.x + static_cast<float>(i.right) * sx,
         picture.min.y + static_cast<float>(i.bottom) * sy}};
    ui::mesh_add_rect_with_uv(mesh, rect, ui::Rect{{i.start_u, i.start_v}, {i.end_u, i.end_v}}, kQuadTint);
  }
  // A scene without instances adds no shape at all.
  if (mesh.vertices.empty()) return;
  // The painter stays on the page's layer but takes the narrower clip, so a quad that a zoom or
  // pan pushes past the view does not cover the controls around it.
  const ui::Painter painter = ui::make_painter(ui.context(), ui.painter().layer, clip);
  static_cast<void>(ui::painter_add(painter, ui::shape_from_mesh(std::move(mesh))));
}

// The marker's outline, grown by 3 points, and its label in a box centred above it, kept inside the
// view; nothing when the marker lies wholly outside the view.
void paint_scene_marker(ui::Ui& ui, const ScenePreviewView& view, const ui::Rect& picture,
                        const ui::Rect& clip) {
  const terrain_source::PreviewScene& scene = view.loaded->scene;
  const std::optional<SceneMarker> marker = scene_preview_marker(scene);
  const std::uint16_t world_width = scene.terrain.layout().width;
  if (!marker || world_width == 0) return;
  // The rectangle is in screen points from here on, so the growth, gaps and paddings below keep
  // their size at every zoom.
  const ui::Rect rect = scene_marker_screen_rect(picture, world_width, *marker);
  const ui::Rect overlap = rect.intersect(clip);
  // Rectangles that lie apart intersect to one whose max falls below its min. The comparison is
  // strict, so a marker that just touches the view's edge is still drawn, and it uses the
  // rectangle before the growth by 3.
  if (overlap.max.x < overlap.min.x || overlap.max.y < overlap.min.y) return;
  const ui::Painter painter = ui::make_painter(ui.context(), ui.painter().layer, clip);
  const ui::Rect outline{{rect.min.x - 3, rect.min.y - 3}, {rect.max.x + 3, rect.max.y + 3}};
  static_cast<void>(ui::painter_add(painter, ui::Shape{ui::RectShape{outline,
                                                                     {3, 3, 3, 3},
                                                                     ui::kTransparent,
                                                                     ui::Stroke{1.0F, kMarkerColour},
                                                                     ui::StrokeKind::Inside}}));
  // The outline has already been added, so a context without a text layout loses only the label.
  const std::shared_ptr<ui::TextLayout> layout = ui::context_text_layout(ui.context());
  if (!layout) return;
  ui::FontId font;
  font.size = kMarkerLabelSize;
  std::shared_ptr<const ui::Galley> galley =
      layout->layout_no_wrap(std::string(kMarkerLabel), font, kMarkerColour);
  // The box is 12 points wider and 6 taller than the text, which is drawn at (x + 6, y + 3): that
  // leaves 6 points on either side and 3 above and below.
  const float box_width = galley->rect.width() + 12;
  const float box_height = galley->rect.height() + 6;
  // The upper bound is raised to the lower one because std::clamp is undefined when they cross.
  // With a view from 0 to 60 and a box of 80, the upper bound would be -24; it becomes 4, so the
  // box starts at 4 and the clip cuts its right end.
  const float x = std::clamp(rect.center().x - box_width / 2, clip.min.x + 4,
                             std::max(clip.max.x - box_width - 4, clip.min.x + 4));
  // The box ends 9 points above the marker, which is 6 above the outline: a marker top of 200 and
  // a box height of 20 give y = 171. Near the view's top the box stops 4 points inside the edge
  // and may then cover the marker.
  const float y = std::max(rect.min.y - box_height - 9, clip.min.y + 4);
  static_cast<void>(ui::painter_add(
      painter, ui::Shape{ui::RectShape{ui::Rect::from_min_size({x, y}, {box_width, box_height}),
                                       {4, 4, 4, 4},
                                       kViewBackground,
                                       {},
                                       ui::StrokeKind::Inside}}));
  // The text goes in after the box so that it lies on top. The galley is moved only here, once its
  // size has been read.
  static_cast<void>(ui::painter_galley(painter, {x + 6, y + 3}, std::move(galley), kMarkerColour));
}

// What the page needs after the view is drawn: the id, which joins the step buttons as a place
// where the step keys work, and the click to act on.
struct ShownSceneView {
  ui::WidgetId id{};
  std::optional<std::array<std::uint16_t, 2>> picked;  // the landscape pixel a Ctrl-click picked
};

// The view: the filtering controls, the landscape in the image viewport and the tumbet over it.
ShownSceneView scene_view(ui::Ui& ui, ScenePreviewView& view) {
  ScenePreviewTextures& textures = view.textures;
  // The caller must have checked the scene, its texture, its camera and its last image; all four
  // are dereferenced in this function or in the ones it calls.
  presentation::CameraView& camera = *textures.camera;
  // The remembered choice goes to the camera before the controls run, and the line after them
  // reads the camera's choice back. textures.smooth thus outlives the camera, which a forced
  // upload replaces.
  presentation::set_camera_integral_zoom(camera, textures.smooth);
  presentation::image_view_controls(ui, camera, "Fit scene", "Classic", "Smooth");
  textures.smooth = camera.smooth_zoom;
  const std::string left(ui::key_name(view.step_keys[0]));
  const std::string right(ui::key_name(view.step_keys[1]));
  const float width = std::max(1.0F, ui.available_width());
  // The height is what remains below the cursor, so it must be taken after the controls have been
  // laid out. With a page bottom of 600 and a cursor at 620 it would be -20; the floor keeps it at
  // 1.
  const float height = std::max(1.0F, ui.max_rect().max.y - ui.cursor().y);
  const presentation::PaintedImageViewport painted = presentation::paint_image_viewport(
      ui, textures.smooth, camera, textures.scene_texture->id(), width, height, kViewBackground,
      fmt::format("Terrain and tumbet scene preview; Ctrl-click places the tumbet, {} and {} step, arrow "
                  "keys pan",
                  left, right));
  // This call follows the controls and the viewport, which both receive the camera, so the
  // samplers are chosen from the camera as this frame left it and not as it was at the upload.
  presentation::presentation_camera_samplers(ui.context(), *textures.scene_texture,
                                             first_pixel(*textures.last_scene_image), camera);
  const ShownSceneView shown{painted.response.id, painted.pixel};
  // Without an atlas the landscape is shown alone, and the click is still returned so that the
  // tumbet can be placed.
  if (!textures.atlas_texture || textures.last_atlas_image == nullptr) return shown;
  presentation::presentation_camera_samplers(ui.context(), *textures.atlas_texture,
                                             first_pixel(*textures.last_atlas_image), camera);
  // The overlay is held to the view and also to the page's own clip, for a view that is partly cut
  // off.
  const ui::Rect clip = painted.response.rect.intersect(ui.clip_rect());
  // The quads are added before the marker, so the outline and the label lie over the tumbet.
  paint_scene_instances(ui, view, painted.picture, clip);
  paint_scene_marker(ui, view, painted.picture, clip);
  return shown;
}

bool ready_to_walk(const ScenePreviewView& view) {
  // The test for a loaded scene comes first because the others read through it. A walker is
  // required as well, so this is stricter than the pose state alone, which the page uses to enable
  // the reset button.
  return view.loaded && view.loaded->scene.walker.has_value() &&
         view.loaded->scene.pose_state == terrain_source::kPoseReadyToWalk;
}

// Puts the tumbet back to rest at the landscape point, ready to walk, unless it already rests there;
// a point off the landscape or a refused placement is said on the status line and the pose kept.
bool rest_at(ScenePreviewView& view, std::int32_t x, std::int32_t y) {
  // A scene must be loaded; the callers test for it.
  terrain_source::PreviewScene& scene = view.loaded->scene;
  const terrain::PlaneLayout& layout = scene.terrain.layout();
  // Valid points run from 0 to the extent less one: on a landscape 640 pixels wide, 639 is
  // accepted and 640 refused. The test must precede the unsigned casts below, which would turn -1
  // into 65535.
  if (x < 0 || y < 0 || x >= layout.width || y >= layout.height) {
    view.status = anchor_outside_text(x, y);
    return false;
  }
  // The comparison is on the full 16.16 pose. A tumbet at x = 10.5 is held as 688128, which
  // differs from 10 * 65536 = 655360, so it is placed again on the whole pixel. The state is
  // compared too, because during a fall the position is read from pixel_pose and not from pose.
  const bool at_pose = scene.pose_state == terrain_source::kPoseReadyToWalk &&
                       scene.pose == std::array<std::int32_t, 2>{x * 65536, y * 65536};
  if (at_pose) return true;
  auto placed = scene_preview::place_preview_tumbet(scene, static_cast<std::uint16_t>(x),
                                                    static_cast<std::uint16_t>(y));
  if (!placed) {
    view.status = placed.error().message();
    return false;
  }
  // Success changes neither the status line nor the anchor; the callers differ in what they do
  // with them.
  return true;
}

}  // namespace

// The bounds are the union of the instances' scene rectangles. Instances spanning 10 to 20 and 15
// to 40 across give a left of 10 and a width of 30. A scene with no instances has no marker.
std::optional<SceneMarker> scene_preview_marker(const terrain_source::PreviewScene& scene) {
  const std::vector<scene_preview::PreviewSceneInstance> instances =
      scene_preview::preview_scene_instances(scene);
  if (instances.empty()) return std::nullopt;
  // The bounds start from the first instance; starting from zero would pin left and top to 0.
  std::uint64_t left = instances.front().left;
  std::uint64_t top = instances.front().top;
  std::uint64_t right = instances.front().right;
  std::uint64_t bottom = instances.front().bottom;
  for (const scene_preview::PreviewSceneInstance& i : instances) {
    left = std::min(left, i.left);
    top = std::min(top, i.top);
    right = std::max(right, i.right);
    bottom = std::max(bottom, i.bottom);
  }
  return SceneMarker{left, top, right - left, bottom - top};
}

ui::Rect scene_marker_screen_rect(const ui::Rect& picture, std::uint16_t world_width,
                                  const SceneMarker& marker) {
  // One scale, taken from the width, serves both axes, so the result matches the quads of
  // paint_scene_instances only while the picture keeps the landscape's proportions. For a picture
  // 400 points wide at x = 50 and a world of 200, the scale is 2, and a marker with left 30 and
  // width 10 spans 110 to 130. A zero world gives an empty rectangle at the picture's corner.
  const float s = world_width == 0 ? 0.0F : picture.width() / static_cast<float>(world_width);
  const ui::Vec2 corner{picture.min.x + static_cast<float>(marker.left) * s,
                        picture.min.y + static_cast<float>(marker.top) * s};
  return {
      corner,
      {corner.x + static_cast<float>(marker.width) * s, corner.y + static_cast<float>(marker.height) * s}};
}

// The line names the bound keys, so it follows a change of binding. One step per press holds
// because scene_preview_step_key_direction skips repeated key events.
std::string scene_preview_help_line(const std::array<ui::Key, 2>& step_keys) {
  const std::string steps =
      fmt::format("{} / {}: one step per press", ui::key_name(step_keys[0]), ui::key_name(step_keys[1]));
  return fmt::format("{} · Ctrl-click: place tumbet · Drag or arrow keys: pan", steps);
}

void start_scene_preview_load(data_source::PreviewJobs& jobs, const ScenePreviewSources& sources,
                              std::array<std::int16_t, 2> anchor,
                              const std::array<std::uint8_t, 32>& setup_fingerprint) {
  // A negative anchor must be stopped before the unsigned casts, which would turn -1 into 65535.
  // The far edges cannot be tested here, because the landscape's size is not known before it is
  // loaded.
  if (anchor[0] < 0 || anchor[1] < 0) {
    jobs.show_data_status(anchor_outside_text(anchor[0], anchor[1]));
    return;
  }
  const std::array<std::uint16_t, 2> pose = {static_cast<std::uint16_t>(anchor[0]),
                                             static_cast<std::uint16_t>(anchor[1])};
  // The job captures the sources and the pose by value. The text fields edit the page's sources in
  // place, and the job must keep the values it was started with.
  jobs.start_scene_preview_load(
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
  // The pointer is cast without a runtime check, so prepared.frames must hold a LoadedScenePreview
  // or nothing. A null one leaves the page as it was.
  const auto loaded = std::static_pointer_cast<const scene_preview_jobs::LoadedScenePreview>(prepared.frames);
  if (loaded == nullptr) return;
  // The identity travels with the copy because the upload compares it to decide whether the atlas
  // has to be sent.
  view.loaded = scene_preview_jobs::LoadedScenePreview{scene_preview::clone_preview_scene(loaded->scene),
                                                       loaded->identity};
  const terrain_source::PreviewScene& scene = view.loaded->scene;
  // The anchor is read from the accepted scene, so it replaces whatever has been typed into the
  // fields since the load began.
  view.anchor = anchor_of(scene.pose);
  // Without the force, a new landscape of the same size as the last would leave the old picture on
  // screen, because the upload compares only the size.
  view.upload_forced = true;
  view.sources_open = false;
  view.status = "Terrain and tumbet loaded.";
}

// However many events arrive, one frame gives at most one step: two presses of the left key still
// return a single -1.
std::optional<std::int32_t> scene_preview_step_key_direction(std::span<const ui::InputEvent> events,
                                                             const std::array<ui::Key, 2>& step_keys) {
  bool left = false;
  bool right = false;
  for (const ui::InputEvent& event : events) {
    // Repeats are skipped, so a held key steps once, and so is a press with any modifier, which
    // leaves combinations with the step keys free.
    if (event.kind != ui::EventKind::Key || !event.pressed || event.repeat ||
        event.modifiers != ui::Modifiers{})
      continue;
    left = left || event.key == step_keys[0];
    right = right || event.key == step_keys[1];
  }
  // This covers both neither key and both keys: presses in opposite directions within one frame
  // cancel out. If both bindings name the same key, no press ever steps.
  if (left == right) return std::nullopt;
  return left ? -1 : 1;
}

void step_scene_preview_walk(ScenePreviewView& view, std::int32_t direction) {
  if (!view.loaded) return;
  terrain_source::PreviewScene& scene = view.loaded->scene;
  // The step works on the scene in place and its result is used only for the error; the messages
  // below are chosen from the state in which it left the scene.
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
  // While walking, the position is the 16.16 pose; otherwise it is the whole pixels of pixel_pose,
  // shifted up so that anchor_of can take either: 12 becomes 786432 and comes back as 12. The
  // anchor is renewed after a failed step too, so it matches the scene's position.
  const std::array<std::int32_t, 2> pose =
      scene.pose_state == terrain_source::kPoseReadyToWalk
          ? scene.pose
          : std::array<std::int32_t, 2>{std::int32_t{scene.pixel_pose[0]} << 16,
                                        std::int32_t{scene.pixel_pose[1]} << 16};
  view.anchor = anchor_of(pose);
}

// The function does not test whether the tumbet is falling; the page enables its button only then.
void step_scene_preview_fall(ScenePreviewView& view) {
  if (!view.loaded) return;
  terrain_source::PreviewScene& scene = view.loaded->scene;
  auto stepped = scene_preview::step_airborne_preview(scene);
  if (!stepped) {
    view.status = stepped.error().message();
  } else if (falling(scene)) {
    view.status = "Manual airborne preview advanced once.";
  } else {
    // A step that succeeds and leaves the scene no longer falling is reported as a landing.
    view.status = "Manual airborne preview landed; reset movement to continue.";
  }
  // The anchor follows the fall, so a later reset rests the tumbet where the fall has brought it.
  view.anchor = anchor_of({std::int32_t{scene.pixel_pose[0]} << 16, std::int32_t{scene.pixel_pose[1]} << 16});
}

// The steps keep the anchor up to date, so a reset takes the tumbet to its latest place and not to
// the one it was loaded at. The status line is written by the placement.
void reset_scene_preview_movement(ScenePreviewView& view) {
  static_cast<void>(place_scene_preview_anchor(view, view.anchor[0], view.anchor[1]));
}

// The result tells whether there was a scene to act on, not whether the tumbet moved: a refused
// point also returns true, with the reason on the status line.
bool place_scene_preview_anchor(ScenePreviewView& view, std::int32_t x, std::int32_t y) {
  if (!view.loaded) return false;
  if (!rest_at(view, x, y)) return true;
  // The anchor is written only after rest_at has accepted the point, so a refused click leaves the
  // old one in the fields.
  view.anchor = {static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)};
  view.status = fmt::format("Preview anchor moved. Press {} or {} to step.", ui::key_name(view.step_keys[0]),
                            ui::key_name(view.step_keys[1]));
  return true;
}

// Here the anchor has already been edited and only the scene has to follow. If 700 is typed for a
// landscape 640 wide, the field keeps 700, the tumbet stays where it was and the status line says
// why.
void follow_scene_preview_anchor(ScenePreviewView& view) {
  if (!view.loaded) return;
  static_cast<void>(rest_at(view, view.anchor[0], view.anchor[1]));
}

void focus_scene_preview_tumbet(ScenePreviewView& view) {
  if (!view.loaded || !view.textures.camera) return;
  presentation::CameraView& camera = *view.textures.camera;
  const std::int32_t x = view.anchor[0];
  const std::int32_t y = view.anchor[1];
  // The far edges are included, unlike in rest_at. The tests for negative values come first
  // because the unsigned cast would turn -1 into 4294967295.
  const bool on_landscape = x >= 0 && y >= 0 && static_cast<std::uint32_t>(x) <= camera.world_width &&
                            static_cast<std::uint32_t>(y) <= camera.world_height;
  // A point off the landscape is still brought into focus when the camera has focus bounds.
  if (!on_landscape && !camera.focus_bounds) return;
  // The zoom is set before the centring, so the point is centred at the final zoom.
  presentation::set_camera_zoom(camera, kFocusTumbetZoom);
  presentation::focus_camera_on_point(camera, {static_cast<double>(x), static_cast<double>(y)});
}

// The identity is a pointer into view.loaded, so the result must be used before the scene is
// replaced or dropped.
ScenePreviewPictures scene_preview_pictures(const ScenePreviewView& view) {
  if (!view.loaded) return {};
  const terrain_source::PreviewScene& scene = view.loaded->scene;
  return ScenePreviewPictures{scene.landscape_rgba, scene.terrain.layout().width,
                              scene.terrain.layout().height, scene_preview::preview_scene_atlas(scene),
                              &view.loaded->identity};
}

// This only raises the cancellation. The page keeps its spinner and its disabled buttons until the
// data slot is empty.
void cancel_scene_preview_load(data_source::PreviewJobs& jobs) {
  jobs.raise_job_cancellation();
}

// The order within a frame matters: a dropped scene is cleared first, the textures are uploaded,
// the buttons and the sources window change the scene, the view draws the result, and the step
// keys come last because they need the view's widget id.
void scene_preview_window(ScenePreviewView& view, const data_source::DataSourceState& data,
                          data_source::PreviewJobs& jobs, ScenePreviewSources& sources,
                          const std::array<std::uint8_t, 32>& setup_fingerprint, ui::Ui& ui) {
  // A new game-data folder drops the accepted scene; the page's copy goes with it.
  if (view.loaded && data.derived().walk_scene == nullptr) {
    view.loaded.reset();
    // The filtering choice is the only texture state that outlives the scene; the textures, their
    // last images and the camera all belong to the dropped one.
    const bool smooth = view.textures.smooth;
    view.textures = ScenePreviewTextures{};
    view.textures.smooth = smooth;
    view.status.clear();
  }
  if (view.loaded) {
    upload_scene_preview_textures(view.textures, scene_preview_pictures(view), ui.context(),
                                  view.upload_forced);
    // The force lasts one frame. Left set, it would build a new camera on every frame, and the
    // user's pan and zoom would be lost.
    view.upload_forced = false;
  }
  // This is the state at the start of the frame. The sources window below may start a job, so the
  // later handling of clicks and keys reads the slot again.
  const bool idle = data.slot.empty();
  ui::wrapped_label(ui, "Terrain & tumbets", kTitleSize);
  ui::wrapped_label(ui, "Movement preview", std::nullopt, kSubtitleColour);
  if (enabled_button(ui, kSceneSourcesTitle).clicked) view.sources_open = !view.sources_open;

  const bool loaded = view.loaded.has_value();
  const bool walking = loaded && view.loaded->scene.pose_state == terrain_source::kPoseReadyToWalk;
  std::array<ui::WidgetId, 3> step_targets{};  // the two step buttons and the view
  bool stepped_or_placed = false;
  {
    ui::Ui region = ui::ui_new_child(ui, ui::UiBuilder{.layout = 0});
    // This is taken before either button, so a left step that starts a fall disables Step right
    // only from the next frame, while Step falling is tested afresh below.
    const bool can_walk = idle && ready_to_walk(view);
    const ui::Response left = enabled_button(region, "Step left", can_walk);
    if (left.clicked) step_scene_preview_walk(view, -1);
    const ui::Response right = enabled_button(region, "Step right", can_walk);
    if (right.clicked) step_scene_preview_walk(view, 1);
    step_targets[0] = left.id;
    step_targets[1] = right.id;
    stepped_or_placed = left.clicked || right.clicked;
    if (enabled_button(region, "Step falling", idle && loaded && falling(view.loaded->scene)).clicked)
      step_scene_preview_fall(view);
    if (enabled_button(region, "Reset movement", idle && loaded && !walking).clicked)
      reset_scene_preview_movement(view);
    // Focusing moves only the camera, so it stays available while a job runs.
    if (enabled_button(region, "Focus tumbet", loaded).clicked) focus_scene_preview_tumbet(view);
    // The buttons were laid out in a child, so the page has to claim their space before it places
    // the lines below them.
    static_cast<void>(ui::ui_allocate_space(ui, region.used_rect().width(), region.used_rect().height()));
  }
  ui::wrapped_label(ui, scene_preview_help_line(view.step_keys), kSmallSize);
  if (view.loaded && view.loaded->scene.pose_state != terrain_source::kPoseReadyToWalk) {
    ui::wrapped_label(ui,
                      falling(view.loaded->scene) ? "Manual falling preview: each click advances one update."
                                                  : "Falling preview stopped. Reset movement to continue.",
                      kSmallSize);
  }
  ui::wrapped_label(ui, view.status);
  if (!idle) {
    static_cast<void>(ui::ui_spinner(ui));
    if (enabled_button(ui, "Cancel loading").clicked) cancel_scene_preview_load(jobs);
  }

  // The sources window is drawn before the view takes the page's remaining height; it lies on its
  // own layer above the page.
  const SceneSourcesFrame sources_frame =
      scene_sources_window(ui, view, data, jobs, sources, setup_fingerprint);
  // The scene follows before the view is drawn, so an edited anchor shows in the same frame.
  if (sources_frame.anchor_changed) follow_scene_preview_anchor(view);

  // These are the values that scene_view dereferences without testing.
  if (view.loaded && view.textures.scene_texture && view.textures.camera && view.textures.last_scene_image) {
    const ShownSceneView shown = scene_view(ui, view);
    step_targets[2] = shown.id;
    // A click is dropped while a job runs, including one that the sources window has started in
    // this frame.
    if (shown.picked && data.slot.empty()) {
      static_cast<void>(place_scene_preview_anchor(view, (*shown.picked)[0], (*shown.picked)[1]));
      stepped_or_placed = true;
    }
  } else if (idle) {
    ui::wrapped_label(ui, kNoPreviewPrompt);
  }

  // The step keys, while the focus rests on a step button or the view and no field of the sources
  // window takes the keys as text.
  const std::optional<ui::WidgetId> focus = ui::focused_widget(ui.context());
  // The focus must have been on the same widget in the frame before, so a key press that arrives
  // along with a change of focus does not step.
  const bool focus_rests = focus.has_value() && focus == view.last_focus &&
                           std::find(step_targets.begin(), step_targets.end(), *focus) != step_targets.end();
  // The focus is recorded after the comparison and before the early returns, so the next frame
  // compares against this one whatever happens below.
  view.last_focus = focus;
  // A button step or a click in this frame rules out the key, so one frame does not move the
  // tumbet twice.
  if (stepped_or_placed || !focus_rests || sources_frame.field_focused || !data.slot.empty() ||
      !ready_to_walk(view))
    return;
  const std::optional<std::int32_t> direction =
      ui::with_input(ui.context(), [&](const ui::InputState& input) {
        return input.focused ? scene_preview_step_key_direction(input.events, view.step_keys) : std::nullopt;
      });
  if (!direction) return;
  step_scene_preview_walk(view, *direction);
  // The view has already been drawn with the old pose, so another frame is requested to show the
  // step.
  ui::request_repaint(ui.context());
}

}  // namespace zk::scene_preview_page
