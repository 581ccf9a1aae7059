/*
 * Checks the linear converter's channel mapping, rate interpolation and format limits, and what
 * the null output still offers. The converter tests feed interleaved samples through `put` and
 * read them back with `drain`; `flush` ends the input and releases what was held back for a
 * following frame.
 */
#include <gtest/gtest.h>

#include <numeric>

#include "zk/platform/audio.h"

namespace zk::platform {
namespace {

// Shrinks to the count `take` returns, so a short read leaves no zeros at the end.
std::vector<float> drain(AudioConverter& converter) {
  std::vector<float> out(converter.available());
  out.resize(converter.take(out));
  return out;
}

TEST(LinearAudioConverter, ChannelsMapByPosition) {
  auto up = make_linear_audio_converter({48'000, 1}, {48'000, 2});
  ASSERT_TRUE(up.has_value());
  const std::vector<float> mono = {0.1F, 0.2F, 0.3F};
  ASSERT_TRUE((*up)->put(mono));
  (*up)->flush();
  EXPECT_EQ(drain(**up), (std::vector<float>{0.1F, 0.1F, 0.2F, 0.2F, 0.3F, 0.3F}));

  auto down = make_linear_audio_converter({48'000, 8}, {48'000, 2});
  ASSERT_TRUE(down.has_value());
  std::vector<float> frame(8);
  // Samples 1 to 8 give 16 / 4 = 4 on the left and 20 / 4 = 5 on the right.
  std::iota(frame.begin(), frame.end(), 1.0F);
  ASSERT_TRUE((*down)->put(frame));
  (*down)->flush();
  // Channels 1, 3, 5, 7 average into the left, 2, 4, 6, 8 into the right.
  EXPECT_EQ(drain(**down), (std::vector<float>{4.0F, 5.0F}));
}

TEST(LinearAudioConverter, RatesInterpolateBetweenFrames) {
  auto twice = make_linear_audio_converter({24'000, 1}, {48'000, 1});
  ASSERT_TRUE(twice.has_value());
  ASSERT_TRUE((*twice)->put(std::vector<float>{0.0F, 1.0F, 0.0F}));
  // Outputs fall at input positions 0, 0.5, 1 and 1.5; position 2 is held until a neighbour or the
  // flush comes.
  EXPECT_EQ(drain(**twice),
            (std::vector<float>{0.0F, 0.5F, 1.0F, 0.5F}));  // the last frame waits for its neighbour
  (*twice)->flush();
  EXPECT_EQ(drain(**twice), (std::vector<float>{0.0F, 0.0F}));
  EXPECT_FALSE((*twice)->put(std::vector<float>{1.0F}));  // nothing follows a flush

  auto long_run = make_linear_audio_converter({192'000, 2}, {48'000, 2});
  ASSERT_TRUE(long_run.has_value());
  std::size_t produced = 0;
  const std::vector<float> block(2 * 4'096, 0.25F);
  for (int i = 0; i < 100; ++i) {
    ASSERT_TRUE((*long_run)->put(block));
    produced += drain(**long_run).size();
  }
  // Each block of 4,096 frames becomes 1,024 stereo frames. The tolerance of 4 samples covers the
  // unflushed end, while losing one frame per block would miss by about 200.
  EXPECT_NEAR(static_cast<double>(produced), 100.0 * 2 * 1'024, 4.0);
}

TEST(LinearAudioConverter, FormatsOutsideTheLimitsAreRefused) {
  // Nine channels fail where eight pass below; 192,001 Hz fails where the test above accepts
  // 192,000.
  EXPECT_FALSE(make_linear_audio_converter({48'000, 9}, {48'000, 2}).has_value());
  EXPECT_FALSE(make_linear_audio_converter({0, 2}, {48'000, 2}).has_value());
  EXPECT_FALSE(make_linear_audio_converter({192'001, 2}, {48'000, 2}).has_value());
  EXPECT_TRUE(make_linear_audio_converter({100, 8}, {48'000, 2}).has_value());
}

TEST(NullAudioOutput, HasNoDevice) {
  NullAudioOutput output;
  EXPECT_FALSE(output.default_output().has_value());
  EXPECT_FALSE(output.open_output({}, nullptr, nullptr).has_value());
  // Conversion needs no device, so it works even here.
  EXPECT_TRUE(output.make_converter({22'050, 1}, {48'000, 2}).has_value());
}

}  // namespace
}  // namespace zk::platform
