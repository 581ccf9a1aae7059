// DIR archives: hashes and name rules against known values, round trips through the test writer,
// lookups, the owned form, and one case per refusal with its exact debugging form.
#include "zk/formats/dir_archive.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "zk/base/bytes.h"
#include "zk/base/windows_1252.h"
#include "zk/formats/owned_dir_archive.h"
#include "zk/testkit/dir_writer.h"
#include "zk/testkit/text_bytes.h"

namespace zk::formats {
namespace {

using testkit::DirImage;
using testkit::DirWriter;
using testkit::DirWriterEntry;
using testkit::nested_record;

using namespace std::string_view_literals;

using testkit::bytes_of;

// The debugging form of the refusal, or "ok" when the bytes parse.
std::string outcome(const std::vector<std::uint8_t>& bytes) {
  const auto result = parse_dir_archive(bytes);
  // The result borrows from `bytes`, so it is reduced to text here while the caller's buffer is
  // alive.
  return result ? "ok" : result.error().debug_string();
}

// A header (signature, declared size = actual size, index offset) followed by `rest`.
std::vector<std::uint8_t> with_header(std::uint32_t index_offset, std::span<const std::uint8_t> rest) {
  zk::base::ByteWriter out;
  // The signature and two 32-bit fields make the 12 header bytes. The declared size is kept true
  // so that a test reaches the check it is after instead of LengthMismatch; an index offset of 12
  // means an empty data area.
  out.text("DIR\x1A").u32_le(static_cast<std::uint32_t>(12 + rest.size())).u32_le(index_offset).raw(rest);
  return std::move(out).take();
}

// An index made by hand: the marker, the given bucket heads (all others empty) and raw node bytes.
std::vector<std::uint8_t> index_of(std::vector<std::pair<std::size_t, std::uint32_t>> heads,
                                   std::span<const std::uint8_t> nodes, std::uint32_t marker = 10) {
  zk::base::ByteWriter out;
  out.u32_le(marker);
  // A head of 0 marks an empty bucket. The marker and 1024 heads take 4 + 4096 = 4100 bytes, so
  // the first byte of `nodes` has index offset 4100. Heads and next fields count from the start of
  // the index, not of the file.
  std::vector<std::uint32_t> table(1024, 0);
  for (const auto& [bucket, offset] : heads) table[bucket] = offset;
  for (const std::uint32_t head : table) out.u32_le(head);
  out.raw(nodes);
  return std::move(out).take();
}

TEST(DirNameHash, MatchesKnownValues) {
  // These values fit a ten-bit rule: rotate the hash left by one bit, add the lower-cased byte,
  // keep ten bits. "ab" gives 2 * 97 + 98 = 292. In "level.dir" the first three letters give 752,
  // which rotates to 481, and the next e makes 582. The result is always a bucket number below
  // 1024.
  EXPECT_EQ(dir_name_hash(std::string_view("")), 0);
  EXPECT_EQ(dir_name_hash(std::string_view("a")), 97);
  EXPECT_EQ(dir_name_hash(std::string_view("A")), 97);
  EXPECT_EQ(dir_name_hash(std::string_view("ab")), 292);
  EXPECT_EQ(dir_name_hash(std::string_view("data\\spr\\cursor.spr")), 179);
  EXPECT_EQ(dir_name_hash(std::string_view("DATA\\SPR\\CURSOR.SPR")), 179);
  EXPECT_EQ(dir_name_hash(std::string_view("level.dir")), 984);
}

TEST(DirEntryName, FollowsTheNameRules) {
  const std::string longest(255, 'n');
  const std::string too_long(256, 'n');
  // Stored names must already be in lower case, even though lookups ignore case. Dots are refused
  // when a whole path component is "." or "..", so "..." and "trailing." pass. Quotes, angle
  // brackets and the bar pass here, unlike in cue file names. The name with a zero byte is built
  // with an explicit length, because a plain literal would end at "nul".
  const std::pair<std::string, bool> cases[] = {
      {"a", true},
      {"data\\spr\\cursor.spr", true},
      {"data/spr/cursor.spr", true},
      {"a b", true},
      {".hidden", true},
      {"trailing.", true},
      {"...", true},
      {"~!@#$%^&()_+-=[]{};'\",.<>`|", true},
      {longest, true},
      {"", false},
      {too_long, false},
      {"Data\\cursor.spr", false},
      {"c:\\cursor.spr", false},
      {"what?", false},
      {"*.spr", false},
      {"\\data\\cursor.spr", false},
      {"/data", false},
      {"data\\", false},
      {"data\\\\cursor.spr", false},
      {"data/\\cursor.spr", false},
      {".", false},
      {"..", false},
      {"data\\..\\cursor.spr", false},
      {"data\\.\\cursor.spr", false},
      {"..\\cursor.spr", false},
      {"tab\there", false},
      {"del\x7F", false},
      {"caf\xE9", false},  // Windows-1252 e-acute: not ASCII
      {std::string("nul\0byte", 8), false},
  };
  for (const auto& [name, valid] : cases) EXPECT_EQ(check_entry_name(name), valid) << name;
}

TEST(DirArchive, EmptyArchiveHasNoEntriesAndNoGaps) {
  const auto bytes = DirWriter().bytes();
  // Even without entries the index has its marker and full bucket table, so 4112 bytes is the size
  // of an empty archive.
  ASSERT_EQ(bytes.size(), 12u + 4100u);
  const auto archive = parse_dir_archive(bytes);
  ASSERT_TRUE(archive) << archive.error().message();
  EXPECT_TRUE(archive->entries().empty());
  EXPECT_EQ(archive->index_bytes().size(), 4100u);
  EXPECT_EQ(archive->index_offset(), 12u);
  EXPECT_EQ(archive->uncovered_bytes(), 0u);
  EXPECT_EQ(archive->index_marker(), 10u);
  EXPECT_EQ(find_dir_entry(*archive, std::string_view("a")), nullptr);
}

TEST(DirArchive, ParsesEntriesInNameOrderWithTheirFields) {
  const auto img = nested_record("IMG\x1A", 32);
  DirWriter writer;
  // The data area runs: 3 unused bytes from 12, "terrain" at 15, 5 unused at 22, "cursor!!" at 27,
  // the IMG record at 35, 2 unused at 67, and the index at 69. The unused bytes are counted, not
  // refused.
  writer.gap(3)
      .add("level.dir", "terrain")
      .gap(5)
      .add("data\\spr\\cursor.spr", "cursor!!")
      .add("gfx\\arrow.img", img)
      .add("empty", "")
      .gap(2);
  const DirImage image = writer.build();
  const auto archive = parse_dir_archive(image.bytes);
  ASSERT_TRUE(archive) << archive.error().message();
  EXPECT_EQ(archive->uncovered_bytes(), 3u + 5u + 2u);
  EXPECT_EQ(archive->index_offset(), image.index_offset);
  EXPECT_EQ(archive->index_bytes().size(), image.bytes.size() - image.index_offset);

  const auto entries = archive->entries();
  ASSERT_EQ(entries.size(), 4u);
  // Entries come back sorted by name, whatever the order of adding or of the buckets, while
  // `node_offsets` keeps the order of adding. That is why entry 0 is compared with node offset 1
  // below.
  EXPECT_EQ(entries[0].name, "data\\spr\\cursor.spr");
  EXPECT_EQ(entries[1].name, "empty");
  EXPECT_EQ(entries[2].name, "gfx\\arrow.img");
  EXPECT_EQ(entries[3].name, "level.dir");

  const DirEntry& cursor = entries[0];
  EXPECT_EQ(std::string(cursor.payload.begin(), cursor.payload.end()), "cursor!!");
  EXPECT_EQ(cursor.payload_offset, 12u + 3u + 7u + 5u);
  EXPECT_EQ(cursor.payload_length, 8u);
  EXPECT_EQ(cursor.bucket, 179);
  EXPECT_EQ(cursor.node_offset, image.node_offsets[1]);
  // 19 name bytes: the node takes 12 + 19 + 1 = 32 bytes, so no padding.
  EXPECT_EQ(cursor.name_end, cursor.node_offset + 19u + 13u);
  EXPECT_EQ(cursor.padding, 0u);
  EXPECT_EQ(cursor.kind, FormatMagic::Unknown);
  // The flag reports that a nested length was checked and agreed. A payload of unknown kind has no
  // such length, so false here is no sign of an error.
  EXPECT_FALSE(cursor.length_verified);

  const DirEntry& level = entries[3];
  EXPECT_EQ(level.bucket, 984);
  EXPECT_EQ(level.payload_offset, 15u);
  EXPECT_EQ(level.padding, 2u);  // 12 + 9 + 1 = 22 bytes, padded to 24
  // The 13 is the three 32-bit fields (next, payload offset, payload length) plus the zero after
  // the name. `name_end` therefore lies past that zero but before the padding, and counts from the
  // start of the index.
  EXPECT_EQ(level.name_end, level.node_offset + 9u + 13u);

  EXPECT_EQ(entries[2].kind, FormatMagic::Img);
  EXPECT_TRUE(entries[2].length_verified);
  EXPECT_EQ(entries[1].payload_length, 0u);
  EXPECT_TRUE(entries[1].payload.empty());

  // Entry names are legacy text that needs no conversion: decoding their bytes gives them back.
  for (const DirEntry& entry : entries) {
    const std::span<const std::uint8_t> raw(reinterpret_cast<const std::uint8_t*>(entry.name.data()),
                                            entry.name.size());
    EXPECT_EQ(zk::base::decode_windows_1252(raw), std::string(entry.name));
  }
}

TEST(DirArchive, LookupIgnoresAsciiCaseButNotSeparators) {
  const auto bytes = DirWriter()
                         .add("data\\spr\\cursor.spr", "c")
                         .add("level.dir", "l")
                         .add("b`", "x")
                         .add("ab", "y")
                         .bytes();
  const auto archive = parse_dir_archive(bytes);
  ASSERT_TRUE(archive) << archive.error().message();

  const DirEntry* exact = find_dir_entry(*archive, std::string_view("data\\spr\\cursor.spr"));
  ASSERT_NE(exact, nullptr);
  EXPECT_EQ(exact->name, "data\\spr\\cursor.spr");
  // The same pointer is expected, not just an equal name: a lookup hands out the archive's own
  // entry, so the result must not outlive the archive.
  EXPECT_EQ(find_dir_entry(*archive, std::string_view("DATA\\SPR\\CURSOR.SPR")), exact);
  EXPECT_EQ(find_dir_entry(*archive, std::string_view("Data\\Spr\\Cursor.Spr")), exact);
  EXPECT_EQ(find_dir_entry(*archive, std::string_view("data/spr/cursor.spr")), nullptr);
  EXPECT_EQ(find_dir_entry(*archive, std::string_view("data\\spr\\cursor.sp")), nullptr);
  EXPECT_EQ(find_dir_entry(*archive, std::string_view("")), nullptr);
  // A name longer than the 255 bytes an entry may have is an ordinary miss, not an error.
  EXPECT_EQ(find_dir_entry(*archive, std::string(300, 'a')), nullptr);

  // Two names in one bucket are told apart.
  const DirEntry* ab = find_dir_entry(*archive, std::string_view("AB"));
  const DirEntry* other = find_dir_entry(*archive, std::string_view("B`"));
  ASSERT_NE(ab, nullptr);
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(ab->name, "ab");
  EXPECT_EQ(other->name, "b`");
  EXPECT_EQ(ab->bucket, other->bucket);

  const std::vector<std::uint8_t> level_bytes = bytes_of("LEVEL.DIR");
  // Lookup by raw bytes follows the same case rule as lookup by text.
  const DirEntry* level = find_dir_entry(*archive, std::span<const std::uint8_t>(level_bytes));
  ASSERT_NE(level, nullptr);
  EXPECT_EQ(level->name, "level.dir");
}

TEST(DirArchive, MessageEmbedsTheDebuggingForm) {
  std::vector<std::uint8_t> bytes = bytes_of("DIR\x1A");
  zk::base::ByteWriter fields;
  fields.u32_le(100).u32_le(12);
  bytes.insert(bytes.end(), fields.bytes().begin(), fields.bytes().end());
  // 12 header bytes are filled up to 120 while the size field says 100. The zeros behind the
  // header are no valid index either, so this also pins the size check ahead of the index checks.
  bytes.resize(120, 0);
  const auto result = parse_dir_archive(bytes);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(),
            (DirArchiveError{.kind = DirArchiveError::Kind::LengthMismatch, .declared = 100, .actual = 120}));
  EXPECT_EQ(result.error().message(),
            "invalid or unsupported DIR archive: LengthMismatch { declared: 100, actual: 120 }");

  // The conversion keeps the error's message and leaves a valid archive a value.
  const auto as_text = dir_archive_result_to_string(parse_dir_archive(bytes));
  ASSERT_FALSE(as_text);
  EXPECT_EQ(as_text.error().message(),
            "invalid or unsupported DIR archive: LengthMismatch { declared: 100, actual: 120 }");
  const auto empty = DirWriter().bytes();
  EXPECT_TRUE(dir_archive_result_to_string(parse_dir_archive(empty)).has_value());
}

TEST(DirArchive, DebuggingFormsOfEveryVariant) {
  using Kind = DirArchiveError::Kind;
  // The errors are built by hand so that kinds which no archive below provokes, such as
  // ArithmeticOverflow, have their text pinned too. Each kind prints its own fields, and `value`
  // serves all kinds with a single number. Designated initialisers must follow the declaration
  // order, so `offset` comes last in NestedLengthMismatch although it is printed first.
  const std::pair<DirArchiveError, std::string_view> cases[] = {
      {{.kind = Kind::Truncated, .truncated = {8, 4, 1}},
       "Truncated(Truncated { offset: 8, requested: 4, remaining: 1 })"},
      {{.kind = Kind::WrongSignature}, "WrongSignature"},
      {{.kind = Kind::LimitExceeded, .label = "entry count"}, "LimitExceeded(\"entry count\")"},
      {{.kind = Kind::LengthMismatch, .declared = 1, .actual = 2},
       "LengthMismatch { declared: 1, actual: 2 }"},
      {{.kind = Kind::UnsupportedIndexMarker, .value = 11}, "UnsupportedIndexMarker(11)"},
      {{.kind = Kind::InvalidIndexOffset, .value = 3}, "InvalidIndexOffset(3)"},
      {{.kind = Kind::InvalidNodeOffset, .value = 4}, "InvalidNodeOffset(4)"},
      {{.kind = Kind::RepeatedNode, .value = 4100}, "RepeatedNode(4100)"},
      {{.kind = Kind::InvalidName, .value = 4116}, "InvalidName(4116)"},
      {{.kind = Kind::WrongBucket, .node = 4100, .bucket = 7}, "WrongBucket { node: 4100, bucket: 7 }"},
      {{.kind = Kind::InvalidPayloadRange, .offset = 9, .length = 10},
       "InvalidPayloadRange { offset: 9, length: 10 }"},
      {{.kind = Kind::NestedLengthMismatch, .declared = 40, .actual = 32, .offset = 12},
       "NestedLengthMismatch { offset: 12, declared: 40, actual: 32 }"},
      {{.kind = Kind::IndexOverlapOrUnexplainedBytes, .value = 4104}, "IndexOverlapOrUnexplainedBytes(4104)"},
      {{.kind = Kind::PayloadOverlap, .value = 14}, "PayloadOverlap(14)"},
      {{.kind = Kind::DuplicateName}, "DuplicateName"},
      {{.kind = Kind::ArithmeticOverflow}, "ArithmeticOverflow"},
      {{.kind = Kind::AllocationFailed}, "AllocationFailed"},
  };
  for (const auto& [error, form] : cases) {
    EXPECT_EQ(error.debug_string(), form);
    EXPECT_EQ(error.message(), fmt::format("invalid or unsupported DIR archive: {}", form));
  }
}

// Invalid archives, each refused with its own error. Nodes are written by hand where the writer
// cannot express the fault.
TEST(DirArchive, RefusesInvalidArchives) {
  struct Case {
    std::string what;
    std::vector<std::uint8_t> bytes;
    std::string expected;
  };
  // Many of these archives break several rules at once, so the expected texts also fix the order
  // of the checks. Moving a check in the parser can change which error comes out.
  std::vector<Case> cases;
  const auto add = [&](std::string what, std::vector<std::uint8_t> bytes, std::string expected) {
    cases.push_back({std::move(what), std::move(bytes), std::move(expected)});
  };

  add("empty input", {}, "Truncated(Truncated { offset: 0, requested: 4, remaining: 0 })");
  add("three bytes", bytes_of("DIR"), "Truncated(Truncated { offset: 0, requested: 4, remaining: 3 })");
  // The literals with zero bytes need the sv suffix, since a plain C string would end at the first
  // zero. This header also declares 16 bytes but has 12, so the signature is judged before the
  // size.
  add("wrong signature", bytes_of("DIX\x1A\x10\0\0\0\x0C\0\0\0"sv), "WrongSignature");
  add("no declared size", bytes_of("DIR\x1A\x06\0"sv),
      "Truncated(Truncated { offset: 4, requested: 4, remaining: 2 })");
  // The declared size of 11 is correct here. Otherwise the case could not tell a cut index offset
  // from a wrong size.
  add("no index offset", bytes_of("DIR\x1A\x0B\0\0\0\x0C\0\0"sv),
      "Truncated(Truncated { offset: 8, requested: 4, remaining: 3 })");
  {
    auto bytes = DirWriter().bytes();
    bytes.push_back(0);
    add("declared size too small", bytes, "LengthMismatch { declared: 4112, actual: 4113 }");
  }
  {
    auto image = DirWriter().build();
    image.patch_u32_le(8, 11);
    add("index offset inside the header", image.bytes, "InvalidIndexOffset(11)");
    // The same image is patched a second time: 11 is one below the header's end and 4113 one
    // beyond the 4112-byte file.
    image.patch_u32_le(8, 4113);
    add("index offset beyond the file", image.bytes, "InvalidIndexOffset(4113)");
  }
  {
    // All bytes are zero, so the marker is wrong as well. The size limit has to be applied before
    // the index is looked into.
    const std::vector<std::uint8_t> index(4 * 1024 * 1024 + 4, 0);
    add("index over 4 MiB", with_header(12, index), "LimitExceeded(\"index bytes\")");
  }
  // Offsets in truncation errors count from the part being read. The index starts at file offset
  // 12, yet the error says 0.
  add("index shorter than the marker", with_header(12, bytes_of("\x0A\0"sv)),
      "Truncated(Truncated { offset: 0, requested: 4, remaining: 2 })");
  add("marker 11", with_header(12, index_of({}, {}, 11)), "UnsupportedIndexMarker(11)");
  {
    auto index = index_of({}, {});
    // The marker takes 4 of the 104 bytes, which leaves 100 for a table of 4096.
    index.resize(104);
    add("bucket heads cut short", with_header(12, index),
        "Truncated(Truncated { offset: 4, requested: 4096, remaining: 100 })");
  }
  {
    auto index = index_of({}, {});
    // All buckets are empty, so no node is at fault. The two bytes after the table are refused,
    // and the number reported is the index length.
    index.resize(4102);
    add("index not a multiple of 4", with_header(12, index), "IndexOverlapOrUnexplainedBytes(4102)");
  }
  {
    // With one 16-byte node the index is 4116 bytes long. A head must be at least 4100, a multiple
    // of 4 and below that length. 4096 is the place of the last bucket head itself, 4 + 1023 * 4.
    const std::vector<std::uint8_t> node(16, 0);
    add("head inside the bucket table", with_header(12, index_of({{0, 4096}}, node)),
        "InvalidNodeOffset(4096)");
    add("head not on a word", with_header(12, index_of({{0, 4102}}, node)), "InvalidNodeOffset(4102)");
    add("head at the index end", with_header(12, index_of({{0, 4116}}, node)), "InvalidNodeOffset(4116)");
  }
  {
    // An index of 16 spare bytes has room for one node, so a node at 4116 is cut short.
    const auto tail = [](std::size_t extra) {
      zk::base::ByteWriter nodes;
      nodes.zeros(16).u32_le(0).u32_le(12).u32_le(0);
      auto bytes = std::move(nodes).take();
      // Resizing cuts the node at 4116 after `extra` bytes: 4 keeps the next field, 8 adds the
      // payload offset, 12 adds the payload length but no name. The errors for the first two count
      // from the node's start. The 16 spare bytes are not reported, because the check for unused
      // index bytes comes after the chains are walked.
      bytes.resize(16 + extra);
      return bytes;
    };
    add("node without payload fields", with_header(12, index_of({{0, 4116}}, tail(4))),
        "Truncated(Truncated { offset: 4, requested: 4, remaining: 0 })");
    add("node without payload length", with_header(12, index_of({{0, 4116}}, tail(8))),
        "Truncated(Truncated { offset: 8, requested: 4, remaining: 0 })");
    add("node ends before its name", with_header(12, index_of({{0, 4116}}, tail(12))), "InvalidName(4116)");
  }
  {
    // "abc" hashes to 683. Its node claims a next node at 4104, inside itself, but an index of one
    // 16-byte node has room for one entry only.
    zk::base::ByteWriter node;
    // The smallest node takes 12 + 1 + 1 bytes, padded to 16, which is how the index size bounds
    // the number of entries. The bound also ends chains that run through overlapping nodes.
    node.u32_le(4104).u32_le(12).u32_le(0).text("abc").u8(0);
    add("more nodes than fit", with_header(12, index_of({{683, 4100}}, node.bytes())),
        "LimitExceeded(\"entry count\")");
  }
  {
    zk::base::ByteWriter node;
    node.u32_le(0).u32_le(12).u32_le(0).text(std::string(256, 'n')).u8(0);
    // The padding brings 12 + 256 + 1 = 269 bytes to 272, so the length of the name is the fault
    // and not the alignment.
    node.zeros(3);
    add("name of 256 bytes", with_header(12, index_of({{0, 4100}}, node.bytes())), "InvalidName(4100)");
  }
  for (const std::string_view bad :
       {"Level.dir", "c:level.dir", "\\level.dir", "data\\..\\level.dir", "a\\\\b"}) {
    // The writer stores names as given, without applying the name rules, so it can produce these.
    add(fmt::format("name {}", bad), DirWriter().add(bad, "x").bytes(), "InvalidName(4100)");
  }
  add("node in another bucket",
      DirWriter().add(DirWriterEntry{.name = "a", .payload = {1}, .bucket = 5}).bytes(),
      "WrongBucket { node: 4100, bucket: 5 }");
  {
    auto image = DirWriter().add("ab", "1").add("b`", "2").build();
    // Both names are in bucket 292, chained "ab" to "b`". The next field is the first word of a
    // node, so this points the second node back at the first. The index has room for two nodes and
    // both are already taken, so the repeat must be noticed before the entry count is checked.
    image.patch_u32_le(image.node_position(1), image.node_offsets[0]);
    add("chain loops back to its first node", image.bytes, "RepeatedNode(4100)");
  }
  {
    auto image = DirWriter().add("a", "1").build();
    // Buckets are walked in ascending order. From 500 the node has already been visited through
    // 97, and the repeat is reported ahead of the wrong bucket. From 5 it is reached for the first
    // time, so the hash mismatch is what shows.
    image.patch_u32_le(image.bucket_head_position(500), image.node_offsets[0]);
    add("node shared with a later bucket", image.bytes, "RepeatedNode(4100)");
    auto earlier = DirWriter().add("a", "1").build();
    earlier.patch_u32_le(earlier.bucket_head_position(5), earlier.node_offsets[0]);
    add("node shared with an earlier bucket", earlier.bytes, "WrongBucket { node: 4100, bucket: 5 }");
  }
  {
    auto image = DirWriter().add("a", "1").build();
    // `node_position` is a place in the file and `node_offsets` a place in the index. The payload
    // offset is at +4 and the payload length at +8. The first field is put back to 12 before the
    // second is spoiled, or the earlier error would appear again.
    image.patch_u32_le(image.node_position(0) + 4, 11);
    add("payload inside the header", image.bytes, "InvalidPayloadRange { offset: 11, length: 1 }");
    image.patch_u32_le(image.node_position(0) + 4, 12);
    // The payload is one byte at 12 and the index starts at 13, so a length of 2 would reach into
    // it.
    image.patch_u32_le(image.node_position(0) + 8, 2);
    add("payload into the index", image.bytes, "InvalidPayloadRange { offset: 12, length: 2 }");
  }
  add("nested IMG with another length", DirWriter().add("a.img", nested_record("IMG\x1A", 32, 40)).bytes(),
      "NestedLengthMismatch { offset: 12, declared: 40, actual: 32 }");
  add("nested DIR with another length", DirWriter().add("x.dir", nested_record("DIR\x1A", 9, 8)).bytes(),
      "NestedLengthMismatch { offset: 12, declared: 8, actual: 9 }");
  // Six bytes hold the magic and half of the length field. The offset 0 in the error counts from
  // that field, neither from the record nor from the archive.
  add("nested SPR too short for its length", DirWriter().add("a.spr", "SPR\x1A\x06\0"sv).bytes(),
      "Truncated(Truncated { offset: 0, requested: 4, remaining: 2 })");
  {
    auto bytes = DirWriter().add("a", "1").bytes();
    bytes.insert(bytes.end(), 4, 0);
    DirImage patched{.bytes = bytes};
    // The declared size must grow with the file, or LengthMismatch would hide the four bytes after
    // the node's end at 4116.
    patched.patch_u32_le(4, static_cast<std::uint32_t>(bytes.size()));
    add("unexplained bytes after the last node", patched.bytes, "IndexOverlapOrUnexplainedBytes(4116)");
  }
  {
    // Four unused bytes, then the only node.
    zk::base::ByteWriter node_at_4104;
    // The node is otherwise valid and 97 is its right bucket, so only the gap is at fault. The
    // error names the node found after the gap, 4104, and not the start of the gap.
    node_at_4104.zeros(4).u32_le(0).u32_le(12).u32_le(0).text("a").zeros(3);
    add("gap before the first node", with_header(12, index_of({{97, 4104}}, node_at_4104.bytes())),
        "IndexOverlapOrUnexplainedBytes(4104)");
  }
  {
    // "a" covers 12 to 16 and "b" covers 14 to 16. Each range is valid alone, so the overlap shows
    // when they are compared, and the error gives the start of the later one.
    auto image = DirWriter()
                     .add("a", "1234")
                     .add(DirWriterEntry{.name = "b", .payload = {1, 2}, .payload_offset = 14})
                     .build();
    add("overlapping payloads", image.bytes, "PayloadOverlap(14)");
  }
  // Both nodes are sound and sit in the right bucket. They are refused because a lookup could
  // reach just one of them.
  add("two nodes named x", DirWriter().add("x", "1").add("x", "2").bytes(), "DuplicateName");

  for (const Case& c : cases) EXPECT_EQ(outcome(c.bytes), c.expected) << c.what;
}

TEST(DirArchive, NodesMustTileTheIndex) {
  // "abcd" takes 4100..4120 and ends in a word of zero byte and padding. A second node "a" at 4116
  // reads that word as its next field (0) and continues past the first node: the two overlap.
  zk::base::ByteWriter overlapping;
  overlapping.u32_le(0).u32_le(12).u32_le(0).text("abcd").zeros(4);
  // The next field is not written here, since the word at 4116 already serves as one. The writer
  // emits the other two fields and the name, so the node runs from 4116 to 4132 while the first
  // ends at 4120.
  overlapping.u32_le(12).u32_le(0).text("a").zeros(3);
  const std::uint16_t abcd = dir_name_hash(std::string_view("abcd"));
  EXPECT_EQ(outcome(with_header(12, index_of({{abcd, 4100}, {97, 4116}}, overlapping.bytes()))),
            "IndexOverlapOrUnexplainedBytes(4116)");

  // Three well-formed nodes of which no bucket reaches the last.
  zk::base::ByteWriter unreachable;
  unreachable.u32_le(0).u32_le(12).u32_le(0).text("abc").u8(0);   // 4100
  unreachable.u32_le(0).u32_le(12).u32_le(0).text("a").zeros(3);  // 4116
  unreachable.u32_le(0).u32_le(12).u32_le(0).text("x").zeros(3);  // 4132
  EXPECT_EQ(outcome(with_header(12, index_of({{683, 4100}, {97, 4116}}, unreachable.bytes()))),
            "IndexOverlapOrUnexplainedBytes(4132)");
  // With the hash of "x", 120, as a third head the same bytes parse. This shows that the refusal
  // above came from the unreached node alone.
  EXPECT_EQ(outcome(with_header(12, index_of({{683, 4100}, {97, 4116}, {120, 4132}}, unreachable.bytes()))),
            "ok");
}

TEST(DirArchive, PayloadRangesAtTheirLimits) {
  // A payload may end exactly at the index offset; one more byte is refused.
  auto image = DirWriter().add("a", "1234").build();
  ASSERT_EQ(outcome(image.bytes), "ok");
  // The payload fills 12 to 16 and the index starts at 16, so a length of 5 would end at 17.
  image.patch_u32_le(image.node_position(0) + 8, 5);
  EXPECT_EQ(outcome(image.bytes), "InvalidPayloadRange { offset: 12, length: 5 }");

  // Empty payloads may sit anywhere from 12 to the index offset, also on top of other payloads.
  DirWriter shared;
  // "full" covers 12 to 20 and the index starts at 20. The overlap check has to skip empty ranges,
  // or "e2" at 14 would collide with "full", and "e3" with "e2".
  shared.add("full", "12345678")
      .add(DirWriterEntry{.name = "e1", .payload_offset = 12})
      .add(DirWriterEntry{.name = "e2", .payload_offset = 14})
      .add(DirWriterEntry{.name = "e3", .payload_offset = 14})
      .add(DirWriterEntry{.name = "e4", .payload_offset = 20});
  // The bytes get a name of their own because the archive refers to them for the rest of the test.
  const auto shared_bytes = shared.bytes();
  const auto archive = parse_dir_archive(shared_bytes);
  ASSERT_TRUE(archive) << archive.error().message();
  EXPECT_EQ(archive->entries().size(), 5u);
  EXPECT_EQ(archive->uncovered_bytes(), 0u);
  const DirEntry* last = find_dir_entry(*archive, std::string_view("e4"));
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->payload_offset, archive->index_offset());
  EXPECT_TRUE(last->payload.empty());
}

TEST(DirArchive, ChecksOnlyTheNestedFormatsThatCarryALength) {
  zk::base::ByteWriter optfile;
  // 12345 stands where the checked formats have their length, and the payload is just 21 bytes
  // long. Reading it as a length would refuse a valid archive.
  optfile.text("OPTFILE").u32_le(12345).zeros(10);
  const auto bytes = DirWriter()
                         .add("ok.img", nested_record("IMG\x1A", 20))
                         .add("ok.lnd", nested_record("LND\x1A", 8))
                         .add("scheme.opt", optfile.bytes())
                         .add("tiny", "IMG")
                         .bytes();
  const auto archive = parse_dir_archive(bytes);
  ASSERT_TRUE(archive) << archive.error().message();
  const DirEntry* scheme = find_dir_entry(*archive, std::string_view("scheme.opt"));
  ASSERT_NE(scheme, nullptr);
  EXPECT_EQ(scheme->kind, FormatMagic::OptFile);
  EXPECT_FALSE(scheme->length_verified);
  EXPECT_TRUE(find_dir_entry(*archive, std::string_view("ok.lnd"))->length_verified);
  EXPECT_EQ(find_dir_entry(*archive, std::string_view("ok.lnd"))->kind, FormatMagic::Lnd);
  EXPECT_EQ(find_dir_entry(*archive, std::string_view("tiny"))->kind, FormatMagic::Unknown);
}

TEST(DirArchive, LongestNameIsAccepted) {
  const std::string longest(255, 'n');
  const auto bytes = DirWriter().add(longest, "x").bytes();
  const auto archive = parse_dir_archive(bytes);
  ASSERT_TRUE(archive) << archive.error().message();
  ASSERT_EQ(archive->entries().size(), 1u);
  EXPECT_EQ(archive->entries()[0].name, longest);
  EXPECT_EQ(archive->entries()[0].padding, 0u);  // 12 + 255 + 1 = 268 bytes
  EXPECT_NE(find_dir_entry(*archive, std::string(255, 'N')), nullptr);
}

TEST(DirArchive, ArchiveSizeLimit) {
  // An archive of exactly 64 MiB (an empty index after a data area that no payload covers) in a
  // buffer one byte longer. The data area is never read, so it is left uninitialised: touching
  // 64 MiB would make this test slow under the sanitizers.
  constexpr std::size_t kLimit = 64u * 1024 * 1024;
  const auto buffer = std::make_unique_for_overwrite<std::uint8_t[]>(kLimit + 1);
  const std::span<std::uint8_t> all(buffer.get(), kLimit + 1);
  zk::base::ByteWriter header;
  // The index is placed in the last 4100 bytes, so that header and index together account for the
  // full declared size.
  header.text("DIR\x1A").u32_le(kLimit).u32_le(kLimit - 4100);
  std::copy(header.bytes().begin(), header.bytes().end(), all.begin());
  const auto index = index_of({}, {});
  std::copy(index.begin(), index.end(), all.begin() + (kLimit - 4100));

  const auto archive = parse_dir_archive(all.first(kLimit));
  ASSERT_TRUE(archive) << archive.error().message();
  EXPECT_TRUE(archive->entries().empty());
  EXPECT_EQ(archive->uncovered_bytes(), kLimit - 12 - 4100);

  // One byte more is refused before the header is even read.
  const auto refused = parse_dir_archive(all);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().debug_string(), "LimitExceeded(\"archive bytes\")");
}

// Distinct short names (one to four characters of lower-case letters, digits, _ and -), numbered by `i`.
std::string short_name(std::size_t i) {
  constexpr std::string_view kChars = "abcdefghijklmnopqrstuvwxyz0123456789_-";
  std::string name;
  // The number is written in base 38 with the lowest digit first: 37 gives "-", 38 gives "ab". The
  // loop runs at least once so that 0 becomes "a" and not an empty name. No longer name ends in
  // "a", as the highest digit is never 0, which keeps the names distinct.
  do {
    name += kChars[i % kChars.size()];
    i /= kChars.size();
  } while (i != 0);
  return name;
}

TEST(DirArchive, EntryCountLimit) {
  DirWriter writer;
  // The entries have no payload, so the index and the entry count are what grow here.
  for (std::size_t i = 0; i < kMaxDirEntries; ++i) writer.add(DirWriterEntry{.name = short_name(i)});
  const auto bytes = writer.bytes();
  const auto full = parse_dir_archive(bytes);
  ASSERT_TRUE(full) << full.error().message();
  EXPECT_EQ(full->entries().size(), kMaxDirEntries);
  // Every entry of the largest archive is found under its own name, and names just past the
  // archive's are not.
  std::size_t found = 0;
  for (std::size_t i = 0; i < kMaxDirEntries; ++i) {
    const DirEntry* entry = find_dir_entry(*full, short_name(i));
    // The name is compared too, because a lookup that returned some other entry of the same bucket
    // would otherwise count as found.
    found += entry != nullptr && entry->name == short_name(i);
  }
  EXPECT_EQ(found, kMaxDirEntries);
  for (std::size_t i = kMaxDirEntries; i < kMaxDirEntries + 100; ++i) {
    EXPECT_EQ(find_dir_entry(*full, short_name(i)), nullptr) << short_name(i);
  }

  // The writer keeps its entries after `bytes()`, so one more add gives the same archive plus one
  // entry. The index has real room for that entry, so the refusal comes from the fixed maximum and
  // not from the space bound.
  writer.add(DirWriterEntry{.name = short_name(kMaxDirEntries)});
  EXPECT_EQ(outcome(writer.bytes()), "LimitExceeded(\"entry count\")");
}

TEST(OwnedDirArchive, KeepsOffsetsOverSharedBytes) {
  const DirImage image = DirWriter()
                             .gap(1)
                             .add("level.dir", "terrain")
                             .add("data\\spr\\cursor.spr", nested_record("SPR\x1A", 12))
                             .build();
  auto shared = std::make_shared<const std::vector<std::uint8_t>>(image.bytes);
  const auto owned = parse_shared_dir_archive(shared);
  ASSERT_TRUE(owned) << owned.error().message();
  // One reference is the test's and one the owned archive's, so the buffer is shared and not
  // copied.
  EXPECT_EQ(shared.use_count(), 2);
  EXPECT_EQ(owned->length(), image.bytes.size());
  EXPECT_EQ(owned->index_offset(), image.index_offset);
  EXPECT_EQ(owned->uncovered_bytes(), 1u);
  EXPECT_EQ(owned->index_marker(), 10u);

  const auto view = parse_dir_archive(image.bytes);
  ASSERT_TRUE(view);
  ASSERT_EQ(owned->entries().size(), view->entries().size());
  for (std::size_t i = 0; i < view->entries().size(); ++i) {
    const DirEntry& borrowed = view->entries()[i];
    const OwnedDirEntry& kept = owned->entries()[i];
    // The owned form keeps file offsets, whereas the borrowed entry's `node_offset` counts from
    // the start of the index. That explains the added index offset, and the 12 skips the three
    // fields before the name.
    EXPECT_EQ(kept.name_offset, image.index_offset + borrowed.node_offset + 12u);
    EXPECT_EQ(kept.name_length, borrowed.name.size());
    EXPECT_EQ(kept.name_end, kept.name_offset + kept.name_length + 1);
    EXPECT_EQ(kept.payload_offset, borrowed.payload_offset);
    EXPECT_EQ(kept.payload_length, borrowed.payload_length);
    EXPECT_EQ(kept.padding, borrowed.padding);
    EXPECT_EQ(kept.bucket, borrowed.bucket);
    EXPECT_EQ(kept.kind, borrowed.kind);
    EXPECT_EQ(kept.length_verified, borrowed.length_verified);
  }

  // The rebuilt view equals the direct parse and serves lookups over the shared bytes.
  shared.reset();
  const DirArchive rebuilt = view_owned_dir_archive(*owned);
  ASSERT_EQ(rebuilt.entries().size(), view->entries().size());
  for (std::size_t i = 0; i < rebuilt.entries().size(); ++i) {
    const DirEntry& a = rebuilt.entries()[i];
    const DirEntry& b = view->entries()[i];
    EXPECT_EQ(a.name, b.name);
    EXPECT_TRUE(std::equal(a.payload.begin(), a.payload.end(), b.payload.begin(), b.payload.end()));
    EXPECT_EQ(a.node_offset, b.node_offset);
    EXPECT_EQ(a.name_end, b.name_end);
    EXPECT_EQ(a.padding, b.padding);
    EXPECT_EQ(a.kind, b.kind);
    // `image.bytes` is a separate copy with equal contents, so the pointer comparison is what
    // proves that the view uses the shared buffer.
    EXPECT_EQ(a.payload.data(), owned->bytes()->data() + a.payload_offset);
  }
  EXPECT_EQ(rebuilt.uncovered_bytes(), 1u);
  const DirEntry* cursor = find_dir_entry(rebuilt, std::string_view("DATA\\SPR\\CURSOR.SPR"));
  ASSERT_NE(cursor, nullptr);
  EXPECT_TRUE(cursor->length_verified);
}

TEST(OwnedDirArchive, ReleasesTheBufferWhenParsingFails) {
  auto bytes = DirWriter().add("x", "1").add("x", "2").bytes();
  auto shared = std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
  const auto owned = parse_shared_dir_archive(shared);
  ASSERT_FALSE(owned);
  EXPECT_EQ(owned.error().kind, DirArchiveError::Kind::DuplicateName);
  // The count is taken while the failed result still exists, so the error itself must not hold on
  // to the buffer.
  EXPECT_EQ(shared.use_count(), 1);

  // A null pointer is refused with the same error as an empty input, not dereferenced.
  EXPECT_EQ(parse_shared_dir_archive(nullptr).error().debug_string(),
            "Truncated(Truncated { offset: 0, requested: 4, remaining: 0 })");
  const auto as_text = dir_archive_result_to_string(parse_shared_dir_archive(shared));
  EXPECT_EQ(as_text.error().message(), "invalid or unsupported DIR archive: DuplicateName");
}

}  // namespace
}  // namespace zk::formats
