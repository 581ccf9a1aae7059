// The packed-group decompressor, the frame cache and frame decoding of packed sprites.
#include "zk/formats/spr_decode.h"

#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <utility>
#include <vector>

#include "zk/testkit/spr_writer.h"

namespace zk::formats {
namespace {

using CKind = SprCompressionError::Kind;
using GKind = SprGroupError::Kind;
using FKind = SprFrameError::Kind;

// Returns an empty vector when decompression fails, so a caller's comparison still runs. The
// success check here is what catches a refusal when the caller expects empty output, as for a
// group of size 0.
std::vector<std::uint8_t> decoded(std::vector<std::uint8_t> stream, std::uint64_t size) {
  const auto result = decompress_spr_group(stream, size);
  EXPECT_TRUE(result) << (result ? "" : result.error().debug_string());
  return result ? result->bytes : std::vector<std::uint8_t>{};
}

// The mirror of decoded(): if the stream is accepted against expectation, this records a failure
// and hands back a default error, so that error() is not called on a successful result.
SprCompressionError failure(std::vector<std::uint8_t> stream, std::uint64_t size) {
  const auto result = decompress_spr_group(stream, size);
  EXPECT_FALSE(result);
  return result ? SprCompressionError{} : result.error();
}

TEST(SprDecompress, WorkedExamples) {
  // A byte such as 0x05 stands for itself, and 0x80 0x00 ends the stream. In the short copies
  // below, the second byte holds the distance less one: 0x00 means distance 1 and 0x01 means
  // distance 2.
  EXPECT_EQ(decoded({0x05, 0x80, 0x00}, 1), (std::vector<std::uint8_t>{5}));
  // A literal, then a copy of three bytes from distance 1.
  EXPECT_EQ(decoded({0x41, 0x88, 0x00, 0x80, 0x00}, 4), (std::vector<std::uint8_t>(4, 0x41)));
  // The long form copies e + 18 bytes from distance d itself.
  EXPECT_EQ(decoded({0x41, 0x80, 0x01, 0x02, 0x80, 0x00}, 21), (std::vector<std::uint8_t>(21, 0x41)));
  // Overlapping copies repeat a pattern.
  EXPECT_EQ(decoded({1, 2, 0x88, 0x01, 0x80, 0x00}, 5), (std::vector<std::uint8_t>{1, 2, 1, 2, 1}));
  // An empty group still needs its end command; the same size with no input at all is refused
  // under Refusals.
  EXPECT_EQ(decoded({0x80, 0x00}, 0), std::vector<std::uint8_t>{});
}

// Decoding stops at the end command even if more input follows. Of these five bytes three are
// consumed, and 0xEE and 0xFF come back untouched instead of counting as an error.
TEST(SprDecompress, RestAfterTheEndCommand) {
  const std::vector<std::uint8_t> stream = {3, 0x80, 0x00, 0xEE, 0xFF};
  const auto result = decompress_spr_group(stream, 1);
  ASSERT_TRUE(result);
  // The size is asserted first because the next line indexes into the rest.
  ASSERT_EQ(result->rest.size(), 2u);
  EXPECT_EQ(result->rest[0], 0xEE);
}

// Leaves the other fields at their defaults. Tests then fill in just the fields that the kind
// reports, and the comparison is made on the whole error.
SprCompressionError kind_only(CKind kind) {
  SprCompressionError error;
  error.kind = kind;
  return error;
}

TEST(SprDecompress, Refusals) {
  // The stream ends properly after one literal, but the caller asked for two bytes. A clean end
  // does not excuse output of the wrong length.
  SprCompressionError mismatch = kind_only(CKind::OutputLengthMismatch);
  mismatch.expected = 2;
  mismatch.actual = 1;
  EXPECT_EQ(failure({0x05, 0x80, 0x00}, 2), mismatch);
  EXPECT_EQ(mismatch.debug_string(), "OutputLengthMismatch { expected: 2, actual: 1 }");

  // A copy as the very first command has nothing to read from: distance 1 already exceeds the 0
  // bytes produced. The offset is that of the copy command.
  SprCompressionError first_copy = kind_only(CKind::InvalidBackReference);
  first_copy.offset = 0;
  first_copy.distance = 1;
  first_copy.produced = 0;
  EXPECT_EQ(failure({0x88, 0x00, 0x80, 0x00}, 3), first_copy);
  // Two literals are out when the copy at offset 2 reaches back three bytes. The requested size of
  // 10 leaves room for the copy, so the distance is the sole reason for refusal.
  SprCompressionError far = kind_only(CKind::InvalidBackReference);
  far.offset = 2;
  far.distance = 3;
  far.produced = 2;
  EXPECT_EQ(failure({1, 1, 0x88, 0x02, 0x80, 0x00}, 10), far);

  // The output is already complete here, yet the end command is required all the same.
  EXPECT_EQ(failure({0x41}, 1), kind_only(CKind::MissingTerminator));
  EXPECT_EQ(failure({}, 0), kind_only(CKind::MissingTerminator));
  SprCompressionError truncated = kind_only(CKind::TruncatedCommand);
  // The offset is that of the command byte that lies past the input.
  truncated.offset = 1;
  EXPECT_EQ(failure({0x80}, 1), truncated);
  truncated.offset = 2;
  EXPECT_EQ(failure({0x41, 0x80}, 1), truncated);
  // The long form takes three bytes, 0x80, the distance and the count. With the literal before it,
  // the absent count byte would be at offset 3.
  truncated.offset = 3;
  EXPECT_EQ(failure({0x41, 0x80, 0x01}, 40), truncated);  // the long copy's count byte is missing

  // One literal plus a copy of three makes 4 bytes where 2 are wanted. The error gives the total
  // the command would have reached and the offset of that command, here 1.
  SprCompressionError overrun = kind_only(CKind::OutputOverrun);
  overrun.offset = 1;
  overrun.expected = 2;
  overrun.attempted = 4;
  EXPECT_EQ(failure({0x41, 0x88, 0x00, 0x80, 0x00}, 2), overrun);
  // Literals are held to the same bound: the second one, at offset 1, would make 2 bytes where 1
  // is allowed.
  overrun.offset = 1;
  overrun.expected = 1;
  overrun.attempted = 2;
  EXPECT_EQ(failure({1, 2, 0x80, 0x00}, 1), overrun);

  // The stream is a valid empty group, so the refusal comes from the requested size alone, and it
  // is reported as a limit instead of a length mismatch.
  SprCompressionError too_large = kind_only(CKind::DecodedLimitExceeded);
  too_large.value = kMaxSprDecodedBytes + 1;
  EXPECT_EQ(failure({0x80, 0x00}, kMaxSprDecodedBytes + 1), too_large);
}

TEST(SprDecompress, CommandsPastTheCompressedLimit) {
  // Four million literal zeros decode to as many bytes, but the command after them lies past 4 MiB.
  std::vector<std::uint8_t> stream(kMaxSprCompressedBytes, 0);
  // The end command starts at offset kMaxSprCompressedBytes, the first position outside the limit.
  // The literals before it fill the limit exactly and are themselves acceptable.
  stream.insert(stream.end(), {0x80, 0x00});
  EXPECT_EQ(failure(stream, kMaxSprCompressedBytes), kind_only(CKind::CompressedLimitExceeded));
}

TEST(SprDecompress, TestkitCompressorRoundTrips) {
  // The data are runs of seven equal values that climb and start again after 80 steps, with a bump
  // at each multiple of 300: byte 300 is 42 + 3 = 45. Values stay below 80, so each can be written
  // as a literal.
  std::vector<std::uint8_t> data(5000);
  for (std::size_t i = 0; i < data.size(); ++i)
    data[i] = static_cast<std::uint8_t>((i / 7 + (i % 300 == 0 ? 3 : 0)) % 80);
  const auto stream = testkit::compress_spr_group(data);
  // A literal costs one byte and the end command two, so a stream of literals alone would be
  // longer than the data. A shorter one shows that the compressor really emits copies.
  EXPECT_LT(stream.size(), data.size());
  EXPECT_EQ(decoded(stream, data.size()), data);
  // A single long run can be rebuilt by copies that read bytes they have just written, which the
  // mixed data above exercises much less.
  std::vector<std::uint8_t> runs(2000, 17);
  EXPECT_EQ(decoded(testkit::compress_spr_group(runs), runs.size()), runs);
}

// A packed sprite, its metadata and a mapping that sends stored value v to slot 200 - v.
struct PackedSprite {
  // The metadata holds spans into these bytes, so both must live together. Moving the struct keeps
  // the vector's buffer and the spans valid; after a copy, the spans would still refer to the
  // source's buffer.
  std::vector<std::uint8_t> bytes;
  SprMetadata metadata;
  // Entry v - 1 belongs to stored value v. Stored 0 has no entry, because it stays 0 in the
  // decoded pixels.
  std::vector<std::uint8_t> mapping;
};

// Goes through the real envelope reader and metadata parser, so the cache tests start from
// metadata as a caller would get it. Specs that are wrong only at group or frame level must
// therefore pass both steps.
PackedSprite packed(const testkit::SprSpec& spec, SprProfile profile) {
  PackedSprite sprite;
  sprite.bytes = testkit::write_spr(spec);
  const auto envelope = read_spr_envelope_for_profile(sprite.bytes, profile);
  EXPECT_TRUE(envelope) << envelope.error().message();
  const auto metadata = parse_spr_metadata(*envelope, profile);
  EXPECT_TRUE(metadata) << metadata.error().message();
  sprite.metadata = *metadata;
  // For 80 colours the slots run from 199 down to 120, above any stored value. A pixel that
  // skipped the mapping can't pass for a mapped one.
  for (std::size_t v = 1; v <= spr_profile_palette_count(profile); ++v) {
    sprite.mapping.push_back(static_cast<std::uint8_t>(200 - v));
  }
  return sprite;
}

TEST(SprFrameCache, DecodesEveryProfileAndCachesGroups) {
  for (const SprProfile profile : {SprProfile::Packed80, SprProfile::Packed16, SprProfile::Packed32}) {
    const auto colours = static_cast<std::uint8_t>(spr_profile_palette_count(profile));
    std::vector<testkit::SprFrameImage> frames;
    for (std::uint32_t f = 0; f < 5; ++f) frames.push_back(testkit::sample_spr_frame(12, 9, colours, f));
    // The last argument puts two frames in a group, so five frames fill groups 0 and 1 and leave
    // one frame in group 2.
    const auto spec = testkit::packed_spr_spec(profile, 24, 18, 0, frames, 2);
    auto sprite = packed(spec, profile);
    ASSERT_EQ(sprite.metadata.group_count, 3);
    auto cache = new_spr_frame_cache(sprite.metadata, sprite.mapping);
    ASSERT_TRUE(cache) << cache.error().message();
    for (std::size_t f = 0; f < frames.size(); ++f) {
      // Aims at the middle of each frame's share of the 65536 phase steps, so rounding can't tip
      // it into a neighbour. For f = 1 this is 98304 / 5 = 19660, and 19660 × 5 / 65536 is about
      // 1.5, which selects frame 1.
      const auto phase = static_cast<std::int32_t>((f * 65536 + 32768) / frames.size());
      const auto pixels = decode_spr_phase_frame(*cache, phase);
      ASSERT_TRUE(pixels) << pixels.error().message();
      EXPECT_EQ(pixels->selection.frame, f);
      EXPECT_EQ(pixels->group, f / 2);
      // A frame takes 12 × 9 = 108 bytes, one per pixel, so the second frame of a group starts at
      // 108.
      EXPECT_EQ(pixels->offset, (f % 2) * 108);
      ASSERT_EQ(pixels->pixels.size(), 108u);
      for (std::size_t i = 0; i < 108; ++i) {
        const std::uint8_t stored = frames[f].pixels[i];
        ASSERT_EQ(pixels->pixels[i], stored == 0 ? 0 : 200 - stored) << f << " " << i;
      }
    }
    const auto& slots = cache->slots();
    // The loop has visited a frame in each of the three groups, and each visit leaves its decoded
    // group in the slot.
    EXPECT_TRUE(slots[0].decoded && slots[1].decoded && slots[2].decoded);
    const auto again = decode_spr_group(*cache, 1);
    ASSERT_TRUE(again);
    // The same address, not merely equal bytes, shows that the request was answered from the slot.
    EXPECT_EQ(again->bytes.data(), slots[1].bytes.data());
    EXPECT_EQ(again->offset, spec.groups[1].offset);
    // Groups lie back to back in the blob, so the compressed bytes consumed by group 1 end where
    // group 2 starts.
    EXPECT_EQ(again->consumed, spec.groups[2].offset - spec.groups[1].offset);
  }
}

// Builds a sprite with one group at blob offset 0 and one 2 × 2 frame at its start, which needs
// four decoded bytes. Construction tests may pass a smaller size because they never decode the
// frame.
testkit::SprSpec one_group_spec(std::vector<std::uint8_t> stream, std::uint32_t decoded_size) {
  testkit::SprSpec spec = testkit::spr_spec_for_profile(SprProfile::Packed80);
  spec.width = 4;
  spec.height = 4;
  spec.groups = {{0, 0, decoded_size}};
  spec.frames = {{0, 0, 0, 2, 2}};
  spec.blob = std::move(stream);
  return spec;
}

TEST(SprFrameCache, ConstructionRefusals) {
  {
    auto spec = one_group_spec({1, 0x80, 0x00}, 1);
    spec.groups.push_back({0, 1, 5});  // unused by every frame, still refused
    auto sprite = packed(spec, SprProfile::Packed80);
    SprGroupError word = SprGroupError::of(GKind::UnsupportedCacheWord);
    word.group = 1;
    word.word = 1;
    EXPECT_EQ(new_spr_frame_cache(sprite.metadata, sprite.mapping).error(), word);
    EXPECT_EQ(word.message(),
              "invalid or unsupported packed SPR group: UnsupportedCacheWord { group: 1, word: 1 }");
  }
  {
    auto spec = one_group_spec({1, 0x80, 0x00}, 1);
    // The blob has three bytes, so offset 3 is the first one outside it. An offset equal to the
    // blob's length is refused.
    spec.groups[0].offset = 3;
    auto sprite = packed(spec, SprProfile::Packed80);
    SprGroupError offset = SprGroupError::of(GKind::InvalidSourceOffset);
    offset.group = 0;
    offset.offset = 3;
    offset.blob_bytes = 3;
    EXPECT_EQ(new_spr_frame_cache(sprite.metadata, sprite.mapping).error(), offset);
  }
  {
    // The declared sizes are summed over the groups: 10,000,000 + 7,000,000 = 17,000,000, which
    // the error carries. Both groups share a tiny stream, as the refusal rests on declared sizes
    // and not on decoded data.
    auto spec = one_group_spec({1, 0x80, 0x00}, 10'000'000);
    spec.groups.push_back({0, 0, 7'000'000});
    auto sprite = packed(spec, SprProfile::Packed80);
    EXPECT_EQ(new_spr_frame_cache(sprite.metadata, sprite.mapping).error(),
              SprGroupError::of(GKind::TotalDecodedLimitExceeded, 17'000'000));
  }
  {
    auto sprite = packed(one_group_spec({1, 0x80, 0x00}, 1), SprProfile::Packed80);
    // Leaves 79 entries for a profile of 80 colours. The error names the number required, not the
    // number found.
    sprite.mapping.pop_back();
    EXPECT_EQ(new_spr_frame_cache(sprite.metadata, sprite.mapping).error(),
              SprGroupError::of(GKind::MissingProfileMapping, 80));
  }
  {
    auto sprite = packed(one_group_spec({1, 0x80, 0x00}, 1), SprProfile::Packed80);
    // The profile is swapped after parsing, since the metadata would not have parsed as a theme
    // sprite from a packed record. The message prints marker 0x8008 in decimal, 32776.
    sprite.metadata.profile = SprProfile::Theme80;
    const auto refused = new_spr_frame_cache(sprite.metadata, sprite.mapping);
    EXPECT_EQ(refused.error(), SprGroupError::of(GKind::UnsupportedMarker, 0x8008));
    EXPECT_EQ(refused.error().message(), "invalid or unsupported packed SPR group: UnsupportedMarker(32776)");
  }
}

TEST(SprFrameCache, GroupDecodeRefusals) {
  {
    // 81 is beyond the 80 colours of profile 0.
    auto sprite = packed(one_group_spec({3, 81, 0x80, 0x00}, 2), SprProfile::Packed80);
    auto cache = new_spr_frame_cache(sprite.metadata, sprite.mapping);
    // Construction succeeds although the group holds a bad value: contents are examined when the
    // group is decoded, not when the cache is made.
    ASSERT_TRUE(cache);
    // Decompression itself succeeds, as 81 is an ordinary literal. The stored values are checked
    // afterwards, and the offset counts decoded bytes, so 81 is at 1.
    SprGroupError outside = SprGroupError::of(GKind::StoredIndexOutsideProfile);
    outside.offset = 1;
    outside.index = 81;
    outside.maximum = 80;
    EXPECT_EQ(decode_spr_group(*cache, 0).error(), outside);
    // A refused group must not be marked as decoded, or a later request would be served from its
    // slot.
    EXPECT_FALSE(cache->slots()[0].decoded);
    SprGroupError range = SprGroupError::of(GKind::GroupOutOfRange);
    range.group = 1;
    range.groups = 1;
    EXPECT_EQ(decode_spr_group(*cache, 1).error(), range);
  }
  {
    auto sprite = packed(one_group_spec({3, 0x80}, 2), SprProfile::Packed80);
    auto cache = new_spr_frame_cache(sprite.metadata, sprite.mapping);
    ASSERT_TRUE(cache);
    // The lone 0x80 at offset 1 lacks its second byte. The decompressor's error is nested in the
    // group error, and its offset 2 counts from the start of the group's stream.
    const auto refused = decode_spr_group(*cache, 0);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind, GKind::Compression);
    EXPECT_EQ(refused.error().message(),
              "invalid or unsupported packed SPR group: Compression(TruncatedCommand(2))");
  }
  // Running out of memory reads the same whether the decompressor or the group step reports it,
  // without the "invalid or unsupported" prefix, since the sprite itself is not at fault.
  SprGroupError allocation = SprGroupError::of(GKind::Compression);
  allocation.compression.kind = CKind::AllocationFailed;
  EXPECT_EQ(allocation.message(), "SPR decoder allocation failed; release other decoded resources and retry");
  EXPECT_EQ(SprGroupError::of(GKind::AllocationFailed).message(), allocation.message());
}

TEST(SprFrameDecode, Refusals) {
  // The cache must build without error, so that the refusal comes from decoding the frame at phase
  // 0. A failed ASSERT leaves just this lambda, and the later cases still run. A null message
  // skips the text check.
  const auto frame_failure = [](testkit::SprSpec spec, SprFrameError expected, const char* message) {
    auto sprite = packed(spec, SprProfile::Packed80);
    auto cache = new_spr_frame_cache(sprite.metadata, sprite.mapping);
    ASSERT_TRUE(cache);
    const auto result = decode_spr_phase_frame(*cache, 0);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), expected) << result.error().message();
    if (message != nullptr) {
      EXPECT_EQ(result.error().message(), message);
    }
  };
  // Exactly the four bytes that a 2 × 2 frame needs. A case that uses them fails for the one thing
  // it changes.
  const std::vector<std::uint8_t> four = {1, 2, 3, 4, 0x80, 0x00};

  auto negative = one_group_spec(four, 4);
  // The top byte of a location selects the group and is read as signed, so 0x80 becomes -128. The
  // lower bits give the offset within the group.
  negative.frames[0].location = 0x80000000;
  SprFrameError selector;
  selector.kind = FKind::NegativeGroupSelector;
  selector.selector = -128;
  frame_failure(negative, selector, "invalid or unsupported packed SPR frame: NegativeGroupSelector(-128)");

  auto group127 = one_group_spec(four, 4);
  // 0x7F is the largest selector that is not negative. It passes the sign test and fails against
  // the group count instead.
  group127.frames[0].location = 0x7F000000;
  SprFrameError range;
  range.kind = FKind::GroupOutOfRange;
  range.group = 127;
  range.groups = 1;
  frame_failure(group127, range,
                "invalid or unsupported packed SPR frame: GroupOutOfRange { group: 127, groups: 1 }");

  auto flat = one_group_spec(four, 4);
  // The rectangle runs from (0, 0) to (2, 0): two wide and nothing high. Such a frame is refused
  // instead of yielding an empty image.
  flat.frames[0] = {0, 0, 0, 2, 0};
  SprFrameError dimensions;
  dimensions.kind = FKind::NonPositiveDimensions;
  dimensions.width = 2;
  dimensions.height = 0;
  frame_failure(flat, dimensions, nullptr);

  auto outside = one_group_spec(four, 4);
  // Group 0, offset 1: four bytes from there end at 5, one past the group's 4.
  outside.frames[0].location = 1;
  SprFrameError beyond;
  beyond.kind = FKind::FrameOutsideGroup;
  beyond.offset = 1;
  beyond.bytes = 4;
  beyond.group_bytes = 4;
  frame_failure(
      outside, beyond,
      "invalid or unsupported packed SPR frame: FrameOutsideGroup { offset: 1, bytes: 4, group_bytes: 4 }");

  auto no_frames = one_group_spec(four, 4);
  // The phase selection refuses before any group is touched, and its own sentence is passed on
  // without the frame prefix.
  no_frames.frames.clear();
  SprFrameError selection;
  selection.kind = FKind::Selection;
  selection.selection.kind = SprPhaseError::Kind::NoFrames;
  frame_failure(no_frames, selection, "unsupported SPR phase selection: NoFrames");

  // The error sits three levels deep, compression within group within frame. The input runs out
  // before both the end command and the fourth byte, and the absent end command is what is
  // reported.
  auto broken = one_group_spec({1, 2, 3}, 4);
  SprFrameError decode;
  decode.kind = FKind::Decode;
  decode.decode = SprGroupError::of(GKind::Compression);
  decode.decode.compression.kind = CKind::MissingTerminator;
  frame_failure(broken, decode, "invalid or unsupported packed SPR group: Compression(MissingTerminator)");
}

TEST(SprFrameDecode, MappingReplacesStoredValues) {
  // Covers both ends of the range: 0 stays 0, 1 takes the first mapping entry (199) and 80 the
  // last (120). The 5 becomes 195.
  auto sprite = packed(one_group_spec({0, 1, 80, 5, 0x80, 0x00}, 4), SprProfile::Packed80);
  auto cache = new_spr_frame_cache(sprite.metadata, sprite.mapping);
  ASSERT_TRUE(cache);
  const auto result = decode_spr_phase_frame(*cache, 0);
  ASSERT_TRUE(result);
  EXPECT_EQ(std::vector<std::uint8_t>(result->pixels.begin(), result->pixels.end()),
            (std::vector<std::uint8_t>{0, 199, 120, 195}));
}

// The errors are built by hand, so texts can be checked for states that are hard to provoke, such
// as a failed allocation.
TEST(PackedSprTexts, GroupAndFrameErrorsReadAsTheirSentences) {
  SprGroupError compression_allocation = SprGroupError::of(GKind::Compression);
  compression_allocation.compression.kind = CKind::AllocationFailed;
  SprGroupError range = SprGroupError::of(GKind::GroupOutOfRange);
  range.group = 4;
  range.groups = 2;
  const std::string allocation = "SPR decoder allocation failed; release other decoded resources and retry";
  const std::vector<std::pair<SprGroupError, std::string>> groups = {
      {SprGroupError::of(GKind::AllocationFailed), allocation},
      {compression_allocation, allocation},
      {SprGroupError::of(GKind::UnsupportedMarker, 32776),
       "invalid or unsupported packed SPR group: UnsupportedMarker(32776)"},
      {range, "invalid or unsupported packed SPR group: GroupOutOfRange { group: 4, groups: 2 }"},
  };
  for (const auto& [error, text] : groups) EXPECT_EQ(packed_spr_group_error_text(error), text);

  SprFrameError selection;
  selection.kind = FKind::Selection;
  selection.selection.kind = SprPhaseError::Kind::NegativeFrameIndex;
  selection.selection.index = -3;
  SprFrameError decode;
  decode.kind = FKind::Decode;
  // A group error inside a frame error keeps the group's sentence, so the expected text below says
  // "SPR group" and not "SPR frame".
  decode.decode = range;
  SprFrameError decode_allocation;
  decode_allocation.kind = FKind::Decode;
  // The allocation advice must survive two levels of nesting, from compression through group to
  // frame.
  decode_allocation.decode = compression_allocation;
  SprFrameError negative;
  negative.kind = FKind::NegativeGroupSelector;
  negative.selector = -128;
  const std::vector<std::pair<SprFrameError, std::string>> frames = {
      {selection, "unsupported SPR phase selection: NegativeFrameIndex(-3)"},
      {decode, "invalid or unsupported packed SPR group: GroupOutOfRange { group: 4, groups: 2 }"},
      {decode_allocation, allocation},
      {negative, "invalid or unsupported packed SPR frame: NegativeGroupSelector(-128)"},
  };
  for (const auto& [error, text] : frames) EXPECT_EQ(packed_spr_frame_error_text(error), text);
}

}  // namespace
}  // namespace zk::formats
