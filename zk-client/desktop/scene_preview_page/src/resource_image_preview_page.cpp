// The resource viewer page. A new preview from the pump brings its archive listing and a fitted
// camera for its image; every input waits while a job runs, and the previous image stays shown
// until a new one replaces it.
#include "zk/scene_preview_page/resource_image_preview_page.h"

#include <fmt/format.h>

#include <algorithm>
#include <utility>

#include "preview_widgets.h"
#include "zk/data_source/preview_jobs.h"
#include "zk/data_source/resource_preview.h"
#include "zk/data_source/result_pump.h"
#include "zk/jobs/source_jobs.h"
#include "zk/presentation/image_viewport.h"
#include "zk/ui/choice_popup.h"
#include "zk/ui/context.h"
#include "zk/ui/numeric_entry.h"
#include "zk/ui/popup_rows.h"
#include "zk/ui/screen_controls.h"
#include "zk/ui/text_edit.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_id.h"
#include "zk/ui/widget_text.h"
#include "zk/ui/widgets.h"

namespace zk::scene_preview_page {
namespace {

constexpr float kRvHeadingSize = 22;
// The viewport keeps this height even when less room is left on the page.
constexpr float kRvMinViewHeight = 128;
// Added to or taken from the camera's pan by one click on a pan button.
constexpr double kRvPanStep = 32.0;
constexpr ui::Color32 kRvResourceBackground = ui::Color32::rgba(40, 40, 40, 255);
constexpr ui::Color32 kRvNoteColour = ui::Color32::rgba(128, 128, 128, 255);

// Takes the archive listing and a fitted camera from a preview the pump has just delivered.
void rv_take_new_preview(ResourceImagePreview& page, const data_source::DataSourceState& data) {
  const data_source::FolderDerivedState& derived = data.derived();
  // Compares pointers, so the code below runs once per delivered preview. Because the page shares
  // ownership of the preview it saw, that address cannot be reused by a newer one and mistaken for
  // it.
  if (derived.resource_preview == page.seen_preview) return;
  page.seen_preview = derived.resource_preview;
  // The record holds the preview as a pointer to void and this cast checks nothing at run time, so
  // whatever fills that field must store a ResourcePreview.
  const auto preview = std::static_pointer_cast<const data_source::ResourcePreview>(derived.resource_preview);
  // When the preview is gone the camera goes too, but the typed names and the archive listing
  // stay.
  if (preview == nullptr) {
    page.camera.reset();
    return;
  }
  // A preview without entries leaves the old listing alone, so the user can load one entry of an
  // archive and then pick the next from the same list.
  if (!preview->entries.empty()) {
    page.entries = preview->entries;
    page.entry_total = preview->entries.size();
  }
  // The texture has to be in the record by the time a preview is first seen: the preview is
  // already marked as seen, so a later frame would not come back here to make its camera.
  if (preview->image && derived.resource_preview_texture) {
    // The camera starts from an assumed 640 by 320 view and takes over the pixel density of the
    // previous camera, or 1.0 when there is none.
    presentation::CameraView camera =
        presentation::new_camera_view(preview->image->width, preview->image->height, 640.0, 320.0,
                                      page.camera ? page.camera->pixels_per_point : 1.0);
    // Carries the user's filtering choice over to the new image.
    camera.smooth_zoom = page.smooth;
    page.camera = camera;
  }
}

// The signs are opposite to the button names: "Left" adds 32 to the horizontal pan and "Right"
// takes 32 away. Each click is clamped at once, so the pan does not build up beyond its limits.
void rv_pan_buttons(ui::Ui& ui, presentation::CameraView& camera) {
  ui::wrapped_label(ui, "Pan");
  ui::Ui row = ui::ui_new_child(ui, ui::UiBuilder{.layout = 0});
  const std::array<std::pair<std::string_view, std::array<double, 2>>, 4> moves = {
      {{"Left", {kRvPanStep, 0.0}},
       {"Right", {-kRvPanStep, 0.0}},
       {"Up", {0.0, kRvPanStep}},
       {"Down", {0.0, -kRvPanStep}}}};
  for (const auto& [text, move] : moves) {
    if (!enabled_button(row, text).clicked) continue;
    camera.pan[0] += move[0];
    camera.pan[1] += move[1];
    presentation::clamp_camera_pan(camera);
  }
  // The buttons were laid out in a child Ui, so the parent must reserve the size they used before
  // the next widget is placed.
  static_cast<void>(ui::ui_allocate_space(ui, row.used_rect().width(), row.used_rect().height()));
}

}  // namespace

void start_resource_image_preview(const data_source::DataSourceState& data, data_source::PreviewJobs& jobs,
                                  const ResourceImagePreview& page,
                                  const std::array<std::uint8_t, 32>& setup_fingerprint) {
  if (data.asset_store() == nullptr) {
    jobs.show_data_status(std::string(kNoDataFolderText));
    return;
  }
  // A blank field becomes no entry at all, which is how the job is asked for a listing instead of
  // an entry named "".
  std::optional<std::string> entry;
  if (!page.entry.empty()) entry = page.entry;
  // The filename, entry and slot are captured by value because the job runs on the worker while
  // the page lives on and can be edited. The store is handed in when the job runs and moved into
  // the request.
  jobs.start_resource_preview_load(
      [path = page.filename, entry, slot = page.lnd_slot](std::shared_ptr<const assets::AssetStore> store,
                                                          const data_source::DataJobContext& context) {
        return jobs::run_resource_preview_job(
            jobs::ResourcePreviewRequest{path, entry, std::move(store), slot}, context);
      },
      setup_fingerprint);
}

void resource_image_preview_page(ResourceImagePreview& page, const data_source::DataSourceState& data,
                                 data_source::PreviewJobs& jobs,
                                 const std::array<std::uint8_t, 32>& setup_fingerprint, ui::Ui& ui) {
  // Comes before any widget, so that the listing and camera used below belong to the current
  // preview.
  rv_take_new_preview(page, data);
  // Read once, so all controls of this frame agree even if the load button starts a job halfway
  // through.
  const bool idle = data.slot.empty();
  ui::wrapped_label(ui, "Resource viewer", kRvHeadingSize);
  ui::wrapped_label(
      ui,
      "Browse IMG, LND and SPR resources, or select an entry from a DIR archive in your game-data folder.");
  ui::wrapped_label(
      ui,
      "SPR previews show the first frame using the palette stored in the resource. Clear SPR pixels reveal "
      "the "
      "background.");
  ui::wrapped_label(ui, "Monochrome previews show stored rows and bits in diagnostic black and white.");
  ui::wrapped_label(ui, data.data_folder() ? fmt::format("Data folder: {}", *data.data_folder())
                                           : std::string(kNoDataFolderText));

  // The entry, listing and slot belonged to the former file, so an edited name drops them. The
  // preview stays marked as seen, so its old listing does not return on the next frame.
  if (captioned_text_field(ui, "Relative filename", page.filename, kMaxResourceFilenameChars, idle).changed) {
    page.entry.clear();
    page.entries.clear();
    page.entry_total = 0;
    page.lnd_slot = 0;
    page.lnd_slot_count = 0;
  }
  (void)captioned_text_field(ui, "Archive entry (leave blank to list a DIR archive)", page.entry,
                             kMaxResourceEntryChars, idle);
  if (!page.entries.empty()) {
    constexpr std::string_view kEntriesCaption = "Available archive entries";
    ui::wrapped_label(ui, kEntriesCaption);
    const std::string shown = page.entry.empty() ? std::string("Select entry") : page.entry;
    // The choice is kept aside until the popup is done, because the rows are still being compared
    // with the current entry while they are drawn.
    std::optional<std::string> chosen;
    const bool was = ui.enabled();
    ui.set_enabled(was && idle);
    static_cast<void>(ui::choice_popup(
        ui, ui::ChoicePopup{ui::widget_id_from_key(kEntriesCaption), ui::widget_text_from_string(shown)},
        [&](ui::Ui& list) {
          for (const std::string& name : page.entries)
            if (ui::popup_row(list, name == page.entry, name).clicked) chosen = name;
        }));
    ui.set_enabled(was);
    // Choosing a row only fills in the entry field; the load still waits for its button.
    if (chosen) page.entry = std::move(*chosen);
    ui::wrapped_label(ui, fmt::format("Showing {} of {} entries. You can type another exact entry name.",
                                      page.entries.size(), page.entry_total));
  }
  ui::wrapped_label(ui, "LND image slot (stored order)");
  {
    const bool was = ui.enabled();
    ui.set_enabled(was && idle);
    // Slots count from 0, so the range of 0 to 3 offers four; clamping on any edit brings a typed
    // 7 down to 3.
    static_cast<void>(ui::numeric_entry(
        ui, ui::NumericEntry<std::uint64_t>{.value = &page.lnd_slot,
                                            .label = "LND image slot (stored order)",
                                            .range = ui::NumericRange<std::uint64_t>{0, kMaxLndImageSlot},
                                            .clamp_on_any_edit = true}));
    ui.set_enabled(was);
  }
  if (page.lnd_slot_count != 0) ui::wrapped_label(ui, fmt::format("{} slots", page.lnd_slot_count));
  if (enabled_button(ui, "Load resource", idle && data.asset_store() != nullptr).clicked)
    start_resource_image_preview(data, jobs, page, setup_fingerprint);
  ui::wrapped_label(ui, data.status_line());
  // Uses the value read at the top, so after a click on the load button the spinner and the cancel
  // button first appear on the next frame.
  if (!idle) {
    static_cast<void>(ui::ui_spinner(ui));
    if (enabled_button(ui, "Cancel loading").clicked) jobs.cancel_data_operation();
  }
  if (!data.derived().resource_preview_caption.empty()) {
    static_cast<void>(ui::ui_separator(ui));
    ui::wrapped_label(ui, data.derived().resource_preview_caption);
  }

  const auto preview =
      std::static_pointer_cast<const data_source::ResourcePreview>(data.derived().resource_preview);
  // Everything below dereferences the texture, camera and image, so the page ends here if one is
  // absent, as with a preview that holds only an archive listing.
  if (!data.derived().resource_preview_texture || !page.camera || preview == nullptr || !preview->image)
    return;
  presentation::CameraView& camera = *page.camera;
  // The page's choice goes into the camera first, the controls may then change it there, and it is
  // read back afterwards. Reading it back before the controls would lose the user's click.
  presentation::set_camera_integral_zoom(camera, page.smooth);
  presentation::image_view_controls(ui, camera, "Fit image", "Classic (nearest)", "Adaptive (sharp)");
  page.smooth = camera.smooth_zoom;
  rv_pan_buttons(ui, camera);
  ui::wrapped_label(
      ui,
      "Drag or focus the image and use arrows to pan. Alt+wheel zooms. Pixel magnification is independent "
      "of text "
      "size; Fit restores the whole image.",
      std::nullopt, kRvNoteColour);
  const ui::TextureHandle& texture = *data.derived().resource_preview_texture;
  const float width = std::max(ui.available_width(), 1.0F);
  // Takes the room left below the cursor: with the bottom at 700 and the cursor at 620 that is 80,
  // so the minimum of 128 applies and the view runs past the bottom edge.
  const float height = std::max(ui.max_rect().max.y - ui.cursor().y, kRvMinViewHeight);
  static_cast<void>(presentation::paint_image_viewport(ui, page.smooth, camera, texture.id(), width, height,
                                                       kRvResourceBackground, kResourceImageLabel));
  const std::vector<std::uint8_t>& pixels = preview->image->pixels;
  // The first RGBA pixel goes along with the texture; an image with fewer than four bytes gives
  // transparent black instead of a read past the end.
  const ui::Color32 first = pixels.size() >= 4 ? ui::Color32::rgba(pixels[0], pixels[1], pixels[2], pixels[3])
                                               : ui::Color32::rgba(0, 0, 0, 0);
  // Runs last, so that the sampling follows the camera as this frame's controls and pan buttons
  // left it.
  presentation::presentation_camera_samplers(ui.context(), texture, first, camera);
}

}  // namespace zk::scene_preview_page
