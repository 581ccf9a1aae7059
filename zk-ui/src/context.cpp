// The frame pass, the context's small readers and writers, the layer hit test and the modal layers.
#include <algorithm>
#include <array>
#include <cmath>
#include <mutex>
#include <unordered_map>
#include <utility>

#include "context_state.h"
#include "zk/base/crash.h"
#include "zk/ui/context.h"
#include "zk/ui/text_layout.h"
#include "zk/ui/ui.h"

namespace zk::ui {

// Runs one UI frame as a bounded series of passes over a shared `ContextState`, and gives widgets
// and the host small locked accessors to that state. `run_ui_frame` drives it: `begin_frame` takes
// in the input and rotates last frame's data, `begin_pass` empties the per-pass lists, the
// application draws, `end_pass` decides about the modal layer and the focus candidates, and
// `end_frame` turns what the last pass left into the output. A pass can be run again, so data is
// either rebuilt per pass or kept for the whole frame. The mutexes are not recursive, so the
// accessors must not be called with the lock they take already held.
UiContext::UiContext() : state_(std::make_shared<ContextState>()) {
  state_->text_layout = std::make_shared<FontTextLayout>();
}

namespace {

constexpr RepaintDelay kNoDelay{0, 0};

// The pointer stays where it is for the rest of the frame, so that no later widget sees a drag step.
void consume_frame_input_locked(InputState& input) {
  discard_frame_input_locked(input);
  input.previous_pointer = input.pointer;
}

// An id without a record in the current pass counts as not interactive, so a widget that was not
// drawn loses focus and cursor requests in `end_frame`.
bool record_is_interactive(const FrameStatePart& frame, WidgetId id) {
  const auto found = frame.widget_records.find(id);
  return found != frame.widget_records.end() && found->second.interactive;
}

bool record_is_interactive_focusable(const FrameStatePart& frame, WidgetId id) {
  const auto found = frame.widget_records.find(id);
  return found != frame.widget_records.end() && found->second.interactive && found->second.sense.focusable();
}

// The clicks are cleared along with the flag because the record becomes next frame's previous
// record, where a leftover click could still be read.
void make_not_interactive(Response& record) {
  record.interactive = false;
  record.clicked = false;
  record.secondary_clicked = false;
}

// Tab and Shift+Tab move the focus through last frame's candidates (this frame's when that list is
// empty), wrapping at both ends. A focused widget that locked Tab last frame keeps both keys.
void cycle_focus(ContextState& state, std::optional<std::pair<WidgetId, std::uint32_t>> lock_filter) {
  // The filter comes from last frame, and it holds Tab only while the widget that set it still has
  // the focus. Returning here also leaves the key press in the input, so that widget can read it.
  if (lock_filter && (lock_filter->second & kFocusLockTab) != 0) {
    std::lock_guard lock(state.memory_lock);
    if (state.memory.focused == lock_filter->first) return;
  }
  bool backwards = false;
  bool forwards = false;
  {
    std::lock_guard lock(state.input_lock);
    Modifiers shift{};
    shift.shift = true;
    // Shift+Tab is tried first, and plain Tab is left unconsumed when it matched, so one frame
    // moves the focus by one step at most.
    backwards = consume_key(state.input, shift, Key::Tab) > 0;
    if (!backwards) forwards = consume_key(state.input, Modifiers{}, Key::Tab) > 0;
  }
  if (!backwards && !forwards) return;
  std::lock_guard lock(state.memory_lock);
  MemoryPart& memory = state.memory;
  const std::vector<WidgetId>& list =
      memory.previous_focus_candidates.empty() ? memory.focus_candidates : memory.previous_focus_candidates;
  if (list.empty()) return;
  const std::size_t n = list.size();
  // With no focus, or a focused widget missing from the list, Shift+Tab starts at the last entry
  // and Tab at the first.
  std::size_t pick = backwards ? n - 1 : 0;
  if (memory.focused) {
    const auto found = std::find(list.begin(), list.end(), *memory.focused);
    if (found != list.end()) {
      // `p` is the one-based place, which keeps the unsigned arithmetic from going below zero.
      // With n = 3 and the first entry focused, p = 1: backwards gives (3 + 1 - 2) % 3 = 2, the
      // last entry, and forwards gives 1. From the last entry, p = 3 and forwards wraps to 0.
      const std::size_t p = static_cast<std::size_t>(found - list.begin()) + 1;
      pick = backwards ? (n + p - 2) % n : (p < n ? p : 0);
    }
  }
  memory.focused = list[pick];
}

void begin_frame(ContextState& state, FrameInput input) {
  {
    std::lock_guard lock(state.input_lock);
    begin_input_frame(state.input, std::move(input));
  }
  std::optional<LayerId> carried;
  std::optional<std::pair<WidgetId, std::uint32_t>> lock_filter;
  {
    std::lock_guard lock(state.memory_lock);
    MemoryPart& memory = state.memory;
    // Recorded before `cycle_focus` runs, so a move made by Tab counts as a move within this
    // frame.
    memory.focused_at_frame_start = memory.focused;
    memory.previous_focus_candidates = std::move(memory.focus_candidates);
    memory.focus_candidates.clear();
    // The request must be taken out here, since `begin_pass` resets it. It lives on as
    // `carried_modal`, which `end_pass` compares with what the new pass sets.
    carried = std::exchange(memory.modal_request, std::nullopt);
  }
  {
    std::lock_guard lock(state.frame_lock);
    FrameStatePart& frame = state.frame;
    frame.frame_number += 1;
    // Swapped rather than moved, so that both maps keep their storage from frame to frame.
    std::swap(frame.previous_widget_records, frame.widget_records);
    frame.widget_records.clear();
    std::swap(frame.previous_scroll_chains, frame.scroll_chains);
    frame.scroll_chains.clear();
    frame.previous_layer_rects = std::move(frame.layer_rects);
    frame.layer_rects.clear();
    frame.repaint_delay = kIdleRepaintDelay;
    frame.text_input_owner.reset();
    frame.modal_set_this_pass = false;
    frame.carried_modal = carried;
    // Also taken before the first `begin_pass`, which clears the field.
    lock_filter = std::exchange(frame.focus_lock, std::nullopt);
  }
  cycle_focus(state, lock_filter);
}

// Empties what a pass rebuilds, so that a repeated pass does not add its shapes and records to
// those of the one before. The previous widget records, `carried_modal`, the repaint delay, the
// platform commands and the copied text are left alone and span all passes of the frame.
void begin_pass(ContextState& state, std::uint64_t k) {
  {
    std::lock_guard lock(state.memory_lock);
    state.memory.focus_candidates.clear();
    state.memory.modal_request.reset();
  }
  std::lock_guard lock(state.frame_lock);
  FrameStatePart& frame = state.frame;
  // `begin_frame` has already rotated the rectangles for the first pass. Later passes hit-test
  // against those of the pass just finished.
  if (k > 0) {
    frame.previous_layer_rects = std::move(frame.layer_rects);
    frame.layer_rects.clear();
  }
  frame.pass_count += 1;
  frame.paint_list.clear();
  frame.widget_records.clear();
  frame.scroll_chains.clear();
  frame.nodes.clear();
  frame.node_parents.clear();
  frame.enabled_requests.clear();
  frame.focusable_ids.clear();
  frame.focus_listing.clear();
  frame.modal_stack.clear();
  frame.busy = false;
  frame.another_pass = false;
  frame.modal_set_this_pass = false;
  frame.cursor_request.reset();
  frame.pass_modal.reset();
  frame.focus_lock.reset();
  frame.value_changed.clear();
}

// Steps after a pass's draw: the discard test and the pass's focus candidates. Returns whether the
// test fired.
bool end_pass(ContextState& state) {
  bool discarded = false;
  {
    std::lock_guard frame_lock(state.frame_lock);
    FrameStatePart& frame = state.frame;
    if (frame.carried_modal && !frame.modal_set_this_pass) {
      // The previous frame's modal layer was not set again: run the pass once more without it.
      discarded = true;
      // Nothing sets this again before the next frame, so the test fires at most once per frame
      // and cannot keep asking for passes.
      frame.carried_modal.reset();
      frame.another_pass = true;
      frame.repaint_delay = kNoDelay;
      // Widgets that asked to be enabled are switched back on here, except those on the layer in
      // `pass_modal`. This counts when `max_passes` allows no further pass: the records of this
      // pass are then the ones `end_frame` works with.
      for (const auto& [id, wanted] : frame.enabled_requests) {
        if (!wanted) continue;
        const auto record = frame.widget_records.find(id);
        if (record != frame.widget_records.end() && frame.pass_modal &&
            *frame.pass_modal == record->second.layer) {
          continue;
        }
        if (record != frame.widget_records.end()) record->second.interactive = true;
        set_node_disabled_locked(frame, id, false);
      }
    }
    // Collected after the loop above, so that widgets it switched back on are candidates too. The
    // order is that of `focusable_ids`.
    std::vector<WidgetId> candidates = interactive_focusables(frame);
    std::lock_guard memory_lock(state.memory_lock);
    state.memory.focus_candidates = std::move(candidates);
  }
  if (discarded) {
    // The input is consumed before the extra pass, so that it does not act a second time on what
    // this pass already handled. The frame lock has been released by now.
    std::lock_guard lock(state.input_lock);
    consume_frame_input_locked(state.input);
  }
  return discarded;
}

// Closes the modal state when the last pass set no modal layer, and gives the focus back to the
// widget that had it before. The caller holds the frame lock, and the widget records must still be
// those of the last pass.
void settle_modal_focus(ContextState& state) {
  FrameStatePart& frame = state.frame;
  if (frame.modal_set_this_pass) return;
  frame.modal_open = false;
  std::lock_guard lock(state.memory_lock);
  MemoryPart& memory = state.memory;
  memory.modal_request.reset();
  if (!frame.focus_before_modal) return;
  // A usable widget that already has the focus keeps it, and the remembered one is forgotten.
  if (memory.focused && record_is_interactive_focusable(frame, *memory.focused)) {
    frame.focus_before_modal.reset();
    return;
  }
  const WidgetId remembered = *frame.focus_before_modal;
  if (record_is_interactive_focusable(frame, remembered)) {
    memory.focused = remembered;
    frame.focus_before_modal.reset();
  } else if (!frame.widget_records.contains(remembered)) {
    // Forgotten only when the widget was not drawn at all. One that is drawn but not interactive
    // stays remembered, so a later frame can still return the focus to it.
    frame.focus_before_modal.reset();
  }
}

FrameOutput end_frame(ContextState& state) {
  FrameOutput output;
  std::lock_guard frame_lock(state.frame_lock);
  FrameStatePart& frame = state.frame;

  // Layers in order, each in the order its shapes were added: a counting sort over the order byte,
  // so that every shape is moved once rather than shuffled by a sort. A list whose layers were
  // painted in order already (the usual page) is handed on as it stands.
  output.shapes.reserve(frame.paint_list.size());
  const bool in_order = std::ranges::is_sorted(frame.paint_list, {},
                                               [](const PaintRecord& record) { return record.layer.order; });
  if (in_order) {
    for (PaintRecord& record : frame.paint_list) {
      output.shapes.push_back(ClippedShape{record.clip, std::move(record.shape)});
    }
  } else {
    // Counts are stored one place up, so after the running sum `starts[order]` is the first output
    // place of that order; order 255 needs index 256, hence 257 entries. For orders 2, 0, 2 the
    // sum gives starts[0] = 0 and starts[2] = 1, and `placed` becomes 1, 0, 2: the shape of order
    // 0 first, then the two of order 2 as they were added.
    std::array<std::size_t, 257> starts{};
    for (const PaintRecord& record : frame.paint_list) starts[std::size_t{record.layer.order} + 1] += 1;
    for (std::size_t order = 1; order < starts.size(); ++order) starts[order] += starts[order - 1];
    std::vector<std::size_t> placed(frame.paint_list.size());
    for (std::size_t i = 0; i < frame.paint_list.size(); ++i) {
      placed[starts[frame.paint_list[i].layer.order]++] = i;
    }
    for (const std::size_t i : placed) {
      PaintRecord& record = frame.paint_list[i];
      output.shapes.push_back(ClippedShape{record.clip, std::move(record.shape)});
    }
  }
  frame.paint_list.clear();

  output.pixels_per_point = display_scale_of(state);
  {
    std::unique_lock lock(state.textures->lock);
    // Exchanged for an empty delta, so each batch of texture changes is handed out once.
    output.texture_changes = std::exchange(state.textures->manager.pending, TexturesDelta{});
  }
  output.copied_text = std::exchange(frame.copied_text, std::string{});

  // Has to come before the block below, because it drops a modal request that the last pass did
  // not renew.
  settle_modal_focus(state);

  {
    std::lock_guard lock(state.memory_lock);
    MemoryPart& memory = state.memory;
    // Under a modal layer, widgets elsewhere are made unusable in the records that the next frame
    // reads as its previous ones. The nodes are disabled as well, and must be before the
    // accessibility update is built.
    if (memory.modal_request) {
      const LayerId modal = *memory.modal_request;
      for (auto& [id, record] : frame.widget_records) {
        if (record.layer == modal) continue;
        make_not_interactive(record);
        set_node_disabled_locked(frame, id, true);
      }
    }
    // Runs after the modal step, so focus on a widget behind the modal layer is dropped too.
    if (memory.focused && !record_is_interactive_focusable(frame, *memory.focused)) memory.focused.reset();
  }

  // Busy outranks a widget's request. A request is ignored when its widget is no longer
  // interactive, for instance because the modal step just switched it off.
  if (frame.busy) {
    output.cursor_icon = CursorIcon::Wait;
  } else if (frame.cursor_request && record_is_interactive(frame, frame.cursor_request->first)) {
    output.cursor_icon = frame.cursor_request->second;
  }

  {
    std::lock_guard lock(state.input_lock);
    // The press ends only after the passes, so in the frame where the button goes up widgets can
    // still see which of them was active.
    if ((state.input.buttons_down & 1U) == 0) {
      frame.active_widget.reset();
      frame.press_origin.reset();
    }
  }
  bool accessibility_active = false;
  {
    std::lock_guard lock(state.accessibility_lock);
    accessibility_active = state.accessibility_active;
  }
  if (accessibility_active) output.accessibility_update = build_accessibility_update(state);
  output.viewport_outputs[0] = ViewportOutput{
      std::exchange(frame.platform_commands, std::vector<PlatformCommand>{}), frame.repaint_delay};
  return output;
}

}  // namespace

// Keeps the order of `focusable_ids`, which becomes the Tab order through `focus_candidates`.
std::vector<WidgetId> interactive_focusables(const FrameStatePart& frame) {
  std::vector<WidgetId> out;
  out.reserve(frame.focusable_ids.size());
  for (WidgetId id : frame.focusable_ids) {
    if (record_is_interactive(frame, id)) out.push_back(id);
  }
  return out;
}

// Produces one frame's output. The steps depend on their order: `begin_frame` once, then
// `begin_pass`, draw and `end_pass` for each pass, then `end_frame` once on the state of the last
// pass.
FrameOutput run_ui_frame(const UiContext& context, FrameInput input, AppBundle bundle) {
  ContextState& state = context.state();
  begin_frame(state, std::move(input));
  std::uint64_t max_passes = 0;
  {
    std::lock_guard lock(state.options_lock);
    // Read once, so a limit changed while drawing applies from the next frame.
    max_passes = state.max_passes;
  }
  for (std::uint64_t k = 0;; ++k) {
    begin_pass(state, k);
    {
      // The scope makes the root `Ui` go away before `end_pass` looks at the state.
      UiBuilder builder;
      builder.max_rect = screen_rect(context);
      Ui root = ui_new(context, widget_id_from_key("root"), builder);
      if (bundle.first_pass) {
        // Cleared before the call, on this function's own copy of the bundle, so a repeated pass
        // draws again without a second `update`.
        bundle.first_pass = false;
        bundle.app.update(context, bundle.environment);
      }
      bundle.app.draw(root, bundle.environment);
    }
    (void)end_pass(state);
    bool again = false;
    {
      std::lock_guard lock(state.frame_lock);
      again = state.frame.another_pass;
    }
    // The limit is tested after a pass, so at least one runs even with a limit of 0. With 2, a
    // request in the first pass (k = 0) is granted since 1 < 2, and one in the second is not.
    if (!again || k + 1 >= max_passes) break;
  }
  return end_frame(state);
}

Rect screen_rect(const UiContext& context) {
  ContextState& state = context.state();
  std::lock_guard lock(state.input_lock);
  return state.input.screen_rect;
}

void request_repaint(const UiContext& context) {
  ContextState& state = context.state();
  std::lock_guard lock(state.frame_lock);
  state.frame.repaint_delay = kNoDelay;
}

// The shortest delay asked for in the frame wins, so a longer request cannot postpone an earlier
// one.
void request_repaint_after(const UiContext& context, RepaintDelay delay) {
  ContextState& state = context.state();
  std::lock_guard lock(state.frame_lock);
  state.frame.repaint_delay = std::min(state.frame.repaint_delay, delay);
}

void push_platform_command(const UiContext& context, PlatformCommand command) {
  ContextState& state = context.state();
  std::lock_guard lock(state.frame_lock);
  state.frame.platform_commands.push_back(std::move(command));
}

void copy_text_to_clipboard(const UiContext& context, std::string text) {
  ContextState& state = context.state();
  std::lock_guard lock(state.frame_lock);
  state.frame.copied_text = std::move(text);
}

std::uint64_t frame_number(const UiContext& context) {
  ContextState& state = context.state();
  std::lock_guard lock(state.frame_lock);
  return state.frame.frame_number;
}

std::uint64_t pass_count(const UiContext& context) {
  ContextState& state = context.state();
  std::lock_guard lock(state.frame_lock);
  return state.frame.pass_count;
}

void request_busy(const UiContext& context) {
  ContextState& state = context.state();
  std::lock_guard lock(state.frame_lock);
  state.frame.busy = true;
}

// Valid for the current pass only, as `begin_pass` clears it, and granted only while `max_passes`
// leaves room.
void request_another_pass(const UiContext& context) {
  ContextState& state = context.state();
  std::lock_guard lock(state.frame_lock);
  state.frame.another_pass = true;
}

void set_max_passes(const UiContext& context, std::uint64_t passes) {
  ContextState& state = context.state();
  std::lock_guard lock(state.options_lock);
  state.max_passes = passes;
}

// The returned pointer shares ownership, so a caller can go on using the style after another one
// has been set.
std::shared_ptr<const Style> context_style(const UiContext& context) {
  ContextState& state = context.state();
  std::lock_guard lock(state.style_lock);
  return state.style;
}

void set_context_style(const UiContext& context, std::shared_ptr<const Style> style) {
  ZK_CHECK(style != nullptr, "a context style is required");
  ContextState& state = context.state();
  std::lock_guard lock(state.style_lock);
  state.style = std::move(style);
}

void set_text_layout(const UiContext& context, std::shared_ptr<TextLayout> layout) {
  ContextState& state = context.state();
  std::lock_guard lock(state.style_lock);
  state.text_layout = std::move(layout);
}

std::shared_ptr<TextLayout> context_text_layout(const UiContext& context) {
  ContextState& state = context.state();
  std::lock_guard lock(state.style_lock);
  return state.text_layout;
}

// `fn` runs with the input lock held. It must not call `screen_rect`, `consume_frame_input` or
// anything else here that takes that lock.
void lock_input_and(const UiContext& context, void (*fn)(InputState&, void*), void* user) {
  ContextState& state = context.state();
  std::lock_guard lock(state.input_lock);
  fn(state.input, user);
}

void consume_frame_input(const UiContext& context) {
  ContextState& state = context.state();
  std::lock_guard lock(state.input_lock);
  consume_frame_input_locked(state.input);
}

std::optional<WidgetId> focused_widget(const UiContext& context) {
  ContextState& state = context.state();
  std::lock_guard lock(state.memory_lock);
  return state.memory.focused;
}

bool focus_moved_in_frame(const UiContext& context) {
  ContextState& state = context.state();
  std::lock_guard lock(state.memory_lock);
  return state.memory.focused != state.memory.focused_at_frame_start;
}

// The focus changes at once, but `end_frame` removes it again unless the last pass drew this
// widget as interactive and focusable.
void request_focus(const UiContext& context, WidgetId id) {
  ContextState& state = context.state();
  std::lock_guard lock(state.memory_lock);
  state.memory.focused = id;
}

void surrender_focus(const UiContext& context, WidgetId id) {
  ContextState& state = context.state();
  std::lock_guard lock(state.memory_lock);
  if (state.memory.focused == id) state.memory.focused.reset();
}

// There is a single slot, so the last caller wins. `begin_pass` empties it, so a widget that wants
// to keep its keys has to call this in every pass.
void set_focus_lock_filter(const UiContext& context, WidgetId id, std::uint32_t filter) {
  ContextState& state = context.state();
  std::lock_guard lock(state.frame_lock);
  state.frame.focus_lock = std::pair{id, filter};
}

std::vector<WidgetId> focus_candidates(const UiContext& context) {
  ContextState& state = context.state();
  std::lock_guard lock(state.memory_lock);
  return state.memory.focus_candidates;
}

// Also true early in a frame, before the layer has been set again, because `carried_modal` still
// stands for last frame's modal layer.
bool modal_layer_active(const UiContext& context) {
  ContextState& state = context.state();
  std::scoped_lock locks(state.memory_lock, state.frame_lock);
  return state.frame.pass_modal || state.frame.carried_modal || state.memory.modal_request;
}

// Has to be called in each pass for as long as the layer is modal; a pass without the call makes
// `end_pass` and `settle_modal_focus` treat it as closed. The memory and frame locks are taken in
// turn, not together.
void set_modal_layer(const UiContext& context, LayerId layer) {
  ContextState& state = context.state();
  std::optional<WidgetId> focused;
  {
    std::lock_guard lock(state.memory_lock);
    focused = state.memory.focused;
  }
  std::vector<WidgetId> on_layer;
  {
    std::lock_guard lock(state.frame_lock);
    FrameStatePart& frame = state.frame;
    // The focus is remembered on the first call only. Later calls, in other passes or for a second
    // layer, would otherwise overwrite it with a widget inside the modal layer.
    if (!frame.modal_open) {
      frame.focus_before_modal = focused;
      frame.modal_open = true;
    }
    frame.modal_set_this_pass = true;
    if (std::find(frame.modal_stack.begin(), frame.modal_stack.end(), layer) == frame.modal_stack.end()) {
      frame.modal_stack.push_back(layer);
    }
    for (const auto& [id, record] : frame.widget_records) {
      if (record.layer == layer) on_layer.push_back(id);
    }
    // Sorted for the binary search at the end.
    std::ranges::sort(on_layer);
    // The focus candidates below keep only the layer's widgets.
    for (auto& [id, listing] : frame.focus_listing) {
      // Clears the candidate bit of widgets that are about to leave the list and keeps the other
      // bit: a value of 3 becomes 1. The bits must match the lists, since they stand in for
      // searching them.
      const auto record = frame.widget_records.find(id);
      if (record == frame.widget_records.end() || record->second.layer != layer)
        listing = static_cast<std::uint8_t>(listing & ~kInFocusCandidates);
    }
  }
  std::lock_guard lock(state.memory_lock);
  // The latest layer set is the one `end_frame` keeps interactive.
  state.memory.modal_request = layer;
  std::erase_if(state.memory.focus_candidates,
                [&](WidgetId id) { return !std::ranges::binary_search(on_layer, id); });
}

// A known layer is updated in place and keeps its position, which matters because the hit test
// settles equal orders by position.
void set_layer_rect(const UiContext& context, LayerId layer, const Rect& rect) {
  ContextState& state = context.state();
  std::lock_guard lock(state.frame_lock);
  for (auto& [known, known_rect] : state.frame.layer_rects) {
    if (known == layer) {
      known_rect = rect;
      return;
    }
  }
  state.frame.layer_rects.emplace_back(layer, rect);
}

// Finds the top-most layer under the point from last round's layers and this pass's new ones.
// Using the previous list lets a layer drawn early learn about one above it that has not been
// drawn yet in this pass.
bool layer_accepts_pointer(const FrameStatePart& frame, LayerId layer, Vec2 pointer) {
  std::optional<LayerId> top;
  auto consider = [&](LayerId candidate, const Rect& rect) {
    if (!rect.contains(pointer)) return;
    // The later candidate wins among equal orders.
    if (!top || candidate.order >= top->order) top = candidate;
  };
  for (const auto& [candidate, rect] : frame.previous_layer_rects) {
    // A rectangle already set in this pass replaces the older one, so a layer that moved is tested
    // where it is now.
    const Rect* current = &rect;
    for (const auto& [now, now_rect] : frame.layer_rects) {
      if (now == candidate) {
        current = &now_rect;
        break;
      }
    }
    consider(candidate, *current);
  }
  for (const auto& [candidate, rect] : frame.layer_rects) {
    const bool listed = std::any_of(frame.previous_layer_rects.begin(), frame.previous_layer_rects.end(),
                                    [&](const auto& entry) { return entry.first == candidate; });
    if (!listed) consider(candidate, rect);
  }
  if (!top || *top == layer) return true;
  // Reached when another layer is on top. The asking layer still gets the pointer if its order is
  // higher, as with a new layer that has no rectangle yet; an equal order is refused.
  return layer.order > top->order;
}

bool pointer_reaches_layer(ContextState& state, LayerId layer, Vec2 pointer) {
  const std::scoped_lock lock(state.memory_lock, state.frame_lock);
  const FrameStatePart& frame = state.frame;
  const std::optional<LayerId>& closed = frame.pass_modal;
  const std::optional<LayerId>& previous = frame.carried_modal;
  const std::optional<LayerId>& modal = state.memory.modal_request;
  // The first one set decides: the layer in `pass_modal`, then last frame's modal layer, then the
  // one requested in this pass. Rectangles do not count then, and other layers are refused
  // wherever the pointer is.
  const std::optional<LayerId> pointer_layer = closed ? closed : (previous ? previous : modal);
  if (pointer_layer) return *pointer_layer == layer;
  return layer_accepts_pointer(frame, layer, pointer);
}

bool layer_accepts_pointer_now(const UiContext& context, LayerId layer, Vec2 pointer) {
  ContextState& state = context.state();
  std::lock_guard lock(state.frame_lock);
  return layer_accepts_pointer(state.frame, layer, pointer);
}

// The last request of a pass wins, and the id is kept so that `end_frame` can check that the
// widget is still interactive.
void request_cursor_icon(const UiContext& context, WidgetId id, CursorIcon icon) {
  ContextState& state = context.state();
  std::lock_guard lock(state.frame_lock);
  state.frame.cursor_request = std::pair{id, icon};
}

// Rearranges only the ids named in `order`, within the places they already occupy. With list 1, 2,
// 3, 4 and order 4, 2, places 1 and 3 are collected and refilled by rank, giving 1, 4, 3, 2. Ids
// in `order` that the list lacks are ignored.
void reorder_focus_ids(std::vector<WidgetId>& list, const std::vector<WidgetId>& order) {
  // An id listed twice in `order` keeps its first place, so the sort stays stable and well defined.
  std::unordered_map<WidgetId, std::size_t> rank;
  rank.reserve(order.size());
  for (std::size_t i = 0; i < order.size(); ++i) rank.try_emplace(order[i], i);
  std::vector<std::size_t> positions;
  std::vector<std::pair<std::size_t, WidgetId>> found;
  for (std::size_t i = 0; i < list.size(); ++i) {
    const auto at = rank.find(list[i]);
    if (at == rank.end()) continue;
    positions.push_back(i);
    found.emplace_back(at->second, list[i]);
  }
  std::stable_sort(found.begin(), found.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (std::size_t i = 0; i < positions.size(); ++i) list[positions[i]] = found[i].second;
}

// Both lists are changed because `end_pass` rebuilds the candidates from `focusable_ids`, so a new
// order in the candidates alone would be lost. Only ids already listed in this pass can move, so
// call it after those widgets are drawn.
void set_focus_order(const UiContext& context, const std::vector<WidgetId>& ids) {
  ContextState& state = context.state();
  {
    std::lock_guard lock(state.frame_lock);
    reorder_focus_ids(state.frame.focusable_ids, ids);
  }
  std::lock_guard lock(state.memory_lock);
  reorder_focus_ids(state.memory.focus_candidates, ids);
}

std::vector<WidgetId> copy_frame_id_list(const UiContext& context) {
  ContextState& state = context.state();
  std::lock_guard lock(state.frame_lock);
  return state.frame.focusable_ids;
}

// The owner has to be present and hold the focus; without the first test, no owner and no focus
// would compare equal.
bool wants_keyboard_input(const UiContext& context) {
  ContextState& state = context.state();
  std::optional<WidgetId> owner;
  {
    std::lock_guard lock(state.frame_lock);
    owner = state.frame.text_input_owner;
  }
  std::lock_guard lock(state.memory_lock);
  return owner && state.memory.focused == owner;
}

}  // namespace zk::ui
