// The desktop's answer to the runner's input call: the fullscreen key, the keys held since a
// demonstration ended, the preview key capture of the settings page, and the running match, which
// receives the frame's input only on the Match page. The desktop is driven whole, as the native
// window drives it, through the UI test kit.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "shell_arrangement.h"
#include "zk/match_normal/match_menu_record.h"
#include "zk/preferences/comfort_record.h"
#include "zk/preferences/menu_record.h"
#include "zk/presentation/match_frame.h"
#include "zk/runtime/match_runtime.h"
#include "zk/settings_file/record_storage.h"
#include "zk/shell/desktop_state.h"
#include "zk/shell/page_dispatch.h"
#include "zk/shell/shell_pages.h"
#include "zk/testkit/game_folder.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui/ui.h"
#include "zk/ui_testkit/harness.h"

namespace zk::shell {
namespace {

using ui::InputEvent;
using ui::Key;

// The settings page as far as the capture needs it: the button that starts a capture for step
// left, and a record of the events the page saw.
class CaptureSettingsPage final : public ShellPageServices {
 public:
  // The list is replaced on each draw, so after a frame it holds the input of that frame alone.
  // The button's id is stored on each draw as well, and tests can use it once one frame has run.
  void settings_page(DesktopState& /*desktop*/, ui::Ui& ui) override {
    seen = ui::with_input(ui.context(), [](const ui::InputState& input) { return input.events; });
    button_id = ui_testkit::test_button(ui, "Step left").id;
  }
  std::vector<InputEvent> seen;
  ui::WidgetId button_id{};
};

// The desktop is declared before the harness, so it is destroyed after it and the plain app
// pointer given to the harness stays valid for the harness's whole life.
struct CaptureRig {
  std::unique_ptr<DesktopState> desktop =
      DesktopState::new_desktop(std::nullopt, DataFolderDiscovery::none());
  // Not owned: the desktop takes over the page object in the constructor, and this pointer is good
  // for as long as the desktop keeps those services.
  CaptureSettingsPage* page = nullptr;
  ui_testkit::UiHarness harness{nullptr, ui::Vec2{1280.0F, 800.0F}};

  CaptureRig() {
    auto services = std::make_unique<CaptureSettingsPage>();
    // The address must be taken before the move below, which leaves the unique_ptr empty.
    page = services.get();
    desktop->set_page_services(std::move(services));
    desktop->set_modern_menu(false);
    shell::testing::arrange_shell(*desktop).page = ShellPage::Settings;
    harness.set_app(desktop.get());
    // This frame draws the page and so fills in button_id, which the focus request needs. The
    // frame after the request lets the focus take effect before a test starts a capture, since a
    // capture ends when the focus changes.
    harness.frame();
    ui::request_focus(harness.context(), page->button_id);
    harness.frame();
  }

  // Starts the capture first and then queues the whole list for one frame, so two presses in the
  // list count as two keys of the same frame. With an empty list the capture sees a single frame
  // without input.
  void capture(std::uint8_t target, const std::vector<InputEvent>& events) {
    desktop->start_preview_key_capture(target, page->button_id);
    for (const InputEvent& event : events) harness.push(event);
    harness.frame();
  }
};

// A table of outcomes for one frame of input. A refused capture must leave both pending keys as
// they were, and an accepted one must change the key of its own side and leave the other.
TEST(PreviewKeyCapture, EachEndingHasItsOwnSentence) {
  const ui::Modifiers shift{.shift = true};
  struct Case {
    const char* what;
    std::uint8_t target;
    std::vector<InputEvent> events;
    std::string_view status;
    // The pending pair expected after the capture. It starts as A for left and D for right, which
    // is why the refused cases all expect A and D.
    Key left;
    Key right;
  };
  // For example, D offered for the left equals the pending right key, so the status is
  // kCaptureSameKeys and the pair stays A and D. Q offered for the left clashes with neither, so
  // the pair becomes Q and D.
  const std::vector<Case> cases{
      {"Shift+A",
       kCaptureStepLeft,
       {InputEvent::key_event(Key::A, true, shift)},
       kCaptureOneKey,
       Key::A,
       Key::D},
      {"two keys",
       kCaptureStepLeft,
       {InputEvent::key_event(Key::Q, true), InputEvent::key_event(Key::W, true)},
       kCaptureOneKey,
       Key::A,
       Key::D},
      {"Tab",
       kCaptureStepRight,
       {InputEvent::key_event(Key::Tab, true)},
       kCaptureReservedKey,
       Key::A,
       Key::D},
      {"the right key for the left",
       kCaptureStepLeft,
       {InputEvent::key_event(Key::D, true)},
       kCaptureSameKeys,
       Key::A,
       Key::D},
      {"Q for the left",
       kCaptureStepLeft,
       {InputEvent::key_event(Key::Q, true)},
       kCaptureKeySelected,
       Key::Q,
       Key::D},
      {"F5 for the right",
       kCaptureStepRight,
       {InputEvent::key_event(Key::F5, true)},
       kCaptureKeySelected,
       Key::A,
       Key::F5},
  };
  for (const Case& c : cases) {
    // A new rig for each case brings back the pair A and D; with a shared one, an accepted key
    // such as Q would carry over into the next case.
    CaptureRig rig;
    rig.capture(c.target, c.events);
    EXPECT_EQ(rig.desktop->preview_keys_status(), c.status) << c.what;
    // Refusals end the capture just as a selection does: the target goes back to kCaptureNone, and
    // another attempt needs a new start.
    EXPECT_EQ(rig.desktop->preview_key_capture().target, kCaptureNone) << c.what;
    EXPECT_EQ(rig.desktop->preview_key_capture().pending_left, c.left) << c.what;
    EXPECT_EQ(rig.desktop->preview_key_capture().pending_right, c.right) << c.what;
  }
}

TEST(PreviewKeyCapture, WaitsForAKeyAndEndsWhenTheFocusGoes) {
  CaptureRig rig;
  // No events, so the one frame that runs gives the capture nothing to decide on and its target
  // must still be step left.
  rig.capture(kCaptureStepLeft, {});
  EXPECT_EQ(rig.desktop->preview_key_capture().target, kCaptureStepLeft);
  // Waiting leaves the start-up status as it was: this run has no user folder to load keys from.
  EXPECT_EQ(rig.desktop->preview_keys_status(),
            "Preview keys not loaded: No absolute user application-data directory is available. Current keys "
            "retained.");
  // Switching to another application.
  rig.harness.push(InputEvent::window_focus(false));
  // The focus event is handled within this frame: the target is cleared and the status replaced,
  // with no key pressed.
  rig.harness.frame();
  EXPECT_EQ(rig.desktop->preview_key_capture().target, kCaptureNone);
  EXPECT_EQ(rig.desktop->preview_keys_status(), "Key capture canceled because focus changed.");
}

TEST(PreviewKeyCapture, TheTakenKeyPressAndItsTextNeverReachThePage) {
  CaptureRig rig;
  // All four events arrive in the capturing frame. The text, paste and input-method events do not
  // count as further keys, so K is still accepted as a single key.
  rig.capture(kCaptureStepLeft,
              {InputEvent::key_event(Key::K, true), InputEvent::text_event("k"),
               InputEvent::paste_event("pasted"), InputEvent::ime_event(ui::ImeKind::Start)});
  EXPECT_EQ(rig.desktop->preview_keys_status(), kCaptureKeySelected);
  // The page's list comes from the capturing frame, the last one drawn. The loop rules out
  // presses, text, paste and input-method events, and lets other kinds of event pass.
  for (const InputEvent& event : rig.page->seen) {
    EXPECT_FALSE(event.kind == ui::EventKind::Key && event.pressed) << "a press reached the page";
    EXPECT_NE(event.kind, ui::EventKind::Text);
    EXPECT_NE(event.kind, ui::EventKind::Paste);
    EXPECT_NE(event.kind, ui::EventKind::Ime);
  }
  // Its release still reaches the pages.
  rig.harness.push(InputEvent::key_event(Key::K, false));
  rig.harness.frame();
  // The capture is over, so the release goes through unfiltered. The count is exactly one because
  // the page replaces its list each frame, and it must be checked before the element is read.
  ASSERT_EQ(rig.page->seen.size(), 1U);
  EXPECT_FALSE(rig.page->seen[0].pressed);
}

// The fullscreen commands the desktop asked for in the harness's last frame.
std::vector<bool> fullscreen_commands(const ui::FrameOutput& output) {
  // Gathers the requested states from all viewports in command order. The length tells how often a
  // change was asked for, so an empty list means no request and {true} means exactly one, to turn
  // fullscreen on.
  std::vector<bool> on;
  for (const auto& [viewport, out] : output.viewport_outputs) {
    for (const ui::PlatformCommand& command : out.commands) {
      if (const auto* set = std::get_if<ui::CommandSetFullscreen>(&command)) on.push_back(set->on);
    }
  }
  return on;
}

// One real press followed by repeats must give a single change. If repeats counted, the three
// events of the first frame would switch on, off and on again and yield three commands.
TEST(DesktopInput, AltEnterHeldDownTogglesFullscreenOnce) {
  const auto desktop = DesktopState::new_desktop(std::nullopt, DataFolderDiscovery::none());
  ui_testkit::UiHarness harness(nullptr, ui::Vec2{1280.0F, 800.0F});
  harness.set_app(desktop.get());
  const ui::Modifiers alt{.alt = true};
  harness.push(InputEvent::key_event(Key::Enter, true, alt));
  // The last argument marks the event as a repeat of a key that is already down.
  harness.push(InputEvent::key_event(Key::Enter, true, alt, true));
  harness.push(InputEvent::key_event(Key::Enter, true, alt, true));
  EXPECT_EQ(fullscreen_commands(harness.frame()), std::vector<bool>{true});
  EXPECT_TRUE(desktop->fullscreen());
  // Only repeats: nothing more.
  harness.push(InputEvent::key_event(Key::Enter, true, alt, true));
  EXPECT_TRUE(fullscreen_commands(harness.frame()).empty());
  // Ctrl+Alt+Enter is not the fullscreen key.
  harness.push(InputEvent::key_event(Key::Enter, true, ui::Modifiers{.alt = true, .ctrl = true}));
  EXPECT_TRUE(fullscreen_commands(harness.frame()).empty());
  // A press that is not a repeat toggles again, even though no release was sent in between. The
  // state was on, so the command now asks for off.
  harness.push(InputEvent::key_event(Key::Enter, true, alt));
  EXPECT_EQ(fullscreen_commands(harness.frame()), std::vector<bool>{false});
}

TEST(DesktopInput, TheFullscreenKeySavesTheMenuPreferences) {
  testkit::GameFolder user;
  const auto storage = settings_file::open_record_storage(user.root(), settings_file::kMenuRecord);
  ASSERT_TRUE(storage.has_value());
  // A stored record that chose the original-style pages and a fullscreen window.
  preferences::MenuPreferences stored;
  // Both flags are set so that the key should change one and keep the other. If the save wrote
  // defaults instead of the loaded record, the classic check at the end would fail.
  stored.classic = true;
  stored.fullscreen = true;
  ASSERT_TRUE(
      settings_file::write_settings_atomically(*storage, *preferences::encode_menu_preferences(stored)));
  const auto desktop = DesktopState::new_desktop(std::nullopt, DataFolderDiscovery::none());
  // The record is applied during this call: fullscreen() is already true before a frame has been
  // drawn, while the command to the window follows with the first frame.
  desktop->open_menu_record(*storage);
  EXPECT_TRUE(desktop->fullscreen());
  ui_testkit::UiHarness harness(nullptr, ui::Vec2{1280.0F, 800.0F});
  harness.set_app(desktop.get());
  // The first frame asks the window to go fullscreen again and shows the original-style Home.
  EXPECT_EQ(fullscreen_commands(harness.frame()), std::vector<bool>{true});
  EXPECT_NE(harness.find_node(ui::Role::Button, "Exit"), nullptr);
  harness.push(InputEvent::key_event(Key::Enter, true, ui::Modifiers{.alt = true}));
  EXPECT_EQ(fullscreen_commands(harness.frame()), std::vector<bool>{false});
  // Read back from storage, not asked of the desktop, so this shows that the save was finished by
  // the end of the frame that handled the key.
  const auto reread = preferences::read_menu_record(*storage);
  // Two layers are checked, the read itself and the record inside it, because the double
  // dereferences below need both.
  ASSERT_TRUE(reread.has_value() && reread->has_value());
  EXPECT_FALSE((*reread)->fullscreen);
  EXPECT_TRUE((*reread)->classic);
  EXPECT_EQ(desktop->menu_preferences_status(), "");
}

TEST(DesktopInput, TheComfortRecordSlowsTheMenuAndRaisesItsContrast) {
  testkit::GameFolder user;
  const auto storage = settings_file::open_record_storage(user.root(), settings_file::kComfortRecord);
  ASSERT_TRUE(storage.has_value());
  // Starts from the defaults and changes two values, so the rest of the record stays at its usual
  // settings when it is encoded.
  presentation::ComfortChoice stored = preferences::default_comfort_choice();
  stored.reduced_motion = 1;
  stored.high_contrast = 1;
  ASSERT_TRUE(
      settings_file::write_settings_atomically(*storage, *preferences::encode_comfort_preferences(stored)));
  const auto desktop = DesktopState::new_desktop(std::nullopt, DataFolderDiscovery::none());
  ui_testkit::UiHarness harness(nullptr, ui::Vec2{1280.0F, 800.0F});
  harness.set_app(desktop.get());
  harness.frame();
  // The baseline before the records are opened. Without it, a menu that always had both flags set
  // would pass the checks at the end.
  EXPECT_FALSE(desktop->menu().reduced_motion);
  EXPECT_FALSE(desktop->menu().high_contrast);
  // Nothing was written to the display record here; the comfort record carries the stored choice.
  // The menu's flags are read after one more frame.
  desktop->open_display_and_comfort_records(
      settings_file::open_record_storage(user.root(), settings_file::kDisplayRecord), *storage);
  harness.frame();
  EXPECT_TRUE(desktop->menu().reduced_motion);
  EXPECT_TRUE(desktop->menu().high_contrast);
}

// Records what the pages of the Settings page saw, without a capture.
class RecordingSettingsPage final : public ShellPageServices {
 public:
  void settings_page(DesktopState& /*desktop*/, ui::Ui& ui) override {
    const auto events =
        ui::with_input(ui.context(), [](const ui::InputState& input) { return input.events; });
    // Events are appended and never cleared, unlike in CaptureSettingsPage, so the sizes that
    // tests compare are running totals over all frames.
    seen.insert(seen.end(), events.begin(), events.end());
  }
  std::vector<InputEvent> seen;
};

TEST(DesktopInput, AKeyHeldSinceADemonstrationEndedIsTakenUntilItsRelease) {
  const auto desktop = DesktopState::new_desktop(std::nullopt, DataFolderDiscovery::none());
  auto services = std::make_unique<RecordingSettingsPage>();
  RecordingSettingsPage* page = services.get();
  desktop->set_page_services(std::move(services));
  desktop->set_modern_menu(false);
  shell::testing::arrange_shell(*desktop).page = ShellPage::Settings;
  ui_testkit::UiHarness harness(nullptr, ui::Vec2{1280.0F, 800.0F});
  harness.set_app(desktop.get());
  desktop->swallow_key(Key::Space);
  // Swallowing the same key twice must leave one entry, so that a single release is enough to free
  // it.
  desktop->swallow_key(Key::Space);
  EXPECT_EQ(desktop->swallowed_keys(), std::vector<Key>{Key::Space});
  // Three events in one frame: the repeat is taken, the release is taken too and ends the hold,
  // and B passes. Just B is recorded, and the list of swallowed keys is empty afterwards.
  harness.push(InputEvent::key_event(Key::Space, true, {}, true));
  harness.push(InputEvent::key_event(Key::Space, false));
  harness.push(InputEvent::key_event(Key::B, true));
  harness.frame();
  ASSERT_EQ(page->seen.size(), 1U);
  EXPECT_EQ(page->seen[0].key, Key::B);
  EXPECT_TRUE(desktop->swallowed_keys().empty());
  // Space was released above, so this press is an ordinary one and raises the running total from 1
  // to 2.
  harness.push(InputEvent::key_event(Key::Space, true));
  harness.frame();
  EXPECT_EQ(page->seen.size(), 2U);
}

// The front end's root with a demonstration that a test starts; the pages are drawn as they are.
class DemonstrationRoot final : public FrontendRoot {
 public:
  void frontend_root_frame(DesktopState& desktop, ui::Ui& root) override {
    draw_shell_page(desktop, false, root);
  }
  void clear_demonstration_idle_clock() override { ++idle_clears; }
  [[nodiscard]] bool demonstration_running() const override { return running; }
  // Clears the flag that demonstration_running() reports, so the frames that follow are handled as
  // ordinary ones. The counter shows whether the desktop ended the demonstration more than once.
  void end_demonstration(DesktopState& /*desktop*/, const ui::UiContext& /*context*/) override {
    running = false;
    ++endings;
  }
  bool running = false;
  int idle_clears = 0;
  int endings = 0;
};

TEST(DesktopInput, AKeyThatEndsADemonstrationNeverReachesThePages) {
  const auto desktop = DesktopState::new_desktop(std::nullopt, DataFolderDiscovery::none());
  auto services = std::make_unique<RecordingSettingsPage>();
  RecordingSettingsPage* page = services.get();
  desktop->set_page_services(std::move(services));
  auto owned = std::make_unique<DemonstrationRoot>();
  // Kept before ownership moves to the desktop, so that the test can start a demonstration and
  // read the counters.
  DemonstrationRoot* root = owned.get();
  desktop->set_frontend_root(std::move(owned));
  desktop->set_modern_menu(false);
  shell::testing::arrange_shell(*desktop).page = ShellPage::Settings;
  ui_testkit::UiHarness harness(nullptr, ui::Vec2{1280.0F, 800.0F});
  harness.set_app(desktop.get());
  // Frames without input leave the idle clock running.
  harness.frames(2);
  EXPECT_EQ(root->idle_clears, 0);
  harness.push(InputEvent::key_event(Key::B, true));
  harness.push(InputEvent::key_event(Key::B, false));
  harness.frame();
  // The press and the release came in the same frame, and the idle clock is cleared once for the
  // frame, not once per event. Both events still reach the page.
  EXPECT_EQ(root->idle_clears, 1);
  EXPECT_EQ(page->seen.size(), 2U);

  root->running = true;
  harness.push(InputEvent::key_event(Key::Space, true));
  harness.push(InputEvent::text_event(" "));
  harness.frame();
  EXPECT_EQ(root->endings, 1);
  // The test never calls swallow_key here: the desktop itself holds back the key that ended the
  // demonstration. The text event of the same frame is kept from the page as well, so the total
  // stays at 2.
  EXPECT_EQ(desktop->swallowed_keys(), std::vector<Key>{Key::Space});
  EXPECT_EQ(page->seen.size(), 2U) << "the frame that ended the demonstration reached the page";
  // Its repeats and its release stay out too; then the key is the pages' again.
  harness.push(InputEvent::key_event(Key::Space, true, {}, true));
  harness.push(InputEvent::key_event(Key::Space, false));
  harness.frame();
  EXPECT_EQ(page->seen.size(), 2U);
  EXPECT_TRUE(desktop->swallowed_keys().empty());
  harness.push(InputEvent::key_event(Key::Space, true));
  harness.frame();
  EXPECT_EQ(page->seen.size(), 3U);
}

// A running match that counts the desktop's calls.
class CountingRuntime final : public runtime::MatchRuntime {
 public:
  void frame_hook() override { ++hooks; }
  // Keeps each reported value in order, so a test can check both what the desktop reported and how
  // many times.
  void set_input_active(bool active) override { activity.push_back(active); }
  int hooks = 0;
  std::vector<bool> activity;
};

TEST(DesktopInput, TheMatchTakesTheFrameOnlyOnTheMatchPageAndWhileItsInputIsOpen) {
  const auto desktop = DesktopState::new_desktop(std::nullopt, DataFolderDiscovery::none());
  auto owned = std::make_unique<CountingRuntime>();
  CountingRuntime* runtime = owned.get();
  // The desktop now owns the runtime. The number 7 identifies this match, and the same number is
  // used below to mark its in-match menu as open.
  desktop->begin_match(std::move(owned), 7);
  // Replacing the engine is refused with a fixed message while a match is held; the same call
  // succeeds at the end of the test, after end_match().
  EXPECT_EQ(desktop->reset_match_engine(), std::unexpected(std::string(kReplaceEngineRefusal)));
  ui_testkit::UiHarness harness(nullptr, ui::Vec2{1280.0F, 800.0F});
  harness.set_app(desktop.get());
  harness.frame();
  EXPECT_EQ(runtime->hooks, 0) << "off the Match page without an action replay";
  shell::testing::arrange_shell(*desktop).page = ShellPage::Match;
  harness.frame();
  EXPECT_EQ(runtime->hooks, 1);
  EXPECT_EQ(runtime->activity, std::vector<bool>{true});
  desktop->set_match_input_suspended(true);
  harness.frame();
  // The count stays at 1 although the Match page is still showing, so suspending the input is
  // enough to keep the frame from the match.
  EXPECT_EQ(runtime->hooks, 1);
  desktop->set_match_input_suspended(false);
  // The in-match menu's record says it is open for this match.
  match_normal::set_match_menu_open(harness.context(), 7, true);
  harness.frame();
  EXPECT_EQ(runtime->hooks, 1) << "the in-match menu holds the input";
  EXPECT_TRUE(desktop->match_menu_open());
  // The activity list has grown to two entries while the hook count is still 1, so an activity
  // report does not depend on the hook being run.
  EXPECT_EQ(runtime->activity, (std::vector<bool>{true, true}));
  // The runtime belongs to the desktop, so the plain pointer must not be used after this call; all
  // checks on it come before.
  desktop->end_match();
  EXPECT_TRUE(desktop->reset_match_engine().has_value());
}

}  // namespace
}  // namespace zk::shell

namespace zk::shell {
namespace {

TEST(DeviceLost, TheFirstLossSetsTheFlagOnceAndSaysSoOnStandardError) {
  const auto desktop = DesktopState::new_desktop(std::nullopt, DataFolderDiscovery::none());
  ui_testkit::UiHarness harness{nullptr, ui::Vec2{1280.0F, 800.0F}};
  // Nothing has been lost yet, so there is no flag to take.
  EXPECT_FALSE(desktop->take_graphics_device_lost());
  ::testing::internal::CaptureStderr();
  // Called twice before anything takes the flag. The captured text must equal one message and one
  // newline, so a second report would fail the comparison.
  desktop->device_lost_handler(harness.context());
  desktop->device_lost_handler(harness.context());
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), std::string(kGraphicsDeviceLost) + "\n");
  // The root takes the flag once; a second loss of the same run is not reported again.
  EXPECT_TRUE(desktop->take_graphics_device_lost());
  EXPECT_FALSE(desktop->take_graphics_device_lost());
  // The running match's flag is its own: the root taking its flag leaves it for the match drive.
  EXPECT_TRUE(desktop->device_reset_pending());
  // Taking this flag clears it, as the check below shows. It was still set after the root's flag
  // had been taken, so the two are stored separately and each has its own reader.
  EXPECT_TRUE(desktop->take_device_reset());
  EXPECT_FALSE(desktop->device_reset_pending());
}

}  // namespace
}  // namespace zk::shell
