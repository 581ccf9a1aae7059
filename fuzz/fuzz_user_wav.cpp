// The user WAV check on arbitrary bytes: an accepted file lies within the user bounds and its frames
// fill its data exactly.
#include <vector>

#include "fuzz_seeds.h"
#include "zk/bank_wav/user_wav.h"
#include "zk/testkit/riff_writer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zk::bank_wav;
  const auto read = read_user_wav(zk::base::Bytes(data, size));
  if (!read) {
    require(!read.error().message().empty());
    return 0;
  }
  require(size >= kMinUserWavBytes && size <= kMaxUserWavBytes);
  require(read->channels >= 1 && read->channels <= kMaxUserWavChannels);
  require(read->sample_rate >= 1 && read->sample_rate <= kMaxUserWavSampleRate);
  require(read->frames >= 1 && read->frames <= kMaxUserWavSeconds * read->sample_rate);
  require(read->frames * read->channels * (read->bits_per_sample / 8) <= size);
  return 0;
}

std::vector<std::vector<std::uint8_t>> zk_fuzz_seeds() {
  using zk::testkit::RiffChunkContent;
  using zk::testkit::write_pcm_format_chunk;
  using zk::testkit::write_riff_wave;
  const std::vector<std::uint8_t> format = write_pcm_format_chunk({1, 1, 22'050, 16});
  return {
      zk::testkit::write_pcm_wav(1, 22'050, 16, 1),  // the 46-byte file
      zk::testkit::write_pcm_wav(2, 48'000, 24, 3),  // 24-bit stereo
      write_riff_wave({{"LIST", {'I', 'N', 'F', 'O'}}, {"fmt ", format}, {"data", {0, 0}}, {"LIST", {}}}),
      write_riff_wave({{"junk", {1, 2, 3}}, {"fmt ", format}, {"data", {0, 0, 0}}}),  // odd chunks, padded
      write_riff_wave({{"fmt ", format}, {"data", {0, 0}}, {"odd ", {1}, false}}),    // a missing pad byte
  };
}
