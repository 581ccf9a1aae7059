// The sound-bank tool's resources over executables our own writer made: the usual tool with and
// without a chosen language, a missing background, the background's bounds and palette rules, the
// dialogs' languages and size bound, a tool over 4 MiB, and the cache key; the accelerator marks of
// its captions.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "zk/assets/asset_store.h"
#include "zk/bank_frontend/bank_tool_resources.h"
#include "zk/testkit/bank_tool_writer.h"
#include "zk/testkit/game_folder.h"

namespace zk::bank_frontend {
namespace {

// Each test describes a small executable as a spec, has the test kit write it to bytes in memory,
// and checks what the resource reader gets out of them. The sample spec is the working baseline: a
// test changes one part of it, so a different result comes from that part. Results come at two
// levels, since a missing part leaves an empty optional or an absent dialog inside the resources,
// while a broken or oversized part empties the whole result. The last test adds the cache, which
// is matched to a game data store and a language.
std::vector<std::uint8_t> tool_bytes(const testkit::BankToolSpec& spec) {
  return testkit::write_bank_tool(spec).file.bytes;
}

// The default language is no choice at all. The bytes die when this returns, so the tests look at
// the result after its input is gone. An empty optional means the tool as a whole was refused, not
// that one part is missing.
std::optional<BankToolResources> read(const testkit::BankToolSpec& spec, BankToolLanguage language = {}) {
  const std::vector<std::uint8_t> bytes = tool_bytes(spec);
  return read_bank_tool_resources(bytes, language);
}

TEST(StripAcceleratorMarks, DoubledMarksGiveOneAndOthersGoWithALoneMarkAtTheEnd) {
  struct Case {
    std::string_view text;
    std::string_view stripped;
  };
  // Marks are taken in pairs from the left. In "&&&" the first two give one "&" and the third,
  // alone at the end, is dropped. In "a&&b&c" the pair becomes "&" and the single mark before c
  // goes, which leaves "a&bc".
  for (const Case& c :
       {Case{"plain", "plain"}, Case{"&Set...", "Set..."}, Case{"Sounds && voices", "Sounds & voices"},
        Case{"Save&", "Save"}, Case{"&", ""}, Case{"&&&", "&"}, Case{"a&&b&c", "a&bc"}, Case{"", ""}})
    EXPECT_EQ(strip_accelerator_marks(c.text), c.stripped) << c.text;
}

TEST(ReadToolU32, ReadsLittleEndianWordsAndRefusesFewerThanFourBytes) {
  const std::vector<std::uint8_t> bytes{0x78, 0x56, 0x34, 0x12, 0xFF};
  EXPECT_EQ(read_tool_u32(bytes, 0), 0x12345678U);
  // The offset need not be a multiple of four: from 1 the bytes 56 34 12 FF are read, lowest
  // first.
  EXPECT_EQ(read_tool_u32(bytes, 1), 0xFF123456U);
  // From offset 2 only three of the five bytes are left.
  EXPECT_FALSE(read_tool_u32(bytes, 2).has_value());
  // Offset 9 is past the end. A bound check written as size minus offset would wrap around here,
  // because 5 - 9 in unsigned arithmetic is a huge number.
  EXPECT_FALSE(read_tool_u32(bytes, 9).has_value());
}

TEST(BankToolResources, TheUsualToolGivesHintsBackgroundAndDialogsWithoutALanguage) {
  const auto resources = read(testkit::sample_bank_tool_spec());
  ASSERT_TRUE(resources.has_value());
  // Without a chosen language the captions are the built-in ones and the hints are English (UK).
  EXPECT_FALSE(resources->captions.has_value());
  ASSERT_TRUE(resources->hint_texts.has_value());
  EXPECT_EQ(resources->hint_texts->at(3), "2057 string 3");
  ASSERT_TRUE(resources->background.has_value());
  EXPECT_EQ(resources->background->width, 4U);
  EXPECT_EQ(resources->background->height, 3U);
  // An ASSERT, because the checks below index into the buffer: 4 x 3 pixels of four bytes are 48
  // bytes.
  ASSERT_EQ(resources->background->rgba.size(), 4U * 3U * 4U);
  // Pixel (1, 2) is palette entry 3: (48, 207, 3), opaque; the rows were stored from the bottom.
  const std::size_t at = (2 * 4 + 1) * 4;
  // Row 2 of width 4 plus column 1 is pixel 9, so its four bytes start at 36. Row 2 is the last
  // one counted from the top, so a decoder that forgot to flip the stored rows would show another
  // pixel here.
  EXPECT_EQ(resources->background->rgba[at], 48);
  EXPECT_EQ(resources->background->rgba[at + 1], 207);
  EXPECT_EQ(resources->background->rgba[at + 2], 3);
  EXPECT_EQ(resources->background->rgba[at + 3], 255);
  std::vector<std::uint16_t> ids;
  for (const auto& [id, dialog] : resources->dialogs) ids.push_back(id);
  // The comparison includes the order, so it relies on the dialogs being walked by ascending id.
  EXPECT_EQ(ids, (std::vector<std::uint16_t>{100, 102, 131, 144, 30721}));
  EXPECT_EQ(resources->dialogs.at(102).caption, "Dialog 102");
}

TEST(BankToolResources, AChosenLanguageGivesCaptionsAndHintsAndAnAbsentOneFallsBackToEnglishHints) {
  struct Case {
    const char* what;
    std::vector<std::uint16_t> languages;
    // A flag that says a language is chosen, then its LANGID; empty braces mean none is chosen.
    BankToolLanguage chosen;
    std::optional<std::string> caption;
    std::optional<std::string> hint;
  };
  // Captions and hints fall back differently. With 1036 chosen and only 1031 and 2057 stored,
  // there are no captions, yet the hints come from 2057. With only 1031 stored and nothing chosen,
  // the German strings do not stand in for the English ones, so both are empty.
  for (const Case& c :
       {Case{"German chosen", {1031, 2057}, {true, 1031}, "1031 string 5", "1031 string 5"},
        Case{"French chosen, not in the tool", {1031, 2057}, {true, 1036}, std::nullopt, "2057 string 5"},
        Case{"none chosen, no English", {1031}, {}, std::nullopt, std::nullopt},
        Case{"no strings at all", {}, {true, 1031}, std::nullopt, std::nullopt}}) {
    testkit::BankToolSpec spec = testkit::sample_bank_tool_spec();
    spec.string_languages = c.languages;
    const auto resources = read(spec, c.chosen);
    ASSERT_TRUE(resources.has_value()) << c.what;
    // An absent table is turned into nullopt, so a single comparison covers both "no table" and
    // "wrong text". The same is done for the hints.
    EXPECT_EQ(resources->captions ? std::optional(resources->captions->at(5)) : std::nullopt, c.caption)
        << c.what;
    EXPECT_EQ(resources->hint_texts ? std::optional(resources->hint_texts->at(5)) : std::nullopt, c.hint)
        << c.what;
    // The dialogs do not depend on the string tables: all five stay even when the tool has no
    // strings.
    EXPECT_EQ(resources->dialogs.size(), 5U) << c.what;
  }
}

TEST(BankToolResources, WithoutBitmap130TheDialogsAndStringsStay) {
  testkit::BankToolSpec spec = testkit::sample_bank_tool_spec();
  // An absent background is allowed and costs only itself; a background that is present but
  // malformed is treated differently, as the next test shows.
  spec.background.reset();
  const auto resources = read(spec);
  ASSERT_TRUE(resources.has_value());
  EXPECT_FALSE(resources->background.has_value());
  EXPECT_TRUE(resources->hint_texts.has_value());
  EXPECT_EQ(resources->dialogs.size(), 5U);
}

TEST(BankToolResources, TheBackgroundsBoundsAndFormatDecideForTheWholeTool) {
  struct Case {
    const char* what;
    testkit::DibSpec dib;
    bool available;
  };
  // Builds an image whose pixels all use index 255, the last palette entry, so it is valid only
  // with the full 256 colours.
  const auto eight_bit = [](std::int32_t width, std::int32_t height) {
    testkit::DibSpec dib;
    dib.width = width;
    dib.height = height;
    dib.bits = 8;
    for (int i = 0; i < 256; ++i)
      dib.palette.push_back({static_cast<std::uint8_t>(i), 0, static_cast<std::uint8_t>(255 - i)});
    // In a DIB header a count of 0 stands for the full palette of the bit depth, here 256 entries.
    dib.colours_used = 0;
    // A negative height marks rows stored from the top, so the pixel buffer is sized by its
    // absolute value: 5 x -2 needs 10 indices.
    const std::int32_t rows = height < 0 ? -height : height;
    dib.pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(rows), 255);
    return dib;
  };
  testkit::DibSpec true_colour = eight_bit(4, 3);
  true_colour.bits = 24;
  true_colour.palette.clear();
  testkit::DibSpec sixteen_at_eight = eight_bit(4, 3);
  // The header still says 0, meaning 256 colours, while only 16 entries follow it.
  sixteen_at_eight.palette.resize(16);
  testkit::DibSpec too_many_colours = testkit::bank_tool_background_spec(4, 3);
  // Four bits can address 16 colours, so 17 is one more than the format allows.
  too_many_colours.colours_used = 17;
  testkit::DibSpec index_beyond = testkit::bank_tool_background_spec(4, 3);
  // Palette and count agree on four entries, which makes the header consistent. What is left to
  // refuse is a pixel index above 3.
  index_beyond.palette.resize(4);
  index_beyond.colours_used = 4;
  for (const Case& c :
       {Case{"1024 x 1024 at 8 bits", eight_bit(1024, 1024), true},
        Case{"top-first rows", eight_bit(5, -2), true}, Case{"1025 wide", eight_bit(1025, 2), false},
        Case{"1025 high", eight_bit(2, 1025), false}, Case{"no rows", eight_bit(4, 0), false},
        Case{"24 bits", true_colour, false},
        Case{"colours used 0 at 8 bits with 16 entries", sixteen_at_eight, false},
        Case{"17 colours at 4 bits", too_many_colours, false},
        Case{"a pixel beyond the palette", index_beyond, false}}) {
    testkit::BankToolSpec spec = testkit::sample_bank_tool_spec();
    spec.background = c.dib;
    const auto resources = read(spec);
    // A bad background must empty the whole result, not just the background field.
    EXPECT_EQ(resources.has_value(), c.available) << c.what;
    // EXPECT_EQ above does not stop the test, so the result is tested again before it is
    // dereferenced.
    if (resources && c.available) {
      ASSERT_TRUE(resources->background.has_value()) << c.what;
      EXPECT_EQ(resources->background->width, static_cast<std::uint32_t>(c.dib.width)) << c.what;
    }
  }
}

TEST(BankToolBackground, HeaderChecksAndSizesAreRefusedBeforeAnythingIsDecoded) {
  std::vector<std::uint8_t> dib = testkit::write_dib(testkit::bank_tool_background_spec(4, 3));
  // The unpatched image has to decode, otherwise the refusals below would prove nothing about the
  // patches.
  ASSERT_TRUE(decode_bank_tool_background(dib).has_value());
  // The offset counts from the start of the DIB header: size at 0, width at 4, height at 8, planes
  // and bit depth sharing the word at 12, compression at 16.
  struct Patch {
    const char* what;
    std::size_t offset;
    std::uint32_t value;
  };
  // 0x00040002 puts 2 planes in the low half and keeps 4 bits in the high half. As signed numbers
  // 0xFFFFFFFF is a width of -1, and 0x80000000 is a height whose negation does not fit in 32
  // bits, so the range has to be checked before the sign is dropped.
  for (const Patch& p :
       {Patch{"compressed", 16, 2}, Patch{"header of 12 bytes", 0, 12}, Patch{"two planes", 12, 0x00040002},
        Patch{"the widest width", 4, 0xFFFFFFFF}, Patch{"the most negative height", 8, 0x80000000}}) {
    // Each patch starts from a fresh copy, so the patches do not add up.
    std::vector<std::uint8_t> patched = dib;
    // Written lowest byte first, as the header stores it: 12 becomes 0C 00 00 00.
    for (std::size_t i = 0; i < 4; ++i) patched[p.offset + i] = static_cast<std::uint8_t>(p.value >> (8 * i));
    EXPECT_FALSE(decode_bank_tool_background(patched).has_value()) << p.what;
  }
  // Rows cut short, and fewer than 16 bytes.
  std::vector<std::uint8_t> cut(dib.begin(), dib.end() - 1);
  EXPECT_FALSE(decode_bank_tool_background(cut).has_value());
  EXPECT_FALSE(decode_bank_tool_background(base::Bytes(dib.data(), 15)).has_value());
}

TEST(BankToolResources, DialogsAreFoundByTheirLanguagesAndOneOverItsBoundMakesTheToolUnavailable) {
  testkit::BankToolSpec spec = testkit::sample_bank_tool_spec();
  // 131 only in English (United States), which is tried for 30721 alone; 102 in the chosen language.
  for (testkit::BankToolDialog& dialog : spec.dialogs) {
    if (dialog.id == 131) dialog.language = 1033;
    if (dialog.id == 102) dialog.language = 1031;
  }
  // With 1031 chosen, 102 is found under it, while 131 under 1033 is passed over although the tool
  // contains it. A dialog that is not found is simply absent and does not make the tool
  // unavailable.
  auto resources = read(spec, {true, 1031});
  ASSERT_TRUE(resources.has_value());
  EXPECT_FALSE(resources->dialogs.contains(131));
  EXPECT_TRUE(resources->dialogs.contains(30721));
  EXPECT_TRUE(resources->dialogs.contains(102));
  // Without the language 102 is not found in the neutral one.
  resources = read(spec);
  ASSERT_TRUE(resources.has_value());
  EXPECT_FALSE(resources->dialogs.contains(102));

  // Dialog 144 grown by controls, then by its last control's title a unit at a time: the last
  // template within 8,192 bytes is read, the first one beyond them makes the whole tool unavailable.
  testkit::BankToolSpec sized = testkit::sample_bank_tool_spec();
  // The steps below pick the dialog by position, so a changed order in the sample spec must stop
  // the test here.
  ASSERT_EQ(sized.dialogs[3].id, 144);
  // This is a reference into the spec, so growing the dialog also grows what read(sized) will
  // write.
  testkit::DialogTemplateSpec& dialog = sized.dialogs[3].spec;
  const auto bytes_of = [](const testkit::DialogTemplateSpec& spec) {
    return testkit::write_dialog_template(spec).bytes.size();
  };
  // The coarse step: whole controls are added to a copy, and the copy is kept only while it fits.
  // When the loop breaks, the dialog is still within the bound.
  for (;;) {
    testkit::DialogTemplateSpec more = dialog;
    testkit::DialogControlSpec control = more.controls.back();
    // Counting on from the last control gives each added one its own id.
    control.id += 1;
    control.title = testkit::template_text(std::string(30, 'c'));
    more.controls.push_back(std::move(control));
    if (bytes_of(more) > kMaxBankToolDialogBytes) break;
    dialog = std::move(more);
  }
  testkit::DialogTemplateSpec within = dialog;
  // The fine step: the dialog is saved before each added unit. On leaving, "within" holds the last
  // size that fits and "dialog" the first that does not.
  while (bytes_of(dialog) <= kMaxBankToolDialogBytes) {
    within = dialog;
    dialog.controls.back().title.text += u"x";
  }
  // A UTF-16 unit takes two bytes, so the largest fitting template must be at least 8,190 bytes.
  // This shows that the two sizes really sit at either side of the bound.
  EXPECT_GE(bytes_of(within), kMaxBankToolDialogBytes - 2);
  // The reference has left the oversized template in the spec, so this reads the first size beyond
  // the bound.
  EXPECT_FALSE(read(sized).has_value());
  sized.dialogs[3].spec = within;
  const auto kept = read(sized);
  ASSERT_TRUE(kept.has_value());
  EXPECT_TRUE(kept->dialogs.contains(144));
}

TEST(BankToolResources, NotAnExecutableOrOver4MiBIsUnavailable) {
  // The bytes begin with the executable signature but end right after it, so the signature alone
  // must not be enough.
  const std::vector<std::uint8_t> text{'M', 'Z', 'n', 'o'};
  EXPECT_FALSE(read_bank_tool_resources(text, {}).has_value());
  std::vector<std::uint8_t> long_tool = tool_bytes(testkit::sample_bank_tool_spec());
  // One byte over the bound; the added bytes are zeros behind the image.
  long_tool.resize(kMaxBankToolBytes + 1);
  EXPECT_FALSE(read_bank_tool_resources(long_tool, {}).has_value());
  // Cut back to exactly the bound, the tool reads again, so the zeros behind it do no harm and the
  // limit is inclusive.
  long_tool.resize(kMaxBankToolBytes);
  EXPECT_TRUE(read_bank_tool_resources(long_tool, {}).has_value()) << "4 MiB is within the bound";
}

// Indexes the folder under the standard limits and shares the store, since loading takes the
// shared pointer while the cache check takes the plain address.
std::shared_ptr<const assets::AssetStore> store_of(const testkit::GameFolder& folder) {
  auto store = assets::build_asset_index(folder.root(), assets::standard_asset_source_limits());
  EXPECT_TRUE(store.has_value());
  return std::make_shared<const assets::AssetStore>(std::move(*store));
}

TEST(LoadBankToolResources, TheInspectedBytesAreParsedForTheirGameDataAndTheCacheKnowsItsKey) {
  // No game data: unavailable, cached for no store, even with bytes at hand.
  const auto bytes =
      std::make_shared<const std::vector<std::uint8_t>>(tool_bytes(testkit::sample_bank_tool_spec()));
  BankToolCache cache = load_bank_tool_resources(nullptr, bytes, {});
  EXPECT_FALSE(cache.resources.has_value());
  // A failed load is also a valid cache entry: currency goes by the key, not by whether there are
  // resources.
  EXPECT_TRUE(bank_tool_cache_current(cache, nullptr, {}));

  testkit::GameFolder folder;
  // The folder holds no tool, so the resources loaded below can only come from the bytes passed
  // in.
  folder.add_file("Data/readme.txt", "none");
  const auto store = store_of(folder);
  // The entry made for no store must not serve a real one.
  EXPECT_FALSE(bank_tool_cache_current(cache, store.get(), {}));
  cache = load_bank_tool_resources(store, bytes, {true, 1031});
  ASSERT_TRUE(cache.resources.has_value());
  EXPECT_TRUE(cache.resources->captions.has_value());
  EXPECT_TRUE(bank_tool_cache_current(cache, store.get(), {true, 1031}));
  // The same store with another chosen LANGID is out of date, and so is the same store with the
  // choice switched off.
  EXPECT_FALSE(bank_tool_cache_current(cache, store.get(), {true, 2057}));
  EXPECT_FALSE(bank_tool_cache_current(cache, store.get(), {}));
  // Without a chosen language on either side the LANGID does not count.
  const BankToolCache plain = load_bank_tool_resources(store, bytes, {false, 7});
  // 7 and 9 differ, but both flags are false, so the entry still counts as current.
  EXPECT_TRUE(bank_tool_cache_current(plain, store.get(), {false, 9}));
  // Game data whose inspection found no readable tool: unavailable, kept for that store.
  const BankToolCache none = load_bank_tool_resources(store, nullptr, {});
  EXPECT_FALSE(none.resources.has_value());
  // Keeping the empty result current means a caller that goes by this check need not repeat a load
  // for this store.
  EXPECT_TRUE(bank_tool_cache_current(none, store.get(), {}));
}

}  // namespace
}  // namespace zk::bank_frontend
