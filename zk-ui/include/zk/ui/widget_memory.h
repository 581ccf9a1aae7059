// Typed widget memory: what a widget must remember from one frame to the next, keyed by its id and by
// the type of the stored value, so that several values of different types can hang off one id. The
// store lives in the context behind its widget-memory lock; `WidgetMemoryGuard` holds that lock.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "zk/ui/geometry.h"
#include "zk/ui/texture.h"
#include "zk/ui/ui_context.h"
#include "zk/ui/widget_id.h"

namespace zk::ui {

// Distinct for every stored type: the address of a per-type tag, widened to 128 bits.
struct TypeKey {
  std::uint64_t high = 0;
  std::uint64_t low = 0;
  friend bool operator==(const TypeKey&, const TypeKey&) = default;
};

namespace detail {
template <class T>
inline constexpr char kTypeTag = 0;
}  // namespace detail

template <class T>
[[nodiscard]] TypeKey type_key_of() {
  return TypeKey{0, static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(&detail::kTypeTag<T>))};
}

// A boxed value with its type's operations: destruction through the virtual destructor and the
// query of its own type key.
class StoredValue {
 public:
  StoredValue() = default;
  StoredValue(const StoredValue&) = delete;
  StoredValue& operator=(const StoredValue&) = delete;
  virtual ~StoredValue() = default;
  [[nodiscard]] virtual TypeKey type_key() const = 0;
};

template <class T>
class Stored final : public StoredValue {
 public:
  explicit Stored(T v) : value(std::move(v)) {}
  [[nodiscard]] TypeKey type_key() const override { return type_key_of<T>(); }
  T value;
};

class TypedWidgetMemory;

// Removes the entry of that type under the id and hands its box over, with its type's operations, to
// the caller, who downcasts or destroys it; none when there is no entry.
[[nodiscard]] std::unique_ptr<StoredValue> widget_state_take(TypedWidgetMemory& memory, WidgetId id,
                                                             TypeKey type);

class TypedWidgetMemory {
 public:
  // Replaces the value of the same type under the id; values of other types stay.
  template <class T>
  void put(WidgetId id, T value) {
    map_[Key{id, type_key_of<T>()}] = std::make_unique<Stored<T>>(std::move(value));
  }
  // A copy of the value of type T under the id, or none.
  template <class T>
  [[nodiscard]] std::optional<T> get(WidgetId id) const {
    const StoredValue* found = find(id, type_key_of<T>());
    if (found == nullptr) return std::nullopt;
    return static_cast<const Stored<T>*>(found)->value;
  }
  // The value of type T under the id, moved out of the store; none when there is none.
  template <class T>
  [[nodiscard]] std::optional<T> take_value(WidgetId id) {
    std::unique_ptr<StoredValue> box = widget_state_take(*this, id, type_key_of<T>());
    if (!box) return std::nullopt;
    return std::move(static_cast<Stored<T>*>(box.get())->value);
  }
  // The value of type T under the id, to change in place (a long list grows without being taken
  // out and put back); null when there is none. Valid until the entry is replaced or taken.
  template <class T>
  [[nodiscard]] T* find_value(WidgetId id) {
    StoredValue* found = find_mutable(id, type_key_of<T>());
    return found == nullptr ? nullptr : &static_cast<Stored<T>*>(found)->value;
  }
  [[nodiscard]] std::size_t size() const { return map_.size(); }

 private:
  friend std::unique_ptr<StoredValue> widget_state_take(TypedWidgetMemory& memory, WidgetId id, TypeKey type);
  struct Key {
    WidgetId id;
    TypeKey type;
    friend bool operator==(const Key&, const Key&) = default;
  };
  struct KeyHash {
    std::size_t operator()(const Key& k) const noexcept {
      return static_cast<std::size_t>(k.id.value ^ (k.type.low * 0x9E3779B97F4A7C15ULL) ^ k.type.high);
    }
  };
  [[nodiscard]] const StoredValue* find(WidgetId id, TypeKey type) const;
  [[nodiscard]] StoredValue* find_mutable(WidgetId id, TypeKey type);

  std::unordered_map<Key, std::unique_ptr<StoredValue>, KeyHash> map_;
};

// Holds the context's widget-memory lock for its lifetime.
class WidgetMemoryGuard {
 public:
  explicit WidgetMemoryGuard(const UiContext& context);
  [[nodiscard]] TypedWidgetMemory& memory() const { return *memory_; }

 private:
  std::unique_lock<std::mutex> lock_;
  TypedWidgetMemory* memory_;
};

// The flag stored under `key` in the context's widget memory, read under its lock as a bool or a
// byte; false when nothing is stored there.
[[nodiscard]] bool stored_flag(const UiContext& context, std::string_view key);

// The records of the kinds the UI core and its widgets share.
struct ScrollState {
  Vec2 offset{};
  Vec2 content_size{};
};
struct ScrollRequest {
  Rect target{};  // in the scroll area's content coordinates
  std::uint64_t frame = 0;
  std::uint8_t align = kAlignNone;
};
struct PreviewTexture {
  TextureHandle handle;
  std::uint64_t image_identity = 0;
};
// An input method's composition in progress: the characters being composed (never empty) and the
// part of them the input method marks, as character indices (start <= end <= character count).
struct Preedit {
  std::string text{};
  std::optional<std::pair<std::uint64_t, std::uint64_t>> cursor_range{};
  friend bool operator==(const Preedit&, const Preedit&) = default;
};
// The text edit's "edit-state" record. Cursor and anchor are byte offsets into the edited text, on
// character boundaries; the cursor is absent only in a record made by a select-all request before
// the field was first shown.
struct TextEditState {
  std::optional<std::uint64_t> cursor{};
  bool select_all_requested = false;
  std::optional<std::uint64_t> anchor{};
  std::optional<Preedit> preedit{};
  float scroll_offset = 0.0F;
};

void widget_state_put_id_list(TypedWidgetMemory& memory, WidgetId id, std::vector<WidgetId> ids);
[[nodiscard]] std::optional<std::vector<WidgetId>> widget_state_get_id_list(const TypedWidgetMemory& memory,
                                                                            WidgetId id);
void widget_state_put_id(TypedWidgetMemory& memory, WidgetId id, WidgetId value);
void scroll_state_put(TypedWidgetMemory& memory, WidgetId id, ScrollState state);
[[nodiscard]] std::optional<ScrollState> scroll_state_get(const TypedWidgetMemory& memory, WidgetId id);
[[nodiscard]] std::optional<ScrollRequest> scroll_request_get(const TypedWidgetMemory& memory,
                                                              WidgetId scroll_area);
void widget_state_put_text(TypedWidgetMemory& memory, WidgetId id, std::string text);
[[nodiscard]] std::optional<std::string> widget_state_get_text(const TypedWidgetMemory& memory, WidgetId id);
void widget_state_put_vec2(TypedWidgetMemory& memory, WidgetId id, Vec2 value);
[[nodiscard]] std::optional<Vec2> widget_state_get_vec2(const TypedWidgetMemory& memory, WidgetId id);
void widget_state_put_pair(TypedWidgetMemory& memory, WidgetId id, std::array<std::uint64_t, 2> value);
[[nodiscard]] std::optional<std::array<std::uint64_t, 2>> widget_state_get_pair(
    const TypedWidgetMemory& memory, WidgetId id);
void widget_state_put_pair16(TypedWidgetMemory& memory, WidgetId id, std::array<std::uint32_t, 4> value);
[[nodiscard]] std::optional<std::array<std::uint32_t, 4>> widget_state_get_pair16(
    const TypedWidgetMemory& memory, WidgetId id);
void widget_state_put_flag(TypedWidgetMemory& memory, WidgetId id, bool value);
// A flag that its writer keeps as a bool or as a byte (0 clear, anything else set); none when neither
// is stored under the id.
[[nodiscard]] std::optional<bool> widget_state_get_flag(const TypedWidgetMemory& memory, WidgetId id);
void widget_state_put_byte(TypedWidgetMemory& memory, WidgetId id, std::uint8_t value);
[[nodiscard]] std::optional<std::uint8_t> widget_state_get_byte(const TypedWidgetMemory& memory, WidgetId id);
void widget_state_put_u16(TypedWidgetMemory& memory, WidgetId id, std::uint16_t value);
[[nodiscard]] std::optional<std::uint16_t> widget_state_get_u16(const TypedWidgetMemory& memory, WidgetId id);
void widget_state_put_word(TypedWidgetMemory& memory, WidgetId id, std::uint64_t value);
[[nodiscard]] std::optional<std::uint64_t> widget_state_get_word(const TypedWidgetMemory& memory,
                                                                 WidgetId id);
void widget_state_put_f64(TypedWidgetMemory& memory, WidgetId id, double value);
[[nodiscard]] std::optional<double> widget_state_get_f64(const TypedWidgetMemory& memory, WidgetId id);

void preview_texture_put_locked(const UiContext& context, WidgetId id, PreviewTexture texture);
[[nodiscard]] std::optional<PreviewTexture> preview_texture_get_locked(const UiContext& context, WidgetId id);

// Sets the select-all request of the text edit's "edit-state" record (a default record when none).
void text_edit_state_load(const UiContext& context, WidgetId text_edit);
// The stored cursor of the text edit's "edit-state" record, when present.
[[nodiscard]] std::optional<std::uint64_t> text_edit_cursor_get(const UiContext& context, WidgetId text_edit);

// The id-to-rectangle map of the context's memory (memory lock).
void memory_insert_rect(const UiContext& context, WidgetId id, const Rect& rect);
[[nodiscard]] std::optional<Rect> memory_rect(const UiContext& context, WidgetId id);

}  // namespace zk::ui
