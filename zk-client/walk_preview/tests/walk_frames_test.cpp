// The walking preview's preparation against footprint images and walk sprites written by our own
// writers: the crop and its bounds, the 32 shifted banks, the fifteen frames of the two accepted
// sprite profiles, the refused profiles and limits, and the walker's starting state.
#include "zk/walk_preview/walk_frames.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "zk/formats/spr.h"
#include "zk/testkit/img_writer.h"
#include "zk/testkit/spr_writer.h"

namespace zk::walk_preview {
namespace {

using Kind = WalkingPreviewError::Kind;

// An 8-bit footprint image whose pixels at (x, y) in `set` are 1.
std::vector<std::uint8_t> footprint_image(std::uint16_t w, std::uint16_t h,
                                          const std::vector<std::pair<int, int>>& set,
                                          bool eight_bits = true) {
  testkit::ImgSpec spec;
  spec.eight_bits = eight_bits;
  spec.width = w;
  spec.height = h;
  // The row length comes from the writer's helper because a 1-bit row packs eight pixels into a
  // byte, so w is not its byte count. Both branches below step between rows with it.
  const std::size_t row = testkit::img_row_bytes_for(w, eight_bits);
  spec.pixels.assign(row * h, 0);
  for (const auto& [x, y] : set) {
    if (eight_bits) {
      // Coordinates index the buffer directly, so each (x, y) in `set` must lie inside w × h.
      spec.pixels[static_cast<std::size_t>(y) * row + static_cast<std::size_t>(x)] = 1;
    } else {
      // Pixels pack from the least significant bit, the order img_bit_at reads: x = 13 is bit 5 of
      // byte 1. The OR keeps neighbours already set in the same byte.
      spec.pixels[static_cast<std::size_t>(y) * row + static_cast<std::size_t>(x) / 8] |=
          static_cast<std::uint8_t>(1u << (x % 8));
    }
  }
  return testkit::write_img(spec);
}

// A walk sprite of `count` frames; frame i is (i + 1) x 2 pixels so that each frame is recognised.
std::vector<std::uint8_t> walk_sprite(std::uint16_t count, std::uint16_t flags) {
  std::vector<testkit::SprFrameImage> frames;
  for (std::uint16_t i = 0; i < count; ++i) {
    const auto w = static_cast<std::uint16_t>(i + 1);
    frames.push_back({0, 0, w, 2, std::vector<std::uint8_t>(std::size_t{w} * 2, 1)});
  }
  return testkit::write_spr(
      testkit::packed_spr_spec(formats::SprProfile::Packed80, 20, 20, flags, frames, 4));
}

// The accepted fifteen-frame sprite: wrap flag set, ping-pong clear. Tests about the footprint
// pass it so that a refusal can only come from the image.
std::vector<std::uint8_t> flat_walk() {
  return walk_sprite(15, formats::kSprFlagWrap);
}

TEST(WalkFrames, FifteenFramesAtTheirPhasesAndTheWalkerAtItsPose) {
  EXPECT_EQ(walk_frame_phase(0), 0);
  // The phases equal i × 65536 / 15 rounded up: 4369.07 gives 4370 and 8738.13 gives 8739.
  // Rounding to nearest would give 4369 and 8738, so these two values pin the rounding direction.
  EXPECT_EQ(walk_frame_phase(1), 4370);
  EXPECT_EQ(walk_frame_phase(2), 8739);
  EXPECT_EQ(walk_frame_phase(14), 61167);
  // The start position is passed with 16 fractional bits, so 100 << 16 stands for 100 whole units.
  auto state = prepare_walking_frames(flat_walk(), footprint_image(22, 26, {}), 100 << 16, 50 << 16);
  ASSERT_TRUE(state.has_value()) << state.error().message();
  // The size is asserted rather than expected because the loop indexes fifteen frames.
  ASSERT_EQ(state->frames.size(), 15u);
  for (std::size_t i = 0; i < 15; ++i) {
    EXPECT_EQ(state->frames[i].descriptor.frame_index, i);
    EXPECT_EQ(state->frames[i].descriptor.phase, walk_frame_phase(i));
    // Frame i was written i + 1 pixels wide, so the width shows that the picture itself, and not
    // just its descriptor, is in the right place.
    EXPECT_EQ(state->frames[i].width, i + 1);
  }
  // The first start coordinate is expected twice, as the third and the last member; the second
  // coordinate appears once.
  EXPECT_EQ(state->walker, (WalkerState{101, 1, 100 << 16, 50 << 16, 0, 0, 100 << 16}));
  EXPECT_EQ(state->airborne.mode, 100u);
}

// A single frame is accepted with no flags at all, whereas fifteen frames without the wrap flag
// are refused. Every copy keeps frame index 0, the source frame, instead of its position in the
// list.
TEST(WalkFrames, OneFrameSpriteGivesFifteenCopies) {
  auto state = prepare_walking_frames(walk_sprite(1, 0), footprint_image(22, 26, {}), 0, 0);
  ASSERT_TRUE(state.has_value()) << state.error().message();
  ASSERT_EQ(state->frames.size(), 15u);
  for (const sprite_preview::DecodedFrame& frame : state->frames) {
    EXPECT_EQ(frame.pixels, state->frames.front().pixels);
    EXPECT_EQ(frame.descriptor.frame_index, 0);
  }
}

// Each sprite departs from the accepted fifteen-frame profile in one respect: a frame too few,
// ping-pong added to wrap, or wrap missing.
TEST(WalkFrames, RefusedFrameProfiles) {
  const std::vector<std::vector<std::uint8_t>> sprites = {
      walk_sprite(14, formats::kSprFlagWrap),
      walk_sprite(15, formats::kSprFlagWrap | formats::kSprFlagPingPong), walk_sprite(15, 0)};
  for (const auto& sprite : sprites) {
    auto state = prepare_walking_frames(sprite, footprint_image(22, 26, {}), 0, 0);
    ASSERT_FALSE(state.has_value());
    EXPECT_EQ(state.error().kind, Kind::FrameProfile);
    EXPECT_EQ(state.error().message(), "The sprite does not use the supported flat-walking frame profile.");
  }
}

// Pixel (13, 10) is the crop's origin. The crop is 9 × 16, so 22 × 26 is the smallest image that
// holds it (13 + 9 and 10 + 16). Bank s moves the crop s columns to the right.
TEST(WalkFrames, SingleCropPixelInEveryBank) {
  auto state = prepare_walking_frames(flat_walk(), footprint_image(22, 26, {{13, 10}}), 0, 0);
  ASSERT_TRUE(state.has_value()) << state.error().message();
  for (std::size_t s = 0; s < kFootprintBanks; ++s) {
    const terrain::PlaneLayout& view = state->bank_views[s];
    // A row needs 9 + s bits. Bank 23 needs exactly 32 and fits 4 bytes; bank 24 needs 33 and goes
    // to 8.
    EXPECT_EQ(view.stride, s < 24 ? 4u : 8u) << s;
    EXPECT_EQ(view.clip_x1, static_cast<std::int32_t>(9 + s));
    EXPECT_EQ(view.clip_y1, 16);
    EXPECT_EQ(view.valid_len, 16 * view.stride);
    EXPECT_EQ(view.width, 9 + s);
    EXPECT_EQ(view.height, 16);
    // Banks sit 128 bytes apart whatever their stride, room for 16 rows of 8 bytes. Those with a
    // stride of 4 use only the first 64.
    const std::uint8_t* bank = state->footprint_banks.data() + 128 * s;
    std::size_t set = 0;
    // Counting over all 128 bytes also proves that the unused half of a narrow bank stays zero.
    for (std::size_t b = 0; b < 128; ++b) set += static_cast<std::size_t>(__builtin_popcount(bank[b]));
    EXPECT_EQ(set, 1u) << s;
    // The origin pixel lands on bit s of row 0: for s = 13 that is bit 5 of byte 1, value 32.
    EXPECT_EQ(bank[s / 8], 1u << (s % 8)) << s;
  }
}

TEST(WalkFrames, FootprintRowsAndColumnsComeFromTheCrop) {
  // The crop's last pixel, column 8 of row 15, and a pixel just outside it that must be ignored.
  auto state = prepare_walking_frames(flat_walk(), footprint_image(22, 26, {{21, 25}, {12, 10}}), 0, 0);
  ASSERT_TRUE(state.has_value()) << state.error().message();
  // Image pixel (21, 25) less the origin (13, 10) is column 8, row 15; bank 3 shifts it to bit 11.
  // With a stride of 4 the row starts at byte 60.
  const std::uint8_t* bank3 = state->footprint_banks.data() + 128 * 3;
  // Bank 3, row 15: bit 11 is bit 3 of byte 1.
  EXPECT_EQ(bank3[15 * 4 + 1], 1u << 3);
  // Were pixel (12, 10) let in, one column left of the crop, it would be a second set bit, so the
  // total must stay 1.
  std::size_t set = 0;
  for (std::size_t b = 0; b < 128; ++b) set += static_cast<std::size_t>(__builtin_popcount(bank3[b]));
  EXPECT_EQ(set, 1u);
}

TEST(WalkFrames, FootprintRefusals) {
  struct Case {
    std::vector<std::uint8_t> image;
    Kind kind;
    std::string sentence;
  };
  // A complete, acceptable image followed by one surplus byte, to show that the footprint must be
  // exactly one record.
  std::vector<std::uint8_t> trailing = footprint_image(22, 26, {});
  trailing.push_back(0);
  // The first two images are one column and one row short of the crop. The last is one byte over
  // 16 MiB and all zeros, so it has no IMG signature either; the size refusal must win over any
  // parse error.
  const std::vector<Case> cases = {
      {footprint_image(21, 26, {}), Kind::FootprintCrop,
       "The 21 × 26 footprint image does not contain the supported crop."},
      {footprint_image(22, 25, {}), Kind::FootprintCrop,
       "The 22 × 25 footprint image does not contain the supported crop."},
      {footprint_image(22, 26, {}, false), Kind::FootprintNotIndexed,
       "Walking requires an indexed footprint image."},
      {std::vector<std::uint8_t>(16'777'217, 0), Kind::ResourceTooLarge,
       "Walking resource has 16777217 bytes; the limit is 16777216."},
  };
  for (const Case& c : cases) {
    auto state = prepare_walking_frames(flat_walk(), c.image, 0, 0);
    ASSERT_FALSE(state.has_value());
    EXPECT_EQ(state.error().kind, c.kind);
    EXPECT_EQ(state.error().message(), c.sentence);
  }
  // This case stays out of the table because its error wraps an ImgError, compared here in full
  // with its trailing count of 1. Only the start of the message is fixed, as the parser's own text
  // follows.
  auto extra = prepare_walking_frames(flat_walk(), trailing, 0, 0);
  ASSERT_FALSE(extra.has_value());
  EXPECT_EQ(extra.error().kind, Kind::Footprint);
  EXPECT_EQ(extra.error().image, formats::ImgError::of(formats::ImgError::Kind::TrailingBytes, 1));
  EXPECT_TRUE(extra.error().message().starts_with(
      "Could not read the walking footprint: invalid or unsupported IMG record: "));
}

TEST(WalkFrames, SpriteRefusalsReadAsWalkingFrameFailures) {
  std::vector<testkit::SprFrameImage> frames(
      15, testkit::SprFrameImage{0, 0, 3, 2, std::vector<std::uint8_t>(6, 1)});
  // One empty frame among fifteen otherwise valid ones is enough to refuse the sprite. Its pixels
  // are cleared to agree with the 0 × 2 size.
  frames[4].width = 0;
  frames[4].pixels.clear();
  const auto flat = testkit::write_spr(
      testkit::packed_spr_spec(formats::SprProfile::Packed80, 20, 20, formats::kSprFlagWrap, frames, 4));
  auto state = prepare_walking_frames(flat, footprint_image(22, 26, {}), 0, 0);
  ASSERT_FALSE(state.has_value());
  EXPECT_EQ(state.error().kind, Kind::Frames);
  EXPECT_EQ(state.error().message(),
            "Could not prepare walking frames: Sprite frame is 0 × 2; both dimensions must be positive.");

  // One byte over 4 MiB is still far below the 16 MiB limit on walking resources, so the expected
  // error is the sprite preview's own Envelope kind, carried inside Frames, and not
  // ResourceTooLarge.
  const std::vector<std::uint8_t> huge(4'194'305, 0);
  auto large = prepare_walking_frames(huge, footprint_image(22, 26, {}), 0, 0);
  ASSERT_FALSE(large.has_value());
  EXPECT_EQ(large.error().kind, Kind::Frames);
  EXPECT_EQ(large.error().frames.kind, sprite_preview::SpritePreviewError::Kind::Envelope);
}

// Each frame costs 1024 × 300 × 4 = 1,228,800 bytes. Thirteen come to 15,974,400 and fit; the
// fourteenth makes 17,203,200. The message gives that running total, which shows that the check
// stops at the first frame over the limit instead of summing all fifteen.
TEST(WalkFrames, FrameColourBudget) {
  // Fifteen frames of 1,024 x 300 pixels need 18,432,000 colour bytes; the fourteenth passes 16 MiB.
  std::vector<testkit::SprFrameImage> frames(
      15, testkit::SprFrameImage{0, 0, 1024, 300, std::vector<std::uint8_t>(1024 * 300, 0)});
  const auto sprite = testkit::write_spr(
      testkit::packed_spr_spec(formats::SprProfile::Packed80, 20, 20, formats::kSprFlagWrap, frames, 1));
  auto state = prepare_walking_frames(sprite, footprint_image(22, 26, {}), 0, 0);
  ASSERT_FALSE(state.has_value());
  EXPECT_EQ(state.error().kind, Kind::FrameBytes);
  EXPECT_EQ(state.error().message(), "Walking frames need 17203200 color bytes; the limit is 16777216.");
}

}  // namespace
}  // namespace zk::walk_preview
