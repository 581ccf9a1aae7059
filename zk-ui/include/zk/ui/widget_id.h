// Widget identifiers: a 64-bit SipHash-1-3 (zero key) of the key values that name a widget, fed in
// a fixed byte form, never 0. The id is the only link between a widget in one frame and the same
// widget in the next: focus, per-widget memory, layers and accessibility nodes all key on it.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "zk/base/siphash.h"

namespace zk::ui {

struct WidgetId {
  std::uint64_t value = 1;
  friend auto operator<=>(const WidgetId&, const WidgetId&) = default;
};

// The layer a widget paints into and is hit-tested on; layers of a higher order lie above.
struct LayerId {
  WidgetId id{};
  std::uint8_t order = 1;
  friend bool operator==(const LayerId&, const LayerId&) = default;
};

// Feeds key values to the hash in their fixed byte forms (integers little-endian):
//   a string: its bytes, then one byte 0xFF; an N-bit number: its N/8 bytes; an id or any other
//   64-bit word: 8 bytes; an optional number: an 8-byte tag (0 absent, 1 present), then the number
//   only when present.
class IdHasher {
 public:
  IdHasher& key(std::string_view text);
  IdHasher& u8(std::uint8_t value);
  IdHasher& u16(std::uint16_t value);
  IdHasher& u32(std::uint32_t value);
  IdHasher& u64(std::uint64_t value);
  IdHasher& id(WidgetId value) { return u64(value.value); }
  IdHasher& optional_u64(std::optional<std::uint64_t> value);
  // Feeds raw bytes with no terminator (the building block of the forms above).
  IdHasher& bytes(const std::uint8_t* data, std::size_t size);

  // The SipHash-1-3 result; 0 becomes 1.
  [[nodiscard]] WidgetId finish() const;

 private:
  void compress(std::uint64_t word);

  // The zero key's starting state.
  base::SipState state_;
  std::uint64_t tail_ = 0;
  std::uint64_t length_ = 0;
};

// The raw 64-bit SipHash-1-3 of a byte string under the all-zero key.
[[nodiscard]] std::uint64_t siphash13(const std::uint8_t* data, std::size_t size);
// The id of a hash result: the result itself, or 1 for 0.
[[nodiscard]] constexpr WidgetId widget_id_from_hash(std::uint64_t hash) {
  return WidgetId{hash == 0 ? 1 : hash};
}

[[nodiscard]] WidgetId widget_id_from_key(std::string_view key);
[[nodiscard]] WidgetId widget_id_from_text(std::string_view text);
[[nodiscard]] WidgetId widget_id_from_word(std::uint64_t word);
[[nodiscard]] WidgetId widget_id_from_choice(std::optional<std::uint64_t> choice, std::string_view key);
[[nodiscard]] WidgetId widget_id_from_key_pair(std::string_view a, std::string_view b);
[[nodiscard]] WidgetId widget_id_from_key_pair_index(std::string_view a, std::string_view b,
                                                     std::uint64_t index);
[[nodiscard]] WidgetId widget_id_from_key_byte(std::string_view key, std::uint8_t byte);
[[nodiscard]] WidgetId widget_id_from_key_byte_b(std::string_view key, std::uint8_t byte);
[[nodiscard]] WidgetId widget_id_from_key_index(std::string_view key, std::uint64_t index);
[[nodiscard]] WidgetId widget_id_from_key_u32(std::string_view key, std::uint32_t value);
[[nodiscard]] WidgetId widget_id_from_key_u16(std::string_view key, std::uint16_t value);
[[nodiscard]] WidgetId widget_id_with_index(WidgetId parent, std::uint64_t index);
[[nodiscard]] WidgetId widget_id_with_key(WidgetId parent, std::string_view key);
[[nodiscard]] WidgetId widget_id_with_key_pair(WidgetId parent, std::string_view a, std::string_view b);
[[nodiscard]] WidgetId widget_id_with_key_index(WidgetId parent, std::string_view key, std::uint64_t index);
[[nodiscard]] WidgetId widget_id_with_key_index_b(WidgetId parent, std::string_view key, std::uint64_t a,
                                                  std::uint64_t b);
[[nodiscard]] WidgetId widget_id_with_key_index_u32(WidgetId parent, std::string_view key,
                                                    std::uint64_t index, std::uint32_t value);
[[nodiscard]] WidgetId widget_id_with_key_index_c(WidgetId parent, std::string_view key, std::uint64_t index,
                                                  std::uint16_t value);
[[nodiscard]] WidgetId widget_id_with_key_u32(WidgetId parent, std::string_view key, std::uint32_t value);
[[nodiscard]] WidgetId widget_id_with_key_u32_pair(WidgetId parent, std::string_view key, std::uint32_t a,
                                                   std::uint32_t b);

}  // namespace zk::ui

template <>
struct std::hash<zk::ui::WidgetId> {
  std::size_t operator()(zk::ui::WidgetId id) const noexcept {
    // Ids are already uniform hashes.
    return static_cast<std::size_t>(id.value);
  }
};
