// The accessibility node store of a pass and the tree update built from it at the end of a frame.
#include <algorithm>
#include <array>
#include <unordered_set>
#include <utility>
#include <vector>

#include "context_state.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/ui.h"

namespace zk::ui {

namespace {

Role role_of_kind(WidgetKind kind) {
  switch (kind) {
    case kKindButton:
    case kKindImageButton:
      return Role::Button;
    case kKindCheckBox:
      return Role::CheckBox;
    case kKindRadio:
      return Role::RadioButton;
    case kKindTextInput:
      return Role::TextInput;
    case kKindValue:
    case kKindValueB:
      return Role::Slider;
    case kKindComboBox:
      return Role::ComboBox;
    case kKindImage:
      return Role::Image;
    default:
      return Role::Label;
  }
}

// Orders the nodes by id: a radix sort over the id's bytes, lowest first, which costs a few linear
// passes where a comparison sort of a thousand nodes costs ten times as many steps. Ids are unique,
// so the order is the one any sort gives.
void sort_nodes_by_id(std::vector<std::pair<WidgetId, std::uint32_t>>& items) {
  std::vector<std::pair<WidgetId, std::uint32_t>> scratch(items.size());
  for (unsigned shift = 0; shift < 64; shift += 8) {
    std::array<std::size_t, 256> counts{};
    for (const auto& item : items) counts[(item.first.value >> shift) & 0xFF] += 1;
    // A byte that all ids share moves nothing.
    if (counts[(items.front().first.value >> shift) & 0xFF] == items.size()) continue;
    std::size_t start = 0;
    for (std::size_t& count : counts) start += std::exchange(count, start);
    for (const auto& item : items) scratch[counts[(item.first.value >> shift) & 0xFF]++] = item;
    items.swap(scratch);
  }
}

AccessNode& node_or_container(FrameStatePart& frame, WidgetId id) {
  return frame.nodes.try_emplace(id).first->second;
}

}  // namespace

std::string_view role_name(Role role) {
  switch (role) {
    case Role::Window:
      return "window";
    case Role::GenericContainer:
      return "generic container";
    case Role::Label:
      return "label";
    case Role::Button:
      return "button";
    case Role::CheckBox:
      return "check box";
    case Role::RadioButton:
      return "radio button";
    case Role::TextInput:
      return "text input";
    case Role::Slider:
      return "slider";
    case Role::ComboBox:
      return "combo box";
    case Role::Image:
      return "image";
    case Role::ListBoxOption:
      return "list box option";
    case Role::MultilineTextInput:
      return "multi-line text input";
    case Role::TextRun:
      return "text run";
    case Role::ListBox:
      return "list box";
    case Role::TabList:
      return "tab list";
    case Role::Tab:
      return "tab";
  }
  return "label";
}

WidgetId accessible_window_id() {
  return widget_id_from_key("zk-ui-accessible-window");
}

void describe_widget_node(const UiContext& context, WidgetId id, const Rect& rect, ControlInfo info) {
  ContextState& state = context.state();
  std::lock_guard lock(state.frame_lock);
  FrameStatePart& frame = state.frame;
  // This pass's record of the widget, else last frame's, as `lookup_widget_rect` finds it.
  const Response* registered = nullptr;
  if (const auto now = frame.widget_records.find(id); now != frame.widget_records.end()) {
    registered = &now->second;
  } else if (const auto before = frame.previous_widget_records.find(id);
             before != frame.previous_widget_records.end()) {
    registered = &before->second;
  }
  if (registered != nullptr) info.enabled = info.enabled && registered->interactive;
  // Described in place: the node keeps what earlier calls of this pass gave it (children, parent).
  AccessNode& node = frame.nodes[id];
  const WidgetKind kind = info.kind;
  node.role = (kind >= 1 && kind <= 9) ? role_of_kind(kind) : Role::Label;
  node.bounds = std::array<double, 4>{rect.min.x, rect.min.y, rect.max.x, rect.max.y};
  if (info.label) {
    if (kind == kKindLabel) {
      node.value = std::move(info.label);
    } else {
      node.label = std::move(info.label);
    }
  }
  if (info.previous_value_text && (!info.value_text || *info.value_text != *info.previous_value_text) &&
      std::ranges::find(frame.value_changed, id) == frame.value_changed.end()) {
    frame.value_changed.push_back(id);
  }
  if (info.value_text) node.value = std::move(info.value_text);
  if (info.numeric_value) node.numeric_value = info.numeric_value;
  if (info.selected == 0 || info.selected == 1) node.toggled = info.selected == 1;
  node.disabled = !info.enabled;
  if (kind != kKindLabel) {
    node.action_focus = true;
    if (kind != kKindTextInput) node.action_click = true;
  }
  frame.kinds.insert_or_assign(id, kind);
}

void set_node_parent(const UiContext& context, WidgetId child, WidgetId parent) {
  if (child == parent) return;
  ContextState& state = context.state();
  std::lock_guard lock(state.frame_lock);
  set_node_parent_locked(state.frame, child, parent);
}

void set_node_parent_locked(FrameStatePart& frame, WidgetId child, WidgetId parent) {
  if (child == parent) return;
  (void)node_or_container(frame, child);
  const auto [entry, inserted] = frame.node_parents.try_emplace(child, parent);
  // The index holds exactly the children listed in the nodes of this pass, so it answers whether
  // the child is listed already without a scan of the parent's children (a long list of rows
  // would make that quadratic).
  if (!inserted && entry->second == parent) return;
  if (!inserted) {
    const WidgetId old_parent = entry->second;
    entry->second = parent;
    if (const auto old = frame.nodes.find(old_parent); old != frame.nodes.end()) {
      std::erase(old->second.children, child);
    }
  }
  node_or_container(frame, parent).children.push_back(child);
}

const Response& set_widget_labelled_by(const Response& response, WidgetId label) {
  ContextState& state = response.context.state();
  std::lock_guard lock(state.frame_lock);
  node_or_container(state.frame, response.id).labelled_by = {label};
  return response;
}

void update_widget_node_with(const UiContext& context, WidgetId id, void (*change)(AccessNode&, void*),
                             void* user) {
  ContextState& state = context.state();
  std::lock_guard lock(state.frame_lock);
  FrameStatePart& frame = state.frame;
  AccessNode* node = &node_or_container(frame, id);
  const std::vector<WidgetId> before = node->children;
  change(*node, user);
  if (node->children == before) return;
  // Room for every new child first, so that adding their nodes below never moves this one.
  frame.nodes.reserve(frame.nodes.size() + node->children.size());
  node = &frame.nodes.at(id);
  // Sets, not scans: a text edit hands over one child per line, a thousand of them in a long text.
  const std::unordered_set<WidgetId> kept_before(before.begin(), before.end());
  const std::unordered_set<WidgetId> now(node->children.begin(), node->children.end());
  for (const WidgetId child : before) {
    if (now.contains(child)) continue;
    if (const auto parent = frame.node_parents.find(child);
        parent != frame.node_parents.end() && parent->second == id) {
      frame.node_parents.erase(parent);
    }
  }
  for (const WidgetId child : node->children) {
    if (kept_before.contains(child)) continue;
    const auto [entry, inserted] = frame.node_parents.try_emplace(child, id);
    if (!inserted && entry->second != id) {
      // A child has one parent: it leaves the list of the one it had.
      if (const auto old = frame.nodes.find(entry->second); old != frame.nodes.end()) {
        std::erase(old->second.children, child);
      }
      entry->second = id;
    }
    (void)node_or_container(frame, child);
  }
}

void set_accessibility_active(const UiContext& context) {
  ContextState& state = context.state();
  std::lock_guard lock(state.accessibility_lock);
  state.accessibility_active = true;
}

void set_node_disabled_locked(FrameStatePart& frame, WidgetId id, bool disabled) {
  if (const auto found = frame.nodes.find(id); found != frame.nodes.end()) found->second.disabled = disabled;
}

TreeUpdate build_accessibility_update(ContextState& state) {
  FrameStatePart& frame = state.frame;
  const WidgetId window = accessible_window_id();
  // Children without a node of their own are dropped; the rest are marked, by their place in the
  // map, as having a parent, in the same single lookup.
  std::vector<bool>& has_parent = frame.has_parent;
  has_parent.assign(frame.nodes.size(), false);
  const auto first_node = frame.nodes.begin();
  for (auto& [id, node] : frame.nodes) {
    std::erase_if(node.children, [&](WidgetId child) {
      const auto found = frame.nodes.find(child);
      if (found == frame.nodes.end()) return true;
      has_parent[static_cast<std::size_t>(found - first_node)] = true;
      return false;
    });
  }

  TreeUpdate update;
  update.root = window;
  update.toolkit_name = std::string(kToolkitName);
  update.focus = window;
  {
    std::lock_guard lock(state.memory_lock);
    if (state.memory.focused && frame.nodes.contains(*state.memory.focused))
      update.focus = *state.memory.focused;
  }
  // The window first, then every node in id order, as the platform's tree expects them stable
  // from frame to frame. The places of the nodes in id order are sorted again only when the pass
  // made other nodes, or in another order, than the last one.
  const bool same_nodes = std::ranges::equal(frame.nodes, frame.sorted_node_ids, {},
                                             [](const auto& entry) { return entry.first; });
  if (!same_nodes) {
    std::vector<std::pair<WidgetId, std::uint32_t>> order;
    order.reserve(frame.nodes.size());
    for (const auto& [id, node] : frame.nodes)
      order.emplace_back(id, static_cast<std::uint32_t>(order.size()));
    if (!order.empty()) sort_nodes_by_id(order);
    frame.sorted_node_ids.clear();
    for (const auto& entry : frame.nodes) frame.sorted_node_ids.push_back(entry.first);
    frame.sorted_node_places.clear();
    for (const auto& item : order) frame.sorted_node_places.push_back(item.second);
  }
  update.nodes.reserve(frame.nodes.size() + 1);
  update.nodes.emplace_back(window, AccessNode{});
  for (const std::uint32_t place : frame.sorted_node_places) {
    auto& [id, node] = *(frame.nodes.begin() + place);
    update.nodes.emplace_back(id, std::move(node));
  }
  AccessNode& window_node = update.nodes.front().second;
  window_node.role = Role::Window;
  for (std::size_t i = 0; i < frame.sorted_node_places.size(); ++i) {
    if (!has_parent[frame.sorted_node_places[i]]) window_node.children.push_back(update.nodes[i + 1].first);
  }
  // Only widgets that still have a node are named.
  update.value_changed.reserve(frame.value_changed.size());
  for (const WidgetId id : frame.value_changed) {
    if (frame.nodes.contains(id)) update.value_changed.push_back(id);
  }
  frame.value_changed.clear();
  frame.node_parents.clear();
  frame.nodes.clear();
  return update;
}

}  // namespace zk::ui
