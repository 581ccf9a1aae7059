// Accepting and installing imported front-end artwork. The set arrives whole from the worker; the
// installation replaces every resource of the previous set in one step and drops the previous
// textures with their maps, so that no page ever sees half of two sets.
#include "zk/data_source/frontend_artwork.h"

#include <algorithm>

#include <fmt/format.h>

#include "zk/data_source/data_job_message.h"
#include "zk/data_source/data_source_state.h"
#include "zk/data_source/result_pump.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui/ui_context.h"

namespace zk::data_source {

namespace {

using menu_bundle::DecodedMenuBitmap;

constexpr std::array<std::uint16_t, 52> kRowStrips = {
    393, 342, 392, 354, 365, 376, 386, 389, 390, 391, 343, 344, 345, 346, 347, 348, 349, 350,
    351, 352, 353, 355, 356, 357, 358, 359, 360, 361, 362, 363, 364, 366, 367, 368, 369, 370,
    371, 372, 373, 374, 375, 377, 378, 379, 380, 381, 382, 383, 384, 385, 387, 388};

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
    if (found != nullptr) return nullptr;
    found = &bitmap;
  }
  if (found == nullptr || found->width != cut.width || found->height != cut.height ||
      found->rgba.size() != std::size_t{cut.width} * cut.height * 4)
    return nullptr;
  return found;
}

std::vector<ArtworkCell> cut_strips(const std::vector<DecodedMenuBitmap>& artwork, std::span<const StripCut> cuts) {
  std::vector<ArtworkCell> cells;
  for (const StripCut& cut : cuts) {
    if (usable_strip(artwork, cut) == nullptr) return {};
  }
  for (const StripCut& cut : cuts) {
    for (std::uint16_t i = 0; i < cut.cells; ++i)
      cells.push_back({cut.bitmap, static_cast<std::uint16_t>(i * cut.cell_width), cut.cell_width, cut.height,
                       cut.width});
  }
  return cells;
}

std::map<std::uint16_t, ui::TextureHandle> register_textures(const ui::UiContext& context,
                                                             std::span<const DecodedMenuBitmap* const> bitmaps,
                                                             std::string_view prefix) {
  std::map<std::uint16_t, ui::TextureHandle> textures;
  for (const DecodedMenuBitmap* bitmap : bitmaps) {
    ui::ColorImage image = ui::color_image_from_rgba({bitmap->width, bitmap->height}, bitmap->rgba);
    textures.insert_or_assign(bitmap->id, ui::load_ui_texture_named(context, fmt::format("{}{}", prefix, bitmap->id),
                                                                    std::move(image), ui::TextureOptions{}));
  }
  return textures;
}

}  // namespace

ArtworkInstallHooks& no_artwork_install_hooks() {
  static ArtworkInstallHooks hooks;
  return hooks;
}

MultiplayerCells cut_multiplayer_cells(const std::vector<DecodedMenuBitmap>* artwork) {
  MultiplayerCells cells;
  if (artwork == nullptr) return cells;
  const std::array<StripCut, 1> small = {{{340, 572, 18, 22, 26}}};
  std::vector<StripCut> row = {{341, 968, 18, 44, 22}};
  for (const std::uint16_t strip : kRowStrips) row.push_back({strip, 572, 18, 44, 13});
  const std::array<StripCut, 2> tall = {{{394, 1320, 36, 44, 30}, {395, 970, 36, 44, 22}}};
  cells.small = cut_strips(*artwork, small);
  cells.row = cut_strips(*artwork, row);
  cells.tall = cut_strips(*artwork, tall);
  return cells;
}

bool pointer_interaction_active(const ui::UiContext& context) {
  return ui::with_input(context, [](ui::InputState& input) {
    if (input.buttons_down != 0) return true;
    return std::ranges::any_of(input.events,
                               [](const ui::InputEvent& e) { return e.kind == ui::EventKind::PointerButton; });
  });
}

bool artwork_stamp_current(const JobContextStamp& stamp, const DataSourceState& state) {
  const bool same_path = (!stamp.folder && !state.data_folder) ||
                         (stamp.folder && state.data_folder && same_folder(*stamp.folder, *state.data_folder));
  return same_path && stamp.folder_revision == state.folder_revision && state.asset_store &&
         state.asset_store == stamp.store;
}

void accept_frontend_artwork(DataSourceState& state, const ui::UiContext& context, FrontendArtworkImported result,
                             ArtworkInstallHooks& hooks) {
  const std::optional<JobContextStamp> stamp = std::exchange(state.menu_art_job, std::nullopt);
  if (!stamp || !result.resources) return;
  if (!artwork_stamp_current(*stamp, state)) {
    state.menu_art_status = std::string(kStaleArtwork);
    return;
  }
  if (pointer_interaction_active(context)) {
    state.pending_artwork = PendingArtwork{std::move(result.resources), std::move(result.status), *stamp};
    state.menu_art_status = std::string(kArtworkWaitsForPointer);
    ui::request_repaint(context);
    return;
  }
  const auto* set = static_cast<const menu_bundle::FrontendResourceSet*>(result.resources.get());
  install_frontend_artwork(state, context, *set, std::move(result.status), hooks);
}

void settle_pending_artwork(DataSourceState& state, const ui::UiContext& context, ArtworkInstallHooks& hooks) {
  if (!state.pending_artwork) return;
  if (!artwork_stamp_current(state.pending_artwork->stamp, state)) {
    state.pending_artwork.reset();
    state.menu_art_status = std::string(kStaleArtwork);
    return;
  }
  if (pointer_interaction_active(context)) {
    ui::request_repaint_after(context, ui::RepaintDelay{0, 50000000});
    return;
  }
  PendingArtwork pending = *std::exchange(state.pending_artwork, std::nullopt);
  const auto* set = static_cast<const menu_bundle::FrontendResourceSet*>(pending.set.get());
  install_frontend_artwork(state, context, *set, std::move(pending.status), hooks);
}

void install_frontend_artwork(DataSourceState& state, const ui::UiContext& context,
                              const menu_bundle::FrontendResourceSet& set, std::string status,
                              ArtworkInstallHooks& hooks) {
  InstalledArtwork& art = state.artwork;
  const bool first = art.menu_textures.empty();

  MultiplayerCells cells = cut_multiplayer_cells(set.multiplayer_artwork ? &*set.multiplayer_artwork : nullptr);
  art.multiplayer_small_cells = std::move(cells.small);
  art.multiplayer_row_cells = std::move(cells.row);
  art.multiplayer_tall_cells = std::move(cells.tall);

  art.cd_titles = set.cd_titles.value_or(std::vector<std::string>{});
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

  std::vector<const DecodedMenuBitmap*> menu;
  for (const DecodedMenuBitmap& bitmap : set.menu_bitmaps) menu.push_back(&bitmap);
  for (const auto* single : {&set.credits_background, &set.statistics_background, &set.mission_failure_background}) {
    if (*single) menu.push_back(&**single);
  }
  if (set.mission_button_faces) {
    for (const DecodedMenuBitmap& face : *set.mission_button_faces) menu.push_back(&face);
  }
  for (const auto* group : {&set.results_artwork, &set.multiplayer_artwork}) {
    if (!*group) continue;
    for (const DecodedMenuBitmap& bitmap : **group) menu.push_back(&bitmap);
  }
  std::vector<const DecodedMenuBitmap*> icons;
  if (set.editor_icons) {
    for (const DecodedMenuBitmap& icon : *set.editor_icons) icons.push_back(&icon);
  }
  std::vector<const DecodedMenuBitmap*> previews;
  if (set.video_previews) {
    for (const DecodedMenuBitmap& preview : *set.video_previews) previews.push_back(&preview);
  }
  // The new maps replace the old ones whole; dropping the old handles releases their textures.
  art.menu_textures = register_textures(context, menu, "original-frontend-menu-");
  art.icon_textures = register_textures(context, icons, "original-frontend-icon-");
  art.video_preview_textures = register_textures(context, previews, "original-video-preview-");

  state.menu_art_status = std::move(status);
  if (first) hooks.first_installation(state);
}

void clear_frontend_artwork(DataSourceState& state) {
  state.artwork = InstalledArtwork{};
  state.pending_artwork.reset();
}

}  // namespace zk::data_source
