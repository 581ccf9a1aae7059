// The id makers: the zero-key SipHash-1-3 of zk_base fed value by value.
#include "zk/ui/widget_id.h"

#include "zk/base/siphash.h"

namespace zk::ui {

std::uint64_t siphash13(const std::uint8_t* data, std::size_t size) {
  return base::siphash13(base::SipKey{}, base::Bytes(data, size));
}

// Takes one full word of eight input bytes. Bytes that do not fill a word wait in tail_.
void IdHasher::compress(std::uint64_t word) {
  base::sip_compress(state_, word);
}

// Packs bytes into words, the first byte lowest: 0x01 then 0x02 on a new hasher leaves 0x0201 in
// tail_. How the input is cut into calls does not matter, since length_ carries the position over
// from one call to the next.
IdHasher& IdHasher::bytes(const std::uint8_t* data, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i) {
    const unsigned fill = static_cast<unsigned>(length_ & 7);
    tail_ |= static_cast<std::uint64_t>(data[i]) << (8 * fill);
    ++length_;
    if (fill == 7) {
      compress(tail_);
      // The next bytes are combined with OR, so leftovers of the finished word would corrupt them.
      tail_ = 0;
    }
  }
  return *this;
}

// The closing 0xFF does not occur in UTF-8 text, so it marks where a key ends. The pairs "ab", "c"
// and "a", "bc" thus feed different bytes and do not run together.
IdHasher& IdHasher::key(std::string_view text) {
  bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  return u8(0xFF);
}

IdHasher& IdHasher::u8(std::uint8_t value) {
  return bytes(&value, 1);
}

// Low byte first on every platform: 0x1234 feeds 0x34, then 0x12.
IdHasher& IdHasher::u16(std::uint16_t value) {
  const std::uint8_t b[2] = {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8)};
  return bytes(b, 2);
}

IdHasher& IdHasher::u32(std::uint32_t value) {
  std::uint8_t b[4];
  for (int i = 0; i < 4; ++i) b[i] = static_cast<std::uint8_t>(value >> (8 * i));
  return bytes(b, 4);
}

// A whole word at once: the same bytes as eight single ones, little-endian, without the byte loop
// (ids of numbered widgets are made for every row of every frame).
IdHasher& IdHasher::u64(std::uint64_t value) {
  const unsigned fill = static_cast<unsigned>(length_ & 7);
  length_ += 8;
  // Handled apart because the general path would shift by 64 here, which is undefined for a 64-bit
  // value.
  if (fill == 0) {
    compress(value);
    return *this;
  }
  // With three bytes waiting, the low five bytes of the value complete the word (shift left by 24)
  // and its high three become the new tail (shift right by 40).
  compress(tail_ | value << (8 * fill));
  tail_ = value >> (64 - 8 * fill);
  return *this;
}

// A leading 0 or 1 tells an absent value from a present one: nothing feeds the word 0, while a
// present 0 feeds the words 1 and 0.
IdHasher& IdHasher::optional_u64(std::optional<std::uint64_t> value) {
  if (!value) return u64(0);
  u64(1);
  return u64(*value);
}

// Does not change the hasher, so more values can be fed afterwards. The total length goes into the
// hash along with the unfinished tail.
WidgetId IdHasher::finish() const {
  return widget_id_from_hash(base::sip_finish(state_, tail_, length_));
}

WidgetId widget_id_from_key(std::string_view key) {
  return IdHasher().key(key).finish();
}
// Feeds the same bytes as widget_id_from_key, so equal strings give equal ids through either
// function.
WidgetId widget_id_from_text(std::string_view text) {
  return IdHasher().key(text).finish();
}
// A word has a fixed size, so unlike a key it needs no end mark.
WidgetId widget_id_from_word(std::uint64_t word) {
  return IdHasher().u64(word).finish();
}
// The choice is fed before the key; swapping the two would change the ids made here.
WidgetId widget_id_from_choice(std::optional<std::uint64_t> choice, std::string_view key) {
  return IdHasher().optional_u64(choice).key(key).finish();
}
WidgetId widget_id_from_key_pair(std::string_view a, std::string_view b) {
  return IdHasher().key(a).key(b).finish();
}
WidgetId widget_id_from_key_pair_index(std::string_view a, std::string_view b, std::uint64_t index) {
  return IdHasher().key(a).key(b).u64(index).finish();
}
WidgetId widget_id_from_key_byte(std::string_view key, std::uint8_t byte) {
  return IdHasher().key(key).u8(byte).finish();
}
// Gives the same id as widget_id_from_key_byte for the same arguments.
WidgetId widget_id_from_key_byte_b(std::string_view key, std::uint8_t byte) {
  return IdHasher().key(key).u8(byte).finish();
}
WidgetId widget_id_from_key_index(std::string_view key, std::uint64_t index) {
  return IdHasher().key(key).u64(index).finish();
}
// The width is part of the input: the number 5 feeds four bytes here, eight in
// widget_id_from_key_index and two in widget_id_from_key_u16. An id must be made with the same
// width wherever it is looked up.
WidgetId widget_id_from_key_u32(std::string_view key, std::uint32_t value) {
  return IdHasher().key(key).u32(value).finish();
}
WidgetId widget_id_from_key_u16(std::string_view key, std::uint16_t value) {
  return IdHasher().key(key).u16(value).finish();
}
// Used for automatic ids and id salts, with the parent's id mixed in so that equal indices under
// different parents do not share an id.
WidgetId widget_id_with_index(WidgetId parent, std::uint64_t index) {
  // The two words of `IdHasher().id(parent).u64(index)`, fed straight to the rounds.
  base::SipState s;
  base::sip_compress(s, parent.value);
  base::sip_compress(s, index);
  // Two whole words leave nothing in the tail, and 16 is their length in bytes. Both must match
  // what the hasher would have counted, or the ids would differ from its own.
  return widget_id_from_hash(base::sip_finish(s, 0, 16));
}
WidgetId widget_id_with_key(WidgetId parent, std::string_view key) {
  return IdHasher().id(parent).key(key).finish();
}
WidgetId widget_id_with_key_pair(WidgetId parent, std::string_view a, std::string_view b) {
  return IdHasher().id(parent).key(a).key(b).finish();
}
WidgetId widget_id_with_key_index(WidgetId parent, std::string_view key, std::uint64_t index) {
  return IdHasher().id(parent).key(key).u64(index).finish();
}
// The two numbers are fed in order, so 1, 2 and 2, 1 make different ids.
WidgetId widget_id_with_key_index_b(WidgetId parent, std::string_view key, std::uint64_t a, std::uint64_t b) {
  return IdHasher().id(parent).key(key).u64(a).u64(b).finish();
}
WidgetId widget_id_with_key_index_u32(WidgetId parent, std::string_view key, std::uint64_t index,
                                      std::uint32_t value) {
  return IdHasher().id(parent).key(key).u64(index).u32(value).finish();
}
WidgetId widget_id_with_key_index_c(WidgetId parent, std::string_view key, std::uint64_t index,
                                    std::uint16_t value) {
  return IdHasher().id(parent).key(key).u64(index).u16(value).finish();
}
WidgetId widget_id_with_key_u32(WidgetId parent, std::string_view key, std::uint32_t value) {
  return IdHasher().id(parent).key(key).u32(value).finish();
}
WidgetId widget_id_with_key_u32_pair(WidgetId parent, std::string_view key, std::uint32_t a,
                                     std::uint32_t b) {
  return IdHasher().id(parent).key(key).u32(a).u32(b).finish();
}

}  // namespace zk::ui
