// The typed widget memory's untyped operations, the named kinds the UI shares, and the locked
// operations on the context's memory.
#include <utility>

#include "context_state.h"
#include "zk/ui/widget_memory.h"

namespace zk::ui {

// Entries are keyed by id and type together, so one id can hold values of several types. The
// pointer is borrowed from the map and ends with the entry, so for the context's memory it must
// not outlive the guard.
const StoredValue* TypedWidgetMemory::find(WidgetId id, TypeKey type) const {
  const auto found = map_.find(Key{id, type});
  // The stored value's own type is compared as well, so a caller that gets a pointer can rely on
  // the type it asked for.
  if (found == map_.end() || !(found->second->type_key() == type)) return nullptr;
  return found->second.get();
}

StoredValue* TypedWidgetMemory::find_mutable(WidgetId id, TypeKey type) {
  const auto found = map_.find(Key{id, type});
  if (found == map_.end() || !(found->second->type_key() == type)) return nullptr;
  return found->second.get();
}

// Removes the entry and hands its ownership to the caller; a missing entry gives null.
std::unique_ptr<StoredValue> widget_state_take(TypedWidgetMemory& memory, WidgetId id, TypeKey type) {
  const auto found = memory.map_.find(TypedWidgetMemory::Key{id, type});
  if (found == memory.map_.end()) return nullptr;
  // The box has to be moved out first, since erasing the entry destroys whatever it still owns.
  std::unique_ptr<StoredValue> box = std::move(found->second);
  memory.map_.erase(found);
  return box;
}

// Takes the lock on the context's widget memory and holds it for the guard's lifetime. References
// obtained through memory() should not be used after the guard is gone.
WidgetMemoryGuard::WidgetMemoryGuard(const UiContext& context)
    : lock_(context.state().widget_memory_lock), memory_(&context.state().widget_memory) {}

// Hashes the key to an id and reads the flag under the lock; a flag that was never stored counts
// as false.
bool stored_flag(const UiContext& context, std::string_view key) {
  const WidgetMemoryGuard guard(context);
  return widget_state_get_flag(guard.memory(), widget_id_from_key(key)).value_or(false);
}

// Like the other functions here that receive the memory itself, this takes no lock. For the
// context's shared memory the caller holds a WidgetMemoryGuard around the call, as stored_flag
// does.
void widget_state_put_id_list(TypedWidgetMemory& memory, WidgetId id, std::vector<WidgetId> ids) {
  memory.put(id, std::move(ids));
}
std::optional<std::vector<WidgetId>> widget_state_get_id_list(const TypedWidgetMemory& memory, WidgetId id) {
  return memory.get<std::vector<WidgetId>>(id);
}
void widget_state_put_id(TypedWidgetMemory& memory, WidgetId id, WidgetId value) {
  memory.put(id, value);
}
void scroll_state_put(TypedWidgetMemory& memory, WidgetId id, ScrollState state) {
  memory.put(id, state);
}
std::optional<ScrollState> scroll_state_get(const TypedWidgetMemory& memory, WidgetId id) {
  return memory.get<ScrollState>(id);
}
// The request is kept under an id derived from the area's id. Whoever stores one must derive it
// with the same key, or it will not be found here.
std::optional<ScrollRequest> scroll_request_get(const TypedWidgetMemory& memory, WidgetId scroll_area) {
  return memory.get<ScrollRequest>(widget_id_with_key(scroll_area, "scroll-request"));
}
void widget_state_put_text(TypedWidgetMemory& memory, WidgetId id, std::string text) {
  memory.put(id, std::move(text));
}
std::optional<std::string> widget_state_get_text(const TypedWidgetMemory& memory, WidgetId id) {
  return memory.get<std::string>(id);
}
void widget_state_put_vec2(TypedWidgetMemory& memory, WidgetId id, Vec2 value) {
  memory.put(id, value);
}
std::optional<Vec2> widget_state_get_vec2(const TypedWidgetMemory& memory, WidgetId id) {
  return memory.get<Vec2>(id);
}
void widget_state_put_pair(TypedWidgetMemory& memory, WidgetId id, std::array<std::uint64_t, 2> value) {
  memory.put(id, value);
}
std::optional<std::array<std::uint64_t, 2>> widget_state_get_pair(const TypedWidgetMemory& memory,
                                                                  WidgetId id) {
  return memory.get<std::array<std::uint64_t, 2>>(id);
}
void widget_state_put_pair16(TypedWidgetMemory& memory, WidgetId id, std::array<std::uint32_t, 4> value) {
  memory.put(id, value);
}
std::optional<std::array<std::uint32_t, 4>> widget_state_get_pair16(const TypedWidgetMemory& memory,
                                                                    WidgetId id) {
  return memory.get<std::array<std::uint32_t, 4>>(id);
}
void widget_state_put_flag(TypedWidgetMemory& memory, WidgetId id, bool value) {
  memory.put(id, value);
}
// Accepts a flag stored as a bool or as a byte, where any byte other than zero is true. If both
// exist under the id, the bool decides.
std::optional<bool> widget_state_get_flag(const TypedWidgetMemory& memory, WidgetId id) {
  // The condition tests whether a bool is present, not its value, so a stored false is returned as
  // false and does not fall through to the byte.
  if (const std::optional<bool> flag = memory.get<bool>(id)) return flag;
  if (const std::optional<std::uint8_t> byte = memory.get<std::uint8_t>(id)) return *byte != 0;
  return std::nullopt;
}
// A byte stored here is also what widget_state_get_flag falls back to when the id has no bool.
void widget_state_put_byte(TypedWidgetMemory& memory, WidgetId id, std::uint8_t value) {
  memory.put(id, value);
}
std::optional<std::uint8_t> widget_state_get_byte(const TypedWidgetMemory& memory, WidgetId id) {
  return memory.get<std::uint8_t>(id);
}
// Numbers are found only under the exact type they were stored with: a value put here is not seen
// by widget_state_get_word or widget_state_get_byte for the same id.
void widget_state_put_u16(TypedWidgetMemory& memory, WidgetId id, std::uint16_t value) {
  memory.put(id, value);
}
std::optional<std::uint16_t> widget_state_get_u16(const TypedWidgetMemory& memory, WidgetId id) {
  return memory.get<std::uint16_t>(id);
}
void widget_state_put_word(TypedWidgetMemory& memory, WidgetId id, std::uint64_t value) {
  memory.put(id, value);
}
std::optional<std::uint64_t> widget_state_get_word(const TypedWidgetMemory& memory, WidgetId id) {
  return memory.get<std::uint64_t>(id);
}
void widget_state_put_f64(TypedWidgetMemory& memory, WidgetId id, double value) {
  memory.put(id, value);
}
std::optional<double> widget_state_get_f64(const TypedWidgetMemory& memory, WidgetId id) {
  return memory.get<double>(id);
}

void preview_texture_put_locked(const UiContext& context, WidgetId id, PreviewTexture texture) {
  WidgetMemoryGuard guard(context);
  guard.memory().put(id, std::move(texture));
}

std::optional<PreviewTexture> preview_texture_get_locked(const UiContext& context, WidgetId id) {
  WidgetMemoryGuard guard(context);
  // The result is built before the guard is destroyed, so the read finishes under the lock.
  return guard.memory().get<PreviewTexture>(id);
}

// Marks the text edit so that its whole text is to be selected, keeping the rest of its stored
// state. If there is none yet, it starts from a default state. One guard spans reading and
// writing, so no other holder of the lock can change the state in between.
void text_edit_state_load(const UiContext& context, WidgetId text_edit) {
  WidgetMemoryGuard guard(context);
  const WidgetId key = widget_id_with_key(text_edit, "edit-state");
  TextEditState state = guard.memory().get<TextEditState>(key).value_or(TextEditState{});
  state.select_all_requested = true;
  // The state above is a separate copy, so the change takes effect only once it is put back.
  guard.memory().put(key, std::move(state));
}

// Reads from the same derived id that text_edit_state_load writes to; without a stored state there
// is no cursor to report.
std::optional<std::uint64_t> text_edit_cursor_get(const UiContext& context, WidgetId text_edit) {
  WidgetMemoryGuard guard(context);
  const std::optional<TextEditState> state =
      guard.memory().get<TextEditState>(widget_id_with_key(text_edit, "edit-state"));
  if (!state) return std::nullopt;
  return state->cursor;
}

// Area rectangles live in a different store with its own lock, so a WidgetMemoryGuard does not
// protect them. A second rectangle for the same id replaces the first.
void memory_insert_rect(const UiContext& context, WidgetId id, const Rect& rect) {
  ContextState& state = context.state();
  std::lock_guard lock(state.memory_lock);
  state.memory.area_rects.insert_or_assign(id, rect);
}

std::optional<Rect> memory_rect(const UiContext& context, WidgetId id) {
  ContextState& state = context.state();
  std::lock_guard lock(state.memory_lock);
  const auto found = state.memory.area_rects.find(id);
  if (found == state.memory.area_rects.end()) return std::nullopt;
  // Copied into the result while the lock is still held, so the caller keeps no reference into the
  // map.
  return found->second;
}

}  // namespace zk::ui
