// Team fonts: the seven fonts load from the sprite archive in entry order into one registry, and a
// missing, oversized or damaged font leaves its entry with the wrapped sentence naming its file.
#include "zk/team_fonts/team_fonts.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "zk/formats/dir_archive.h"
#include "zk/formats/owned_dir_archive.h"
#include "zk/testkit/dir_writer.h"
#include "zk/testkit/font_writer.h"

namespace zk::team_fonts {
namespace {

using testkit::DirWriter;
using testkit::sample_font_spec;
using testkit::write_font;

// Font i has two colours of its own: (i, 10, 20) and (i, 30, 40).
std::vector<std::uint8_t> team_font(std::uint8_t i) {
  return write_font(sample_font_spec({i, 10, 20, i, 30, 40}));
}

std::vector<std::uint8_t> archive_with(
    const std::vector<std::pair<std::string, std::vector<std::uint8_t>>>& files) {
  DirWriter writer;
  writer.add("data\\spr\\other.spr", std::string_view("not a font"));
  for (const auto& [name, bytes] : files) writer.add(name, bytes);
  return writer.bytes();
}

std::vector<std::pair<std::string, std::vector<std::uint8_t>>> all_fonts() {
  std::vector<std::pair<std::string, std::vector<std::uint8_t>>> files;
  for (std::size_t i = 0; i < kTeamFontCount; ++i)
    files.emplace_back(std::string(kTeamFontFiles[i]), team_font(static_cast<std::uint8_t>(i)));
  return files;
}

TeamFonts load(const std::vector<std::uint8_t>& bytes) {
  const auto archive = formats::parse_dir_archive(bytes);
  if (!archive) throw std::runtime_error(archive.error().message());
  return load_team_fonts(*archive);
}

// The registry slots a font's colours were given, from its colour usage list.
std::vector<std::uint8_t> slots_of(const TeamFonts& fonts, std::size_t entry) {
  std::vector<std::uint8_t> slots;
  for (const auto& use : fonts.entries[entry]->colour_use) {
    const auto slot = formats::find_registered_colour(
        fonts.palette, formats::colour_key(use.colour.red, use.colour.green, use.colour.blue));
    slots.push_back(slot.value_or(0));
  }
  return slots;
}

TEST(TeamFonts, FileNamesAreTwentyBytes) {
  for (const std::string_view name : kTeamFontFiles) EXPECT_EQ(name.size(), 20u) << name;
}

TEST(TeamFonts, AllSevenLoadInEntryOrder) {
  const TeamFonts fonts = load(archive_with(all_fonts()));
  for (std::size_t i = 0; i < kTeamFontCount; ++i) {
    ASSERT_TRUE(fonts.entries[i]) << fonts.entries[i].error().message();
    EXPECT_EQ(fonts.entries[i]->style->source_palette[0].red, i);
  }
  // Slots are handed out from 255 downwards, the red font first.
  EXPECT_EQ(slots_of(fonts, 0), (std::vector<std::uint8_t>{255, 254}));
  EXPECT_EQ(slots_of(fonts, 1), (std::vector<std::uint8_t>{253, 252}));
  EXPECT_EQ(slots_of(fonts, 6), (std::vector<std::uint8_t>{243, 242}));
  EXPECT_EQ(fonts.palette.order().size(), 14u);
  EXPECT_EQ(fonts.palette.slot(0).used, 0);
}

TEST(TeamFonts, MissingFontKeepsItsSentenceAndFreesItsSlots) {
  auto files = all_fonts();
  files.erase(files.begin());  // no red font
  const TeamFonts fonts = load(archive_with(files));
  ASSERT_FALSE(fonts.entries[0]);
  EXPECT_EQ(fonts.entries[0].error().message(),
            "Original team font palette data\\fnt\\stdred1.fnt is unavailable: The sprite archive is missing "
            "data\\fnt\\stdred1.fnt.");
  // The blue font takes the slots the red font would have taken.
  EXPECT_EQ(slots_of(fonts, 1), (std::vector<std::uint8_t>{255, 254}));
  for (std::size_t i = 1; i < kTeamFontCount; ++i) EXPECT_TRUE(fonts.entries[i]) << i;
}

TEST(TeamFonts, EmptyArchiveGivesSevenDiagnostics) {
  const TeamFonts fonts = load(archive_with({}));
  for (std::size_t i = 0; i < kTeamFontCount; ++i) {
    ASSERT_FALSE(fonts.entries[i]);
    EXPECT_EQ(fonts.entries[i].error().message(),
              "Original team font palette " + std::string(kTeamFontFiles[i]) +
                  " is unavailable: The sprite archive is missing " + std::string(kTeamFontFiles[i]) + ".");
  }
  EXPECT_EQ(fonts.palette.order().size(), 0u);
  EXPECT_EQ(fonts.palette.free_count(), 255u);
}

TEST(TeamFonts, FourMiBIsTheLargestFont) {
  auto spec = sample_font_spec({1, 2, 3});
  const std::size_t plain = write_font(spec).size();
  spec.trailing.assign(kMaxTeamFontBytes - plain, 0);
  auto files = all_fonts();
  files[0].second = write_font(spec);
  const TeamFonts exact = load(archive_with(files));
  EXPECT_TRUE(exact.entries[0]) << exact.entries[0].error().message();

  spec.trailing.push_back(0);
  files[0].second = write_font(spec);
  const TeamFonts over = load(archive_with(files));
  ASSERT_FALSE(over.entries[0]);
  EXPECT_EQ(over.entries[0].error().message(),
            "Original team font palette data\\fnt\\stdred1.fnt is unavailable: Font style exceeds four MiB.");
  EXPECT_TRUE(over.entries[1]);
}

TEST(TeamFonts, DamagedFontKeepsTheReadersSentence) {
  auto files = all_fonts();
  auto spec = sample_font_spec({1, 2, 3});
  spec.glyph_count = 300;
  files[4].second = write_font(spec);
  files[5].second = {1, 2, 3};
  const TeamFonts fonts = load(archive_with(files));
  ASSERT_FALSE(fonts.entries[4]);
  EXPECT_EQ(
      fonts.entries[4].error().message(),
      "Original team font palette data\\fnt\\stdppl1.fnt is unavailable: Font glyph count is outside the "
      "bounded 0..256 profile.");
  ASSERT_FALSE(fonts.entries[5]);
  EXPECT_EQ(
      fonts.entries[5].error().message(),
      "Original team font palette data\\fnt\\stdcyn1.fnt is unavailable: Font style source is truncated.");
  // A refused font registers nothing: the white font follows the yellow one directly.
  EXPECT_EQ(slots_of(fonts, 6), (std::vector<std::uint8_t>{247, 246}));
}

TEST(TeamFonts, FullPaletteLeavesLaterFontsWithoutStyle) {
  auto files = all_fonts();
  std::vector<std::uint8_t> many;
  for (unsigned i = 0; i < 250; ++i) {
    many.push_back(static_cast<std::uint8_t>(i));
    many.push_back(77);
    many.push_back(static_cast<std::uint8_t>(255 - i));
  }
  files[0].second = write_font(sample_font_spec(many));  // 250 of the 255 slots
  const TeamFonts fonts = load(archive_with(files));
  EXPECT_TRUE(fonts.entries[0]);
  EXPECT_TRUE(fonts.entries[1]);
  EXPECT_TRUE(fonts.entries[2]);
  ASSERT_FALSE(fonts.entries[3]);  // one slot left for two colours
  EXPECT_EQ(
      fonts.entries[3].error().message(),
      "Original team font palette data\\fnt\\stdyel1.fnt is unavailable: Font palette registration has no "
      "free colour slot.");
  EXPECT_EQ(fonts.palette.free_count(), 1u);
}

TEST(TeamFonts, OwnedArchiveServesTheSameFonts) {
  auto bytes = std::make_shared<const std::vector<std::uint8_t>>(archive_with(all_fonts()));
  const auto owned = formats::parse_shared_dir_archive(bytes);
  ASSERT_TRUE(owned);
  const TeamFonts fonts = load_team_fonts(*owned);
  for (std::size_t i = 0; i < kTeamFontCount; ++i) EXPECT_TRUE(fonts.entries[i]) << i;
  EXPECT_EQ(slots_of(fonts, 3), (std::vector<std::uint8_t>{249, 248}));
}

TEST(TeamFonts, ArchiveNamesCannotHoldUpperCase) {
  // The archive reader refuses upper-case entry names, so a font can only be stored under its
  // lower-case name; the lookup itself ignores letter case.
  DirWriter writer;
  writer.add("DATA\\FNT\\STDRED1.FNT", team_font(0));
  EXPECT_FALSE(formats::parse_dir_archive(writer.bytes()).has_value());
}

}  // namespace
}  // namespace zk::team_fonts
