// The shell page drawn for each page byte, the Home page's destination cards and the library's
// sections, read back from the frame's paint list and accessibility tree. The pages of the other
// groups stand in as doubles that say when they are drawn.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "shell_arrangement.h"
#include "zk/formats/team_record.h"
#include "zk/scheme_editor_storage/scheme_editor_state.h"
#include "zk/shell/desktop_state.h"
#include "zk/shell/page_dispatch.h"
#include "zk/shell/shell_pages.h"
#include "zk/shell/top_destinations.h"
#include "zk/testkit/scheme_writer.h"
#include "zk/testkit/team_writer.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/paint.h"
#include "zk/ui/text.h"
#include "zk/ui/ui.h"
#include "zk/ui_testkit/harness.h"

namespace zk::shell {
namespace {

// The pages the shell reaches through `ShellPageServices`: each draws a label naming itself.
class NamingPages final : public ShellPageServices {
 public:
  // The label texts are compared word for word in EachPageByteDrawsItsPage, so a label reworded
  // here has to be reworded in that test's cases too.
  void settings_page(DesktopState&, ui::Ui& ui) override { ui::ui_label(ui, "settings page"); }
  void scene_preview_window(DesktopState&, ui::Ui& ui) override { ui::ui_label(ui, "scene preview"); }
  void resource_viewer_page(DesktopState&, ui::Ui& ui) override { ui::ui_label(ui, "resource viewer"); }
  void team_editor_page(DesktopState&, ui::Ui& ui) override { ui::ui_label(ui, "team editor"); }
  // The flag is turned into two different labels so that a test can tell which of the two scheme
  // editors was asked for: sub-page 1 is expected to pass false and sub-page 2 true.
  void scheme_editor_page(DesktopState&, ui::Ui& ui, bool weapons) override {
    ui::ui_label(ui, weapons ? "weapon scheme editor" : "options scheme editor");
  }
  void user_bank_editor_page(DesktopState&, ui::Ui& ui) override { ui::ui_label(ui, "bank editor"); }
  // Counts the call and paints nothing, so pumping cannot add a text to the lists that the tests
  // compare.
  void pump_terrain_jobs(DesktopState&, const ui::UiContext&) override { ++terrain_pumps; }
  void terrain_editor_page(DesktopState&, ui::Ui& ui) override { ui::ui_label(ui, "terrain editor"); }
  void missions_page(DesktopState&, ui::Ui& ui) override { ui::ui_label(ui, "missions page"); }
  // Loads nothing and goes straight to the mission menu, so no test has to wait for profiles.
  void start_profile_loads(DesktopState& desktop) override { desktop.open_mission_menu(); }
  [[nodiscard]] std::expected<std::vector<std::string>, std::string> select_pool_team_names(
      const formats::TeamPool&, const PoolSlots& slots) override {
    // The slots are recorded before the answer is given. The optional stays empty until the first
    // call and afterwards holds the slots of the latest one, which lets a test prove both that no
    // selection was asked for and which one was.
    asked_slots = slots;
    return teams;
  }
  // Kinds are appended in call order, so comparing the whole vector checks the kind and the number
  // of calls together.
  void prepare_editor(DesktopState&, EditorKind kind) override { prepared.push_back(kind); }
  int terrain_pumps = 0;
  std::vector<EditorKind> prepared;
  std::expected<std::vector<std::string>, std::string> teams = std::vector<std::string>{};
  std::optional<PoolSlots> asked_slots;
};

// A desktop showing the original-style pages, with game data open unless `set_up`.
struct PageRig {
  // Declared before the harness, whose draw function uses it: members are built in this order and
  // destroyed in reverse, so the desktop is there for as long as the harness is.
  std::unique_ptr<DesktopState> desktop =
      DesktopState::new_desktop(std::nullopt, DataFolderDiscovery::none());
  // A borrowed pointer to the double that the desktop owns. It is valid only while the desktop
  // keeps these services.
  NamingPages* pages = nullptr;
  // The draw function reads this anew in each frame, so a test may flip it between two frames of
  // the same rig.
  bool set_up = false;
  ui_testkit::UiHarness harness;

  // The draw function captures this rig's address, so a rig has to stay where it was constructed.
  // The default size is wide enough for two columns of cards, which the column test relies on.
  explicit PageRig(ui::Vec2 size = {1280.0F, 800.0F})
      : harness([this](ui::Ui& ui) { draw_shell_page(*desktop, set_up, ui); }, size) {
    auto services = std::make_unique<NamingPages>();
    // The address is taken before the move below, because the unique_ptr is null after it.
    pages = services.get();
    desktop->set_page_services(std::move(services));
  }

  // The texts painted in the last frame, in paint order.
  [[nodiscard]] std::vector<std::string> texts() const {
    // Only shapes that are themselves text are collected. The string comes from the layout job, so
    // a text that wraps over several lines is still one entry with its full wording.
    std::vector<std::string> out;
    for (const ui::ClippedShape& clipped : harness.output().shapes) {
      if (const auto* text = std::get_if<ui::TextShape>(&clipped.shape.value))
        out.push_back(text->galley->job->text);
    }
    return out;
  }
  [[nodiscard]] bool shows(std::string_view text) const {
    // Matches a whole painted text, not a part of one: "Library" is not found inside a longer
    // sentence. For a prefix, search texts() directly.
    const auto all = texts();
    return std::ranges::find(all, text) != all.end();
  }
};

// The complete list of painted texts is compared, so an extra text, a missing one or another order
// fails the case. The empty list for Multiplayer says that its page paints no text in this state.
TEST(PageDispatch, EachPageByteDrawsItsPage) {
  struct Case {
    ShellPage page;
    std::uint8_t sub_page;
    std::vector<std::string> texts;
  };
  // The page byte alone does not settle the editor: SetupEditor gives the team editor for sub-page
  // 0 and the terrain editor for sub-page 3, and LibraryEditor is told apart by sub-pages 1, 2 and
  // 4.
  const std::vector<Case> cases{
      {ShellPage::SetupPreview, 0, {"scene preview"}},
      {ShellPage::Match, 0, {"Return to setup to start a match."}},
      {ShellPage::Results, 0, {"Return to setup to start a match."}},
      {ShellPage::Multiplayer, 0, {}},
      {ShellPage::LibraryViewer, 0, {"resource viewer"}},
      {ShellPage::Settings, 0, {"settings page"}},
      {ShellPage::SetupEditor, 0, {"team editor"}},
      {ShellPage::LibraryEditor, 1, {"options scheme editor"}},
      {ShellPage::LibraryEditor, 2, {"weapon scheme editor"}},
      {ShellPage::SetupEditor, 3, {"Terrain browser and editor", "terrain editor"}},
      // The sound bank page opens with its speech bank preview, which has no catalogue yet.
      {ShellPage::LibraryEditor,
       4,
       {"Sound banks", "Browse the speech cue names, WAV filenames and descriptions supplied with the game.",
        "Catalogue filename", "Data/Wav/names.wdb", "Load speech cue catalogue",
        "Choose your Tumbets 2 folder to begin.", "bank editor"}},
  };
  for (const Case& c : cases) {
    // A new rig for each case keeps one page's state from reaching the next.
    PageRig rig;
    // Page and sub-page are written straight into the shell state, so the case tests the drawing
    // alone and not the clicks that lead there.
    shell::testing::arrange_shell(*rig.desktop).page = c.page;
    shell::testing::arrange_shell(*rig.desktop).sub_page = c.sub_page;
    rig.harness.frame();
    // The casts are needed for a readable failure: a scoped enum has no stream output, and a
    // std::uint8_t would print as a character.
    EXPECT_EQ(rig.texts(), c.texts) << static_cast<int>(c.page) << "/" << static_cast<int>(c.sub_page);
  }
}

TEST(PageDispatch, HomeAsksForTheFolderUntilGameDataIsOpen) {
  PageRig rig;
  rig.set_up = true;
  rig.harness.frame();
  EXPECT_TRUE(rig.shows("Set up game data"));
  EXPECT_TRUE(rig.shows("Type the folder path instead"));
  // The Library card's title stands for the destination cards here: none of them should be offered
  // before there is game data.
  EXPECT_FALSE(rig.shows("Library"));
  // Exit and Help are looked up as accessible buttons, and must be reachable even before a folder
  // has been chosen.
  EXPECT_NE(rig.harness.find_node(ui::Role::Button, "Exit"), nullptr);
  EXPECT_NE(rig.harness.find_node(ui::Role::Button, "Help"), nullptr);
  // The same rig goes on to its next frame, which shows that the page follows the flag without the
  // desktop being rebuilt.
  rig.set_up = false;
  rig.harness.frame();
  EXPECT_TRUE(rig.shows("Home"));
  // Walking the table itself means that a destination added to it is covered without a change
  // here. The title must be the name of a button, while the caption only has to be painted.
  for (const TopDestination& destination : kTopDestinations) {
    EXPECT_NE(rig.harness.find_node(ui::Role::Button, destination.title), nullptr) << destination.title;
    EXPECT_TRUE(rig.shows(destination.caption)) << destination.caption;
  }
}

TEST(PageDispatch, TheCardsStandInTwoColumnsOnlyWhenTwoFit) {
  // Wide: Play and Multiplayer side by side; narrow: one above the other.
  PageRig wide;
  wide.harness.frame();
  const auto* play = wide.harness.find_node(ui::Role::Button, "Play");
  const auto* multiplayer = wide.harness.find_node(ui::Role::Button, "Multiplayer");
  // Bounds are read as left, top, right, bottom. The assertion stops the test before the lines
  // below would dereference a missing node or missing bounds.
  ASSERT_TRUE(play != nullptr && multiplayer != nullptr && play->bounds && multiplayer->bounds);
  // Equal tops put the cards in one row, and Play's right edge lies before Multiplayer's left
  // edge, so they do not overlap.
  EXPECT_EQ(play->bounds->at(1), multiplayer->bounds->at(1));
  EXPECT_LT(play->bounds->at(2), multiplayer->bounds->at(0));
  // At 200 points two cards no longer fit beside each other, so the expected relation turns:
  // Play's bottom is above Multiplayer's top and their left edges agree.
  PageRig narrow(ui::Vec2{200.0F, 800.0F});
  narrow.harness.frame();
  play = narrow.harness.find_node(ui::Role::Button, "Play");
  multiplayer = narrow.harness.find_node(ui::Role::Button, "Multiplayer");
  ASSERT_TRUE(play != nullptr && multiplayer != nullptr && play->bounds && multiplayer->bounds);
  EXPECT_LT(play->bounds->at(3), multiplayer->bounds->at(1));
  EXPECT_EQ(play->bounds->at(0), multiplayer->bounds->at(0));
}

TEST(TopDestinations, PlayOpensThePlayPageWithTheFocusOnTheLocalSetup) {
  PageRig rig;
  rig.harness.frame();
  ASSERT_TRUE(rig.harness.click_node(ui::Role::Button, "Play"));
  EXPECT_EQ(rig.desktop->page(), ShellPage::Play);
  EXPECT_EQ(rig.desktop->shell().last_home_destination, kHomePlay);
  // The click only leaves a request, which is still set here. The next frame draws the Play page,
  // gives its setup button the focus and clears the request.
  EXPECT_TRUE(rig.desktop->page_fields().focus.play_setup);
  rig.harness.frame();
  EXPECT_FALSE(rig.desktop->page_fields().focus.play_setup);
  const auto local = rig.harness.find_node_id(ui::Role::Button, "Local hotseat setup");
  // Without this check a button that was not found would give an empty optional as the expected
  // focus below.
  ASSERT_TRUE(local.has_value());
  EXPECT_EQ(ui::focused_widget(rig.harness.context()), local);
}

// The wrap width of the laid-out "Play" title of a card drawn `width` points wide with a horizontal
// button padding of 4.
float play_title_wrap(float width) {
  // The draw function refers to this desktop, so it must be declared before the harness and
  // outlive it.
  const auto desktop = DesktopState::new_desktop(std::nullopt, DataFolderDiscovery::none());
  ui_testkit::UiHarness harness(
      [&](ui::Ui& ui) {
        // The padding is set inside the draw function because the style is reached through the Ui
        // of the frame being drawn.
        ui::ui_style_mut(ui).button_padding.x = 4.0F;
        top_destination_card(*desktop, ui, 0, width);
      },
      ui::Vec2{640.0F, 480.0F});
  harness.frame();
  for (const ui::ClippedShape& clipped : harness.output().shapes) {
    if (const auto* text = std::get_if<ui::TextShape>(&clipped.shape.value);
        text && text->galley->job->text == "Play")
      return text->galley->job->wrap.max_width;
  }
  // No laid-out title gives this value, so a card whose title was not painted fails both widths
  // tested below.
  return -1.0F;
}

TEST(TopDestinations, TheCardTitleWrapsInsideTheButtonPaddingAtOnePointAtLeast) {
  // The padding is taken off on both sides: 300 - 2 * 4 = 292.
  EXPECT_EQ(play_title_wrap(300.0F), 292.0F);
  // Here 6 - 2 * 4 would be -2, so the lower bound of one point applies.
  EXPECT_EQ(play_title_wrap(6.0F), 1.0F);
}

TEST(TopDestinations, LibraryAndSettingsClearThePlaySetupRequest) {
  for (const std::string_view title : {"Library", "Settings"}) {
    PageRig rig;
    // The request is set beforehand, so finding it cleared proves that the click did it and that
    // it was not merely unset all along.
    rig.desktop->edit_page_fields().focus.play_setup = true;
    rig.harness.frame();
    ASSERT_TRUE(rig.harness.click_node(ui::Role::Button, title));
    EXPECT_FALSE(rig.desktop->page_fields().focus.play_setup) << title;
    EXPECT_EQ(rig.desktop->page(), title == "Library" ? ShellPage::Library : ShellPage::Settings);
  }
}

TEST(TopDestinations, AFocusedCardIsRegisteredOnceForItsIndex) {
  PageRig rig;
  rig.desktop->edit_page_fields().focus.top_destination = 2;
  // Several frames are needed: a card that registered itself in each of them would leave three
  // entries where one is expected. The focus request itself must be used up by then.
  rig.harness.frames(3);
  EXPECT_EQ(rig.desktop->page_fields().focus.top_destination, kNoFocusRequest);
  const auto& registry = rig.desktop->page_fields().destination_card_registry;
  ASSERT_EQ(registry.size(), 1U);
  // An entry pairs the widget id with the card's index, and index 2 is the Library card.
  EXPECT_EQ(registry[0].second, 2);
  EXPECT_EQ(registry[0].first, rig.harness.find_node_id(ui::Role::Button, "Library"));
}

TEST(TopDestinations, TheLibrarySectionsOpenTheirEditors) {
  // The position in the section table is at once the sub-page and the value of the editor kind, so
  // reordering the table alone would open the wrong editors.
  for (std::uint8_t section = 0; section < kLibrarySections.size(); ++section) {
    PageRig rig;
    shell::testing::arrange_shell(*rig.desktop).page = ShellPage::Library;
    // A question of the scheme pages' last visit, which a scheme editor opens without.
    shell::testing::arrange_scheme_editor(*rig.desktop).delete_choice = "Fast";
    shell::testing::arrange_scheme_editor(*rig.desktop).tools_open = true;
    rig.harness.frame();
    ASSERT_TRUE(rig.harness.click_node(ui::Role::Button, kLibrarySections[section]));
    EXPECT_EQ(rig.desktop->page(), ShellPage::LibraryEditor);
    EXPECT_EQ(rig.desktop->shell().sub_page, section);
    // One element exactly: the click prepares the section's editor once and no other.
    EXPECT_EQ(rig.pages->prepared, std::vector<EditorKind>{static_cast<EditorKind>(section)});
    // Sections 1 and 2 are the scheme editors, which must open with the question and the tools
    // closed. The other sections leave both as they were, so the expectation is the reverse for
    // them.
    const bool scheme = section == 1 || section == 2;
    EXPECT_EQ(rig.desktop->scheme_editor().delete_choice.has_value(), !scheme) << int{section};
    EXPECT_EQ(rig.desktop->scheme_editor().tools_open, !scheme) << int{section};
  }
}

TEST(TopDestinations, ARefusedQuickSetupLeavesPlayAndSaysWhy) {
  PageRig rig;
  // The application model is no longer on Home: the local setup is refused.
  ASSERT_TRUE(shell::testing::arrange_shell(*rig.desktop).app->home_action(false).has_value());
  // The function is called directly, without a click, so the checks below see only its own effect
  // on the desktop.
  open_quick_setup(*rig.desktop, kQuickSetupOnePlayer);
  EXPECT_EQ(rig.desktop->page(), ShellPage::Play);
  EXPECT_EQ(rig.desktop->shell().last_home_destination, kHomePlay);
  // A refused setup must not leave its preset behind, although one player was asked for.
  EXPECT_EQ(rig.desktop->page_fields().quick_setup_preset, kQuickSetupNone);
  // Only the beginning and the name of the refused action are fixed here, so the rest of the
  // model's wording may change without failing the test.
  EXPECT_TRUE(rig.desktop->page_fields().status_line.starts_with("Application state error: "))
      << rig.desktop->page_fields().status_line;
  EXPECT_NE(rig.desktop->page_fields().status_line.find("home action"), std::string::npos)
      << rig.desktop->page_fields().status_line;
}

TEST(TopDestinations, AQuickChoiceOpensTheSetupWithItsPreset) {
  PageRig rig;
  shell::testing::arrange_shell(*rig.desktop).page = ShellPage::Play;
  rig.harness.frame();
  ASSERT_TRUE(rig.harness.click_node(ui::Role::Button, "Computer vs computer"));
  EXPECT_EQ(rig.desktop->page(), ShellPage::Setup);
  EXPECT_EQ(rig.desktop->page_fields().quick_setup_preset, kQuickSetupComputers);
  // The preset comes with a request for a new landscape, so both must be set by the same click.
  EXPECT_TRUE(rig.desktop->page_fields().landscape_regeneration_requested);
}

TEST(PageDispatch, TheSetupPageNamesThePoolTeamsAndStockpiling) {
  PageRig rig;
  shell::testing::arrange_shell(*rig.desktop).page = ShellPage::Setup;
  // The names are ready before there is a pool, so the double's answer cannot be the reason that
  // no selection is asked for in the first frame.
  rig.pages->teams = std::vector<std::string>{"Reds", "Blues", "Greens"};
  // Without a retained pool there is no teams line and no selection is asked for.
  rig.harness.frame();
  EXPECT_FALSE(rig.pages->asked_slots.has_value());
  shell::testing::arrange_shell(*rig.desktop).team_pool =
      *formats::retain_team_pool(testkit::write_numbered_team_pool(3));
  // Three slots are filled and three empty. The names shown come from the double and not from this
  // pool, so the teams line shows how the answer is joined, with " vs " between names.
  shell::testing::arrange_shell(*rig.desktop).pool_slots = {
      0, 1, 2, kEmptyPoolSlot, kEmptyPoolSlot, kEmptyPoolSlot};
  testkit::OptionWords words = testkit::default_option_words();
  words[22] = 1;
  shell::testing::arrange_shell(*rig.desktop).options_file = testkit::write_option_scheme(words);
  rig.harness.frame();
  EXPECT_TRUE(rig.shows("Local hotseat setup"));
  EXPECT_TRUE(rig.shows("Teams: Reds vs Blues vs Greens"));
  // The slots must reach the service unchanged, the empty ones included.
  EXPECT_EQ(rig.pages->asked_slots, rig.desktop->shell().pool_slots);
  // The ready line needs the weapons file as well.
  EXPECT_FALSE(rig.shows("Ready to customize or play. A blank seed starts a new random match."));
  // Nothing else changes between the two frames, so the ready line that appears depends on this
  // flag.
  shell::testing::arrange_shell(*rig.desktop).weapons_file_present = 1;
  rig.harness.frame();
  EXPECT_TRUE(rig.shows("Ready to customize or play. A blank seed starts a new random match."));
  EXPECT_TRUE(rig.shows("Stockpiling retains round supplies between rounds."));
  // A failed selection must drop the teams line altogether and not keep the names of the frame
  // before.
  rig.pages->teams = std::unexpected(std::string("no pool"));
  rig.harness.frame();
  EXPECT_FALSE(
      std::ranges::any_of(rig.texts(), [](const std::string& t) { return t.starts_with("Teams: "); }));
}

TEST(PageDispatch, APlaySetupRequestWaitsForThePlayPage) {
  PageRig rig;
  shell::testing::arrange_shell(*rig.desktop).page = ShellPage::Library;
  rig.desktop->edit_page_fields().focus.play_setup = true;
  // Several frames on another page show that the request is neither used up nor timed out there.
  // It is the first frame of the Play page that takes it.
  rig.harness.frames(3);
  EXPECT_TRUE(rig.desktop->page_fields().focus.play_setup);
  shell::testing::arrange_shell(*rig.desktop).page = ShellPage::Play;
  rig.harness.frame();
  EXPECT_FALSE(rig.desktop->page_fields().focus.play_setup);
  EXPECT_EQ(ui::focused_widget(rig.harness.context()),
            rig.harness.find_node_id(ui::Role::Button, "Local hotseat setup"));
}

TEST(PageDispatch, WhileTheDefaultWeaponsArePreparedTheSetupSaysSo) {
  PageRig rig;
  shell::testing::arrange_shell(*rig.desktop).page = ShellPage::Setup;
  rig.desktop->edit_page_fields().quick_start_message = "Default weapons could not load.";
  rig.harness.frame();
  EXPECT_TRUE(rig.shows("Default weapons could not load."));
  // The older message stays stored, so the frame below shows that the preparing line takes its
  // place while this flag is set.
  rig.desktop->edit_page_fields().preparing_default_weapons = true;
  rig.harness.frame();
  // The text ends in the single ellipsis character, so three full stops would not match.
  EXPECT_TRUE(rig.shows("Preparing default weapons\u2026"));
  EXPECT_FALSE(rig.shows("Default weapons could not load."));
  // The page looks again within 50 ms.
  bool soon = false;
  // It is enough that one viewport asks for the early repaint. The delay is given in seconds and
  // nanoseconds, and a shorter one passes as well.
  for (const auto& [viewport, out] : rig.harness.output().viewport_outputs) {
    soon = soon || out.repaint_delay <= ui::RepaintDelay{0, 50'000'000};
  }
  EXPECT_TRUE(soon);
}

TEST(PageDispatch, ExitWhileTheConfirmationShowsOnlyMovesTheFocus) {
  PageRig rig;
  rig.harness.frame();
  ASSERT_TRUE(rig.harness.click_node(ui::Role::Button, "Exit"));
  // This reference is kept over the second click, so the last check reads the desktop's current
  // fields and not a copy.
  ShellPageFields& fields = rig.desktop->edit_page_fields();
  EXPECT_EQ(fields.frontend_dialog, kExitConfirmationDialog);
  // The button that opened the dialog is remembered, so the focus has somewhere to return to.
  EXPECT_EQ(fields.exit_return_focus, rig.harness.find_node_id(ui::Role::Button, "Exit"));
  // A marker value: if the second click opened the dialog afresh and set a new deadline, 5.0 would
  // be lost.
  fields.exit_deadline = 5.0;
  ASSERT_TRUE(rig.harness.click_node(ui::Role::Button, "Exit"));
  EXPECT_EQ(fields.exit_deadline, 5.0);
}

}  // namespace
}  // namespace zk::shell
