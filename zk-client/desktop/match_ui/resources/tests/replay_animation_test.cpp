// The replay animation: packed and ordinary theme sprites written by our own writers decode into
// their frames, every bound refuses with its own reason, and a phase selects the frame the earlier
// game shows, forward or forward and back.
#include "zk/match_ui_resources/replay_animation.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "zk/formats/dir_archive.h"
#include "zk/match_ui_resources/match_ui_resources.h"
#include "zk/testkit/dir_writer.h"
#include "zk/testkit/spr_writer.h"

namespace zk::match_ui_resources::replay_animation_test {
namespace {

using testkit::SprFrameImage;

// A frame filled with one stored value. The default 1 gives opaque pixels, while 0 would be clear.
SprFrameImage solid(std::uint16_t width, std::uint16_t height, std::uint8_t value = 1) {
  return SprFrameImage{0, 0, width, height, std::vector<std::uint8_t>(std::size_t{width} * height, value)};
}

// A packed sprite whose flags choose how a phase runs, for example kReplayForwardAndBack. The
// sprite's width and height do not follow the frames, so a test with frames larger than 16 x 16
// passes the larger size as well.
std::vector<std::uint8_t> packed(std::vector<SprFrameImage> frames, std::uint16_t flags = 0,
                                 std::uint16_t width = 16, std::uint16_t height = 16) {
  return testkit::write_spr(
      testkit::packed_spr_spec(formats::SprProfile::Packed80, width, height, flags, frames, 1));
}

std::vector<std::uint8_t> theme(std::vector<SprFrameImage> frames, std::uint16_t width = 16,
                                std::uint16_t height = 16) {
  return testkit::write_spr(testkit::theme_spr_spec(formats::SprProfile::Theme80, width, height, 0, frames));
}

struct Loaded {
  std::vector<std::uint8_t> bytes;
  std::shared_ptr<const MatchUiResources> record;
};

// Takes the sprite through the whole archive loader, so a refusal ends up as a text in the record.
// Tests that want the bare reason call load_replay_animation directly.
Loaded with_animation(const std::vector<std::uint8_t>& sprite) {
  testkit::DirWriter writer;
  writer.add(kReplayAnimationFile, sprite);
  Loaded loaded{writer.bytes(), nullptr};
  const auto archive = formats::parse_dir_archive(loaded.bytes);
  if (!archive) throw std::runtime_error(archive.error().message());
  loaded.record = load_match_ui_resources(*archive);
  return loaded;
}

// The frame index a phase selects, or -1 for nothing.
int selected(const MatchUiResources& record, std::int32_t phase) {
  const auto answer = replay_animation_phase(record, kReplayAnimationSprite, phase);
  // The error is streamed when the check fails and not otherwise, so it is not read from an answer
  // that holds a value.
  EXPECT_TRUE(answer.has_value()) << answer.error();
  // The answer has two layers: an error means that the request was refused, an empty value that
  // there is no frame to show. Both give -1, but an error has already failed the test above.
  if (!answer || !*answer) return -1;
  return (*answer)->frame->descriptor.frame_index;
}

TEST(ReplayAnimation, PackedFramesConvertThroughTheCompactPalette) {
  const std::vector<std::uint8_t> sprite = packed({solid(4, 3, 1), solid(2, 2, 2)});
  const auto animation = load_replay_animation(sprite);
  ASSERT_TRUE(animation.has_value()) << animation.error();
  ASSERT_EQ(animation->frames.size(), 2u);
  EXPECT_EQ(animation->frame_count, 2);
  EXPECT_EQ(animation->source_digest, base::sha256(sprite));
  const sprite_preview::DecodedFrame& first = *animation->frames[0];
  EXPECT_EQ(first.text, kReplayFrameLabel);
  EXPECT_EQ(first.width, 4);
  EXPECT_EQ(first.height, 3);
  EXPECT_EQ(first.descriptor.frame_index, 0);
  EXPECT_EQ(first.descriptor.frame_count, 2);
  // 4 x 3 pixels of four bytes make 48. The test stops on another size, because single bytes are
  // indexed below.
  ASSERT_EQ(first.pixels.size(), 4u * 3u * 4u);
  // Stored value 1 is the sprite's first palette colour, opaque.
  const formats::SprProfile profile = formats::SprProfile::Packed80;
  // Must use the same profile as packed(), otherwise the palette compared here is not the one in
  // the sprite.
  const testkit::SprSpec spec = testkit::spr_spec_for_profile(profile);
  EXPECT_EQ(first.pixels[0], spec.palette[0]);
  EXPECT_EQ(first.pixels[1], spec.palette[1]);
  EXPECT_EQ(first.pixels[2], spec.palette[2]);
  EXPECT_EQ(first.pixels[3], 255);
  // The second of two frames starts halfway through the 65536 phase steps: 1 * 65536 / 2 = 32768.
  EXPECT_EQ(animation->frames[1]->descriptor.phase, 32768u);
}

TEST(ReplayAnimation, ASpriteWithoutFramesAnswersNothing) {
  const Loaded loaded = with_animation(packed({}));
  // A sprite with no frames counts as loaded, not as failed; it merely has nothing to select,
  // whatever the phase.
  ASSERT_TRUE(loaded.record->replay_animation) << loaded.record->replay_animation_failure.value_or("");
  EXPECT_TRUE(loaded.record->replay_animation->frames.empty());
  for (const std::int32_t phase : {0, 100, 65535, -5}) EXPECT_EQ(selected(*loaded.record, phase), -1);
}

TEST(ReplayAnimation, AFrameWithoutWidthIsAnEmptyEntry) {
  const auto animation = load_replay_animation(packed({solid(3, 3), solid(3, 3), solid(0, 3), solid(3, 3)}));
  ASSERT_TRUE(animation.has_value()) << animation.error();
  ASSERT_EQ(animation->frames.size(), 4u);
  EXPECT_TRUE(animation->frames[0] && animation->frames[1] && animation->frames[3]);
  // The empty frame keeps its place in the list. Dropping it would move the last frame from index
  // 3 to 2 and shift the phases of the frames behind it.
  EXPECT_FALSE(animation->frames[2]);
}

TEST(ReplayAnimation, FrameBounds) {
  EXPECT_TRUE(load_replay_animation(packed({solid(1024, 768)}, 0, 1024, 768)).has_value());
  EXPECT_EQ(load_replay_animation(packed({solid(1025, 768)}, 0, 1025, 768)).error(), kReplayFrameExtent);
  // Each frame passes alone, as the first check shows, but three of 1024 * 768 * 4 bytes come to 9
  // MiB together and exceed the shared limit.
  EXPECT_EQ(
      load_replay_animation(packed({solid(1024, 768), solid(1024, 768), solid(1024, 768)}, 0, 1024, 768))
          .error(),
      kReplayFrameCache);
  EXPECT_EQ(load_replay_animation(std::vector<std::uint8_t>(kMaxReplayAnimationBytes + 1, 0)).error(),
            kReplayNoEnvelope);
  std::vector<std::uint8_t> longer = packed({solid(2, 2)});
  // One byte after a complete sprite is enough for a refusal, with the same reason as an oversized
  // file.
  longer.push_back(0);
  EXPECT_EQ(load_replay_animation(longer).error(), kReplayNoEnvelope);
}

TEST(ReplayAnimation, RawRowTailsOfThemeFramesAreRefused) {
  // All pixels are 0 except the one under test, so that pixel alone decides. This first case also
  // shows that a tail holding zeros is accepted.
  SprFrameImage inner = solid(10, 2, 0);
  inner.pixels[7] = 1;  // column 7 lies before the tail of columns 8 and 9
  const auto converted = load_replay_animation(theme({inner}));
  ASSERT_TRUE(converted.has_value()) << converted.error();
  // Four bytes per pixel with alpha last: column 7 of the first row has its alpha at byte 7 * 4 +
  // 3 = 31.
  EXPECT_EQ(converted->frames[0]->pixels[7 * 4 + 3], 255);
  for (const std::size_t column : {8u, 9u}) {
    SprFrameImage tail = solid(10, 2, 0);
    tail.pixels[column] = 1;
    EXPECT_EQ(load_replay_animation(theme({tail})).error(), kReplayRawTail) << column;
    // A packed frame has no raw tail: the same pixel converts.
    const auto in_packed = load_replay_animation(packed({tail}));
    ASSERT_TRUE(in_packed.has_value()) << in_packed.error();
    EXPECT_EQ(in_packed->frames[0]->pixels[column * 4 + 3], 255);
  }
}

TEST(ReplayAnimation, ConversionRefusesAnUnresolvedColour) {
  ReplayColourMap colours{};
  // Entry 1 is the sole resolved colour; the others stay value-initialised and count as
  // unresolved.
  colours[1] = ReplayColour{true, 1, 2, 3};
  const std::vector<std::uint8_t> rows = {1, 0, 2, 9, 9, 9};  // stride 3, width 2: column 2 is not read
  const ReplayFrameGeometry geometry{2, 2, 1, 1, 0};
  // One stored row for a frame of two: 1 becomes the colour, 0 becomes clear, and the second row,
  // which has no stored bytes, comes out clear. The 2 at the end of the row has no colour either
  // and would cause a refusal if the stride padding were read.
  EXPECT_EQ(
      convert_replay_frame(base::Bytes(rows).first(3), 3, geometry, 0, 1, colours, false).value().pixels,
      (std::vector<std::uint8_t>{1, 2, 3, 255, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  // With both rows present, the second starts at byte 3 and its 9 lies inside the width, so the
  // whole frame is refused.
  EXPECT_EQ(convert_replay_frame(rows, 3, geometry, 0, 1, colours, false).error(), kReplayUnresolvedColour);
}

TEST(ReplayAnimation, PhasesSelectFramesForward) {
  const Loaded loaded = with_animation(packed({solid(2, 2), solid(2, 2), solid(2, 2), solid(2, 2)}));
  ASSERT_TRUE(loaded.record->replay_animation) << loaded.record->replay_animation_failure.value_or("");
  // Four frames share 65536 steps, 16384 each, so phase 49152 is where frame 3 begins. Without the
  // wrap flag a phase outside the range is held at the nearest end: -7 shows frame 0 and 70000 the
  // last one.
  const struct {
    std::int32_t phase;
    int frame;
  } cases[] = {{0, 0}, {16384, 1}, {32768, 2}, {49152, 3}, {65535, 3}, {-7, 0}, {70000, 3}};
  for (const auto& c : cases) EXPECT_EQ(selected(*loaded.record, c.phase), c.frame) << c.phase;
}

TEST(ReplayAnimation, PhasesRunForwardAndBackAndWrap) {
  const Loaded back = with_animation(packed({solid(2, 2), solid(2, 2), solid(2, 2)}, kReplayForwardAndBack));
  ASSERT_TRUE(back.record->replay_animation) << back.record->replay_animation_failure.value_or("");
  // Five bands of 65536 / 5: frames 0, 1, 2, 2, 1.
  const int bands[] = {0, 1, 2, 2, 1};
  for (int band = 0; band < 5; ++band) {
    // A band is 13107.2 steps wide and the integer division rounds down, so adding 1 puts the
    // phase just inside its band: band 1 gives 13107 + 1 = 13108.
    const std::int32_t phase = band * 65536 / 5 + 1;
    EXPECT_EQ(selected(*back.record, phase), bands[band]) << band;
  }
  const Loaded wraps = with_animation(packed({solid(2, 2), solid(2, 2), solid(2, 2)}, kReplayPhaseWraps));
  ASSERT_TRUE(wraps.record->replay_animation) << wraps.record->replay_animation_failure.value_or("");
  EXPECT_EQ(selected(*wraps.record, 65536), selected(*wraps.record, 0));
  EXPECT_EQ(selected(*wraps.record, 65536 + 30000), selected(*wraps.record, 30000));
}

TEST(ReplayAnimation, OtherSpritesAndTheMissingFile) {
  testkit::DirWriter writer;
  writer.add("data\\spr\\other.spr", std::string_view("x"));
  writer.add(kReplayBorderFiles[2], packed({solid(5, 2)}));
  const std::vector<std::uint8_t> bytes = writer.bytes();
  const auto archive = formats::parse_dir_archive(bytes);
  ASSERT_TRUE(archive.has_value());
  const auto record = load_match_ui_resources(*archive);
  EXPECT_EQ(record->replay_animation_failure,
            "data\\spr\\replay.spr: missing original animated replay artwork");
  EXPECT_FALSE(record->replay_animation);
  // A missing file is no error for the phase lookup, which just finds nothing. The reason has to
  // be read from the record's failure text.
  EXPECT_EQ(selected(*record, 0), -1);
  // Ids that belong to no sprite here are an error, unlike a known sprite whose file is absent.
  for (const std::uint32_t id : {8u, 14u, 601u, 603u})
    EXPECT_EQ(replay_animation_phase(*record, id, 0).error(), kReplayNoRegistration) << id;
  // Border sprites answer through the same lookup: id 11 is border position 2, so the ids count
  // from 9.
  const auto border = replay_animation_phase(*record, 11, 0);
  ASSERT_TRUE(border.has_value() && border->has_value());
  EXPECT_EQ((*border)->frame->width, 5);
  // The answer points at the digest inside the record, so it must not outlive the record.
  EXPECT_EQ((*border)->source_digest, &record->replay_border[2]->source_digest);
  // Id 9 is known but its file is not in this archive: a value without a frame, not an error.
  EXPECT_EQ(replay_animation_phase(*record, 9, 0).value(), std::nullopt);

  // The same refusal seen through the archive loader, which puts the path in front of the bare
  // reason.
  const Loaded refused = with_animation(packed({solid(1025, 2)}, 0, 1025, 2));
  EXPECT_EQ(refused.record->replay_animation_failure,
            "data\\spr\\replay.spr: Original replay602 exceeds the bounded1024x768 frame extent.");
}

}  // namespace
}  // namespace zk::match_ui_resources::replay_animation_test
