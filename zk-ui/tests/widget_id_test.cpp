// Widget ids: SipHash-1-3 against reference values (computed independently with a zero key), the
// fixed byte forms of each key value, and the automatic ids of regions.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "zk/ui/ui.h"
#include "zk/ui/widget_id.h"
#include "zk/ui_testkit/harness.h"

namespace {

using namespace zk::ui;

// Hashes the whole message in one call, as the yardstick for ids that are built up piece by piece.
std::uint64_t hash_of(const std::vector<std::uint8_t>& bytes) {
  return siphash13(bytes.data(), bytes.size());
}

// The iterators select the vector's range constructor, so each char becomes one byte. The cast to
// an unsigned byte keeps "\xFF" as 0xFF whether or not char is signed.
std::vector<std::uint8_t> bytes_of(std::string_view text) {
  return {text.begin(), text.end()};
}

// Writes the low byte first on every platform: 0x0102030405060708 is appended as 08 07 06 05 04 03
// 02 01. The expected messages below rely on this order for ids, tags and indexes.
void append_u64(std::vector<std::uint8_t>& out, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// SipHash works on blocks of eight bytes. With a lead of 3, five bytes of the first word complete
// a block and the other three wait for the second word.
TEST(WidgetId, WordsFedAtEveryOffsetHashTheirEightBytes) {
  // A word after 0 to 7 bytes of key: the word fills the tail first, then carries its rest over.
  for (std::size_t lead = 0; lead < 8; ++lead) {
    const std::string key(lead, 'k');
    std::vector<std::uint8_t> bytes(key.begin(), key.end());
    // The sixteen bytes of the two words all differ, so a byte lost, repeated or put in the wrong
    // place changes the message.
    append_u64(bytes, 0x0102'0304'0506'0708ULL);
    append_u64(bytes, 0xF0E0'D0C0'B0A0'9080ULL);
    IdHasher hasher;
    hasher.bytes(reinterpret_cast<const std::uint8_t*>(key.data()), key.size());
    hasher.u64(0x0102'0304'0506'0708ULL).u64(0xF0E0'D0C0'B0A0'9080ULL);
    // finish() returns an id rather than a raw hash, so the expected hash goes through the same
    // mapping, which turns 0 into 1.
    EXPECT_EQ(hasher.finish(), widget_id_from_hash(hash_of(bytes))) << lead;
  }
}

TEST(WidgetId, SipHash13MatchesReferenceVectors) {
  // Message i is the bytes 0, 1, ..., i-1; the lengths cross every tail size and a long input.
  struct Vector {
    std::size_t length;
    std::uint64_t hash;
  };
  const Vector vectors[] = {
      {1, 0x68a914128e01e473ULL},  {2, 0x010bac45c41e3669ULL},  {3, 0x4d4c9a4a8ef6e0adULL},
      {4, 0x7cc43f98813e4dbdULL},  {5, 0x5abe2169dff36275ULL},  {6, 0xe3c25f87624f1cdbULL},
      {7, 0x2f098ab0c751325aULL},  {8, 0xead411e67ebe2eeaULL},  {9, 0x75927f9d95124362ULL},
      {10, 0xaf9f77a65ab51a1dULL}, {11, 0xfe64ce8b6617fcffULL}, {12, 0xa6baf4fb0f9fe1c2ULL},
      {13, 0xa0cf3211850f8e0dULL}, {14, 0x7f86049379fbfe67ULL}, {15, 0xf30eb725bb91c9eaULL},
      {16, 0x8972188433a5c5b7ULL}, {63, 0x385d3e39e5f37359ULL},
  };
  for (const Vector& v : vectors) {
    std::vector<std::uint8_t> message;
    for (std::size_t i = 0; i < v.length; ++i) message.push_back(static_cast<std::uint8_t>(i));
    EXPECT_EQ(hash_of(message), v.hash) << "length " << v.length;
    // The streaming feed gives the same hash however the bytes are split.
    for (std::size_t split = 0; split <= v.length; ++split) {
      IdHasher hasher;
      // At split 0 the first piece is empty, and at split == length the second is. Feeding no
      // bytes must leave the state unchanged.
      hasher.bytes(message.data(), split).bytes(message.data() + split, v.length - split);
      // The id can be compared with the raw hash because none of the reference hashes is 0, the
      // one value that finish() would change.
      EXPECT_EQ(hasher.finish().value, v.hash) << "length " << v.length << " split " << split;
    }
  }
}

// A key is fed as its characters followed by the byte 0xFF, so three letters make a four-byte
// message. The literal hash pins this form: changing the terminator would change the ids of all
// string keys.
TEST(WidgetId, KeyAbcHashesItsFourBytes) {
  EXPECT_EQ(widget_id_from_key("abc").value, 0xef09e0f4895a251dULL);
  EXPECT_EQ(hash_of({0x61, 0x62, 0x63, 0xFF}), 0xef09e0f4895a251dULL);
}

TEST(WidgetId, EmptyKeyHashesTheTerminatorOnly) {
  EXPECT_EQ(widget_id_from_key("").value, 0x30406ea523c53defULL);
  EXPECT_EQ(widget_id_from_key("").value, hash_of({0xFF}));
}

// No hash yields the id 0. The price is that hashes 0 and 1 share the id 1; other values pass
// through unchanged.
TEST(WidgetId, ZeroHashBecomesOne) {
  EXPECT_EQ(widget_id_from_hash(0).value, 1U);
  EXPECT_EQ(widget_id_from_hash(1).value, 1U);
  EXPECT_EQ(widget_id_from_hash(0xef09e0f4895a251dULL).value, 0xef09e0f4895a251dULL);
}

// Joined without a mark, both pairs would read "abc". With a terminator after each key they are 61
// FF 62 63 FF and 61 62 FF 63 FF, and so get different ids.
TEST(WidgetId, StringPairsKeepTheirBoundaries) {
  EXPECT_EQ(widget_id_from_key_pair("a", "bc").value, 0x6752b020134185f3ULL);
  EXPECT_EQ(widget_id_from_key_pair("ab", "c").value, 0x483b522d8a90da0bULL);
}

// The width is part of the identity: 5 fed as two bytes and 5 fed as four bytes are different
// messages. Changing the integer type at a call therefore changes the widget's id.
TEST(WidgetId, NumbersAreFedAtTheirWidth) {
  EXPECT_EQ(widget_id_from_key_u16("k", 5).value, 0x9aeee3f1a8dab170ULL);
  EXPECT_EQ(widget_id_from_key_index("k", 5).value, 0xe6844a31247796a4ULL);
  EXPECT_NE(widget_id_from_key_u16("k", 5), widget_id_from_key_u32("k", 5));
  EXPECT_NE(widget_id_from_key_byte("k", 5), widget_id_from_key_u16("k", 5));
  // The two byte-shaped makers share one byte form.
  EXPECT_EQ(widget_id_from_key_byte("k", 5), widget_id_from_key_byte_b("k", 5));
}

// The tag is a full 64-bit word and comes before the key. For "k" the absent form has 8 + 2 = 10
// bytes, and the present form has 8 + 8 + 2 = 18.
TEST(WidgetId, OptionalNumbersFeedTagThenValue) {
  std::vector<std::uint8_t> absent;
  append_u64(absent, 0);
  for (std::uint8_t b : bytes_of("k\xFF")) absent.push_back(b);
  EXPECT_EQ(widget_id_from_choice(std::nullopt, "k").value, hash_of(absent));

  std::vector<std::uint8_t> present;
  append_u64(present, 1);
  // The value 0 is the telling case: without the tag word 1 in front, its bytes would equal the
  // absent form, which begins with a zero word.
  append_u64(present, 0);
  for (std::uint8_t b : bytes_of("k\xFF")) present.push_back(b);
  EXPECT_EQ(widget_id_from_choice(0, "k").value, hash_of(present));
  EXPECT_NE(widget_id_from_choice(0, "k"), widget_id_from_choice(std::nullopt, "k"));
}

TEST(WidgetId, ChildIdsFeedTheParentFirst) {
  const WidgetId p = widget_id_from_key("p");
  const WidgetId q = widget_id_from_key("q");
  std::vector<std::uint8_t> fed;
  // The parent's id goes in as eight bytes ahead of the key, so the same key under `p`, under `q`
  // and with no parent gives three different ids.
  append_u64(fed, p.value);
  for (std::uint8_t b : bytes_of("x\xFF")) fed.push_back(b);
  EXPECT_EQ(widget_id_with_key(p, "x").value, hash_of(fed));
  EXPECT_NE(widget_id_with_key(p, "x"), widget_id_with_key(q, "x"));
  EXPECT_NE(widget_id_with_key(p, "x"), widget_id_from_key("x"));
  std::vector<std::uint8_t> indexed;
  append_u64(indexed, p.value);
  // An index is fed as a 64-bit word without a terminator, which makes this message exactly
  // sixteen bytes long.
  append_u64(indexed, 7);
  EXPECT_EQ(widget_id_with_index(p, 7).value, hash_of(indexed));
}

// The expected ids come from the hasher's own chain, so this test fixes only the order and width
// of the values. The hashing itself is checked against constants in the tests above.
TEST(WidgetId, FamilyMembersFeedTheirValuesInOrder) {
  const WidgetId p = widget_id_from_key("p");
  EXPECT_EQ(widget_id_with_key_pair(p, "a", "b"), IdHasher().id(p).key("a").key("b").finish());
  EXPECT_EQ(widget_id_with_key_index(p, "a", 3), IdHasher().id(p).key("a").u64(3).finish());
  // This and the next two makers take the same arguments and differ only in the width of the last
  // number: 64, 32 and 16 bits.
  EXPECT_EQ(widget_id_with_key_index_b(p, "a", 3, 4), IdHasher().id(p).key("a").u64(3).u64(4).finish());
  EXPECT_EQ(widget_id_with_key_index_u32(p, "a", 3, 4), IdHasher().id(p).key("a").u64(3).u32(4).finish());
  EXPECT_EQ(widget_id_with_key_index_c(p, "a", 3, 4), IdHasher().id(p).key("a").u64(3).u16(4).finish());
  EXPECT_EQ(widget_id_with_key_u32(p, "a", 3), IdHasher().id(p).key("a").u32(3).finish());
  EXPECT_EQ(widget_id_with_key_u32_pair(p, "a", 3, 4), IdHasher().id(p).key("a").u32(3).u32(4).finish());
  EXPECT_EQ(widget_id_from_key_pair_index("a", "b", 2), IdHasher().key("a").key("b").u64(2).finish());
  EXPECT_EQ(widget_id_from_word(9), IdHasher().u64(9).finish());
  EXPECT_EQ(widget_id_from_text("abc"), widget_id_from_key("abc"));
}

TEST(WidgetId, AutomaticIdsCountFromZero) {
  UiContext context;
  UiBuilder builder;
  builder.max_rect = Rect{{0, 0}, {100, 100}};
  Ui ui = ui_new(context, widget_id_from_key("page"), builder);
  // Peeking returns the id that the next take will hand out; only taking moves the counter. Two
  // takes use indexes 0 and 1 and leave the counter at 2.
  const WidgetId first = ui_next_auto_id(ui);
  EXPECT_EQ(ui_next_auto_id(ui), first);  // peeking does not count
  EXPECT_EQ(first, widget_id_with_index(ui.id(), 0));
  EXPECT_EQ(ui_take_auto_id(ui), first);
  EXPECT_EQ(ui_take_auto_id(ui), widget_id_with_index(ui.id(), 1));
  EXPECT_EQ(ui.auto_id_counter(), 2U);
}

TEST(WidgetId, ChildRegionsTakeOneAutomaticIdWhateverTheirOwnId) {
  UiContext context;
  UiBuilder root_builder;
  root_builder.max_rect = Rect{{0, 0}, {100, 100}};
  Ui root = ui_new(context, widget_id_from_key("page"), root_builder);
  const WidgetId k0 = widget_id_with_index(root.id(), 0);
  EXPECT_EQ(ui_new_child(root).id(), k0);
  UiBuilder explicit_id;
  explicit_id.id = widget_id_from_key("panel");
  // The explicit id replaces the automatic one, yet slot 1 is still used up. Giving a child its
  // own id therefore does not shift the automatic ids of the siblings after it.
  EXPECT_EQ(ui_new_child(root, explicit_id).id(), widget_id_from_key("panel"));
  UiBuilder salted;
  salted.id_salt = 42;
  // The salt is fed like an index under the parent's id, so this child gets index 42 although it
  // takes slot 2. The counter ends at 3, one for each child.
  EXPECT_EQ(ui_new_child(root, salted).id(), widget_id_with_index(root.id(), 42));
  EXPECT_EQ(root.auto_id_counter(), 3U);
}

// A root follows the same salt rule with the given id as its parent; without a salt it keeps the
// given id as it is.
TEST(WidgetId, RootRegionIdFromBuilder) {
  UiContext context;
  UiBuilder salted;
  salted.id_salt = 5;
  EXPECT_EQ(ui_new(context, widget_id_from_key("r"), salted).id(),
            widget_id_with_index(widget_id_from_key("r"), 5));
  UiBuilder plain;
  EXPECT_EQ(ui_new(context, widget_id_from_key("r"), plain).id(), widget_id_from_key("r"));
  EXPECT_EQ(ui_new(context, widget_id_from_key("r"), plain).layer(), (LayerId{widget_id_from_key("r"), 1}));
}

TEST(WidgetId, AutomaticIdsFollowTheAllocationOrder) {
  bool swapped = false;
  std::vector<WidgetId> labels;
  zk::ui_testkit::UiHarness harness([&](Ui& ui) {
    // The closure runs again for the second frame, so the list is emptied first; otherwise
    // labels[0] would still be the id from the first frame.
    labels.clear();
    const char* order[2] = {"first", "second"};
    if (swapped) std::swap(order[0], order[1]);
    for (const char* text : order) labels.push_back(ui_label(ui, text).id);
    (void)zk::ui_testkit::test_button(ui, "keyed");
  });
  (void)harness.frame();
  const WidgetId first_id = *harness.find_node_id(Role::Label, "first");
  const WidgetId keyed = *harness.find_node_id(Role::Button, "keyed");
  swapped = true;
  (void)harness.frame();
  // An automatic id belongs to the position, not the text: after the swap "second" is made first
  // and takes over the id that "first" had.
  EXPECT_EQ(*harness.find_node_id(Role::Label, "second"), first_id);
  EXPECT_EQ(*harness.find_node_id(Role::Button, "keyed"), keyed);
  EXPECT_EQ(labels[0], first_id);
}

}  // namespace
