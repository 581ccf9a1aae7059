// The terrain editor block: its start values, the field refresh, the family's centre card, the
// drawing inversion, the workshop's card and the front-end texts; and the family record's pictures.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "zk/frontend_menu/menu_resources.h"
#include "zk/terrain_editor/terrain_editor_state.h"
#include "zk/terrain_editor/terrain_family.h"
#include "zk/ui/context.h"
#include "zk/ui/texture.h"

namespace zk::terrain_editor {
namespace {

// The buffer is full size and every byte holds `fill`, so one byte is enough to recognise the
// drawing later. It is shared as const, so a change to a terrain's drawing has to put a new buffer
// in its place instead of writing into this one.
terrain::SharedBytes drawing_with(std::uint8_t fill) {
  return std::make_shared<const std::vector<std::uint8_t>>(terrain::kDrawingBytes, fill);
}

// The drawing bytes are attached whether or not `drawn` is set; only `drawing_mode` tells the two
// kinds of terrain apart. The centre card tests depend on this, because they can switch a terrain
// to drawn by changing the flag alone.
TerrainChoice terrain_of(std::uint32_t seed, std::uint8_t cavern, bool drawn = false) {
  TerrainChoice terrain;
  terrain.request = initial_request_draft();
  terrain.request.shape_seed = seed;
  terrain.request.cavern = cavern;
  terrain.request.decoration_seed = 4242;
  terrain.request.drawing_mode = drawn ? 1 : 0;
  terrain.drawing = drawing_with(0x0F);
  return terrain;
}

// Gives every card the same visible label and the start request, so a test can tell a card that
// was touched from one that was left alone.
TerrainFamily family_of_five() {
  TerrainFamily family;
  for (TerrainFamilyCard& card : family.cards) {
    card.request = initial_request_draft();
    card.label = std::make_shared<const std::string>("Hill");
  }
  return family;
}

// Makes a real texture in `context` at the 160 × 58 size of a family thumbnail. The pixel count
// has to match `size`, hence 160 × 58 entries of one opaque green.
ui::TextureHandle thumbnail(const ui::UiContext& context) {
  ui::ColorImage image;
  image.size = {160, 58};
  image.source_size = {160.0F, 58.0F};
  image.pixels.assign(160U * 58U, ui::Color32::rgba(10, 200, 10, 255));
  return ui::load_ui_texture(context, "original-terrain-choice-0", std::move(image), {});
}

// Pins what a user sees before any terrain exists. The two text fields must agree with the numeric
// draft, so a shape seed of 0 goes with the text "0".
TEST(TerrainEditorState, StartsWithTheDraftsAndNoTerrain) {
  const TerrainEditorState editor;
  EXPECT_FALSE(editor.document.current.has_value());
  EXPECT_EQ(editor.request_draft.theme, "Data/LEVEL/CHEESE");
  EXPECT_EQ(editor.request_draft.water, "Data/Water/Purple");
  EXPECT_EQ(editor.request_draft.roughness_short, 50);
  EXPECT_EQ(editor.request_draft.roughness_long, 50);
  EXPECT_EQ(editor.request_draft.object_amount, 100);
  EXPECT_EQ(editor.request_draft.shape_seed, 0U);
  EXPECT_EQ(editor.shape_code_text, "0");
  EXPECT_EQ(editor.decoration_seed_text, "0");
  EXPECT_EQ(editor.shape_code_kind, ShapeCodeKind::ShapeCode);
  EXPECT_EQ(editor.import_file, "Data/land.dat");
  EXPECT_TRUE(editor.import_root.empty());
  EXPECT_EQ(editor.editor_status, kInitialEditorStatus);
  EXPECT_TRUE(editor.terrain_job.none());
  EXPECT_EQ(editor.brush_radius, 8);
  // 960 and 348 are half of 1920 and 696, so the cursor starts in the middle of the drawing.
  EXPECT_EQ(editor.drawing_cursor.x, 960U);
  EXPECT_EQ(editor.drawing_cursor.y, 348U);
  EXPECT_FALSE(editor.terrain_family.has_value());
  EXPECT_FALSE(editor.regeneration_pending);
}

// One terrain and the decimal text its shape code field must show after a refresh.
struct ShownCodeCase {
  std::uint32_t seed;
  std::uint8_t cavern;
  const char* shown;
};

class RefreshShowsTheShapeCode : public testing::TestWithParam<ShownCodeCase> {};

// The lowest bit of a shown shape code carries the terrain type, so the refresh replaces that bit
// of the seed with the cavern flag. The stored request keeps its seed: the draft is compared with
// it unchanged.
TEST_P(RefreshShowsTheShapeCode, TheSeedWithItsLowestBitFromTheCavernFlag) {
  TerrainEditorState editor;
  editor.document.current = terrain_of(GetParam().seed, GetParam().cavern);
  // Set to another kind first, so the check below proves that the refresh writes the kind and does
  // not merely leave the start value.
  editor.shape_code_kind = ShapeCodeKind::Canonical;
  refresh_terrain_fields(editor);
  EXPECT_EQ(editor.shape_code_text, GetParam().shown);
  EXPECT_EQ(editor.shape_code_kind, ShapeCodeKind::ShapeCode);
  EXPECT_EQ(editor.decoration_seed_text, "4242");
  EXPECT_EQ(editor.request_draft, editor.document.current->request);
}

// 7 as open terrain loses its lowest bit and shows 6, while 6 as a cavern gains it and shows 7.
// Zero stays zero, and the two largest values show that the text is an unsigned 32-bit number,
// never a negative one.
INSTANTIATE_TEST_SUITE_P(Codes, RefreshShowsTheShapeCode,
                         testing::Values(ShownCodeCase{7, 0, "6"}, ShownCodeCase{6, 1, "7"},
                                         ShownCodeCase{0, 0, "0"},
                                         ShownCodeCase{0xFFFFFFFFU, 1, "4294967295"},
                                         ShownCodeCase{0xFFFFFFFFU, 0, "4294967294"}));

// A terrain that came from a code shows that code as it was written, together with its kind.
// Without `source_code`, seed 10 as open terrain would show "10".
TEST(TerrainEditorState, RefreshCopiesTheTerrainsOwnCodeText) {
  TerrainEditorState editor;
  TerrainChoice terrain = terrain_of(10, 0);
  terrain.source_code = terrain::TerrainCode{"hill road", 10, terrain::RoughnessPair{3, 4},
                                             terrain::TerrainCodeKind::OriginalAscii};
  editor.document.current = terrain;
  refresh_terrain_fields(editor);
  EXPECT_EQ(editor.shape_code_text, "hill road");
  EXPECT_EQ(editor.shape_code_kind, ShapeCodeKind::OriginalAscii);
}

// What the user has typed must survive a refresh that has no terrain to read from, even text such
// as "12AB" that is not a decimal number.
TEST(TerrainEditorState, RefreshWithoutTerrainKeepsTheFieldsButForcesTheMaskUpload) {
  TerrainEditorState editor;
  editor.shape_code_text = "12AB";
  editor.decoration_seed_text = "99";
  // A remembered revision stands for a mask texture that is already uploaded; the refresh has to
  // clear it even on this path.
  editor.mask_texture_revision = 5;
  refresh_terrain_fields(editor);
  EXPECT_EQ(editor.shape_code_text, "12AB");
  EXPECT_EQ(editor.decoration_seed_text, "99");
  EXPECT_FALSE(editor.mask_texture_revision.has_value());
}

// The terrain does hold drawing bytes, but its `drawing_mode` is 0, so the centre must not take
// them: a card with a picture and an undrawn request would be inconsistent. The old label "Hill"
// goes too, since it named the terrain that was there before.
TEST(SyncFamilyCenter, AnUndrawnTerrainLeavesTheCentreWithoutPicture) {
  TerrainEditorState editor;
  editor.terrain_family = family_of_five();
  editor.document.current = terrain_of(20, 0);
  sync_family_center(editor);
  const TerrainFamily& family = *editor.terrain_family;
  EXPECT_EQ(family.cards[0].request, editor.document.current->request);
  EXPECT_EQ(family.cards[0].drawing, nullptr);
  EXPECT_TRUE(card_drawing_consistent(family.cards[0]));
  EXPECT_TRUE(editor.family_dirty);
  EXPECT_TRUE(family.cards[0].label->empty());
  EXPECT_EQ(*family.cards[1].label, "Hill") << "only the centre changes";
}

// The first sync brings the centre up to date, and the second must then find nothing to do. This
// matters because marking the family dirty or dropping the thumbnail on every sync would throw
// away finished work.
TEST(SyncFamilyCenter, AnUnchangedCentreStaysCleanAndKeepsItsThumbnail) {
  const ui::UiContext context;
  TerrainEditorState editor;
  editor.terrain_family = family_of_five();
  editor.document.current = terrain_of(20, 0, true);
  sync_family_center(editor);
  editor.family_dirty = false;
  // Keeping the pointer, not a copy of the bytes, lets the later comparison show that the same
  // picture object is still in place.
  const SharedFamilyPicture picture = editor.terrain_family->cards[0].drawing;
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(picture->bytes.size(), terrain::kDrawingBytes);
  editor.terrain_family->thumbnails[0] = thumbnail(context);
  // The first sync emptied the label. A new one is set here so that a second sync that wrongly
  // replaced the card would be noticed.
  editor.terrain_family->cards[0].label = std::make_shared<const std::string>("Kept");

  sync_family_center(editor);
  EXPECT_FALSE(editor.family_dirty);
  EXPECT_EQ(editor.terrain_family->cards[0].drawing, picture) << "equal bytes are not copied again";
  EXPECT_TRUE(editor.terrain_family->thumbnails[0].has_value());
  EXPECT_EQ(*editor.terrain_family->cards[0].label, "Kept");
}

// Neither the seed nor the drawing bytes change here, only the flag. The sync therefore has to
// compare the whole request, or the centre would go on showing the thumbnail of the undrawn
// terrain.
TEST(SyncFamilyCenter, SwitchingOnlyTheDrawingFlagMarksTheFamilyAndDropsTheThumbnail) {
  const ui::UiContext context;
  TerrainEditorState editor;
  editor.terrain_family = family_of_five();
  editor.document.current = terrain_of(20, 0);
  sync_family_center(editor);
  editor.family_dirty = false;
  editor.terrain_family->thumbnails[0] = thumbnail(context);

  editor.document.current->request.drawing_mode = 1;
  sync_family_center(editor);
  EXPECT_TRUE(editor.family_dirty);
  EXPECT_FALSE(editor.terrain_family->thumbnails[0].has_value());
  ASSERT_NE(editor.terrain_family->cards[0].drawing, nullptr);
  // The family's picture slot and the card share one object, so the large drawing is held in
  // memory once.
  EXPECT_EQ(editor.terrain_family->pictures[0], editor.terrain_family->cards[0].drawing);
  EXPECT_TRUE(card_drawing_consistent(editor.terrain_family->cards[0]));
}

// The terrain's `landscape_type` is optional. While it is unset the centre keeps its preference of
// 2; once it is 1, the next sync overwrites the preference with 1.
TEST(SyncFamilyCenter, TheTerrainsTypePreferenceWinsElseTheCentreKeepsItsOwn) {
  TerrainEditorState editor;
  editor.terrain_family = family_of_five();
  editor.terrain_family->cards[0].preference = 2;
  editor.document.current = terrain_of(30, 0);
  sync_family_center(editor);
  EXPECT_EQ(editor.terrain_family->cards[0].preference, 2);
  editor.document.current->landscape_type = 1;
  sync_family_center(editor);
  EXPECT_EQ(editor.terrain_family->cards[0].preference, 1);
}

// Both a terrain and a family are needed. With either one absent the sync returns without marking
// anything dirty, so callers need not check first.
TEST(SyncFamilyCenter, NothingHappensWithoutTerrainOrFamily) {
  TerrainEditorState editor;
  editor.terrain_family = family_of_five();
  sync_family_center(editor);
  EXPECT_FALSE(editor.family_dirty);
  TerrainEditorState without_family;
  without_family.document.current = terrain_of(1, 0);
  sync_family_center(without_family);
  EXPECT_FALSE(without_family.family_dirty);
}

// Inversion flips every bit, so each byte 0x0F becomes 0xF0 and a second run restores 0x0F.
TEST(InvertTerrainDrawing, TwiceGivesTheDrawingBackWithTheSentenceEachTime) {
  TerrainEditorState editor;
  editor.document.current = terrain_of(8, 0);
  // A copy of the bytes, not of the pointer, so the final comparison does not depend on which
  // buffer the terrain holds by then.
  const std::vector<std::uint8_t> before = *editor.document.current->drawing;
  // The brush point and the mask revision get values here so that their clearing can be seen. Both
  // describe the drawing as it was before the inversion.
  editor.last_brush_point = std::pair{3, 4};
  editor.mask_texture_revision = 2;

  invert_terrain_drawing(editor, false);
  EXPECT_EQ(editor.editor_status, kTerrainInvertedText);
  EXPECT_EQ(editor.request_draft.drawing_mode, 1);
  EXPECT_FALSE(editor.last_brush_point.has_value());
  EXPECT_FALSE(editor.mask_texture_revision.has_value());
  EXPECT_EQ((*editor.document.current->drawing)[0], 0xF0);
  // One inversion is one undo step.
  EXPECT_EQ(editor.document.undo_history.size(), 1U);

  // Mode and sentence are reset by hand, so the second inversion has to set them again and cannot
  // pass on what the first one left.
  editor.request_draft.drawing_mode = 0;
  editor.editor_status.clear();
  invert_terrain_drawing(editor, false);
  EXPECT_EQ(editor.editor_status, kTerrainInvertedText);
  EXPECT_EQ(editor.request_draft.drawing_mode, 1);
  EXPECT_EQ(*editor.document.current->drawing, before);
}

// The two refusals have sentences of their own: no terrain at all, and another data operation
// running, which the caller reports through the second argument. A refusal changes only the status
// line; the draft mode, the revision and the drawing stay as they were.
TEST(InvertTerrainDrawing, RefusalsLeaveTheDocumentAsItWas) {
  TerrainEditorState empty;
  invert_terrain_drawing(empty, false);
  EXPECT_EQ(empty.editor_status, kNoTerrainToInvertText);
  EXPECT_EQ(empty.request_draft.drawing_mode, 0);

  TerrainEditorState busy;
  busy.document.current = terrain_of(8, 0);
  const std::uint64_t revision = busy.document.revision;
  invert_terrain_drawing(busy, true);
  EXPECT_EQ(busy.editor_status, kDataOperationBusyText);
  EXPECT_EQ(busy.document.revision, revision);
  EXPECT_EQ((*busy.document.current->drawing)[0], 0x0F);
}

// `shown` is empty where the card must go without a label.
struct LabelCase {
  std::string label;
  std::optional<std::string> shown;
};

// A label is shown only if every byte lies between space (0x20) and tilde (0x7E); "~ !" covers
// both ends of that range. One byte outside it, such as 0x7F, a tab or a byte of a UTF-8 accent,
// hides the whole label, and so does an empty text.
TEST(WorkshopTerrainCard, ShowsTheCodeAndOnlyPrintableLabels) {
  const std::vector<LabelCase> cases = {{"Hill 2", "Hill 2"},
                                        {"", std::nullopt},
                                        {std::string("a\x7F"), std::nullopt},
                                        {"\xC3\xA9t\xC3\xA9", std::nullopt},
                                        {std::string("tab\t"), std::nullopt},
                                        {"~ !", "~ !"}};
  for (const LabelCase& test : cases) {
    TerrainFamilyCard card;
    card.request = initial_request_draft();
    card.request.shape_seed = 0x00ABCDEF;
    card.request.roughness_short = 10;
    card.request.roughness_long = 100;
    card.request.cavern = 1;
    card.label = std::make_shared<const std::string>(test.label);
    const WorkshopTerrainCard shown = workshop_terrain_card(card, nullptr, nullptr);
    EXPECT_EQ(shown.label, test.shown) << test.label;
    // Eight hexadecimal digits of the seed are followed by two for each roughness: 00ABCDEF, then
    // 10 as 0A and 100 as 64.
    EXPECT_EQ(shown.code, "00ABCDEF0A64");
    EXPECT_TRUE(shown.cavern);
    EXPECT_TRUE(shown.has_theme);
    EXPECT_FALSE(shown.thumbnail.has_value());
  }
}

// The card holds the texture's id and reads the size from the context that owns the texture, which
// is why both are passed. In the test above both are null and the card simply has no thumbnail.
TEST(WorkshopTerrainCard, TakesTheThumbnailsSizeFromTheTextures) {
  const ui::UiContext context;
  const ui::TextureHandle texture = thumbnail(context);
  TerrainFamilyCard card;
  card.request.theme.clear();
  const WorkshopTerrainCard shown = workshop_terrain_card(card, &texture, &context);
  EXPECT_EQ(shown.thumbnail, texture.id());
  EXPECT_EQ(shown.thumbnail_size[0], 160.0F);
  EXPECT_EQ(shown.thumbnail_size[1], 58.0F);
  EXPECT_FALSE(shown.has_theme);
  EXPECT_FALSE(shown.label.has_value()) << "a card without label";
}

// Without an imported language the base table decides, and the fallback serves only an id it does
// not have.
TEST(FrontendTextOr, FollowsTheLanguageRule) {
  frontend_menu::FrontendStringTables texts;
  texts.base = {{3500, "Base 3500"}, {12, ""}, {13, "Base 13"}};
  EXPECT_EQ(frontend_text_or(texts, 12, "fallback"), "") << "a base entry is used even when empty";
  EXPECT_EQ(frontend_text_or(texts, 99, "fallback"), "fallback");
  // With a language imported, the source depends on the id. 3500 still comes from the base
  // although the language has an entry for it, while 13 is sought in the language alone: its empty
  // entry leads to the fallback and not to "Base 13".
  texts.imported = frontend_menu::OriginalStringTable{{3500, "Language 3500"}, {13, ""}, {14, "Language 14"}};
  EXPECT_EQ(frontend_text_or(texts, 3500, "fallback"), "Base 3500");
  EXPECT_EQ(frontend_text_or(texts, 13, "fallback"), "fallback") << "an empty language entry is missing";
  EXPECT_EQ(frontend_text_or(texts, 14, "fallback"), "Language 14");
}

// Pictures hold one bit per pixel: 160 × 58 / 8 is 1160 bytes and 1920 × 696 / 8 is 167040. The
// flag of `valid_family_picture` says whether the small size is allowed; the byte count must fit
// exactly, so one byte fewer is refused.
TEST(TerrainFamilyRecord, PicturesHoldTheirPackedBytes) {
  EXPECT_EQ(family_picture_bytes(160, 58), 1160U);
  EXPECT_EQ(family_picture_bytes(1920, 696), 167040U);
  TerrainFamilyPicture thumbnail_picture{std::vector<std::uint8_t>(1160), 160, 58};
  EXPECT_TRUE(valid_family_picture(thumbnail_picture, true));
  EXPECT_FALSE(valid_family_picture(thumbnail_picture, false)) << "a drawing is never a silhouette";
  thumbnail_picture.bytes.pop_back();
  EXPECT_FALSE(valid_family_picture(thumbnail_picture, true));
  EXPECT_TRUE(
      valid_family_picture(TerrainFamilyPicture{std::vector<std::uint8_t>(167040), 1920, 696}, false));
  EXPECT_FALSE(
      valid_family_picture(TerrainFamilyPicture{std::vector<std::uint8_t>(167040), 1919, 696}, true));
}

// The rule holds in both directions: a drawn request without a picture is wrong, and so is a
// picture left behind after the mode returns to 0. Code that changes one must change the other.
TEST(TerrainFamilyRecord, ACardCarriesADrawingExactlyWhenItsRequestIsDrawn) {
  TerrainFamilyCard card;
  EXPECT_TRUE(card_drawing_consistent(card));
  card.request.drawing_mode = 1;
  EXPECT_FALSE(card_drawing_consistent(card));
  card.drawing = std::make_shared<const TerrainFamilyPicture>(
      TerrainFamilyPicture{std::vector<std::uint8_t>(1160), 160, 58});
  EXPECT_FALSE(card_drawing_consistent(card)) << "a drawing is 1920 × 696";
  card.drawing = std::make_shared<const TerrainFamilyPicture>(
      TerrainFamilyPicture{std::vector<std::uint8_t>(167040), 1920, 696});
  EXPECT_TRUE(card_drawing_consistent(card));
  card.request.drawing_mode = 0;
  EXPECT_FALSE(card_drawing_consistent(card));
}

// Cloning copies handles, not pixels, so a family can be copied cheaply.
TEST(TerrainFamilyRecord, CopiesShareEveryPictureAndTexture) {
  const ui::UiContext context;
  TerrainFamily family = family_of_five();
  family.pictures[2] = std::make_shared<const TerrainFamilyPicture>(
      TerrainFamilyPicture{std::vector<std::uint8_t>(1160), 160, 58});
  family.thumbnails[2] = thumbnail(context);
  const FamilyPictures pictures = clone_family_pictures(family.pictures);
  const FamilyThumbnails thumbnails = clone_family_thumbnails(family.thumbnails);
  EXPECT_EQ(pictures[2], family.pictures[2]);
  // The two owners are the family's slot and its clone; a higher count would mean that a further
  // reference is being kept somewhere.
  EXPECT_EQ(pictures[2].use_count(), 2);
  ASSERT_TRUE(thumbnails[2].has_value());
  EXPECT_EQ(thumbnails[2]->id(), family.thumbnails[2]->id());
  EXPECT_EQ(family.thumbnails[2]->use_count(), 2);
  EXPECT_FALSE(thumbnails[0].has_value());
  // This copy comes after the count checks because it adds another owner to each shared picture
  // and texture.
  const TerrainFamily copy = family;
  EXPECT_EQ(copy.pictures[2], family.pictures[2]);
}

// The stored number is checked when it is converted: 3 gives an empty result instead of an
// enumerator that does not exist.
TEST(TerrainFamilyRecord, TypePreferencesAreZeroToTwo) {
  EXPECT_EQ(terrain_family_type(0), TerrainFamilyType::Random);
  EXPECT_EQ(terrain_family_type(1), TerrainFamilyType::Open);
  EXPECT_EQ(terrain_family_type(2), TerrainFamilyType::Cavern);
  EXPECT_FALSE(terrain_family_type(3).has_value());
}

}  // namespace
}  // namespace zk::terrain_editor
