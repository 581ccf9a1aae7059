// A headless UI harness: a page (a function of the root region) runs frame by frame on its own
// context with scripted input events (pointer moves, clicks, keys, wheel, accessibility actions);
// tests inspect each frame's paint list and accessibility tree, find nodes by role and name and act
// on them.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui/text.h"
#include "zk/ui/ui.h"

namespace zk::ui_testkit {

// Lays text out on a grid: every character advances half the font size, a row is 1.25 sizes tall.
// A page lays out the same labels frame after frame: a layout is kept by its text, font and colour
// and handed out again (a galley never changes once made), up to a bound after which all are dropped.
class FixedAdvanceTextLayout final : public ui::TextLayout {
 public:
  [[nodiscard]] std::shared_ptr<const ui::Galley> layout_no_wrap(std::string text, const ui::FontId& font,
                                                                 ui::Color32 color) override;
  // How many layouts are kept at most.
  static constexpr std::size_t kKeptLayouts = 4'096;

 private:
  std::mutex mutex_;
  std::unordered_map<std::string, std::shared_ptr<const ui::Galley>> kept_;
  std::string key_;
};

// Keeps every tree update it receives.
class RecordingAccessibilityAdapter final : public ui::AccessibilityAdapter {
 public:
  void update_tree(const ui::TreeUpdate& update) override { updates.push_back(update); }
  std::vector<ui::TreeUpdate> updates;
};

// A node's name as a reader hears it: its label, else its value.
[[nodiscard]] std::string node_name(const ui::AccessNode& node);
// Whether any node of the tree carries the text within its label, value or description: what a
// reader could hear of it.
[[nodiscard]] bool tree_mentions(const ui::TreeUpdate& tree, std::string_view text);

using Page = std::function<void(ui::Ui&)>;

class UiHarness {
 public:
  explicit UiHarness(Page page, ui::Vec2 screen_size = {640.0F, 480.0F});
  UiHarness(const UiHarness&) = delete;
  UiHarness& operator=(const UiHarness&) = delete;
  ~UiHarness();

  [[nodiscard]] const ui::UiContext& context() const { return context_; }
  // Runs one frame with the events queued since the last one.
  const ui::FrameOutput& frame();
  void frames(int count);
  [[nodiscard]] const ui::FrameOutput& output() const { return output_; }
  [[nodiscard]] const ui::TreeUpdate& tree() const;
  [[nodiscard]] int update_calls() const { return update_calls_; }
  [[nodiscard]] int draw_calls() const { return draw_calls_; }
  // The trees of the frames before the last one, each moved here when the next frame ran, so that
  // a node read from an earlier tree stays where it was; a long run may clear them.
  [[nodiscard]] RecordingAccessibilityAdapter& adapter() { return adapter_; }
  void set_page(Page page) { page_ = std::move(page); }
  // Drives a whole application in place of the page, as the native window does: its input handling
  // before each frame, its update in the first pass and its draw in every pass. Null goes back to
  // the page.
  void set_app(ui::DesktopApp* app) { driven_ = app; }
  // What the application's update and draw receive, such as the window's geometry.
  void set_environment(ui::FrameEnvironment environment) { environment_ = environment; }

  // Queue events for the next frame.
  void push(ui::InputEvent event) { pending_.push_back(std::move(event)); }
  void move_to(ui::Vec2 pos);
  void press(ui::PointerButton button = ui::PointerButton::Primary);
  void release(ui::PointerButton button = ui::PointerButton::Primary);
  void click_at(ui::Vec2 pos, ui::PointerButton button = ui::PointerButton::Primary);
  void key(ui::Key key, ui::Modifiers modifiers = {});
  // The fake native dialog: the next frame sees this answer of an open dialog (a chosen path, or
  // none when the user cancelled), as the window hands it over once.
  void answer_dialog(std::optional<std::string> path) { dialog_answer_ = ui::DialogResult{std::move(path)}; }
  // The open dialog's answer when no desktop dialog could be shown.
  void answer_dialog_unavailable() { dialog_answer_ = ui::DialogResult{std::nullopt, true}; }
  void wheel(ui::Vec2 delta, ui::WheelUnit unit = ui::WheelUnit::Point);
  // Moves the frames' input clock on by `seconds` before the next frame, as a fake clock would: a
  // test of a timer advances it instead of waiting.
  void advance_time(double seconds) { time_ += seconds; }
  // The input clock of the last frame, in seconds.
  [[nodiscard]] double time() const { return time_; }

  // Nodes of the last frame's tree.
  [[nodiscard]] const ui::AccessNode* find_node(ui::Role role, std::string_view name) const;
  [[nodiscard]] std::optional<ui::WidgetId> find_node_id(ui::Role role, std::string_view name) const;
  [[nodiscard]] const ui::AccessNode* node(ui::WidgetId id) const;
  // Clicks the centre of the node's bounds with the pointer and runs a frame; false without the node.
  bool click_node(ui::Role role, std::string_view name);
  // Sends the adapter's action request for the node and runs a frame; false without the node.
  bool act_on_node(ui::Role role, std::string_view name, std::uint8_t action);

 private:
  class App;

  ui::UiContext context_;
  Page page_;
  ui::Vec2 screen_size_;
  ui::Vec2 pointer_{};
  std::vector<ui::InputEvent> pending_;
  std::optional<ui::DialogResult> dialog_answer_;
  ui::FrameOutput output_;
  RecordingAccessibilityAdapter adapter_;
  std::unique_ptr<App> app_;
  ui::DesktopApp* driven_ = nullptr;
  ui::FrameEnvironment environment_{};
  bool first_pass_ = true;
  int update_calls_ = 0;
  int draw_calls_ = 0;
  double time_ = 0.0;
};

// Simple widgets for test pages.

// A button keyed by its text under the region's id: a filled frame with the text, a button node.
ui::Response test_button(ui::Ui& ui, std::string_view text);

// A vertical scroll area of a fixed viewport size: wheel over it scrolls, and scroll requests of
// widgets inside bring them into view in the next frame. Returns the area's scroll offset.
ui::Vec2 test_scroll_area(ui::Ui& ui, std::string_view key, ui::Vec2 size,
                          const std::function<void(ui::Ui&)>& add);

// A drop-down chooser that follows the popup protocol: its button opens a popup of rows on the
// popup layer, a row or Escape or a click outside closes it. Returns the button's response.
ui::Response test_drop_down(ui::Ui& ui, std::string_view key, const std::vector<std::string>& rows,
                            std::size_t& selected);

}  // namespace zk::ui_testkit
