// Front-end faces in text: face lookup by a front-end family name, the Symbol charset mapping of
// glyphs (through a face of our own and through the installed stand-in), the text notes, and rows
// laid out in a front-end face. The installed faces are the system's DejaVu fonts when present.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "zk/ui/font_faces.h"
#include "zk/ui/frontend_faces.h"
#include "zk/ui/frontend_font.h"
#include "zk/ui/text_layout.h"
#include "zk/ui_testkit/font_files.h"

namespace {

using namespace zk::ui;
using namespace zk::ui::testing;

FontId named(std::string name, float size = 14.0F) {
  return FontId{FontFamily{FontFamilyKind::Named, std::move(name)}, size};
}

class InstalledDejaVu : public ::testing::Test {
 protected:
  void SetUp() override {
    if (load_frontend_face(9, 0).face == nullptr) GTEST_SKIP() << "DejaVu Sans is not installed";
  }
};

TEST(FrontendText, SymbolFacesMapBytesThroughThePrivateUseArea) {
  // A Symbol face whose Unicode map holds U+F041 and U+2022, as symbol fonts do.
  SfntSpec spec = frontend_spec(U"Symbol", 0);
  spec.unicode = {{' ', 2}, {0x2022, 3}, {0xF041, 1}};
  const FrontendFace symbol = frontend_face_from_bytes(build_sfnt(spec), kSymbolFrontendFamily, 0);
  ASSERT_NE(symbol.face, nullptr);
  const FontId font = named("zk-frontend/5/0/2");
  EXPECT_EQ(glyph_for_char(font, *symbol.face, U'A'), 1U);
  EXPECT_EQ(glyph_for_char(font, *symbol.face, U'\u00B7'), 3U);  // the middle dot as a bullet
  EXPECT_EQ(glyph_for_char(font, *symbol.face, U' '), 2U);
  EXPECT_EQ(glyph_for_char(font, *symbol.face, U'B'), 0U);
  EXPECT_EQ(glyph_for_char(font, *symbol.face, U'\uF041'), 1U);
  // Outside the Symbol charset the face's own map answers.
  EXPECT_EQ(glyph_for_char(named("zk-frontend/9/0/0"), *symbol.face, U'A'), 0U);
  EXPECT_EQ(glyph_for_char(FontId{}, *symbol.face, U'\uF041'), 1U);
}

TEST(FrontendText, TheSymbolStandInShowsOnlySpaceAndBullet) {
  const FrontendFace face = frontend_face_from_bytes(build_sfnt(frontend_spec(U"DejaVu Sans", 0)), 9, 0);
  ASSERT_NE(face.face, nullptr);
  const FontId stand_in = named("zk-frontend/9/0/2");
  EXPECT_EQ(glyph_for_char(stand_in, *face.face, U' '), 2U);
  EXPECT_EQ(glyph_for_char(stand_in, *face.face, U'A'), 0U);
  EXPECT_EQ(glyph_for_char(named("zk-frontend/9/0/0"), *face.face, U'A'), 1U);
}

TEST_F(InstalledDejaVu, FrontendNamesSelectTheirSlotWhateverTheItalicsFlag) {
  const auto regular = face_for_font(named("zk-frontend/9/0/0"), false);
  ASSERT_NE(regular, nullptr);
  EXPECT_EQ(face_for_font(named("zk-frontend/9/0/0"), true), regular);
  EXPECT_EQ(face_for_font(named("zk-frontend/+9/+0/+238"), false), regular);
  EXPECT_EQ(face_for_font(named("zk-frontend/9/0/0/0"), false), nullptr);
  EXPECT_EQ(face_for_font(named("zk-frontend/0/1/0"), false), nullptr);  // no such file
  if (const auto oblique = face_for_font(named("zk-frontend/9/2/0"), false)) {
    EXPECT_NE(oblique, regular);
  }

  // The stand-in for Symbol shows the middle dot through the bullet.
  const FontId stand_in = named("zk-frontend/9/0/2");
  EXPECT_EQ(glyph_for_char(stand_in, *regular, U'\u00B7'), regular->glyph_id(U'\u2022'));
  EXPECT_NE(glyph_for_char(stand_in, *regular, U'\u00B7'), 0U);
}

TEST_F(InstalledDejaVu, TextNotesNameTheFirstCharacterWithoutAGlyph) {
  const FontId font = named("zk-frontend/9/0/0");
  EXPECT_EQ(map_frontend_text(font, "Caf\u00e9 \u20ac\tnext\r\nline"), std::nullopt);
  EXPECT_EQ(map_frontend_text(font, "a\U000F0001b\u4E00"),
            "Checked frontend font cannot map U+F0001; decoded text is retained unchanged.");
  EXPECT_EQ(map_frontend_text(named("zk-frontend/9/0/2"), "\u00B7 A"),
            "Checked frontend font cannot map U+0041; decoded text is retained unchanged.");
  EXPECT_EQ(map_frontend_text(named("zk-frontend/9/0/2"), "\u00B7 \u00B7"), std::nullopt);
  EXPECT_EQ(map_frontend_text(named("menu:body"), "a"), "Frontend text has no checked installed font face.");
}

TEST_F(InstalledDejaVu, ResolvedFontsLayOutInTheirFace) {
  const auto resolved = resolve_frontend_font(FrontendFontRequest{"DejaVu Sans", 16, 0, false, false});
  ASSERT_TRUE(resolved.has_value());
  const auto face = face_for_font(resolved->font_id, false);
  ASSERT_NE(face, nullptr);
  const FaceMetrics& m = face->metrics();
  const float scale = resolved->font_id.size / (m.ascent - m.descent);
  EXPECT_FLOAT_EQ(resolved->font_id.size, 16.0F * 2.0F / 3.0F * (m.ascent - m.descent) / *m.units_per_em);
  EXPECT_FLOAT_EQ(font_row_height(resolved->font_id, false).height,
                  std::max(1.0F, scale * m.ascent - scale * m.descent + scale * m.line_gap));
  const auto galley = layout_no_wrap("Tumbets", resolved->font_id, Color32::rgba(0, 0, 0, 255));
  ASSERT_NE(galley, nullptr);
  EXPECT_GT(galley->rect.width(), 0.0F);
}

}  // namespace
