// Match UI resources: every item of an archive built by our own writers loads on its own, a missing
// or refused item keeps its "{path}: {reason}" text, the shared budgets admit items in load order, and
// font selectors find their list positions.
#include "zk/match_ui_resources/match_ui_resources.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "zk/formats/dir_archive.h"
#include "zk/formats/palette_font.h"
#include "zk/testkit/dir_writer.h"
#include "zk/testkit/font_writer.h"
#include "zk/testkit/img_writer.h"
#include "zk/testkit/spr_writer.h"

namespace zk::match_ui_resources {
namespace {

using Files = std::vector<std::pair<std::string, std::vector<std::uint8_t>>>;

// Keeps the archive bytes alive beside the record, as match preparation keeps its archive.
struct Loaded {
  std::vector<std::uint8_t> bytes;
  std::shared_ptr<const MatchUiResources> record;
};

// Builds an archive from the given files, parses it and runs the loader on it. The bytes are put
// into the result before parsing, so whatever refers to them stays valid after the return: moving
// a vector keeps its buffer. An archive that does not parse throws, which ends the test at the
// broken fixture instead of at some later expectation.
Loaded load(const Files& files) {
  testkit::DirWriter writer;
  // Gives even load({}) a directory with one entry, so the empty case tests names that are not
  // found and not an archive without entries.
  writer.add("data\\spr\\other.spr", std::string_view("not artwork"));
  for (const auto& [name, bytes] : files) writer.add(name, bytes);
  Loaded loaded{writer.bytes(), nullptr};
  const auto archive = formats::parse_dir_archive(loaded.bytes);
  if (!archive) throw std::runtime_error(archive.error().message());
  loaded.record = load_match_ui_resources(*archive);
  return loaded;
}

// A font of two palette colours whose red parts are both `shade`. Tests read that red back to tell
// which file a loaded font came from.
std::vector<std::uint8_t> font(std::uint8_t shade) {
  return testkit::write_font(testkit::sample_font_spec({shade, 10, 20, shade, 30, 40}));
}

// An indexed image filled with 1, its first pixel 0 and its last 2. Stored values count from 1, so
// 2 is the second and last palette colour and 0 is clear. Width and height must not be zero,
// because the first and last pixels are written without a check.
std::vector<std::uint8_t> image(std::uint16_t width, std::uint16_t height) {
  testkit::ImgSpec spec;
  spec.name = "icon";
  spec.has_palette = true;
  spec.palette = {200, 100, 50, 10, 20, 30};
  spec.width = width;
  spec.height = height;
  spec.pixels.assign(std::size_t{width} * height, 1);
  spec.pixels[0] = 0;
  spec.pixels.back() = 2;
  return testkit::write_img(spec);
}

// A sprite with one frame as large as the sprite itself. A zero width is allowed here: the pixel
// list is then empty and nothing indexes it.
std::vector<std::uint8_t> border(std::uint16_t width, std::uint16_t height) {
  std::vector<testkit::SprFrameImage> frames = {
      {0, 0, width, height, std::vector<std::uint8_t>(std::size_t{width} * height, 1)}};
  return testkit::write_spr(
      testkit::packed_spr_spec(formats::SprProfile::Packed80, width, height, 0, frames, 1));
}

// `id` indexes the file table directly, so it must be below kWeaponIconSlots. Weapon ids start at
// 1.
std::string icon_path(std::string_view folder, std::size_t id) {
  return fmt::format("data\\icons\\{}\\{}", folder, kWeaponIconFiles[id]);
}

// Files come in table order, so files[p] is the font of position p. Tests rely on this when they
// damage, pad or erase one by its index.
Files all_fonts() {
  Files files;
  // The position doubles as the shade, which gives font p the red value p.
  for (std::size_t p = 0; p < kPaletteFontCount; ++p)
    files.emplace_back(std::string(kPaletteFontFiles[p].path), font(static_cast<std::uint8_t>(p)));
  return files;
}

TEST(MatchUiResources, TablesHoldTheirItems) {
  EXPECT_EQ(kPaletteFontFiles[8].selector, 16);
  EXPECT_EQ(kPaletteFontFiles[15].path, "data\\fnt\\medwht1.fnt");
  // Finds ids listed twice: the second visit meets a slot that is already set. The range check has
  // to stop the test first, since an id outside it would index past the end of the array.
  std::array<bool, kWeaponIconSlots> seen{};
  for (const std::uint8_t id : kWeaponIconLoadOrder) {
    ASSERT_TRUE(id >= 1 && id < kWeaponIconSlots);
    // The id is widened because a std::uint8_t would be streamed as a character and not as a
    // number.
    EXPECT_FALSE(seen[id]) << int{id};
    seen[id] = true;
  }
  EXPECT_EQ(icon_path("hi", 47), "data\\icons\\hi\\nuke.img");
}

TEST(MatchUiResources, EmptyArchiveFillsEveryFailureText) {
  const Loaded loaded = load({});
  const MatchUiResources& r = *loaded.record;
  for (std::size_t p = 0; p < kPaletteFontCount; ++p) {
    EXPECT_EQ(r.fonts[p], nullptr);
    EXPECT_EQ(r.font_failures[p], std::string(kPaletteFontFiles[p].path) + ": missing original clock font");
  }
  // Slot 0 belongs to no weapon. It holds neither an image nor a failure text, which is why the
  // loops over ids start at 1.
  EXPECT_FALSE(r.highlighted_icons[0] || r.plain_icons[0]);
  EXPECT_FALSE(r.highlighted_icon_failures[0] || r.plain_icon_failures[0]);
  for (std::size_t id = 1; id < kWeaponIconSlots; ++id) {
    EXPECT_FALSE(r.highlighted_icons[id] || r.plain_icons[id]);
    EXPECT_EQ(r.highlighted_icon_failures[id], icon_path("hi", id) + ": missing original icon");
    EXPECT_EQ(r.plain_icon_failures[id], icon_path("lo", id) + ": missing original icon");
  }
  EXPECT_EQ(r.wind_failures[0], "data\\img\\windl.img: missing original wind artwork");
  EXPECT_EQ(r.wind_failures[1], "data\\img\\windr.img: missing original wind artwork");
  for (std::size_t p = 0; p < kReplayBorderFiles.size(); ++p) {
    EXPECT_FALSE(r.replay_border[p]);
    EXPECT_EQ(r.replay_border_failures[p],
              std::string(kReplayBorderFiles[p]) + ": missing original replay border");
  }
}

TEST(MatchUiResources, FontsLoadIntoOneRegistryInTableOrder) {
  Files files = all_fonts();
  // Erasing moves the later files one place down in the archive. Fonts are found by path, so
  // position 3 alone stays empty and the others keep their places.
  files.erase(files.begin() + 3);  // no smlyel1
  const Loaded loaded = load(files);
  const MatchUiResources& r = *loaded.record;
  for (std::size_t p = 0; p < kPaletteFontCount; ++p) {
    if (p == 3) {
      EXPECT_EQ(r.fonts[p], nullptr);
      EXPECT_EQ(r.font_failures[p], "data\\fnt\\smlyel1.fnt: missing original clock font");
      continue;
    }
    // Stops the test on a null font, because the lines below dereference it.
    ASSERT_NE(r.fonts[p], nullptr) << p << ": " << r.font_failures[p].value_or("");
    EXPECT_FALSE(r.font_failures[p]);
    // Red equal to p proves that position p holds its own file and not a neighbour's, before and
    // after the gap at 3.
    EXPECT_EQ(r.fonts[p]->source_palette[0].red, p);
  }
  // Twenty fonts of two colours each fit the registry's 255 slots together.
  EXPECT_EQ(r.fonts[19]->source_palette.size(), 2u);
}

TEST(MatchUiResources, FontFailuresKeepTheirOwnTexts) {
  Files files = all_fonts();
  // Five bytes end inside the font's own data, so the text after the path comes from the font
  // parser.
  files[0].second.resize(5);                            // damaged
  // One byte over the limit for a single file. The zeros are no font either, so the size text
  // shows that the length is checked before the content is parsed.
  files[1].second.assign(kMaxPaletteFontBytes + 1, 0);  // oversized
  const Loaded loaded = load(files);
  const MatchUiResources& r = *loaded.record;
  EXPECT_EQ(r.font_failures[0], "data\\fnt\\smlred1.fnt: Font style source is truncated.");
  EXPECT_EQ(r.font_failures[1],
            "data\\fnt\\smlblu1.fnt: Original clock fonts exceed the bounded source cache.");
  // Two refused fonts in front do not stop the ones behind them.
  EXPECT_NE(r.fonts[2], nullptr);
}

TEST(MatchUiResources, FontSourceTotalIsBounded) {
  // Eight fonts padded to 4 MiB each reach the 32 MiB total exactly, which still fits; every later
  // font exceeds it.
  Files files = all_fonts();
  // The zeros follow a complete font, and the parser accepts such trailing bytes. Each file is
  // exactly at the limit for one file, so this also shows that this limit is inclusive.
  for (std::size_t p = 0; p < 8; ++p) files[p].second.resize(kMaxPaletteFontBytes, 0);
  const Loaded loaded = load(files);
  const MatchUiResources& r = *loaded.record;
  for (std::size_t p = 0; p < 8; ++p) EXPECT_NE(r.fonts[p], nullptr) << p;
  // These fonts are small and would load on their own. With the total already used up, even a few
  // bytes are refused, with the same text as a single oversized file.
  for (std::size_t p = 8; p < kPaletteFontCount; ++p) {
    EXPECT_EQ(r.fonts[p], nullptr);
    EXPECT_EQ(r.font_failures[p], std::string(kPaletteFontFiles[p].path) +
                                      ": Original clock fonts exceed the bounded source cache.");
  }
}

TEST(MatchUiResources, SelectorsFindTheirPositions) {
  const Loaded loaded = load(all_fonts());
  const MatchUiResources& r = *loaded.record;
  struct Case {
    std::uint8_t selector;
    std::optional<std::size_t> position;
  };
  // Selectors form two runs: 1 to 8 are positions 0 to 7 (selector minus 1), and 16 to 27 are
  // positions 8 to 19 (selector minus 8, so 23 gives 15). The cases take both ends of each run and
  // the values just outside them.
  const Case cases[] = {{0, std::nullopt}, {1, 0},   {8, 7},   {9, std::nullopt},  {15, std::nullopt},
                        {16, 8},           {23, 15}, {27, 19}, {28, std::nullopt}, {255, std::nullopt}};
  for (const Case& c : cases) {
    EXPECT_EQ(palette_font_position(c.selector), c.position) << int{c.selector};
    const formats::FontStyle* found = palette_font(r, c.selector);
    if (c.position) {
      // Compares addresses: the lookup hands out the record's own font, so the pointer is good no
      // longer than the record.
      EXPECT_EQ(found, r.fonts[*c.position].get());
    } else {
      EXPECT_EQ(found, nullptr);
    }
  }
  Files files = all_fonts();
  files.erase(files.begin() + 15);  // no medwht1, selector 23
  const Loaded missing = load(files);
  EXPECT_EQ(palette_font(*missing.record, 23), nullptr);
  EXPECT_EQ(palette_font_failure(*missing.record, 23), "data\\fnt\\medwht1.fnt: missing original clock font");
  // No text has two meanings: selector 22 has loaded, while selector 12 names no font at all. A
  // caller that must tell them apart has to ask for the position or the font too.
  EXPECT_EQ(palette_font_failure(*missing.record, 22), std::nullopt);
  EXPECT_EQ(palette_font_failure(*missing.record, 12), std::nullopt);
}

TEST(MatchUiResources, IconsLoadWithDigestsAndTheirBounds) {
  Files files;
  files.emplace_back(icon_path("hi", 1), image(32, 32));
  // 128 pixels on each side is still accepted; the next icon is one pixel wider and is refused.
  files.emplace_back(icon_path("lo", 1), image(128, 128));
  files.emplace_back(icon_path("hi", 2), image(129, 8));
  // Zeros are no IMG record, so the "oversized" text below shows that the byte limit is applied
  // before parsing.
  files.emplace_back(icon_path("hi", 3), std::vector<std::uint8_t>(kMaxIconFileBytes + 1, 0));
  std::vector<std::uint8_t> unpainted = image(4, 4);
  // The writer puts the pixels last, so the final byte of the file is pixel 15 of the 4 x 4 image,
  // the one the expected text names.
  unpainted[unpainted.size() - 1] = 9;  // beyond its two palette entries
  files.emplace_back(icon_path("hi", 4), unpainted);
  files.emplace_back(icon_path("hi", 5), std::vector<std::uint8_t>{'I', 'M', 'G'});
  const Loaded loaded = load(files);
  const MatchUiResources& r = *loaded.record;
  ASSERT_TRUE(r.highlighted_icons[1]);
  EXPECT_EQ(r.highlighted_icons[1]->image.width, 32);
  EXPECT_EQ(r.highlighted_icons[1]->image.pixels.size(), 32u * 32u * 4u);
  // The digest covers the file as stored in the archive, not the converted RGBA pixels.
  EXPECT_EQ(r.highlighted_icons[1]->source_digest, base::sha256(files[0].second));
  EXPECT_EQ(r.highlighted_icons[1]->image.text, preview::kIndexedImageText);
  // Stored 0 is clear, stored 1 the first palette colour.
  EXPECT_EQ(std::vector<std::uint8_t>(r.highlighted_icons[1]->image.pixels.begin(),
                                      r.highlighted_icons[1]->image.pixels.begin() + 8),
            (std::vector<std::uint8_t>{0, 0, 0, 0, 200, 100, 50, 255}));
  EXPECT_FALSE(r.highlighted_icon_failures[1]);
  EXPECT_TRUE(r.plain_icons[1]);
  EXPECT_EQ(r.highlighted_icon_failures[2], icon_path("hi", 2) + ": original icon exceeds 128-pixel bounds");
  EXPECT_EQ(r.highlighted_icon_failures[3], icon_path("hi", 3) + ": oversized original icon");
  EXPECT_EQ(r.highlighted_icon_failures[4],
            icon_path("hi", 4) + ": Image pixel 15 uses index 9, outside its 2 palette entries.");
  // Stops here without a text, because the next check dereferences it.
  ASSERT_TRUE(r.highlighted_icon_failures[5]);
  EXPECT_TRUE(r.highlighted_icon_failures[5]->starts_with(icon_path("hi", 5) +
                                                          ": invalid or unsupported IMG record: Truncated"))
      << *r.highlighted_icon_failures[5];
  // The two folders are judged apart: icon 2 is too wide in "hi" and simply absent in "lo", and
  // each side keeps its own text.
  EXPECT_EQ(r.plain_icon_failures[2], icon_path("lo", 2) + ": missing original icon");
}

TEST(MatchUiResources, AllIconsAtTheirLargestFitThePixelBudget) {
  // 96 icons of 128 x 128 take 6 MiB of RGBA pixels, within the 8 MiB budget.
  Files files;
  const std::vector<std::uint8_t> big = image(128, 128);
  // One icon takes 128 * 128 * 4 = 65536 bytes, and the 48 ids stand in two folders each.
  for (std::size_t id = 1; id < kWeaponIconSlots; ++id) {
    files.emplace_back(icon_path("hi", id), big);
    files.emplace_back(icon_path("lo", id), big);
  }
  const Loaded loaded = load(files);
  const MatchUiResources& r = *loaded.record;
  for (std::size_t id = 1; id < kWeaponIconSlots; ++id) {
    EXPECT_TRUE(r.highlighted_icons[id]) << id;
    EXPECT_TRUE(r.plain_icons[id]) << id;
  }
}

TEST(MatchUiResources, WindImagesHaveTheirExtent) {
  struct Case {
    std::uint16_t width;
    std::uint16_t height;
    bool loads;
  };
  // The limits are inclusive, and each side is exceeded by one pixel on its own, so neither check
  // can hide behind the other.
  for (const Case& c : {Case{256, 64, true}, Case{257, 64, false}, Case{256, 65, false}}) {
    // Just the right-hand image is in the archive. Its result must land in position 1 while
    // position 0 still reports the left one as missing.
    const Loaded loaded = load({{"data\\img\\windr.img", image(c.width, c.height)}});
    const MatchUiResources& r = *loaded.record;
    EXPECT_EQ(r.wind_images[1].has_value(), c.loads) << c.width << " x " << c.height;
    if (!c.loads) {
      EXPECT_EQ(r.wind_failures[1],
                "data\\img\\windr.img: original wind artwork exceeds the bounded 256 × 64 extent");
    }
    EXPECT_EQ(r.wind_failures[0], "data\\img\\windl.img: missing original wind artwork");
  }
}

// Gives each border position a different outcome in one archive, so a result stored at the wrong
// position would show.
TEST(MatchUiResources, ReplayBorderSprites) {
  Files files;
  files.emplace_back(std::string(kReplayBorderFiles[0]), border(16, 4));
  // 1025 x 2 is just 2050 pixels, so it is the width that is refused here and not the area.
  files.emplace_back(std::string(kReplayBorderFiles[1]), border(1025, 2));
  files.emplace_back(std::string(kReplayBorderFiles[2]),
                     std::vector<std::uint8_t>(kMaxReplayBorderFileBytes + 1, 0));
  // A width of zero makes a readable sprite with nothing to draw. Code that shows the border must
  // therefore accept a position with neither an image nor a text.
  files.emplace_back(std::string(kReplayBorderFiles[3]), border(0, 4));
  files.emplace_back(std::string(kReplayBorderFiles[4]), std::vector<std::uint8_t>{1, 2, 3});
  const Loaded loaded = load(files);
  const MatchUiResources& r = *loaded.record;
  ASSERT_TRUE(r.replay_border[0]) << r.replay_border_failures[0].value_or("");
  EXPECT_EQ(r.replay_border[0]->frame.width, 16);
  EXPECT_EQ(r.replay_border[0]->source_digest, base::sha256(files[0].second));
  EXPECT_FALSE(r.replay_border_failures[0]);
  EXPECT_EQ(r.replay_border_failures[1],
            "data\\spr\\tvbottom.spr: original replay border exceeds the bounded presentation cache");
  EXPECT_EQ(r.replay_border_failures[2], "data\\spr\\tvleft.spr: original replay border exceeds four MiB");
  // A first frame without a drawable area leaves its position empty without a text.
  EXPECT_FALSE(r.replay_border[3]);
  EXPECT_FALSE(r.replay_border_failures[3]) << r.replay_border_failures[3].value_or("");
  // Three bytes are no sprite. The check covers the path and the fixed opening of the text and
  // leaves the parser's own wording open.
  ASSERT_TRUE(r.replay_border_failures[4]);
  EXPECT_TRUE(r.replay_border_failures[4]->starts_with("data\\spr\\tvhigh.spr: Could not read sprite: "))
      << *r.replay_border_failures[4];
}

}  // namespace
}  // namespace zk::match_ui_resources
