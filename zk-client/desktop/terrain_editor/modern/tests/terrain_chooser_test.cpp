// The terrain chooser over the test terrain editor: the cards of its three tabs, the status line,
// the family load asked for once, the mission landscapes arriving from a worker, and choices that
// start a terrain job, are refused, arrive and close the modal.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <semaphore>
#include <string>
#include <thread>
#include <vector>

#include "fake_terrain_editor.h"
#include "zk/menu/menu_focus.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui/ui.h"
#include "zk/ui_testkit/harness.h"
#include "zk/workshop_terrain_page/terrain_chooser.h"
#include "zk/workshop_terrain_page/terrain_page.h"

namespace zk::workshop_terrain_page {
namespace {

namespace wt = terrain_editor;

// Tests the chooser on two levels. The rule tests call its plain functions with families,
// catalogues and snapshots built by hand and compare the cards or the status text. The page tests
// draw the terrain page over the fake editor in a UI harness: they set the editor's fields, click
// widgets by their ids, draw frames and then read the page state, the cues and what the editor
// recorded. A chooser job does not end by itself; a test calls finish_chooser_job and draws
// another frame so that the page notices. The last test draws the chooser without the page around
// it.
ChooserTerrain named(std::string name, bool cavern = false, bool drawn = false) {
  return ChooserTerrain{std::move(name), "0123456789AB", cavern, drawn};
}

// Builds a loaded family whose choices have no names or previews. In the random tab choice k
// stands on card k + 1, because card 0 is "Draw your own". The folder must match the editor's game
// data folder for the family to be usable; nullopt matches an editor without one.
ChooserFamily loaded_family(std::optional<std::filesystem::path> folder) {
  ChooserFamily family;
  family.loaded = true;
  family.folder = std::move(folder);
  for (std::size_t k = 0; k < kFamilyChoices; ++k) family.choices[k] = named("");
  return family;
}

// Builds classic terrains that alternate between open and cavern, starting with open. Only the
// first preview's width is chosen by the caller, so a test can make that one too wide while the
// rest stay at 16.
std::shared_ptr<const ChooserStartLibrary> start_library(std::uint16_t first_width) {
  auto library = std::make_shared<ChooserStartLibrary>();
  library->identity[0] = 7;
  for (std::size_t k = 0; k < kClassicTerrains; ++k) {
    ChooserStartEntry& entry = library->entries[k];
    entry.terrain = named("", k % 2 == 1);
    entry.preview_width = k == 0 ? first_width : 16;
    entry.preview_height = 6;
    // Four bytes per pixel: a preview of 16 by 6 needs 384 bytes, and one of 100 by 6 needs 2400.
    entry.preview_rgba = std::make_shared<const std::vector<std::uint8_t>>(
        std::size_t{4} * entry.preview_width * entry.preview_height, 200);
  }
  return library;
}

// Builds a successful catalogue entry with a preview of 8 by 3 pixels, 96 bytes. The cavern flag
// is not set; the card's type follows from the seed, so mission 1 reads "Cavern" and mission 2
// "Open".
chooser::MissionCatalogueOutcome landscape(std::uint8_t mission) {
  chooser::MissionLandscapeEntry entry;
  entry.mission = mission;
  entry.request.shape_seed = mission;  // odd missions are caverns
  entry.preview_width = 8;
  entry.preview_height = 3;
  entry.preview = std::vector<std::uint8_t>(8 * 3 * 4, 90);
  return entry;
}

TEST(TerrainChooserRules, AFamilyCountsOnlyWhenLoadedForTheOpenGameDataFolder) {
  struct Case {
    bool loaded;
    std::optional<std::filesystem::path> family;
    std::optional<std::filesystem::path> game;
    bool usable;
  };
  // Two missing folders match, but a folder on one side only does not. "/games//one" matches
  // "/games/one" because paths compare by their elements, not by their text. A family that is not
  // loaded is unusable even when the folders agree.
  const std::vector<Case> cases{
      {false, std::nullopt, std::nullopt, false}, {true, std::nullopt, std::nullopt, true},
      {true, "/games/one", "/games/one", true},   {true, "/games//one", "/games/one", true},
      {true, "/games/one", "/games/two", false},  {true, "/games/one", std::nullopt, false},
      {true, std::nullopt, "/games/one", false},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    ChooserFamily family = loaded_family(cases[i].family);
    family.loaded = cases[i].loaded;
    EXPECT_EQ(family_usable(family, cases[i].game), cases[i].usable) << i;
  }
}

TEST(TerrainChooserRules, FamilyCardsAreTitledByTheirOwnPrintableNameElseByPosition) {
  ChooserFamily family = loaded_family(std::nullopt);
  family.choices[0] = named("Bad\x07name", true, false);
  family.choices[1] = named("Hills", false, true);
  // Bytes outside printable ASCII, an empty name and a name with a tab each fall back to the
  // position, so choices 2, 3 and 4 become "Variation 2", "Variation 3" and "Variation 4".
  family.choices[2] = named("\xC3\xA9t\xC3\xA9");
  family.choices[3] = named("");
  family.choices[4] = named("Tab\there");
  // The preview of choice 1 must appear on card 2, while card 3, whose choice has none, must stay
  // without a picture.
  family.previews[1] = ChooserPreviewSlot{ui::TextureId{0, 9}, {480.0F, 174.0F}};
  const std::vector<TerrainChooserCard> cards = random_tab_cards(family, true, false);
  ASSERT_EQ(cards.size(), 6U);
  // Choice 0 is titled "Current terrain" whatever its own name is; its type and code still show in
  // the subtitle.
  const std::vector<std::string> titles{"Draw your own", "Current terrain", "Hills",
                                        "Variation 2",   "Variation 3",     "Variation 4"};
  for (std::size_t i = 0; i < cards.size(); ++i) EXPECT_EQ(cards[i].title, titles[i]) << i;
  EXPECT_EQ(cards[0].subtitle, "Opens the terrain editor");
  EXPECT_EQ(cards[1].subtitle, "Cavern \u00b7 0123456789AB");
  EXPECT_EQ(cards[2].subtitle, "Open \u00b7 drawn");
  EXPECT_TRUE(cards[1].current);
  EXPECT_FALSE(cards[2].current);
  EXPECT_TRUE(std::holds_alternative<menu::PreviewTexture>(cards[2].preview));
  EXPECT_TRUE(std::holds_alternative<std::monostate>(cards[3].preview));
  // While busy only "Draw your own" stays enabled; an unusable family gives that card alone.
  const std::vector<TerrainChooserCard> busy = random_tab_cards(family, true, true);
  EXPECT_TRUE(busy[0].enabled);
  EXPECT_TRUE(std::ranges::none_of(busy.begin() + 1, busy.end(), [](const auto& c) { return c.enabled; }));
  EXPECT_EQ(random_tab_cards(family, false, false).size(), 1U);
}

TEST(TerrainChooserRules, TheStatusLineFollowsTheTabAndTheMissionCatalogue) {
  TerrainPageSnapshot idle;
  idle.status = "Terrain ready.";
  TerrainPageSnapshot busy = idle;
  busy.busy = true;
  // Started but with its source left at the default, this catalogue stands for an editor without
  // game data.
  wt::MissionLandscapeCatalogue no_data;
  no_data.started = true;
  wt::MissionLandscapeCatalogue failed;
  failed.source = wt::MissionLandscapeCatalogue::Source::Loading;
  failed.started = true;
  failed.first_failure = "Mission 1 landscape: unreadable";
  struct Case {
    TerrainChooserTab tab;
    std::size_t cards;
    const wt::MissionLandscapeCatalogue* catalogue;
    const TerrainPageSnapshot* snapshot;
    std::string status;
  };
  // On the random and classic tabs the editor's status shows when there is a single card or a job
  // is running; with more cards and no job the line is empty. On the missions tab a running job's
  // status comes before the catalogue's first failure.
  const std::vector<Case> cases{
      {TerrainChooserTab::Random, 1, &no_data, &idle, "Terrain ready."},
      {TerrainChooserTab::Random, 6, &no_data, &idle, ""},
      {TerrainChooserTab::Classic, 1, &no_data, &idle, "Terrain ready."},
      {TerrainChooserTab::Classic, 5, &no_data, &busy, "Terrain ready."},
      {TerrainChooserTab::Missions, 0, &no_data, &idle, std::string(wt::kNoMissionData)},
      {TerrainChooserTab::Missions, 0, &failed, &idle, "Mission 1 landscape: unreadable"},
      {TerrainChooserTab::Missions, 0, &failed, &busy, "Terrain ready."},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(terrain_chooser_status(cases[i].tab, cases[i].cards, *cases[i].catalogue, *cases[i].snapshot),
              cases[i].status)
        << i;
  }
}

// The terrain page with its chooser, drawn frame by frame.
struct ChooserPage {
  testing::FakeTerrainEditor editor;
  TerrainWorkshopState state;
  menu::MenuUiState menu;
  std::vector<std::uint8_t> cues;
  std::optional<float> max_texture_side;
  ui_testkit::UiHarness harness;

  ChooserPage()
      : harness(
            [this](ui::Ui& ui) {
              // Applied on each frame before the page is drawn; while unset, the harness's own
              // limit stays in force.
              if (max_texture_side) {
                ui::with_input(ui.context(), [&](ui::InputState& input) {
                  input.frame.max_texture_side = max_texture_side;
                });
              }
              menu::begin_menu_input_frame(menu, ui.context());
              // The menu's cues are emptied per frame, and what the page adds is collected in the
              // longer list below. A test can thus find a cue several frames later, and clears
              // that list itself when only newer cues matter.
              menu.cues.clear();
              menu::MenuFrame frame{ui, menu.focus, menu.motion, menu.cues, menu.notice, 16.0F};
              menu.motion.reduced_motion = true;
              terrain_workshop_page(editor, state, frame, ui::screen_rect(ui.context()));
              cues.insert(cues.end(), menu.cues.begin(), menu.cues.end());
            },
            ui::Vec2{1280.0F, 800.0F}) {
    // Opens the page without its chooser. The named library is marked as requested and given an
    // empty list, so the tests start with that part settled and the job slot empty.
    open_terrain_page(state);
    editor.requested = true;
    editor.library.emplace();
  }

  // Rebuilds the id that the chooser gives a tab. It must follow the same chain of keys, or the
  // tests look for widgets that do not exist.
  static ui::WidgetId tab_id(TerrainChooserTab tab) {
    return ui::widget_id_with_index(ui::widget_id_with_key(ui::widget_id_from_key(kChooserKey), "tabs"),
                                    static_cast<std::uint64_t>(tab));
  }
  // The tab is part of the id, so card 0 of the random tab and card 0 of the classic tab are
  // different widgets.
  static ui::WidgetId card_id(TerrainChooserTab tab, std::size_t i) {
    return ui::widget_id_with_index(
        ui::widget_id_with_index(ui::widget_id_from_key(kChooserKey), static_cast<std::uint64_t>(tab)), i);
  }
  // Clicks the middle of the widget's bounds and draws one more frame for the page to react. A
  // failed assertion here returns from this helper only; the calling test goes on.
  void click(ui::WidgetId widget) {
    const ui::AccessNode* node = harness.node(widget);
    ASSERT_NE(node, nullptr);
    ASSERT_TRUE(node->bounds.has_value());
    const auto& b = *node->bounds;
    harness.click_at({static_cast<float>((b[0] + b[2]) / 2.0), static_cast<float>((b[1] + b[3]) / 2.0)});
    harness.frame();
  }
  void browse() {
    // The first frame draws the "browse" button, which must exist before it can be clicked.
    harness.frame();
    click(ui::widget_id_with_key(ui::widget_id_from_key(kTerrainPageKey), "browse"));
    harness.frame();
  }
  void show(TerrainChooserTab tab) {
    click(tab_id(tab));
    harness.frame();
  }
  [[nodiscard]] bool cued(std::uint8_t cue) const { return std::ranges::find(cues, cue) != cues.end(); }
  // Needs an open chooser. It passes a card count of 0, so on the missions tab the text depends on
  // the catalogue and on whether the editor is busy.
  [[nodiscard]] std::string status() const {
    return terrain_chooser_status(state.chooser->tab, 0, state.mission_catalogue,
                                  editor.terrain_page_snapshot());
  }
};

TEST(TerrainChooser, BrowseOpensTheRandomTabWhichAsksForTheFamilyOnceAndShowsTheStatus) {
  ChooserPage p;
  p.editor.status = "Loading the terrain family\u2026";
  p.browse();
  ASSERT_TRUE(p.state.chooser.has_value());
  EXPECT_TRUE(p.cued(menu::kCueModalOpened));
  EXPECT_EQ(p.state.chooser->tab, TerrainChooserTab::Random);
  EXPECT_FALSE(p.state.chooser->opened_on_entry);
  // The fake only counts the load and never delivers a family, so these frames show that the
  // chooser does not ask again while it is still waiting.
  p.harness.frames(4);
  EXPECT_EQ(p.editor.family_loads, 1);
  EXPECT_TRUE(p.state.chooser->family_load_requested);
  EXPECT_NE(p.harness.node(p.card_id(TerrainChooserTab::Random, 0)), nullptr);
  // A family that is not loaded yields no cards of its own, which leaves "Draw your own" alone on
  // the tab.
  EXPECT_EQ(p.harness.node(p.card_id(TerrainChooserTab::Random, 1)), nullptr);
  EXPECT_NE(p.harness.find_node(ui::Role::Button, "Draw your own. Opens the terrain editor"), nullptr);
  EXPECT_EQ(terrain_page_hints(false, true, true),
            (std::vector<TerrainHint>{{5, "Group"}, {0, "Choose"}, {1, "Close"}}));
  // Back closes the chooser and stays on the page.
  p.harness.key(ui::Key::Escape);
  p.harness.frame();
  EXPECT_FALSE(p.state.chooser.has_value());
  EXPECT_TRUE(p.cued(menu::kCueBack));
  EXPECT_EQ(p.editor.leaves, 0);
}

TEST(TerrainChooser, OpenedOnEntryBackLeavesThePage) {
  ChooserPage p;
  // Giving a time opens the page with its chooser already up and records that time. Back then
  // leaves the page, where a chooser opened by "browse" would merely close.
  open_terrain_page(p.state, 1.5);
  ASSERT_TRUE(p.state.chooser.has_value());
  EXPECT_TRUE(p.state.chooser->opened_on_entry);
  EXPECT_EQ(p.state.chooser->opened_at, 1.5);
  p.harness.frames(2);
  p.harness.key(ui::Key::Escape);
  p.harness.frame();
  EXPECT_EQ(p.editor.leaves, 1);
  EXPECT_FALSE(p.state.chooser.has_value());
}

TEST(TerrainChooser, AFamilyOfAnotherFolderCountsAsNotLoadedAndClassicOffersTheLoad) {
  ChooserPage p;
  p.editor.game_data = "/games/one";
  p.editor.family = loaded_family("/games/two");
  // The start library is present, yet it belongs to a family of another folder. The classic tab
  // must therefore offer the load card instead of the terrains.
  p.editor.family.start_library = start_library(16);
  p.browse();
  EXPECT_EQ(p.harness.node(p.card_id(TerrainChooserTab::Random, 1)), nullptr);
  EXPECT_EQ(p.editor.family_loads, 1);
  p.show(TerrainChooserTab::Classic);
  EXPECT_NE(
      p.harness.find_node(ui::Role::Button, "Load the classic terrains. Also resets the random choices"),
      nullptr);
  // The load card is card 0 here. Clicking it asks the editor for the library and keeps the
  // chooser open to show the result.
  p.click(p.card_id(TerrainChooserTab::Classic, 0));
  EXPECT_EQ(p.editor.start_library_loads, 1);
  EXPECT_TRUE(p.state.chooser.has_value());
}

TEST(TerrainChooser, AClassicPreviewTooWideForTheTexturesShowsNoPictureButCanBeChosen) {
  ChooserPage p;
  p.max_texture_side = 64.0F;
  p.editor.family = loaded_family(std::nullopt);
  // The first preview is 100 wide against a limit of 64, so it gets no texture; the second is 16
  // wide and gets one.
  p.editor.family.start_library = start_library(100);
  p.browse();
  p.show(TerrainChooserTab::Classic);
  ASSERT_TRUE(p.state.chooser->classic_previews.has_value());
  EXPECT_FALSE(p.state.chooser->classic_previews->entries[0].texture.has_value());
  EXPECT_TRUE(p.state.chooser->classic_previews->entries[1].texture.has_value());
  EXPECT_NE(p.harness.find_node(ui::Role::Button, "Classic terrain 1. Open \u00b7 0123456789AB"), nullptr);
  EXPECT_NE(p.harness.find_node(ui::Role::Button, "Classic terrain 2. Cavern \u00b7 0123456789AB"), nullptr);
  p.click(p.card_id(TerrainChooserTab::Classic, 0));
  ASSERT_EQ(p.editor.adopted.size(), 1U);
  EXPECT_EQ(p.editor.adopted[0].origin, OriginalTerrainChoice::Origin::Classic);
  // Numbers count from zero while titles count from one, so "Classic terrain 1" is adopted as
  // number 0. With the library usable, this tab has no extra card in front, so the card index is 0
  // too.
  EXPECT_EQ(p.editor.adopted[0].number, 0);
  EXPECT_EQ(selected_chooser_card(*p.state.chooser), 0U);
}

TEST(TerrainChooser, FortyFourLandscapesAndOneFailureGiveFortyFourCardsAndNoFailureText) {
  ChooserPage p;
  p.editor.store_identity = 1;
  p.editor.missions = [](const chooser::MissionCatalogueSender& send) {
    for (std::uint8_t n = 1; n <= wt::kMissionCount; ++n) {
      // Mission 3 fails and the other 44 succeed. A false answer from send means that nothing more
      // is wanted, so the reader stops.
      if (!send(n == 3 ? chooser::MissionCatalogueOutcome(std::unexpected("Mission 3 landscape: broken"))
                       : landscape(n)))
        return;
    }
  };
  p.browse();
  p.show(TerrainChooserTab::Missions);
  // The default starter has already run the reader to its end on this thread, so no waiting is
  // needed. The failure takes no card, which makes 43 the last index.
  EXPECT_EQ(p.state.mission_catalogue.landscapes.size(), 44U);
  EXPECT_EQ(p.status(), "");
  EXPECT_NE(p.harness.node(p.card_id(TerrainChooserTab::Missions, 43)), nullptr);
  EXPECT_NE(p.harness.find_node(ui::Role::Button, "Mission 1. Cavern"), nullptr);
  EXPECT_NE(p.harness.find_node(ui::Role::Button, "Mission 2. Open"), nullptr);
  ASSERT_TRUE(p.state.mission_catalogue.landscapes[0].texture.has_value());
}

TEST(TerrainChooser, OnlyFailuresShowTheFirstFailureOnceTheWorkerHasFinished) {
  ChooserPage p;
  p.editor.store_identity = 1;
  p.editor.missions = [](const chooser::MissionCatalogueSender& send) {
    (void)send(std::unexpected(std::string("Mission 1 descriptor: missing")));
    (void)send(std::unexpected(std::string("Mission 2 descriptor: missing")));
  };
  p.browse();
  p.show(TerrainChooserTab::Missions);
  EXPECT_TRUE(p.state.mission_catalogue.landscapes.empty());
  // Two failures arrived and no landscape did; the earlier failure is the one shown.
  EXPECT_EQ(p.status(), "Mission 1 descriptor: missing");
}

TEST(TerrainChooser, TheMissionStatusCountsReceivedLandscapesWhileTheWorkerReads) {
  ChooserPage p;
  p.editor.store_identity = 1;
  // Lets the test decide when the worker moves on: one permit before each landscape and a third
  // before it may end. The reader shares ownership, so the semaphore lives as long as the reader
  // does.
  auto go = std::make_shared<std::counting_semaphore<8>>(0);
  p.editor.missions = [go](const chooser::MissionCatalogueSender& send) {
    for (std::uint8_t n = 1; n <= 2; ++n) {
      go->acquire();
      if (!send(landscape(n))) return;
    }
    go->acquire();
  };
  std::vector<std::thread> threads;
  // Uses a real thread, kept for joining, because the default starter would block on the semaphore
  // within the page's own frame.
  p.editor.starter = [&threads](std::string_view,
                                std::function<void()> body) -> std::expected<void, std::string> {
    threads.emplace_back(std::move(body));
    return {};
  };
  p.browse();
  p.show(TerrainChooserTab::Missions);
  // The worker is still held at its first permit, so the count is exactly zero.
  EXPECT_EQ(p.status(), "Reading mission landscapes\u2026 0 of 45");
  for (std::size_t received = 1; received <= 2; ++received) {
    go->release();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The page takes in what the worker sent while it draws, so frames are drawn until the
    // landscape shows up. The limit of ten seconds turns a stuck worker into a failed check
    // instead of an endless loop.
    while (p.state.mission_catalogue.landscapes.size() < received &&
           std::chrono::steady_clock::now() < deadline)
      p.harness.frame();
    // After the second landscape the worker still waits for its third permit, so the line goes on
    // counting instead of going empty.
    EXPECT_EQ(p.status(), fmt::format("Reading mission landscapes\u2026 {} of 45", received));
  }
  go->release();
  // Joining before the last frame makes sure that the worker has ended when the page looks;
  // otherwise the line could still say that it is reading.
  for (std::thread& t : threads) t.join();
  p.harness.frame();
  EXPECT_EQ(p.status(), "");
}

TEST(TerrainChooser, AWorkerThatCannotStartShowsItsFailureInTheStatusLine) {
  ChooserPage p;
  p.editor.store_identity = 1;
  p.editor.starter = [](std::string_view, std::function<void()>) -> std::expected<void, std::string> {
    return std::unexpected(std::string("no threads left"));
  };
  p.browse();
  p.show(TerrainChooserTab::Missions);
  EXPECT_EQ(p.status(), "Could not start reading the mission landscapes: no threads left");
}

TEST(TerrainChooser, AFolderChangeDiscardsTheOldLandscapesAndStartsOneNewWorker) {
  ChooserPage p;
  p.editor.store_identity = 1;
  p.editor.missions = [](const chooser::MissionCatalogueSender& send) {
    (void)send(landscape(1));
    (void)send(landscape(2));
  };
  p.browse();
  p.show(TerrainChooserTab::Missions);
  EXPECT_EQ(p.state.mission_catalogue.landscapes.size(), 2U);
  EXPECT_EQ(p.editor.readers_made, 1);
  // Moves to another tab first, so that the identity and the reader are both exchanged before the
  // missions tab is drawn again.
  p.show(TerrainChooserTab::Random);
  p.editor.store_identity = 2;
  p.editor.missions = [](const chooser::MissionCatalogueSender& send) { (void)send(landscape(9)); };
  p.show(TerrainChooserTab::Missions);
  p.harness.frames(2);
  // Two more frames have passed, and still just one new reader was asked for; the worker is not
  // started again on each frame.
  EXPECT_EQ(p.editor.readers_made, 2);
  ASSERT_EQ(p.state.mission_catalogue.landscapes.size(), 1U);
  EXPECT_EQ(p.state.mission_catalogue.landscapes[0].entry.mission, 9);
  // Without game data the tab shows its hint.
  p.editor.store_identity.reset();
  p.harness.frame();
  EXPECT_EQ(p.status(), wt::kNoMissionData);
  EXPECT_TRUE(p.state.mission_catalogue.landscapes.empty());
}

TEST(TerrainChooser, DrawYourOwnClosesWhileBusyAndTheOtherCardsAreDisabled) {
  ChooserPage p;
  p.editor.family = loaded_family(std::nullopt);
  p.browse();
  // Set directly, with no chooser job behind it: the editor looks busy for as long as the test
  // wants.
  p.editor.job_running = true;
  p.harness.frames(2);
  ASSERT_NE(p.harness.node(p.card_id(TerrainChooserTab::Random, 2)), nullptr);
  EXPECT_TRUE(p.harness.node(p.card_id(TerrainChooserTab::Random, 2))->disabled);
  // Card 2 would submit choice 1 if it were enabled; the empty list below shows that the click had
  // no effect.
  p.click(p.card_id(TerrainChooserTab::Random, 2));
  EXPECT_TRUE(p.editor.submitted.empty());
  p.click(p.card_id(TerrainChooserTab::Random, 0));
  EXPECT_FALSE(p.state.chooser.has_value());
  EXPECT_TRUE(p.cued(menu::kCueActivated));
}

TEST(TerrainChooser, ARefusedChoiceShowsItsNoticeAndLeavesTheChooserAsItWas) {
  ChooserPage p;
  p.editor.family = loaded_family(std::nullopt);
  p.editor.refuse_chooser_jobs = "The saved terrain family is out of date.";
  p.browse();
  p.cues.clear();
  p.click(p.card_id(TerrainChooserTab::Random, 3));
  // Card 3 is choice 2. The fake records a choice before refusing it, so the entry proves that the
  // click reached the editor.
  EXPECT_EQ(p.editor.submitted, std::vector<std::size_t>{2});
  EXPECT_EQ(p.menu.notice.title, kCantUseTerrainTitle);
  EXPECT_EQ(p.menu.notice.message, "The saved terrain family is out of date.");
  EXPECT_TRUE(p.cued(menu::kCueRefused));
  ASSERT_TRUE(p.state.chooser.has_value());
  EXPECT_EQ(p.state.chooser->tab, TerrainChooserTab::Random);
  // The refusal puts the chooser back to browsing with no card marked, so the user can pick again
  // at once.
  EXPECT_TRUE(std::holds_alternative<TerrainChooserBrowsing>(p.state.chooser->phase));
  EXPECT_FALSE(selected_chooser_card(*p.state.chooser).has_value());
}

TEST(TerrainChooser, AChosenTerrainThatArrivesClosesTheChooserAndOneThatFailsIsAnnounced) {
  ChooserPage p;
  p.editor.family = loaded_family(std::nullopt);
  p.browse();
  p.click(p.card_id(TerrainChooserTab::Random, 2));
  ASSERT_TRUE(std::holds_alternative<TerrainChooserSubmitted>(p.state.chooser->phase));
  EXPECT_EQ(selected_chooser_card(*p.state.chooser), 2U);
  p.editor.fail_chooser_job = true;
  // The job ends without installing a terrain, so the next frame finds nothing running and nothing
  // new, and announces the editor's status line as the reason.
  p.editor.finish_chooser_job();
  p.cues.clear();
  p.harness.frame();
  ASSERT_TRUE(p.state.chooser.has_value());
  EXPECT_EQ(p.menu.notice.title, kCantUseTerrainTitle);
  EXPECT_EQ(p.menu.notice.message, "The terrain could not be prepared.");
  EXPECT_TRUE(std::holds_alternative<TerrainChooserBrowsing>(p.state.chooser->phase));

  p.editor.fail_chooser_job = false;
  p.harness.frame();
  p.click(p.card_id(TerrainChooserTab::Random, 5));
  EXPECT_EQ(p.editor.submitted.back(), 4U);
  p.editor.finish_chooser_job();
  p.cues.clear();
  p.harness.frame();
  EXPECT_FALSE(p.state.chooser.has_value());
  EXPECT_TRUE(p.cued(kCueTerrainSaved));
  ASSERT_TRUE(p.editor.document.current.has_value());
  // Card 5 is choice 4, and the fake makes its seed 4 + 100 = 104, so the terrain that arrived is
  // the one that was clicked.
  EXPECT_EQ(p.editor.document.current->request.shape_seed, 104U);
}

TEST(TerrainChooser, CurrentTerrainClosesFromTheWorkshopAndIsCommittedWhenOpenedOnEntry) {
  ChooserPage p;
  p.editor.family = loaded_family(std::nullopt);
  p.harness.frame();
  // The "new" button gives the document a terrain, without which there would be nothing to keep or
  // commit.
  p.click(ui::widget_id_with_key(ui::widget_id_from_key(kTerrainPageKey), "new"));
  ASSERT_TRUE(p.editor.document.current.has_value());
  p.browse();
  p.click(p.card_id(TerrainChooserTab::Random, 1));
  // Reached from the workshop, the current terrain is already in use: the chooser just closes,
  // with no job and no commit.
  EXPECT_FALSE(p.state.chooser.has_value());
  EXPECT_TRUE(p.editor.submitted.empty());
  EXPECT_TRUE(p.editor.commits.empty());

  // Opened from the battle setup, "Current terrain" commits the terrain and stays as being prepared.
  open_terrain_page(p.state, 0.0);
  p.harness.frames(2);
  p.click(p.card_id(TerrainChooserTab::Random, 1));
  // The fake is not stacked on the setup here, so the purpose is to choose and leave. It merely
  // counts the leaving and still reports the page as shown, which is why the chooser is there to
  // be examined.
  EXPECT_EQ(p.editor.commits, std::vector<TerrainCommitPurpose>{TerrainCommitPurpose::ChooseAndLeave});
  ASSERT_TRUE(p.state.chooser.has_value());
  EXPECT_EQ(selected_chooser_card(*p.state.chooser), 1U);
}

TEST(TerrainChooser, OpenedOnEntryAnArrivedTerrainIsCommittedAndItsCardStaysPending) {
  ChooserPage p;
  p.editor.family = loaded_family(std::nullopt);
  // This flag turns the purpose of the commit into PrepareForSetup.
  p.editor.on_setup = true;
  open_terrain_page(p.state, 0.0);
  p.harness.frames(2);
  p.click(p.card_id(TerrainChooserTab::Random, 3));
  EXPECT_EQ(p.editor.submitted, std::vector<std::size_t>{2});
  // Ends the job outside a frame. The next frame sees the new terrain, commits it and goes from
  // the submitted phase back to browsing, with the card kept as pending.
  p.editor.finish_chooser_job();
  p.harness.frame();
  ASSERT_TRUE(p.state.chooser.has_value());
  EXPECT_EQ(p.editor.commits, std::vector<TerrainCommitPurpose>{TerrainCommitPurpose::PrepareForSetup});
  const auto* browsing = std::get_if<TerrainChooserBrowsing>(&p.state.chooser->phase);
  ASSERT_NE(browsing, nullptr);
  EXPECT_EQ(browsing->pending_card, (TerrainChooserCardRef{TerrainChooserTab::Random, 3}));
}

// Opened from the battle setup, "Current terrain" is prepared for the setup and its card stays as
// being prepared. Once the preparation has left the page, the page draws nothing more: its pending
// card is not taken for a failed use.
TEST(TerrainChooser, OpenedOnTheSetupCurrentTerrainIsPreparedForItAndALeftPageSaysNothingMore) {
  ChooserPage p;
  p.editor.family = loaded_family(std::nullopt);
  p.editor.on_setup = true;
  p.harness.frame();
  p.click(ui::widget_id_with_key(ui::widget_id_from_key(kTerrainPageKey), "new"));
  ASSERT_TRUE(p.editor.document.current.has_value());
  open_terrain_page(p.state, 0.0);
  p.harness.frames(2);
  p.click(p.card_id(TerrainChooserTab::Random, 1));
  EXPECT_EQ(p.editor.commits, std::vector<TerrainCommitPurpose>{TerrainCommitPurpose::PrepareForSetup});
  ASSERT_TRUE(p.state.chooser.has_value());
  EXPECT_EQ(selected_chooser_card(*p.state.chooser), 1U);

  // From here the editor reports that the page is no longer shown, as after a finished
  // preparation. The cues are cleared next, so that any later cue must come from these frames.
  p.editor.shown = false;
  p.cues.clear();
  p.harness.frames(2);
  EXPECT_TRUE(p.cues.empty());
  EXPECT_NE(p.menu.notice.title, kCantUseTerrainTitle);
  ASSERT_TRUE(p.state.chooser.has_value());
  EXPECT_EQ(selected_chooser_card(*p.state.chooser), 1U);
  // The chooser's state is kept, but the card is no longer drawn.
  EXPECT_EQ(p.harness.node(p.card_id(TerrainChooserTab::Random, 1)), nullptr);

  // Still shown, the same pending card with nothing running is a use that failed.
  p.editor.shown = true;
  p.harness.frame();
  EXPECT_TRUE(p.cued(menu::kCueRefused));
  EXPECT_EQ(p.menu.notice.title, kCantUseTerrainTitle);
}

TEST(TerrainChooser, ASecondSuccessfulChoiceMovesThePreparingMark) {
  testing::FakeTerrainEditor editor;
  editor.family = loaded_family(std::nullopt);
  // The family was built without a folder, so the editor must have none either for its cards to
  // appear.
  editor.game_data.reset();
  TerrainChooserState state;
  wt::MissionLandscapeCatalogue catalogue;
  menu::MenuUiState menu;
  ui_testkit::UiHarness harness(
      [&](ui::Ui& ui) {
        menu::begin_menu_input_frame(menu, ui.context());
        menu::MenuFrame frame{ui, menu.focus, menu.motion, menu.cues, menu.notice, 16.0F};
        // The snapshot is taken anew on each frame, so the chooser sees a job that has started or
        // ended since the last one.
        const TerrainPageSnapshot snapshot = editor.terrain_page_snapshot();
        const ui::Rect screen = ui::screen_rect(ui.context());
        const TerrainChooserContext context{state,
                                            ui::widget_id_from_key(kChooserKey),
                                            screen,
                                            editor,
                                            catalogue,
                                            snapshot,
                                            ui::Rect{{0.0F, 760.0F}, {1280.0F, 800.0F}},
                                            ui::Rect{{0.0F, 70.0F}, {1280.0F, 740.0F}}};
        // Checked on every drawn frame: neither a choice nor the end of its job makes the chooser
        // itself ask to be closed.
        EXPECT_EQ(draw_terrain_chooser(context, frame), TerrainChooserOutcome::Stay);
      },
      ui::Vec2{1280.0F, 800.0F});
  harness.frames(2);
  for (const std::size_t card : {2U, 4U}) {
    const ui::AccessNode* node = harness.node(ChooserPage::card_id(TerrainChooserTab::Random, card));
    ASSERT_NE(node, nullptr);
    const auto& b = *node->bounds;
    // Null before the first choice, as no terrain exists yet; before the second it is the
    // landscape made by the first job. The submitted phase must remember this value, since a
    // changed identity is how an arrived terrain can be told.
    const std::shared_ptr<const void> before = editor.current_terrain_identity();
    harness.click_at({static_cast<float>((b[0] + b[2]) / 2.0), static_cast<float>((b[1] + b[3]) / 2.0)});
    harness.frame();
    EXPECT_EQ(selected_chooser_card(state), card);
    ASSERT_TRUE(std::holds_alternative<TerrainChooserSubmitted>(state.phase));
    EXPECT_EQ(std::get<TerrainChooserSubmitted>(state.phase).previous_terrain, before);
    // The job ends without the page following it up: the next choice replaces the submitted one.
    editor.finish_chooser_job();
    harness.frame();
  }
  // Still in the submitted phase, because no page is there to act on the finished job; the mark
  // has moved from card 2 to card 4.
  EXPECT_EQ(std::get<TerrainChooserSubmitted>(state.phase).card,
            (TerrainChooserCardRef{TerrainChooserTab::Random, 4}));
}

}  // namespace
}  // namespace zk::workshop_terrain_page
