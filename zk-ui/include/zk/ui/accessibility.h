// Accessibility nodes: every widget describes itself as a node (role, bounds, texts, state) while it
// draws; at the end of a frame the nodes become one complete tree update under a window node, which
// the native side hands to its platform adapter.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "zk/ui/geometry.h"
#include "zk/ui/text_position.h"
#include "zk/ui/ui_context.h"
#include "zk/ui/widget_id.h"

namespace zk::ui {

struct Response;

enum class Role : std::uint8_t {
  Window,
  GenericContainer,
  Label,
  Button,
  CheckBox,
  RadioButton,
  TextInput,
  Slider,
  ComboBox,
  Image,
  ListBoxOption,
  // A multi-line text field, and one line of an edited text (a child of its field's node).
  MultilineTextInput,
  TextRun,
  // A list of options, a row of tabs and one tab of it.
  ListBox,
  TabList,
  Tab,
};

// The direction in which the entries of a list or a tab list follow each other.
enum class Orientation : std::uint8_t { Horizontal = 0, Vertical = 1 };

// How a screen reader announces a change of the node's text: polite waits for a pause.
enum class LiveRegion : std::uint8_t { Off = 0, Polite = 1 };

[[nodiscard]] std::string_view role_name(Role role);

// 0 label, 1 button, 2 check box, 3 radio button or selectable row, 4 text input, 5 and 6 value
// controls, 7 combo box, 8 image button, 9 image; any other value counts as a label.
using WidgetKind = std::uint8_t;
inline constexpr WidgetKind kKindLabel = 0;
inline constexpr WidgetKind kKindButton = 1;
inline constexpr WidgetKind kKindCheckBox = 2;
inline constexpr WidgetKind kKindRadio = 3;
inline constexpr WidgetKind kKindTextInput = 4;
inline constexpr WidgetKind kKindValue = 5;
inline constexpr WidgetKind kKindValueB = 6;
inline constexpr WidgetKind kKindComboBox = 7;
inline constexpr WidgetKind kKindImageButton = 8;
inline constexpr WidgetKind kKindImage = 9;

struct AccessNode {
  Role role = Role::GenericContainer;
  bool action_click = false;
  bool action_focus = false;
  bool disabled = false;
  std::optional<std::array<double, 4>> bounds{};
  std::optional<std::string> label{};
  std::optional<std::string> value{};
  std::optional<double> numeric_value{};
  std::optional<bool> toggled{};
  std::optional<bool> expanded{};
  std::vector<WidgetId> children{};
  std::vector<WidgetId> labelled_by{};
  // Text fields: the selection (anchor and focus in their text runs), whether the text can be
  // edited, and the actions that set the selection and the value.
  std::optional<TextSelection> text_selection{};
  bool read_only = false;
  bool action_set_text_selection = false;
  bool action_set_value = false;
  // Text runs: the UTF-8 byte length of each character of the run's value, and the direction in
  // which the run's characters go (0 left to right).
  std::vector<std::uint8_t> character_lengths{};
  std::optional<std::uint8_t> text_direction{};
  // Numeric fields: the step of their increment and decrement actions and the range of their value.
  bool action_increment = false;
  bool action_decrement = false;
  std::optional<double> numeric_step{};
  std::optional<double> min_numeric_value{};
  std::optional<double> max_numeric_value{};
  // Controls that open a context menu on request.
  bool action_show_context_menu = false;
  // The longer text a screen reader offers after the name (what a control does, its keys).
  std::optional<std::string> description{};
  // Options, tabs and the lists that hold them: the selected state of an entry, the direction of a
  // list, the number of its entries and an entry's 1-based position among them.
  std::optional<bool> selected{};
  std::optional<Orientation> orientation{};
  std::optional<std::uint64_t> size_of_set{};
  std::optional<std::uint64_t> position_in_set{};
  bool multiselectable = false;
  // Status texts: announced when they change, read whole.
  LiveRegion live = LiveRegion::Off;
  bool atomic = false;
  friend bool operator==(const AccessNode&, const AccessNode&) = default;
};

// A widget's description of itself.
struct ControlInfo {
  std::optional<double> numeric_value{};
  std::optional<std::string> label{};
  std::optional<std::string> value_text{};
  // The value the widget started the frame with: a value text that differs from it (or is absent)
  // reports a value change of the widget with the tree update.
  std::optional<std::string> previous_value_text{};
  bool enabled = true;
  std::uint8_t selected = 2;  // 0 not selected, 1 selected, 2 not applicable
  WidgetKind kind = kKindLabel;
};

inline constexpr std::string_view kToolkitName = "Tumbets 2 UI";

// One complete tree: the window node first, then every node of the frame in ascending id order.
struct TreeUpdate {
  std::vector<std::pair<WidgetId, AccessNode>> nodes{};
  WidgetId root{};
  std::string toolkit_name{};
  WidgetId focus{};
  // The widgets whose value changed in this frame, in the order they first reported it.
  std::vector<WidgetId> value_changed{};
};

// The window node's id: `widget_id_from_key` of "zk-ui-accessible-window".
[[nodiscard]] WidgetId accessible_window_id();

// The platform side that receives each frame's tree.
class AccessibilityAdapter {
 public:
  AccessibilityAdapter() = default;
  AccessibilityAdapter(const AccessibilityAdapter&) = delete;
  AccessibilityAdapter& operator=(const AccessibilityAdapter&) = delete;
  virtual ~AccessibilityAdapter() = default;
  virtual void update_tree(const TreeUpdate& update) = 0;
};

// Creates or updates the widget's node for this pass.
void describe_widget_node(const UiContext& context, WidgetId id, const Rect& rect, ControlInfo info);
// Makes `child` a child of `parent` (nothing when they are equal).
void set_node_parent(const UiContext& context, WidgetId child, WidgetId parent);
// Sets the widget node's labelled-by relation to exactly `label`.
const Response& set_widget_labelled_by(const Response& response, WidgetId label);

// Applies `change` to the widget's node under the paint lock, creating the node as an empty generic
// container first when the tree has none; children the change adds or removes are brought in line
// with the tree's child-to-parent index.
template <class F>
void update_widget_node(const UiContext& context, WidgetId id, F&& change);
void update_widget_node_with(const UiContext& context, WidgetId id, void (*change)(AccessNode&, void*),
                             void* user);

// Turns the accessibility switch on (the native window does this once it has its adapter); the
// frame output then carries a tree update every frame.
void set_accessibility_active(const UiContext& context);

}  // namespace zk::ui

template <class F>
void zk::ui::update_widget_node(const UiContext& context, WidgetId id, F&& change) {
  update_widget_node_with(
      context, id,
      [](AccessNode& node, void* user) { (*static_cast<std::remove_reference_t<F>*>(user))(node); },
      const_cast<void*>(static_cast<const void*>(&change)));
}
