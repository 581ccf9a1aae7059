// The terrain files page: the listing's limit and letter case, the format a chosen row implies, the
// empty-list messages with the disabled starting terrains, the snapshot buttons without a terrain,
// "New empty drawing" with and without a readable code, the saved file's path, the collapsible
// generation controls, the cancel offered only when the terrain page allows it, and the page's result.

#include "zk/terrain_frontend_files/terrain_files_page.h"
#include "folder_panel_arrangement.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shell_arrangement.h"
#include "zk/assets/asset_store.h"
#include "zk/data_source/data_source_state.h"
#include "zk/shell/desktop_state.h"
#include "zk/shell/shell_state.h"
#include "zk/terrain/saved_terrain.h"
#include "zk/terrain_editor/terrain_choices.h"
#include "zk/terrain_editor/terrain_editor_state.h"
#include "zk/testkit/game_folder.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/input.h"
#include "zk/ui_testkit/harness.h"

namespace zk::terrain_frontend_files {
namespace {

using terrain_editor::TerrainImportKind;
using ui::Role;

// Runs the page in a UI harness: store_of builds an asset store from bare paths, FilesRig ties the
// page to a desktop and records its result, and the tests act on nodes by name and then read the
// editor's fields. Store entries are keyed by the lower-cased path while the entry keeps the path
// as written, which lets the tests tell index order from displayed letter case. Some checks need a
// further frame after a click, because the page reads part of its state before it handles that
// click.
std::shared_ptr<const assets::AssetStore> store_of(const std::vector<std::string>& files) {
  auto store = std::make_shared<assets::AssetStore>();
  for (const std::string& path : files) {
    assets::AssetIndexEntry entry;
    entry.path = path;
    entry.length = 10;
    store->index.emplace(assets::asset_key_lower_case(path), entry);
  }
  return store;
}

// The harness callback looks up desktop and services through this in each frame, so a test may
// replace either after construction. The harness is the last member, so it is built after the
// members its callback uses and destroyed before them.
struct FilesRig {
  std::unique_ptr<shell::DesktopState> desktop =
      shell::DesktopState::new_desktop(std::nullopt, shell::DataFolderDiscovery::none());
  TerrainFilesServices services;
  // Empty until the page has run once, then the result of the latest frame.
  std::optional<bool> returned;
  int named_lists = 0;
  ui_testkit::UiHarness harness;

  FilesRig()
      : harness([this](ui::Ui& ui) { returned = terrain_files_page(*desktop, ui, services); },
                {700.0F, 900.0F}) {
    services.named_terrain_list = [this](ui::Ui&) { ++named_lists; };
    shell::testing::arrange_shell(*desktop).page = shell::ShellPage::SetupEditor;
    shell::testing::arrange_shell(*desktop).sub_page = 3;
  }
  terrain_editor::TerrainEditorState& editor() { return shell::testing::arrange_terrain_editor(*desktop); }
  // Matches a whole label or value, not a part of one, so a text that differs by one character is
  // not found.
  [[nodiscard]] bool has_text(std::string_view text) const {
    for (const auto& [id, entry] : harness.tree().nodes)
      if (entry.label == text || entry.value == text) return true;
    return false;
  }
  // A missing button records a failure of its own and then counts as disabled, so a misspelt name
  // cannot pass either an expected true or an expected false.
  [[nodiscard]] bool disabled(std::string_view name) const {
    const ui::AccessNode* node = harness.find_node(Role::Button, name);
    EXPECT_NE(node, nullptr) << name;
    return node == nullptr || node->disabled;
  }
};

TEST(TerrainFilesPage, TheListingKeepsTheFirst128LandscapesInTheirOwnLetterCase) {
  std::vector<std::string> files;
  // Gives M1000 to M1199, more than the limit by themselves. The four-digit numbers make path
  // order the same as numeric order.
  for (int k = 0; k < 200; ++k) files.push_back("Maps/M" + std::to_string(1000 + k) + ".lnd");
  files.push_back("Levels/Grafitti.DAT");
  files.push_back("levels/other.dat");
  const std::shared_ptr<const assets::AssetStore> store = store_of(files);
  const std::vector<std::string> listed = list_original_landscapes(*store);
  ASSERT_EQ(listed.size(), 128U);
  EXPECT_EQ(listed.front(), "Levels/Grafitti.DAT") << "index order is lower-cased path order";
  // "levels/" sorts before "maps/", so the .DAT file takes the first of the 128 places and 127
  // maps follow: k runs from 0 to 126, and 1000 + 126 is 1126.
  EXPECT_EQ(listed.back(), "Maps/M1126.lnd");
  // This name lacks the .lnd ending and is not one of the earlier game's four files. It would sort
  // ahead of the maps, so its absence comes from the name filter and not from the limit.
  for (const std::string& path : listed) EXPECT_NE(path, "levels/other.dat");
}

TEST(TerrainFilesPage, AChosenRowSetsTheFormatFromItsNameAndEmptiesTheTypedFolder) {
  FilesRig rig;
  struct Case {
    std::string path;
    TerrainImportKind format;
  };
  // The .dat names lead to three different formats, so the ending alone does not decide. The
  // upper-case and mixed-case paths show that letter case does not matter.
  const Case cases[] = {
      {"levels/start.dat", TerrainImportKind::StartingTerrainLibrary},
      {"data/land.dat", TerrainImportKind::CompleteLandscape},
      {"LEVELS/FOO.LND", TerrainImportKind::CompleteLandscape},
      {"levels/preview.dat", TerrainImportKind::MonochromeDrawing},
      {"Levels/Grafitti.DAT", TerrainImportKind::MonochromeDrawing},
  };
  for (const Case& c : cases) {
    // Set again for each case, because the call under test empties it.
    rig.editor().import_root = "/home/user/maps";
    choose_original_landscape(*rig.desktop, c.path);
    EXPECT_EQ(rig.editor().import_kind, c.format) << c.path;
    EXPECT_EQ(rig.editor().import_file, c.path);
    EXPECT_TRUE(rig.editor().import_root.empty());
  }
}

TEST(TerrainFilesPage, WithoutGameDataTheListIsEmptyAndTheStartingTerrainsAreDisabled) {
  FilesRig rig;
  rig.harness.frame();
  EXPECT_TRUE(rig.has_text(kNoDataFolderText));
  EXPECT_TRUE(rig.disabled("Browse the five original starting terrains"));
  EXPECT_TRUE(rig.disabled("Save terrain")) << "no current terrain";
  EXPECT_TRUE(rig.disabled("Invert terrain"));
  EXPECT_FALSE(rig.disabled("Restore saved terrain"));
  // Without an operation_cancellable service the label is not drawn at all, so the check is for a
  // missing node and not a disabled one.
  EXPECT_EQ(rig.harness.find_node(Role::Button, "Cancel terrain operation"), nullptr);
  EXPECT_GT(rig.named_lists, 0);

  // The store now exists but holds no landscape. That changes the message and enables the starting
  // terrains, which depend on the store and not on the rows.
  data_source::test_support::open_folder_fields(rig.desktop->edit_data_source()).asset_store =
      store_of({"Readme.txt"});
  rig.harness.frame();
  EXPECT_TRUE(rig.has_text(kNoLandscapesText));
  EXPECT_FALSE(rig.disabled("Browse the five original starting terrains"));
}

TEST(TerrainFilesPage, AClickedRowFillsTheImportFieldsWithoutLoading) {
  FilesRig rig;
  data_source::test_support::open_folder_fields(rig.desktop->edit_data_source()).asset_store =
      store_of({"Levels/Grafitti.DAT", "data/land.dat"});
  // Filled beforehand so that the later check for an empty folder shows the click's effect.
  rig.editor().import_root = "/home/user/maps";
  rig.harness.frame();
  ASSERT_TRUE(rig.harness.act_on_node(Role::ListBoxOption, "Levels/Grafitti.DAT", ui::kActionClick));
  rig.harness.frame();
  EXPECT_EQ(rig.editor().import_file, "Levels/Grafitti.DAT");
  EXPECT_EQ(rig.editor().import_kind, TerrainImportKind::MonochromeDrawing);
  EXPECT_TRUE(rig.editor().import_root.empty());
  EXPECT_FALSE(rig.desktop->data_job_running());
}

TEST(TerrainFilesPage, ANewEmptyDrawingOpensTheDrawingTabAndAnUnreadableCodeOnlySetsTheStatus) {
  FilesRig rig;
  // The refused code comes first, while there is no terrain, so a document left empty shows that
  // the refusal created nothing.
  rig.editor().shape_code_text = "not a number";
  rig.harness.frame();
  ASSERT_TRUE(rig.harness.act_on_node(Role::Button, "New empty drawing", ui::kActionClick));
  EXPECT_FALSE(rig.editor().document.current.has_value());
  EXPECT_FALSE(rig.editor().drawing_tab_chosen);
  EXPECT_NE(rig.editor().editor_status, terrain_editor::kInitialEditorStatus);

  rig.editor().shape_code_text = "1000";
  // Set to true so that the check below proves the page clears it.
  rig.editor().select_tab_open = true;
  ASSERT_TRUE(rig.harness.act_on_node(Role::Button, "New empty drawing", ui::kActionClick));
  ASSERT_TRUE(rig.editor().document.current.has_value());
  ASSERT_NE(rig.editor().document.current->drawing, nullptr);
  EXPECT_EQ(rig.editor().document.current->drawing->size(), terrain::kDrawingBytes);
  EXPECT_TRUE(rig.editor().drawing_tab_chosen);
  EXPECT_FALSE(rig.editor().select_tab_open);
  // In the frame of the click the page had read that there was no terrain before it made the
  // drawing, so the two buttons are enabled from this frame on.
  rig.harness.frame();
  EXPECT_FALSE(rig.disabled("Save terrain"));
  EXPECT_FALSE(rig.disabled("Invert terrain"));
}

TEST(TerrainFilesPage, TheGenerationControlsOpenInTheirSectionAndTheCancelFollowsTheTerrainPage) {
  // Declared before the rig and so destroyed after it, which keeps the folder object alive as long
  // as the desktop that was given its path.
  testkit::GameFolder user;
  shell::DataFolderDiscovery discovery = shell::DataFolderDiscovery::none();
  discovery.user_folder = user.root();
  FilesRig rig;
  // Replaces the rig's desktop with one that has a user folder. The rig's constructor arranged the
  // old desktop, so the shell page and sub-page are set again below.
  rig.desktop = shell::DesktopState::new_desktop(std::nullopt, discovery);
  shell::testing::arrange_shell(*rig.desktop).page = shell::ShellPage::SetupEditor;
  shell::testing::arrange_shell(*rig.desktop).sub_page = 3;
  int generation_frames = 0;
  bool cancellable = false;
  int cancels = 0;
  rig.services.generation_controls = [&](ui::Ui&) { ++generation_frames; };
  rig.services.operation_cancellable = [&] { return cancellable; };
  rig.services.cancel_operation = [&] { ++cancels; };
  rig.harness.frame();
  EXPECT_TRUE(rig.has_text((std::filesystem::path(user.root()) / "terrain-v1.zkterrain").string()));

  // Closed until first opened; its heading says whether it is expanded, and the state is kept.
  const ui::AccessNode* heading = rig.harness.find_node(Role::Button, kGenerationSectionText);
  ASSERT_NE(heading, nullptr);
  EXPECT_EQ(heading->expanded, std::optional<bool>(false));
  EXPECT_EQ(generation_frames, 0);
  ASSERT_TRUE(rig.harness.act_on_node(Role::Button, kGenerationSectionText, ui::kActionClick));
  // The frame of the opening click still draws the section closed, so the two frames that count
  // are run after it.
  rig.harness.frames(2);
  EXPECT_GE(generation_frames, 2);
  EXPECT_EQ(rig.harness.find_node(Role::Button, kGenerationSectionText)->expanded, std::optional<bool>(true));
  ASSERT_TRUE(rig.harness.act_on_node(Role::Button, kGenerationSectionText, ui::kActionClick));
  // Counted after the closing click, because the body is still drawn in that click's own frame;
  // from the next frame on the number must stand still.
  const int shown = generation_frames;
  rig.harness.frame();
  EXPECT_EQ(generation_frames, shown);

  // "Cancel terrain operation" shows only while the terrain page's rule allows it.
  EXPECT_EQ(rig.harness.find_node(Role::Button, "Cancel terrain operation"), nullptr);
  // The service captures this variable by reference, so the next frame sees the change and draws
  // the label.
  cancellable = true;
  rig.harness.frame();
  ASSERT_TRUE(rig.harness.act_on_node(Role::Button, "Cancel terrain operation", ui::kActionClick));
  EXPECT_EQ(cancels, 1);
}

TEST(TerrainFilesPage, ThePageReturnsTrueOnlyInTheFrameReturnIsActivated) {
  FilesRig rig;
  rig.harness.frame();
  EXPECT_EQ(rig.returned, std::optional<bool>(false));
  ASSERT_TRUE(rig.harness.act_on_node(Role::Button, kReturnToLandscapeText, ui::kActionClick));
  // Holds only if the action ends on the frame that handles the click, since one more frame sets
  // the result back to false, as the next lines check.
  EXPECT_EQ(rig.returned, std::optional<bool>(true));
  rig.harness.frame();
  EXPECT_EQ(rig.returned, std::optional<bool>(false));
}

}  // namespace
}  // namespace zk::terrain_frontend_files
