// The named front-end faces on font files of our own: the table lookup, the family name, weight and
// style checks, the Symbol byte map, the shared byte budget, the folders the Windows fonts are
// looked for in, and the once-only slots over a folder.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "environment_table.h"
#include "zk/ui/frontend_faces.h"
#include "zk/ui_testkit/font_files.h"

namespace {

using namespace zk::ui;
using namespace zk::ui::testing;

constexpr std::uint8_t kTimes = 3;
constexpr std::uint8_t kTahoma = 1;
constexpr std::uint8_t kArial = 2;
constexpr std::uint8_t kSymbol = 5;

bool accepted(const SfntSpec& spec, std::uint8_t family, std::uint8_t style) {
  return frontend_face_from_bytes(build_sfnt(spec), family, style).face != nullptr;
}

TEST(FindSfntTable, FindsTablesOfSingleFontsOnly) {
  const std::vector<std::uint8_t> font = build_sfnt(frontend_spec(U"Arial", 0));
  const auto head = find_sfnt_table(font, "head");
  ASSERT_TRUE(head.has_value());
  EXPECT_EQ(head->size(), 54U);
  EXPECT_EQ(find_sfnt_table(font, "kern"), std::nullopt);

  std::vector<std::uint8_t> collection = font;
  collection[0] = 't';
  collection[1] = 't';
  collection[2] = 'c';
  collection[3] = 'f';
  EXPECT_EQ(find_sfnt_table(collection, "head"), std::nullopt);
  std::vector<std::uint8_t> otto = font;
  otto[0] = 'O';
  otto[1] = 'T';
  otto[2] = 'T';
  otto[3] = 'O';
  EXPECT_TRUE(find_sfnt_table(otto, "head").has_value());

  std::vector<std::uint8_t> none = font;
  none[4] = 0;
  none[5] = 0;
  EXPECT_EQ(find_sfnt_table(none, "head"), std::nullopt);
  std::vector<std::uint8_t> many = font;
  many[4] = 1;
  many[5] = 1;  // 257 tables
  EXPECT_EQ(find_sfnt_table(many, "head"), std::nullopt);
  // A record whose table runs past the end of the data gives nothing.
  std::vector<std::uint8_t> cut(font.begin(), font.end() - 64);
  EXPECT_EQ(find_sfnt_table(cut, "name"), std::nullopt);
  EXPECT_EQ(find_sfnt_table(std::vector<std::uint8_t>{0, 1, 0, 0, 0}, "head"), std::nullopt);
}

TEST(FrontendFaceTable, StylesWithoutAFileAreEmpty) {
  EXPECT_EQ(frontend_face_file(0, 0), std::optional<std::string_view>("micross.ttf"));
  EXPECT_EQ(frontend_face_file(0, 1), std::nullopt);
  EXPECT_EQ(frontend_face_file(kTahoma, 1), std::optional<std::string_view>("tahomabd.ttf"));
  EXPECT_EQ(frontend_face_file(kTahoma, 2), std::nullopt);
  EXPECT_EQ(frontend_face_file(kTahoma, 3), std::nullopt);
  for (std::uint8_t style = 1; style < 4; ++style)
    EXPECT_EQ(frontend_face_file(kSymbol, style), std::nullopt);
  EXPECT_EQ(frontend_face_file(11, 3), std::optional<std::string_view>("DejaVuSansMono-BoldOblique.ttf"));
  EXPECT_EQ(frontend_family_name(kTimes), "Times New Roman");

  // A bold Microsoft Sans Serif is never looked for, even with a file of that name in the folder.
  const TempFolder folder;
  folder.file("micross.ttf", build_sfnt(frontend_spec(U"Microsoft Sans Serif", 1)));
  FrontendFaceSlots slots({folder.root()});
  EXPECT_EQ(slots.face(0, 1).face, nullptr);
  EXPECT_EQ(slots.budget_used(), 0U);
}

TEST(FrontendFaceChecks, FamilyNamesMatchWithoutBlanksAndCase) {
  SfntSpec spec = frontend_spec(U"TimesNewRoman", 0);
  EXPECT_TRUE(accepted(spec, kTimes, 0));
  spec.names = {windows_name(U"TIMES NEW ROMAN")};
  EXPECT_TRUE(accepted(spec, kTimes, 0));
  spec.names = {mac_name("Times\tNew Roman")};
  EXPECT_TRUE(accepted(spec, kTimes, 0));
  spec.names = {windows_name(U"Times New Rom\u00e1n")};
  EXPECT_FALSE(accepted(spec, kTimes, 0));
  spec.names = {windows_name(U"Times New Roman", 4)};  // a full name, not a family name
  EXPECT_FALSE(accepted(spec, kTimes, 0));
  spec.names = {windows_name(U"Times New Roman", 16)};
  EXPECT_TRUE(accepted(spec, kTimes, 0));
  spec.names = {windows_name(U"Arial")};
  EXPECT_FALSE(accepted(spec, kTimes, 0));

  // A UTF-16 record of odd length is skipped; a later record may still match.
  NameRecord odd = windows_name(U"Times New Roman");
  odd.text.pop_back();
  spec.names = {odd};
  EXPECT_FALSE(accepted(spec, kTimes, 0));
  spec.names = {odd, mac_name("Times New Roman")};
  EXPECT_TRUE(accepted(spec, kTimes, 0));
  // A Macintosh record with a byte above 0x7F never matches.
  spec.names = {mac_name("Times New Roman\xA0")};
  EXPECT_FALSE(accepted(spec, kTimes, 0));
}

TEST(FrontendFaceChecks, WeightAndStyleFlagsMustMatchTheStyle) {
  SfntSpec tahoma = frontend_spec(U"Tahoma", 0);
  EXPECT_TRUE(accepted(tahoma, kTahoma, 0));
  tahoma.weight = 500;
  EXPECT_FALSE(accepted(tahoma, kTahoma, 0));
  EXPECT_FALSE(accepted(frontend_spec(U"Tahoma", 0), kTahoma, 1));
  EXPECT_TRUE(accepted(frontend_spec(U"Tahoma", 1), kTahoma, 1));

  // Either flag serves: an italic bit only in macStyle passes for style 2.
  SfntSpec italic = frontend_spec(U"Arial", 2);
  italic.fs_selection = 0;
  italic.mac_style = 2;
  EXPECT_TRUE(accepted(italic, kArial, 2));
  italic.mac_style = 0;
  EXPECT_FALSE(accepted(italic, kArial, 2));
  SfntSpec bold_italic = frontend_spec(U"Arial", 3);
  bold_italic.fs_selection = 0x01;  // italic only; macStyle says bold
  EXPECT_TRUE(accepted(bold_italic, kArial, 3));
  bold_italic.mac_style = 2;
  EXPECT_FALSE(accepted(bold_italic, kArial, 3));
  // A bold flag on a regular face refuses it.
  SfntSpec regular = frontend_spec(U"Arial", 0);
  regular.mac_style = 1;
  EXPECT_FALSE(accepted(regular, kArial, 0));

  SfntSpec short_os2 = frontend_spec(U"Arial", 0);
  short_os2.os2_bytes = 63;
  EXPECT_FALSE(accepted(short_os2, kArial, 0));
  short_os2.os2_bytes = 64;
  EXPECT_TRUE(accepted(short_os2, kArial, 0));
  EXPECT_EQ(frontend_face_from_bytes({'n', 'o'}, kArial, 0).face, nullptr);
}

TEST(FrontendFaceChecks, TheSymbolMapComesFromTheSymbolCharacterMap) {
  SfntSpec symbol = frontend_spec(U"Symbol", 0);
  FrontendFace face = frontend_face_from_bytes(build_sfnt(symbol), kSymbol, 0);
  ASSERT_NE(face.face, nullptr);
  EXPECT_FALSE(face.symbol_map.has_value());  // only a (3, 1) map

  symbol.symbol = std::vector<CharMapping>{{0xF041, 1}, {0xF0B7, 3}};
  face = frontend_face_from_bytes(build_sfnt(symbol), kSymbol, 0);
  ASSERT_NE(face.face, nullptr);
  ASSERT_TRUE(face.symbol_map.has_value());
  EXPECT_EQ((*face.symbol_map)[0x41], 1);
  EXPECT_EQ((*face.symbol_map)[0xB7], 3);
  EXPECT_EQ((*face.symbol_map)[0x42], 0);
  // Only the Symbol family builds a map.
  SfntSpec dejavu = symbol;
  dejavu.names = {windows_name(U"DejaVu Sans")};
  EXPECT_FALSE(frontend_face_from_bytes(build_sfnt(dejavu), 9, 0).symbol_map.has_value());

  // A map of nothing but zeros is discarded; a broken map loses only the map.
  symbol.symbol = std::vector<CharMapping>{{0xF041, 0}};
  EXPECT_FALSE(frontend_face_from_bytes(build_sfnt(symbol), kSymbol, 0).symbol_map.has_value());
  symbol.symbol = std::vector<CharMapping>{{0xF041, 1}};
  symbol.symbol_first = true;
  std::vector<std::uint8_t> bytes = build_sfnt(symbol);
  ASSERT_TRUE(symbol_glyph_map(bytes).has_value());
  const auto cmap = find_sfnt_table(bytes, "cmap");
  ASSERT_TRUE(cmap.has_value());
  const auto at = static_cast<std::size_t>(cmap->data() - bytes.data());
  bytes[at + 20 + 1] = 6;  // the first (3, 0) subtable is not format 4: no later record is tried
  face = frontend_face_from_bytes(bytes, kSymbol, 0);
  EXPECT_NE(face.face, nullptr);
  EXPECT_FALSE(face.symbol_map.has_value());
}

TEST(FrontendFaceChecks, Format4ReadsOutsideTheSubtableDiscardTheMap) {
  SfntSpec symbol = frontend_spec(U"Symbol", 0);
  symbol.unicode.clear();
  symbol.symbol = std::vector<CharMapping>{{0xF041, 1}};
  std::vector<std::uint8_t> bytes = build_sfnt(symbol);
  const auto cmap = find_sfnt_table(bytes, "cmap");
  ASSERT_TRUE(cmap.has_value());
  const auto sub = static_cast<std::size_t>(cmap->data() - bytes.data()) + 12;
  // An idRangeOffset that points past the subtable.
  bytes[sub + 16 + 3 * 4] = 0x7F;
  EXPECT_FALSE(symbol_glyph_map(bytes).has_value());
  EXPECT_NE(frontend_face_from_bytes(bytes, kSymbol, 0).face, nullptr);
}

TEST(FaceByteBudget, AdditionsStayWithinTheLimit) {
  FaceByteBudget budget(100);
  EXPECT_TRUE(budget.reserve(60));
  EXPECT_FALSE(budget.reserve(41));
  EXPECT_TRUE(budget.reserve(40));
  EXPECT_FALSE(budget.reserve(1));
  budget.release(40);
  EXPECT_EQ(budget.used(), 60U);
  EXPECT_FALSE(budget.reserve(std::numeric_limits<std::uint64_t>::max()));
}

TEST(FrontendFaceFiles, SizesAndTheBudget) {
  const TempFolder folder;
  const SfntSpec arial = frontend_spec(U"Arial", 0);
  FaceByteBudget budget(kFrontendFaceBudgetBytes);
  EXPECT_EQ(load_frontend_face_file(folder.file("empty.ttf", {}), kArial, 0, budget).face, nullptr);
  EXPECT_EQ(load_frontend_face_file(folder.root() / "missing.ttf", kArial, 0, budget).face, nullptr);
  EXPECT_EQ(load_frontend_face_file(folder.root(), kArial, 0, budget).face, nullptr);
  const fs::path valid = folder.file("arial.ttf", build_sfnt(arial));
  fs::create_symlink(valid, folder.root() / "link.ttf");
  EXPECT_EQ(load_frontend_face_file(folder.root() / "link.ttf", kArial, 0, budget).face, nullptr);
  EXPECT_EQ(budget.used(), 0U);

  SfntSpec largest = arial;
  largest.pad_to = kMaxFontFileBytes;
  const fs::path big = folder.file("big.ttf", build_sfnt(largest));
  EXPECT_NE(load_frontend_face_file(big, kArial, 0, budget).face, nullptr);
  EXPECT_EQ(budget.used(), kMaxFontFileBytes);
  largest.pad_to = kMaxFontFileBytes + 1;
  EXPECT_EQ(load_frontend_face_file(folder.file("bigger.ttf", build_sfnt(largest)), kArial, 0, budget).face,
            nullptr);
  EXPECT_EQ(budget.used(), kMaxFontFileBytes);
  // A refused file gives its reservation back.
  EXPECT_EQ(load_frontend_face_file(valid, kArial, 1, budget).face, nullptr);
  EXPECT_EQ(budget.used(), kMaxFontFileBytes);

  // Once the budget is nearly spent, a file that would pass it is refused and a smaller one fits.
  FaceByteBudget nearly(kFrontendFaceBudgetBytes);
  ASSERT_TRUE(nearly.reserve(kFrontendFaceBudgetBytes - 4'096));
  SfntSpec over = arial;
  over.pad_to = 4'097;
  EXPECT_EQ(load_frontend_face_file(folder.file("over.ttf", build_sfnt(over)), kArial, 0, nearly).face,
            nullptr);
  EXPECT_NE(load_frontend_face_file(valid, kArial, 0, nearly).face, nullptr);
  EXPECT_EQ(nearly.used(), kFrontendFaceBudgetBytes - 4'096 + fs::file_size(valid));
}

using zk::ui::test_support::lookup_in;

TEST(WindowsFontRoots, NeverRelativeAndTheSystemFoldersHere) {
  static std::map<std::string, std::string> env;
  const EnvironmentLookup lookup = [](const char* name) { return lookup_in(env, name); };
  const std::vector<fs::path> system{"/usr/local/share/fonts", "/usr/share/fonts"};

  // Without WINDIR there is no Windows font folder on this platform, and "C:/Windows/Fonts" would be
  // a folder below the working folder.
  env = {};
  EXPECT_EQ(windows_font_roots(lookup), system);
  env = {{"WINDIR", ""}, {"HOME", ""}};
  EXPECT_EQ(windows_font_roots(lookup), system);
  env = {{"WINDIR", "C:\\Windows"}, {"HOME", "relative/home"}};
  EXPECT_EQ(windows_font_roots(lookup), system);

  env = {{"WINDIR", "/wine/drive_c/windows"}, {"HOME", "/home/p"}};
  const std::vector<fs::path> expected{"/wine/drive_c/windows/Fonts", "/home/p/.local/share/fonts",
                                       "/home/p/.fonts", "/usr/local/share/fonts", "/usr/share/fonts"};
  EXPECT_EQ(windows_font_roots(lookup), expected);
  for (const fs::path& root : windows_font_roots()) EXPECT_TRUE(root.is_absolute()) << root;
}

TEST(FrontendFaceSlots, FindFilesInAnyCaseAndKeepEachSlot) {
  const TempFolder folder;
  folder.file("windows/Fonts/TAHOMA.TTF", build_sfnt(frontend_spec(U"Tahoma", 0)));
  folder.file("share/truetype/LiberationSans-Bold.ttf", build_sfnt(frontend_spec(U"Liberation Sans", 1)));
  folder.file("share/truetype/tahomabd.ttf", build_sfnt(frontend_spec(U"Arial", 1)));  // the wrong family
  FrontendFaceSlots slots({folder.root() / "windows/Fonts", folder.root() / "share"});
  EXPECT_EQ(slots.find_file("tahoma.ttf"), folder.root() / "windows/Fonts/TAHOMA.TTF");
  EXPECT_EQ(slots.find_file("notthere.ttf"), std::nullopt);

  const FrontendFace& tahoma = slots.face(kTahoma, 0);
  ASSERT_NE(tahoma.face, nullptr);
  EXPECT_EQ(&slots.face(kTahoma, 0), &tahoma);
  EXPECT_EQ(slots.face(kTahoma, 0).face, tahoma.face);
  EXPECT_EQ(slots.face(kTahoma, 1).face, nullptr);
  EXPECT_NE(slots.face(6, 1).face, nullptr);
  EXPECT_EQ(slots.face(6, 0).face, nullptr);
  EXPECT_EQ(slots.budget_used(), fs::file_size(folder.root() / "windows/Fonts/TAHOMA.TTF") +
                                     fs::file_size(folder.root() / "share/truetype/LiberationSans-Bold.ttf"));

  // A slot once empty stays empty: the file is never retried.
  folder.file("share/truetype/LiberationSans-Regular.ttf", build_sfnt(frontend_spec(U"Liberation Sans", 0)));
  EXPECT_EQ(slots.face(6, 0).face, nullptr);
}

}  // namespace
