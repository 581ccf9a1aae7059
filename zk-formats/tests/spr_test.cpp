// SPR envelopes and metadata under the five profiles, frame records and phase selection.
#include "zk/formats/spr.h"

#include <gtest/gtest.h>

#include <vector>

#include "zk/base/bytes.h"
#include "zk/testkit/spr_writer.h"

namespace zk::formats {
namespace {

using EnvelopeKind = SprEnvelopeError::Kind;
using MetadataKind = SprMetadataError::Kind;
using testkit::spr_spec_for_profile;
using testkit::write_spr;

// Overwrites bytes 4 to 7, just after the four signature bytes, lowest byte first: 13 becomes 0D
// 00 00 00. The buffer must hold at least eight bytes.
void set_declared(std::vector<std::uint8_t>& bytes, std::uint32_t declared) {
  for (int i = 0; i < 4; ++i) bytes[4 + i] = static_cast<std::uint8_t>(declared >> (8 * i));
}

TEST(SprProfile, NumbersAndTables) {
  EXPECT_EQ(spr_profile_from_number(0), SprProfile::Packed80);
  EXPECT_EQ(spr_profile_from_number(4), SprProfile::Theme32);
  // Five profiles are numbered 0 to 4, so 5 is the first number without one. It gives an empty
  // optional, not an error.
  EXPECT_EQ(spr_profile_from_number(5), std::nullopt);
  EXPECT_EQ(spr_profile_from_number(255), std::nullopt);
  // Both tables are indexed by profile number. Palette count and marker together do tell the five
  // profiles apart, while neither does so alone: 80 and 32 occur twice, and so does each marker.
  const std::uint16_t counts[] = {80, 16, 32, 80, 32};
  const std::uint16_t markers[] = {0xC008, 0xC008, 0xC008, 0x8008, 0x8008};
  for (const SprProfile profile : kSprProfiles) {
    const auto n = spr_profile_number(profile);
    EXPECT_EQ(spr_profile_palette_count(profile), counts[n]);
    EXPECT_EQ(spr_profile_marker(profile), markers[n]);
    // Packed profiles are numbers 0 to 2, the same ones that carry marker 0xC008.
    EXPECT_EQ(spr_profile_is_packed(profile), n < 3);
  }
}

TEST(SprEnvelope, SmallestValidEnvelopes) {
  // A palette takes three bytes per colour. With 80 colours that is 240 bytes, plus one tail byte
  // and 13 for the other fields with an empty name, which makes 254; 16 colours give 48 + 14 = 62.
  const std::size_t sizes[] = {254, 62, 110, 254, 110};
  for (const SprProfile profile : kSprProfiles) {
    const auto bytes = testkit::write_smallest_spr_envelope(profile);
    EXPECT_EQ(bytes.size(), sizes[spr_profile_number(profile)]);
    const auto envelope = read_spr_envelope_for_profile(bytes, profile);
    ASSERT_TRUE(envelope) << envelope.error().message();
    EXPECT_EQ(envelope->tail.size(), 1u);
    // The tail offset counts from the start of the record, not from the end of the palette.
    EXPECT_EQ(envelope->tail_offset, bytes.size() - 1);
    EXPECT_TRUE(envelope->name.empty());
    // One byte less is an envelope without a tail.
    auto shorter = bytes;
    shorter.pop_back();
    // The declared length must shrink with the buffer. Otherwise the record would be refused as
    // truncated before the empty tail was noticed.
    set_declared(shorter, static_cast<std::uint32_t>(shorter.size()));
    EXPECT_EQ(read_spr_envelope_for_profile(shorter, profile).error(),
              SprEnvelopeError::of(EnvelopeKind::EmptyOpaqueTail));
  }
}

TEST(SprEnvelope, EveryProfileRoundTripsItsMetadata) {
  for (const SprProfile profile : kSprProfiles) {
    testkit::SprSpec spec = spr_spec_for_profile(profile);
    spec.name = "walk";
    // Four different bytes, so a wrong byte order or a shifted read would show up in the
    // comparison.
    spec.header_word = 0x01020304;
    spec.flags = 3;
    spec.width = 30;
    spec.height = 20;
    // Negative corners check that coordinates are read as signed. The first rectangle covers 10 ×
    // 12 = 120 pixels, far more than a group of 20 bytes holds, yet the metadata parses: frames
    // are matched against groups only when decoded.
    spec.frames = {{0x01000004, -5, -6, 5, 6}, {7, 0, 0, 4, 1}};
    // Theme profiles have no group table, so groups are given to the packed ones alone.
    if (spr_profile_is_packed(profile)) spec.groups = {{0, 0, 10}, {3, 0, 20}};
    spec.blob = {9, 8, 7, 6, 5};
    const auto bytes = write_spr(spec);
    const auto envelope = read_spr_envelope_for_profile(bytes, profile);
    ASSERT_TRUE(envelope) << envelope.error().message();
    // The name comes back without its terminator.
    EXPECT_EQ(std::string(envelope->name.begin(), envelope->name.end()), "walk");
    EXPECT_EQ(envelope->marker, spr_profile_marker(profile));
    EXPECT_EQ(envelope->palette.size(), 3u * spr_profile_palette_count(profile));
    const auto metadata = parse_spr_metadata(*envelope, profile);
    ASSERT_TRUE(metadata) << metadata.error().message();
    EXPECT_EQ(metadata->profile, profile);
    EXPECT_EQ(metadata->header_word, 0x01020304u);
    EXPECT_EQ(metadata->flags, 3);
    EXPECT_EQ(metadata->width, 30);
    EXPECT_EQ(metadata->height, 20);
    EXPECT_EQ(metadata->frame_count, 2);
    EXPECT_EQ(metadata->blob.size(), 5u);
    // The blob is whatever follows the frame table, and its offset is relative to the whole
    // record: here the last five bytes.
    EXPECT_EQ(metadata->blob_offset, bytes.size() - 5);
    EXPECT_EQ(metadata->blob[0], 9);
    EXPECT_EQ(spr_frame_record(*metadata, 0), (SprFrame{0x01000004, -5, -6, 5, 6}));
    EXPECT_EQ(spr_frame_record(*metadata, 1), (SprFrame{7, 0, 0, 4, 1}));
    // An index equal to the count is already outside the table and gives an empty optional.
    EXPECT_EQ(spr_frame_record(*metadata, 2), std::nullopt);
    std::vector<SprFrame> listed(spr_frames(*metadata).begin(), spr_frames(*metadata).end());
    EXPECT_EQ(listed.size(), 2u);
    if (spr_profile_is_packed(profile)) {
      EXPECT_EQ(metadata->group_count, 2);
      EXPECT_EQ(spr_group_record(*metadata, 1), (SprGroupRecord{3, 0, 20}));
      EXPECT_EQ(spr_group_record(*metadata, 2), std::nullopt);
    } else {
      EXPECT_EQ(metadata->group_count, 0);
      EXPECT_TRUE(metadata->groups.empty());
    }
  }
}

TEST(SprEnvelope, Refusals) {
  const auto good = write_spr(spr_spec_for_profile(SprProfile::Packed80));
  // Each case changes its own copy of the good record, so no damage carries over from one case to
  // the next.
  const auto with = [&](auto change) {
    auto bytes = good;
    change(bytes);
    return bytes;
  };
  testkit::SprSpec theme = spr_spec_for_profile(SprProfile::Theme80);
  testkit::SprSpec long_name = spr_spec_for_profile(SprProfile::Packed80);
  // 128 characters is the shortest name refused for its length. The 127 below is accepted, as the
  // end of this test checks.
  long_name.name = std::string(128, 'a');
  testkit::SprSpec longest_name = spr_spec_for_profile(SprProfile::Packed80);
  longest_name.name = std::string(127, 'a');
  // Packed16 and Packed32 share a marker, so a Packed32 record read as Packed16 passes the marker
  // check and fails on the palette count.
  testkit::SprSpec sixteen_as_32 = spr_spec_for_profile(SprProfile::Packed32);
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    SprProfile profile;
    SprEnvelopeError error;
    // Null where the text is not compared; the error value is checked in either case.
    const char* message;
  };
  // Truncation errors list offset, bytes requested and bytes remaining. In the seven-byte case the
  // length field at offset 4 needs 4 bytes and finds 3. In the case declared 80 bytes too long,
  // the 8 bytes already read leave size + 72 requested and size - 8 present.
  const Case cases[] = {
      {"three bytes", {'S', 'P', 'R'}, SprProfile::Packed80, SprEnvelopeError::from({0, 4, 3}), nullptr},
      {"signature", with([](auto& b) { b[1] = 'Q'; }), SprProfile::Packed80,
       SprEnvelopeError::of(EnvelopeKind::WrongSignature),
       "invalid or unsupported SPR envelope: WrongSignature"},
      {"seven bytes",
       {'S', 'P', 'R', 0x1A, 0, 0, 0},
       SprProfile::Packed80,
       SprEnvelopeError::from({4, 4, 3}),
       nullptr},
      {"declared 13", with([](auto& b) { set_declared(b, 13); }), SprProfile::Packed80,
       SprEnvelopeError::of(EnvelopeKind::InvalidDeclaredLength, 13),
       "invalid or unsupported SPR envelope: InvalidDeclaredLength(13)"},
      {"declared over 4 MiB", with([](auto& b) { set_declared(b, 4 * 1024 * 1024 + 1); }),
       SprProfile::Packed80, SprEnvelopeError::of(EnvelopeKind::RecordTooLarge, 4 * 1024 * 1024 + 1),
       nullptr},
      {"shorter than declared",
       with([](auto& b) { set_declared(b, static_cast<std::uint32_t>(b.size() + 80)); }),
       SprProfile::Packed80, SprEnvelopeError::from({8, good.size() + 72, good.size() - 8}), nullptr},
      {"128-byte name", write_spr(long_name), SprProfile::Packed80,
       SprEnvelopeError::of(EnvelopeKind::UnterminatedOrExcessiveName),
       "invalid or unsupported SPR envelope: UnterminatedOrExcessiveName"},
      {"theme marker under profile 0", write_spr(theme), SprProfile::Packed80,
       SprEnvelopeError::of(EnvelopeKind::UnsupportedMarker, 0x8008),
       "invalid or unsupported SPR envelope: UnsupportedMarker(32776)"},
      {"32 colours under profile 1", write_spr(sixteen_as_32), SprProfile::Packed16,
       SprEnvelopeError::of(EnvelopeKind::UnsupportedPaletteCount, 32),
       "invalid or unsupported SPR envelope: UnsupportedPaletteCount(32)"},
      {"one byte after the record", with([](auto& b) { b.push_back(0); }), SprProfile::Packed80,
       SprEnvelopeError::of(EnvelopeKind::TrailingBytes, 1),
       "invalid or unsupported SPR envelope: TrailingBytes(1)"},
  };
  for (const auto& c : cases) {
    const auto result = read_spr_envelope_for_profile(c.bytes, c.profile);
    // Asserted, because error() is read on the next line.
    ASSERT_FALSE(result) << c.what;
    EXPECT_EQ(result.error(), c.error) << c.what << ": " << result.error().message();
    if (c.message != nullptr) {
      EXPECT_EQ(result.error().message(), c.message) << c.what;
    }
  }
  const auto longest_bytes = write_spr(longest_name);
  // This read is given no profile; the record still has to satisfy the limit on the name.
  EXPECT_TRUE(read_spr_envelope(longest_bytes));
}

TEST(SprEnvelope, ParseReturnsTrailingBytesAndWholeReadsRefuseOversizedInput) {
  auto bytes = write_spr(spr_spec_for_profile(SprProfile::Packed16));
  // Parsing hands the two extra bytes back as trailing, so a record can be taken from the front of
  // longer data. The whole-record read refuses the same situation with TrailingBytes.
  bytes.insert(bytes.end(), {1, 2});
  const auto parsed = parse_spr_envelope(bytes, SprProfile::Packed16);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->trailing.size(), 2u);

  // The buffer is all zeros and has no valid signature either. Getting RecordTooLarge shows that
  // the size is checked first.
  std::vector<std::uint8_t> huge(kMaxSprRecordBytes + 1, 0);
  EXPECT_EQ(read_spr_envelope(huge).error(),
            SprEnvelopeError::of(EnvelopeKind::RecordTooLarge, kMaxSprRecordBytes + 1));
}

TEST(SprEnvelope, TruncatedMessageNestsTheRecord) {
  // The three numbers are offset, requested and remaining, the order in which the tables in these
  // tests give them.
  EXPECT_EQ(SprEnvelopeError::from({8, 100, 20}).message(),
            "invalid or unsupported SPR envelope: Truncated(Truncated { offset: 8, requested: 100, "
            "remaining: 20 })");
}

// Replaces the single tail byte of the smallest envelope and corrects the declared length, so the
// envelope reads without error and a refusal can only come from the metadata.
std::vector<std::uint8_t> with_tail(SprProfile profile, const std::vector<std::uint8_t>& tail) {
  auto bytes = testkit::write_smallest_spr_envelope(profile);
  bytes.pop_back();
  bytes.insert(bytes.end(), tail.begin(), tail.end());
  set_declared(bytes, static_cast<std::uint32_t>(bytes.size()));
  return bytes;
}

TEST(SprMetadata, Refusals) {
  struct Case {
    const char* what;
    SprProfile profile;
    std::vector<std::uint8_t> tail;
    SprMetadataError error;
  };
  // Offsets count from the start of the tail. A packed tail opens with a two-byte group count: 2,
  // 0 announces two groups of 12 bytes, so 24 are requested at offset 2 and 3 remain. A theme tail
  // opens directly with the four-byte header word, which puts its flags at 4 and its frame table
  // at 12.
  const Case cases[] = {
      {"profile 0 tail of one byte", SprProfile::Packed80, {0}, SprMetadataError::from({0, 2, 1})},
      {"group table does not fit", SprProfile::Packed80, {2, 0, 1, 2, 3}, SprMetadataError::from({2, 24, 3})},
      {"profile 3 tail of three bytes", SprProfile::Theme80, {1, 2, 3}, SprMetadataError::from({0, 4, 3})},
      {"flags missing", SprProfile::Theme32, {1, 2, 3, 4, 5}, SprMetadataError::from({4, 2, 1})},
      {"frame count missing",
       SprProfile::Packed16,
       {0, 0, 1, 2, 3, 4, 0, 0, 1, 0, 1, 0},
       SprMetadataError::from({12, 2, 0})},
      {"frame table short",
       SprProfile::Theme80,
       {0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 2, 0, 1, 2, 3},
       SprMetadataError::from({12, 24, 3})},
  };
  for (const auto& c : cases) {
    const auto bytes = with_tail(c.profile, c.tail);
    const auto envelope = read_spr_envelope_for_profile(bytes, c.profile);
    // The envelope has to be accepted, or the case would not reach the metadata parser.
    ASSERT_TRUE(envelope) << c.what << ": " << envelope.error().message();
    const auto result = parse_spr_metadata(*envelope, c.profile);
    ASSERT_FALSE(result) << c.what;
    EXPECT_EQ(result.error(), c.error) << c.what << ": " << result.error().message();
  }
}

TEST(SprMetadata, ProfileMismatchAndInconsistentEnvelopes) {
  const auto bytes = write_spr(spr_spec_for_profile(SprProfile::Packed16));
  const auto envelope = read_spr_envelope_for_profile(bytes, SprProfile::Packed16);
  ASSERT_TRUE(envelope);
  // Both profiles are packed and share marker 0xC008, which is 49160 in the message. The palette
  // count of 16 where Packed32 has 32 is what gives the mismatch away.
  const auto mismatch = parse_spr_metadata(*envelope, SprProfile::Packed32);
  EXPECT_EQ(mismatch.error(), SprMetadataError::unsupported_profile(0xC008, 16));
  EXPECT_EQ(
      mismatch.error().message(),
      "invalid or unsupported SPR metadata: UnsupportedProfile { marker: 49160, palette_entry_count: 16 }");

  // From here on, copies of a good envelope get single fields altered. The parser accepts an
  // envelope as a plain struct, so it has to check that the tail offset, tail and declared length
  // agree.
  SprEnvelope moved = *envelope;
  moved.tail_offset += 1;
  EXPECT_EQ(parse_spr_metadata(moved, SprProfile::Packed16).error(),
            SprMetadataError::of(MetadataKind::InconsistentEnvelope));
  SprEnvelope shorter_tail = *envelope;
  // The tail now stops one byte before the declared end of the record.
  shorter_tail.tail = shorter_tail.tail.first(shorter_tail.tail.size() - 1);
  EXPECT_EQ(parse_spr_metadata(shorter_tail, SprProfile::Packed16).error(),
            SprMetadataError::of(MetadataKind::InconsistentEnvelope));
  SprEnvelope empty_tail = *envelope;
  empty_tail.tail = {};
  EXPECT_EQ(parse_spr_metadata(empty_tail, SprProfile::Packed16).error(),
            SprMetadataError::of(MetadataKind::InconsistentEnvelope));
  SprEnvelope huge = *envelope;
  // This length no longer agrees with the tail either, but the limit is what gets reported, so it
  // is tested before consistency.
  huge.declared_length = kMaxSprRecordBytes + 1;
  EXPECT_EQ(parse_spr_metadata(huge, SprProfile::Packed16).error(),
            SprMetadataError::of(MetadataKind::RecordTooLarge, kMaxSprRecordBytes + 1));
  SprEnvelope overflow = *envelope;
  // Three below 2^64. Adding the length of the tail, at least 14 bytes for a packed profile, wraps
  // round to a small number, and that must count as inconsistent instead of passing as a valid
  // end.
  overflow.tail_offset = ~std::uint64_t{0} - 2;
  overflow.name = {};
  EXPECT_EQ(parse_spr_metadata(overflow, SprProfile::Packed16).error(),
            SprMetadataError::of(MetadataKind::InconsistentEnvelope));
}

TEST(SprMetadata, NoFramesGivesAnEmptyTable) {
  const auto bytes = write_spr(spr_spec_for_profile(SprProfile::Theme32));
  const auto envelope = read_spr_envelope_for_profile(bytes, SprProfile::Theme32);
  ASSERT_TRUE(envelope);
  const auto metadata = parse_spr_metadata(*envelope, SprProfile::Theme32);
  ASSERT_TRUE(metadata);
  // A sprite without frames is valid metadata. Looking up a record gives an empty optional, and
  // selecting by phase gives the NoFrames error.
  EXPECT_EQ(metadata->frame_count, 0);
  EXPECT_TRUE(metadata->frames.empty());
  EXPECT_EQ(spr_frame_record(*metadata, 0), std::nullopt);
  EXPECT_EQ(spr_frame_for_phase(*metadata, 0).error().kind, SprPhaseError::Kind::NoFrames);
}

// Collects the frame chosen for each phase, with -1 for a refusal. That can't be confused with a
// frame, because a negative index is itself reported as an error.
std::vector<std::int32_t> frames_for(std::uint16_t count, std::uint16_t flags,
                                     const std::vector<std::int32_t>& phases) {
  std::vector<std::int32_t> frames;
  for (const std::int32_t phase : phases) {
    const auto frame = spr_frame_index_for_phase({0, flags, 0, 0, count}, phase);
    frames.push_back(frame ? *frame : -1);
  }
  return frames;
}

TEST(SprPhase, ClampWrapAndPingPong) {
  // Four frames share 65536 phase steps, 16384 each. The last phase, 65535, still falls in frame
  // 3.
  EXPECT_EQ(frames_for(4, 0, {0, 16384, 32768, 49152, 65535}), (std::vector<std::int32_t>{0, 1, 2, 3, 3}));
  // Without flags, a phase outside the cycle is held at its nearest end: -5 shows the first frame
  // and 70000 the last.
  EXPECT_EQ(frames_for(4, 0, {-5, 70000}), (std::vector<std::int32_t>{0, 3}));
  // With the wrap flag, one full cycle is dropped: 81920 - 65536 = 16384, the first phase of frame
  // 1.
  EXPECT_EQ(frames_for(4, kSprFlagWrap, {65536 + 16384}), (std::vector<std::int32_t>{1}));
  // The seven steps of a ping-pong cycle over four frames: the last frame shows twice.
  std::vector<std::int32_t> steps;
  // The 1 makes up for the division rounding down. For k = 1 it gives 9362, and 9362 × 7 = 65534
  // is still in step 0, while 9363 × 7 = 65541 is in step 1.
  for (std::int32_t k = 0; k < 7; ++k) steps.push_back(k * 65536 / 7 + 1);
  EXPECT_EQ(frames_for(4, kSprFlagPingPong, steps), (std::vector<std::int32_t>{0, 1, 2, 3, 3, 2, 1}));
  EXPECT_EQ(spr_frame_index_for_phase({0, 0, 0, 0, 0}, 123).error(),
            (SprPhaseError{SprPhaseError::Kind::NoFrames, 0, 0}));
}

TEST(SprPhase, HugeFrameCountsReachNegativeIndices) {
  // 40000 frames: 65535 × 40000 wraps around in 32 bits.
  const auto negative = spr_frame_index_for_phase({0, 0, 0, 0, 40000}, 65535);
  ASSERT_FALSE(negative);
  EXPECT_EQ(negative.error().kind, SprPhaseError::Kind::NegativeFrameIndex);
  // Just the sign is fixed here; the expected message below is built from the index that the error
  // reports.
  EXPECT_LT(negative.error().index, 0);
  EXPECT_EQ(negative.error().message(), "unsupported SPR phase selection: NegativeFrameIndex(" +
                                            std::to_string(negative.error().index) + ")");
}

TEST(SprPhase, SelectionGivesSizeAndHotspot) {
  testkit::SprSpec spec = spr_spec_for_profile(SprProfile::Theme80);
  spec.width = 31;
  spec.height = 20;
  // A record holds the location, then left, top, right and bottom. The first frame is therefore 8
  // - (-4) = 12 wide and 12 - 2 = 10 high.
  spec.frames = {{0, -4, 2, 8, 12}, {0, 0, 0, 4, 4}};
  const auto bytes = write_spr(spec);
  const auto envelope = read_spr_envelope_for_profile(bytes, SprProfile::Theme80);
  ASSERT_TRUE(envelope);
  const auto metadata = parse_spr_metadata(*envelope, SprProfile::Theme80);
  ASSERT_TRUE(metadata);
  const auto selection = spr_frame_for_phase(*metadata, 0);
  ASSERT_TRUE(selection);
  EXPECT_EQ(selection->frame, 0);
  EXPECT_EQ(selection->width, 12);
  EXPECT_EQ(selection->height, 10);
  // The hotspot is the middle of the sprite's canvas as seen from the frame's corner. Half of 31
  // rounds down to 15, and subtracting left = -4 gives 19; vertically it is 10 - 2 = 8.
  EXPECT_EQ(selection->hotspot_x, 15 + 4);
  EXPECT_EQ(selection->hotspot_y, 10 - 2);
  // 40000 × 2 / 65536 is about 1.2, so the second frame is chosen.
  EXPECT_EQ(spr_frame_for_phase(*metadata, 40000)->frame, 1);

  // A frame count that the table cannot hold is out of range.
  SprMetadata short_table = *metadata;
  // Keeps one 12-byte record while frame_count still says 2. Phase 65535 selects index 1, which is
  // below the count but has no record, so the bytes present decide and not the count.
  short_table.frames = short_table.frames.first(12);
  const auto out = spr_frame_for_phase(short_table, 65535);
  EXPECT_EQ(out.error(), (SprPhaseError{SprPhaseError::Kind::FrameIndexOutOfRange, 1, 2}));
  EXPECT_EQ(out.error().message(),
            "unsupported SPR phase selection: FrameIndexOutOfRange { index: 1, frame_count: 2 }");
}

}  // namespace
}  // namespace zk::formats
