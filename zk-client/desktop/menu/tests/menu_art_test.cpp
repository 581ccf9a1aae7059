// The menu art: registering textures by name, the weapon icons' checks, the worker over a game
// folder made by our own writers (with the front-end import stood in for by a double), the
// follow-up of folder changes, and the bitmap title face's atlas, scale and layout.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "zk/assets/asset_store.h"
#include "zk/formats/dir_archive.h"
#include "zk/formats/palette_font.h"
#include "zk/menu/bitmap_title.h"
#include "zk/menu/menu_art.h"
#include "zk/menu/menu_root.h"
#include "zk/menu/menu_text.h"
#include "zk/testkit/dir_writer.h"
#include "zk/testkit/font_writer.h"
#include "zk/testkit/game_folder.h"
#include "zk/testkit/img_writer.h"
#include "zk/ui/context.h"
#include "zk/ui/texture.h"
#include "zk/ui/ui.h"
#include "zk/ui_testkit/harness.h"

namespace zk::menu {
namespace {

// The front-end import's double: a fixed set of pictures whatever the executable holds.
MenuArtPictures fixed_pictures() {
  // Pixels are four bytes each, so the 2 by 2 logo needs 16 bytes and the 1 by 1 paper 4.
  MenuArtPictures pictures;
  pictures.emplace("logo", MenuArtImage{std::vector<std::uint8_t>(2 * 2 * 4, 200), 2, 2});
  pictures.emplace("paper", MenuArtImage{std::vector<std::uint8_t>(4, 255), 1, 1});
  return pictures;
}
// The executable's bytes are ignored, so a test needs no real executable for the import to
// succeed.
const FrontendMenuArtImport kFixedFrontendImport = [](std::span<const std::uint8_t>) {
  return std::expected<MenuArtPictures, std::string>(fixed_pictures());
};

// The palette holds two colours, so pixel values 1 and 2 name a colour, 0 none, and a first pixel
// of 3 makes the icon unusable.
std::vector<std::uint8_t> icon(std::uint8_t first_pixel = 1) {
  testkit::ImgSpec spec;
  spec.name = "icon";
  spec.has_palette = true;
  spec.palette = {10, 20, 30, 40, 50, 60};
  spec.width = 2;
  spec.height = 2;
  spec.pixels = {first_pixel, 0, 2, 1};
  return testkit::write_img(spec);
}

std::string icon_entry(std::string_view stem) {
  return "data\\icons\\hi\\" + std::string(stem) + ".img";
}

// With a palette of two colours, glyph pixels above 2 are out of range. The character map is left
// unset; a test that lays out text must fill it in.
formats::FontStyle font_of(std::vector<testkit::FontGlyphSpec> glyphs) {
  formats::FontStyle font;
  font.source_palette = {{255, 255, 255}, {0, 0, 0}};
  font.font_height = 10;
  for (const testkit::FontGlyphSpec& g : glyphs)
    font.glyphs.push_back({g.left, g.top, g.right, g.bottom, g.pixels});
  return font;
}

TEST(MenuArtTextures, RegisteringANameTwiceKeepsOneEntryWithTheSecondTexture) {
  const ui::UiContext context;
  MenuArtTextures map;
  const MenuArtImage image{std::vector<std::uint8_t>(4, 9), 1, 1};
  register_menu_art_texture(map, context, "logo", image);
  // A weak pointer watches the first texture without keeping it alive; a shared one would make the
  // last check fail whatever the map does.
  const std::weak_ptr<const ui::TextureHandle> first = map.at("logo").handle;
  const ui::TextureId first_id = map.at("logo").texture;
  // A different size, 2 by 1, shows that the entry describes the second image and not the first.
  register_menu_art_texture(map, context, "logo", MenuArtImage{std::vector<std::uint8_t>(8, 9), 2, 1});
  ASSERT_EQ(map.size(), 1U);
  EXPECT_NE(map.at("logo").texture, first_id);
  EXPECT_EQ(map.at("logo").size.x, 2.0F);
  EXPECT_TRUE(first.expired()) << "the first texture is released";
}

TEST(MenuArtIcons, AnUnusableIconIsLeftOutWhileTheOthersLoad) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
  };
  // The palette is left out and the rest is a plain 2 by 2 image, so the missing palette is the
  // one reason to refuse it.
  testkit::ImgSpec no_palette;
  no_palette.width = 2;
  no_palette.height = 2;
  no_palette.pixels = {1, 1, 1, 1};
  // Starts from a valid icon, so the extra byte alone decides the result.
  std::vector<std::uint8_t> trailing = icon();
  trailing.push_back(0);
  const std::vector<Case> cases{{"one bit per pixel", testkit::write_sample_img1(8, 2)},
                                {"no palette", testkit::write_img(no_palette)},
                                {"a trailing byte", trailing},
                                {"a pixel past the palette", icon(3)}};
  for (const Case& c : cases) EXPECT_FALSE(convert_weapon_icon(c.bytes).has_value()) << c.what;
  // Through the archive (whose reader checks an IMG entry's own length, so a trailing byte cannot
  // get that far).
  for (const Case& c : {cases[0], cases[1], cases[3]}) {
    testkit::DirWriter writer;
    // The archive gets an entry for each row of kWeaponIcons, with the unusable bytes under rope
    // and a good icon under the others.
    for (const WeaponIconRow& row : kWeaponIcons)
      writer.add(icon_entry(row.stem), row.key == "rope" ? std::span<const std::uint8_t>(c.bytes) : icon());
    const std::vector<std::uint8_t> bytes = writer.bytes();
    const auto archive = formats::parse_dir_archive(bytes);
    ASSERT_TRUE(archive.has_value()) << c.what;
    const MenuArtPictures icons = load_weapon_icons(*archive);
    // The 13 are the rows other than rope, so one bad icon costs nothing but itself.
    EXPECT_EQ(icons.size(), 13U) << c.what;
    EXPECT_FALSE(icons.contains("rope")) << c.what;
  }
}

TEST(MenuArtIcons, ValueZeroIsTransparentAndValueOneTakesThePalettesFirstColour) {
  // The pixels 1, 0, 2, 1 come out as the first colour, a clear pixel, the second colour and the
  // first again, with alpha 255 wherever there is a colour.
  const std::optional<MenuArtImage> image = convert_weapon_icon(icon());
  ASSERT_TRUE(image.has_value());
  EXPECT_EQ(image->pixels,
            (std::vector<std::uint8_t>{10, 20, 30, 255, 0, 0, 0, 0, 40, 50, 60, 255, 10, 20, 30, 255}));
}

// A game folder with a sprite archive of the rope icon and the title font, and no front-end
// executable.
class MenuArtFolder : public ::testing::Test {
 protected:
  MenuArtFolder() {
    testkit::DirWriter writer;
    writer.add(icon_entry("rope"), icon());
    writer.add(std::string(kTitleFontEntry),
               testkit::write_font(testkit::legible_font_spec({255, 255, 255, 0, 0, 0})));
    folder_.add_file("Data/Gfx/Gfx.dir", writer.bytes());
  }
  // Builds a new index on each call, so files added earlier in a test are seen, and two calls give
  // different pointers for the same folder. The tests below use that as a change of folder.
  std::shared_ptr<const assets::AssetStore> store() {
    auto built = assets::build_asset_index(folder_.root(), assets::standard_asset_source_limits());
    EXPECT_TRUE(built.has_value());
    return std::make_shared<const assets::AssetStore>(*std::move(built));
  }
  testkit::GameFolder folder_;
};

TEST_F(MenuArtFolder, WithoutTheFrontEndExecutableTheRopeIconAndTheTitleFaceStillLoad) {
  MenuArtChannel channel;
  // Called directly on the test's thread, so the bundle is waiting in the channel when it returns.
  menu_art_worker(store(), kFixedFrontendImport, channel);
  std::optional<MenuArtBundle> bundle = channel.try_receive();
  ASSERT_TRUE(bundle.has_value());
  // The variant holds an error text in place of pictures: the import failed while the icons and
  // the font in the same bundle came through.
  ASSERT_TRUE(std::holds_alternative<std::string>(bundle->pictures));
  EXPECT_FALSE(std::get<std::string>(bundle->pictures).empty());
  EXPECT_TRUE(bundle->weapon_icons.contains("rope"));
  EXPECT_TRUE(bundle->title_font.has_value());

  const ui::UiContext context;
  MenuArtState state;
  apply_menu_art_bundle(state, context, *std::move(bundle));
  // Icons are registered under their key with "weapon-" in front, which keeps them apart from the
  // imported pictures in the shared map.
  EXPECT_TRUE(state.textures.contains("weapon-rope"));
  EXPECT_TRUE(state.import_failure.has_value());
  EXPECT_NE(state.title_face, nullptr);
}

TEST_F(MenuArtFolder, AFolderChangeClearsTheArtBeforeTheNewBundleArrives) {
  // Two bytes are enough, because the import double never looks at them.
  folder_.add_file("frontend.exe", "MZ");
  const ui::UiContext context;
  MenuArtState state;
  // The worker bodies are kept rather than run, so the test decides when each one finishes.
  std::vector<std::function<void()>> started;
  const MenuArtStarter starter = [&](std::function<void()> body) {
    started.push_back(std::move(body));
    return true;
  };
  const auto first = store();
  // The first update only starts the worker. The art arrives with the update that follows the run.
  update_menu_art(state, context, first, kFixedFrontendImport, starter);
  ASSERT_EQ(started.size(), 1U);
  started[0]();
  update_menu_art(state, context, first, kFixedFrontendImport, starter);
  EXPECT_TRUE(state.finished);
  EXPECT_TRUE(state.textures.contains("logo"));
  EXPECT_TRUE(state.textures.contains("paper"));

  // The same folder and the same contents, but a new store object, which is what sets off the
  // rebuild.
  const auto second = store();
  update_menu_art(state, context, second, kFixedFrontendImport, starter);
  // The second worker has not run yet, so the old art was cleared by the change itself and not
  // replaced by new art.
  EXPECT_TRUE(state.textures.empty());
  EXPECT_EQ(state.title_face, nullptr);
  EXPECT_FALSE(state.finished);
  ASSERT_EQ(started.size(), 2U);
  started[1]();
  update_menu_art(state, context, second, kFixedFrontendImport, starter);
  EXPECT_TRUE(state.textures.contains("weapon-rope"));

  // A worker that cannot start ends the pass without art.
  const MenuArtStarter refusing = [](std::function<void()>) { return false; };
  update_menu_art(state, context, store(), kFixedFrontendImport, refusing);
  // Passes the store already being built from. Another call to store() would count as one more
  // change and begin again instead of ending the refused pass.
  update_menu_art(state, context, state.built_from, kFixedFrontendImport, refusing);
  EXPECT_TRUE(state.finished);
  EXPECT_TRUE(state.textures.empty());
}

TEST_F(MenuArtFolder, TheRootDecodesTheOpenedFoldersArtOnItsWorkerAndPublishesTheFaceWhenAsked) {
  MenuState state = new_menu_state(menu_start_from(std::nullopt));
  std::vector<std::function<void()>> started;
  // Replaces the root's way of starting a worker, so no thread runs and the frames below give the
  // same result each time.
  state.art_starter = [&](std::function<void()> body) {
    started.push_back(std::move(body));
    return true;
  };
  MenuDesktopView desktop;
  desktop.game_data_open = true;
  desktop.asset_store = store();
  desktop.frontend_art_import = kFixedFrontendImport;
  ui_testkit::UiHarness harness([&](ui::Ui& ui) { (void)menu_root_frame(state, desktop, ui); });
  harness.frame();
  ASSERT_EQ(started.size(), 1U);
  EXPECT_TRUE(state.art.textures.empty()) << "pages paint without art until the bundle arrives";
  started[0]();
  state.game_font_titles = true;
  // This frame collects the bundle left by the worker that ran just before.
  harness.frame();
  EXPECT_TRUE(state.art.finished);
  EXPECT_TRUE(state.art.textures.contains("weapon-rope"));
  // A further frame lets the root publish the face now that the art is in place; the layout check
  // below depends on it.
  harness.frame();
  const MenuStyleWord title = menu_style(ui::kTransparent, kMenuTitleStyle);
  // The face is looked up through the UI context, not through the menu state, so this shows that
  // it was really published there.
  EXPECT_TRUE(layout_bitmap_title(harness.context(), "TITLE", 30, title).has_value());
  state.game_font_titles = false;
  harness.frame();
  // Turning the setting off withdraws the face even though the art itself is still loaded.
  EXPECT_FALSE(layout_bitmap_title(harness.context(), "TITLE", 30, title).has_value());
  // Closing the folder drops the art at once.
  desktop.asset_store = nullptr;
  desktop.game_data_open = false;
  harness.frame();
  EXPECT_TRUE(state.art.textures.empty());
  EXPECT_EQ(state.art.title_face, nullptr);
}

TEST(BitmapTitleAtlas, SeventeenGlyphsMakeTwoRowsWithGlyphSixteenAtTheSecondRowsStart) {
  std::vector<testkit::FontGlyphSpec> glyphs(
      17, testkit::FontGlyphSpec{0, 0, 3, 5, std::vector<std::uint8_t>(15, 1)});
  const auto atlas =
      build_title_glyph_atlas_from_font(std::make_shared<const formats::FontStyle>(font_of(glyphs)));
  ASSERT_TRUE(atlas.has_value());
  // Each cell is a glyph with a margin of one pixel on each side: 3 + 2 = 5 wide in 16 columns,
  // and 5 + 2 = 7 high in two rows.
  EXPECT_EQ(atlas->image.width, 16U * 5U);
  EXPECT_EQ(atlas->image.height, 2U * 7U);
  // H = 5: glyph 16 at (1, H + 3).
  EXPECT_FLOAT_EQ(atlas->glyph_rects[16].min.x, 1.0F / 80.0F);
  // The second row starts at 7 and the margin adds 1, so the glyph's top is at 8 of 14.
  EXPECT_FLOAT_EQ(atlas->glyph_rects[16].min.y, 8.0F / 14.0F);
  // The byte offset of pixel (1, 8), the first one inside glyph 16: (8 * 80 + 1) * 4 = 2564.
  // Adding 3 reaches its alpha.
  const std::size_t at = (std::size_t{8} * 80 + 1) * 4;
  EXPECT_EQ(atlas->image.pixels[at + 3], 255);
  EXPECT_EQ(atlas->image.pixels[at - 4 + 3], 0) << "a transparent margin";
}

TEST(BitmapTitleAtlas, AWidestGlyphOf255PixelsGivesNoAtlasAnd254IsAccepted) {
  for (const std::uint16_t width : {std::uint16_t{254}, std::uint16_t{255}}) {
    const std::vector<testkit::FontGlyphSpec> glyphs{
        testkit::FontGlyphSpec{0, 0, width, 1, std::vector<std::uint8_t>(width, 1)}};
    const auto atlas =
        build_title_glyph_atlas_from_font(std::make_shared<const formats::FontStyle>(font_of(glyphs)));
    EXPECT_EQ(atlas.has_value(), width == 254);
    if (atlas) {
      // With the margins, 16 * (254 + 2) = 4096. A glyph of 255 would need 16 * 257 = 4112.
      EXPECT_EQ(atlas->image.width, 4096U);
    }
  }
  // A wrong pixel count or a pixel past the palette gives none either.
  for (const std::vector<std::uint8_t>& pixels :
       {std::vector<std::uint8_t>{1, 1}, std::vector<std::uint8_t>{1, 1, 3, 1}}) {
    // The glyph is 2 by 2 and needs four pixels: the first case has two, and the second has a 3
    // where the palette ends at 2.
    const auto atlas = build_title_glyph_atlas_from_font(
        std::make_shared<const formats::FontStyle>(font_of({testkit::FontGlyphSpec{0, 0, 2, 2, pixels}})));
    EXPECT_FALSE(atlas.has_value());
  }
}

TEST(BitmapTitleScale, EveryFontPixelCoversAWholeNumberOfPhysicalPixels) {
  struct Case {
    float size;
    float pixels_per_point;
    float scale;
  };
  // At 2 pixels per point a scale of 1.5 makes a font pixel 3 physical pixels wide. Size 10 still
  // gets 1, the smallest whole number, and a density of 0 or NaN gives the same scale as a density
  // of 1.
  for (const Case c : {Case{30, 1.0F, 1.0F}, Case{30, 2.0F, 1.5F}, Case{10, 1.0F, 1.0F}, Case{30, 0.0F, 1.0F},
                       Case{30, std::numeric_limits<float>::quiet_NaN(), 1.0F}}) {
    EXPECT_FLOAT_EQ(bitmap_title_scale(c.size, c.pixels_per_point), c.scale)
        << c.size << " " << c.pixels_per_point;
  }
}

TEST(BitmapTitleLayout, MappedTextUsesTheFaceAndAnythingElseFallsBackWhole) {
  const ui::UiContext context;
  formats::FontStyle font = font_of({testkit::FontGlyphSpec{0, 2, 3, 7, std::vector<std::uint8_t>(15, 1)}});
  // Map values count from 1: the font has a single glyph, at index 0, and 1 stands for it.
  font.character_map['A'] = 1;
  TitleGlyphAtlas atlas =
      *build_title_glyph_atlas_from_font(std::make_shared<const formats::FontStyle>(font));
  const MenuStyleWord title = menu_style(ui::kTransparent, kMenuTitleStyle);

  EXPECT_FALSE(layout_bitmap_title(context, "A", 30, title).has_value()) << "nothing published yet";
  publish_bitmap_title_face(context, install_bitmap_title_face(context, std::move(atlas)));
  const auto layout = layout_bitmap_title(context, "A A", 30, title);
  ASSERT_TRUE(layout.has_value());
  // Two quads for three characters, because the space moves the text on without drawing anything.
  ASSERT_EQ(layout->quads.size(), 2U);
  // Each glyph advances 3 + 1; the unmapped space 10 / 5 + 1.
  EXPECT_FLOAT_EQ(layout->quads[1].rect.min.x, 7.0F);
  // The glyph's own top of 2 carries into the layout.
  EXPECT_FLOAT_EQ(layout->quads[1].rect.min.y, 2.0F);
  // Two glyphs of 4 and a space of 3 make 4 + 3 + 4 = 11.
  EXPECT_FLOAT_EQ(layout->width, 11.0F);
  EXPECT_FLOAT_EQ(layout->height, 10.0F);
  // Spaces alone still give a layout, 3 * 3 = 9 wide with nothing to draw, rather than a fallback.
  const auto spaces = layout_bitmap_title(context, "   ", 30, title);
  ASSERT_TRUE(spaces.has_value());
  EXPECT_TRUE(spaces->quads.empty());
  EXPECT_FLOAT_EQ(spaces->width, 9.0F);

  // The two bytes are é in UTF-8. One character without a glyph gives up the whole text, so the
  // two faces never mix within a title.
  EXPECT_FALSE(layout_bitmap_title(context, "A\xC3\xA9", 30, title).has_value());
  EXPECT_FALSE(layout_bitmap_title(context, "AB", 30, title).has_value());
  // The text could be drawn, but the body style does not use the title face.
  EXPECT_FALSE(
      layout_bitmap_title(context, "A", 30, menu_style(ui::kTransparent, kMenuBodyStyle)).has_value());
  // Publishing a null face takes the current one away, and the same text that worked above falls
  // back again.
  publish_bitmap_title_face(context, nullptr);
  EXPECT_FALSE(layout_bitmap_title(context, "A", 30, title).has_value());
}

}  // namespace
}  // namespace zk::menu
