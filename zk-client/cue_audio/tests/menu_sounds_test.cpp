/*
 * Checks synthesized tones byte by byte, then the gathering of the whole sound set and its
 * delivery by the worker. The tone cases need no files. The set cases index a temporary game
 * folder holding chosen files, so each expected count follows from what was put there. The worker
 * case polls the channel, since the set arrives from another thread.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "zk/assets/asset_store.h"
#include "zk/base/bytes.h"
#include "zk/cue_audio/menu_sounds.h"
#include "zk/testkit/game_folder.h"
#include "zk/testkit/wav_writer.h"

namespace zk::cue_audio {
namespace {

std::uint32_t u32_at(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
  // Each byte is widened before its shift, so a top byte of 128 or more does not overflow a signed
  // int.
  return static_cast<std::uint32_t>(bytes[offset]) | (static_cast<std::uint32_t>(bytes[offset + 1]) << 8) |
         (static_cast<std::uint32_t>(bytes[offset + 2]) << 16) |
         (static_cast<std::uint32_t>(bytes[offset + 3]) << 24);
}

std::int16_t sample_at(const std::vector<std::uint8_t>& bytes, std::size_t index) {
  const std::size_t at = kWavHeaderBytes + 2 * index;
  // The cast to 16 bits restores the sign: bytes FF FF join to 65,535 and become -1.
  return static_cast<std::int16_t>(bytes[at] | (bytes[at + 1] << 8));
}

TEST(MenuSoundsTest, SoundsHaveTheirLengthsAndACanonicalHeader) {
  struct Case {
    std::uint8_t id;
    std::size_t samples;
  };
  // Sound 4: ceil(0.045 x 44100) = 1985 samples; sound 7 covers max(0.22, 0.03 + 0.22) + 0.01 s.
  for (const Case c : {Case{4, 1'985}, Case{7, 11'466}}) {
    const std::vector<std::uint8_t> file = synthesize_menu_sound(menu_sound_layers(c.id));
    ASSERT_EQ(file.size(), kWavHeaderBytes + 2 * c.samples) << int{c.id};
    EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "RIFF");
    // The RIFF size field leaves out the tag and the field itself, 8 bytes together.
    EXPECT_EQ(u32_at(file, 4), file.size() - 8);
    EXPECT_EQ(std::string(file.begin() + 8, file.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(u32_at(file, 16), 16U);
    EXPECT_EQ(u32_at(file, 24), kMenuSoundRate);
    EXPECT_EQ(std::string(file.begin() + 36, file.begin() + 40), "data");
    EXPECT_EQ(u32_at(file, 40), 2 * c.samples);
  }
  EXPECT_EQ(synthesize_menu_sound(menu_sound_layers(4)).size(), 44U + 3'970U);
}

TEST(MenuSoundsTest, ATonesSamplesFollowTheEnvelope) {
  const std::vector<std::uint8_t> file = synthesize_menu_sound(menu_sound_layers(4));
  // The first sample: phase 1600 / 44100 with no attack yet (t = 0), so silence.
  EXPECT_EQ(sample_at(file, 0), 0);
  int peak = 0;
  for (std::size_t i = 0; i < 1'985; ++i) peak = std::max(peak, std::abs(int{sample_at(file, i)}));
  // The gain of 0.07 bounds the tone; the decay keeps it well below.
  EXPECT_GT(peak, 500);
  // 0.07 x 32767 is 2,293.69, which the cast cuts to 2293; the added 1 allows for rounding up to
  // 2294.
  EXPECT_LE(peak, static_cast<int>(0.07 * 32767) + 1);
  // After the layer's 1543 samples only the silent tail remains.
  for (std::size_t i = 1'543; i < 1'985; ++i) EXPECT_EQ(sample_at(file, i), 0) << i;
}

TEST(MenuSoundsTest, TheSetReadsEffectsAndFallsBackForPhrases) {
  testkit::GameFolder folder;
  const std::vector<std::uint8_t> wav = testkit::write_tone_wav(1, 22'050, 441, 440.0, 0.5F);
  folder.add_file("Data/Wav/Effects/Teleport.wav", wav);
  folder.add_file("Data/Wav/Effects/Explosion1.wav", wav);
  folder.add_file(std::string("Data/Wav/Speech/") + std::string(kDefaultSpeechBankFolder) + "/Hello.wav",
                  wav);
  // This file lies outside the default bank's folder, so phrase 9 can be found only through the
  // second path.
  folder.add_file("Data/Wav/Speech/oops.wav", wav);
  const auto store = assets::build_asset_index(folder.root(), assets::standard_asset_source_limits()).value();
  const MenuSoundSet set = build_menu_sound_set(store);
  // Without "Splash" there is no entry 11; the other eleven are there.
  EXPECT_EQ(set.effects.size(), 11U);
  EXPECT_FALSE(set.effects.contains(11));
  // Effect files are passed through byte for byte, without decoding or resampling.
  EXPECT_EQ(*set.effects.at(8), wav);
  EXPECT_EQ(set.phrases.size(), 2U);
  EXPECT_TRUE(set.phrases.contains(0));
  EXPECT_TRUE(set.phrases.contains(9));
}

TEST(MenuSoundsTest, TheWorkerSendsTheSetOnce) {
  testkit::GameFolder folder;
  auto store = std::make_shared<const assets::AssetStore>(
      assets::build_asset_index(folder.root(), assets::standard_asset_source_limits()).value());
  auto channel = std::make_shared<MenuSoundChannel>();
  ASSERT_TRUE(start_menu_sound_worker(store, channel).has_value());
  std::optional<MenuSoundSet> set;
  // Waits in steps of at least 1 ms, up to 5,000 times, and stops at the first set that arrives.
  for (int i = 0; i < 5'000 && !set; ++i) {
    set = channel->try_take();
    if (!set) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_TRUE(set.has_value());
  // The folder is empty, so of the twelve ids only the nine synthesized ones remain; 8, 10 and 11
  // need files.
  EXPECT_EQ(set->effects.size(), 9U);
  EXPECT_TRUE(set->phrases.empty());
  // The successful take emptied the channel and the worker sends once, so nothing more can arrive.
  EXPECT_FALSE(channel->try_take().has_value());
}

}  // namespace
}  // namespace zk::cue_audio
