// The hub: its card layout and texts, its small controls and dialogs driven through the menu root
// by keys and clicks, the player card, the update dialog over the updater double and the release
// notes.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "hub_test_desktop.h"
#include "zk/menu/menu_modal.h"
#include "zk/menu_hub/hub.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui/ui.h"
#include "zk/ui_testkit/harness.h"

namespace zk::menu_hub {
namespace {

using menu::HubModal;
using menu::MenuScreen;
using testing::FakeHubDesktop;
using ui::Key;
using ui::Rect;
using ui::Role;

// These tests run the real menu root and hub pages frame by frame, feed them keys, clicks and
// typed text, and then check the menu state, the accessibility nodes and what the fake desktop
// recorded. HubMenu ties those parts together and starts on the Home screen. Input takes effect as
// frames run, so most steps push an event, run some frames and only then look. The layout, text
// and release note tests call their functions directly and need no menu. Update states are written
// straight into the fake updater, and the next frames show how the hub reacts.
constexpr std::uint64_t kMiB = 1'048'576;

// The menu root at Home over the hub and a fake desktop.
struct HubMenu {
  // The frame callback captures this, so a HubMenu has to stay at the address where it was built;
  // a copy's harness would still draw the first object.
  explicit HubMenu(ui::Vec2 size = {1280.0F, 800.0F})
      : harness(
            [this](ui::Ui& ui) {
              // The requests start empty in each frame, so after a run they hold those of the last
              // frame alone.
              requests = {};
              view.player_name = player_name;
              (void)menu::menu_root_frame(state, view, ui, requests);
            },
            size) {
    view.game_data_open = true;
    view.pages = &pages;
    // The tests begin on Home with the title already dismissed, so no test has to get past the
    // title first.
    state.stack = {MenuScreen::Home};
    state.title_dismissed = true;
    state.reduced_motion = true;
    ui::set_text_layout(harness.context(), std::make_shared<ui_testkit::FixedAdvanceTextLayout>());
  }
  void frames(int count) {
    for (int i = 0; i < count; ++i) harness.frame();
  }
  // The extra frames let the menu react to the key before the test checks the outcome.
  void key(Key k, int after = 1) {
    harness.key(k);
    frames(after);
  }
  // While nothing has the focus the optional is empty, and comparing it with an id gives false.
  [[nodiscard]] bool focused(ui::WidgetId id) const { return state.ui.focus.focused == id; }

  FakeHubDesktop desktop;
  // Members are built in the order they are declared, so the desktop must stay above the pages
  // that take it.
  HubPages pages{desktop};
  menu::MenuState state = menu::new_menu_state(menu::menu_start_from(std::nullopt));
  menu::MenuDesktopView view;
  menu::MenuDesktopRequests requests;
  std::string player_name;
  // Declared last, so the harness is built after the members its callback uses and destroyed
  // before them.
  ui_testkit::UiHarness harness;
};

// Two screen widths check the two arrangements: 1280 points give one row with a larger first card,
// 1000 points give three cards over three.
TEST(HubLayout, WideScreensHaveOneRowAndNarrowOnesTwoRowsOfThree) {
  const float u = 16.0F;
  {
    const Rect screen{{0, 0}, {1280, 800}};
    const Rect content{{51.2F, 100.0F}, {1228.8F, 700.0F}};
    const auto rects = hub_card_rects(screen, content, u);
    // The second card sets the common width that the first card is measured against.
    const float c = rects[1].width();
    EXPECT_NEAR(rects[0].width(), 1.55F * c, 1e-3F);
    EXPECT_GT(rects[0].height(), rects[1].height());
    for (std::size_t i = 1; i < kHubCardCount; ++i) {
      // The first card is taller yet shares its bottom edge with the rest, so it rises above the
      // row.
      EXPECT_FLOAT_EQ(rects[i].max.y, rects[0].max.y) << i;
      EXPECT_NEAR(rects[i].width(), c, 1e-3F) << i;
      // The strict comparison demands a gap between neighbours, not just that they don't overlap.
      EXPECT_GT(rects[i].min.x, rects[i - 1].max.x) << i;
    }
    EXPECT_NEAR(rects[5].max.x, content.max.x, 1e-2F);
  }
  {
    const Rect screen{{0, 0}, {1000, 800}};
    const Rect content{{40.0F, 100.0F}, {960.0F, 700.0F}};
    const auto rects = hub_card_rects(screen, content, u);
    for (std::size_t i = 0; i < kHubCardCount; ++i) {
      EXPECT_NEAR(rects[i].width(), rects[0].width(), 1e-3F) << i;
      EXPECT_NEAR(rects[i].height(), rects[0].height(), 1e-3F) << i;
      // Cards 0 to 2 are compared with the top of card 0 and cards 3 to 5 with the top of card 3.
      EXPECT_FLOAT_EQ(rects[i].min.y, rects[i < 3 ? 0 : 3].min.y) << i;
    }
    EXPECT_GT(rects[3].min.y, rects[0].max.y);
    EXPECT_FLOAT_EQ(rects[3].min.x, rects[0].min.x);
  }
}

TEST(HubTexts, TheTeamsCardCountsTheLibraryAndTheUpdateButtonFollowsTheStatus) {
  EXPECT_EQ(teams_detail_line(std::nullopt), "Your squads and their voices");
  // Each team counts for eight tumbets, so three teams give 24.
  EXPECT_EQ(teams_detail_line(3), "3 teams \u00B7 24 tumbets");
  namespace s = update_state;
  struct Case {
    UpdateStatus status;
    std::optional<std::string> label;
  };
  // Downloading takes the version, the total and then the received bytes: 10 of 40 MiB is 25%. A
  // missing total and a total of zero both have to leave the percentage out.
  const std::vector<Case> cases{
      {s::Idle{}, std::nullopt},
      {s::Checking{}, std::nullopt},
      {s::UpToDate{}, std::nullopt},
      {s::Unavailable{"Development builds don't update themselves."}, std::nullopt},
      {s::Available{UpdateOffer{{0, 3, 0}, ReplaceCopy{}}}, "Update to 0.3.0"},
      {s::Downloading{{0, 3, 0}, 40 * kMiB, 10 * kMiB}, "Updating\u2026 25%"},
      {s::Downloading{{0, 3, 0}, std::nullopt, 10 * kMiB}, "Updating\u2026"},
      {s::Downloading{{0, 3, 0}, 0, 10 * kMiB}, "Updating\u2026"},
      {s::Installing{{0, 3, 0}}, "Installing\u2026"},
      {s::Installed{{0, 3, 0}}, "Restart to update"},
      {s::InstallerReady{{0, 3, 0}, "setup.msi"}, "Install update"},
      {s::Failed{UpdateOffer{{0, 3, 0}, ReplaceCopy{}}, "No network."}, "Update failed"},
  };
  // The variant's index is printed on failure, to tell which state had the wrong label.
  for (const Case& c : cases) EXPECT_EQ(update_button_label(c.status), c.label) << c.status.index();
}

TEST(HubTexts, TheStatusLineReadsEachState) {
  namespace s = update_state;
  // The version comes from ZK_PROGRAM_VERSION, so this expectation and the UpToDate one below have
  // to change along with the build's version.
  EXPECT_EQ(update_status_line(s::Idle{}), "You have Pelmora 0.2.3.");
  EXPECT_EQ(update_status_line(s::Checking{}), "Looking for a newer release\u2026");
  EXPECT_EQ(update_status_line(s::UpToDate{}), "Pelmora 0.2.3 is the newest release.");
  EXPECT_EQ(update_status_line(s::Unavailable{"Why."}), "Why.");
  EXPECT_EQ(update_status_line(s::Available{UpdateOffer{{1, 2, 3}, WindowsInstaller{}}}),
            "Pelmora 1.2.3 is out. Home has the update.");
  EXPECT_EQ(update_status_line(s::Downloading{{1, 2, 3}, std::nullopt, 0}),
            "Downloading Pelmora 1.2.3\u2026");
  EXPECT_EQ(update_status_line(s::Installed{{1, 2, 3}}), "Pelmora 1.2.3 is installed. Restart to use it.");
  EXPECT_EQ(update_status_line(s::InstallerReady{{1, 2, 3}, "x"}), "The Pelmora 1.2.3 installer is ready.");
  // 3,145,728 is 3 × 1,048,576.
  EXPECT_EQ(megabytes(3'145'728), "3.0 MB");
  EXPECT_EQ(megabytes(10'485'760), "10.0 MB");
}

TEST(PlayerNames, SpacesBecomeDotsControlsGoAndSixteenCharactersStay) {
  EXPECT_EQ(canonical_player_name("a b"), "a.b");
  // Seventeen letters go in and the last one, q, is dropped.
  EXPECT_EQ(canonical_player_name("abcdefghijklmnopq"), "abcdefghijklmnop");
  // The literal is split because a hex escape takes in every hex digit that follows, and c is one;
  // unsplit, it would join the escape. The tab and the 0x7F character vanish without leaving a
  // dot.
  EXPECT_EQ(canonical_player_name("a\tb\x7F"
                                  "c"),
            "abc");
  // Seventeen accented letters of two UTF-8 bytes each become sixteen, which is 32 bytes: the
  // limit counts characters, not bytes.
  EXPECT_EQ(
      canonical_player_name("\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9"
                            "\u00E9\u00E9\u00E9\u00E9"),
      "\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9");
  // At 50 units of 16 points the grid is 800 points wide. Its 50 cells fill four rows of 11, which
  // makes 44, and the fifth row takes the other 6.
  const NationGrid grid = nation_grid(50.0F * 16.0F, 16.0F);
  EXPECT_EQ(grid.columns, 11U);
  EXPECT_EQ(grid.rows, 5U);
  EXPECT_EQ(50U - 4U * grid.columns, 6U) << "the last row holds 6";
  FakeHubDesktop desktop;
  // The fake desktop spells this nation "Puertorico", so the expected name shows that the hub's
  // own spelling wins over the desktop's string.
  EXPECT_EQ(nation_display_name(desktop, 40), "Puerto Rico");
  EXPECT_EQ(nation_display_name(desktop, 14), "France");
  // The desktop has no string for 5, so the name falls back to the number; 0 has a fallback of its
  // own.
  EXPECT_EQ(nation_display_name(desktop, 5), "Nation 5");
  EXPECT_EQ(nation_display_name(desktop, 0), "Unknown");
}

// The counts and the first heading describe the built-in notes, so adding a release or a change
// means updating them here too.
TEST(ReleaseNotes, FifteenReleasesNewestFirstWithEightyNineChanges) {
  std::vector<std::string_view> headings;
  std::size_t bullets = 0;
  std::size_t cursor = 0;
  while (const std::optional<ChangelogLine> line = next_changelog_line(release_notes(), cursor)) {
    if (line->kind == ChangelogLine::Kind::Heading) {
      headings.push_back(line->text);
    } else {
      ++bullets;
    }
  }
  // This stops the test on a wrong count, since front() and back() on an empty vector would be
  // undefined.
  ASSERT_EQ(headings.size(), 15U);
  EXPECT_EQ(headings.front(), "0.2.3 \u2014 2026-11-27");
  EXPECT_EQ(headings.back(), "0.1.0 \u2014 2026-10-21");
  EXPECT_EQ(bullets, 89U);
  EXPECT_TRUE(release_notes().starts_with("# Changelog\n"));
  // Carriage returns are not part of a line, and a bare bullet sign is an empty change.
  std::size_t at = 0;
  // The walk skips the title, yields "1.0", then the empty change, passes over "plain" and yields
  // "last", which has no line break after it.
  const std::string_view other = "# Title\r\n## 1.0\r\n- \r\nplain\n- last";
  EXPECT_EQ(next_changelog_line(other, at)->text, "1.0");
  const auto empty = next_changelog_line(other, at);
  EXPECT_EQ(empty->kind, ChangelogLine::Kind::Bullet);
  EXPECT_EQ(empty->text, "");
  EXPECT_EQ(next_changelog_line(other, at)->text, "last");
  EXPECT_FALSE(next_changelog_line(other, at).has_value());
}

// The first frame ends with nothing focused, and the Play card takes the focus in the second. That
// is why the other page tests run two frames before they press a key.
TEST(HubPage, SixCardsWithTheirLabelsAndThePlayCardFocusedOnTheSecondFrame) {
  HubMenu menu;
  menu.desktop.teams = 3;
  menu.frames(1);
  EXPECT_FALSE(menu.state.ui.focus.focused.has_value());
  menu.frames(1);
  EXPECT_TRUE(menu.focused(hub_card_id(0)));
  for (const std::string_view label :
       {"Play: Hotseat \u00B7 vs Computer \u00B7 up to 6 teams", "Online: Internet \u00B7 Local network",
        "Missions: 45 missions \u00B7 Progress saved", "Teams: 3 teams \u00B7 24 tumbets",
        "Workshop: Terrain \u00B7 Schemes \u00B7 Voices", "Settings: Audio \u00B7 Video \u00B7 Controls",
        "Quit", "Credits", "What's new"}) {
    EXPECT_NE(menu.harness.find_node(Role::Button, label), nullptr) << label;
  }
  // The fake updater starts out Idle, which has no button label.
  EXPECT_EQ(menu.harness.find_node_id(Role::Button, "Update to 0.3.0"), std::nullopt);
}

TEST(HubPage, EveryCardOpensItsDestinationWithItsSoundByKeys) {
  for (std::size_t card = 0; card < kHubCardCount; ++card) {
    // A new menu for each card starts from the Play card with empty records, so the exact
    // comparisons below also prove that one key press opens one destination and plays one sound.
    HubMenu menu;
    menu.frames(2);
    // Card n is n steps to the right of Play.
    for (std::size_t i = 0; i < card; ++i) menu.key(Key::ArrowRight);
    ASSERT_TRUE(menu.focused(hub_card_id(card))) << card;
    menu.key(Key::Enter);
    EXPECT_EQ(menu.desktop.destinations,
              std::vector<std::uint8_t>{static_cast<std::uint8_t>(kHubCards[card].screen)});
    EXPECT_EQ(menu.desktop.sounds, std::vector<std::uint8_t>{kHubCards[card].sound});
    EXPECT_NE(std::find(menu.state.ui.cues.begin(), menu.state.ui.cues.end(), menu::kCueActivated),
              menu.state.ui.cues.end());
  }
}

TEST(HubPage, HelpBringsTheFocusBackToPlay) {
  HubMenu menu;
  menu.frames(2);
  menu.key(Key::ArrowRight);
  menu.key(Key::ArrowRight);
  ASSERT_TRUE(menu.focused(hub_card_id(2)));
  menu.harness.push(ui::InputEvent::key_event(Key::F1, true));
  menu.frames(2);
  EXPECT_TRUE(menu.focused(hub_card_id(0)));
}

TEST(HubDialogs, QuitCreditsAndWhatsNewOpenAndClose) {
  HubMenu menu;
  menu.frames(2);
  // The click has to open the confirmation without starting the fade; Enter then takes the default
  // and closes it.
  ASSERT_TRUE(menu.harness.click_node(Role::Button, "Quit"));
  EXPECT_EQ(menu.state.modal, static_cast<std::uint8_t>(HubModal::QuitConfirmation));
  EXPECT_FALSE(menu.state.quit_fade_active) << "the Quit button only asks";
  menu.frames(2);
  menu.key(Key::Enter);
  EXPECT_EQ(menu.state.modal, menu::kNoModal) << "Stay is the default";
  EXPECT_FALSE(menu.state.quit_fade_active);

  menu.frames(2);
  ASSERT_TRUE(menu.harness.click_node(Role::Button, "Credits"));
  EXPECT_EQ(menu.state.modal, static_cast<std::uint8_t>(HubModal::Credits));
  menu.frames(30);
  menu.key(Key::Enter);
  EXPECT_EQ(menu.state.modal, menu::kNoModal);

  menu.frames(2);
  ASSERT_TRUE(menu.harness.click_node(Role::Button, "What's new"));
  EXPECT_EQ(menu.state.modal, static_cast<std::uint8_t>(HubModal::WhatsNew));
  menu.frames(3);
  // The menu answers every press, one move a frame: a frame each scrolls the notes to their end,
  // where a further press leaves them.
  float scrolled = menu.state.modal_scroll_offset;
  bool at_end = false;
  for (int i = 0; i < 500 && !at_end; ++i) {
    menu.key(Key::ArrowDown);
    // Two equal offsets in a row mean the end, but only once the notes have moved, so presses that
    // don't scroll yet aren't taken for it. With offsets of 40, 80 and 80 the third press ends the
    // loop.
    at_end = scrolled > 0.0F && menu.state.modal_scroll_offset == scrolled;
    scrolled = menu.state.modal_scroll_offset;
  }
  EXPECT_TRUE(at_end) << "the notes still scroll after 500 presses";
  EXPECT_GT(scrolled, 0.0F);
  EXPECT_LE(scrolled, menu.state.modal_content_height) << "stops at the last line";
  const ui::AccessNode* notes = menu.harness.node(ui::widget_id_from_key("menu-changelog-notes"));
  ASSERT_NE(notes, nullptr);
  // A role 0 node is a label: its text is the node's value.
  ASSERT_TRUE(notes->value.has_value());
  // The label's value runs the first heading and its first change together, joined by a full stop
  // and a space.
  EXPECT_TRUE(notes->value->starts_with("0.2.3 \u2014 2026-11-27. The Home screen is the new hub"));
  menu.key(Key::Escape);
  EXPECT_EQ(menu.state.modal, menu::kNoModal);
  menu.frames(2);
  ASSERT_TRUE(menu.harness.click_node(Role::Button, "What's new"));
  menu.frames(1);
  // The earlier visit ended scrolled down, so zero here shows that opening the notes resets the
  // offset.
  EXPECT_EQ(menu.state.modal_scroll_offset, 0.0F) << "always opens at the top";
}

TEST(HubDialogs, QuitInTheConfirmationPlaysItsSoundAndStartsTheFade) {
  HubMenu menu;
  menu.frames(2);
  // Escape on Home opens the same confirmation as the Quit button. One step right then leaves the
  // default Stay for Quit.
  menu.key(Key::Escape);
  menu.frames(30);
  menu.key(Key::ArrowRight);
  menu.key(Key::Enter);
  EXPECT_TRUE(menu.state.quit_fade_active);
  // Exactly one sound is expected, so opening the dialog and moving the focus must play none
  // through the desktop.
  EXPECT_EQ(menu.desktop.sounds, std::vector<std::uint8_t>{7});
}

TEST(PlayerCard, TypingStoresTheCanonicalNameAndANationClosesTheCard) {
  HubMenu menu;
  menu.frames(2);
  // The event opens the card directly, so this test doesn't depend on the control that normally
  // does.
  menu.state.events.push_back({menu::MenuRootEventKind::OpenModal, menu::kPlayerCardModal});
  menu.frames(30);
  for (const char c : std::string("a b")) {
    menu.harness.push(ui::InputEvent::text_event(std::string(1, c)));
    menu.frames(1);
  }
  EXPECT_EQ(menu.desktop.name, "a.b");
  // Three characters are stored already, so 13 of these 15 fit and the last two are dropped.
  for (int i = 0; i < 15; ++i) {
    menu.harness.push(ui::InputEvent::text_event("x"));
    menu.frames(1);
  }
  EXPECT_EQ(menu.desktop.name.size(), 16U) << "a 17th character is not kept";
  // Read after the typing, because typing stores the player as well; choosing the nation must add
  // exactly one save.
  const int saves = menu.desktop.saves;
  ASSERT_TRUE(menu.harness.click_node(Role::RadioButton, "France"));
  EXPECT_EQ(menu.desktop.nation, 14);
  EXPECT_EQ(menu.desktop.saves, saves + 1);
  EXPECT_EQ(menu.state.modal, menu::kNoModal);
  EXPECT_NE(std::find(menu.state.ui.cues.begin(), menu.state.ui.cues.end(), 5), menu.state.ui.cues.end());

  // The stored nation again closes the card and saves nothing.
  menu.frames(2);
  menu.state.events.push_back({menu::MenuRootEventKind::OpenModal, menu::kPlayerCardModal});
  menu.frames(30);
  ASSERT_TRUE(menu.harness.click_node(Role::RadioButton, "France"));
  EXPECT_EQ(menu.desktop.saves, saves + 1);
  EXPECT_EQ(menu.state.modal, menu::kNoModal);
}

// Done beside the name closes the card with the typed name kept and the nation unchanged.
TEST(PlayerCard, DoneClosesTheCardKeepingTheTypedName) {
  HubMenu menu;
  menu.frames(2);
  menu.state.events.push_back({menu::MenuRootEventKind::OpenModal, menu::kPlayerCardModal});
  menu.frames(30);
  for (const char c : std::string("Ann")) {
    menu.harness.push(ui::InputEvent::text_event(std::string(1, c)));
    menu.frames(1);
  }
  const std::uint8_t nation = menu.desktop.nation;
  // Typing alone must leave the card open, or the check after Done would prove nothing.
  ASSERT_EQ(menu.state.modal, menu::kPlayerCardModal);
  ASSERT_TRUE(menu.harness.click_node(Role::Button, "Done"));
  menu.frames(1);
  EXPECT_EQ(menu.state.modal, menu::kNoModal);
  EXPECT_EQ(menu.desktop.name, "Ann");
  EXPECT_EQ(menu.desktop.nation, nation);
}

TEST(UpdateDialog, UpdateStartsTheDownloadAndHideKeepsItRunning) {
  HubMenu menu;
  const UpdateOffer offer{{0, 3, 0}, LinuxPackage{true}};
  menu.desktop.fake_updater.status = update_state::Available{offer};
  menu.frames(2);
  ASSERT_TRUE(menu.harness.click_node(Role::Button, "Update to 0.3.0"));
  EXPECT_EQ(menu.state.modal, static_cast<std::uint8_t>(HubModal::Update));
  menu.frames(30);
  menu.key(Key::Enter);
  ASSERT_EQ(menu.desktop.fake_updater.downloads.size(), 1U) << "Update is the default";
  // The fake only records the download and leaves its status alone, so Downloading must have been
  // published by the dialog.
  ASSERT_TRUE(std::holds_alternative<update_state::Downloading>(menu.desktop.fake_updater.status));
  // 3,145,728 of 10,485,760 bytes is the 30% that the hub button shows once the dialog is hidden.
  menu.desktop.fake_updater.status = update_state::Downloading{{0, 3, 0}, 10'485'760, 3'145'728};
  menu.frames(2);
  EXPECT_NE(menu.harness.find_node(Role::Button, "Hide"), nullptr);
  menu.key(Key::Enter);
  EXPECT_EQ(menu.state.modal, menu::kNoModal);
  menu.frames(1);
  EXPECT_NE(menu.harness.find_node(Role::Button, "Updating\u2026 30%"), nullptr);
}

TEST(UpdateDialog, InstallNowActsOnlyOnAFreshReadyStatus) {
  for (const bool moved_on : {false, true}) {
    HubMenu menu;
    menu.desktop.fake_updater.status = update_state::InstallerReady{{0, 3, 0}, "pelmora-0.3.0.msi"};
    menu.frames(2);
    ASSERT_TRUE(menu.harness.click_node(Role::Button, "Install update"));
    menu.frames(30);
    // The status changes with no frame run in between, after the dialog was shown for
    // InstallerReady. The click must then neither run the installer nor close the program.
    if (moved_on) menu.desktop.fake_updater.status = update_state::Installed{{0, 3, 0}};
    ASSERT_TRUE(menu.harness.click_node(Role::Button, "Install now"));
    EXPECT_EQ(menu.desktop.fake_updater.installers.size(), moved_on ? 0U : 1U);
    EXPECT_EQ(menu.desktop.closes, moved_on ? 0 : 1);
  }
  // When the installer can't be started, the error text becomes the message of a Failed status
  // that carries the Windows installer route, and the program stays open.
  HubMenu failing;
  failing.desktop.fake_updater.status = update_state::InstallerReady{{0, 3, 0}, "x.msi"};
  failing.desktop.fake_updater.installer_error = "Could not start the Windows installer: denied";
  failing.frames(2);
  ASSERT_TRUE(failing.harness.click_node(Role::Button, "Install update"));
  failing.frames(30);
  ASSERT_TRUE(failing.harness.click_node(Role::Button, "Install now"));
  const auto* failed = std::get_if<update_state::Failed>(&failing.desktop.fake_updater.status);
  ASSERT_NE(failed, nullptr);
  EXPECT_EQ(failed->message, "Could not start the Windows installer: denied");
  EXPECT_TRUE(std::holds_alternative<WindowsInstaller>(failed->offer.route));
  EXPECT_EQ(failing.desktop.closes, 0);
}

TEST(UpdateDialog, TheReleasePageRouteCopiesItsLinkAndAFailedOneOffersOnlyClose) {
  HubMenu menu;
  menu.desktop.fake_updater.status =
      update_state::Available{UpdateOffer{{0, 3, 0}, ReleasePageOnly{"Install it from the release page"}}};
  menu.frames(2);
  ASSERT_TRUE(menu.harness.click_node(Role::Button, "Update to 0.3.0"));
  menu.frames(30);
  ASSERT_TRUE(menu.harness.click_node(Role::Button, "Copy link"));
  EXPECT_EQ(menu.desktop.clipboard,
            std::vector<std::string>{"https://releases.example/pelmora/releases/tag/v0.3.0"});
  EXPECT_EQ(menu.state.ui.notice.title, "Link copied");
  // Failed keeps its offer, and the offer's route decides the buttons: a release page leaves
  // nothing to retry, while a Linux package brings Try again.
  menu.desktop.fake_updater.status =
      update_state::Failed{UpdateOffer{{0, 3, 0}, ReleasePageOnly{"r"}}, "Broken."};
  menu.frames(2);
  EXPECT_EQ(menu.harness.find_node(Role::Button, "Try again"), nullptr);
  EXPECT_NE(menu.harness.find_node(Role::Button, "Close"), nullptr);
  menu.desktop.fake_updater.status = update_state::Failed{UpdateOffer{{0, 3, 0}, LinuxPackage{}}, "Broken."};
  menu.frames(2);
  EXPECT_NE(menu.harness.find_node(Role::Button, "Try again"), nullptr);
}

}  // namespace
}  // namespace zk::menu_hub
