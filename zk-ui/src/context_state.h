// The shared state behind a `UiContext`, split into parts that each have their own lock. The lock
// order inside the frame pass is frame state first, then the others; the interaction core takes
// memory, then frame state, then input. Both run on the UI thread only, and no lock is held while the
// application's `update` and `draw` run.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "id_map.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui/paint.h"
#include "zk/ui/text.h"
#include "zk/ui/texture.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_memory.h"

namespace zk::ui {

inline constexpr RepaintDelay kIdleRepaintDelay{60, 0};

struct MemoryPart {
  std::optional<WidgetId> focused{};
  std::optional<WidgetId> focused_at_frame_start{};
  std::vector<WidgetId> focus_candidates{};
  std::vector<WidgetId> previous_focus_candidates{};
  std::optional<LayerId> modal_request{};
  std::unordered_map<WidgetId, Rect> area_rects{};
};

inline constexpr std::uint8_t kInFocusableIds = 1;
inline constexpr std::uint8_t kInFocusCandidates = 2;

// Widget records are kept without their context handle (a record inside the context holding the
// context would keep it alive for ever); readers add the handle when they hand a record out.
struct FrameStatePart {
  std::optional<WidgetId> active_widget{};
  std::optional<Vec2> press_origin{};
  std::optional<WidgetId> text_input_owner{};
  std::optional<WidgetId> focus_before_modal{};
  // Set by a widget during the frame, read and cleared by the next frame's focus navigation.
  std::optional<std::pair<WidgetId, std::uint32_t>> focus_lock{};
  // Widgets that reported a value change in this pass, for the tree update.
  std::vector<WidgetId> value_changed{};
  std::vector<PaintRecord> paint_list{};
  std::vector<std::pair<LayerId, Rect>> layer_rects{};
  std::vector<std::pair<LayerId, Rect>> previous_layer_rects{};
  std::vector<PlatformCommand> platform_commands{};
  std::vector<LayerId> modal_stack{};
  std::vector<WidgetId> focusable_ids{};
  std::string copied_text{};
  RepaintDelay repaint_delay = kIdleRepaintDelay;
  std::optional<LayerId> pass_modal{};
  std::optional<LayerId> carried_modal{};
  std::optional<std::pair<WidgetId, CursorIcon>> cursor_request{};
  IdMap<Response> widget_records{};
  IdMap<Response> previous_widget_records{};
  IdMap<ScrollChain> scroll_chains{};
  IdMap<ScrollChain> previous_scroll_chains{};
  IdMap<bool> enabled_requests{};
  // Unordered for speed; the tree update hands the nodes on in id order.
  IdMap<AccessNode> nodes{};
  IdMap<WidgetId> node_parents{};
  IdMap<WidgetKind> kinds{};
  // Which of the pass's two focus lists already hold a widget (kInFocusableIds, kInFocusCandidates),
  // so that a widget that interacts again in the pass is not searched for in them.
  IdMap<std::uint8_t> focus_listing{};
  // Scratch of the tree update (by place in `nodes`, whether some node lists it as a child), kept
  // for its storage.
  std::vector<bool> has_parent{};
  // The node ids of the last tree update in the order the pass made them, and the places of those
  // nodes in id order: a page that makes the same nodes in the same order again needs no sort.
  std::vector<WidgetId> sorted_node_ids{};
  std::vector<std::uint32_t> sorted_node_places{};
  std::uint64_t frame_number = 0;
  std::uint64_t pass_count = 0;
  bool another_pass = false;
  bool modal_set_this_pass = false;
  bool modal_open = false;
  bool busy = false;
};

struct DisplayPart {
  bool chosen = false;
  DisplayChoice choice = kDisplayNone;
  DisplayChoice used_choice = kDisplayNone;
  PresentationScale result{};
  std::uint32_t physical_width = 0;
  std::uint32_t physical_height = 0;
};

struct ScalePart {
  float zoom = 1.0F;
  float native = 1.0F;
};

struct ContextState {
  std::shared_ptr<TextureRegistry> textures = std::make_shared<TextureRegistry>();

  std::mutex input_lock;
  InputState input{};

  std::mutex memory_lock;
  MemoryPart memory{};

  std::mutex widget_memory_lock;
  TypedWidgetMemory widget_memory{};

  std::mutex frame_lock;
  FrameStatePart frame{};

  std::mutex options_lock;
  std::uint64_t max_passes = 2;

  std::mutex accessibility_lock;
  bool accessibility_active = false;

  std::mutex style_lock;
  std::shared_ptr<const Style> style = std::make_shared<const Style>();
  std::shared_ptr<TextLayout> text_layout{};

  std::mutex display_lock;
  DisplayPart display{};

  std::mutex scale_lock;
  ScalePart scale{};
};

// A record as stored: the response without its context handle.
[[nodiscard]] inline Response stored_record(Response response) {
  response.context = UiContext(nullptr);
  return response;
}

// Helpers shared by the frame pass, accessibility and the popup layer; the caller holds the
// frame-state lock.
void set_node_disabled_locked(FrameStatePart& frame, WidgetId id, bool disabled);
void set_node_parent_locked(FrameStatePart& frame, WidgetId child, WidgetId parent);
[[nodiscard]] TreeUpdate build_accessibility_update(ContextState& state);
void discard_frame_input_locked(InputState& input);
[[nodiscard]] bool layer_accepts_pointer(const FrameStatePart& frame, LayerId layer, Vec2 pointer);
// Whether the pointer at `pointer` reaches the widgets of `layer`: under a modal layer (or the popup
// closed in this pass) only that layer's, otherwise the top-most layer's under the point. Takes the
// memory and frame-state locks together.
[[nodiscard]] bool pointer_reaches_layer(ContextState& state, LayerId layer, Vec2 pointer);
[[nodiscard]] std::vector<WidgetId> interactive_focusables(const FrameStatePart& frame);
// The pixels per point; takes the display and scale locks one after the other.
[[nodiscard]] float display_scale_of(ContextState& state);

}  // namespace zk::ui
