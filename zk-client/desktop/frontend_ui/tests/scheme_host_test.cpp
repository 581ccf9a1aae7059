// The scheme editor host: the dialog's origin with its strip kept inside the content, the strip's
// enabled states, undo and redo of whole drafts with their bound, and the editor continuation.
#include "zk/frontend_ui/scheme_host.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "zk/formats/weapon_scheme.h"
#include "zk/scheme_editor/scheme_document.h"
#include "zk/scheme_editor/weapon_editor.h"

namespace zk::frontend_ui {
namespace {

// The expected origins fit a dialog 636 wide and 431 high, centred and rounded down, then moved up
// where needed so that 453 points fit below its top. For 1,000 x 800 that gives (1000 - 636) / 2 =
// 182 and (800 - 431) / 2 = 184.5, so 184; at 460 high the limit 460 - 453 = 7 wins over the
// centred 14. At 475 both rules give 22.
TEST(SchemeHostLayout, TheDialogIsCentredWithItsStripInsideTheContent) {
  struct Case {
    const char* name;
    ui::Vec2 region;
    ui::Vec2 origin;
  };
  const std::vector<Case> cases{
      {"a 1,000 x 800 region", {1000.0F, 800.0F}, {182.0F, 184.0F}},
      {"a 600 x 400 region scrolls from the top-left", {600.0F, 400.0F}, {0.0F, 0.0F}},
      // Centred on the dialog alone the strip would end at 14 + 453 = 467, below the content.
      {"a window 460 points high", {800.0F, 460.0F}, {82.0F, 7.0F}},
      {"a window exactly 453 points high", {636.0F, 453.0F}, {0.0F, 0.0F}},
      {"a window 475 points high", {636.0F, 475.0F}, {0.0F, 22.0F}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ui::Vec2 content = scheme_host_content_size(c.region);
    const ui::Vec2 origin = scheme_dialog_origin(content);
    EXPECT_EQ(origin, c.origin);
    // Compared with the content and not the region: a 600 x 400 region is shorter than the 453
    // points needed, so its content has to be larger than the region.
    EXPECT_LE(origin.y + kSchemeHostContentSize.y, content.y);
  }
}

// An unedited draft: working equals original and both histories are empty, so each test adds just
// the history it needs.
scheme_editor::SchemeDocument option_document() {
  scheme_editor::SchemeDocument document;
  document.original = {1};
  document.working = {1};
  return document;
}

TEST(SchemeHostHistory, UndoThenRedoRestoresTheDraftAndTheRedoHistoryIsBounded) {
  scheme_editor::SchemeEditorDocuments documents;
  documents.options = option_document();
  // The newest draft is at the back: undo takes {11} and leaves {10}.
  documents.options->undo = {{10}, {11}};
  documents.options->working = {12};
  scheme_host_undo(documents, SchemeHostMode::Options);
  EXPECT_EQ(documents.options->working, (std::vector<std::uint8_t>{11}));
  scheme_host_redo(documents, SchemeHostMode::Options);
  EXPECT_EQ(documents.options->working, (std::vector<std::uint8_t>{12}));
  // Redo put {11} back on the undo history, so a further undo is possible below.
  EXPECT_EQ(documents.options->undo.size(), 2U);

  // A redo history of 128 entries loses its oldest on the next undo.
  documents.options->redo.clear();
  // Fills the history with {0} to {127}, oldest first. The undo then appends the working draft
  // {12} as a 129th entry, and {0} is dropped from the front.
  for (std::uint8_t i = 0; i < 128; ++i) documents.options->redo.push_back({i});
  scheme_host_undo(documents, SchemeHostMode::Options);
  // Fatal on failure, because front() and back() on an empty history would be undefined.
  ASSERT_EQ(documents.options->redo.size(), 128U);
  EXPECT_EQ(documents.options->redo.front(), (std::vector<std::uint8_t>{1}));
  EXPECT_EQ(documents.options->redo.back(), (std::vector<std::uint8_t>{12}));
}

TEST(SchemeHostHistory, TheWeaponModeStepsTheWeaponDocument) {
  scheme_editor::SchemeEditorDocuments documents;
  documents.weapons = std::make_unique<formats::WeaponSchemeDocument>();
  // Zeroed, so only the first byte, 7, tells this image from the fresh working one.
  formats::WeaponImage earlier{};
  earlier[0] = 7;
  documents.weapons->undo.push_back(earlier);
  scheme_host_undo(documents, SchemeHostMode::Weapons);
  EXPECT_EQ(documents.weapons->working[0], 7);
  EXPECT_EQ(documents.weapons->redo.size(), 1U);
  scheme_host_redo(documents, SchemeHostMode::Weapons);
  // The 0 is the first byte of the initial working image, which the undo had moved to the redo
  // history.
  EXPECT_EQ(documents.weapons->working[0], 0);
  // The option mode has no document: nothing happens.
  scheme_host_undo(documents, SchemeHostMode::Options);
  EXPECT_FALSE(documents.options.has_value());
}

TEST(SchemeHostStrip, AllButtonsButTheFilesButtonWaitForTheDataJob) {
  scheme_editor::SchemeEditorDocuments documents;
  documents.options = option_document();
  // One earlier draft is enough to enable undo; redo stays off even when idle, as its history is
  // empty.
  documents.options->undo.push_back({0});
  SchemeStripButtons idle = scheme_strip_buttons(documents, SchemeHostMode::Options, false, false);
  EXPECT_TRUE(idle.files);
  EXPECT_TRUE(idle.undo);
  EXPECT_FALSE(idle.redo);
  // Apply does not depend on an edit: working and original are both {1} here.
  EXPECT_TRUE(idle.apply);
  SchemeStripButtons job = scheme_strip_buttons(documents, SchemeHostMode::Options, true, false);
  EXPECT_TRUE(job.files);
  EXPECT_FALSE(job.undo);
  EXPECT_FALSE(job.redo);
  EXPECT_FALSE(job.apply);
  // The fourth argument, unlike the data job's flag before it, also turns off the files button.
  SchemeStripButtons busy = scheme_strip_buttons(documents, SchemeHostMode::Options, false, true);
  EXPECT_FALSE(busy.files);
  EXPECT_FALSE(busy.apply);
  EXPECT_FALSE(scheme_strip_buttons(documents, SchemeHostMode::Weapons, false, false).apply)
      << "the weapon mode has no draft";
}

TEST(SchemeHostContinuation, TheRequestedEditorOpensOnceTheSetupPageIsBack) {
  const SchemeContinuation stored{SchemeHostMode::Options, 2};
  // Another mode drops the continuation even though the number still matches the stored 2.
  EXPECT_EQ(scheme_continuation_step(stored, SchemeHostMode::Weapons, 2, false), ContinuationStep::Drop);
  EXPECT_EQ(scheme_continuation_step(stored, SchemeHostMode::Options, 2, false),
            ContinuationStep::OpenEditor);
  // With a number other than the stored one the last argument decides: true keeps the continuation
  // for a later step, false drops it.
  EXPECT_EQ(scheme_continuation_step(stored, SchemeHostMode::Options, 10, true), ContinuationStep::Keep);
  EXPECT_EQ(scheme_continuation_step(stored, SchemeHostMode::Options, 10, false), ContinuationStep::Drop);
}

}  // namespace
}  // namespace zk::frontend_ui
