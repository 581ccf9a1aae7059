// The bank editor page through the UI test kit: which controls a missing bank, a busy worker and a
// phrase at its default disable, "Save as…" with a catalogue, "Restore" carried out with the focus
// moving to the row, drafts that cannot be applied keeping the selection, the built-in panel and
// caption without template 102, the tool's captions, and the flags the buttons raise.
#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fake_audio_output.h"
#include "zk/assets/asset_error.h"
#include "zk/assets/asset_path.h"
#include "zk/audio/audio_host.h"
#include "zk/bank_editor_storage/bank_editing_state.h"
#include "zk/bank_frontend/bank_editor_page.h"
#include "zk/bank_frontend/bank_tool_resources.h"
#include "zk/bank_library/bank_edit_history.h"
#include "zk/bank_library/bank_library.h"
#include "zk/data_source/data_job.h"
#include "zk/data_source/data_job_message.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/ui.h"
#include "zk/ui_testkit/harness.h"

namespace zk::bank_frontend {
namespace {

using bank_library::BankPhrase;
using bank_library::SoundKind;
using ui::Role;

// The path must be one that normalize_asset_path accepts, since the result is unwrapped without a
// check.
bank_library::GameFile page_game_file(const std::string& path) {
  return bank_library::GameFile{assets::normalize_asset_path(path).value()};
}

// Bank 3 "Voices": "Bye" at its default WAV, "Gone" removed.
bank_library::BankLibrary page_library() {
  // The two phrases give the tests both sides of the Restore rule: index 0 has nothing to restore,
  // index 1 does.
  bank_library::SoundBank bank;
  bank.identity = 3;
  bank.name = "Voices";
  bank.catalogue = std::make_shared<const std::vector<std::uint8_t>>();
  const auto add = [&](BankPhrase phrase, bank_library::SoundSource sound) {
    // The key is computed from the phrase before the next line moves it away; swapping the two
    // lines would read a moved-from phrase.
    bank.sources[bank_library::phrase_sound_key(phrase)] = std::move(sound);
    bank.phrases.push_back(std::move(phrase));
  };
  add({"Bye", "Bye.wav", "", SoundKind::Speech}, page_game_file("Data/Wav/Speech/Bye.wav"));
  add({"Gone", "Gone.wav", "", SoundKind::Speech}, bank_library::Removed{});
  bank_library::BankLibrary library;
  library.banks.push_back(std::move(bank));
  // Kept above the identity 3 already in use, so a bank created later cannot collide with it.
  library.next_bank_identity = 4;
  return library;
}

// Holds everything the page's desk refers to. The desk is rebuilt from these members on every
// frame, so a test changes a plain field and runs frames to see the effect. The harness is
// declared last because its callback reads the other members through this: it is built after them
// and destroyed before them.
struct Page {
  std::shared_ptr<audio::testing::FakeAudioOutput> output =
      std::make_shared<audio::testing::FakeAudioOutput>();
  audio::AudioHost host{output};
  data_source::DataJobSlot slot;
  bank_editor_storage::BankEditingState state;
  std::optional<BankToolCache> tool;
  bool catalogue = false;
  bool dialog_up = false;
  // Counts requests to leave; the fixture does not act on them, so the page stays up and one test
  // can leave twice.
  int leaves = 0;
  ui_testkit::UiHarness harness{[this](ui::Ui& ui) {
                                  BankEditorPageDesk desk{.state = state,
                                                          .tool = tool ? &*tool : nullptr,
                                                          .slot = slot,
                                                          .audio = host,
                                                          .catalogue_loaded = catalogue,
                                                          .dialog_up = dialog_up,
                                                          .origin = {2.0F, 30.0F},
                                                          .request_leave_page = [this] { ++leaves; }};
                                  bank_editor_page(desk, ui);
                                },
                                ui::Vec2{640.0F, 480.0F}};

  [[nodiscard]] const ui::AccessNode* button(std::string_view name) const {
    return harness.find_node(Role::Button, name);
  }
  // A missing button records a failure and then returns false, so EXPECT_FALSE(enabled(...))
  // cannot pass quietly on a misspelt name.
  [[nodiscard]] bool enabled(std::string_view name) const {
    const ui::AccessNode* node = button(name);
    EXPECT_NE(node, nullptr) << name;
    return node != nullptr && !node->disabled;
  }
  // The argument is an index into the phrases of page_library: 0 is "Bye", 1 is "Gone".
  void with_bank(std::size_t phrase) {
    state.library = bank_library::new_bank_edit_history(page_library());
    bank_editor_storage::select_bank_sample(state, 3, phrase);
  }
  // The assertion ends only this helper, not the calling test, which carries on after a failed
  // press. The two frames let the page handle the click and then draw the outcome.
  void press(std::string_view name) {
    ASSERT_TRUE(harness.act_on_node(Role::Button, name, ui::kActionClick)) << name;
    harness.frames(2);
  }
};

TEST(BankEditorPage, WithoutABankOnlyTheHeaderFinishAndSaveAsWithACatalogueWork) {
  Page p;
  p.harness.frames(2);
  for (const char* name : {"Delete\u2026", "Play", "Stop", "Set\u2026", "Restore", "Save as\u2026"})
    EXPECT_FALSE(p.enabled(name)) << name;
  EXPECT_TRUE(p.enabled("Finish"));
  EXPECT_TRUE(p.enabled("Back"));
  EXPECT_TRUE(p.enabled("Bank library, metadata and sound files"));
  // Only the catalogue flag changes between the two halves, so it alone accounts for the button
  // becoming enabled.
  p.catalogue = true;
  p.harness.frames(2);
  EXPECT_TRUE(p.enabled("Save as\u2026"));
  p.press("Save as\u2026");
  EXPECT_TRUE(p.state.new_scheme_open);
  // The page is disabled while the dialog it opened is up.
  EXPECT_FALSE(p.enabled("Back"));
}

TEST(BankEditorPage, WhileBusyStopStillWorksForASelectedPhrase) {
  Page p;
  p.with_bank(0);
  // A real data job that runs until the test lets it end.
  auto gate = std::make_shared<std::promise<void>>();
  // The job's callable holds its own copy of the shared future, while the promise stays with the
  // test. As gate is declared after p, an early return from a failed assertion destroys the
  // promise first, which also ends the wait before the slot is torn down.
  std::shared_future<void> released = gate->get_future().share();
  ASSERT_TRUE(data_source::data_inspection_job_start(p.slot, [released](const data_source::DataJobContext&) {
    released.wait();
    return data_source::DataJobMessage{data_source::Failed{"done"}};
  }));
  ASSERT_FALSE(p.slot.empty());
  p.harness.frames(2);
  // Finish is refused during a job although Back, checked below, is not: the two ways out follow
  // different rules while busy.
  for (const char* name : {"Save as\u2026", "Delete\u2026", "Play", "Set\u2026", "Restore", "Finish"})
    EXPECT_FALSE(p.enabled(name)) << name;
  EXPECT_TRUE(p.enabled("Stop"));
  EXPECT_TRUE(p.enabled("Back"));
  // Lets the worker return from wait(), so that the job can end before the fixture goes away.
  gate->set_value();
}

TEST(BankEditorPage, RestoreIsOnlyForAPhraseAwayFromItsDefaultAndThenFocusesTheRow) {
  Page p;
  p.with_bank(0);  // "Bye", sorted first, at its default
  p.harness.frames(2);
  EXPECT_TRUE(p.enabled("Play"));
  EXPECT_TRUE(p.enabled("Delete\u2026"));
  EXPECT_FALSE(p.enabled("Restore")) << "already at its default";
  bank_editor_storage::select_bank_sample(p.state, 3, 1);  // "Gone", removed
  p.harness.frames(2);
  ASSERT_TRUE(p.enabled("Restore"));
  const std::optional<ui::WidgetId> restore = p.harness.find_node_id(Role::Button, "Restore");
  ASSERT_TRUE(restore.has_value());
  // The focus is placed on Restore beforehand because the restored phrase disables that very
  // button; the test then shows that the focus goes to the phrase's row.
  ui::request_focus(p.harness.context(), *restore);
  p.harness.frames(1);
  p.press("Restore");
  const bank_library::SoundBank& bank = p.state.library.working_library.banks[0];
  // The lookup goes by sound kind and WAV name, not by index, and its result is a variant: it held
  // Removed before the press and must hold a GameFile now.
  const auto sound = bank_library::lookup_bank_sound(bank, SoundKind::Speech, "Gone.wav");
  ASSERT_TRUE(sound.has_value());
  ASSERT_TRUE(std::holds_alternative<bank_library::GameFile>(*sound)) << p.state.status;
  EXPECT_FALSE(p.enabled("Restore"));
  // One more frame before the focus is read, so that a focus request made while drawing has time
  // to settle.
  p.harness.frames(1);
  const std::optional<ui::WidgetId> row = p.harness.find_node_id(Role::ListBoxOption, "Gone");
  ASSERT_TRUE(row.has_value());
  EXPECT_EQ(ui::focused_widget(p.harness.context()), row);
}

TEST(BankEditorPage, DraftsThatCannotBeAppliedKeepTheSelection) {
  Page p;
  p.with_bank(0);
  // An empty bank name is the draft that cannot be applied. The dirty flag is set by hand because
  // the test writes the draft directly instead of typing it.
  p.state.drafts.bank_name = "";
  p.state.drafts_dirty = true;
  p.harness.frames(2);
  // Choosing another row first has to apply the pending drafts. That fails here, so the index
  // stays 0, the drafts remain dirty and a status message explains why.
  ASSERT_TRUE(p.harness.act_on_node(Role::ListBoxOption, "Gone", ui::kActionClick));
  p.harness.frames(2);
  EXPECT_EQ(p.state.sample_index, 0U) << "the selection stays";
  EXPECT_TRUE(p.state.drafts_dirty);
  EXPECT_FALSE(p.state.status.empty());
  // Applicable drafts move it.
  p.state.drafts.bank_name = "Voices";
  // The same click now succeeds with only the name corrected: drafts_dirty was still true, so the
  // move to index 1 went through applying the drafts and cleared the flag.
  ASSERT_TRUE(p.harness.act_on_node(Role::ListBoxOption, "Gone", ui::kActionClick));
  p.harness.frames(2);
  EXPECT_EQ(p.state.sample_index, 1U);
  EXPECT_FALSE(p.state.drafts_dirty);
}

TEST(BankEditorPage, TheBuiltInPanelWithoutTemplate102AndTheToolsCaptions) {
  Page p;
  p.harness.frames(2);
  EXPECT_NE(p.harness.find_node(Role::Label, kBankPanelCaption), nullptr);
  // Pins the built-in panel's size in points: the dialog width must convert to 369, which with 8
  // added makes 377, and the height below to 286, which with 28 added makes 314.
  EXPECT_EQ(dialog_geometry::dialog_units_to_points(kBankDialogWidthUnits, dialog_geometry::DialogAxis::Horizontal) + 8,
            377);
  EXPECT_EQ(dialog_geometry::dialog_units_to_points(kBankDialogHeightUnits, dialog_geometry::DialogAxis::Vertical) + 28,
            314);
  // The tool's captions, without their accelerator marks.
  BankToolCache cache;
  // Only captions are filled in. The resources hold no dialogs, so this part checks the texts
  // apart from any template.
  cache.resources.emplace();
  cache.resources->captions.emplace();
  (*cache.resources->captions)[1102] = "&Play";
  (*cache.resources->captions)[1108] = "Sound && voices";
  // A single ampersand marks an accelerator and disappears, so "&Play" must be found as "Play"; a
  // doubled one stands for a literal ampersand, so "Sound && voices" must read "Sound & voices".
  p.tool = std::move(cache);
  p.harness.frames(2);
  EXPECT_NE(p.button("Play"), nullptr);
  EXPECT_NE(p.harness.find_node(Role::Label, "Sound & voices"), nullptr);
  EXPECT_EQ(original_caption(&*p.tool, BankControlRole::Stop, "Stop"), "Stop") << "a string the tool lacks";
  EXPECT_EQ(original_caption(nullptr, BankControlRole::Play, "Play"), "Play");
  EXPECT_EQ(original_caption(&*p.tool, BankControlRole::SampleList, "x"), "x") << "a role without a caption";
}

TEST(BankEditorPage, TheHeaderAndFinishLeaveAndSetOpensTheWavFilesPage) {
  Page p;
  // Selects "Gone", the removed phrase, so the test also shows that a new WAV can be set for a
  // phrase that has no sound.
  p.with_bank(1);
  p.harness.frames(2);
  p.press("Finish");
  p.press("Back");
  // Finish and Back each raise the leave request once, giving 2 in total.
  EXPECT_EQ(p.leaves, 2);
  p.press("Set\u2026");
  EXPECT_TRUE(p.state.sound_selection_open);
  p.press("Bank library, metadata and sound files");
  EXPECT_TRUE(p.state.bank_files_open);
}

}  // namespace
}  // namespace zk::bank_frontend
