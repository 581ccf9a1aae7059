// The Select landscape tab: the prompt without a family, the cards' descriptions, the same-folder
// rule, a card and a browser action in one frame, the type and code buttons, and the variation
// refresh with its refusals.

#include "zk/terrain_frontend_chooser/terrain_chooser_tab.h"
#include "folder_panel_arrangement.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shell_arrangement.h"
#include "zk/assets/asset_store.h"
#include "zk/chooser/chooser_import.h"
#include "zk/data_source/data_source_state.h"
#include "zk/shell/desktop_state.h"
#include "zk/shell/shell_state.h"
#include "zk/shell/terrain_desktop.h"
#include "zk/terrain_editor/terrain_editor_state.h"
#include "zk/terrain_editor/terrain_family.h"
#include "zk/terrain_editor_jobs/terrain_desktop.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui/texture.h"
#include "zk/ui_testkit/harness.h"

namespace zk::terrain_frontend_chooser {
namespace {

using ui::Role;

// The index is keyed by the lower-cased path while the entry keeps the spelling it was given, so
// "Data/Water/Blue/Water.dir" is stored under its all-lower-case form. Only the path of an entry
// is filled in, so a test offers themes and waters purely by which paths it lists.
std::shared_ptr<const assets::AssetStore> store_of(const std::vector<std::string>& paths) {
  auto store = std::make_shared<assets::AssetStore>();
  for (const std::string& path : paths) {
    assets::AssetIndexEntry entry;
    entry.path = path;
    store->index.emplace(assets::asset_key_lower_case(path), entry);
  }
  return store;
}

// The folder stamp is left unset. Under the same-folder rule that matches a desktop with no open
// data folder, so the cards are usable until a test sets a stamp. Preference 1 with the initial
// request is the state the type list calls "Open terrain".
terrain_editor::TerrainFamily five_cards() {
  terrain_editor::TerrainFamily family;
  for (std::size_t k = 0; k < terrain_editor::kFamilyCards; ++k) {
    terrain_editor::TerrainFamilyCard& card = family.cards[k];
    card.request = terrain_editor::initial_request_draft();
    // The seeds are 1000, 1002, 1004, 1006 and 1008. They are distinct, so a changed card shows
    // up, and even, which is the form a shape code takes for a card that is not a cavern.
    card.request.shape_seed = 1000 + 2 * static_cast<std::uint32_t>(k);
    card.request.roughness_short = 10;
    card.request.roughness_long = 20;
    card.preference = 1;
    card.label = std::make_shared<const std::string>("Card " + std::to_string(k));
  }
  return family;
}

// Member order matters here: resources keeps pointers to strings and templates, and the harness
// callback draws from desktop and resources through this, so all of them are declared before the
// harness and outlive it.
struct ChooserRig {
  std::unique_ptr<shell::DesktopState> desktop =
      shell::DesktopState::new_desktop(std::nullopt, shell::DataFolderDiscovery::none());
  frontend_menu::FrontendStringTables strings;
  frontend_menu::DialogTemplates templates;
  std::vector<std::uint8_t> cues;
  // Thread bodies handed over by the data job slot are kept here and no test runs them. A started
  // job therefore stays unfinished, and its contents can be checked without racing a real thread.
  std::vector<std::function<void()>> held;
  std::uint32_t clock_reads = 0;
  TerrainChooserResources resources{&strings, &templates};
  ui_testkit::UiHarness harness;

  ChooserRig()
      : harness(
            [this](ui::Ui& ui) {
              terrain_chooser_tab(*desktop, ui, {20.0F, 10.0F}, resources);
            },
            {700.0F, 480.0F}) {
    // The callbacks can be set after the harness is built because the draw callback reads
    // resources through this at the time of drawing, not a copy taken earlier.
    resources.frontend_sound = [this](std::uint8_t cue) { cues.push_back(cue); };
    // Readings go 77, 78, 79 and so on, so successive readings differ and clock_reads tells how
    // many were taken.
    resources.clock = [this]() -> std::expected<std::uint32_t, std::string> { return 77 + clock_reads++; };
    shell::testing::arrange_shell(*desktop).page = shell::ShellPage::SetupEditor;
    shell::testing::arrange_shell(*desktop).sub_page = 3;
    // Returning success makes the caller believe that its thread has started, although the body is
    // only stored.
    desktop->data_job_slot().start_thread =
        [this](std::string_view, std::function<void()> body) -> std::expected<void, std::string> {
      held.push_back(std::move(body));
      return {};
    };
    // The tests start their own loads.
    editor().family_load_requested = true;
    // Like the family flag above, this marks the load as already asked for, so drawing the tab
    // does not add a load to the one a test is examining.
    editor().named_library.load_requested = true;
  }
  terrain_editor::TerrainEditorState& editor() { return shell::testing::arrange_terrain_editor(*desktop); }
  const ui::AccessNode* node(Role role, std::string_view name) const { return harness.find_node(role, name); }
  // The event is only queued here; the tab sees it in the next frame(). The id is looked up among
  // the nodes already drawn, so a frame must come first. A failed ASSERT leaves this helper but
  // not the calling test, which carries on to its own checks.
  void click(Role role, std::string_view name) {
    const std::optional<ui::WidgetId> id = harness.find_node_id(role, name);
    ASSERT_TRUE(id.has_value()) << name;
    harness.push(ui::InputEvent::accessibility_action(*id, ui::kActionClick));
  }
  // Matches a whole label or value in the accessibility tree, not a part of one, so the expected
  // text must be complete.
  bool has_text(std::string_view text) const {
    for (const auto& [id, entry] : harness.tree().nodes)
      if (entry.label == text || entry.value == text) return true;
    return false;
  }
};

TEST(TerrainChooserTab, WithoutAFamilyAndGameDataOnlyThePromptAndADisabledLoadButtonShow) {
  ChooserRig rig;
  // Undoes the rig's setting, so that this test can watch the tab raise the request by itself.
  rig.editor().family_load_requested = false;
  rig.harness.frame();
  EXPECT_TRUE(rig.editor().family_load_requested) << "the automatic load was asked for once";
  rig.harness.frame();
  EXPECT_TRUE(rig.has_text(kLoadOriginalPrompt));
  const ui::AccessNode* load = rig.node(Role::Button, kLoadOriginalButton);
  ASSERT_NE(load, nullptr);
  EXPECT_TRUE(load->disabled);
  EXPECT_EQ(rig.node(Role::Button, "Choose original terrain 1"), nullptr);
  EXPECT_EQ(rig.node(Role::Button, "Refresh variations"), nullptr);
  EXPECT_NE(rig.node(Role::Button, "Save As..."), nullptr) << "the named terrains are drawn before";
}

// Two missing folders count as the same and one missing folder does not. "/games//old" equals
// "/games/old" because the doubled separator adds no component, which a plain string comparison
// would get wrong.
TEST(TerrainChooserTab, TheSameFolderRuleComparesPathsComponentByComponent) {
  struct Case {
    std::optional<std::string> family;
    std::optional<std::string> open;
    bool same;
  };
  const Case cases[] = {
      {std::nullopt, std::nullopt, true},  {"/games/old", std::nullopt, false},
      {std::nullopt, "/games/old", false}, {"/games/old", "/games/old", true},
      {"/games//old", "/games/old", true}, {"/games/old", "/games/new", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(chooser_same_folder(c.family, c.open), c.same)
        << c.family.value_or("-") << " " << c.open.value_or("-");
}

TEST(TerrainChooserTab, ACardIsDescribedByItsKindNameCodeAndNotes) {
  terrain_editor::TerrainFamily family = five_cards();
  // Only an empty label gets the "No original landscape name" text; a label of three spaces is
  // kept as it is. A lone 0x80 byte is not valid UTF-8, so that label is replaced by the display
  // encoding message.
  struct Case {
    std::string label;
    std::uint32_t seed;
    std::uint8_t cavern;
    std::string name;
    std::uint32_t code;
  };
  // The lowest bit of the shape code follows the cavern flag and not the seed: seed 1000 with
  // cavern 1 reads 1001, and seed 1001 with cavern 0 reads 1000. Seeds 5 and 6 already agree with
  // their flags and stay unchanged.
  const Case cases[] = {
      {"Hills", 1000, 1, "Hills", 1001},
      {"Hills", 1000, 0, "Hills", 1000},
      {"   ", 1001, 0, "   ", 1000},
      {std::string("Caf\x80"), 5, 1, "Original landscape name is unavailable in this display encoding.", 5},
      {"", 6, 0, "No original landscape name was supplied.", 6},
  };
  for (const Case& c : cases) {
    family.cards[2].label = std::make_shared<const std::string>(c.label);
    family.cards[2].request.shape_seed = c.seed;
    family.cards[2].request.cavern = c.cavern;
    // The last two arguments say whether the family belongs to the open folder and whether another
    // operation is running. With true and false neither closing sentence is added, so the whole
    // text can be compared.
    const std::string text = chooser_card_description(family, 2, true, false);
    EXPECT_EQ(text, "Saved landscape choice. " + c.name + " Shape code " + std::to_string(c.code) +
                        ". Roughness 10/20. Theme: " + family.cards[2].request.theme +
                        ". Water: " + family.cards[2].request.water +
                        ". Prepare a complete landscape for the preview; Setup changes only after Use "
                        "landscape. Thumbnail unavailable; the checked landscape choice is retained.");
  }
  // The presence of this array alone changes the opening from "Saved landscape choice." to
  // "Original starting landscape."; its elements are left at their defaults.
  family.starting_landscapes =
      std::make_shared<const std::array<chooser::StartChoice, terrain_editor::kFamilyCards>>();
  // Both reasons apply here, and the folder one is reported. The busy sentence appears only once
  // the folder matches, as in the call below.
  const std::string other = chooser_card_description(family, 2, false, true);
  EXPECT_TRUE(other.starts_with("Original starting landscape. "));
  EXPECT_TRUE(other.ends_with(" These choices belong to another data folder. Reload landscapes first."));
  const std::string busy = chooser_card_description(family, 2, true, true);
  EXPECT_TRUE(busy.ends_with(" Another terrain or data operation is finishing."));
}

TEST(TerrainChooserTab, AFamilyWithoutAFolderEnablesItsCardsAndACardAndEditDrawingRunInOrder) {
  ChooserRig rig;
  rig.editor().terrain_family = five_cards();
  // Only the asset store is filled in and no folder path is set, so the unstamped family still
  // counts as belonging here. One theme and one water are enough to choose a card.
  data_source::test_support::open_folder_fields(rig.desktop->edit_data_source()).asset_store =
      store_of({"Data/Level/Art/Level.dir", "Data/Water/Blue/Water.dir"});
  rig.harness.frame();
  for (int k = 1; k <= 5; ++k) {
    const ui::AccessNode* card = rig.node(Role::Button, "Choose original terrain " + std::to_string(k));
    ASSERT_NE(card, nullptr) << k;
    EXPECT_FALSE(card->disabled) << k;
  }
  EXPECT_FALSE(rig.has_text(kOtherFolderText));
  // Both clicks are queued before a single frame, so the tab has to handle the card and the
  // browser action together. Button names count from 1 and indexes from 0, so terrain 4 is
  // chosen_index 3.
  rig.click(Role::Button, "Choose original terrain 4");
  rig.click(Role::Button, "Edit drawing");
  rig.harness.frame();
  ASSERT_TRUE(rig.editor().terrain_job.variation.has_value()) << rig.editor().editor_status;
  EXPECT_EQ(rig.editor().terrain_job.variation->chosen_index, 3U);
  EXPECT_TRUE(rig.editor().drawing_tab_chosen);
  EXPECT_FALSE(rig.editor().select_tab_open);
  // While the preparation runs every card and action is disabled.
  rig.harness.frame();
  // The preparation's thread body is still held by the rig, so the job is unfinished in this
  // frame.
  EXPECT_TRUE(rig.node(Role::Button, "Choose original terrain 1")->disabled);
  EXPECT_TRUE(rig.node(Role::Button, "Refresh variations")->disabled);
}

TEST(TerrainChooserTab, AFamilyOfAnotherFolderKeepsItsCardsDisabledAndReloadEnabled) {
  ChooserRig rig;
  terrain_editor::TerrainFamily family = five_cards();
  // The stamp differs from the data folder opened below, which disables the cards and the code
  // button. Reload stays enabled, as it is the way to get choices that fit the open folder.
  family.folder_stamp = "/games/old";
  rig.editor().terrain_family = family;
  data_source::test_support::open_folder_fields(rig.desktop->edit_data_source()).data_folder = "/games/new";
  rig.harness.frame();
  EXPECT_TRUE(rig.has_text(kOtherFolderText));
  EXPECT_TRUE(rig.node(Role::Button, "Choose original terrain 3")->disabled);
  EXPECT_TRUE(rig.node(Role::Button, "Enter landscape code")->disabled);
  const ui::AccessNode* reload = rig.node(Role::Button, kReloadLandscapesText);
  ASSERT_NE(reload, nullptr);
  EXPECT_FALSE(reload->disabled);
}

TEST(TerrainChooserTab, TerrainCodeOpensTheDialogWithTheCanonicalCodeOrTheTypedText) {
  ChooserRig rig;
  rig.editor().terrain_family = five_cards();
  rig.harness.frame();
  rig.click(Role::Button, "Enter landscape code");
  rig.harness.frame();
  ASSERT_TRUE(rig.editor().code_dialog.has_value());
  // With no typed text the dialog starts from the code formatted out of the request draft, under
  // kind 2. Typed text is passed on unchanged under kind 3, as the second half shows.
  EXPECT_EQ(rig.editor().code_dialog->draft, terrain::format_terrain_code(rig.editor().request_draft));
  EXPECT_EQ(rig.editor().code_dialog->code_kind, 2);
  EXPECT_TRUE(rig.editor().code_dialog->focus_draft);
  // In these tests cue 25 follows a button press and cue 24 a choice in a drop-down list.
  EXPECT_EQ(rig.cues, (std::vector<std::uint8_t>{25}));

  // Cleared so that the later has_value() check proves the second click opened the dialog again.
  rig.editor().code_dialog.reset();
  rig.editor().shape_code_kind = terrain_editor::ShapeCodeKind::OriginalWindows1252;
  rig.editor().shape_code_text = "Caf\xc3\xa9";
  rig.harness.frame();
  rig.click(Role::Button, "Enter landscape code");
  rig.harness.frame();
  ASSERT_TRUE(rig.editor().code_dialog.has_value());
  EXPECT_EQ(rig.editor().code_dialog->draft, "Caf\xc3\xa9");
  EXPECT_EQ(rig.editor().code_dialog->code_kind, 3);
}

TEST(TerrainChooserTab, TheTypeDropDownAppliesTheFamilyTypeAndStartsTheRefreshOfEveryCard) {
  ChooserRig rig;
  rig.editor().terrain_family = five_cards();
  // One theme and one water suffice for a type change, whereas "Refresh variations" refuses a
  // store with a single water.
  data_source::test_support::open_folder_fields(rig.desktop->edit_data_source()).asset_store =
      store_of({"Data/Level/Art/Level.dir", "Data/Water/Blue/Water.dir"});
  rig.harness.frame();
  ASSERT_TRUE(rig.harness.click_node(Role::ComboBox, "Landscape type"));
  ASSERT_TRUE(rig.harness.act_on_node(Role::ListBoxOption, "Open terrain", ui::kActionClick));
  EXPECT_TRUE(rig.editor().terrain_job.none()) << "the family's own type changes nothing";
  EXPECT_TRUE(rig.cues.empty());
  ASSERT_TRUE(rig.harness.click_node(Role::ComboBox, "Landscape type"));
  ASSERT_TRUE(rig.harness.act_on_node(Role::ListBoxOption, "Cavern terrain", ui::kActionClick));
  ASSERT_TRUE(rig.editor().terrain_job.family_refresh.has_value()) << rig.editor().editor_status;
  // This refers into the running job, so it holds only while that job stays in place; no further
  // frame is drawn after it is taken.
  const terrain_editor::FamilyRefreshJob& job = *rig.editor().terrain_job.family_refresh;
  // All five cards are redrawn, card 0 included, because the new type applies to the whole family.
  // The variation refresh leaves card 0 out.
  EXPECT_EQ(job.card_order, (std::vector<std::size_t>{1, 4, 0, 3, 2}));
  EXPECT_TRUE(job.finish_with_centre);
  for (const terrain_editor::TerrainFamilyCard& card : job.cards) {
    EXPECT_EQ(card.preference, 2);
    EXPECT_EQ(card.request.cavern, 1);
  }
  EXPECT_EQ(rig.cues, (std::vector<std::uint8_t>{24}));
  EXPECT_EQ(rig.editor().terrain_family->cards[0].preference, 1) << "the family waits for the refresh";
}

// Picking the entry that is already selected plays no cue. Picking another one updates both
// selected_name and current_name, so the two must move together.
TEST(TerrainChooserTab, ChoosingAnotherSavedTerrainSelectsAndLoadsItAndTheSameOneChangesNothing) {
  ChooserRig rig;
  terrain_editor::NamedTerrainLibrary& library = rig.editor().named_library;
  library.loaded = true;
  library.entries.resize(2);
  library.entries[0].name = "Hill";
  library.entries[1].name = "Island 2";
  library.selected_name = "Hill";
  rig.harness.frame();
  ASSERT_TRUE(rig.harness.click_node(Role::ComboBox, "Current saved terrain"));
  ASSERT_TRUE(rig.harness.act_on_node(Role::ListBoxOption, "Hill", ui::kActionClick));
  EXPECT_TRUE(rig.cues.empty());
  ASSERT_TRUE(rig.harness.click_node(Role::ComboBox, "Current saved terrain"));
  ASSERT_TRUE(rig.harness.act_on_node(Role::ListBoxOption, "Island 2", ui::kActionClick));
  EXPECT_EQ(library.selected_name, std::optional<std::string>("Island 2"));
  EXPECT_EQ(library.current_name, "Island 2");
  EXPECT_EQ(rig.cues, (std::vector<std::uint8_t>{24}));
}

TEST(TerrainChooserTab, GenerateRefusesWithOneWaterAndOtherwiseRedrawsTheFourVariations) {
  ChooserRig rig;
  rig.editor().terrain_family = five_cards();
  // A copy rather than a reference, since later checks compare the live family and the job with
  // these values.
  const terrain_editor::TerrainFamily before = *rig.editor().terrain_family;
  // Two themes but one water: the refresh is refused through the editor status, with no job, no
  // cue and unchanged seeds.
  data_source::test_support::open_folder_fields(rig.desktop->edit_data_source()).asset_store =
      store_of({"Data/Level/Art/Level.dir", "Data/Level/Beach/Level.dir", "Data/Water/Blue/Water.dir"});
  rig.harness.frame();
  rig.click(Role::Button, "Refresh variations");
  rig.harness.frame();
  EXPECT_EQ(rig.editor().editor_status, kTwoThemesAndWatersText);
  EXPECT_TRUE(rig.editor().terrain_job.none());
  EXPECT_EQ(rig.editor().terrain_family->cards[1].request.shape_seed, before.cards[1].request.shape_seed);
  EXPECT_TRUE(rig.cues.empty());

  data_source::test_support::open_folder_fields(rig.desktop->edit_data_source()).asset_store =
      store_of({"Data/Level/Art/Level.dir", "Data/Level/Beach/Level.dir", "Data/Water/Blue/Water.dir",
                "Data/Water/Green/Water.dir"});
  const std::uint32_t stream_before = shell::terrain_desktop_of(*rig.desktop).frontend_random_state;
  // The clock is read before themes and waters are checked, so the refused press above has already
  // counted. Without this reset the count of four would include it.
  rig.clock_reads = 0;
  rig.harness.frame();
  rig.click(Role::Button, "Refresh variations");
  rig.harness.frame();
  ASSERT_TRUE(rig.editor().terrain_job.family_refresh.has_value()) << rig.editor().editor_status;
  const terrain_editor::FamilyRefreshJob& job = *rig.editor().terrain_job.family_refresh;
  EXPECT_EQ(rig.clock_reads, 4U) << "one reading for each variation";
  // Card 0 is missing from the order because it is kept: its seed and label are carried over,
  // while the other four get new requests and empty labels.
  EXPECT_EQ(job.card_order, (std::vector<std::size_t>{1, 4, 3, 2}));
  EXPECT_FALSE(job.finish_with_centre);
  EXPECT_EQ(job.cards[0].request.shape_seed, before.cards[0].request.shape_seed);
  EXPECT_EQ(*job.cards[0].label, *before.cards[0].label);
  for (const std::size_t k : {1U, 2U, 3U, 4U}) {
    EXPECT_TRUE(job.cards[k].label->empty()) << k;
    EXPECT_EQ(job.cards[k].request.cavern, 0) << "an open card stays open " << k;
    EXPECT_EQ(job.cards[k].request.theme, before.cards[k].request.theme) << k;
  }
  // The job's own theme and water must differ from the draft's, while the cards' requests keep the
  // theme they had.
  EXPECT_NE(job.theme, rig.editor().request_draft.theme);
  EXPECT_NE(job.water, rig.editor().request_draft.water);
  // The job carries a random state that has moved on from the value read before the press.
  EXPECT_NE(job.random_state, stream_before);
  EXPECT_EQ(rig.editor().terrain_family->cards[1].request.shape_seed, before.cards[1].request.shape_seed)
      << "the family changes only when the refresh ends";
  EXPECT_EQ(rig.cues, (std::vector<std::uint8_t>{25}));
}

TEST(TerrainChooserTab, TheRefreshRefusesInOrderAndAFailedClockChangesNothing) {
  ChooserRig rig;
  // The view is taken once and later calls still see the changes made through rig.editor(), so it
  // refers to the live state and is not a snapshot.
  terrain_editor_jobs::TerrainDesktop view = shell::terrain_desktop_of(*rig.desktop);
  const FrontendClock clock = [] { return std::expected<std::uint32_t, std::string>(5); };
  // error() may be read only on a failed result, so each state set up in this test has to be one
  // that refuses. No asset store is set at any point, so the theme and water refusal is always
  // waiting behind the others.
  EXPECT_EQ(refresh_terrain_variations(view, nullptr, clock, false).error(), kLoadChoicesFirstText);
  rig.editor().terrain_family = five_cards();
  rig.editor().terrain_family->folder_stamp = "/other";
  EXPECT_EQ(refresh_terrain_variations(view, nullptr, clock, false).error(), kReloadForFolderText);
  rig.editor().terrain_family->folder_stamp.reset();
  EXPECT_EQ(refresh_terrain_variations(view, nullptr, clock, false).error(), kTwoThemesAndWatersText);
  const FrontendClock broken = [] {
    return std::expected<std::uint32_t, std::string>(std::unexpect, "The clock stopped.");
  };
  // The state is the same as in the call before, yet the clock's own message comes back, which
  // shows that the clock is read before themes and waters are counted.
  EXPECT_EQ(refresh_terrain_variations(view, nullptr, broken, false).error(), "The clock stopped.");
  // Setting the kind alone is enough to count as a running job. The store is still missing, so
  // this refusal also comes ahead of the one about themes and waters.
  rig.editor().terrain_job.kind = terrain_editor::TerrainJobKind::TerrainPreparation;
  EXPECT_EQ(refresh_terrain_variations(view, nullptr, clock, false).error(), kFinishBeforeRefreshText);
}

}  // namespace
}  // namespace zk::terrain_frontend_chooser
