// Accepting and installing imported front-end artwork. The set arrives whole from the worker; the
// installation replaces every resource of the previous set in one step and drops the previous
// textures with their maps, so that no page ever sees half of two sets.
#include "zk/data_source/frontend_artwork.h"

#include <algorithm>

#include <fmt/format.h>

#include "data_source_access.h"
#include "zk/data_source/data_job_message.h"
#include "zk/data_source/data_source_state.h"
#include "zk/data_source/data_status.h"
#include "zk/data_source/result_pump.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui/ui_context.h"

namespace zk::data_source {

namespace {

using menu_bundle::DecodedMenuBitmap;

// Takes an imported artwork set from the worker's result to textures the pages can draw. A result
// is accepted only if its stamp still matches the open folder, store and revision; it then waits
// as pending artwork while the pointer is in use or no context exists, and settle_pending_artwork
// installs it later. Installation replaces the set's plain data at once and queues its bitmaps,
// which continue_artwork_upload registers in portions and publishes when the queue is empty. The
// row strips listed here follow one another in this order in the row cells, so reordering them
// changes the index of every cell after the change.
constexpr std::array<std::uint16_t, 52> kRowStrips = {
    393, 342, 392, 354, 365, 376, 386, 389, 390, 391, 343, 344, 345, 346, 347, 348, 349, 350,
    351, 352, 353, 355, 356, 357, 358, 359, 360, 361, 362, 363, 364, 366, 367, 368, 369, 370,
    371, 372, 373, 374, 375, 377, 378, 379, 380, 381, 382, 383, 384, 385, 387, 388};

// Describes a strip by the exact size it must have and the equal cells it is cut into from the
// left. The cells may leave a rest at the right edge but must not reach past the width.
struct StripCut {
  std::uint16_t bitmap;
  std::uint16_t width;
  std::uint16_t height;
  std::uint16_t cell_width;
  std::uint16_t cells;
};

// The one bitmap with this number and exactly this size, or none.
const DecodedMenuBitmap* usable_strip(const std::vector<DecodedMenuBitmap>& artwork, const StripCut& cut) {
  const DecodedMenuBitmap* found = nullptr;
  for (const DecodedMenuBitmap& bitmap : artwork) {
    if (bitmap.id != cut.bitmap) continue;
    // A number that occurs twice is ambiguous, so neither bitmap is used.
    if (found != nullptr) return nullptr;
    found = &bitmap;
  }
  // The pixel data must be complete at four bytes per pixel: 572 by 18 needs 41184 bytes. The
  // product starts as size_t so that it is not computed in a narrower type.
  if (found == nullptr || found->width != cut.width || found->height != cut.height ||
      found->rgba.size() != std::size_t{cut.width} * cut.height * 4)
    return nullptr;
  return found;
}

std::vector<ArtworkCell> cut_strips(const std::vector<DecodedMenuBitmap>& artwork,
                                    std::span<const StripCut> cuts) {
  std::vector<ArtworkCell> cells;
  for (const StripCut& cut : cuts) {
    // All strips are checked before any cell is made. One unusable strip empties the whole list,
    // because skipping it would shift the index of the cells behind it.
    if (usable_strip(artwork, cut) == nullptr) return {};
  }
  for (const StripCut& cut : cuts) {
    // For a strip of 13 cells, each 44 wide, the left edges run 0, 44, up to 528, and the last
    // cell ends at 572.
    for (std::uint16_t i = 0; i < cut.cells; ++i)
      cells.push_back({cut.bitmap, static_cast<std::uint16_t>(i * cut.cell_width), cut.cell_width, cut.height,
                       cut.width});
  }
  return cells;
}

ui::TextureHandle register_texture(const ui::UiContext& context, const DecodedMenuBitmap& bitmap,
                                   std::string_view prefix) {
  ui::ColorImage image = ui::color_image_from_rgba({bitmap.width, bitmap.height}, bitmap.rgba);
  return ui::load_ui_texture_named(context, fmt::format("{}{}", prefix, bitmap.id), std::move(image),
                                   ui::TextureOptions{});
}

}  // namespace

// The static object outlives its callers, so the returned reference stays valid and can stand in
// wherever hooks are required.
ArtworkInstallHooks& no_artwork_install_hooks() {
  static ArtworkInstallHooks hooks;
  return hooks;
}

// Cuts the three cell groups independently: a bad tall strip leaves the small and row cells
// usable. Without artwork all three stay empty.
MultiplayerCells cut_multiplayer_cells(const std::vector<DecodedMenuBitmap>* artwork) {
  MultiplayerCells cells;
  if (artwork == nullptr) return cells;
  const std::array<StripCut, 1> small = {{{340, 572, 18, 22, 26}}};
  std::vector<StripCut> row = {{341, 968, 18, 44, 22}};
  // Strip 341 gives row cells 0 to 21, then each listed strip adds 13: 393 starts at 22 and 342 at
  // 35, for 22 + 52 * 13 = 698 cells in all.
  for (const std::uint16_t strip : kRowStrips) row.push_back({strip, 572, 18, 44, 13});
  // Strip 394 divides evenly, 30 * 44 = 1320, while 395 uses 22 * 44 = 968 of its 970 columns and
  // leaves the last two out.
  const std::array<StripCut, 2> tall = {{{394, 1320, 36, 44, 30}, {395, 970, 36, 44, 22}}};
  cells.small = cut_strips(*artwork, small);
  cells.row = cut_strips(*artwork, row);
  cells.tall = cut_strips(*artwork, tall);
  return cells;
}

bool pointer_interaction_active(const ui::UiContext& context) {
  return ui::with_input(context, [](ui::InputState& input) {
    if (input.buttons_down != 0) return true;
    // A press and release within the same batch of input leaves no button down, so the events are
    // searched as well.
    return std::ranges::any_of(
        input.events, [](const ui::InputEvent& e) { return e.kind == ui::EventKind::PointerButton; });
  });
}

// Two absent folders count as equal, but a store must be open. Stores are compared by identity, so
// indexing the same folder again also makes an earlier import stale.
bool artwork_stamp_current(const JobContextStamp& stamp, const DataSourceState& state) {
  const bool same_path =
      (!stamp.folder && !state.data_folder()) ||
      (stamp.folder && state.data_folder() && same_folder(*stamp.folder, *state.data_folder()));
  return same_path && stamp.folder_revision == state.folder_revision() && state.asset_store() &&
         state.asset_store() == stamp.store;
}

void accept_frontend_artwork(DataSourceState& state, const ui::UiContext& context,
                             FrontendArtworkImported result, ArtworkInstallHooks& hooks) {
  // Taking the stamp out ends the job's marker, whatever happens to the result. A result without a
  // marker, or without resources, is dropped silently.
  const std::optional<JobContextStamp> stamp =
      std::exchange(pending_markers(state).menu_art_job, std::nullopt);
  if (!stamp || !result.resources) return;
  if (!artwork_stamp_current(*stamp, state)) {
    show_data_status(state, DataStatusLine::MenuArt, std::string(kStaleArtwork));
    return;
  }
  // Swapping the artwork during a press could change the page under the pointer, so the set is
  // parked with its stamp for settle_pending_artwork.
  if (pointer_interaction_active(context)) {
    pending_markers(state).pending_artwork =
        PendingArtwork{std::move(result.resources), std::move(result.status), *stamp};
    show_data_status(state, DataStatusLine::MenuArt, std::string(kArtworkWaitsForPointer));
    ui::request_repaint(context);
    return;
  }
  install_frontend_artwork(state, context,
                           std::static_pointer_cast<const menu_bundle::FrontendResourceSet>(result.resources),
                           std::move(result.status), hooks);
}

// Without a context no texture can be registered and no pointer state read, so a current result is
// always parked, never installed here.
void accept_frontend_artwork(DataSourceState& state, const ui::UiContext* context,
                             FrontendArtworkImported result, ArtworkInstallHooks& hooks) {
  if (context != nullptr) {
    accept_frontend_artwork(state, *context, std::move(result), hooks);
    return;
  }
  const std::optional<JobContextStamp> stamp =
      std::exchange(pending_markers(state).menu_art_job, std::nullopt);
  if (!stamp || !result.resources) return;
  if (!artwork_stamp_current(*stamp, state)) {
    show_data_status(state, DataStatusLine::MenuArt, std::string(kStaleArtwork));
    return;
  }
  pending_markers(state).pending_artwork =
      PendingArtwork{std::move(result.resources), std::move(result.status), *stamp};
  show_data_status(state, DataStatusLine::MenuArt, std::string(kArtworkWaitsForPointer));
}

void settle_pending_artwork(DataSourceState& state, const ui::UiContext& context,
                            ArtworkInstallHooks& hooks) {
  // An upload in progress moves on first, even when no newer set is waiting.
  if (continue_artwork_upload(state, context)) ui::request_repaint(context);
  if (!state.pending_artwork()) return;
  // The stamp is checked again, since the folder may have changed while the set waited for the
  // pointer.
  if (!artwork_stamp_current(state.pending_artwork()->stamp, state)) {
    pending_markers(state).pending_artwork.reset();
    show_data_status(state, DataStatusLine::MenuArt, std::string(kStaleArtwork));
    return;
  }
  if (pointer_interaction_active(context)) {
    // A delayed repaint brings the next check without redrawing continuously while a button is
    // held.
    ui::request_repaint_after(context, ui::RepaintDelay{0, 50000000});
    return;
  }
  PendingArtwork pending = *std::exchange(pending_markers(state).pending_artwork, std::nullopt);
  install_frontend_artwork(state, context,
                           std::static_pointer_cast<const menu_bundle::FrontendResourceSet>(pending.set),
                           std::move(pending.status), hooks);
}

void install_frontend_artwork(DataSourceState& state, const ui::UiContext& context,
                              std::shared_ptr<const menu_bundle::FrontendResourceSet> shared,
                              std::string status, ArtworkInstallHooks& hooks) {
  if (!shared) return;
  const menu_bundle::FrontendResourceSet& set = *shared;
  InstalledArtwork& art = installed_artwork(state);
  // Must be read before the maps are cleared below. An unfinished upload also counts as an earlier
  // installation, although its textures are not yet published.
  const bool first = art.menu_textures.empty() && !art.upload;

  MultiplayerCells cells =
      cut_multiplayer_cells(set.multiplayer_artwork ? &*set.multiplayer_artwork : nullptr);
  art.multiplayer_small_cells = std::move(cells.small);
  art.multiplayer_row_cells = std::move(cells.row);
  art.multiplayer_tall_cells = std::move(cells.tall);

  art.cd_titles = set.cd_titles.value_or(std::vector<std::string>{});
  // Runs after the titles are stored, so the hook works with the new set's list.
  hooks.reload_cd_order(state, art.cd_titles);

  art.selected_strings = set.selected_strings;
  art.dialog_templates = set.dialog_templates;
  art.default_weapon_scheme = set.default_weapon_scheme;
  art.samples = set.samples;
  art.readout_units = set.readout_units;
  art.startup_labels = set.startup_labels;
  art.startup_labels_bytes = set.startup_labels_bytes;
  art.random_names = set.random_names;
  art.theme_colours = set.theme_colours;

  // The previous textures go now; the pages paint without art until the new maps are complete.
  art.menu_textures.clear();
  art.icon_textures.clear();
  art.video_preview_textures.clear();
  ArtworkTextureUpload upload;
  using Map = ArtworkTextureUpload::Map;
  // The queue holds plain pointers into the set, which therefore has to live as long as the
  // upload. Menu textures are keyed by number, so a bitmap queued later replaces an earlier one
  // with the same number.
  for (const DecodedMenuBitmap& bitmap : set.menu_bitmaps) upload.pending.emplace_back(Map::Menu, &bitmap);
  for (const auto* single :
       {&set.credits_background, &set.statistics_background, &set.mission_failure_background}) {
    if (*single) upload.pending.emplace_back(Map::Menu, &**single);
  }
  if (set.mission_button_faces) {
    for (const DecodedMenuBitmap& face : *set.mission_button_faces)
      upload.pending.emplace_back(Map::Menu, &face);
  }
  for (const auto* group : {&set.results_artwork, &set.multiplayer_artwork}) {
    if (!*group) continue;
    for (const DecodedMenuBitmap& bitmap : **group) upload.pending.emplace_back(Map::Menu, &bitmap);
  }
  if (set.editor_icons) {
    for (const DecodedMenuBitmap& icon : *set.editor_icons) upload.pending.emplace_back(Map::Icon, &icon);
  }
  if (set.video_previews) {
    for (const DecodedMenuBitmap& preview : *set.video_previews)
      upload.pending.emplace_back(Map::VideoPreview, &preview);
  }
  // Hands the set's ownership to the upload. Moving the pointer does not move the set itself, so
  // the queued addresses stay valid.
  upload.set = std::move(shared);
  art.upload = std::move(upload);
  // The first portion goes up at once; a small set is complete before this function returns.
  if (continue_artwork_upload(state, context)) ui::request_repaint(context);

  show_data_status(state, DataStatusLine::MenuArt, std::move(status));
  if (first) hooks.first_installation(state);
}

// Registers the next portion and returns true while bitmaps remain, which callers answer with a
// repaint request.
bool continue_artwork_upload(DataSourceState& state, const ui::UiContext& context) {
  InstalledArtwork& art = installed_artwork(state);
  if (!art.upload) return false;
  ArtworkTextureUpload& upload = *art.upload;
  std::uint64_t pixels = 0;
  using Map = ArtworkTextureUpload::Map;
  // The budget is tested before a bitmap, not after, so a portion may overshoot by one bitmap. A
  // single bitmap larger than the budget is therefore still uploaded and the queue cannot stall.
  while (upload.next < upload.pending.size() && pixels < kArtworkUploadPixelsPerFrame) {
    const auto [map, bitmap] = upload.pending[upload.next++];
    pixels += std::uint64_t{bitmap->width} * bitmap->height;
    switch (map) {
      case Map::Menu:
        upload.menu_textures.insert_or_assign(bitmap->id,
                                              register_texture(context, *bitmap, "original-frontend-menu-"));
        break;
      case Map::Icon:
        upload.icon_textures.insert_or_assign(bitmap->id,
                                              register_texture(context, *bitmap, "original-frontend-icon-"));
        break;
      case Map::VideoPreview:
        upload.video_preview_textures.insert_or_assign(
            bitmap->id, register_texture(context, *bitmap, "original-video-preview-"));
        break;
    }
  }
  // The finished textures stay in the upload until the queue is empty, so pages see no partly
  // filled maps.
  if (upload.next < upload.pending.size()) return true;
  // The decoded bitmaps are not kept beside their textures: the set goes with the upload.
  art.menu_textures = std::move(upload.menu_textures);
  art.icon_textures = std::move(upload.icon_textures);
  art.video_preview_textures = std::move(upload.video_preview_textures);
  // Comes last because it destroys the maps moved from above and releases the set.
  art.upload.reset();
  return false;
}

// Drops an upload in progress and a waiting set along with the installed one. The marker of a
// running import stays; its result is judged by its stamp.
void clear_frontend_artwork(DataSourceState& state) {
  installed_artwork(state) = InstalledArtwork{};
  pending_markers(state).pending_artwork.reset();
}

}  // namespace zk::data_source
