// The code buttons: the decimal reader, the preparation from the code fields with its blank codes,
// modes and type preferences, the additional-themes code, and a code applied without generating.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "folder_panel_arrangement.h"
#include "zk/assets/asset_store.h"
#include "zk/data_source/data_job.h"
#include "zk/data_source/data_source_state.h"
#include "zk/terrain_editor/terrain_editor_state.h"
#include "zk/terrain_editor_jobs/code_entry.h"

namespace zk::terrain_editor_jobs {
namespace {

using terrain::TerrainCodeKind;

// Builds a store that has an index but no file contents. This is enough because the rig holds each
// worker's body instead of running it.
std::shared_ptr<const assets::AssetStore> code_catalogue(const std::vector<std::string>& paths) {
  auto store = std::make_shared<assets::AssetStore>();
  for (const std::string& path : paths) {
    assets::AssetIndexEntry entry;
    entry.path = path;
    // Keys are lower case while the entry keeps its own spelling, so mixed spellings such as
    // "Data/LEVEL" and "Data/Level" are found alike. Of two paths that differ only in case, the
    // first would stay.
    store->index.emplace(assets::asset_key_lower_case(path), entry);
  }
  return store;
}

// An editor with open game data whose workers never run. The desktop works on the members declared
// above it, so they must stay declared first, and the rig must not be copied because its thread
// starter holds its address.
struct CodeRig {
  terrain_editor::TerrainEditorState editor;
  data_source::DataSourceState data;
  std::uint32_t random = 1;
  std::vector<std::function<void()>> held;
  TerrainDesktop desktop{editor, data, random, kSetupEditorPage, kTerrainSubPage, false, "data/land.dat", {}};

  CodeRig() {
    data_source::test_support::open_folder_fields(data).asset_store = code_catalogue(
        {"Data/LEVEL/CHEESE/Level.dir", "Data/Level/-Gold/Level.dir", "Data/Water/Purple/Water.dir"});
    // Reports a successful start but only stores the body. The slot therefore stays occupied after
    // a preparation until land_result or the test empties it.
    data.slot.start_thread = [this](std::string_view,
                                    std::function<void()> body) -> std::expected<void, std::string> {
      held.push_back(std::move(body));
      return {};
    };
  }
  // The preparation's result as the document would take it: the prepared terrain carries its code.
  void land_result() {
    // Only valid after a preparation that recorded its code, since the lines below read both. A
    // failed assertion leaves this helper but not the test that called it.
    ASSERT_TRUE(editor.document.code_for_request.has_value());
    terrain::SavedTerrain terrain;
    terrain.request = editor.terrain_job.preparation->request;
    terrain.source_code = editor.document.code_for_request->code;
    // A blank drawing of full size gives the from-drawing mode something to work on in a later
    // call.
    terrain.drawing =
        std::make_shared<const std::vector<std::uint8_t>>(terrain::kDrawingBytes, std::uint8_t{0});
    editor.document.current = terrain;
    // The draft takes over the prepared request, so a test that wants its own draft values must
    // set them after this call.
    editor.request_draft = terrain.request;
    // Job, pending code, outstanding request and slot are all cleared; an occupied slot alone
    // would make the next preparation be refused as busy.
    editor.terrain_job = {};
    editor.document.code_for_request.reset();
    editor.document.outstanding_request.reset();
    data.slot.state = data_source::SlotEmpty{};
  }
};

// Signed and unsigned spellings share one 32-bit value: "-1" wraps to 4294967295 and "-2147483648"
// to 2147483648. One step beyond either end is a range error, while letters, a plus sign or empty
// text are format errors. Spaces around the number are accepted.
TEST(ParseShapeCodeText, ReadsBothThirtyTwoBitRanges) {
  struct Case {
    const char* text;
    std::expected<std::uint32_t, std::string> value;
  };
  const std::string format(terrain::message(terrain::ShapeCodeError::Format));
  const std::vector<Case> cases = {
      {"-1", 4294967295U},
      {"4294967295", 4294967295U},
      {"-2147483648", 2147483648U},
      {" 42 ", 42U},
      {"4294967296", std::unexpected(std::string("Shape code is outside its 32-bit range."))},
      {"-2147483649", std::unexpected(std::string("Shape code is outside its 32-bit range."))},
      {"12AB", std::unexpected(format)},
      {"+5", std::unexpected(format)},
      {"", std::unexpected(format)},
  };
  for (const Case& test : cases) EXPECT_EQ(parse_shape_code_text(test.text), test.value) << test.text;
}

// Code 7 is odd, so its lowest bit sets the cavern flag to 1, and the type preference expected
// with it is 2.
TEST(ApplyShapeCode, ADecimalCodeBecomesAKindTwoPreparation) {
  CodeRig rig;
  rig.editor.shape_code_text = "7";
  apply_shape_code(rig.desktop, kModeCompleteTerrain, 0);
  EXPECT_EQ(rig.editor.editor_status, kPreviewStatus);
  ASSERT_TRUE(rig.editor.terrain_job.preparation.has_value());
  EXPECT_EQ(rig.editor.terrain_job.preparation->request.shape_seed, 7U);
  EXPECT_EQ(rig.editor.terrain_job.preparation->request.cavern, 1);
  EXPECT_TRUE(rig.editor.terrain_job.preparation->has_type_preference);
  EXPECT_EQ(rig.editor.terrain_job.preparation->type_preference, 2);
  EXPECT_FALSE(rig.editor.terrain_job.preparation->random_state.has_value()) << "a typed code draws nothing";
  ASSERT_TRUE(rig.editor.document.code_for_request.has_value());
  EXPECT_EQ(rig.editor.document.code_for_request->code.kind, TerrainCodeKind::ShapeCode);
}

// A generated outline's roof is its cavern flag, so the prepared request's top border follows the
// code's cavern bit whatever the toggle says; a drawing keeps the top border chosen for it.
TEST(ApplyShapeCode, AGeneratedTerrainsTopBorderIsItsCavernFlagAndADrawingKeepsItsOwn) {
  // The toggle is set against the code's lowest bit in each row. 24681 is odd and gives a top
  // border of 1 although the toggle says 0; in the drawing rows the same codes leave the toggle's
  // value in place.
  struct Case {
    const char* code;
    std::int32_t mode;
    std::uint32_t toggled;
    std::uint32_t top_border;
  };
  const std::vector<Case> cases = {
      {"24681", kModeCompleteTerrain, 0, 1}, {"24680", kModeCompleteTerrain, 1, 0},
      {"24681", kModeShapePreview, 0, 1},    {"24680", kModeThumbnailPreview, 1, 0},
      {"24681", kModeFromDrawing, 0, 0},     {"24680", kModeFromDrawing, 1, 1},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(testing::Message() << test.code << " mode " << test.mode << " toggle " << test.toggled);
    CodeRig rig;
    // The from-drawing mode is refused without a terrain in the document, so an ordinary code is
    // prepared and landed first.
    if (test.mode == kModeFromDrawing) {
      rig.editor.shape_code_text = "40";
      apply_shape_code(rig.desktop, kModeCompleteTerrain, 0);
      rig.land_result();
    }
    // Set after land_result, which overwrites the whole draft and would lose the toggle.
    rig.editor.request_draft.top_border = test.toggled;
    rig.editor.shape_code_text = test.code;
    apply_shape_code(rig.desktop, test.mode, 0);
    ASSERT_EQ(rig.editor.editor_status, kPreviewStatus);
    ASSERT_TRUE(rig.editor.terrain_job.preparation.has_value());
    EXPECT_EQ(rig.editor.terrain_job.preparation->request.top_border, test.top_border);
  }
}

// Three blank codes in a row: the first preview has nothing to reuse and draws, the second preview
// reuses the landed code, and the complete terrain draws again. Whether the job carries a random
// state tells a draw from a reuse.
TEST(ApplyShapeCode, ABlankLandscapeCodeIsReusedByPreviewsAndDrawnAnewForCompleteTerrain) {
  CodeRig rig;
  rig.editor.shape_code_kind = TerrainCodeKind::OriginalAscii;
  rig.editor.shape_code_text.clear();
  apply_shape_code(rig.desktop, kModeShapePreview, 0);
  ASSERT_EQ(rig.editor.editor_status, kPreviewStatus);
  ASSERT_TRUE(rig.editor.terrain_job.preparation->random_state.has_value());
  const terrain::TerrainRequest first = rig.editor.terrain_job.preparation->request;
  // The advanced state travels in the job and is not written to the rig's own stream, so the test
  // has to play the successful ending itself.
  const std::uint32_t advanced = *rig.editor.terrain_job.preparation->random_state;
  rig.random = advanced;  // the first preparation succeeded and kept its stream
  rig.land_result();
  rig.editor.shape_code_text.clear();

  apply_shape_code(rig.desktop, kModeShapePreview, 0);
  ASSERT_EQ(rig.editor.editor_status, kPreviewStatus);
  // The seed and both roughness values are compared, because a reused code has to bring back all
  // three and not just the seed.
  EXPECT_EQ(rig.editor.terrain_job.preparation->request.shape_seed, first.shape_seed);
  EXPECT_EQ(rig.editor.terrain_job.preparation->request.roughness_short, first.roughness_short);
  EXPECT_EQ(rig.editor.terrain_job.preparation->request.roughness_long, first.roughness_long);
  EXPECT_FALSE(rig.editor.terrain_job.preparation->random_state.has_value()) << "the stream is not advanced";
  rig.land_result();
  rig.editor.shape_code_text.clear();

  apply_shape_code(rig.desktop, kModeCompleteTerrain, 0);
  ASSERT_TRUE(rig.editor.terrain_job.preparation->random_state.has_value()) << "mode 0 always draws";
  // The rig's stream stood at the advanced value, so a state that differs from it shows that the
  // draw went on from there.
  EXPECT_NE(*rig.editor.terrain_job.preparation->random_state, advanced);
}

// Each case spoils one condition and checks that nothing was spent: no request identity, no random
// draw and no job.
TEST(ApplyShapeCode, RefusalsKeepTheStreamAndTakeNoIdentity) {
  struct Case {
    const char* name;
    std::int32_t mode;
    std::function<void(CodeRig&)> arrange;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"drawing mode without terrain", kModeFromDrawing, [](CodeRig&) {}, std::string(kNoDrawingText)},
      {"busy", kModeCompleteTerrain,
       [](CodeRig& rig) {
         // A real job takes the slot, and because its body is held it stays busy for the rest of
         // the case.
         ASSERT_TRUE(data_source::data_inspection_job_start(
             rig.data.slot,
             [](const data_source::DataJobContext&) -> data_source::DataJobMessage { return {}; }));
       },
       std::string(terrain_editor::kDataOperationBusyText)},
      {"bad decoration", kModeShapePreview,
       [](CodeRig& rig) {
         // The blank code would be drawn from the stream, so this case also shows that a
         // decoration seed that cannot be read is refused before the draw is kept.
         rig.editor.shape_code_kind = TerrainCodeKind::OriginalAscii;
         rig.editor.shape_code_text.clear();
         rig.editor.decoration_seed_text = "x";
       },
       std::string(terrain::message(terrain::ShapeCodeError::Format))},
      {"no game data", kModeCompleteTerrain,
       [](CodeRig& rig) { data_source::test_support::open_folder_fields(rig.data).asset_store.reset(); },
       "Choose your original game-data folder first."},
      {"bad canonical code", kModeCompleteTerrain,
       [](CodeRig& rig) {
         rig.editor.shape_code_kind = TerrainCodeKind::Canonical;
         rig.editor.shape_code_text = "ABC";
       },
       "A canonical terrain code contains exactly twelve hexadecimal characters."},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    CodeRig rig;
    test.arrange(rig);
    // Read after the arrangement, so that only the call under test can account for a difference.
    const std::uint64_t counter = rig.editor.document.request_counter;
    apply_shape_code(rig.desktop, test.mode, 0);
    EXPECT_EQ(rig.editor.editor_status, test.text);
    EXPECT_EQ(rig.editor.document.request_counter, counter);
    EXPECT_EQ(rig.random, 1U);
    EXPECT_TRUE(rig.editor.terrain_job.none());
  }
}

// The themes code is recognised when it is typed as a landscape code. The second half uses digits
// on purpose: the same text under the decimal kind could match too, yet it must prepare a terrain
// and reveal nothing.
TEST(ApplyShapeCode, TheAdditionalThemesCodeRevealsThemesInsteadOfPreparing) {
  CodeRig rig;
  data_source::test_support::folder_derived(rig.data).additional_themes_code = "GOLDRUSH";
  rig.editor.shape_code_kind = TerrainCodeKind::OriginalAscii;
  rig.editor.shape_code_text = "GOLDRUSH";
  apply_shape_code(rig.desktop, kModeCompleteTerrain, 0);
  EXPECT_EQ(rig.editor.editor_status, kAdditionalThemesText);
  EXPECT_TRUE(rig.data.derived().additional_themes_shown);
  // The theme chosen is the "-Gold" folder from the rig's catalogue, so that entry has to stay in
  // the list for this check to hold.
  EXPECT_EQ(rig.editor.request_draft.theme, "Data/Level/-Gold");
  EXPECT_EQ(rig.editor.shape_code_kind, TerrainCodeKind::Canonical);
  EXPECT_TRUE(rig.editor.terrain_job.none());
  EXPECT_TRUE(rig.data.slot.empty());

  CodeRig decimal;
  data_source::test_support::folder_derived(decimal.data).additional_themes_code = "12345";
  decimal.editor.shape_code_text = "12345";
  apply_shape_code(decimal.desktop, kModeCompleteTerrain, 0);
  EXPECT_EQ(decimal.editor.editor_status, kPreviewStatus) << "typed as a decimal code it is an ordinary code";
  EXPECT_FALSE(decimal.data.derived().additional_themes_shown);
}

// A terrain as if already generated from a code: a small landscape that is merely present, and a
// blank drawing of full size. Seed and cavern flag are set independently, so the caller can make
// them disagree.
terrain::SavedTerrain code_terrain(std::uint32_t seed, std::uint8_t cavern) {
  terrain::SavedTerrain terrain;
  terrain.request = terrain_editor::initial_request_draft();
  terrain.request.shape_seed = seed;
  terrain.request.cavern = cavern;
  terrain.landscape = std::make_shared<const std::vector<std::uint8_t>>(8, std::uint8_t{3});
  terrain.drawing =
      std::make_shared<const std::vector<std::uint8_t>>(terrain::kDrawingBytes, std::uint8_t{0});
  return terrain;
}

// The current terrain starts with the opposite flag and the same seed, so the flag is the only
// difference. The recorded type is the flag plus one: 1 without a cavern, 2 with one.
TEST(ApplyTerrainCodeEntry, ChangingOnlyTheCavernFlagMarksTheTerrainAndRecordsItsType) {
  for (const std::uint8_t cavern : {std::uint8_t{0}, std::uint8_t{1}}) {
    terrain_editor::TerrainEditorState editor;
    editor.document.current = code_terrain(40, static_cast<std::uint8_t>(1 - cavern));
    terrain::TerrainRequest request = editor.document.current->request;
    request.cavern = cavern;
    // The code's lowest bit has to agree with the requested flag, which gives "40" for 0 and "41"
    // for 1; the Refusals test below covers a disagreement.
    const std::string code = std::to_string(40 | cavern);
    ASSERT_TRUE(apply_terrain_code_entry(editor, request, TerrainCodeKind::ShapeCode, code));
    EXPECT_EQ(editor.document.current->stale, 1);
    EXPECT_EQ(editor.document.current->landscape_type, cavern + 1);
    EXPECT_EQ(editor.document.current->request.cavern, cavern);
    EXPECT_EQ(editor.document.undo_history.size(), 1U);
  }
}

// The first case is the disagreement between code and flag: 41 is odd, which means a cavern, while
// the request says 0.
TEST(ApplyTerrainCodeEntry, Refusals) {
  struct Case {
    const char* name;
    TerrainCodeKind kind;
    std::string text;
    std::uint32_t seed;
    std::uint8_t cavern;
    bool with_terrain;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"lowest bit against the cavern flag", TerrainCodeKind::ShapeCode, "41", 40, 0, true,
       std::string(kCodeDisagreesText)},
      {"empty text", TerrainCodeKind::OriginalAscii, "", 40, 0, true, std::string(kEmptyCodeText)},
      {"no terrain", TerrainCodeKind::ShapeCode, "40", 40, 0, false, std::string(kNoCurrentTerrainText)},
      {"bad code", TerrainCodeKind::Canonical, "XYZ", 40, 0, true,
       "A canonical terrain code contains exactly twelve hexadecimal characters."},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    terrain_editor::TerrainEditorState editor;
    if (test.with_terrain) editor.document.current = code_terrain(40, 0);
    // Built apart from the document, so that the case without a terrain still passes a complete
    // request and is refused for the absent terrain alone.
    terrain::TerrainRequest request = code_terrain(test.seed, test.cavern).request;
    const std::uint64_t revision = editor.document.revision;
    const std::expected<void, std::string> applied =
        apply_terrain_code_entry(editor, request, test.kind, test.text);
    ASSERT_FALSE(applied);
    EXPECT_EQ(applied.error(), test.error);
    // An unchanged revision shows that the refusal came before the document was edited.
    EXPECT_EQ(editor.document.revision, revision);
  }
}

// One document takes several starts in a row without an answer in between, so each new start
// replaces the pending code of the one before.
TEST(StartCodes, EachKindRecordsItsPendingCode) {
  terrain_document::TerrainDocument document;
  const CodeStart decimal = start_decimal_code(document, "-1");
  ASSERT_TRUE(decimal);
  EXPECT_EQ(document.code_for_request->code.shape_seed, 4294967295U);
  EXPECT_EQ(document.outstanding_request, *decimal);
  ASSERT_TRUE(start_canonical_code(document, "0000000A1B2C"));
  EXPECT_EQ(document.code_for_request->code.kind, TerrainCodeKind::Canonical);
  // The second start on a fresh document has identity 2, so the decimal start before it used the
  // first one.
  EXPECT_EQ(document.code_for_request->ticket.identity, 2U);
  // The length is given explicitly because a plain literal would end at the zero byte and pass as
  // "a". With the byte kept, the code is refused.
  EXPECT_FALSE(start_landscape_code(document, std::string("a\0b", 3)));
  EXPECT_TRUE(start_windows1252_code(document, "hill"));
}

}  // namespace
}  // namespace zk::terrain_editor_jobs
