// The palette prefix over the match data fixture, completed with the fonts and interface sprites the
// prefix needs, and its refusals, each naming the file that caused it.
#include "zk/presentation/palette_prefix.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "zk/formats/dir_archive.h"
#include "zk/formats/lnd.h"
#include "zk/testkit/font_writer.h"
#include "zk/testkit/game_folder.h"
#include "zk/testkit/img_writer.h"
#include "zk/testkit/lnd_writer.h"
#include "zk/testkit/spr_writer.h"

namespace zk::presentation {
namespace {

struct PrefixArchives {
  std::vector<std::uint8_t> graphics_bytes;
  std::vector<std::uint8_t> theme_bytes;
  std::vector<std::uint8_t> water_bytes;
  formats::DirArchive graphics;
  formats::DirArchive theme;
  formats::DirArchive water;
};

[[nodiscard]] formats::DirArchive parse(const std::vector<std::uint8_t>& bytes) {
  auto archive = formats::parse_dir_archive(bytes);
  EXPECT_TRUE(archive.has_value());
  return *std::move(archive);
}

// The fixture with every font (two shared colours), cdrom.spr and phone.spr, and water sprites of 16
// colours so that the water group can hold them.
[[nodiscard]] testkit::MatchDataFixture make_prefix_fixture() {
  // Starts from the shared match data and then overwrites or adds single files. A test that needs
  // something different changes one file in its own copy afterwards, so the rest of the prefix
  // still builds.
  testkit::MatchDataFixture fixture = testkit::match_data_fixture();
  // The colour list is read in triples, so these six bytes are two colours: (250, 10, 10) and (10,
  // 10, 250).
  const std::vector<std::uint8_t> font =
      testkit::write_font(testkit::sample_font_spec({250, 10, 10, 10, 10, 250}));
  // Each font gets the same bytes. A colour already registered takes no second slot, so all the
  // fonts together cost group 1 two slots, a number the tests on exhausted groups count on.
  for (std::string_view name : palette_prefix_fonts()) fixture.sprites.set(name, font);
  const auto envelope = testkit::write_smallest_spr_envelope(formats::SprProfile::Packed80);
  fixture.sprites.set("data\\spr\\cdrom.spr", envelope);
  fixture.sprites.set("data\\spr\\phone.spr", envelope);
  const auto small = testkit::write_smallest_spr_envelope(formats::SprProfile::Packed16);
  // These names are the ones that must fit together in the water group. Putting a Packed80 sprite
  // back in place of just one of them is enough to exhaust it, as a refusal case below shows.
  for (std::string_view bubble : {"bubble1.spr", "bubble2.spr", "bubble3.spr", "bubble4.spr"}) {
    fixture.water.set(bubble, small);
  }
  return fixture;
}

// Made once: the fixture's landscape is slow to generate under the sanitizers.
[[nodiscard]] testkit::MatchDataFixture prefix_fixture() {
  // The static is built on the first call and is const. Returning it by value gives each test its
  // own copy to edit, so no edit reaches another test.
  static const testkit::MatchDataFixture fixture = make_prefix_fixture();
  return fixture;
}

// Packs the three folders of the fixture into archive bytes, parses them and builds the palette.
// By default no caller palettes are passed, so the terrain group then begins with the theme's own
// images.
[[nodiscard]] std::expected<PresentationPalette, base::TextError> run_prefix(
    const testkit::MatchDataFixture& fixture, const CallerPalettes& callers = {}) {
  // The bytes are held in named locals so that they stay alive until the palette has been built,
  // whether or not a parsed archive refers into them.
  const std::vector<std::uint8_t> graphics = fixture.sprites.build();
  const std::vector<std::uint8_t> theme = fixture.level.build();
  const std::vector<std::uint8_t> water = fixture.water.build();
  // The argument order matters: sprites, then level, then water. All three have the same type, so
  // a swap would compile and show up only as missing files.
  return build_palette_prefix(parse(graphics), parse(theme), parse(water), callers);
}

// Checks the first and last water entries besides the count, because registration follows a fixed
// order and a reordered table would move colours to other slots.
TEST(PalettePrefix, TablesHaveTheirFixedSizes) {
  EXPECT_EQ(palette_prefix_fonts().size(), 27u);
  EXPECT_EQ(water_palette_sprites().size(), 73u);
  EXPECT_EQ(water_palette_sprites().front().file, "bubble1.spr");
  EXPECT_EQ(water_palette_sprites().back().sprite_id, 513u);
}

TEST(PalettePrefix, FixtureFillsTheThreeGroups) {
  const auto palette = run_prefix(prefix_fixture());
  ASSERT_TRUE(palette.has_value()) << palette.error().message();
  EXPECT_EQ(palette->colour_table[0], (formats::PaletteEntry{1, 0, 0, 0}));
  // Group 3 starts at slot 249 and fills downwards, so the six slots above it must remain absent.
  for (int slot = 250; slot <= 255; ++slot) EXPECT_EQ(palette->colour_table[slot].present, 0) << slot;
  // The first font colour took the top slot of group 1.
  EXPECT_EQ(palette->colour_table[105], (formats::PaletteEntry{1, 250, 10, 10}));

  const std::vector<PaletteRegistration>& list = palette->registrations;
  // Stops the test before the indexing below could leave the list: it reads entries 0, 3 and 4
  // from the front and the last three from the back.
  ASSERT_GE(list.size(), 7u);
  // The second number is the group. The water sprites come first, in group 2, and entry 4 is the
  // first one of group 1.
  EXPECT_EQ(list[0], (PaletteRegistration{666, 2}));
  EXPECT_EQ(list[3], (PaletteRegistration{669, 2}));
  EXPECT_EQ(list[4].group, 1u);
  EXPECT_EQ(list[list.size() - 3], (PaletteRegistration{2, 3}));
  EXPECT_EQ(list[list.size() - 2], (PaletteRegistration{6, 1}));
  EXPECT_EQ(list[list.size() - 1], (PaletteRegistration{1, 2}));
  // Only water sprites present in the archive are listed: fish.spr and the rest are missing.
  EXPECT_EQ(std::ranges::count(list, std::uint64_t{2}, &PaletteRegistration::group), 5);
}

// The caller's palette holds the colour (1, 2, 3) twice. The repeat takes no slot, so the caller
// uses only 249 and the soil image follows at 248. If repeats were counted, soil would start at
// 247.
TEST(PalettePrefix, CallerPalettesAndTerrainImagesShareNoSlotsWithWater) {
  CallerPalettes callers;
  const std::vector<std::uint8_t> caller = {1, 2, 3, 1, 2, 3};
  callers[1] = caller;
  const auto palette = run_prefix(prefix_fixture(), callers);
  ASSERT_TRUE(palette.has_value()) << palette.error().message();
  EXPECT_EQ(palette->colour_table[249], (formats::PaletteEntry{1, 1, 2, 3}));
  EXPECT_EQ(palette->colour_table[248].present, 1);  // the soil image's first colour, after the caller's
}

// The landscape hands the prefix the palettes of its four embedded images in their order; its
// one-bit planes carry none.
TEST(PalettePrefix, TheLandscapeGivesThePalettesOfItsImages) {
  testkit::LndSpec spec = testkit::small_lnd_spec();
  // The last argument of the 8-bit writer is its number of colours, at three bytes each: 5 colours
  // give the 15 bytes expected at index 0, and 2 colours give the 6 at index 2. Mixing in 1-bit
  // images shows that an image without a palette leaves its position empty instead of moving the
  // later ones forward.
  spec.images = {testkit::write_sample_img8(4, 3, 5), testkit::write_sample_img1(9, 2),
                 testkit::write_sample_img8(2, 2, 2), testkit::write_sample_img1(3, 3)};
  const std::vector<std::uint8_t> bytes = testkit::write_lnd(spec);
  const auto landscape = formats::read_lnd_exact(base::Bytes(bytes));
  ASSERT_TRUE(landscape.has_value());
  const CallerPalettes palettes = landscape_caller_palettes(*landscape);
  ASSERT_TRUE(palettes[0].has_value());
  EXPECT_EQ(palettes[0]->size(), 15u);
  EXPECT_FALSE(palettes[1].has_value());
  ASSERT_TRUE(palettes[2].has_value());
  EXPECT_EQ(palettes[2]->size(), 6u);
  EXPECT_FALSE(palettes[3].has_value());
  // Registered in the terrain's group before the theme's soil.
  const auto palette = run_prefix(prefix_fixture(), palettes);
  ASSERT_TRUE(palette.has_value()) << palette.error().message();
  // The first three bytes of the first palette are its first colour. It must land in slot 249, the
  // top of group 3, which the soil image would take if it were registered earlier.
  const std::array<std::uint8_t, 3> first = {(*palettes[0])[0], (*palettes[0])[1], (*palettes[0])[2]};
  EXPECT_EQ(palette->colour_table[249], (formats::PaletteEntry{1, first[0], first[1], first[2]}));
}

// Each case breaks one file in a fresh fixture and compares the whole message, so both the file
// name and the wording are fixed by this table.
TEST(PalettePrefix, RefusalsNameTheirFile) {
  struct Case {
    const char* what;
    // A plain function pointer, so the lambdas in the table cannot capture anything; whatever they
    // need must be a constant or have static storage.
    void (*edit)(testkit::MatchDataFixture&);
    std::string message;
  };
  const std::vector<Case> cases = {
      {"missing font", [](testkit::MatchDataFixture& f) { f.sprites.remove("data\\fnt\\stdgrn1.fnt"); },
       "Palette prefix requires data\\fnt\\stdgrn1.fnt."},
      {"malformed font",
       [](testkit::MatchDataFixture& f) {
         f.sprites.set("data\\fnt\\medppl1.fnt", std::vector<std::uint8_t>(5, 0));
       },
       "Palette prefix data\\fnt\\medppl1.fnt: Font style source is truncated."},
      {"oversized font",
       [](testkit::MatchDataFixture& f) {
         // One byte above the limit. The expected text is the size refusal and not the truncation
         // text of the malformed font, so the length must be checked before the content is read.
         f.sprites.set("data\\fnt\\smlred1.fnt", std::vector<std::uint8_t>(kMaxPrefixFileBytes + 1, 0));
       },
       "Palette prefix font data\\fnt\\smlred1.fnt exceeds its bounded reader."},
      {"missing phone", [](testkit::MatchDataFixture& f) { f.sprites.remove("data\\spr\\phone.spr"); },
       "Palette prefix requires data\\spr\\phone.spr."},
      {"malformed cdrom",
       [](testkit::MatchDataFixture& f) {
         f.sprites.set("data\\spr\\cdrom.spr", std::vector<std::uint8_t>{'S', 'P'});
       },
       "Palette prefix data\\spr\\cdrom.spr has no checked ordinary envelope."},
      {"malformed gfx sprite",
       [](testkit::MatchDataFixture& f) {
         f.sprites.set("data\\spr\\wwalk.spr", std::vector<std::uint8_t>(20, 7));
       },
       "Gfx palette data\\spr\\wwalk.spr: The registered ordinary scene sprite has no checked envelope."},
      {"missing soil", [](testkit::MatchDataFixture& f) { f.level.remove("soil.img"); },
       "Scene palette requires soil.img."},
      {"missing fill", [](testkit::MatchDataFixture& f) { f.water.remove("fill.img"); },
       "Scene palette requires fill.img."},
      {"missing back", [](testkit::MatchDataFixture& f) { f.level.remove("back.spr"); },
       "Scene palette requires back.spr."},
      {"water group exhausted",
       [](testkit::MatchDataFixture& f) {
         // Only the colour count is at fault here: the sprite is well formed, but the water group
         // cannot hold it beside the other bubbles.
         f.water.set("bubble2.spr",
                     testkit::write_spr(testkit::spr_spec_for_profile(formats::SprProfile::Packed80)));
       },
       "Water palette bubble2.spr: The original scene palette group is exhausted."},
  };
  for (const Case& c : cases) {
    testkit::MatchDataFixture fixture = prefix_fixture();
    c.edit(fixture);
    const auto palette = run_prefix(fixture);
    // A case that is not refused ends the whole test here, since there would be no error to read
    // below. A wrong message is only recorded, and the loop goes on to the next case.
    ASSERT_FALSE(palette.has_value()) << c.what;
    EXPECT_EQ(palette.error().message(), c.message) << c.what;
  }
}

// Refusals whose inner text carries a reader's debugging form: only their fixed beginning is compared.
TEST(PalettePrefix, RefusalsWithReaderTexts) {
  struct Case {
    const char* what;
    // Takes no captures, which is why the garbage bytes below are a static constant: the lambdas
    // can name it without capturing it.
    void (*edit)(testkit::MatchDataFixture&);
    std::string start;
  };
  // No magic: an archive checks the length inside a payload that starts with a known one.
  static const std::vector<std::uint8_t> kGarbage = {7, 7, 7, 7, 7, 7};
  const std::vector<Case> cases = {
      {"malformed gradient", [](testkit::MatchDataFixture& f) { f.level.set("gradient.img", kGarbage); },
       "invalid or unsupported IMG record: "},
      {"malformed fill", [](testkit::MatchDataFixture& f) { f.water.set("fill.img", kGarbage); },
       "invalid or unsupported IMG record: "},
      {"malformed back", [](testkit::MatchDataFixture& f) { f.level.set("back.spr", kGarbage); },
       "Scene palette back.spr: invalid or unsupported plain theme SPR: "},
      {"malformed layer", [](testkit::MatchDataFixture& f) { f.water.set("layer\\layer.spr", kGarbage); },
       "Scene palette layer\\layer.spr: invalid or unsupported plain theme SPR: "},
      {"malformed debris", [](testkit::MatchDataFixture& f) { f.level.set("debris.spr", kGarbage); },
       "Scene palette debris.spr: The registered ordinary scene sprite has no checked envelope."},
      {"missing gradient", [](testkit::MatchDataFixture& f) { f.level.remove("gradient.img"); },
       "Scene palette requires gradient.img."},
      {"missing debris", [](testkit::MatchDataFixture& f) { f.level.remove("debris.spr"); },
       "Scene palette requires debris.spr."},
      {"missing layer", [](testkit::MatchDataFixture& f) { f.water.remove("layer\\layer.spr"); },
       "Scene palette requires layer\\layer.spr."},
      {"malformed grass", [](testkit::MatchDataFixture& f) { f.level.set("grass.img", kGarbage); },
       "grass.img: invalid or unsupported IMG record: "},
  };
  for (const Case& c : cases) {
    testkit::MatchDataFixture fixture = prefix_fixture();
    c.edit(fixture);
    const auto palette = run_prefix(fixture);
    ASSERT_FALSE(palette.has_value()) << c.what;
    // The file name is not always in front: gradient.img and fill.img give the reader's text
    // alone, while grass.img and the theme sprites put the name first. The table keeps that
    // difference.
    EXPECT_TRUE(palette.error().message().starts_with(c.start))
        << c.what << ": " << palette.error().message();
  }
}

// Calls the registration of one sprite directly, without archives, to show that the flag word
// chooses the reader and that a refusal leaves the group as it was.
TEST(PalettePrefix, SceneSpritePaletteRefusals) {
  const std::vector<std::uint8_t> plain = testkit::write_plain_theme_spr(
      3, 4, 1, 0, std::vector<testkit::SprFrameImage>{{0, 0, 4, 1, {1, 2, 3, 0}}});
  // A complete sprite with one more byte. The plain reader must use up its input exactly, so even
  // a single zero at the end is refused.
  std::vector<std::uint8_t> trailing = plain;
  trailing.push_back(0);
  const std::vector<std::uint8_t> oversized(kMaxPrefixFileBytes + 1, 0);
  struct Case {
    const char* what;
    base::Bytes bytes;
    // The flag for plain theme sprites selects the plain reader, and 0 selects the ordinary one.
    // The same plain bytes are refused with 0 and accepted with the flag at the end of this test.
    std::uint32_t flag_word;
    std::string start;
  };
  const std::vector<Case> cases = {
      {"plain with trailing bytes", trailing, kPlainThemeSpriteFlag,
       "invalid or unsupported plain theme SPR: "},
      {"plain read as ordinary", plain, 0, "The registered ordinary scene sprite has no checked envelope."},
      {"above four MiB", oversized, 0, "The registered ordinary scene sprite has no checked envelope."},
  };
  for (const Case& c : cases) {
    // A new group for each case, so that the check for an empty order below speaks of this refusal
    // alone.
    formats::PaletteRegistry group = new_palette_groups()[0];
    const auto registered = register_scene_sprite_palette(group, c.bytes, c.flag_word);
    ASSERT_FALSE(registered.has_value()) << c.what;
    EXPECT_TRUE(registered.error().message().starts_with(c.start))
        << c.what << ": " << registered.error().message();
    EXPECT_TRUE(group.order().empty()) << c.what;
  }
  // The counterpart to the refusals: the unchanged plain bytes register their three colours, which
  // shows that the cases above failed for the reason they name.
  formats::PaletteRegistry group = new_palette_groups()[0];
  ASSERT_TRUE(register_scene_sprite_palette(group, plain, kPlainThemeSpriteFlag));
  EXPECT_EQ(group.order().size(), 3u);
  // A group of two slots cannot take three new colours.
  formats::PaletteRegistry small = *formats::palette_registry_with_range(1, 2);
  EXPECT_EQ(register_scene_sprite_palette(small, plain, kPlainThemeSpriteFlag).error().message(),
            "The original scene palette group is exhausted.");
}

TEST(PalettePrefix, ImagesWithoutAPaletteRegisterNothing) {
  testkit::MatchDataFixture fixture = prefix_fixture();
  testkit::ImgSpec bare;
  bare.name = "bare";
  bare.width = 2;
  bare.height = 2;
  bare.pixels = {1, 2, 3, 4};
  // The files stay present and readable and merely carry no palette, unlike the missing soil case,
  // which is refused. Such an image must be passed over without taking a slot.
  fixture.level.set("soil.img", testkit::write_img(bare));
  fixture.level.set("grass.img", testkit::write_img(bare));
  const auto palette = run_prefix(fixture);
  ASSERT_TRUE(palette.has_value()) << palette.error().message();
  // The first colour of group 3 is now the gradient's first colour.
  EXPECT_EQ(palette->colour_table[249], (formats::PaletteEntry{1, 0, 40, 200}));
}

// Colours are shared only within a group. The same colour is registered once for water and once
// for terrain, so it stands twice in the colour table.
TEST(PalettePrefix, AColourOfWaterAndTerrainTakesASlotInEachGroup) {
  // fill.img's only colour, (10, 60, 160), is the soil's first colour too.
  testkit::MatchDataFixture fixture = prefix_fixture();
  testkit::ImgSpec soil;
  soil.name = "soil";
  soil.has_palette = true;
  soil.palette = {10, 60, 160};
  soil.pixels = {1};
  fixture.level.set("soil.img", testkit::write_img(soil));
  const auto palette = run_prefix(fixture);
  ASSERT_TRUE(palette.has_value()) << palette.error().message();
  EXPECT_EQ(palette->colour_table[249], (formats::PaletteEntry{1, 10, 60, 160}));
  // Looks in the water group's own registry, because a search through the whole table could find
  // the terrain's copy at 249 instead. The array counts from 0 and slot classes from 1, so
  // groups[1] goes with class 2.
  const auto water = formats::find_registered_colour(palette->groups[1], formats::colour_key(10, 60, 160));
  ASSERT_TRUE(water.has_value());
  EXPECT_EQ(slot_class(*water), 2);
  EXPECT_EQ(palette->colour_table[*water], (formats::PaletteEntry{1, 10, 60, 160}));
}

TEST(PalettePrefix, RegisteredInterfaceColoursTakeNoSlot) {
  // 94 colours of its own and the eight interface colours other than black, with the two colours of
  // the other fonts and the interface sprites' black, fill group 1 exactly: the interface step
  // passes, and the first graphics sprite finds no free slot.
  testkit::MatchDataFixture fixture = prefix_fixture();
  std::vector<std::uint8_t> colours;
  // The colours run from (0, 1, 200) to (93, 1, 200). They differ in red only and match none of
  // the other colours involved, so each takes a slot: 94 + 8 + 2 + 1 = 105, the whole of group 1.
  for (std::uint8_t i = 0; i < 94; ++i) colours.insert(colours.end(), {i, 1, 200});
  // Eight triples, from (255, 128, 128) to (255, 255, 255). They must equal the fixed interface
  // colours exactly; one wrong byte would make the interface step ask for another slot and fail
  // with its own message.
  colours.insert(colours.end(), {255, 128, 128, 128, 128, 255, 128, 255, 128, 255, 255, 128,
                                 255, 128, 255, 128, 255, 255, 157, 157, 157, 255, 255, 255});
  fixture.sprites.set("data\\fnt\\smlred1.fnt", testkit::write_font(testkit::sample_font_spec(colours)));
  const auto palette = run_prefix(fixture);
  ASSERT_FALSE(palette.has_value());
  // The beginning shows that the interface step was passed, and the end shows why the next step
  // failed. The sprite's name between them is left open.
  EXPECT_TRUE(palette.error().message().starts_with("Gfx palette data\\spr\\")) << palette.error().message();
  EXPECT_TRUE(palette.error().message().ends_with(": The original scene palette group is exhausted."))
      << palette.error().message();
}

// The soil image's refusal puts the file name before the reader's text. Only the beginning is
// compared, as the rest comes from the reader.
TEST(PalettePrefix, MalformedSoilImageNamesTheFile) {
  testkit::MatchDataFixture fixture = prefix_fixture();
  fixture.level.set("soil.img", std::vector<std::uint8_t>{'I', 'M', 'G'});
  const auto palette = run_prefix(fixture);
  ASSERT_FALSE(palette.has_value());
  EXPECT_TRUE(palette.error().message().starts_with("soil.img: invalid or unsupported IMG record: "))
      << palette.error().message();
}

TEST(PalettePrefix, FixedInterfaceColoursNeedFreeSlots) {
  // A font of 101 distinct colours, the two colours of the other fonts and the interface sprites'
  // black leave one slot: the first interface colour takes it, the second finds none.
  testkit::MatchDataFixture fixture = prefix_fixture();
  std::vector<std::uint8_t> colours;
  // Seven more colours than in the test above, and no interface colours among them: 101 + 2 + 1 =
  // 104 of the 105 slots are taken before the interface step begins.
  for (std::uint8_t i = 0; i < 101; ++i) colours.insert(colours.end(), {i, 1, 200});
  fixture.sprites.set("data\\fnt\\smlred1.fnt", testkit::write_font(testkit::sample_font_spec(colours)));
  const auto palette = run_prefix(fixture);
  ASSERT_FALSE(palette.has_value());
  // The message names no file, since the colours that found no slot are fixed ones and come from
  // no archive.
  EXPECT_EQ(palette.error().message(), "The checked UI palette prefix is exhausted.");
}

}  // namespace
}  // namespace zk::presentation
