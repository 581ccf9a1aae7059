/*
 * Checks the gain arithmetic, slot choice and error texts on plain values, and the start, volume,
 * release and ambient calls against a host with a fake output. The fixture brings that output to
 * Ready first, because starts are refused before then. Its tests then compare both sides of each
 * call: the voices the host holds and the slots and handles in the model. Several expected numbers
 * depend on handles being taken from the top of a stack, so the first is 32 and the eighth 25.
 */
#include <gtest/gtest.h>

#include "fake_audio_output.h"
#include "zk/audio/voices.h"
#include "zk/original_audio/original_audio.h"
#include "zk/testkit/wav_writer.h"

namespace zk::original_audio {
namespace {

using audio::AudioOutputState;
using audio::testing::eventually;
using audio::testing::FakeAudioOutput;
using audio_store::AudioFormat;
using audio_store::MemoryAudioReader;
using Kind = OriginalAudioError::Kind;

OriginalSource tone_source(std::uint16_t sample, AudioChannel channel = AudioChannel::Effects,
                           std::uint32_t rate = 22'050) {
  auto bytes = testkit::write_tone_wav(1, rate, 22'050, 440.0, 0.5F);
  // The length has to be read before the bytes are moved into the reader.
  const std::uint64_t length = bytes.size();
  return OriginalSource{
      AudioSource{std::make_unique<MemoryAudioReader>(std::move(bytes)), length, AudioFormat::Wav}, sample,
      channel};
}

// The sound word holds only the sample number, without flags, so the master gain applies and the
// volume is the full 65,536.
OriginalAudioRequest request(std::uint16_t sample, std::int32_t group) {
  return OriginalAudioRequest{sample, group, kUnitPitch, kUnitVolume, 0};
}

// The host is built from `output`, so `output` must stay declared before it: members are
// initialised in the order of declaration.
class OriginalAudioTest : public ::testing::Test {
 protected:
  OriginalAudioTest() : output(std::make_shared<FakeAudioOutput>()), host(output) {}
  void SetUp() override {
    ASSERT_TRUE(host.start_audio_output().value_or(false));
    host.set_pending(true);
    // The output may not be ready at once, so the state is polled through `prune_voices` until it
    // is.
    ASSERT_TRUE(
        eventually([&] { return audio::prune_voices(host).output_state == AudioOutputState::Ready; }));
  }
  std::shared_ptr<FakeAudioOutput> output;
  audio::AudioHost host;
  OriginalAudioModel model = new_original_audio_model();
};

TEST(OriginalAudioModelTest, ANewModelHandsOutThirtyTwoFirst) {
  const OriginalAudioModel model = new_original_audio_model();
  EXPECT_EQ(model.free_count, 32U);
  // Entry 31 lies on top of the stack and is popped first, which makes the first handle number 32.
  EXPECT_EQ(model.free_handles[31], 31);
  EXPECT_EQ(model.master_gain, 0x10000);
  for (const OriginalSlot& slot : model.slots) EXPECT_EQ(slot.priority, -1);
}

TEST(OriginalAudioModelTest, GainIndexesAndAmplitudes) {
  EXPECT_EQ(start_gain_index(0x10000, 1, kMasterGain), 48U);
  EXPECT_EQ(start_gain_index(0x20000, 23, kMasterGain), 48U);  // clamped to 65,536 first
  EXPECT_EQ(start_gain_index(-5, 1, kMasterGain), 0U);
  // With the master gain at half, the absolute bit keeps the index at 48; the next line drops the
  // bit and gets 24.
  EXPECT_EQ(start_gain_index(0x10000, 1 | kAbsoluteVolumeBit, 0x8000), 48U);
  EXPECT_EQ(start_gain_index(0x10000, 1, 0x8000), 24U);
  // A change takes no three quarters, so the volume that starts at index 48 gives 64 here.
  EXPECT_EQ(change_gain_index(0x10000, 1, kMasterGain), 64);
  EXPECT_EQ(change_gain_index(0x10400, 1, kMasterGain), 65);
  EXPECT_NEAR(gain_amplitude(48).value(), 0.6204F, 0.0005F);  // attenuation -415
  EXPECT_FLOAT_EQ(gain_amplitude(64).value(), 1.0F);
  EXPECT_FLOAT_EQ(gain_amplitude(0).value(), 0.0F);
  EXPECT_EQ(gain_amplitude(65).error().message(), "Unsupported original gain index: 65");
}

TEST(OriginalAudioModelTest, SlotChoiceByPriority) {
  OriginalAudioModel model = new_original_audio_model();
  const std::array<std::int32_t, 8> priorities = {9, 9, 8, 10, 8, 10, 9, 8};
  // All eight slots are in use, so the priorities alone decide. Slots 2, 4 and 7 share the lowest
  // value, 8, and the last of them is expected.
  for (std::size_t i = 0; i < 8; ++i) model.slots[i] = OriginalSlot{priorities[i], 1, 0, 0, 0, 0, 1};
  EXPECT_EQ(choose_original_slot(model, 8).value(), 7U);
  EXPECT_EQ(choose_original_slot(model, 7).error().message(), "All original voices have higher priority.");
  model.slots[3].in_use = 0;
  // A free slot is taken even by group 0, which is below every priority in the table.
  EXPECT_EQ(choose_original_slot(model, 0).value(), 3U);
}

TEST(OriginalAudioModelTest, ErrorTexts) {
  OriginalAudioError missing{Kind::UnsupportedRequest, {}, OriginalRequestError::MissingSource, 7};
  EXPECT_EQ(missing.message(), "Unsupported original audio request: MissingSource(7)");
  // Only `InvalidId` and `MissingSource` print their value, so this text ends without brackets.
  OriginalAudioError closed{Kind::UnsupportedRequest, {}, OriginalRequestError::Closed, 0};
  EXPECT_EQ(closed.message(), "Unsupported original audio request: Closed");
  EXPECT_EQ(OriginalAudioError::of(Kind::WrongChannel).message(), "Original cues require Effects or Speech.");
  EXPECT_EQ(OriginalAudioError::of(Kind::HandleNotAllocated, 33).message(),
            "Presentation handle 33 is not allocated.");
}

TEST_F(OriginalAudioTest, AStartTakesTheFirstFreeSlotWithItsGain) {
  auto slot = start_original_request(model, host, request(5, 3), tone_source(5), false);
  ASSERT_TRUE(slot.has_value()) << slot.error().message();
  EXPECT_EQ(*slot, 0U);
  EXPECT_EQ(model.slots[0].priority, 3);
  // The slot stores three quarters of the unit volume: 65,536 * 3 / 4 = 49,152, or 0xC000.
  EXPECT_EQ(model.slots[0].volume, 0xC000);
  EXPECT_EQ(model.slots[0].frequency, 22'050);
  ASSERT_EQ(host.voices().size(), 1U);
  EXPECT_NEAR(host.voices()[0].gain, 0.6204F, 0.0005F);
}

// In the first two cases request and source agree, so only the sample range can refuse them; the
// third has two valid samples that differ. The pitch case gets furthest: its sink is already
// created when the frequency is refused, so the empty voice list also shows that nothing was left
// behind.
TEST_F(OriginalAudioTest, RefusalsLeaveTheVoicesAlone) {
  EXPECT_EQ(start_original_request(model, host, request(0, 3), tone_source(0), false).error().kind,
            Kind::SampleMismatch);
  EXPECT_EQ(start_original_request(model, host, request(500, 3), tone_source(500), false).error().kind,
            Kind::SampleMismatch);
  EXPECT_EQ(start_original_request(model, host, request(4, 3), tone_source(5), false).error().kind,
            Kind::SampleMismatch);
  EXPECT_EQ(start_original_request(model, host, request(5, 3), tone_source(5, AudioChannel::Music), false)
                .error()
                .kind,
            Kind::WrongChannel);
  OriginalAudioRequest low = request(5, 3);
  // The pitch comes to 294 + 1 = 295, and 295 * 22,050 / 65,536 truncates to 99.
  low.pitch = 0x10000 * 99 / 22'050 + 1;  // just under 100 Hz
  auto refused = start_original_request(model, host, low, tone_source(5), false);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), OriginalAudioError::of_audio(AudioError::OriginalUnsupported));
  EXPECT_TRUE(host.voices().empty());
  EXPECT_EQ(model.slots[0].in_use, 0);
}

TEST_F(OriginalAudioTest, HalfPitchPlaysAtHalfTheRate) {
  OriginalAudioRequest half = request(5, 3);
  half.pitch = 0x8000;
  ASSERT_TRUE(start_original_request(model, host, half, tone_source(5), false));
  EXPECT_EQ(model.slots[0].frequency, 11'025);
}

// Fills all eight slots with handled sounds, then evicts one, to show that the evicted owner keeps
// a valid handle that no longer reaches the slot.
TEST_F(OriginalAudioTest, AnEvictionKeepsTheHandleAllocatedButUnbound) {
  const std::array<std::int32_t, 8> priorities = {9, 9, 8, 10, 8, 10, 9, 8};
  std::uint32_t handle7 = 0;
  for (std::size_t i = 0; i < 8; ++i) {
    auto h =
        start_with_presentation_handle(model, host, request(static_cast<std::uint16_t>(i + 1), priorities[i]),
                                       tone_source(static_cast<std::uint16_t>(i + 1)));
    ASSERT_TRUE(h.has_value()) << h.error().message();
    if (i == 7) handle7 = *h;
  }
  // Handles count down from 32, so the eighth start, in slot 7, gets 25.
  EXPECT_EQ(handle7, 25U);
  EXPECT_EQ(start_original_request(model, host, request(9, 7), tone_source(9), false).error().message(),
            "All original voices have higher priority.");
  // Group 8 ties with slots 2, 4 and 7, and the last of them gives way.
  EXPECT_EQ(start_original_request(model, host, request(9, 8), tone_source(9), false).value(), 7U);
  EXPECT_EQ(model.allocated[handle7 - 1], 1);
  EXPECT_EQ(model.handles[handle7 - 1].bound, 0U);
  // Its sound ended: a volume change succeeds without effect.
  EXPECT_TRUE(set_presentation_volume(model, host, handle7, 0x10000));
  EXPECT_TRUE(release_presentation_handle(model, host, handle7));
  // Releasing an unbound handle must only return its number; stopping slot 7 here would cut off a
  // sound that belongs to someone else.
  EXPECT_EQ(model.slots[7].in_use, 1);  // the new sound of slot 7 plays on
}

TEST_F(OriginalAudioTest, HandlesRunOutAtThirtyThree) {
  for (std::uint32_t i = 0; i < 32; ++i) {
    model.allocated[i] = 1;
  }
  // The empty count is what causes the refusal; the allocated marks just keep the model consistent
  // with it.
  model.free_count = 0;
  EXPECT_EQ(start_with_presentation_handle(model, host, request(5, 3), tone_source(5)).error().message(),
            "All original presentation handles are retained.");
  // No voice may exist, because the pool is checked before the sound is started.
  EXPECT_TRUE(host.voices().empty());
}

TEST_F(OriginalAudioTest, VolumeChangesAndReleases) {
  const std::uint32_t handle =
      start_with_presentation_handle(model, host, request(5, 3), tone_source(5)).value();
  EXPECT_EQ(handle, 32U);
  // The start gave index 48; this change gives 64 and so the full amplitude of 1.
  ASSERT_TRUE(set_presentation_volume(model, host, handle, 0x10000));
  EXPECT_FLOAT_EQ(host.voices()[0].gain, 1.0F);
  EXPECT_EQ(set_presentation_volume(model, host, handle, 0x10400).error().message(),
            "Unsupported original gain index: 65");
  EXPECT_EQ(release_presentation_handle(model, host, 0).error().message(),
            "Presentation handle 0 is not allocated.");
  // 33 is the first number past the range, and the error carries it as given.
  EXPECT_EQ(release_presentation_handle(model, host, 33).error().value, 33U);
  ASSERT_TRUE(release_presentation_handle(model, host, handle));
  EXPECT_TRUE(host.voices().empty());
  EXPECT_EQ(model.slots[0].in_use, 0);
  // The released handle is the next one handed out.
  EXPECT_EQ(start_with_presentation_handle(model, host, request(5, 3), tone_source(5)).value(), 32U);
}

// Takes the two crowd items through start, volume change, release and a repeated zero. The
// callback counts starts, which separates a new start from a volume change on an active item.
TEST_F(OriginalAudioTest, ALayerAtZeroTwiceReleasesOnce) {
  AmbientItems items{};
  std::vector<AmbientOutcome> outcomes;
  int starts = 0;
  AmbientContext context{model, items, host, outcomes, [&](const OriginalAudioRequest& r) -> AmbientOutcome {
                           ++starts;
                           const auto sample = static_cast<std::uint16_t>(r.sound & kSampleMask);
                           auto started = start_with_presentation_handle(model, host, r, tone_source(sample));
                           if (!started) return std::unexpected(started.error().message());
                           return *started;
                         }};
  set_ambient_layer(context, kCrowdItems, kCrowdGroup, 0x8000);
  EXPECT_EQ(starts, 2);
  EXPECT_EQ(items[2].active, 1U);
  EXPECT_EQ(items[3].active, 1U);
  // The slot keeps the full sound word, with the flag bit above sample 1.
  EXPECT_EQ(model.slots[0].request_flags, 0x10001U);
  set_ambient_layer(context, kCrowdItems, kCrowdGroup, 0x10000);
  // Both items are active, so the new level only changes their volume and the callback is not run
  // again.
  EXPECT_EQ(starts, 2);
  set_ambient_layer(context, kCrowdItems, kCrowdGroup, 0);
  EXPECT_EQ(items[2], AmbientItem{});
  EXPECT_TRUE(host.voices().empty());
  const std::size_t before = outcomes.size();
  set_ambient_layer(context, kCrowdItems, kCrowdGroup, 0);
  // Inactive items at level zero are skipped; a second release would have failed and added an
  // outcome.
  EXPECT_EQ(outcomes.size(), before);
  // Both handles are back, each returned exactly once.
  EXPECT_EQ(model.free_count, 32U);
}

}  // namespace
}  // namespace zk::original_audio
