// Resolution of the earlier game's dialog fonts over folders of our own font files: the request
// checks and their sentences, the family table and charset aliases, the bitmap faces at their
// native requests, the substitution chains with their notes, and the sizes in points.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zk/ui/bitmap_font.h"
#include "zk/ui/frontend_faces.h"
#include "zk/ui/frontend_font.h"
#include "zk/ui_testkit/font_files.h"

namespace {

using namespace zk::ui;
using namespace zk::ui::testing;
using FontErrorKind = FrontendFontError::Kind;

// Each byte becomes one code point, which is right for ASCII text only.
std::u32string wide(std::string_view text) {
  return {text.begin(), text.end()};
}

// A folder of front-end face files, each checked for its (family, style).
class FontFolder {
 public:
  // The family and style must have an entry in the face table. Where there is none, as for Tahoma
  // italic, the assertion leaves this function only, and the calling test goes on without the
  // file.
  void install(std::uint8_t family, std::uint8_t style) {
    const std::optional<std::string_view> file = frontend_face_file(family, style);
    ASSERT_TRUE(file.has_value());
    // The font is built with the family name and style that the face checks look for, so it is
    // accepted in its slot. It goes in a subfolder, so the slots must search below their root to
    // find it.
    folder_.file(fs::path("truetype") / *file,
                 build_sfnt(frontend_spec(wide(frontend_family_name(family)), style)));
  }
  // Wraps one font resource in a .fon file under the name the spec gives, since the bitmap face is
  // looked up by that name.
  void install_bitmap(const BitmapFaceSpec& spec, std::uint16_t glyph_width) {
    FontResourceSpec resource;
    resource.face = spec;
    resource.glyph_width = glyph_width;
    folder_.file(spec.file_name, build_fon({{kNeFontResourceType, build_font_resource(resource)}}));
  }
  // The slots are created on first use and then kept for the life of the folder. A face that has
  // been looked up keeps its first result, so a test should install its files before it resolves
  // anything.
  [[nodiscard]] FrontendFaceSlots& slots() {
    if (!slots_) slots_ = std::make_unique<FrontendFaceSlots>(std::vector<fs::path>{folder_.root()});
    return *slots_;
  }

 private:
  // Members are destroyed in reverse order, so the slots go before the folder they read from.
  TempFolder folder_;
  std::unique_ptr<FrontendFaceSlots> slots_;
};

// Sizes are in half-points, so 16 asks for 8 points. The defaults ask for charset 0 in the regular
// style.
FrontendFontRequest request(std::string name, std::uint16_t size, std::uint8_t charset = 0, bool bold = false,
                            bool italic = false) {
  return FrontendFontRequest{std::move(name), size, charset, bold, italic};
}

// The family name tells which face was chosen. Outline faces read
// "zk-frontend/family/style/charset" and bitmap faces "zk-frontend-bitmap/index/bold", so
// "zk-frontend/6/2/0" is family 6, style 2, charset 0.
std::string family_of(const ResolvedFrontendFont& font) {
  return font.font_id.family.name;
}

TEST(FrontendFontErrors, Sentences) {
  EXPECT_EQ(FrontendFontError{.kind = FontErrorKind::InvalidName}.message(),
            "Frontend font name is empty, non-ASCII or longer than 128 bytes.");
  // The extra parentheses are needed because the preprocessor would otherwise split the macro's
  // arguments at the comma inside the braces.
  EXPECT_EQ((FrontendFontError{.kind = FontErrorKind::UnsupportedFamily, .name = "Wingdings"}.message()),
            "Unsupported frontend font family: Wingdings.");
  EXPECT_EQ((FrontendFontError{.kind = FontErrorKind::UnsupportedCharset, .charset = 1}.message()),
            "Unsupported frontend font charset: 1.");
  EXPECT_EQ(
      (FrontendFontError{
          .kind = FontErrorKind::AliasCharsetMismatch, .name = "Tahoma CE", .charset = 0, .required = 238}
           .message()),
      "Font alias Tahoma CE requires charset 238, received 0.");
  EXPECT_EQ((FrontendFontError{.kind = FontErrorKind::UnsupportedSize, .size = 1025}.message()),
            "Unsupported frontend font size: 1025 half-points.");
  EXPECT_EQ(frontend_font_error_display(FrontendFontError{
                .kind = FontErrorKind::NoInstalledFace, .name = "Arial", .bold = true, .italic = false}),
            "No checked installed face is available for Arial (bold=true, italic=false).");
  EXPECT_EQ(FrontendFontError{.kind = FontErrorKind::InvalidMetrics}.message(),
            "Installed frontend font has invalid em or height metrics.");
}

TEST(FrontendFontRequests, SizeCharsetAndNameAreCheckedInThatOrder) {
  FontFolder folder;
  folder.install(2, 0);
  FrontendFaceSlots& slots = folder.slots();
  // This reads the error without looking for a value first, so it is only for requests that must
  // fail.
  const auto error = [&](const FrontendFontRequest& r) { return resolve_frontend_font(r, slots).error(); };
  EXPECT_EQ(error(request("Arial", 0)),
            (FrontendFontError{.kind = FontErrorKind::UnsupportedSize, .size = 0}));
  EXPECT_EQ(error(request("Arial", 1025)),
            (FrontendFontError{.kind = FontErrorKind::UnsupportedSize, .size = 1025}));
  // Size, charset and name are all wrong here, and the size is the one reported. With a good size,
  // the empty name and charset 1 below report the charset, so the name comes last.
  EXPECT_EQ(error(request("", 0, 1)), (FrontendFontError{.kind = FontErrorKind::UnsupportedSize, .size = 0}));
  EXPECT_EQ(error(request("Arial", 16, 1)),
            (FrontendFontError{.kind = FontErrorKind::UnsupportedCharset, .charset = 1}));
  EXPECT_EQ(error(request("", 16, 1)),
            (FrontendFontError{.kind = FontErrorKind::UnsupportedCharset, .charset = 1}));
  // These are an empty name, blanks alone, a control character inside, a DEL at the end, UTF-8
  // bytes outside ASCII, and one byte more than the limit of 128.
  for (const std::string& bad :
       {std::string(), std::string("   "), std::string("Ari\tal"), std::string("Arial\x7F"),
        std::string("Ari\xC3\xA1l"), std::string(129, 'A')}) {
    EXPECT_EQ(error(request(bad, 16)), (FrontendFontError{.kind = FontErrorKind::InvalidName})) << bad;
  }
  EXPECT_EQ(error(request("Wingdings", 16)),
            (FrontendFontError{.kind = FontErrorKind::UnsupportedFamily, .name = "Wingdings"}));
  // Exactly 128 bytes pass the name check, so the request gets as far as the family lookup and
  // fails there instead.
  EXPECT_EQ(error(request(std::string(128, 'A'), 16)).kind, FontErrorKind::UnsupportedFamily);

  // Blanks and case don't count when families are matched, even blanks between the letters. Whole
  // results are compared, so the name as typed must not leak into the face name or the note.
  const auto plain = resolve_frontend_font(request("Arial", 16), slots);
  const auto padded = resolve_frontend_font(request("  Arial ", 16), slots);
  ASSERT_TRUE(plain.has_value());
  ASSERT_TRUE(padded.has_value());
  EXPECT_EQ(*plain, *padded);
  EXPECT_EQ(resolve_frontend_font(request("a R i A l", 16), slots), plain);
}

TEST(FrontendFontRequests, EightPointArialIsTenAndTwoThirdsPixels) {
  FontFolder folder;
  folder.install(2, 0);
  // At 96 pixels to the inch a half-point is 96/144 of a pixel, so 16 of them make 10.67 pixels.
  const auto font = resolve_frontend_font(request("Arial", 16), folder.slots());
  ASSERT_TRUE(font.has_value());
  EXPECT_EQ(family_of(*font), "zk-frontend/2/0/0");
  // The fixture's ascent minus descent equals its units per em.
  EXPECT_FLOAT_EQ(font->font_id.size, 16.0F * 2.0F / 3.0F);
  EXPECT_EQ(font->face_name, "Arial");
  EXPECT_EQ(font->substitution_note, std::nullopt);
  EXPECT_FALSE(font->italic);
  // One half-point is two thirds of a pixel, too small to draw.
  EXPECT_EQ(resolve_frontend_font(request("Arial", 1), folder.slots()).error(),
            (FrontendFontError{.kind = FontErrorKind::UnsupportedSize, .size = 1}));
  // Two half-points come to 1.33 pixels, the smallest whole request that is accepted.
  EXPECT_TRUE(resolve_frontend_font(request("Arial", 2), folder.slots()).has_value());
}

TEST(FrontendFontRequests, CharsetAliasesAndSymbol) {
  FontFolder folder;
  folder.install(1, 0);
  folder.install(9, 0);
  FrontendFaceSlots& slots = folder.slots();
  // The alias stands for the Tahoma family with charset 238. The charset stays in the font id, so
  // the same file gives a different id for each charset, and using an alias is not a substitution
  // that needs a note.
  const auto ce = resolve_frontend_font(request("Tahoma CE", 16, 238), slots);
  ASSERT_TRUE(ce.has_value());
  EXPECT_EQ(family_of(*ce), "zk-frontend/1/0/238");
  EXPECT_EQ(ce->face_name, "Tahoma");
  EXPECT_EQ(ce->substitution_note, std::nullopt);
  const auto mismatch = resolve_frontend_font(request("Tahoma CE", 16, 0), slots);
  ASSERT_FALSE(mismatch.has_value());
  EXPECT_EQ(mismatch.error().message(), "Font alias Tahoma CE requires charset 238, received 0.");
  EXPECT_TRUE(resolve_frontend_font(request("tahoma cyr", 16, 204), slots).has_value());
  // Neither Arial nor Symbol is installed here, yet both report the charset, so that check comes
  // before any face is looked for.
  EXPECT_EQ(resolve_frontend_font(request("Arial", 16, 2), slots).error(),
            (FrontendFontError{
                .kind = FontErrorKind::AliasCharsetMismatch, .name = "Arial", .charset = 2, .required = 0}));
  EXPECT_EQ(resolve_frontend_font(request("Symbol", 16, 0), slots).error(),
            (FrontendFontError{
                .kind = FontErrorKind::AliasCharsetMismatch, .name = "Symbol", .charset = 0, .required = 2}));

  // With no Symbol file the request falls to DejaVu Sans, family 9, but charset 2 is kept in the
  // id. The id therefore still tells a Symbol request from ordinary DejaVu text.
  const auto symbol = resolve_frontend_font(request("Symbol", 16, 2), slots);
  ASSERT_TRUE(symbol.has_value());
  EXPECT_EQ(family_of(*symbol), "zk-frontend/9/0/2");
  EXPECT_EQ(symbol->face_name, "DejaVu Sans");
  EXPECT_EQ(
      symbol->substitution_note,
      "Requested Symbol regular is unavailable; using checked DejaVu Sans regular. Only Symbol byte 0xB7 is "
      "supported by the Unicode U+2022 fallback; other Symbol bytes need an actual Symbol face.");
}

TEST(FrontendFontChains, StylesWithoutFilesMoveAlongTheChain) {
  FontFolder folder;
  folder.install(1, 0);
  folder.install(6, 2);
  folder.install(9, 2);
  // Tahoma regular is installed but isn't used, because the chain gives up the family before the
  // style. Liberation Sans italic and DejaVu Sans italic are both present, and the first is nearer
  // in the chain.
  const auto italic = resolve_frontend_font(request("Tahoma", 16, 0, false, true), folder.slots());
  ASSERT_TRUE(italic.has_value());
  EXPECT_EQ(family_of(*italic), "zk-frontend/6/2/0");
  EXPECT_EQ(italic->face_name, "Liberation Sans");
  EXPECT_TRUE(italic->italic);
  EXPECT_EQ(italic->substitution_note,
            "Requested Tahoma italic is unavailable; using checked Liberation Sans italic. Liberation is a "
            "metrically targeted substitute; original control metrics remain unverified.");

  const auto arial = resolve_frontend_font(request("Arial", 20, 0, false, true), folder.slots());
  ASSERT_TRUE(arial.has_value());
  EXPECT_EQ(arial->face_name, "Liberation Sans");
  // DejaVu Sans is a family that can be asked for by name. Its own face serves the request, so
  // there is no note.
  const auto dejavu_only = resolve_frontend_font(request("DejaVu Sans", 20, 0, false, true), folder.slots());
  ASSERT_TRUE(dejavu_only.has_value());
  EXPECT_EQ(dejavu_only->substitution_note, std::nullopt);
  // Only the italic DejaVu Sans is installed, and a bold request is refused rather than served by
  // a face of another style.
  EXPECT_EQ(resolve_frontend_font(request("DejaVu Sans", 20, 0, true, false), folder.slots()).error(),
            (FrontendFontError{.kind = FontErrorKind::NoInstalledFace, .name = "DejaVu Sans", .bold = true}));
  // The error names the family that was asked for, not the last one tried along the chain.
  EXPECT_EQ(
      resolve_frontend_font(request("Courier New", 20, 0, true, true), folder.slots()).error().message(),
      "No checked installed face is available for Courier New (bold=true, italic=true).");
}

TEST(FrontendFontChains, TimesFallsToDejaVuSerifWithTheGeneralNote) {
  FontFolder folder;
  // The only file is DejaVu Serif bold, so the request must reach it without a change of style.
  // Its note leaves out the sentence that Liberation faces get.
  folder.install(10, 1);
  const auto times = resolve_frontend_font(request("Times New Roman", 24, 0, true), folder.slots());
  ASSERT_TRUE(times.has_value());
  EXPECT_EQ(family_of(*times), "zk-frontend/10/1/0");
  EXPECT_EQ(
      times->substitution_note,
      "Requested Times New Roman bold is unavailable; using checked DejaVu Serif bold. Original control "
      "metrics remain unverified.");
}

TEST(FrontendFontBitmaps, MsSansSerifAtItsNativeSize) {
  FontFolder folder;
  folder.install_bitmap(kMsSansSerifBitmapSpec, 5);
  // The outline face is installed next to the bitmap one, so the choice between them below depends
  // on the request and not on which files are there.
  folder.install(0, 0);
  FrontendFaceSlots& slots = folder.slots();
  const auto regular = resolve_frontend_font(request("MS Sans Serif", 16), slots);
  ASSERT_TRUE(regular.has_value());
  // The slots number the bitmap faces, and that number is part of the family name, so the expected
  // name is built from the index they return.
  const std::optional<std::size_t> index = slots.bitmap_face(kMsSansSerifBitmapSpec);
  ASSERT_TRUE(index.has_value());
  EXPECT_EQ(family_of(*regular), bitmap_family_name(*index, false));
  // The size is the bitmap's own pixel height. The outline rule would give 16 * 2/3, or 10.67.
  EXPECT_EQ(regular->font_id.size, 13.0F);
  EXPECT_EQ(regular->face_name, "MS Sans Serif");
  EXPECT_EQ(regular->substitution_note, std::nullopt);
  EXPECT_FALSE(regular->italic);
  // Bold has no file of its own here: it is the same bitmap index with the bold flag set in the
  // family name.
  const auto bold = resolve_frontend_font(request("MS Sans Serif", 16, 0, true), slots);
  ASSERT_TRUE(bold.has_value());
  EXPECT_EQ(family_of(*bold), bitmap_family_name(*index, true));
  // The font id carries the bitmap's native height, so the run is drawn without scaling.
  EXPECT_EQ(resolve_bitmap_run(bold->font_id, false)->scale, 1.0F);

  // At 18 half-points the request is off the bitmap's native size, so the outline face takes over
  // and the note says why.
  const auto larger = resolve_frontend_font(request("MS Sans Serif", 18), slots);
  ASSERT_TRUE(larger.has_value());
  EXPECT_EQ(family_of(*larger), "zk-frontend/0/0/0");
  EXPECT_EQ(larger->face_name, "Microsoft Sans Serif");
  EXPECT_EQ(larger->substitution_note,
            "MS Sans Serif is a bitmap family; using checked Microsoft Sans Serif outline. Original control "
            "metrics "
            "remain unverified.");
  // Italic never uses the bitmap face.
  EXPECT_EQ(resolve_frontend_font(request("MS Sans Serif", 16, 0, false, true), slots).error().kind,
            FontErrorKind::NoInstalledFace);
}

TEST(FrontendFontBitmaps, SystemIsBoldAtTwentyHalfPoints) {
  FontFolder with;
  with.install_bitmap(kSystemBitmapSpec, 9);
  with.install(0, 0);
  // System has its bitmap face for bold requests at 20 half-points. The face itself answers for
  // the weight, so the bold flag in the family name stays false.
  const auto bitmap = resolve_frontend_font(request("System", 20, 0, true), with.slots());
  ASSERT_TRUE(bitmap.has_value());
  const std::optional<std::size_t> index = with.slots().bitmap_face(kSystemBitmapSpec);
  ASSERT_TRUE(index.has_value());
  EXPECT_EQ(family_of(*bitmap), bitmap_family_name(*index, false));  // never emboldened
  // This too is the bitmap's own height, where 20 half-points of an outline would be 13.33 pixels.
  EXPECT_EQ(bitmap->font_id.size, 16.0F);
  EXPECT_EQ(bitmap->face_name, "System");
  EXPECT_EQ(bitmap->substitution_note, std::nullopt);

  // Not bold: the bitmap face is never tried.
  const auto regular = resolve_frontend_font(request("System", 20), with.slots());
  ASSERT_TRUE(regular.has_value());
  EXPECT_EQ(family_of(*regular), "zk-frontend/0/0/0");
  EXPECT_EQ(regular->substitution_note,
            "System is a bitmap family and vgasys.fon is not installed; using checked Microsoft Sans Serif "
            "regular. "
            "Original System metrics remain unverified.");

  // Without vgasys.fon: Microsoft Sans Serif has no bold file, so Tahoma bold serves.
  FontFolder without;
  without.install(0, 0);
  without.install(1, 1);
  const auto tahoma = resolve_frontend_font(request("System", 20, 0, true), without.slots());
  ASSERT_TRUE(tahoma.has_value());
  // The requested weight is kept and the family changes: this is family 1 in style 1.
  EXPECT_EQ(family_of(*tahoma), "zk-frontend/1/1/0");
  EXPECT_EQ(
      tahoma->substitution_note,
      "Requested System bold is unavailable; using checked Tahoma bold. Original control metrics remain "
      "unverified.");
  without.install(6, 1);  // too late: the slots have been filled
  EXPECT_EQ(resolve_frontend_font(request("System", 20, 0, true), without.slots())->face_name, "Tahoma");
}

TEST(FrontendFontBitmaps, BuildBitmapFontId) {
  // Only the height is filled in, as the id is built from that and the arguments without reading a
  // font file.
  BitmapFace face;
  face.pixel_height = 13;
  // Index 7 and the bold flag become the last two parts of the family name, and the height of 13
  // becomes the size.
  const ResolvedFrontendFont font = build_bitmap_font_id(face, "MS Sans Serif", 7, true);
  EXPECT_EQ(family_of(font), "zk-frontend-bitmap/7/1");
  EXPECT_EQ(font.font_id.size, 13.0F);
  EXPECT_EQ(font.face_name, "MS Sans Serif");
  EXPECT_FALSE(font.italic);
  EXPECT_EQ(font.substitution_note, std::nullopt);
}

}  // namespace
