// The menu-art worker's reading and conversion, the channel it answers through, the uploads on the
// UI thread and the per-frame follow-up of the opened folder.
#include "zk/menu/menu_art.h"

#include <fmt/format.h>

#include <utility>

#include "zk/assets/asset_error.h"
#include "zk/assets/asset_stream.h"
#include "zk/formats/dir_archive.h"
#include "zk/formats/img.h"
#include "zk/menu/bitmap_title.h"
#include "zk/menu/menu_paint.h"
#include "zk/platform/thread.h"
#include "zk/ui/context.h"
#include "zk/ui/ui.h"

namespace zk::menu {
namespace {

constexpr std::string_view kFrontendFile = "frontend.exe";
constexpr std::string_view kSpriteArchive = "Data/Gfx/Gfx.dir";
// Linear filtering both ways, clamped at the edges.
constexpr ui::TextureOptions kArtSampling{1, 1, 0};

}  // namespace

// The first bundle is kept and later ones are ignored; after drop_receiver the bundle is
// discarded. The channel ends up closed in every case.
void MenuArtChannel::send(MenuArtBundle bundle) {
  const std::lock_guard guard(lock_);
  if (!receiver_gone_ && !bundle_) bundle_ = std::move(bundle);
  closed_ = true;
}

// Ends the pass without a bundle, for a worker that never started.
void MenuArtChannel::close() {
  const std::lock_guard guard(lock_);
  closed_ = true;
}

std::optional<MenuArtBundle> MenuArtChannel::try_receive() {
  const std::lock_guard guard(lock_);
  std::optional<MenuArtBundle> taken = std::move(bundle_);
  // A moved-from optional still counts as holding a value, so without the reset the next call
  // would return an emptied bundle.
  bundle_.reset();
  return taken;
}

bool MenuArtChannel::closed() const {
  const std::lock_guard guard(lock_);
  return closed_;
}

// Frees a bundle that is already waiting and makes a later send discard its own, so a worker that
// outlives its pass leaves nothing behind.
void MenuArtChannel::drop_receiver() {
  const std::lock_guard guard(lock_);
  receiver_gone_ = true;
  bundle_.reset();
}

// The map key is the plain name that paint_menu_art looks up; the "menu-" prefix goes only into
// the texture's own name. The entry holds the handle with the id, so the texture lasts as long as
// the entry.
void register_menu_art_texture(MenuArtTextures& map, const ui::UiContext& context, std::string_view name,
                               const MenuArtImage& image) {
  ui::ColorImage colours = ui::color_image_from_rgba({image.width, image.height}, image.pixels);
  auto handle = std::make_shared<const ui::TextureHandle>(
      ui::load_ui_texture(context, fmt::format("menu-{}", name), std::move(colours), kArtSampling));
  MenuArtTexture entry{handle->id(), handle,
                       ui::Vec2{static_cast<float>(image.width), static_cast<float>(image.height)}};
  // Replacing the entry releases the older handle.
  map.insert_or_assign(std::string(name), std::move(entry));
}

// Accepts only a record with eight bits per pixel, its own palette and no trailing bytes, and
// turns it into RGBA. Any bad row or colour index rejects the whole icon.
std::optional<MenuArtImage> convert_weapon_icon(std::span<const std::uint8_t> entry) {
  if (entry.size() > kMaxWeaponIconBytes) return std::nullopt;
  const auto parsed = formats::parse_img_record(entry);
  if (!parsed || !parsed->trailing.empty()) return std::nullopt;
  const formats::ImgRecord& record = parsed->record;
  if (!record.eight_bits || !record.palette) return std::nullopt;
  // Three bytes make one colour, so a 30-byte palette holds 10.
  const std::size_t colours = record.palette->size() / 3;
  MenuArtImage image;
  image.width = record.width;
  image.height = record.height;
  image.pixels.reserve(std::size_t{record.width} * record.height * 4);
  for (std::size_t y = 0; y < record.height; ++y) {
    const std::optional<base::Bytes> row = formats::img_row_bytes(record, y);
    // A row may be longer than the picture is wide; the extra bytes are ignored.
    if (!row || row->size() < record.width) return std::nullopt;
    for (std::size_t x = 0; x < record.width; ++x) {
      const std::uint8_t v = (*row)[x];
      if (v == 0) {
        image.pixels.insert(image.pixels.end(), {0, 0, 0, 0});
        continue;
      }
      if (v > colours) return std::nullopt;
      // Value 0 was handled above as transparent, so colours count from 1: value 5 reads palette
      // bytes 12, 13 and 14, and with 10 colours the highest valid value is 10.
      const std::size_t at = (std::size_t{v} - 1) * 3;
      image.pixels.insert(image.pixels.end(),
                          {(*record.palette)[at], (*record.palette)[at + 1], (*record.palette)[at + 2], 255});
    }
  }
  if (image.pixels.size() != std::size_t{image.width} * image.height * 4) return std::nullopt;
  return image;
}

// An icon that is absent or can't be converted is simply left out, and the rest still load.
MenuArtPictures load_weapon_icons(const formats::DirArchive& archive) {
  MenuArtPictures icons;
  for (const WeaponIconRow& row : kWeaponIcons) {
    const formats::DirEntry* entry =
        formats::find_dir_entry(archive, fmt::format("data\\icons\\hi\\{}.img", row.stem));
    if (entry == nullptr) continue;
    if (std::optional<MenuArtImage> icon = convert_weapon_icon(entry->payload))
      icons.emplace(std::string(row.key), *std::move(icon));
  }
  return icons;
}

// Runs on the worker thread and touches no UI state; everything it makes leaves through the
// channel. The pictures and the sprite archive are read independently, so a failure in one doesn't
// cost the other. A bundle is sent even when both fail, which lets the UI thread finish the pass.
void menu_art_worker(const std::shared_ptr<const assets::AssetStore>& store,
                     const FrontendMenuArtImport& import, MenuArtChannel& sender) {
  MenuArtBundle bundle;
  if (auto frontend = assets::read_asset_file(*store, kFrontendFile); !frontend) {
    bundle.pictures = assets::display_asset_error(frontend.error());
  } else if (!import) {
    // Having no importer counts as an empty set of pictures, not as a failure, so no message is
    // reported.
    bundle.pictures = MenuArtPictures{};
  } else if (auto pictures = import(frontend->bytes); pictures) {
    bundle.pictures = *std::move(pictures);
  } else {
    bundle.pictures = std::move(pictures.error());
  }
  if (auto archive_file = assets::read_asset_file(*store, kSpriteArchive)) {
    if (auto archive = formats::parse_dir_archive(archive_file->bytes)) {
      bundle.weapon_icons = load_weapon_icons(*archive);
      bundle.title_font = build_title_glyph_atlas(*archive);
    }
  }
  sender.send(std::move(bundle));
}

// The result says only whether the thread started. The body runs detached, after this call may
// have returned, so it must own everything it uses.
MenuArtStarter detached_menu_art_starter() {
  return [](std::function<void()> body) {
    return platform::start_detached_thread(kMenuArtThreadName, std::move(body)).has_value();
  };
}

// Uploads textures through the UI context, so it belongs on the UI thread. A failed import records
// its message, and the weapon icons and title face are still applied.
void apply_menu_art_bundle(MenuArtState& state, const ui::UiContext& context, MenuArtBundle bundle) {
  if (std::string* failure = std::get_if<std::string>(&bundle.pictures)) {
    state.import_failure = std::move(*failure);
  } else {
    for (const auto& [name, image] : std::get<MenuArtPictures>(bundle.pictures))
      register_menu_art_texture(state.textures, context, name, image);
  }
  // The prefix keeps icon keys apart from picture names in the shared map; an icon with key "x" is
  // stored as "weapon-x" and its texture is named "menu-weapon-x".
  for (const auto& [key, image] : bundle.weapon_icons)
    register_menu_art_texture(state.textures, context, fmt::format("weapon-{}", key), image);
  // Cleared first, so a bundle without a title font leaves no face from earlier art.
  state.title_face.reset();
  if (bundle.title_font) state.title_face = install_bitmap_title_face(context, *std::move(bundle.title_font));
}

// Meant to be called every frame: it starts a pass when the store pointer changes and otherwise
// polls the one in progress. A null store clears the art and starts nothing, so finished stays
// false.
void update_menu_art(MenuArtState& state, const ui::UiContext& context,
                     const std::shared_ptr<const assets::AssetStore>& store,
                     const FrontendMenuArtImport& import, const MenuArtStarter& starter) {
  if (store != state.built_from) {
    state.textures.clear();
    state.title_face.reset();
    state.import_failure.reset();
    state.finished = false;
    // The old worker can't be stopped, so its channel is told to discard the result; art from the
    // previous store then can't reach the new state.
    if (state.receiver) state.receiver->drop_receiver();
    state.receiver.reset();
    // Recorded before the start is attempted, so a worker that fails to start isn't retried on
    // every frame.
    state.built_from = store;
    if (store) {
      auto channel = std::make_shared<MenuArtChannel>();
      state.receiver = channel;
      // Store, importer and channel are captured by value, because the worker can outlive this
      // call and its reference parameters.
      const bool started =
          starter && starter([store, import, channel] { menu_art_worker(store, import, *channel); });
      // A worker that cannot start closes the channel at once: the pass ends without art.
      if (!started) channel->close();
    }
  }
  // No pass is in progress, either because there is no store or because its result has been taken.
  if (!state.receiver) return;
  if (std::optional<MenuArtBundle> bundle = state.receiver->try_receive()) {
    state.receiver.reset();
    state.finished = true;
    apply_menu_art_bundle(state, context, *std::move(bundle));
  } else if (state.receiver->closed()) {
    state.receiver.reset();
    state.finished = true;
  }
}

// Returns false when there is no art or the name is unknown, having painted nothing, so the caller
// can draw something else in its place.
bool paint_menu_art(MenuFrame& frame, std::string_view name, const ui::Rect& rect, float angle,
                    ui::Color32 tint) {
  if (frame.art == nullptr) return false;
  const auto found = frame.art->find(name);
  if (found == frame.art->end()) return false;
  const MenuArtTexture& art = found->second;
  paint_rotated_image(frame.ui.painter(), art.texture, rect, ui::Rect{{0.0F, 0.0F}, {1.0F, 1.0F}}, angle,
                      tint);
  return true;
}

}  // namespace zk::menu
