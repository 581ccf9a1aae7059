// The import section: the candidate drop-down with and without game data, the format a chosen file
// sets and the user folder it empties, typing that leaves the format, the format drop-down, the two
// import buttons with what they leave in the fields, the refusal of a filename that leaves its typed
// folder, the retained Library terrain, and the browser card's missing thumbnails.
#include "zk/terrain_editor_panel/import_browser.h"
#include "folder_panel_arrangement.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shell_arrangement.h"
#include "zk/assets/asset_path.h"
#include "zk/assets/asset_store.h"
#include "zk/data_source/data_source_state.h"
#include "zk/shell/desktop_state.h"
#include "zk/shell/shell_state.h"
#include "zk/terrain/saved_terrain.h"
#include "zk/terrain/terrain_math.h"
#include "zk/terrain_editor/terrain_choices.h"
#include "zk/terrain_editor/terrain_editor_state.h"
#include "zk/terrain_editor_jobs/terrain_import.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/input.h"
#include "zk/ui/widget_id.h"
#include "zk/ui_testkit/harness.h"

namespace zk::terrain_editor_panel {
namespace {

using terrain_editor::TerrainImportKind;
using ui::Role;

// The key is lower-cased but entry.path keeps its spelling, which matters here because the
// drop-down shows paths in their stored case.
std::shared_ptr<const assets::AssetStore> browser_catalogue(const std::vector<std::string>& paths) {
  auto store = std::make_shared<assets::AssetStore>();
  for (const std::string& path : paths) {
    assets::AssetIndexEntry entry;
    entry.path = path;
    store->index.emplace(assets::asset_key_lower_case(path), entry);
  }
  return store;
}

// The section on the terrain editor page, with the worker's threads held so that a started import
// keeps the slot busy and reads nothing.
struct BrowserRig {
  // Declared before the harness, whose callback dereferences it on each frame; both that callback
  // and the thread starter below capture `this`, so the rig must not change its address.
  std::unique_ptr<shell::DesktopState> desktop =
      shell::DesktopState::new_desktop(std::nullopt, shell::DataFolderDiscovery::none());
  // The bodies of started jobs, kept and not run. Its size tells a test how many jobs were
  // started.
  std::vector<std::function<void()>> held;
  ui_testkit::UiHarness harness{[this](ui::Ui& ui) { draw_terrain_import_browser(*desktop, ui); },
                                ui::Vec2{900.0F, 1400.0F}};

  // A null store stands for a desktop without game data.
  explicit BrowserRig(std::shared_ptr<const assets::AssetStore> store) {
    shell::testing::arrange_shell(*desktop).page = shell::ShellPage::SetupEditor;
    shell::testing::arrange_shell(*desktop).sub_page = 3;
    data_source::test_support::open_folder_fields(desktop->edit_data_source()).asset_store = std::move(store);
    // Reporting success without running the body makes the import count as started, so the status
    // and the job slot stay as they are right after the click and no file is touched.
    desktop->data_job_slot().start_thread =
        [this](std::string_view, std::function<void()> body) -> std::expected<void, std::string> {
      held.push_back(std::move(body));
      return {};
    };
    (void)harness.frame();
  }
  terrain_editor::TerrainEditorState& editor() { return shell::testing::arrange_terrain_editor(*desktop); }
  // Asks for four known paths one by one, so the result has the order written here and tells which
  // rows are present. The list has to be open, or no row is found.
  [[nodiscard]] std::vector<std::string> rows() const {
    std::vector<std::string> names;
    for (const std::string& path : {std::string("Data/land.dat"), std::string("Maps/Hill.LND"),
                                    std::string("levels/PREVIEW.dat"), std::string("Levels/Start.DAT")})
      if (harness.find_node(Role::ListBoxOption, path) != nullptr) names.push_back(path);
    return names;
  }
  // Goes through the drop-down as a user would, so the side effects of choosing, on the format and
  // the folder, take place too. Writing import_file directly would skip them.
  void choose_file(const std::string& path) {
    ASSERT_TRUE(harness.click_node(Role::ComboBox, kOriginalFileCaption));
    ASSERT_TRUE(harness.click_node(Role::ListBoxOption, path)) << path;
  }
  // The text is sent exactly as given, spaces included, and replaces the field's content.
  void type(std::string_view key, std::string text) {
    harness.push(ui::InputEvent::set_value_text(ui::widget_id_from_key(key), std::move(text)));
    (void)harness.frame();
  }
  // A button that is not drawn counts as not enabled, the same as one drawn disabled.
  [[nodiscard]] bool enabled(std::string_view button) const {
    const ui::AccessNode* node = harness.find_node(Role::Button, button);
    return node != nullptr && !node->disabled;
  }
};

// Four terrain files in mixed letter case and one text file, which the drop-down has to leave out.
const std::vector<std::string> kFiles = {"Data/land.dat", "Maps/Hill.LND", "levels/PREVIEW.dat",
                                         "Levels/Start.DAT", "Maps/Notes.txt"};

// Loading the selected file stays possible without game data, since a typed folder could supply
// it. With neither, the click answers with a status text and starts no thread.
TEST(TerrainImportBrowser, WithoutGameDataTheListIsEmptyAndOnlyTheStartingTerrainsWait) {
  BrowserRig rig(nullptr);
  ASSERT_NE(rig.harness.find_node(Role::Label, kImportHeading), nullptr);
  ASSERT_TRUE(rig.harness.click_node(Role::ComboBox, kOriginalFileCaption));
  EXPECT_EQ(rig.harness.find_node(Role::ListBoxOption, "Data/land.dat"), nullptr);
  // Closes the list without choosing, so the default filename is still in place for the click on
  // the load button.
  rig.harness.key(ui::Key::Escape);
  (void)rig.harness.frame();
  EXPECT_FALSE(rig.enabled(kBrowseStartingLabel));
  EXPECT_TRUE(rig.enabled(kLoadSelectedLabel));
  ASSERT_TRUE(rig.harness.click_node(Role::Button, kLoadSelectedLabel));
  EXPECT_EQ(rig.editor().editor_status, terrain_editor_jobs::kNoImportSourceText);
  EXPECT_TRUE(rig.held.empty());
}

// The list is opened once and stays open through the later frame, so rows can be looked up again
// without another click.
TEST(TerrainImportBrowser, TheListHoldsTheGameDatasTerrainFilesInTheirStoredCase) {
  BrowserRig rig(browser_catalogue(kFiles));
  ASSERT_TRUE(rig.harness.click_node(Role::ComboBox, kOriginalFileCaption));
  const std::vector<std::string> expected = {"Data/land.dat", "Maps/Hill.LND", "levels/PREVIEW.dat",
                                             "Levels/Start.DAT"};
  EXPECT_EQ(rig.rows(), expected);
  EXPECT_EQ(rig.harness.find_node(Role::ListBoxOption, "Maps/Notes.txt"), nullptr);
  // The default filename matches its row byte for byte; a row in another letter case is not selected.
  const ui::AccessNode* current = rig.harness.find_node(Role::ListBoxOption, "Data/land.dat");
  ASSERT_NE(current, nullptr);
  EXPECT_TRUE(current->toggled.value_or(false));
  // Differs from the stored "Maps/Hill.LND" in letter case alone, so an unselected row must come
  // from an exact comparison.
  rig.editor().import_file = "maps/hill.lnd";
  (void)rig.harness.frame();
  const ui::AccessNode* other = rig.harness.find_node(Role::ListBoxOption, "Maps/Hill.LND");
  ASSERT_NE(other, nullptr);
  EXPECT_FALSE(other->toggled.value_or(false)) << "letter case counts";
}

// The format follows from the file's name regardless of letter case: PREVIEW.dat is a drawing,
// Start.DAT the starting library, and the other .dat and .lnd files complete landscapes.
TEST(TerrainImportBrowser, AChosenFileSetsItsFormatAndEmptiesTheUserFolder) {
  struct Case {
    std::string path;
    TerrainImportKind kind;
  };
  const std::vector<Case> cases = {{"Data/land.dat", TerrainImportKind::CompleteLandscape},
                                   {"Maps/Hill.LND", TerrainImportKind::CompleteLandscape},
                                   {"levels/PREVIEW.dat", TerrainImportKind::MonochromeDrawing},
                                   {"Levels/Start.DAT", TerrainImportKind::StartingTerrainLibrary}};
  for (const Case& c : cases) {
    BrowserRig rig(browser_catalogue(kFiles));
    // The folder is filled first so that its being emptied can be seen.
    rig.type("terrain-import-root", "/home/user/terrains");
    // None of the rows expects this format, so a match below can come only from the choice of the
    // file.
    rig.editor().import_kind = TerrainImportKind::MonochromeBitmap;
    rig.choose_file(c.path);
    EXPECT_EQ(rig.editor().import_file, c.path);
    EXPECT_EQ(rig.editor().import_kind, c.kind) << c.path;
    EXPECT_TRUE(rig.editor().import_root.empty()) << c.path;
    EXPECT_TRUE(rig.held.empty()) << "choosing does not import";
  }
}

// Clicking the row that is already selected must still count as a choice. If it were ignored as no
// change, the format picked by hand would stay.
TEST(TerrainImportBrowser, ChoosingTheSelectedFileAgainResetsAHandChosenFormat) {
  BrowserRig rig(browser_catalogue(kFiles));
  rig.choose_file("levels/PREVIEW.dat");
  ASSERT_TRUE(rig.harness.click_node(Role::ComboBox, kImportKindCaption));
  ASSERT_TRUE(rig.harness.click_node(Role::ListBoxOption, "Monochrome bitmap (BMP)"));
  EXPECT_EQ(rig.editor().import_kind, TerrainImportKind::MonochromeBitmap);
  ASSERT_TRUE(rig.harness.click_node(Role::ComboBox, kOriginalFileCaption));
  const ui::AccessNode* selected = rig.harness.find_node(Role::ListBoxOption, "levels/PREVIEW.dat");
  ASSERT_NE(selected, nullptr);
  // Confirms that the row is selected before the click; otherwise this would be an ordinary change
  // of file.
  EXPECT_TRUE(selected->toggled.value_or(false));
  ASSERT_TRUE(rig.harness.click_node(Role::ListBoxOption, "levels/PREVIEW.dat"));
  EXPECT_EQ(rig.editor().import_kind, TerrainImportKind::MonochromeDrawing);
}

// Choosing this file from the list would set MonochromeDrawing, but typing its name keeps the
// initial CompleteLandscape. The folder also keeps its outer spaces, as the field stores what was
// typed.
TEST(TerrainImportBrowser, TypingAFilenameLeavesTheFormatAndTheFolder) {
  BrowserRig rig(browser_catalogue(kFiles));
  rig.type("terrain-import-root", "  /home/user/terrains ");
  rig.type("terrain-import-file", "levels/preview.dat");
  EXPECT_EQ(rig.editor().import_file, "levels/preview.dat");
  EXPECT_EQ(rig.editor().import_kind, TerrainImportKind::CompleteLandscape);
  EXPECT_EQ(rig.editor().import_root, "  /home/user/terrains ");
  EXPECT_NE(rig.harness.find_node(Role::ComboBox, kImportKindCaption), nullptr);
}

// "hill.lnd" is not a path in the catalogue, which has "Maps/Hill.LND", so it is the typed folder
// that gives this import its source.
TEST(TerrainImportBrowser, LoadSelectedImportsFromTheTypedFolderOrTheGameData) {
  BrowserRig rig(browser_catalogue(kFiles));
  rig.type("terrain-import-root", "/home/user/terrains");
  rig.type("terrain-import-file", "hill.lnd");
  ASSERT_TRUE(rig.harness.click_node(Role::Button, kLoadSelectedLabel));
  EXPECT_EQ(rig.editor().editor_status, terrain_editor_jobs::kImportStartedText);
  // The job stays in the slot because its body is held and never finishes.
  EXPECT_EQ(rig.editor().terrain_job.kind, terrain_editor::TerrainJobKind::TerrainImport);
  EXPECT_EQ(rig.held.size(), 1U);
}

TEST(TerrainImportBrowser, AFilenameLeavingItsTypedFolderIsRefusedBeforeAnythingIsRead) {
  // Three ways out of the folder: climbing at once, an absolute path, and a path that goes down
  // one level and up two, ending one level above the start.
  for (const char* name : {"../outside.lnd", "/etc/land.lnd", "maps/../../up.lnd"}) {
    BrowserRig rig(browser_catalogue(kFiles));
    rig.type("terrain-import-root", "/home/user/terrains");
    rig.type("terrain-import-file", name);
    ASSERT_TRUE(rig.harness.click_node(Role::Button, kLoadSelectedLabel));
    EXPECT_NE(rig.editor().editor_status, terrain_editor_jobs::kImportStartedText) << name;
    // Together these checks show that the refusal comes before a job is recorded, a thread is
    // started or a request is left outstanding.
    EXPECT_TRUE(rig.editor().terrain_job.none()) << name;
    EXPECT_TRUE(rig.held.empty()) << name;
    EXPECT_FALSE(rig.editor().document.outstanding_request.has_value()) << name;
  }
}

TEST(TerrainImportBrowser, TheStartingTerrainsStayInTheFieldsAfterTheClick) {
  BrowserRig rig(browser_catalogue(kFiles));
  // Typed first so that the button has a folder to clear; the starting terrains come from the game
  // data.
  rig.type("terrain-import-root", "/home/user/terrains");
  ASSERT_TRUE(rig.enabled(kBrowseStartingLabel));
  ASSERT_TRUE(rig.harness.click_node(Role::Button, kBrowseStartingLabel));
  // The button writes its own spelling, not the catalogue's "Levels/Start.DAT".
  EXPECT_EQ(rig.editor().import_file, "Levels/start.dat");
  EXPECT_TRUE(rig.editor().import_root.empty());
  EXPECT_EQ(rig.editor().import_kind, TerrainImportKind::StartingTerrainLibrary);
  EXPECT_EQ(rig.editor().editor_status, terrain_editor_jobs::kImportStartedText);
  EXPECT_EQ(rig.held.size(), 1U);
  (void)rig.harness.frame();
  const ui::AccessNode* format = rig.harness.find_node(Role::ComboBox, kImportKindCaption);
  ASSERT_NE(format, nullptr);
  // The drop-down is drawn from the state, so the new format shows in the frame after the click.
  EXPECT_EQ(format->value.value_or(""), "Original five-terrain library (start.dat)");
}

// The button appears once a handed-over terrain exists. Pressing it copies that terrain into the
// document and fills the fields from it, and the handed-over terrain stays, so the button can be
// pressed again.
TEST(TerrainImportBrowser, TheRetainedLibraryTerrainComesBackIntoTheDocument) {
  BrowserRig rig(browser_catalogue(kFiles));
  EXPECT_EQ(rig.harness.find_node(Role::Button, kRetainedLibraryLabel), nullptr);
  terrain::SavedTerrain kept;
  kept.request = rig.editor().request_draft;
  // A recognisable seed: it has to turn up both in the document and, as decimal text, in the code
  // field.
  kept.request.shape_seed = 4242;
  kept.drawing = std::make_shared<const std::vector<std::uint8_t>>(terrain::kDrawingBytes, std::uint8_t{0});
  rig.editor().handoff_terrain = kept;
  (void)rig.harness.frame();
  ASSERT_TRUE(rig.harness.click_node(Role::Button, kRetainedLibraryLabel));
  ASSERT_TRUE(rig.editor().document.current.has_value());
  EXPECT_EQ(rig.editor().document.current->request.shape_seed, 4242U);
  EXPECT_TRUE(rig.editor().document.undo_history.empty()) << "nothing was current before";
  EXPECT_EQ(rig.editor().shape_code_text, "4242");
  EXPECT_TRUE(rig.editor().handoff_terrain.has_value());
  // Pressed again with the same terrain current, only the fields are written again.
  rig.editor().shape_code_text = "typed";
  ASSERT_TRUE(rig.harness.click_node(Role::Button, kRetainedLibraryLabel));
  EXPECT_TRUE(rig.editor().document.undo_history.empty());
  EXPECT_EQ(rig.editor().shape_code_text, "4242");
}

TEST(TerrainImportBrowser, TheBrowserCardPaintsTheFamilysMissingThumbnailsBeforeItsCards) {
  BrowserRig rig(browser_catalogue(kFiles));
  // Set before the stamp below is read, so the family and the desktop name the same data folder.
  data_source::test_support::open_folder_fields(rig.desktop->edit_data_source()).data_folder =
      "/games/pelmora-data";
  terrain_editor::TerrainFamily family;
  family.folder_stamp = rig.desktop->data().data_folder();
  for (terrain_editor::TerrainFamilyCard& card : family.cards) card.request = rig.editor().request_draft;
  // Card 0 alone gets a picture, so one frame covers both outcomes: a thumbnail painted for it and
  // none for card 1.
  family.pictures[0] =
      std::make_shared<const terrain_editor::TerrainFamilyPicture>(terrain_editor::TerrainFamilyPicture{
          std::vector<std::uint8_t>(terrain::kDrawingBytes, std::uint8_t{0x0F}), terrain::kDrawingWidth,
          terrain::kDrawingHeight});
  rig.editor().terrain_family = std::move(family);
  (void)rig.harness.frame();
  // Refers into the family held by the editor state, so it is good only while that family is not
  // replaced.
  const terrain_editor::FamilyThumbnails& thumbnails = rig.editor().terrain_family->thumbnails;
  EXPECT_TRUE(thumbnails[0].has_value());
  EXPECT_FALSE(thumbnails[1].has_value()) << "a card without a silhouette has none";
  // Painted once: the next frame keeps the texture.
  const ui::TextureId painted = thumbnails[0]->id();
  (void)rig.harness.frame();
  // The id is read afresh from the state after the second frame; a repaint would be expected to
  // show as a different id.
  EXPECT_EQ(rig.editor().terrain_family->thumbnails[0]->id(), painted);
}

}  // namespace
}  // namespace zk::terrain_editor_panel
