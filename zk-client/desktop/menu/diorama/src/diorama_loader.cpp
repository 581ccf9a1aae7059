// The diorama loader's body and its channel.
#include "zk/diorama/diorama_loader.h"

#include <fmt/format.h>

#include <algorithm>
#include <utility>

#include "zk/assets/asset_stream.h"
#include "zk/menu_art_frontend/menu_pictures.h"

namespace zk::diorama {

namespace {

// A theme sprite frame as the packer reads it: the frame's top-left corner relative to the hotspot.
[[nodiscard]] menu_art_frontend::SpriteFrames dl_frames_of(const theme::ThemeSprite& sprite) {
  // The negated hotspot becomes each frame's offset, so all frames share one origin. A 2 x 3
  // picture with its hotspot at (3, 0) gets offset (-3, 0) and spans x from -3 to -1.
  menu_art_frontend::SpriteFrames frames;
  frames.flags = sprite.flags;
  frames.frames.reserve(sprite.frames.size());
  for (const theme::ThemeSpriteFrame& frame : sprite.frames) {
    frames.frames.push_back(menu_art_frontend::SpriteFrame{
        frame.picture.rgba, -frame.hotspot_x, -frame.hotspot_y, frame.picture.width, frame.picture.height});
  }
  return frames;
}

// Moves one optional sprite into its sheet slot. An absent sprite leaves the slot empty without a
// warning; a failed pack also leaves it empty but adds "entry: message", so one bad sprite doesn't
// fail the theme.
void dl_pack_into(std::optional<theme::ThemeSprite>& sprite, std::string_view entry,
                  std::optional<menu_sprites::MenuSpriteAtlas>& into, std::vector<std::string>& warnings) {
  if (!sprite) return;
  auto sheet = pack_theme_sprite(*sprite);
  // The sheet is built by now, so the source frames are released before the next sprite is packed.
  sprite.reset();
  if (!sheet) {
    warnings.push_back(fmt::format("{}: {}", entry, sheet.error().message()));
    return;
  }
  into = *std::move(sheet);
}

}  // namespace

std::expected<menu_sprites::MenuSpriteAtlas, base::TextError> pack_theme_sprite(
    const theme::ThemeSprite& sprite) {
  return menu_sprites::pack_sprite_atlas(dl_frames_of(sprite));
}

// Takes the theme by value so that pictures can be moved out instead of copied.
SceneThemeAssets scene_theme_assets(theme::SceneTheme theme) {
  SceneThemeAssets assets;
  assets.name = std::move(theme.slug);
  assets.soil = std::move(theme.soil);
  assets.grass = std::move(theme.grass);
  assets.sky = std::move(theme.gradient);
  assets.water_fill = std::move(theme.water_fill);
  // The warnings must move over before the packing starts: `dl_pack_into` appends to this list,
  // and a later assignment would discard what it added.
  assets.warnings = std::move(theme.warnings);
  dl_pack_into(theme.back, "back.spr", assets.background, assets.warnings);
  dl_pack_into(theme.debris, "debris.spr", assets.debris, assets.warnings);
  dl_pack_into(theme.water_layer, "layer\\layer.spr", assets.waves, assets.warnings);
  assets.objects.reserve(theme.objects.size());
  // Object pictures stay unpacked and keep the theme's order.
  for (theme::ThemeObject& object : theme.objects) assets.objects.push_back(std::move(object.picture));
  return assets;
}

std::expected<SceneThemeAssets, base::TextError> load_scene_theme_assets(
    const assets::AssetStore& store, std::string_view level, std::string_view water,
    const theme::MenuArtDecoders& decoders) {
  auto theme = theme::load_scene_theme(store, level, water, decoders);
  if (!theme) return std::unexpected(std::move(theme).error());
  SceneThemeAssets assets = scene_theme_assets(*std::move(theme));
  // Replaces the slug set by `scene_theme_assets` with the folder name that was asked for.
  assets.name = std::string(level);
  return assets;
}

void DioramaChannel::send(DioramaLoad load) {
  const std::lock_guard guard(lock_);
  // The first answer wins. A second one, or one sent after `close`, is dropped.
  if (sent_ || closed_) return;
  sent_ = true;
  // `sent_` is already set here, so `finished` turns true even when the receiver is gone and the
  // answer is discarded.
  if (!receiver_gone_) load_ = std::move(load);
}

void DioramaChannel::close() {
  const std::lock_guard guard(lock_);
  // A waiting answer is left in place and can still be received after the close.
  closed_ = true;
}

std::optional<DioramaLoad> DioramaChannel::try_receive() {
  const std::lock_guard guard(lock_);
  std::optional<DioramaLoad> load = std::move(load_);
  // Moving from an optional leaves it engaged, so without the reset a second call would hand out
  // an emptied answer.
  load_.reset();
  return load;
}

bool DioramaChannel::finished() const {
  const std::lock_guard guard(lock_);
  return sent_ || closed_;
}

bool DioramaChannel::closed_empty() const {
  const std::lock_guard guard(lock_);
  // Also true once the answer has been taken from a closed channel.
  return closed_ && !load_;
}

void DioramaChannel::drop_receiver() {
  const std::lock_guard guard(lock_);
  // The flag and the reset share one lock, so no answer can slip in between and stay stored.
  receiver_gone_ = true;
  load_.reset();
}

bool DioramaChannel::receiver_gone() const {
  const std::lock_guard guard(lock_);
  return receiver_gone_;
}

void run_diorama_loader(DioramaLoadJob job, const theme::MenuArtDecoders& decoders) {
  DioramaLoad answer;
  // The request's name and generation are filled in first, so failure answers carry them too.
  answer.theme_name = std::move(job.theme_name);
  answer.generation = job.generation;
  bool catalogue_ready = job.catalogue != nullptr;
  if (!catalogue_ready && job.store) {
    auto catalogue = menu_sprites::load_menu_sprite_catalogue(*job.store, assets::read_asset_file);
    if (catalogue) {
      answer.new_catalogue = std::make_shared<const menu_sprites::MenuSpriteCatalogue>(*std::move(catalogue));
      catalogue_ready = true;
    } else {
      // `catalogue_ready` stays false here, which skips the theme load below and keeps this
      // message as the answer.
      answer.theme = std::move(catalogue).error().message();
    }
  }
  // Tested before `catalogue_ready` because a job may bring a catalogue without a store, and the
  // theme load dereferences the store.
  if (!job.store) {
    answer.theme = std::string("no game-data folder is open");
  } else if (catalogue_ready) {
    // If this load fails, a catalogue read above still travels with the answer.
    auto theme = load_scene_theme_assets(*job.store, job.level_folder, job.water_folder, decoders);
    if (theme)
      answer.theme = *std::move(theme);
    else
      answer.theme = std::move(theme).error().message();
  }
  if (job.sender) {
    // Send must come before close, since a closed channel ignores answers.
    job.sender->send(std::move(answer));
    job.sender->close();
  }
  // The store and the catalogue handles go with the job.
}

void run_diorama_loader(DioramaLoadJob job) {
  // Built once on first use, which C++ makes thread-safe, and then shared by every loader thread.
  static const menu_art_frontend::MenuArtSceneDecoders decoders;
  run_diorama_loader(std::move(job), decoders);
}

}  // namespace zk::diorama
