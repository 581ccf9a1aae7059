// The containers libsndfile knows beyond the accepted ones are refused, and the accepted compressed
// ones decode: the files are written by libsndfile itself into memory.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <cstring>
#include <numbers>

#include "zk/audio_store/playback_source.h"

namespace zk::audio_store {
namespace {

// Stands in for a file on disk. libsndfile works through the callbacks below, which share this one
// position for reading and writing, as a real file handle does.
struct MemoryFile {
  std::vector<std::uint8_t> bytes;
  sf_count_t position = 0;
};

sf_count_t mf_length(void* user) {
  return static_cast<sf_count_t>(static_cast<MemoryFile*>(user)->bytes.size());
}
// Offsets from SEEK_END are added to the current length, so with 100 bytes held an offset of -4
// lands on 96.
sf_count_t mf_seek(sf_count_t offset, int whence, void* user) {
  auto& file = *static_cast<MemoryFile*>(user);
  const sf_count_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? file.position : mf_length(user);
  file.position = base + offset;
  return file.position;
}
sf_count_t mf_read(void* out, sf_count_t count, void* user) {
  auto& file = *static_cast<MemoryFile*>(user);
  // A seek may leave the position past the end; the clamp turns that into a read of zero bytes
  // instead of a negative count.
  const sf_count_t left = std::max<sf_count_t>(0, mf_length(user) - file.position);
  const sf_count_t n = std::min(count, left);
  std::memcpy(out, file.bytes.data() + file.position, static_cast<std::size_t>(n));
  file.position += n;
  return n;
}
sf_count_t mf_write(const void* in, sf_count_t count, void* user) {
  auto& file = *static_cast<MemoryFile*>(user);
  const auto end = static_cast<std::size_t>(file.position + count);
  // Grows but never shrinks: a seek back to rewrite a header overwrites those bytes in place and
  // keeps the audio that follows.
  if (file.bytes.size() < end) file.bytes.resize(end);
  std::memcpy(file.bytes.data() + file.position, in, static_cast<std::size_t>(count));
  file.position += count;
  return count;
}
sf_count_t mf_tell(void* user) {
  return static_cast<MemoryFile*>(user)->position;
}

// A second of a 440 Hz tone at `rate` mono in the given libsndfile format; empty when this
// libsndfile cannot write the format.
std::vector<std::uint8_t> write_with_libsndfile(int format, int rate = 22'050) {
  MemoryFile file;
  // The callbacks are matched by position (length, seek, read, write, tell). `file` is handed back
  // to them as `user`, so it must stay alive until sf_close.
  SF_VIRTUAL_IO io{mf_length, mf_seek, mf_read, mf_write, mf_tell};
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = 1;
  info.format = format;
  SNDFILE* out = sf_open_virtual(&io, SFM_WRITE, &info, &file);
  if (out == nullptr) return {};
  std::vector<float> samples(static_cast<std::size_t>(rate));
  for (std::size_t i = 0; i < samples.size(); ++i) {
    samples[i] =
        0.5F * static_cast<float>(std::sin(2.0 * std::numbers::pi * 440.0 * static_cast<double>(i) / rate));
  }
  EXPECT_EQ(sf_writef_float(out, samples.data(), static_cast<sf_count_t>(samples.size())), rate);
  // Closing flushes the encoder and completes the header through the callbacks, so the bytes are
  // whole only after this call.
  sf_close(out);
  return file.bytes;
}

AudioSource source_of(std::vector<std::uint8_t> bytes, AudioFormat format) {
  // The size is read before the move below empties the vector.
  const std::uint64_t length = bytes.size();
  return AudioSource{std::make_unique<MemoryAudioReader>(std::move(bytes)), length, format};
}

TEST(Containers, OtherContainersAndCodecsAreUndecodable) {
  struct Case {
    std::string_view name;
    int format;
    bool always_written;  // every libsndfile writes it; the others depend on how it was built
  };
  const std::vector<Case> refused = {
      {"AIFF", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, true},
      {"AU", SF_FORMAT_AU | SF_FORMAT_PCM_16, true},
      {"WAV IMA ADPCM", SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM, true},
      {"WAV mu-law", SF_FORMAT_WAV | SF_FORMAT_ULAW, true},
      {"Ogg Opus", SF_FORMAT_OGG | SF_FORMAT_OPUS, false},
      {"MP3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, false},
  };
  for (const auto& [name, format, always_written] : refused) {
    // Opus takes only a few sample rates, and 48 kHz is one of them; at the default 22,050 Hz its
    // row would come back empty and be skipped.
    auto bytes = write_with_libsndfile(format, 48'000);
    ASSERT_TRUE(!always_written || !bytes.empty()) << name;
    if (bytes.empty()) continue;
    // Every row is labelled Wav. The two WAV rows therefore agree with their label and can be
    // refused only for their codec.
    const auto built =
        build_checked_source(source_of(std::move(bytes), AudioFormat::Wav), AudioChannel::Effects);
    ASSERT_FALSE(built.has_value()) << name;
    EXPECT_EQ(built.error(), AudioError::Undecodable) << name;
  }
}

TEST(Containers, FlacAndOggVorbisDecode) {
  const std::vector<std::tuple<std::string_view, int, AudioFormat>> accepted = {
      {"FLAC", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, AudioFormat::Flac},
      {"Ogg Vorbis", SF_FORMAT_OGG | SF_FORMAT_VORBIS, AudioFormat::Ogg},
  };
  for (const auto& [name, format, kind] : accepted) {
    auto prepared = open_audio_source(AudioChannel::Effects, source_of(write_with_libsndfile(format), kind));
    ASSERT_TRUE(prepared.has_value()) << name << " " << int{code(prepared.error())};
    auto built = build_checked_source(std::move(*prepared), AudioChannel::Effects);
    ASSERT_TRUE(built.has_value()) << name;
    EXPECT_EQ((*built)->sample_rate(), 22'050U) << name;
    std::vector<float> block(4'096);
    std::size_t total = 0;
    double energy = 0.0;
    // A short block marks the end: 22,050 samples are five full blocks of 4,096 and one of 1,570,
    // which is counted before the loop stops.
    while (true) {
      const std::size_t n = (*built)->pull_samples(block);
      for (std::size_t i = 0; i < n; ++i) energy += block[i] * block[i];
      total += n;
      if (n < block.size()) break;
    }
    EXPECT_EQ((*built)->fault()->value(), 0) << name;
    EXPECT_NEAR(static_cast<double>(total), 22'050.0, 2'048.0) << name;
    // Vorbis is lossy, so loudness is compared rather than single samples: a sine of amplitude 0.5
    // has an RMS of about 0.354.
    EXPECT_NEAR(std::sqrt(energy / static_cast<double>(total)), 0.5 / std::sqrt(2.0), 0.03) << name;
  }
}

}  // namespace
}  // namespace zk::audio_store
