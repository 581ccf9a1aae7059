// The acceptance walk of a new user's first hour, once per front end, headless through the UI test
// kit over the program's desktop with the root frame installed as the program installs it, on a game
// folder of the three required files and a team file of three teams (no missions, no earlier-game
// artwork) and a user folder of the test's own. From the title the walk visits every card of the
// home page and every tab of the pages they open, and on each page presses every enabled button,
// turning the wheel to those below the fold as a user would: each press must change something a
// user can tell (the page, the state the accessibility tree shows, or a sentence; a dialog it asks
// for is answered as this desktop answers, that none can open), and no page may be the shell's bare
// page (the page frame with nothing in it) unless the press asked to leave. Every card is left once by Escape
// and once by the on-screen back control, and both lead to the home page. After the walk no background job
// may still be running once its workers have had 10 s to end.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <expected>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "team_library_file.h"
#include "desktop_walk.h"
#include "loopback_lobby.h"
#include "zk/frontend_root/frontend_root.h"
#include "zk/frontend_ui/page_frame.h"
#include "zk/menu/menu_root.h"
#include "zk/menu_missions/missions_page.h"
#include "zk/menu_settings/settings_page.h"
#include "zk/menu_settings_pages/settings_rows.h"
#include "zk/shell/desktop_state.h"
#include "zk/shell/shell_state.h"
#include "zk/testkit/game_folder.h"
#include "zk/testkit/team_writer.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/geometry.h"
#include "zk/ui/input.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_id.h"
#include "zk/ui_testkit/harness.h"
#include "zk/workshop/workshop_cards.h"

namespace zk::frontend_root::every_card_walk {
namespace {

using menu::MenuScreen;
using shell::ShellPage;
using ui::Key;
using ui::Role;

constexpr float kWidth = 1280.0F;
constexpr float kHeight = 800.0F;
// Frames for a card or a screen to slide into place and take the pointer.
constexpr int kSettleFrames = 16;
// Frames a page's fingerprint stays the same before it counts as settled.
constexpr int kStillFrames = 3;
// The menu time of one frame: a slow display's, so that a slide ends in few frames.
constexpr double kFrameSeconds = 0.05;
// More frames than a notice shows for.
constexpr int kNoticeFrames = 60;
// Steps of Escape or back that reach the home page from the deepest page of the walk.
constexpr int kWayHomeSteps = 8;
// One notch of the wheel, in points, and the most notches a page's scroll area needs to show its
// last control.
constexpr float kWheelStep = 40.0F;
constexpr int kWheelNotches = 80;
constexpr float kMostNotchesAtOnce = 8.0F;

// Presses that may rightly change nothing on this folder, with why: a clear button of a binding
// that is already unbound; the artwork retry and the game data's checks, which find the same folder
// and the same missing artwork again and say the same sentence; the sound output retry, which finds
// no device again in a test; the team form's Cancel, which takes the selected team again and so
// drops no edit when there is none; and a tier's one unlocked mission, which is already the chosen
// one. On the original-style settings page: the sound device and controller retries, which find no
// device again; pausing, resuming and stopping the sound, which without an open output have no
// voice to act on and only set the pause flag; cancelling audio changes when the draft is the
// applied settings; moving up the first track; and checking every track when every track is
// checked. On the Online page: the game browser's "Try again", whose lobby service is unreachable
// again, and its "Refresh", whose search of the local network finds no game again.
struct QuietPress {
  std::string_view page;  // empty: on every page
  std::string_view name;
  bool prefix;
};
constexpr std::array<QuietPress, 17> kQuietPresses{{
    {"", "Clear ", true},
    {"", "Retry original menu artwork", false},
    {"Settings Game data", "Check now", false},
    {"Settings Game data", "Look again", false},
    {"Settings Game data", "Import again", false},
    {"Settings Audio", "Retry sound output", false},
    {"Teams", "Cancel", false},
    {"Settings", "Retry audio device", false},
    {"Settings", "Retry controller input", false},
    {"Settings", "Pause audio", false},
    {"Settings", "Resume audio", false},
    {"Settings", "Stop all audio", false},
    {"Settings", "Cancel audio changes", false},
    {"Settings", "Move up", false},
    {"Settings", "Check all", false},
    // The walk's lobby service cannot be reached: asked again, it fails again and the game browser
    // shows the same card.
    {"Online", "Try again", false},
    // The local network's search starts afresh and finds no game again.
    {"Online", "Refresh", false},
}};

bool listed(std::span<const QuietPress> table, std::string_view page, std::string_view name) {
  return std::ranges::any_of(table, [&](const QuietPress& quiet) {
    return page.starts_with(quiet.page) && (quiet.prefix ? name.starts_with(quiet.name) : name == quiet.name);
  });
}

bool may_stay_quiet(std::string_view page, std::string_view name) {
  if (name.starts_with("Mission ") && !name.ends_with(", locked")) return true;
  return listed(kQuietPresses, page, name);
}

// One page of the walk: how to open it from the home page, and its name in a failure's message.
struct WalkPage {
  std::string name;
  std::function<void()> open;
  // The multiplayer page keeps Escape for the network session it would cancel: there Escape says
  // so and stays, and only the back control leaves.
  bool escape_leaves = true;
};

class EveryCardWalk : public ::testing::Test {
 protected:
  void SetUp() override {
    ::unsetenv(std::string(shell::kFirstPageVariable).c_str());
    game_.add_required_files();
    game_.add_file("Teams/ZKTEAM.st1", testing::teams_pool_file({"Red Rockets", "Blue Moons", "Green Giants"}));
    shell::DataFolderDiscovery discovery = shell::DataFolderDiscovery::none();
    discovery.user_folder = user_.root();
    desktop_ = shell::DesktopState::new_desktop(game_.root(), discovery);
    install_frontend_root(*desktop_);
    // The Online page's presses reach nothing beyond this machine and hear nothing but the walk's
    // own port: its servers are a loopback port where nothing listens and its local network is
    // searched on a port it holds.
    multiplayer::keep_on_loopback(desktop_->own_multiplayer_state(), quiet_);
    harness_.set_app(desktop_.get());
    steps_.emplace(harness_, *desktop_, [this] {
      // The menu's clock moves on as a person's frames would, so that notices and cards that wait
      // for time end.
      harness_.advance_time(kFrameSeconds);
      const ui::FrameOutput& output = harness_.frame();
      ++frames_run_;
      // The window of this desktop has no file or folder dialog: one asked for is answered so.
      for (const auto& [viewport, out] : output.viewport_outputs)
        for (const ui::PlatformCommand& command : out.commands)
          if (std::holds_alternative<ui::CommandPickFile>(command) ||
              std::holds_alternative<ui::CommandPickFolder>(command))
            dialog_asked_ = true;
    });
    ASSERT_TRUE(steps_->until_jobs_done()) << "the game folder's inspection";
    ASSERT_NE(desktop_->asset_store(), nullptr) << desktop_->data_status();
  }
  void TearDown() override {
    harness_.set_app(nullptr);
    desktop_->end_match();
  }

  [[nodiscard]] MenuScreen top() const { return menu::menu_top(desktop_->menu()); }
  // Frames until the page is still, at most kSettleFrames: no data job runs, and the last frame
  // asked for no redraw within a frame's time (no transition, fade or pulse under way) or, on the
  // modern pages, whose island scene is redrawn on every frame, what the page shows has stayed the
  // same for kStillFrames frames.
  void settle() {
    std::string last;
    int same = 0;
    for (int frame = 0; frame < kSettleFrames; ++frame) {
      steps_->frames(1);
      if (!desktop_->data().slot.empty()) continue;
      if (frame > 0 && still()) break;
      std::string now = fingerprint();
      same = now == last ? same + 1 : 0;
      if (same >= kStillFrames) {
        settled_fingerprint_ = std::move(now);
        settled_fingerprint_frame_ = frames_run_;
        break;
      }
      last = std::move(now);
    }
    // A data job that still runs after the frames is waited for until it answers.
    if (desktop_->data_job_running())
      EXPECT_TRUE(steps_->until_jobs_done()) << where_ << ": a data job did not answer";
  }
  [[nodiscard]] bool still() const {
    constexpr ui::RepaintDelay kOneFrame{0, static_cast<std::uint32_t>(kFrameSeconds * 1e9)};
    return std::ranges::all_of(harness_.output().viewport_outputs, [&](const auto& viewport) {
      return viewport.second.repaint_delay > kOneFrame;
    });
  }

  // From the title to the hub: the title's key, then the controls choice's first card.
  void open_hub() {
    for (int i = 0; i < 4 && top() != MenuScreen::Home; ++i) steps_->key(Key::Enter);
    ASSERT_EQ(top(), MenuScreen::Home);
    ASSERT_EQ(desktop_->page(), ShellPage::Home);
    settle();
  }

  // Whether the page is the shell's page frame with nothing in it: only its heading, its subtitle
  // and its navigation buttons.
  [[nodiscard]] bool bare_page() const {
    bool heading = false;
    for (const auto& [id, node] : harness_.tree().nodes) {
      const std::string name = ui_testkit::node_name(node);
      if (name == frontend_ui::kPageFrameHeading) {
        heading = true;
        continue;
      }
      if (name.empty() || name == frontend_ui::kPageFrameSubtitle || name == frontend_ui::kBackText ||
          name == frontend_ui::kCancelText || name == frontend_ui::kBackToSetupText ||
          name == frontend_ui::kExitText)
        continue;
      return false;
    }
    return heading;
  }

  // What a user can tell of the desktop: the page and the menu's screen, the sentences it shows,
  // and every node of the tree with its name, value, description and state (not where it lies, nor
  // which one has the focus). The nodes' lines come in the order of their widget ids (a line's text
  // breaks a tie), whatever order the frame listed them in, so that two frames that show the same
  // read the same.
  [[nodiscard]] std::string fingerprint() const {
    std::string out = "page " + std::to_string(static_cast<int>(desktop_->page())) + " screen " +
                      std::to_string(static_cast<int>(top())) + '\n';
    out += "notice " + desktop_->menu().ui.notice.title + " / " + desktop_->menu().ui.notice.message + '\n';
    out += "status " + desktop_->data_status() + '\n';
    out += "match " + std::to_string(desktop_->match_runtime() != nullptr) + '\n';
    out += "picker " + std::to_string(desktop_->folder_picker_open()) + '\n';
    const auto& nodes = harness_.tree().nodes;
    std::vector<std::string> lines;
    lines.reserve(nodes.size());
    for (const auto& [id, node] : nodes) {
      // The widget's id with its text, so that rows that trade places (a list put in another order)
      // read differently although the same texts remain.
      std::string line = std::to_string(static_cast<int>(node.role));
      line += ' ';
      line += ui_testkit::node_name(node);
      line += " #";
      line += std::to_string(id.value);
      if (node.value) {
        line += " =";
        line += *node.value;
      }
      if (node.description) {
        line += " :";
        line += *node.description;
      }
      if (node.toggled) line += *node.toggled ? " on" : " off";
      if (node.disabled) line += " disabled";
      if (node.selected) line += *node.selected ? " selected" : " unselected";
      lines.push_back(std::move(line));
    }
    // The lines stay where they were built; only their places are sorted.
    std::vector<std::size_t> order(lines.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::ranges::sort(order, [&](std::size_t a, std::size_t b) {
      if (nodes[a].first.value != nodes[b].first.value) return nodes[a].first.value < nodes[b].first.value;
      return lines[a] < lines[b];
    });
    for (const std::size_t i : order) {
      out += lines[i];
      out += '\n';
    }
    return out;
  }
  // The fingerprint of the desktop as the last frame left it: the one `settle` read when it found
  // the page still on that frame, or else read now.
  [[nodiscard]] std::string settled_fingerprint() const {
    if (settled_fingerprint_frame_ == frames_run_) return settled_fingerprint_;
    return fingerprint();
  }

  // A fingerprint without the page's sentences: its labels and the status line.
  [[nodiscard]] static std::string without_sentences(std::string_view fingerprint) {
    const std::string label = std::to_string(static_cast<int>(Role::Label)) + " ";
    std::string out;
    for (std::size_t at = 0; at < fingerprint.size();) {
      const std::size_t end = std::min(fingerprint.find('\n', at), fingerprint.size());
      const std::string_view line = fingerprint.substr(at, end - at);
      if (!line.starts_with(label) && !line.starts_with("status ")) {
        out += line;
        out += '\n';
      }
      at = end + 1;
    }
    return out;
  }

  [[nodiscard]] bool at_home() const {
    return desktop_->page() == ShellPage::Home && top() == MenuScreen::Home;
  }
  [[nodiscard]] bool classic_home() const { return desktop_->page() == ShellPage::Home; }
  [[nodiscard]] bool home() const { return modern_ ? at_home() : classic_home(); }

  // Whatever a press left open is closed and the walk goes back to the home page: a folder dialog
  // is answered, a match ends, and Escape steps back until the home page shows.
  void go_home() {
    if (desktop_->folder_picker_open()) {
      harness_.answer_dialog_unavailable();
      steps_->frames(3);
    }
    if (desktop_->match_runtime() != nullptr) {
      desktop_->end_match();
      steps_->frames(3);
    }
    for (int i = 0; i < kWayHomeSteps && !home(); ++i) {
      const ShellPage before = desktop_->page();
      steps_->key(Key::Escape);
      settle();
      // Where Escape stays (the multiplayer page), the on-screen back control leaves.
      if (!home() && desktop_->page() == before && before == ShellPage::Multiplayer) {
        ASSERT_TRUE(back_control()) << where_ << ": no back control; " << steps_->buttons();
        settle();
      }
      // An editor asks before it drops what was typed: the walk drops it.
      if (const ui::AccessNode* discard = steps_->button_starting("Discard")) {
        ASSERT_TRUE(steps_->click(discard));
        settle();
      }
    }
    ASSERT_TRUE(home()) << where_ << ": the walk did not come back to the home page; " << steps_->buttons();
    // What a press opened over the home page (the quit question, the exit confirmation, the
    // release notes) is closed by Escape, or else by its own way out.
    for (int i = 0; i < kWayHomeSteps && overlay_open(); ++i) {
      steps_->key(Key::Escape);
      settle();
      for (const std::string_view out : {"Stay", "No", "Close", "Cancel"}) {
        if (overlay_open() && steps_->node(Role::Button, out) != nullptr) {
          ASSERT_TRUE(steps_->click(Role::Button, out));
          settle();
        }
      }
    }
    ASSERT_TRUE(home()) << where_ << ": the walk did not come back to the home page";
    EXPECT_FALSE(overlay_open()) << where_ << ": something stays open over the home page; "
                                 << steps_->buttons();
  }

  // Whether a question or a panel stands over the home page: the buttons of the home page as the
  // walk found it, read without the prompts (which follow the device used last), are not all there
  // is.
  [[nodiscard]] bool overlay_open() const {
    for (const std::string_view out : {"Stay", "No", "Yes", "Close", "Cancel"})
      if (steps_->node(Role::Button, out) != nullptr) return true;
    return false;
  }

  // Every enabled button in the window is pressed, each on the page as `page.open` leaves it: the
  // press must change what a user can tell, and leads to no bare page unless it was a way out.
  void press_every_button(const WalkPage& page) {
    where_ = page.name;
    go_home();
    page.open();
    if (::testing::Test::HasFatalFailure()) return;
    EXPECT_FALSE(bare_page()) << page.name << " is the shell's bare page";
    std::vector<std::string> pressed;
    for (int guard = 0; guard < 400; ++guard) {
      // The next enabled button in view that was not pressed yet, in the order of the tree. A button
      // whose middle its scroll area's clip hides (below the fold of a page, under the page frame's
      // navigation row) is not in view: when every button in view was pressed, the wheel brings the
      // first such one into view.
      const ui::AccessNode* next = nullptr;
      std::string next_name;
      std::optional<ui::WidgetId> hidden;
      for (const auto& [id, node] : harness_.tree().nodes) {
        // A button that stands for the choice already made (the selected row, the preset in force)
        // has nothing to change.
        if (node.role != Role::Button || node.disabled || !node.bounds ||
            node.selected == std::optional<bool>(true) || node.toggled == std::optional<bool>(true))
          continue;
        const auto& b = *node.bounds;
        if (b[0] < 0.0 || b[2] > kWidth || b[2] <= b[0] || b[3] <= b[1]) continue;
        const std::string name = ui_testkit::node_name(node);
        if (std::ranges::find(pressed, name) != pressed.end()) continue;
        if (!shown(id, node)) {
          if (!hidden) hidden = id;
          continue;
        }
        next = &node;
        next_name = name;
        break;
      }
      if (next == nullptr && hidden) {
        const std::string name = ui_testkit::node_name(*harness_.node(*hidden));
        if (!scroll_into_view(*hidden)) {
          ADD_FAILURE() << page.name << " › " << name << ": the wheel does not bring it into view";
          pressed.push_back(name);
        }
        continue;
      }
      if (next == nullptr) return;
      pressed.push_back(next_name);
      where_ = page.name + " › " + next_name + " at y " + std::to_string((*next->bounds)[1]) + ".." +
               std::to_string((*next->bounds)[3]);
      // A notice that still shows takes the clicks of its frames: the press waits until it is gone.
      until_no_notice();
      const std::string before = settled_fingerprint();
      const std::string focused_before = steps_->focused();
      // The footer's prompts act on the focused control: Confirm does what it does, and Clear on a
      // binding that is already unbound has nothing to clear.
      const bool quiet_allowed = may_stay_quiet(page.name, next_name) ||
                                 (next_name.starts_with("Click ") && focused_may_stay_quiet(page.name)) ||
                                 (next_name == "X Clear" && focused_before.ends_with(": \u2014"));
      const bool leaving = next_name == frontend_ui::kExitText || next_name.ends_with(" Back") ||
                           next_name.ends_with(" Quit") || next_name == frontend_ui::kBackText ||
                           next_name == frontend_ui::kCancelText || next_name == "Quit" ||
                           next_name.starts_with("Quit");
      dialog_asked_ = false;
      ASSERT_TRUE(steps_->click(next)) << where_;
      settle();
      if (std::exchange(dialog_asked_, false)) {
        harness_.answer_dialog_unavailable();
        settle();
      }
      const std::string after = settled_fingerprint();
      if (!quiet_allowed)
        EXPECT_NE(before, after) << where_ << ": the press changed nothing a user can tell (focus on "
                                 << focused_before << ")";
      if (!leaving) EXPECT_FALSE(bare_page()) << where_ << " opened the shell's bare page";
      if (before != after) {
        // What Escape alone undoes (a key capture, a list that opened) leaves the page as it was, and
        // the walk goes on from there; whatever else the press opened or changed, the next press
        // starts from the page as it opens.
        // A page that differs only in its sentences (a capture's prompt that Escape turned into its
        // cancelled sentence) is the page as it was, too.
        if (!leaving) {
          steps_->key(Key::Escape);
          settle();
          const std::string escaped = settled_fingerprint();
          if (escaped == before || without_sentences(escaped) == without_sentences(before)) continue;
        }
        go_home();
        if (::testing::Test::HasFatalFailure()) return;
        page.open();
        if (::testing::Test::HasFatalFailure()) return;
      }
    }
  }

  // The card is left by Escape, then opened again and left by the on-screen back control; both come
  // home.
  void leave_both_ways(const WalkPage& page, const std::function<bool()>& back_control) {
    where_ = page.name + " (Escape)";
    go_home();
    page.open();
    if (::testing::Test::HasFatalFailure()) return;
    if (page.escape_leaves) {
      for (int i = 0; i < kWayHomeSteps && !home(); ++i) {
        steps_->key(Key::Escape);
        settle();
      }
      EXPECT_TRUE(home()) << page.name << ": Escape did not lead home";
    } else {
      steps_->key(Key::Escape);
      settle();
      EXPECT_EQ(desktop_->page(), ShellPage::Multiplayer) << page.name;
      EXPECT_NE(steps_->node(Role::Label, kConnectionCancelled), nullptr)
          << page.name << ": " << fingerprint();
    }
    where_ = page.name + " (back control)";
    go_home();
    page.open();
    if (::testing::Test::HasFatalFailure()) return;
    for (int i = 0; i < kWayHomeSteps && !home(); ++i) {
      if (!back_control()) {
        ADD_FAILURE() << page.name << ": no on-screen back control; " << steps_->buttons();
        return;
      }
      settle();
    }
    EXPECT_TRUE(home()) << page.name << ": the back control did not lead home";
  }

  // The footer's prompt for going back, which reads with the key or button of the device used last
  // ("Esc Back", "Right-click Back"; "Close" over a tool).
  [[nodiscard]] const ui::AccessNode* back_prompt() const {
    for (const auto& [id, node] : harness_.tree().nodes) {
      const std::string name = ui_testkit::node_name(node);
      if (node.role == Role::Button && (name.ends_with(" Back") || name.ends_with(" Close"))) return &node;
    }
    return nullptr;
  }

  // Only the modern menus draw the notice: the original-style front end leaves the last one in the
  // menu's state, shown nowhere and taking no clicks.
  void until_no_notice() {
    if (!modern_) return;
    for (int i = 0; i < kNoticeFrames && !desktop_->menu().ui.notice.title.empty(); ++i) steps_->frames(1);
  }

  // Whether the middle of the widget lies in the part of it that its clip leaves in view; a widget
  // the interaction knows nothing of counts as in view.
  [[nodiscard]] bool in_view(ui::WidgetId id, const ui::AccessNode& node) const {
    const std::optional<ui::Response> record = ui::lookup_widget_rect(harness_.context(), id);
    const std::optional<ui::Vec2> centre = shell::testing::node_centre(node);
    return !record || (centre && record->interact_rect.contains(*centre));
  }

  // Whether the button lies in the window, in view up to its margins: a control half under the
  // fold is scrolled further first, as a click on it would move it.
  [[nodiscard]] bool shown(ui::WidgetId id, const ui::AccessNode& node) const {
    const auto& b = *node.bounds;
    if (b[1] < 0.0 || b[3] > kHeight || !in_view(id, node)) return false;
    const std::optional<ui::Response> record = ui::lookup_widget_rect(harness_.context(), id);
    if (!record) return true;
    const double inset_x = (b[2] - b[0]) / 4.0;
    const double inset_y = (b[3] - b[1]) / 4.0;
    return record->interact_rect.contains(
               {static_cast<float>(b[0] + inset_x), static_cast<float>(b[1] + inset_y)}) &&
           record->interact_rect.contains(
               {static_cast<float>(b[2] - inset_x), static_cast<float>(b[3] - inset_y)});
  }

  // Whether a press of the focused control may change nothing: a footer's Confirm prompt does what
  // the focused control does. The walk judges buttons; what Confirm does to a switch or a slider
  // (which the walk does not press, and whose setting may reach only the window) is that control's.
  [[nodiscard]] bool focused_may_stay_quiet(std::string_view page) const {
    for (const auto& [id, node] : harness_.tree().nodes) {
      if (ui_testkit::node_name(node) != steps_->focused()) continue;
      return node.role != Role::Button || node.selected == std::optional<bool>(true) ||
             node.toggled == std::optional<bool>(true) || may_stay_quiet(page, ui_testkit::node_name(node));
    }
    return false;
  }

  // The wheel over the page, a notch at a time, as a user scrolls to a control below (or above) the
  // fold, until its middle shows; false when it never does.
  bool scroll_into_view(ui::WidgetId id) {
    for (int notch = 0; notch < kWheelNotches; ++notch) {
      const ui::AccessNode* node = harness_.node(id);
      if (node == nullptr || node->disabled || !node->bounds) return false;
      if (shown(id, *node)) {
        settle();
        return true;
      }
      const std::optional<ui::Vec2> centre = shell::testing::node_centre(*node);
      // As a quick turn of the wheel: as many notches at once as bring the control to the middle,
      // up to a page's worth.
      const float distance = centre->y - kHeight / 2.0F;
      const float notches = std::clamp(std::ceil(std::abs(distance) / kWheelStep), 1.0F, kMostNotchesAtOnce);
      steps_->wheel_at({std::clamp(centre->x, 1.0F, kWidth - 1.0F), kHeight / 2.0F},
                       (distance > 0.0F ? -1.0F : 1.0F) * notches * kWheelStep);
    }
    return false;
  }

  // The on-screen back control: the footer's Back prompt of the modern screens, the page frame's
  // first button of the shell's pages.
  bool back_control() {
    if (const ui::AccessNode* prompt = back_prompt()) return steps_->click(prompt);
    for (const std::string_view back :
         {frontend_ui::kBackText, frontend_ui::kCancelText, frontend_ui::kBackToSetupText})
      if (steps_->node(Role::Button, back) != nullptr) return steps_->click(Role::Button, back);
    return false;
  }

  void open_card(std::string_view title, MenuScreen screen) {
    ASSERT_TRUE(steps_->click(ui::widget_id_from_key_pair("menu-hub-card", title))) << title;
    settle();
    ASSERT_EQ(top(), screen) << where_ << ": the card " << title << " did not open; " << steps_->buttons();
  }
  void open_tab(std::string_view strip_key, std::size_t index) {
    ASSERT_TRUE(steps_->click(ui::widget_id_with_index(ui::widget_id_from_key(strip_key), index)))
        << where_ << ": tab " << index;
    settle();
  }
  void open_classic_entry(std::string_view entry) {
    ASSERT_TRUE(steps_->click(Role::Button, entry)) << entry << ": " << steps_->buttons();
    settle();
    ASSERT_NE(desktop_->page(), ShellPage::Home) << entry;
  }

  std::vector<WalkPage> modern_pages();
  void walk_modern(const std::function<bool(const WalkPage&)>& part);
  void walk_classic(const std::function<bool(const WalkPage&)>& part);

  testkit::GameFolder game_;
  testkit::GameFolder user_;
  const std::expected<net_testkit::HeldLoopbackPort, std::string> quiet_ =
      net_testkit::HeldLoopbackPort::open();
  std::unique_ptr<shell::DesktopState> desktop_;
  ui_testkit::UiHarness harness_{nullptr, ui::Vec2{kWidth, kHeight}};
  std::optional<shell::testing::DesktopWalk> steps_;
  bool modern_ = true;
  // A frame since the last press asked the window for a file or folder dialog.
  bool dialog_asked_ = false;
  // The frames run so far, and the fingerprint `settle` read on the frame it found the page still.
  std::uint64_t frames_run_ = 0;
  std::uint64_t settled_fingerprint_frame_ = std::numeric_limits<std::uint64_t>::max();
  std::string settled_fingerprint_;
  std::string where_;
};

// The modern walk's pages: the home page, every hub card with its tiers, tools and tabs.
std::vector<WalkPage> EveryCardWalk::modern_pages() {
  std::vector<WalkPage> pages;
  pages.push_back({"Home", [] {}});
  for (const auto& [title, screen] :
       {std::pair{"Play", MenuScreen::Play}, std::pair{"Missions", MenuScreen::Missions},
        std::pair{"Teams", MenuScreen::Teams}}) {
    pages.push_back({title, [this, title, screen] { open_card(title, screen); }});
  }
  // The Online card opens the shell's multiplayer page, where the modern menu shows its online root.
  pages.push_back({"Online", [this] {
                     ASSERT_TRUE(steps_->click(ui::widget_id_from_key_pair("menu-hub-card", "Online")));
                     settle();
                     ASSERT_EQ(desktop_->page(), ShellPage::Multiplayer) << steps_->buttons();
                     EXPECT_NE(steps_->node(Role::Button, "Host game"), nullptr) << fingerprint();
                   }});
  for (std::size_t tier = 1; tier < 3; ++tier) {
    pages.push_back({"Missions tier " + std::to_string(tier), [this, tier] {
                       open_card("Missions", MenuScreen::Missions);
                       open_tab(menu_missions::kMissionTierKey, tier);
                     }});
  }
  pages.push_back({"Workshop", [this] { open_card("Workshop", MenuScreen::Workshop); }});
  for (std::size_t tool = 0; tool < workshop::kWorkshopToolCount; ++tool) {
    pages.push_back({"Workshop " + std::string(workshop::kWorkshopTools[tool].title), [this, tool] {
                       open_card("Workshop", MenuScreen::Workshop);
                       ASSERT_TRUE(steps_->click(workshop::workshop_tool_id(tool))) << where_;
                       settle();
                     }});
  }
  for (std::size_t tab = 0; tab < menu_settings_pages::kSettingsTabCount; ++tab) {
    pages.push_back({"Settings " + std::string(menu_settings_pages::kSettingsTabLabels[tab]), [this, tab] {
                       open_card("Settings", MenuScreen::Settings);
                       open_tab(menu_settings::kSettingsTabsKey, tab);
                     }});
  }
  return pages;
}

// The walk of the modern pages that `part` keeps: every button pressed, then each page left by
// Escape and by the footer's Back prompt (the screens' on-screen back control).
void EveryCardWalk::walk_modern(const std::function<bool(const WalkPage&)>& part) {
  open_hub();
  ASSERT_FALSE(HasFatalFailure());
  std::vector<WalkPage> pages;
  for (WalkPage& page : modern_pages())
    if (part(page)) pages.push_back(std::move(page));
  ASSERT_FALSE(pages.empty());
  for (const WalkPage& page : pages) {
    press_every_button(page);
    ASSERT_FALSE(HasFatalFailure()) << page.name;
  }
  for (const WalkPage& page : pages) {
    if (page.name == "Home") continue;
    leave_both_ways(page, [this] { return back_control(); });
    ASSERT_FALSE(HasFatalFailure()) << page.name;
  }
  go_home();
  EXPECT_TRUE(steps_->jobs_idle_within()) << "a job was still running 10 s after the walk";
}

// The modern walk runs in three parts, so that its pages are walked side by side: the settings tabs
// alone hold some two hundred controls, the key bindings' among them.
bool settings_page(const WalkPage& page) {
  return page.name.starts_with("Settings ");
}

TEST_F(EveryCardWalk, TheModernFrontEnd) {
  walk_modern([](const WalkPage& page) { return !settings_page(page); });
}

TEST_F(EveryCardWalk, TheModernSettingsControls) {
  walk_modern([](const WalkPage& page) { return page.name == "Settings Controls"; });
}

TEST_F(EveryCardWalk, TheModernSettingsOtherTabs) {
  walk_modern([](const WalkPage& page) { return settings_page(page) && page.name != "Settings Controls"; });
}

// The original-style walk's pages of `part` (the settings page, which holds most presses, runs as
// a test of its own).
void EveryCardWalk::walk_classic(const std::function<bool(const WalkPage&)>& part) {
  open_hub();
  ASSERT_FALSE(HasFatalFailure());
  desktop_->set_modern_menu(false);
  modern_ = false;
  settle();
  ASSERT_EQ(desktop_->page(), ShellPage::Home);
  std::vector<WalkPage> pages;
  pages.push_back({"Home", [] {}});
  // Credits and Help open their windows over the home page, whose presses are walked above.
  for (const std::string_view entry : {"Play", "Multiplayer", "Settings", "Library"})
    pages.push_back(
        {std::string(entry), [this, entry] { open_classic_entry(entry); }, entry != "Multiplayer"});
  std::erase_if(pages, [&](const WalkPage& page) { return !part(page); });
  for (const WalkPage& page : pages) {
    press_every_button(page);
    ASSERT_FALSE(HasFatalFailure()) << page.name;
  }
  // The page frame's first button is the pages' on-screen back control.
  for (const WalkPage& page : pages) {
    if (page.name == "Home") continue;
    leave_both_ways(page, [this] { return back_control(); });
    ASSERT_FALSE(HasFatalFailure()) << page.name;
  }
  go_home();
  EXPECT_TRUE(steps_->jobs_idle_within()) << "a job was still running 10 s after the walk";
}

TEST_F(EveryCardWalk, TheClassicFrontEnd) {
  walk_classic([](const WalkPage& page) { return page.name != "Settings"; });
}

TEST_F(EveryCardWalk, TheClassicSettings) {
  walk_classic([](const WalkPage& page) { return page.name == "Settings"; });
}

}  // namespace
}  // namespace zk::frontend_root::every_card_walk
