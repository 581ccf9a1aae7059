// Outline faces through the font parser, the search folders and the bounded walk of font discovery,
// and the choice of a face for each role, on folders of our own with copies of an installed face.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "environment_table.h"
#include "zk/ui/font.h"
#include "zk/ui/font_discovery.h"
#include "zk/ui/font_faces.h"
#include "zk/ui/text_layout.h"
#include "zk/ui/ui.h"
#include "zk/ui_testkit/font_files.h"

namespace {

using namespace zk::ui;
namespace fs = std::filesystem;

using zk::ui::testing::kDejaVuSans;

// Stream buffer iterators copy the bytes unchanged, whitespace included. A file that can't be
// opened gives an empty vector, not an error, which is why the tests that need the installed face
// check for it first.
std::vector<std::uint8_t> file_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The test kit's folder, with installed-face copies and placeholder files.
class TempFolder : public zk::ui::testing::TempFolder {
 public:
  using zk::ui::testing::TempFolder::file;
  // Writes a one-byte file for tests in which the name alone matters; its content can't be parsed
  // as a font. The using declaration above keeps the base class's two-argument overload visible,
  // which this one calls.
  fs::path file(const fs::path& relative) const { return file(relative, {'x'}); }
  // Stores the installed face under whatever name a test needs. Discovery goes by file name, so
  // one real font can play Courier, Arial or an unknown font.
  fs::path font(const fs::path& relative) const { return file(relative, file_bytes(kDejaVuSans)); }
};

// Fixture for tests that need a real font. A skip in SetUp also keeps the test body from running,
// so machines without the font report a skip and not a failure.
class InstalledFace : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(kDejaVuSans)) GTEST_SKIP() << "fonts-dejavu-core is not installed";
  }
};

std::set<std::string, std::less<>> wanted(std::initializer_list<const char*> names) {
  std::set<std::string, std::less<>> out;
  for (const char* name : names) out.emplace(name);
  return out;
}

// Keeps the order in which the walk found the files, so a test can check the order as well as the
// names.
std::vector<std::string> found_names(const FontWalk& walk) {
  std::vector<std::string> out;
  for (const FoundFontFile& file : walk.found) out.push_back(file.name);
  return out;
}

TEST(OutlineFace, BytesThatAreNotAFontGiveNoFace) {
  EXPECT_EQ(outline_face_from_bytes({}), nullptr);
  EXPECT_EQ(outline_face_from_bytes({'n', 'o', 't', ' ', 'a', ' ', 'f', 'o', 'n', 't'}), nullptr);
  // A few header-like bytes followed by zeros up to 64: a plausible start alone must not yield a
  // face.
  std::vector<std::uint8_t> header{0x00, 0x01, 0x00, 0x00, 0x00, 0x10};
  header.resize(64, 0);
  EXPECT_EQ(outline_face_from_bytes(header), nullptr);
}

TEST_F(InstalledFace, ParsesMetricsGlyphsAndOutlines) {
  std::vector<std::uint8_t> bytes = file_bytes(kDejaVuSans);
  // The size is taken now because the vector is moved into the face on the next line. The face
  // must then hold the whole file.
  const std::size_t size = bytes.size();
  const auto face = outline_face_from_bytes(std::move(bytes));
  ASSERT_NE(face, nullptr);
  EXPECT_EQ(face->bytes().size(), size);
  EXPECT_GT(face->metrics().ascent, 0.0F);
  // Descent is negative, measured downwards from the baseline, so a line's height is ascent minus
  // descent and not their sum.
  EXPECT_LT(face->metrics().descent, 0.0F);
  EXPECT_EQ(face->metrics().units_per_em, std::optional<std::uint16_t>(2048));
  const std::uint32_t a = face->glyph_id(U'A');
  EXPECT_NE(a, 0U);
  // Glyph 0 means that the face has no glyph for the character.
  EXPECT_EQ(face->glyph_id(U'\U0010FFFD'), 0U);
  EXPECT_GT(face->advance(a), 0.0F);
  EXPECT_TRUE(face->glyph_box(a).has_value());
  // A space has nothing to draw and so no box. Callers have to handle an empty box even for a
  // character the face does contain.
  EXPECT_FALSE(face->glyph_box(face->glyph_id(U' ')).has_value());
  // Ids run from 0 to the count less one, so the count itself is the first id out of range. The
  // query must answer with no box instead of reading past the tables.
  EXPECT_FALSE(face->glyph_box(static_cast<std::uint32_t>(face->glyph_count())).has_value());
  EXPECT_FALSE(face->glyph_outline(a).empty());
}

TEST_F(InstalledFace, TruncatedFontFilesGiveNoFaceOrAUsableOne) {
  const std::vector<std::uint8_t> bytes = file_bytes(kDejaVuSans);
  for (const std::size_t length : {std::size_t{12}, std::size_t{100}, std::size_t{4096}, bytes.size() / 2}) {
    const auto face =
        outline_face_from_bytes({bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length)});
    // Refusing a cut file is a valid outcome; the queries below concern a cut file that was
    // accepted.
    if (face == nullptr) continue;
    // A face the parser accepts in part must still answer every query without failing.
    for (char32_t c = 0x20; c < 0x80; ++c) {
      // Characters whose mapping was lost in the cut may give id 0, and the queries have to cope
      // with that id too.
      const std::uint32_t id = face->glyph_id(c);
      (void)face->advance(id);
      (void)face->glyph_box(id);
      (void)face->glyph_outline(id);
    }
  }
}

TEST_F(InstalledFace, ReadFontFileRefusesFoldersLinksAndLongFiles) {
  const TempFolder folder;
  const fs::path font = folder.font("good.ttf");
  EXPECT_NE(read_font_file(font), nullptr);
  EXPECT_EQ(read_font_file(folder.root()), nullptr);
  EXPECT_EQ(read_font_file(folder.root() / "missing.ttf"), nullptr);
  fs::create_symlink(font, folder.root() / "link.ttf");
  // The target was accepted above under its own name, so the refusal comes from the link itself.
  EXPECT_EQ(read_font_file(folder.root() / "link.ttf"), nullptr);

  // A valid font padded to exactly the limit is accepted; one byte more is refused.
  std::vector<std::uint8_t> bytes = file_bytes(kDejaVuSans);
  // The padding relies on the font being shorter than the limit; a longer one would be cut by this
  // resize instead.
  bytes.resize(kMaxFontFileBytes, 0);
  EXPECT_NE(read_font_file(folder.file("limit.ttf", bytes)), nullptr);
  bytes.push_back(0);
  EXPECT_EQ(read_font_file(folder.file("over.ttf", bytes)), nullptr);
}

// The measure caches are read without the face's lock: threads that query a fresh face at once all
// get what a single thread gets.
TEST_F(InstalledFace, ConcurrentMeasuresAgreeWithOneThread) {
  const auto reference = outline_face_from_bytes(file_bytes(kDejaVuSans));
  // The second face is separate and stays unqueried until the threads start. If the expected
  // values were computed on it, its caches would already be filled and the threads would no longer
  // race on the first queries.
  const auto shared = outline_face_from_bytes(file_bytes(kDejaVuSans));
  ASSERT_NE(reference, nullptr);
  ASSERT_NE(shared, nullptr);
  const std::u32string text = U"AVAWATo Tumbets, lob shells \u00e9\u20ac over the hills.";
  std::vector<float> expected;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const std::uint32_t glyph = reference->glyph_id(text[i]);
    // The index wraps round, so the last character is paired with the first and every position has
    // a kerning pair.
    const std::uint32_t next = reference->glyph_id(text[(i + 1) % text.size()]);
    const std::optional<GlyphBox> box = reference->glyph_box(glyph);
    // Glyph id, advance, kerning and box are folded into one number per position. The threads add
    // the same terms in the same order, so the values can be compared exactly.
    expected.push_back(static_cast<float>(glyph) + reference->advance(glyph) +
                       reference->kerning(glyph, next) + (box ? box->x_max - box->y_min : 0.0F));
  }
  std::vector<std::thread> threads;
  // Each thread counts in its own element, so the counters need no lock. The vector has its full
  // size before the first thread starts and isn't resized afterwards.
  std::vector<int> mismatches(8, 0);
  for (std::size_t t = 0; t < mismatches.size(); ++t) {
    // `t` is captured by value because the loop changes it while earlier threads are running. The
    // rest is captured by reference and outlives the threads, which are joined below.
    threads.emplace_back([&, t] {
      for (int round = 0; round < 50; ++round) {
        for (std::size_t i = 0; i < text.size(); ++i) {
          const std::uint32_t glyph = shared->glyph_id(text[i]);
          const std::uint32_t next = shared->glyph_id(text[(i + 1) % text.size()]);
          const std::optional<GlyphBox> box = shared->glyph_box(glyph);
          const float value = static_cast<float>(glyph) + shared->advance(glyph) +
                              shared->kerning(glyph, next) + (box ? box->x_max - box->y_min : 0.0F);
          if (value != expected[i]) ++mismatches[t];
        }
      }
    });
  }
  // The counts may be read only after all the threads have been joined.
  for (std::thread& thread : threads) thread.join();
  for (const int count : mismatches) EXPECT_EQ(count, 0);
}

TEST_F(InstalledFace, OutlineRowHeightsAndAdvances) {
  const auto face = outline_face_from_bytes(file_bytes(kDejaVuSans));
  ASSERT_NE(face, nullptr);
  const FontId font{FontFamily{}, 14.0F};
  EXPECT_EQ(space_advance(font, *face, U'a'), std::nullopt);
  EXPECT_EQ(space_advance(font, *face, U' '), std::nullopt);  // the face has a space glyph
  EXPECT_EQ(space_advance(font, *face, U'\t'), std::nullopt);
}

using zk::ui::test_support::lookup_in;

TEST(FontSearchRoots, FollowTheEnvironmentAndKeepOnlyAbsoluteFolders) {
  // The table is static so that the lambda can use it without a capture. It is read at each call,
  // so assigning a new table changes what the same `lookup` returns.
  static std::map<std::string, std::string> env;
  const EnvironmentLookup lookup = [](const char* name) { return lookup_in(env, name); };
  const std::vector<fs::path> fixed{"/usr/local/share/fonts", "/usr/share/fonts", "/Library/Fonts",
                                    "/System/Library/Fonts"};

  env = {{"WINDIR", "/win"}};
  std::vector<fs::path> expected{"/win/Fonts"};
  expected.insert(expected.end(), fixed.begin(), fixed.end());
  // The order counts as well as the set: folders taken from the environment come before the fixed
  // ones.
  EXPECT_EQ(font_search_roots(lookup), expected);

  env = {{"HOME", "/home/p"}, {"LOCALAPPDATA", "/local"}};
  expected = {"/home/p/.local/share/fonts", "/home/p/.fonts", "/home/p/Library/Fonts",
              "/local/Microsoft/Windows/Fonts"};
  expected.insert(expected.end(), fixed.begin(), fixed.end());
  EXPECT_EQ(font_search_roots(lookup), expected);

  // An empty HOME or a relative WINDIR would make the walk read folders below the working folder,
  // and "C:/Windows/Fonts" is such a folder here; none of them is a root.
  env = {{"HOME", ""}, {"WINDIR", "C:\\Windows"}, {"LOCALAPPDATA", "relative"}};
  EXPECT_EQ(font_search_roots(lookup), fixed);
  env = {};
  EXPECT_EQ(font_search_roots(lookup), fixed);
  // This call uses the real environment, whose folders differ between machines, so absoluteness is
  // all that can be checked.
  for (const fs::path& root : font_search_roots()) EXPECT_TRUE(root.is_absolute()) << root;
}

TEST(FontWalk, MatchesLowerCasedNamesToDepthFour) {
  const TempFolder folder;
  folder.file("DejaVuSans.TTF");
  folder.file("D\xc3\xa9jaVuSans.ttf");
  // Four folders below the root is the deepest level still searched; cour.ttf, one folder further
  // down, must stay unfound although it is wanted.
  folder.file("a/b/c/d/arial.ttf");
  folder.file("a/b/c/d/e/cour.ttf");
  folder.file("a/Foo.OTF");
  // A file named just "otf" has no extension, so it must not turn up among the other font files.
  folder.file("a/otf");
  // The second root doesn't exist; the walk passes over it and still returns what the first one
  // holds.
  const std::vector<fs::path> roots{folder.root(), folder.root() / "missing"};
  const FontWalk walk = walk_font_roots(roots, wanted({"dejavusans.ttf", "arial.ttf", "cour.ttf"}), true);
  // The file in the root comes before the one four folders down, and both names are reported in
  // lower case.
  EXPECT_EQ(found_names(walk), (std::vector<std::string>{"dejavusans.ttf", "arial.ttf"}));
  // The non-ASCII name is no wanted name, so it is only another font file.
  const std::set<fs::path> others(walk.others.begin(), walk.others.end());
  // Compared as a set, since the order in which a folder lists its entries isn't fixed.
  EXPECT_EQ(others,
            (std::set<fs::path>{folder.root() / "a/Foo.OTF", folder.root() / "D\xc3\xa9jaVuSans.ttf"}));
  // With the last argument false, unwanted font files aren't collected, though the folder still
  // holds two of them.
  EXPECT_TRUE(walk_font_roots(roots, wanted({"dejavusans.ttf"}), false).others.empty());
}

TEST(FontWalk, ShallowerFilesWinAndFolderLinksAreNotFollowed) {
  const TempFolder first;
  const TempFolder second;
  // This copy is in the first root but one folder down. The copy directly in the second root must
  // win, so depth counts before the order of the roots.
  first.file("deep/arial.ttf");
  const fs::path winner = second.file("arial.ttf");
  second.file("fonts/cour.ttf");
  fs::create_directory_symlink(second.root() / "fonts", first.root() / "linked");
  // A link to a folder, with the name of a font file. The walk records it by name without opening
  // it, and the refusal is left to read_font_file, checked at the end.
  fs::create_directory_symlink(second.root() / "fonts", first.root() / "dejavusans.ttf");
  const std::vector<fs::path> roots{first.root(), second.root()};
  const FontWalk walk = walk_font_roots(roots, wanted({"arial.ttf", "cour.ttf", "dejavusans.ttf"}), false);
  std::map<std::string, fs::path> by_name;
  for (const FoundFontFile& file : walk.found) by_name[file.name] = file.path;
  EXPECT_EQ(by_name["arial.ttf"], winner);
  EXPECT_EQ(by_name["cour.ttf"], second.root() / "fonts/cour.ttf");       // through its real folder only
  EXPECT_EQ(by_name["dejavusans.ttf"], first.root() / "dejavusans.ttf");  // a link recorded like a file
  EXPECT_EQ(read_font_file(by_name["dejavusans.ttf"]), nullptr);
}

TEST(FontWalk, TheTwentyThousandthEntryEndsTheWalk) {
  const TempFolder junk;
  const TempFolder fonts;
  // The limit is 20,000, so this makes 19,998 files; arial.ttf in the second root then becomes
  // entry 19,999 and is still found.
  for (std::size_t i = 0; i < kFontWalkMaxEntries - 2; ++i) {
    const int fd = ::creat((junk.root() / std::to_string(i)).c_str(), 0600);
    ASSERT_GE(fd, 0);
    ::close(fd);
  }
  fonts.file("arial.ttf");
  const std::vector<fs::path> roots{junk.root(), fonts.root()};
  EXPECT_EQ(walk_font_roots(roots, wanted({"arial.ttf"}), false).found.size(), 1U);  // 19,999 entries
  // The temporary stream creates an empty file and closes it at the end of the statement. That
  // makes arial.ttf entry 20,000, which ends the walk without being recorded itself.
  std::ofstream(junk.root() / "one-more");
  EXPECT_TRUE(walk_font_roots(roots, wanted({"arial.ttf"}), false).found.empty());
}

TEST_F(InstalledFace, RolesBorrowRelatedFaces) {
  {
    const TempFolder folder;
    folder.font("cour.ttf");
    const std::vector<fs::path> roots{folder.root()};
    const std::optional<SystemFaceSet> set = system_faces_in(roots);
    ASSERT_TRUE(set.has_value());
    // With a monospace file as the sole font, the proportional role borrows it. It is read once
    // for each role, so the pointers differ although the bytes are the same.
    EXPECT_NE(set->proportional, set->monospace);  // two reads of cour.ttf
    // A missing italic shares the pointer of its upright face, with no further read.
    EXPECT_EQ(set->proportional_italic, set->proportional);
    EXPECT_EQ(set->monospace_italic, set->monospace);
  }
  {
    const TempFolder folder;
    // With an oblique file alone, the upright role borrows it too. Monospace and its italic then
    // share the proportional pointer, while the proportional italic is a face of its own.
    folder.font("DejaVuSans-Oblique.ttf");
    const std::vector<fs::path> roots{folder.root()};
    const std::optional<SystemFaceSet> set = system_faces_in(roots);
    ASSERT_TRUE(set.has_value());
    EXPECT_EQ(set->monospace, set->proportional);
    EXPECT_EQ(set->monospace_italic, set->proportional);
    EXPECT_NE(set->proportional_italic, set->proportional);
    EXPECT_NE(set->proportional_italic, nullptr);
  }
  {
    const TempFolder folder;
    // This name belongs to no role, so the font serves as a last resort once arial.ttf, found by
    // name, has failed to parse.
    folder.font("myfont.otf");
    folder.file("arial.ttf");  // unreadable as a font
    const std::vector<fs::path> roots{folder.root()};
    const std::optional<SystemFaceSet> set = system_faces_in(roots);
    ASSERT_TRUE(set.has_value());
    EXPECT_EQ(set->monospace, set->proportional);
  }
  {
    const TempFolder folder;
    // A matching name isn't enough: this file can't be parsed, so the search has to go on to the
    // Liberation font.
    folder.file("dejavusans.ttf");
    const fs::path liberation = folder.font("liberationsans-regular.ttf");
    const std::vector<fs::path> roots{folder.root()};
    const std::optional<SystemFaceSet> set = system_faces_in(roots);
    ASSERT_TRUE(set.has_value());
    // The face keeps its file's bytes, so their number shows which file it came from.
    EXPECT_EQ(set->proportional->bytes().size(), fs::file_size(liberation));
  }
  {
    const TempFolder folder;
    const std::vector<fs::path> roots{folder.root()};
    // The two searches report failure differently: the system set is absent as a whole, while the
    // menu set is returned with null faces that callers must check.
    EXPECT_FALSE(system_faces_in(roots).has_value());
    const MenuFaceSet menu = menu_faces_in(roots);
    EXPECT_EQ(menu.display, nullptr);
    EXPECT_EQ(menu.body, nullptr);
  }
  {
    const TempFolder folder;
    folder.font("nunito-bold.ttf");
    const std::vector<fs::path> roots{folder.root()};
    const MenuFaceSet menu = menu_faces_in(roots);
    // menu_faces_in leaves the missing display face null and doesn't fill it from the body face;
    // the standing in happens later, in face_for_font.
    EXPECT_EQ(menu.display, nullptr);
    EXPECT_NE(menu.body, nullptr);
  }
}

TEST(FaceForFont, MenuFontIdNamesTheMenuFamilies) {
  EXPECT_EQ(menu_font_id(true, 12.5F), (FontId{FontFamily{FontFamilyKind::Named, "menu:body"}, 12.5F}));
  EXPECT_EQ(menu_font_id(false, 30.0F), (FontId{FontFamily{FontFamilyKind::Named, "menu:display"}, 30.0F}));
  // Each menu family is served by the menu faces, the other one standing in for a missing face.
  EXPECT_EQ(face_for_font(menu_font_id(true, 14.0F), false) == nullptr,
            face_for_font(menu_font_id(false, 14.0F), false) == nullptr);
}

TEST(FaceForFont, UnknownMenuNamesAndOtherNamesHaveNoFace) {
  EXPECT_EQ(face_for_font(FontId{FontFamily{FontFamilyKind::Named, "menu:title"}, 14.0F}, false), nullptr);
  // A named family isn't looked up as an installed font, so even a common font name gives no face.
  EXPECT_EQ(face_for_font(FontId{FontFamily{FontFamilyKind::Named, "Arial"}, 14.0F}, false), nullptr);
  const FontId faceless{FontFamily{FontFamilyKind::Named, "nothing"}, 16.0F};
  // Without a face the row height comes from the size alone: 16 * 1.25 = 20.
  EXPECT_FLOAT_EQ(font_row_height(faceless, false).height, 20.0F);
}

TEST_F(InstalledFace, ProportionalTextUsesTheDiscoveredFace) {
  const auto face = face_for_font(FontId{}, false);
  // The fixture checks one file by its path, whereas this face comes from discovery, so it needs a
  // check of its own.
  if (face == nullptr) GTEST_SKIP() << "no proportional face is installed";
  const FaceMetrics& m = face->metrics();
  // The font size covers ascent to descent, not the em square. As descent is negative, the
  // subtraction adds the part below the baseline; the factor turns font units into points.
  const float scale = 14.0F / (m.ascent - m.descent);
  const Galley galley = *layout_no_wrap("AB", FontId{}, Color32{});
  ASSERT_EQ(galley.glyphs.size(), 2U);
  EXPECT_FLOAT_EQ(galley.glyphs[0].advance, scale * face->advance(face->glyph_id(U'A')));
  EXPECT_FLOAT_EQ(galley.glyphs[0].baseline, scale * m.ascent);
  EXPECT_FLOAT_EQ(galley.rows[0].height, font_row_height(FontId{}, false).height);
  EXPECT_LT(galley.ink_rect.min.x, galley.ink_rect.max.x);
  // The row's ink top may lie above the ink actually drawn, but not below it.
  EXPECT_LE(galley.rows[0].ink_top, galley.ink_rect.min.y);
}

TEST(ResolveFontId, FallsBackToBodyThenProportionalFourteen) {
  Style style;
  // With no styles set, the result is the built-in default. The steps below add body, the named
  // style and the override in turn, each of which takes precedence over the ones before it.
  EXPECT_EQ(resolve_font_id(style, "heading"), (FontId{FontFamily{}, 14.0F}));
  style.text_styles["body"] = FontId{FontFamily{FontFamilyKind::Monospace, ""}, 12.0F};
  EXPECT_EQ(resolve_font_id(style, "heading").size, 12.0F);
  style.text_styles["heading"] = FontId{FontFamily{}, 20.0F};
  EXPECT_EQ(resolve_font_id(style, "heading").size, 20.0F);
  // The override wins even though the requested style exists.
  style.override_font = FontId{FontFamily{}, 9.0F};
  EXPECT_EQ(resolve_font_id(style, "heading").size, 9.0F);
}

}  // namespace
