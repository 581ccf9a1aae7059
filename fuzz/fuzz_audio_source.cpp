// Sound files on arbitrary bytes: preparation either refuses with a playback error that has its
// sentence, or gives a source whose full decode yields only finite samples within the sample budget
// and ends with a known fault value; a looping pass over the same bytes behaves the same way.
#include <cmath>
#include <memory>
#include <vector>

#include "fuzz_seeds.h"
#include "zk/audio_store/audio_error.h"
#include "zk/audio_store/audio_source.h"
#include "zk/audio_store/playback_source.h"
#include "zk/testkit/wav_writer.h"

namespace {

using namespace zk::audio_store;

AudioSource source_over(const std::shared_ptr<const std::vector<std::uint8_t>>& bytes) {
  return AudioSource{std::make_unique<MemoryAudioReader>(bytes), bytes->size(), AudioFormat::Wav};
}

// Decodes to the end and checks every sample; returns how many samples came out.
std::uint64_t drain(PlaybackSource& source, std::uint64_t budget) {
  std::vector<float> block(4'096);
  std::uint64_t total = 0;
  for (int round = 0; round < 1'000'000; ++round) {
    const std::size_t n = source.pull_samples(block);
    for (std::size_t i = 0; i < n; ++i) require(std::isfinite(block[i]));
    total += n;
    require(total <= budget);
    if (n < block.size()) break;
  }
  return total;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto bytes = std::make_shared<const std::vector<std::uint8_t>>(data, data + size);
  auto prepared = open_audio_source(AudioChannel::Effects, source_over(bytes));
  if (!prepared) {
    require(!message(prepared.error()).empty());
    return 0;
  }
  auto checked = build_checked_source(std::move(*prepared), AudioChannel::Effects);
  if (!checked) {
    require(!message(checked.error()).empty());
    return 0;
  }
  CheckedSource& source = **checked;
  require(source.channel_count() >= 1 && source.channel_count() <= kMaxSourceChannels);
  require(source.sample_rate() >= 1 && source.sample_rate() <= kMaxSourceSampleRate);
  const std::uint64_t budget = source.remaining_sample_budget() + 1;  // the first sample was taken
  drain(source, budget);
  require(source.finished());
  require(source.fault()->value() <= static_cast<std::uint8_t>(PlaybackFaultKind::InvalidSample));

  // Two passes of a looping sound over the same bytes, the second prepared ahead as the UI does.
  auto shared = SharedAudioReader::wrap(std::make_unique<MemoryAudioReader>(bytes));
  auto first =
      build_checked_source(AudioSource{shared->open_reader(), size, AudioFormat::Wav}, AudioChannel::Effects);
  if (!first) return 0;
  auto passes = std::make_shared<RepeatedPasses>(shared, size, AudioFormat::Wav, AudioChannel::Effects);
  RepeatedSource looped(std::move(*first), passes);
  passes->prepare_ahead();
  drain(looped, 2 * budget);
  passes->prepare_ahead();
  require(looped.fault()->value() <= static_cast<std::uint8_t>(PlaybackFaultKind::InvalidSample));
  return 0;
}

std::vector<std::vector<std::uint8_t>> zk_fuzz_seeds() {
  using zk::testkit::WavContent;
  using zk::testkit::WavSampleKind;
  using zk::testkit::write_tone_wav;
  using zk::testkit::write_wav;
  WavContent empty;
  WavContent eight;
  eight.channels = 8;
  eight.sample_rate = 192'000;
  eight.frames = 64;
  WavContent overlong;
  overlong.frames = 32;
  overlong.declared_data_bytes = 1'000'000;
  auto truncated = write_tone_wav(1, 8'000, 200, 440.0, 0.5F);
  truncated.resize(truncated.size() / 2);
  return {write_tone_wav(1, 22'050, 300, 440.0, 0.5F),
          write_tone_wav(2, 44'100, 200, 220.0, 0.8F, WavSampleKind::Float32),
          write_wav(empty),
          write_wav(eight),
          write_wav(overlong),
          truncated,
          {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'}};
}
