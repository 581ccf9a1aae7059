// Test doubles of the frame renderer and the scene atlas packer that the atlas shares with the
// sprite previews, and the match data fixture loaded as match resources with the real palette
// prefix, shared by the atlas tests and the atlas benchmark's checks.
#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "zk/assets/asset_store.h"
#include "zk/formats/owned_dir_archive.h"
#include "zk/formats/spr_decode.h"
#include "zk/preparation_reads/preparation_reads.h"
#include "zk/presentation/atlas_palette.h"
#include "zk/presentation/palette_prefix.h"
#include "zk/resources/match_resources.h"
#include "zk/resources/sprite_groups.h"
#include "zk/testkit/font_writer.h"
#include "zk/testkit/game_folder.h"
#include "zk/testkit/spr_writer.h"

namespace zk::presentation::test {

// Renders the selected frame through the sprite's own palette (stored index 0 transparent).
class PreviewRendererDouble final : public AtlasFrameServices {
 public:
  // Decodes from the raw bytes on each call and keeps nothing between calls, so the result depends
  // only on the arguments. The first step that fails ends the call, and its message is passed on
  // unchanged as a TextError.
  [[nodiscard]] std::expected<RenderedSpriteFrame, base::TextError> render_sprite_frame_preview(
      base::Bytes bytes, formats::SprProfile profile, std::int32_t phase) const override {
    auto envelope = formats::read_spr_envelope_for_profile(bytes, profile);
    if (!envelope) return std::unexpected(base::TextError(envelope.error().message()));
    auto metadata = formats::parse_spr_metadata(*envelope, profile);
    if (!metadata) return std::unexpected(base::TextError(metadata.error().message()));
    // Maps palette entry i to pixel value i + 1, which keeps 0 free for transparent pixels. The
    // values fit in a byte for palettes of up to 255 entries.
    std::vector<std::uint8_t> identity(envelope->palette_count);
    for (std::size_t i = 0; i < identity.size(); ++i) identity[i] = static_cast<std::uint8_t>(i + 1);
    auto cache = formats::new_spr_frame_cache(*metadata, identity);
    if (!cache) return std::unexpected(base::TextError(cache.error().message()));
    auto frame = formats::decode_spr_phase_frame(*cache, phase);
    if (!frame) return std::unexpected(base::TextError(frame.error().message()));
    RenderedSpriteFrame out;
    out.width = static_cast<std::uint16_t>(frame->selection.width);
    out.height = static_cast<std::uint16_t>(frame->selection.height);
    // The whole selection is handed on, hotspot and frame number included, because the atlas
    // checks compare it with the geometry placed on the page.
    out.geometry = frame->selection;
    // Starting from zeros makes each pixel transparent black until it is written.
    out.rgba.assign(frame->pixels.size() * 4, 0);
    for (std::size_t i = 0; i < frame->pixels.size(); ++i) {
      const std::uint8_t v = frame->pixels[i];
      // Must come before the colour lookup: for 0 the unsigned v - 1u would wrap to a huge offset.
      if (v == 0) continue;
      // Undoes the shift by one of the table above. Pixel value 5 is palette entry 4, the three
      // bytes from offset 12.
      const base::Bytes c = envelope->palette.subspan(3u * (v - 1u), 3);
      out.rgba[4 * i] = c[0];
      out.rgba[4 * i + 1] = c[1];
      out.rgba[4 * i + 2] = c[2];
      out.rgba[4 * i + 3] = 255;
    }
    return out;
  }

  // Frames side by side in one row, each with a one-pixel margin.
  [[nodiscard]] std::expected<SceneAtlas, base::TextError> build_scene_atlas(
      std::span<const AtlasFrameInput> frames) const override {
    // The upper bound is the page size itself, so a caller with more frames has to split them into
    // pages first.
    if (frames.empty() || frames.size() > kAtlasFramesPerPage) {
      return std::unexpected(base::TextError("Scene atlas needs between one and eighteen decoded frames."));
    }
    SceneAtlas atlas;
    // The 1 is the left margin, and each frame then adds its width and the margin on its right.
    // Two frames of 4 by 1 pixels give a width of 1 + 5 + 5 = 11 and a height of 1 + 2 = 3.
    std::uint64_t width = 1;
    std::uint64_t height = 0;
    for (const AtlasFrameInput& f : frames) {
      width += f.width + 1u;
      height = std::max<std::uint64_t>(height, f.height + 2u);
    }
    // The sizes are summed in 64 bits and narrowed here, while the buffer uses the full sums. The
    // row must therefore stay below 65536 pixels for the stored size to match the bytes.
    atlas.width = static_cast<std::uint16_t>(width);
    atlas.height = static_cast<std::uint16_t>(height);
    atlas.rgba.assign(width * height * 4, 0);
    std::uint64_t x = 1;
    // This needs a second pass because the offset of a row depends on the full page width, known
    // only after the first.
    for (const AtlasFrameInput& f : frames) {
      for (std::uint64_t row = 0; row < f.height; ++row) {
        // Row 0 of a frame goes to page row 1, below the top margin. In the 11 pixel wide example
        // the second frame has x = 6, so it starts at pixel 11 + 6 = 17, byte 68.
        std::copy_n(f.rgba.begin() + static_cast<std::ptrdiff_t>(row * f.width * 4), f.width * 4,
                    atlas.rgba.begin() + static_cast<std::ptrdiff_t>(((row + 1) * width + x) * 4));
      }
      // Frames are placed in input order, so slot i on the page is input frame i; the atlas relies
      // on this to find a step by its number.
      atlas.frames.push_back({static_cast<std::uint16_t>(x), 1, f.width, f.height, f.geometry});
      x += f.width + 1u;
    }
    return atlas;
  }
};

// Carries no data; it only gives the loader a part object where the atlas tests need no content.
struct PlainPart final : resources::ResourcePart {};

// The parts of later subsystems as plain parts, except the scene palette, which is the real prefix.
class PrefixParts final : public resources::MatchResourceParts {
 public:
  resources::ResourcePartOutcome load_theme_object_images(preparation_reads::AssetFileReader&,
                                                          const terrain::LandscapeTerrain&,
                                                          resources::MatchArchiveCache&) override {
    return plain();
  }
  std::expected<resources::ClusterLandscapeParts, base::TextError> cluster_landscape_of(
      const resources::ResourcePart&) override {
    // The one part here that answers with an error instead of a plain part.
    return std::unexpected(base::TextError("no cluster landscape"));
  }
  resources::ResourcePartOutcome load_team_fonts(const formats::OwnedDirArchive&) override { return plain(); }
  resources::ResourcePartOutcome load_match_hud_resources(const formats::OwnedDirArchive&) override {
    return plain();
  }
  resources::ResourcePartOutcome walking_scene(const terrain::LandscapeTerrain&, base::Bytes,
                                               const resources::MatchSourceIdentity&) override {
    return plain();
  }
  resources::ResourcePartOutcome read_original_captions(preparation_reads::AssetFileReader&) override {
    return plain();
  }
  resources::ResourcePartOutcome prepare_scene_palette(const formats::OwnedDirArchive& sprites,
                                                       const formats::OwnedDirArchive& level,
                                                       const formats::OwnedDirArchive& water,
                                                       const terrain::LandscapeTerrain&) override {
    // The palette is built from the three archives alone; the terrain argument is left unused.
    return scene_palette_part(sprites, level, water);
  }

 private:
  static resources::ResourcePartOutcome plain() { return std::make_shared<const PlainPart>(); }
};

// The fixture with the fonts and interface sprites the palette prefix reads.
inline testkit::MatchDataFixture atlas_fixture() {
  testkit::MatchDataFixture fixture = testkit::match_data_fixture();
  // The font list comes from the palette prefix itself, so the fixture follows it when the prefix
  // reads other fonts.
  testkit::add_palette_prefix_files(fixture, palette_prefix_fonts());
  testkit::use_colourless_water_sprites(fixture);
  return fixture;
}

// The fixture folder written and loaded as match resources, with the real palette prefix.
inline std::expected<resources::MatchResources, base::TextError> load_atlas_fixture_resources() {
  // The folder, the readers and the parts are all locals. The returned resources outlive them, so
  // they must not refer back to any of these.
  testkit::GameFolder folder;
  // The files have to be written before the index is built, because the index is taken from what
  // the folder holds at that moment.
  folder.add_match_data(atlas_fixture());
  auto store = assets::build_asset_index(folder.root(), assets::standard_asset_source_limits());
  if (!store) return std::unexpected(base::TextError(store.error().message()));
  // The file reader shares ownership of the store, which is moved out of the result only after the
  // error check above.
  auto disk = std::make_shared<preparation_reads::StoreFileReader>(
      std::make_shared<const assets::AssetStore>(*std::move(store)));
  preparation_reads::PreparationReads reads(disk);
  resources::PreparationResourceReader reader(reads);
  PrefixParts parts;
  return resources::load_match_resources(
      reader,
      resources::MatchResourceRequest{std::string(testkit::kMatchLandscape),
                                      std::string(testkit::kMatchSpriteArchive)},
      std::nullopt, false, parts);
}

}  // namespace zk::presentation::test
