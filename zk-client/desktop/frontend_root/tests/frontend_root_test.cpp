// The root frame over a real desktop, headless through the UI test kit: its order of steps, the
// Escape routing, the dispatch to the page frame and the exit confirmation drawn after the page.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "fake_app_model.h"
#include "shell_arrangement.h"
#include "zk/app/app_types.h"
#include "zk/dialog_geometry/dialog_geometry.h"
#include "zk/frontend_controls/focus_cue.h"
#include "zk/frontend_root/frontend_root.h"
#include "zk/frontend_settings/comfort_display.h"
#include "zk/frontend_ui/exit_confirmation.h"
#include "zk/frontend_ui/home_page.h"
#include "zk/presentation/match_frame.h"
#include "zk/scheme_editor_storage/scheme_editor_state.h"
#include "zk/shell/desktop_state.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui/texture.h"
#include "zk/ui/ui.h"
#include "zk/ui_testkit/harness.h"

namespace zk::frontend_root {
namespace {

using shell::DesktopState;
using shell::ShellPage;
using ui::Role;

// What the frame asked of the audio, the match host and the multiplayer pages.
struct Calls {
  int audio_pumps = 0;
  std::vector<std::uint8_t> sounds;
  int match_frames = 0;
  int sessions_left = 0;
  // Unlike the counters above, this is an input: a test sets it, and RecordingMultiplayer hands it
  // to the frame as its answer to handles_escape().
  bool multiplayer_handles_escape = false;
};

// Stands in for the frontend's sound: it plays nothing, counts the pumps and keeps the requested
// sounds in order, so a test can read the latest one with back().
class CountingAudio final : public FrontendAudio {
 public:
  explicit CountingAudio(Calls& calls) : calls_(calls) {}
  void pump_frontend_audio(DesktopState&, const ui::UiContext&) override { ++calls_.audio_pumps; }
  void request_frontend_sound(DesktopState&, std::uint8_t sound) override { calls_.sounds.push_back(sound); }

 private:
  // A reference to the rig's record, not a copy. The test reads the same object after the frame
  // has taken ownership of this one.
  Calls& calls_;
};

class CountingMatchHost final : public match_hosting::MatchHost {
 public:
  explicit CountingMatchHost(Calls& calls) : calls_(calls) {}
  // Every frame asks for a second pass, as a layout that changed would.
  void host_match_frame(DesktopState&, ui::Ui& root) override {
    // The count before the increment decides: even asks for another pass, odd does not. Frame one
    // makes calls 0 and 1, frame two calls 2 and 3, so each frame settles after two passes instead
    // of asking for ever.
    if (calls_.match_frames++ % 2 == 0) ui::request_another_pass(root.context());
  }

 private:
  Calls& calls_;
};

// Takes the place of the multiplayer pages: it answers the Escape question from the shared record
// and counts the sessions the frame asks it to leave.
class RecordingMultiplayer final : public MultiplayerPages {
 public:
  explicit RecordingMultiplayer(Calls& calls) : calls_(calls) {}
  [[nodiscard]] bool handles_escape() const override { return calls_.multiplayer_handles_escape; }
  void leave_network_session(DesktopState&) override { ++calls_.sessions_left; }

 private:
  Calls& calls_;
};

// A desktop without game data on the original-style pages, with the root frame installed.
struct Rig {
  Calls calls;
  std::unique_ptr<DesktopState> desktop =
      DesktopState::new_desktop(std::nullopt, shell::DataFolderDiscovery::none());
  // Borrowed: the desktop owns the frame after the constructor. It gives tests access to the
  // frame's own state, such as multiplayer_status() and graphics_notice().
  OriginalRootFrame* root = nullptr;
  // Declared after the desktop, so it is destroyed before the desktop it holds a plain pointer to.
  ui_testkit::UiHarness harness{nullptr, ui::Vec2{1280.0F, 800.0F}};

  // Without arguments the rig uses the folderless desktop above. A desktop passed as built
  // replaces it, which lets a test supply its own app model; a null one leaves the default in
  // place.
  explicit Rig(bool modern = false, std::unique_ptr<DesktopState> built = nullptr) {
    if (built) desktop = std::move(built);
    RootFrameParts parts;
    parts.audio = std::make_unique<CountingAudio>(calls);
    parts.match_host = std::make_unique<CountingMatchHost>(calls);
    parts.multiplayer = std::make_unique<RecordingMultiplayer>(calls);
    auto owned = std::make_unique<OriginalRootFrame>(std::move(parts));
    // The pointer has to be taken here, because the next line moves the ownership away and leaves
    // owned null.
    root = owned.get();
    desktop->set_frontend_root(std::move(owned));
    desktop->set_modern_menu(modern);
    // The harness gets the desktop last, once the root frame and the choice of menu are in place,
    // so no frame runs over a half-arranged desktop.
    harness.set_app(desktop.get());
  }

  void escape() {
    harness.key(ui::Key::Escape);
    harness.frame();
  }
  // Runs frames until one asks the window to close; false when none did.
  [[nodiscard]] bool closes_within(int frames) {
    // Stops at the first close command in any viewport's output, so the number of frames is an
    // upper limit and not a fixed wait; a limit of 0 gives false without running a frame.
    for (int i = 0; i < frames; ++i) {
      const ui::FrameOutput& out = harness.frame();
      for (const auto& [viewport, output] : out.viewport_outputs) {
        for (const ui::PlatformCommand& command : output.commands) {
          if (std::holds_alternative<ui::CommandClose>(command)) return true;
        }
      }
    }
    return false;
  }
  // Looks in the accessibility tree the harness holds, so a state arranged directly by a test
  // needs a frame before this can see it.
  [[nodiscard]] bool shows(Role role, std::string_view name) const {
    return harness.find_node(role, name) != nullptr;
  }
};

// Audio must be pumped once per frame and not once per layout pass. CountingMatchHost forces the
// second pass, so three frames give six match calls but three pumps.
TEST(RootFrame, TwoPassesOfOneFramePumpTheAudioOnce) {
  Rig rig;
  // Writes the page straight into the shell state, without the transitions that would lead to a
  // match.
  shell::testing::arrange_shell(*rig.desktop).page = ShellPage::Match;
  rig.harness.frames(3);
  // Guards the next check: if the frames had not been laid out twice, three pumps would prove
  // nothing about passes.
  EXPECT_EQ(rig.calls.match_frames, 6) << "each frame was laid out twice";
  EXPECT_EQ(rig.calls.audio_pumps, 3);
}

// With no bitmaps imported, the home page still has to offer its ten choices as buttons that can
// be found by name.
TEST(RootFrame, WithoutArtworkHomeIsTheOriginalHomePagesFallback) {
  Rig rig;
  rig.harness.frame();
  for (const std::string_view entry : {"Play", "Multiplayer", "Settings", "Credits", "Help", "Quick 2 Player",
                                       "Quick 1 Player", "Computer vs computer", "Library", "Exit"}) {
    EXPECT_TRUE(rig.shows(Role::Button, entry)) << entry;
  }
  // Home has none of the page frame's navigation buttons.
  EXPECT_FALSE(rig.shows(Role::Button, "Back"));
}

// Changes the desktop's comfort settings between frames and reads back what the frame published,
// once through the UI context and once through the presentation module's flashing choice.
TEST(RootFrame, TheComfortAndFlashingChoicesArePublishedEveryFrame) {
  Rig rig;
  shell::testing::arrange_comfort_display(*rig.desktop).text_scale = 2.5F;
  shell::testing::arrange_comfort_display(*rig.desktop).comfort.reduce_flashing = 1;
  rig.harness.frame();
  const std::optional<presentation::ComfortChoice> published =
      frontend_settings::comfort_choice(rig.harness.context());
  ASSERT_TRUE(published.has_value());
  // A scale of 2.5 would be 250 percent; the expected 200 shows that the published text size is
  // limited.
  EXPECT_EQ(published->text_percent, 200);
  // This choice is read without a context, so it is not tied to this rig. Going from 1 to 0 below
  // shows that the frame publishes it anew rather than only once.
  EXPECT_EQ(presentation::frame_flashing_choice(), 1);
  shell::testing::arrange_comfort_display(*rig.desktop).comfort.reduce_flashing = 0;
  rig.harness.frame();
  EXPECT_EQ(presentation::frame_flashing_choice(), 0);
}

// Home has no page to go back to, so Escape must have no effect there; the second press checks
// that the first did not prepare a leave.
TEST(RootFrame, EscapeOnHomeNeverLeavesIt) {
  Rig rig;
  rig.harness.frame();
  rig.escape();
  rig.escape();
  EXPECT_EQ(rig.desktop->page(), ShellPage::Home);
}

TEST(RootFrame, EscapeElsewhereLeavesThePageThroughTheGuardedLeave) {
  Rig rig;
  rig.harness.frame();
  ASSERT_TRUE(rig.desktop->open_home_destination_page(shell::kHomeLibrary));
  rig.harness.frame();
  EXPECT_TRUE(rig.shows(Role::Button, "Back"));
  rig.escape();
  EXPECT_EQ(rig.desktop->page(), ShellPage::Home);
}

// The scheme editor's dialogs take Escape ahead of the leave: the reserved-name notice keeps it and
// changes nothing, the replace confirmation closes, and without a dialog the press leaves the page.
TEST(RootFrame, EscapeGoesToTheSchemeEditorsDialogsBeforeItLeavesThePage) {
  enum class Dialog : std::uint8_t { None, ReservedNotice, ReplaceConfirmation };
  struct Case {
    Dialog dialog;
    ShellPage after;
  };
  const std::vector<Case> cases{
      {Dialog::ReservedNotice, ShellPage::SetupEditor},
      {Dialog::ReplaceConfirmation, ShellPage::SetupEditor},
      {Dialog::None, ShellPage::Setup},
  };
  for (const Case& c : cases) {
    // Used in the failure messages only: 0 is no dialog, 1 the reserved-name notice, 2 the replace
    // confirmation.
    const int index = static_cast<int>(c.dialog);
    // Each case gets a new desktop, since the previous one has already taken an Escape and may
    // have changed its page.
    Rig rig;
    rig.harness.frame();
    shell::ShellState& shell = shell::testing::arrange_shell(*rig.desktop);
    // The editor is reached by the shell's own transitions, from play page to local setup to
    // editor, so that a leave has a real page to return to: Setup, which the case without a dialog
    // expects.
    ASSERT_TRUE(shell::open_home_destination(shell, shell::kHomePlay));
    ASSERT_TRUE(shell::open_local_hotseat_setup(shell));
    ASSERT_TRUE(shell::open_resource_editor(shell, app::EditorKind::Options));
    rig.harness.frame();
    scheme_editor_storage::SchemeEditorState& scheme = shell::testing::arrange_scheme_editor(*rig.desktop);
    // The value 0 means a notice is up, not that there is none; the last check of the loop expects
    // the same 0 after Escape.
    if (c.dialog == Dialog::ReservedNotice) scheme.reserved_name_notice = 0;
    if (c.dialog == Dialog::ReplaceConfirmation)
      scheme.replace_confirmation = scheme_editor_storage::SchemeSaveRequest{};
    rig.escape();
    EXPECT_EQ(rig.desktop->page(), c.after) << "dialog " << index;
    // Holds for all three cases: the replace confirmation was closed by Escape, and in the other
    // two it was never opened.
    EXPECT_FALSE(scheme.replace_confirmation.has_value()) << "dialog " << index;
    if (c.dialog == Dialog::ReservedNotice) EXPECT_EQ(scheme.reserved_name_notice, 0) << "the notice stays";
  }
}

// Who gets Escape depends on handles_escape(). When it is false, the frame leaves the network
// session, sets the cancelled status and requests a refresh, yet stays on the page. When it is
// true, the frame does none of this, so the count of sessions left stays at 1.
TEST(RootFrame, EscapeOnTheMultiplayerPageWithoutAPendingConnectionLeavesTheSession) {
  Rig rig;
  rig.harness.frame();
  ASSERT_TRUE(rig.desktop->open_home_destination_page(shell::kHomeMultiplayer));
  rig.harness.frame();
  rig.escape();
  EXPECT_EQ(rig.desktop->page(), ShellPage::Multiplayer) << "Escape is the session's, not a leave";
  EXPECT_EQ(rig.calls.sessions_left, 1);
  EXPECT_EQ(rig.root->multiplayer_status(), kConnectionCancelled);
  EXPECT_TRUE(rig.root->multiplayer_refresh_requested());
  // The status was set while Escape was handled; another frame draws it as a label.
  rig.harness.frame();
  EXPECT_TRUE(rig.shows(Role::Label, kConnectionCancelled));

  // A connection step of the page's own keeps Escape for the page.
  rig.calls.multiplayer_handles_escape = true;
  rig.escape();
  EXPECT_EQ(rig.calls.sessions_left, 1);
  EXPECT_EQ(rig.desktop->page(), ShellPage::Multiplayer);
}

// The open confirmation overrides two things: the modern menu gives way to the original page
// underneath, and Escape answers the confirmation instead of leaving the page. The first half
// checks the drawing on Home, the second the key on Settings, where a wrongly routed Escape would
// show as a change of page.
TEST(RootFrame, WithTheExitConfirmationOpenTheMenuIsSkippedAndEscapeIsNotTheFrames) {
  // The modern menu draws its Welcome card on Home without a folder.
  Rig rig(/*modern=*/true);
  rig.harness.frame();
  EXPECT_FALSE(rig.shows(Role::Button, "Quick 2 Player")) << "the menu drew the frame";
  rig.desktop->apply_home_changes({{.kind = frontend_ui::HomeChangeKind::OpenExitConfirmation}});
  rig.harness.frame();
  EXPECT_TRUE(rig.shows(Role::Button, "Quick 2 Player")) << "the home page is drawn under the confirmation";
  // Closes the confirmation again, so that the second half starts without an overlay and opens its
  // own.
  rig.desktop->apply_home_changes({{.kind = frontend_ui::HomeChangeKind::RefuseExit}});

  ASSERT_TRUE(rig.desktop->open_home_destination_page(shell::kHomeSettings));
  rig.desktop->apply_home_changes({{.kind = frontend_ui::HomeChangeKind::OpenExitConfirmation}});
  rig.harness.frame();
  // The page is drawn underneath, disabled, with the confirmation over it.
  EXPECT_TRUE(rig.shows(Role::Label, "Pelmora"));
  EXPECT_TRUE(rig.shows(Role::Label, frontend_ui::kExitQuestion));
  rig.escape();
  EXPECT_EQ(rig.desktop->page(), ShellPage::Settings) << "Escape closed the confirmation, not the page";
  EXPECT_EQ(rig.desktop->page_fields().home.exit.frontend_overlay, frontend_ui::kNoFrontendOverlay);
  // back() on an empty vector is undefined, so the test has to stop here if no sound was
  // requested.
  ASSERT_FALSE(rig.calls.sounds.empty());
  EXPECT_EQ(rig.calls.sounds.back(), frontend_ui::kRefusalSound);
}

// The page frame's Exit shares the confirmation with the home page. Yes closes the window from
// where the user is, so the page is still Library at the end.
TEST(RootFrame, ThePageFramesExitOpensTheConfirmationAndYesClosesTheWindow) {
  Rig rig;
  rig.harness.frame();
  ASSERT_TRUE(rig.desktop->open_home_destination_page(shell::kHomeLibrary));
  rig.harness.frame();
  ASSERT_TRUE(rig.harness.click_node(Role::Button, "Exit"));
  rig.harness.frame();
  EXPECT_EQ(rig.desktop->page_fields().home.exit.frontend_overlay, frontend_ui::kExitConfirmationOverlay);
  EXPECT_TRUE(rig.shows(Role::Label, frontend_ui::kExitQuestion));
  ASSERT_TRUE(rig.harness.click_node(Role::Button, "Yes"));
  EXPECT_TRUE(rig.closes_within(120));
  EXPECT_EQ(rig.desktop->page(), ShellPage::Library);
}

// Clicks one home entry per fresh rig and expects the matching page with an empty status line,
// which is where a refused transition would leave its message.
TEST(RootFrame, TheHomePagesChoicesGoThroughTheShellsTransitions) {
  struct Case {
    std::string_view entry;
    ShellPage page;
  };
  // Without bitmap 248 Play stops at the play page; a quick choice opens the setup with its preset.
  for (const Case& c : {Case{"Play", ShellPage::Play}, Case{"Settings", ShellPage::Settings},
                        Case{"Library", ShellPage::Library}, Case{"Quick 1 Player", ShellPage::Setup}}) {
    Rig rig;
    rig.harness.frame();
    ASSERT_TRUE(rig.harness.click_node(Role::Button, c.entry)) << c.entry;
    EXPECT_EQ(rig.desktop->page(), c.page) << c.entry;
    EXPECT_TRUE(rig.desktop->page_fields().status_line.empty()) << c.entry;
    if (c.page == ShellPage::Setup) {
      ASSERT_FALSE(rig.calls.sounds.empty());
      // The quick choice is accepted, yet the sound it requests is this same constant that closing
      // the exit confirmation uses.
      EXPECT_EQ(rig.calls.sounds.back(), frontend_ui::kRefusalSound);
      EXPECT_EQ(rig.desktop->page_fields().quick_setup_preset, shell::kQuickSetupOnePlayer);
    }
  }
}

// With the original setup page's bitmap imported, Play opens the play page and then the local
// setup in the same frame.
TEST(RootFrame, PlayWithBitmap248OpensTheLocalSetupInTheSameFrame) {
  Rig rig;
  // The texture must be loaded into the context of the harness that draws it, and imported before
  // the first frame. Its 16 black pixels fill the 4 by 4 image; the test depends on the bitmap
  // being present, not on its picture.
  rig.root->import_frontend_bitmap(
      frontend_ui::kLocalSetupBitmapId,
      ui::load_ui_texture(
          rig.harness.context(), "bitmap-248",
          ui::color_image_new({4, 4}, std::vector<ui::Color32>(16, ui::Color32::rgba(0, 0, 0, 255))),
          ui::TextureOptions{}));
  rig.harness.frame();
  ASSERT_TRUE(rig.harness.click_node(Role::Button, "Play"));
  // Checked straight after the click with no further frame, since a stop at ShellPage::Play in
  // between would be the failure.
  EXPECT_EQ(rig.desktop->page(), ShellPage::Setup);
  EXPECT_TRUE(rig.desktop->page_fields().home.play_from_home);
  EXPECT_TRUE(rig.desktop->page_fields().status_line.empty());
}

// A refused transition must leave the page as it was and show the error's display text on the
// status line.
TEST(RootFrame, ARefusedTransitionFromTheHomePageSaysWhyOnTheStatusLine) {
  auto model = std::make_unique<shell::testing::FakeAppModel>();
  // The raw pointer is kept because the model moves into the desktop below; it stays usable as
  // long as the rig's desktop lives.
  shell::testing::FakeAppModel* fake = model.get();
  Rig rig(false, std::make_unique<DesktopState>(std::nullopt, menu::MenuStart{}, std::move(model)));
  rig.harness.frame();
  const app::AppError refusal = app::invalid_transition(app::AppScreen::Home, "home action");
  // Set up after the first frame, immediately before the click, so that the refusal meets the
  // transition the click asks for.
  fake->refuse_next(refusal);
  ASSERT_TRUE(rig.harness.click_node(Role::Button, "Multiplayer"));
  EXPECT_EQ(rig.desktop->page(), ShellPage::Home);
  EXPECT_EQ(rig.desktop->page_fields().status_line, app::display_app_error(refusal));
}

TEST(RootFrame, TheHomePagesExitAsksAndYesClosesTheWindow) {
  Rig rig;
  rig.harness.frame();
  ASSERT_TRUE(rig.harness.click_node(Role::Button, "Exit"));
  rig.harness.frame();
  EXPECT_TRUE(rig.shows(Role::Label, frontend_ui::kExitQuestion));
  ASSERT_TRUE(rig.harness.click_node(Role::Button, "Yes"));
  EXPECT_TRUE(rig.closes_within(120));
  EXPECT_EQ(rig.desktop->page(), ShellPage::Home);
}

// The editor page's Cancel leaves through the desktop's guarded leave, like Back everywhere else.
TEST(RootFrame, CancelOnTheEditorPageLeavesThroughTheDesktop) {
  Rig rig;
  rig.harness.frame();
  shell::ShellState& shell = shell::testing::arrange_shell(*rig.desktop);
  ASSERT_TRUE(shell::open_home_destination(shell, shell::kHomePlay));
  ASSERT_TRUE(shell::open_local_hotseat_setup(shell));
  ASSERT_TRUE(shell::open_resource_editor(shell, app::EditorKind::Teams));
  ASSERT_EQ(rig.desktop->page(), ShellPage::SetupEditor);
  rig.harness.frame();
  ASSERT_TRUE(rig.harness.click_node(Role::Button, "Cancel"));
  EXPECT_EQ(rig.desktop->page(), ShellPage::Setup);
}

// With the backdrop bitmap, the first Escape belongs to the open drop-down: it closes, the page
// stays and the focus returns to the control. Without the bitmap the same press leaves Settings
// for Home. The two rounds differ only in that import.
TEST(RootFrame, EscapeWithADropDownOpenOverTheMenuBackdropClosesOnlyTheDropDown) {
  for (const bool backdrop : {true, false}) {
    const auto desktop = DesktopState::new_desktop(std::nullopt, shell::DataFolderDiscovery::none());
    // A settings page with one drop-down stands for the settings page; its button draws the focus
    // cue, which records it as the open drop-down's anchor.
    auto root = std::make_unique<OriginalRootFrame>(
        RootFrameParts{.settings_stand_in = [selected = std::size_t{0}](DesktopState&, ui::Ui& page) mutable {
          // selected lives in the mutable lambda's capture, so the choice persists from one frame
          // to the next.
          const ui::Response button = ui_testkit::test_drop_down(page, "detail", {"Low", "High"}, selected);
          frontend_controls::paint_focus_cue(page, button, ui::Color32::rgba(0, 0, 0, 255), true);
          return true;
        }});
    ui_testkit::UiHarness harness{nullptr, ui::Vec2{1280.0F, 800.0F}};
    if (backdrop) {
      // Has to come before the frame is moved into the desktop, after which root is null.
      root->import_frontend_bitmap(
          dialog_geometry::kBackdropBitmapId,
          ui::load_ui_texture(
              harness.context(), "bitmap-227",
              ui::color_image_new({4, 4}, std::vector<ui::Color32>(16, ui::Color32::rgba(0, 0, 0, 255))),
              ui::TextureOptions{}));
    }
    desktop->set_frontend_root(std::move(root));
    desktop->set_modern_menu(false);
    harness.set_app(desktop.get());
    ASSERT_TRUE(desktop->open_home_destination_page(shell::kHomeSettings));
    harness.frame();
    const std::optional<ui::WidgetId> opener = harness.find_node_id(Role::ComboBox, "detail");
    ASSERT_TRUE(opener.has_value());
    // Gives the drop-down the focus before it is opened, so that there is a known place for the
    // focus to return to.
    ui::request_focus(harness.context(), *opener);
    harness.frame();
    ASSERT_TRUE(harness.click_node(Role::ComboBox, "detail"));
    harness.frame();
    // Without an open popup the Escape below would test an ordinary leave, and the check that the
    // popup is closed would pass for nothing.
    ASSERT_TRUE(ui::is_popup_open(harness.context()));
    harness.key(ui::Key::Escape);
    harness.frame();
    if (backdrop) {
      EXPECT_FALSE(ui::is_popup_open(harness.context()));
      EXPECT_EQ(desktop->page(), ShellPage::Settings) << "only the drop-down closed";
      EXPECT_EQ(ui::focused_widget(harness.context()), opener) << "the focus is back on its control";
    } else {
      // Without the backdrop there is no original-style page: Escape leaves it.
      EXPECT_EQ(desktop->page(), ShellPage::Home);
    }
  }
}

// On a match page the host draws alone: the page frame's label, seen over Settings in the exit
// confirmation test, must be missing, while audio is still pumped.
TEST(RootFrame, TheMatchPagesAreTheMatchHostsAlone) {
  Rig rig;
  shell::testing::arrange_shell(*rig.desktop).page = ShellPage::Match;
  rig.harness.frame();
  // At least one, because the counting host asks for a second pass and the number of passes is not
  // the subject here.
  EXPECT_GE(rig.calls.match_frames, 1);
  EXPECT_FALSE(rig.shows(Role::Label, "Pelmora"));
  EXPECT_EQ(rig.calls.audio_pumps, 1);
}

// Calls the desktop's handler directly instead of losing a real device. One frame later the root
// frame holds the notice, and a further frame is run before it is looked for as a label on the
// page.
TEST(RootFrame, ALostGraphicsDeviceLeavesItsNoticeAtTheTopOfThePageFrame) {
  Rig rig;
  ASSERT_TRUE(rig.desktop->open_home_destination_page(shell::kHomeLibrary));
  rig.desktop->device_lost_handler(rig.harness.context());
  rig.harness.frame();
  EXPECT_EQ(rig.root->graphics_notice(), kGraphicsNotice);
  rig.harness.frame();
  EXPECT_TRUE(rig.shows(Role::Label, kGraphicsNotice));
}

}  // namespace
}  // namespace zk::frontend_root
