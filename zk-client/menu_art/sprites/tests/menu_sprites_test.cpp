// The menu sprite catalogue: loading both tables from an archive with problems per sprite, the
// atlas packing examples (cell widths, columns, the size refusals), and painting frames as quads.
#include "zk/menu_sprites/menu_sprites.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zk/assets/asset_store.h"
#include "zk/formats/dir_archive.h"
#include "zk/testkit/dir_writer.h"
#include "zk/testkit/game_folder.h"
#include "zk/testkit/spr_writer.h"

namespace zk::menu_sprites {
namespace {

using menu_art_frontend::SpriteDecodeMode;
using menu_art_frontend::SpriteFrame;
using menu_art_frontend::SpriteFrames;

// A drawable frame, opaque white.
SpriteFrame frame_at(std::int32_t x, std::int32_t y, std::uint32_t width, std::uint32_t height) {
  // Holds exactly width × height × 4 bytes, the least the packer accepts. The alpha of 255 lets a
  // test tell copied pixels from the atlas's cleared ones.
  return SpriteFrame{std::vector<std::uint8_t>(std::size_t{width} * height * 4, 255), x, y, width, height};
}

// Builds a fresh index on each call, so files added to the folder between two calls are seen by
// the second. An index failure is turned into the same error type as a load failure.
std::expected<MenuSpriteCatalogue, base::TextError> load(testkit::GameFolder& folder,
                                                         std::uint32_t max_side = kMaxMenuAtlasSide) {
  auto store = assets::build_asset_index(folder.root(), assets::standard_asset_source_limits());
  if (!store) return std::unexpected(base::TextError(store.error().message()));
  return load_menu_sprite_catalogue(*store, assets::read_asset_file, max_side);
}

// Two frames in 6-pixel cells, giving an atlas 12 pixels wide; the flags word 0x0002 is what makes
// alternate true. The size limits used by the tests below depend on that width.
std::vector<std::uint8_t> walk_sprite() {
  const std::vector<testkit::SprFrameImage> frames = {testkit::sample_spr_frame(6, 4, 5, 1),
                                                      testkit::sample_spr_frame(6, 4, 5, 2)};
  return testkit::write_spr(
      testkit::packed_spr_spec(formats::SprProfile::Packed80, 12, 8, 0x0002, frames, 1));
}

// The one unrelated entry keeps the archive parseable, so the load succeeds and each of the 16
// creature and 5 effect lookups fails on its own.
TEST(MenuSpriteCatalogue, AnArchiveWithoutTheSpritesListsTwentyOneProblems) {
  testkit::GameFolder folder;
  testkit::DirWriter archive;
  archive.add("data\\spr\\other.spr", "x");
  folder.add_file(kMenuSpriteArchivePath, archive.bytes());
  const auto catalogue = load(folder);
  ASSERT_TRUE(catalogue.has_value()) << catalogue.error().message();
  EXPECT_TRUE(catalogue->creatures.empty());
  EXPECT_TRUE(catalogue->effects.empty());
  ASSERT_EQ(catalogue->problems.size(), 21U);
  // The first creature and the last effect at the two ends show that the problems follow table
  // order, creatures first.
  EXPECT_EQ(catalogue->problems.front(), "data\\spr\\wbrth1.spr not found");
  EXPECT_EQ(catalogue->problems.back(), "data\\spr\\cloudm.spr not found");
}

TEST(MenuSpriteCatalogue, LoadedSpritesAreKeyedByAnimation) {
  testkit::GameFolder folder;
  auto empty = testkit::packed_spr_spec(formats::SprProfile::Packed80, 8, 8, 0,
                                        std::vector{testkit::sample_spr_frame(4, 4, 3, 1)}, 1);
  // Equal left and right edges make the only frame zero pixels wide: the bytes still decode, and
  // it is the packer that refuses them.
  empty.frames[0].x1 = empty.frames[0].x0;
  testkit::DirWriter archive;
  archive.add("data\\spr\\wwalk.spr", walk_sprite())
      .add("data\\spr\\circle50.spr", walk_sprite())
      .add("data\\spr\\wjump.spr", testkit::write_spr(empty))
      .add("data\\spr\\wland1.spr", "broken");
  folder.add_file(kMenuSpriteArchivePath, archive.bytes());
  const auto catalogue = load(folder);
  ASSERT_TRUE(catalogue.has_value()) << catalogue.error().message();
  // Only "walk" arrives here although circle50 holds the same bytes, because the table a file is
  // listed in decides which map it goes to.
  ASSERT_EQ(catalogue->creatures.size(), 1U);
  const MenuSpriteAtlas& walk = catalogue->creatures.at("walk");
  EXPECT_EQ(walk.frames.size(), 2U);
  EXPECT_TRUE(walk.alternate);
  EXPECT_EQ(catalogue->effects.count("explosion-50"), 1U);
  // Of 21 sprites two load. The other 19 are 17 missing entries, the empty wjump and the
  // undecodable wland1.
  ASSERT_EQ(catalogue->problems.size(), 19U);
  // These two lines come from different stages, the packer and the decoder, and both carry the
  // entry name in front.
  EXPECT_NE(std::find(catalogue->problems.begin(), catalogue->problems.end(),
                      "data\\spr\\wjump.spr: no drawable frames"),
            catalogue->problems.end());
  EXPECT_NE(std::find(catalogue->problems.begin(), catalogue->problems.end(),
                      "data\\spr\\wland1.spr: not a supported packed SPR profile"),
            catalogue->problems.end());
}

// The atlas is 12 pixels wide, so a limit of 16 admits it and a limit of 8 does not.
TEST(MenuSpriteCatalogue, TheDisplaysLargestTextureSideBoundsTheAtlases) {
  testkit::GameFolder folder;
  testkit::DirWriter archive;
  archive.add("data\\spr\\wwalk.spr", walk_sprite());  // two 6-pixel cells side by side
  folder.add_file(kMenuSpriteArchivePath, archive.bytes());
  const auto roomy = load(folder, 16);
  ASSERT_TRUE(roomy.has_value());
  EXPECT_EQ(roomy->creatures.count("walk"), 1U);
  const auto tight = load(folder, 8);
  // A sprite over the limit is only a problem line; the load itself still succeeds.
  ASSERT_TRUE(tight.has_value());
  EXPECT_TRUE(tight->creatures.empty());
  EXPECT_NE(std::find(tight->problems.begin(), tight->problems.end(), "data\\spr\\wwalk.spr: atlas size"),
            tight->problems.end());
}

// Covers both ways the whole load can fail: first there is no archive in the folder, then there is
// one that does not parse.
TEST(MenuSpriteCatalogue, AnUnreadableArchiveFailsTheLoad) {
  testkit::GameFolder folder;
  folder.add_file("Data/readme.txt", "x");
  EXPECT_FALSE(load(folder).has_value());
  folder.add_file(kMenuSpriteArchivePath, "not an archive");
  const auto junk = load(folder);
  ASSERT_FALSE(junk.has_value());
  // Only the prefix is compared, since the rest of the text belongs to the archive parser.
  EXPECT_TRUE(junk.error().message().starts_with("Gfx.dir: ")) << junk.error().message();
}

// Compares the one-call path with decoding and packing by hand; both must give the same pixels and
// sizes. The second half checks which text each kind of failure carries.
TEST(MenuSpriteAtlas, DecodingPacksTheFramesOfTheBytes) {
  const std::vector<std::uint8_t> bytes = walk_sprite();
  const auto frames = menu_art_frontend::decode_theme_sprite_frames(bytes, SpriteDecodeMode::Packed);
  ASSERT_TRUE(frames.has_value()) << frames.error().message();
  const auto packed = pack_sprite_atlas(*frames);
  const auto atlas = decode_sprite_atlas(bytes, SpriteDecodeMode::Packed);
  ASSERT_TRUE(atlas.has_value()) << atlas.error().message();
  ASSERT_TRUE(packed.has_value());
  EXPECT_EQ(atlas->pixels, packed->pixels);
  EXPECT_EQ(atlas->frames.size(), 2U);
  EXPECT_EQ(atlas->atlas_width, packed->atlas_width);
  EXPECT_EQ(atlas->atlas_height, packed->atlas_height);
  EXPECT_TRUE(atlas->alternate);

  // The texts are the decoder's and the packer's own; only the archive wrapper names the entry.
  auto empty = testkit::packed_spr_spec(formats::SprProfile::Packed80, 8, 8, 0,
                                        std::vector{testkit::sample_spr_frame(4, 4, 3, 1)}, 1);
  empty.frames[0].x1 = empty.frames[0].x0;
  const std::vector<std::uint8_t> broken = {'b', 'r', 'o', 'k', 'e', 'n'};
  struct Case {
    std::vector<std::uint8_t> bytes;
    SpriteDecodeMode mode;
    std::uint32_t max_side;
    std::string text;
  };
  // The same broken bytes give a different text in each mode. The last case uses good bytes with a
  // limit of 4, below the 12-pixel atlas width, so the refusal comes from the packer.
  const std::vector<Case> cases = {
      {broken, SpriteDecodeMode::Packed, kMaxMenuAtlasSide, "not a supported packed SPR profile"},
      {broken, SpriteDecodeMode::Unpacked, kMaxMenuAtlasSide, "not a supported unpacked SPR profile"},
      {testkit::write_spr(empty), SpriteDecodeMode::Packed, kMaxMenuAtlasSide, "no drawable frames"},
      {bytes, SpriteDecodeMode::Packed, 4, "atlas size"},
  };
  for (const Case& c : cases) {
    const auto refused = decode_sprite_atlas(c.bytes, c.mode, c.max_side);
    ASSERT_FALSE(refused.has_value()) << c.text;
    EXPECT_EQ(refused.error().message(), c.text);
  }
  testkit::DirWriter archive;
  archive.add("data\\spr\\wjump.spr", testkit::write_spr(empty));
  // Held in a variable so that the bytes live as long as the archive parsed from them.
  const std::vector<std::uint8_t> archive_bytes = archive.bytes();
  const auto parsed = formats::parse_dir_archive(archive_bytes);
  ASSERT_TRUE(parsed.has_value());
  // The sprite that gave the bare text above now has its entry name in front.
  EXPECT_EQ(
      load_archive_sprite_atlas(*parsed, "data\\spr\\wjump.spr", SpriteDecodeMode::Packed).error().message(),
      "data\\spr\\wjump.spr: no drawable frames");
}

// The drawable frames span x from -4 to 10 and y from 0 to 2, so the cell is 14 x 2. The empty
// frame at (50, 50) does not stretch it but still takes the third column, which makes the atlas 3
// × 14 = 42 wide.
TEST(MenuSpriteAtlas, CellsSpanTheDrawableFrames) {
  const SpriteFrames sprite{
      {frame_at(-4, 0, 10, 2), frame_at(2, 1, 8, 1), SpriteFrame{{}, 50, 50, 0, 0}}, 8, 6, 0};
  const auto atlas = pack_sprite_atlas(sprite);
  ASSERT_TRUE(atlas.has_value()) << atlas.error().message();
  EXPECT_EQ(atlas->cell_width, 14U);
  EXPECT_EQ(atlas->cell_height, 2U);
  EXPECT_EQ(atlas->columns, 3U);
  EXPECT_EQ(atlas->atlas_width, 42U);
  EXPECT_EQ(atlas->atlas_height, 2U);
  EXPECT_EQ(atlas->pixels.size(), 42U * 2 * 4);
  EXPECT_EQ(atlas->frames[0], (FrameBox{0, 0, 10, 2}));
  EXPECT_EQ(atlas->frames[1], (FrameBox{6, 1, 8, 1}));
  // An empty frame keeps its offset from the box's corner, 50 - (-4) = 54 and 50 - 0 = 50, even
  // though that lies outside the cell. Nothing is copied for it.
  EXPECT_EQ(atlas->frames[2], (FrameBox{54, 50, 0, 0}));
  EXPECT_EQ(atlas->anchor_x, 8);  // 8 / 2 - (-4)
  EXPECT_EQ(atlas->anchor_y, 3);
  EXPECT_FALSE(atlas->alternate);
  // Frame 1 is copied into the first cell's neighbour at its offset; the pixel left of it is clear.
  const std::size_t at = (1 * 42 + 14 + 6) * 4;
  // The index points at atlas pixel (20, 1), and the added 3 selects its alpha byte.
  EXPECT_EQ(atlas->pixels[at + 3], 255);
  EXPECT_EQ(atlas->pixels[at - 4 + 3], 0);
}

// The cases cover one cell filling the full width, a width that does not divide 4,096 evenly (4096
// / 100 = 40, so 50 frames need two rows), and tiny cells where the frame count, not the width,
// sets the columns.
TEST(MenuSpriteAtlas, ColumnsFillAtMost4096Pixels) {
  const struct {
    std::uint32_t cell_width;
    std::size_t frames;
    std::uint32_t columns;
    std::size_t width;
    std::size_t height;
  } cases[] = {{4096, 3, 1, 4096, 3}, {100, 50, 40, 4000, 2}, {1, 5, 5, 5, 1}};
  for (const auto& c : cases) {
    SpriteFrames sprite;
    // Frames are one pixel high, so the atlas height equals the number of rows.
    for (std::size_t i = 0; i < c.frames; ++i) sprite.frames.push_back(frame_at(0, 0, c.cell_width, 1));
    const auto atlas = pack_sprite_atlas(sprite);
    ASSERT_TRUE(atlas.has_value()) << atlas.error().message();
    EXPECT_EQ(atlas->columns, c.columns) << c.cell_width;
    EXPECT_EQ(atlas->atlas_width, c.width) << c.cell_width;
    EXPECT_EQ(atlas->atlas_height, c.height) << c.cell_width;
  }
}

TEST(MenuSpriteAtlas, AtlasesTooLargeForATextureAreRefusedBeforeAllocating) {
  // The union box runs from -32768 to 32767, 65,535 pixels a side, although the two frames hold
  // one pixel each.
  const SpriteFrames far_apart{{frame_at(-32768, -32768, 1, 1), frame_at(32766, 32766, 1, 1)}, 0, 0, 0};
  EXPECT_EQ(pack_sprite_atlas(far_apart).error().message(), "atlas size");
  // The second frame ends at 4,097, one pixel past the limit; the next case does the same for the
  // height.
  const SpriteFrames wide{{frame_at(0, 0, 1, 1), frame_at(4096, 0, 1, 1)}, 0, 0, 0};
  EXPECT_EQ(pack_sprite_atlas(wide).error().message(), "atlas size");
  const SpriteFrames tall{{frame_at(0, 0, 1, 4097)}, 0, 0, 0};
  EXPECT_EQ(pack_sprite_atlas(tall).error().message(), "atlas size");
  SpriteFrames rows;  // 4 columns of 1,000, two rows of 2,100: 4,200 high
  for (int i = 0; i < 5; ++i) rows.frames.push_back(frame_at(0, 0, 1000, 2100));
  EXPECT_EQ(pack_sprite_atlas(rows).error().message(), "atlas size");
  SpriteFrames fits;
  for (int i = 0; i < 4; ++i) fits.frames.push_back(frame_at(0, 0, 1000, 1000));
  EXPECT_TRUE(pack_sprite_atlas(fits).has_value());
  // The columns are still counted against 4,096, so the four cells stay in one row 4,000 pixels
  // wide and exceed 2,048.
  EXPECT_EQ(pack_sprite_atlas(fits, 2048).error().message(), "atlas size");
  // The frame has a height of 4 but no width; one zero side is enough to make it undrawable.
  EXPECT_EQ(pack_sprite_atlas(SpriteFrames{{SpriteFrame{{}, 0, 0, 0, 4}}, 0, 0, 0}).error().message(),
            "no drawable frames");
}

// Five 10 x 20 frames pack into one 50 x 20 row, so frame 7 wraps to frame 2, whose u runs from 20
// / 50 to 30 / 50.
TEST(MenuSpritePainting, FramesWrapAndMirrorSwapsOnlyLeftAndRight) {
  SpriteFrames sprite;
  for (int i = 0; i < 5; ++i) sprite.frames.push_back(frame_at(0, 0, 10, 20));
  const auto atlas = pack_sprite_atlas(sprite);
  ASSERT_TRUE(atlas.has_value());
  const AtlasTexture texture{ui::TextureId{1, 7}, 50.0F, 20.0F};
  SpriteQuadBatch batch;
  batch.origin = {100.0F, 10.0F};
  batch.scale = 2.0F;
  paint_atlas_frame(batch, *atlas, texture, 7, 3.0, 4.0, false, ui::Color32::rgba(255, 255, 255, 255));
  paint_atlas_frame(batch, *atlas, texture, 7, 3.0, 4.0, true, ui::Color32::rgba(255, 255, 255, 255));
  // Both quads use the same texture, so they share a mesh: vertices 0 to 3 are the plain quad and
  // 4 to 7 the mirrored one.
  ASSERT_EQ(batch.meshes.size(), 1U);
  const ui::Mesh& mesh = batch.meshes[0];
  ASSERT_EQ(mesh.vertices.size(), 8U);
  EXPECT_EQ(mesh.indices.size(), 12U);
  // Origin plus scaled position: 100 + 3 × 2 = 106 and 10 + 4 × 2 = 18. The opposite corner adds
  // the cell at double size, 20 x 40.
  EXPECT_EQ(mesh.vertices[0].pos, (ui::Vec2{106.0F, 18.0F}));
  EXPECT_EQ(mesh.vertices[2].pos, (ui::Vec2{126.0F, 58.0F}));
  EXPECT_EQ(mesh.vertices[0].uv, (ui::Vec2{0.4F, 0.0F}));  // frame 2 of 5 in one row of 5 columns
  EXPECT_EQ(mesh.vertices[2].uv, (ui::Vec2{0.6F, 1.0F}));
  EXPECT_EQ(mesh.vertices[4].uv, (ui::Vec2{0.6F, 0.0F}));
  EXPECT_EQ(mesh.vertices[6].uv, (ui::Vec2{0.4F, 1.0F}));

  paint_atlas_frame(batch, *atlas, AtlasTexture{ui::TextureId{1, 8}, 50.0F, 20.0F}, 0, 0, 0, false, {});
  paint_atlas_frame(batch, *atlas, texture, 0, 0, 0, false, {});
  // The last quad returns to the first texture but still opens a third mesh, because another
  // texture was painted in between.
  EXPECT_EQ(batch.meshes.size(), 3U);
}

}  // namespace
}  // namespace zk::menu_sprites

namespace zk::menu_sprites {
namespace {

// Three 40 x 16 cells, two to a row, make an 80 x 32 sheet with its last cell unused. Ticks and
// drift stay zero, and with a default batch the vertex positions read directly as source pixels.
DioramaWaves sample_waves() {
  DioramaWaves waves;
  waves.atlas = WaveAtlas{40, 16, 2, 3, 80.0F, 32.0F};
  waves.wave_texture = AtlasTexture{ui::TextureId{1, 1}, 80.0F, 32.0F};
  waves.water_texture = AtlasTexture{ui::TextureId{1, 2}, 64.0F, 64.0F};
  waves.width = 100.0;
  waves.water_line = 200.0;
  waves.bottom = 300.0;
  return waves;
}

TEST(DioramaWaves, RowsTileTheWidthAndTheWaterFollowsRowFour) {
  DioramaWaves waves = sample_waves();
  waves.ticks = 10;  // row 0: x = 3, first tile at -43; frame (0 + 3) mod 3 = 0
  SpriteQuadBatch batch;
  paint_diorama_wave_rows(batch, waves, 0, 1);
  ASSERT_EQ(batch.meshes.size(), 2U);  // the row's tiles, then the water body after the last row
  const ui::Mesh& tiles = batch.meshes[0];
  EXPECT_EQ(tiles.texture, (ui::TextureId{1, 1}));
  ASSERT_EQ(tiles.vertices.size(), 4U * 4);  // tiles at -43, -3, 37 and 77
  // The row's top is the water line less 14, so 200 - 14 = 186.
  EXPECT_EQ(tiles.vertices[0].pos, (ui::Vec2{-43.0F, 186.0F}));
  EXPECT_EQ(tiles.vertices[0].uv, (ui::Vec2{0.0F, 0.0F}));
  // Frame 0 ends at 40 / 80 and 16 / 32 of the sheet.
  EXPECT_EQ(tiles.vertices[2].uv, (ui::Vec2{0.5F, 0.5F}));
  const ui::Mesh& water = batch.meshes[1];
  EXPECT_EQ(water.texture, (ui::TextureId{1, 2}));
  EXPECT_EQ(water.vertices[0].pos, (ui::Vec2{0.0F, 198.0F}));  // 186 + 16 - 4
  EXPECT_EQ(water.vertices[2].pos, (ui::Vec2{100.0F, 300.0F}));

  // The same five rows split over two calls: the first call ends at row 1 and paints water there,
  // which separates the tiles of rows 0 and 1 from those of rows 2 to 4.
  SpriteQuadBatch rows;
  paint_diorama_wave_rows(rows, waves, 0, 2);
  paint_diorama_wave_rows(rows, waves, 2, 5);
  // Rows 0 and 1 share one mesh, the water after row 1, rows 2 to 4, and the water after row 4.
  ASSERT_EQ(rows.meshes.size(), 4U);
  EXPECT_EQ(rows.meshes[3].texture, (ui::TextureId{1, 2}));
}

TEST(DioramaWaves, NothingWithoutTheSheetAndOnlyWaterPastTheWidth) {
  DioramaWaves waves = sample_waves();
  SpriteQuadBatch batch;
  paint_diorama_wave_rows(batch, waves, 2, 2);
  waves.atlas.reset();
  // The water texture is still set here, so this shows that without the sheet the water is not
  // painted either.
  paint_diorama_wave_rows(batch, waves, 0, 5);
  EXPECT_TRUE(batch.meshes.empty());
  waves = sample_waves();
  // The first tile can start as far left as just short of two cells, -80, so a width of 0 would
  // still draw one. At -100 no tile qualifies, whatever the scroll, and only the water is left.
  waves.width = -100.0;
  paint_diorama_wave_rows(batch, waves, 4, 5);
  ASSERT_EQ(batch.meshes.size(), 1U);
  EXPECT_EQ(batch.meshes[0].texture, (ui::TextureId{1, 2}));
}

}  // namespace
}  // namespace zk::menu_sprites
