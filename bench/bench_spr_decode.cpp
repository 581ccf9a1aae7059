// Checking and decoding packed sprites: 600 synthetic sprites of eight 64 × 54 frames (about 16 MiB of
// decoded pixels in all) go through the envelope and metadata readings, a frame cache and the decoding
// of every frame. The figure that matters is decoded bytes per second on one thread.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "zk/formats/spr.h"
#include "zk/formats/spr_decode.h"
#include "zk/testkit/spr_writer.h"

namespace bench_spr_decode {
namespace {

using namespace zk::formats;

// One byte per pixel gives 600 x 8 x 64 x 54 = 16,588,800 decoded bytes, about 15.8 MiB, which is
// what the decoded_MiB counter shows.
constexpr std::size_t kSprites = 600;
constexpr std::uint16_t kFrames = 8;
constexpr std::uint16_t kFrameWidth = 64;
constexpr std::uint16_t kFrameHeight = 54;

struct SpriteSet {
  std::vector<std::vector<std::uint8_t>> files;
  std::vector<std::uint8_t> mapping;
  // Summed from the frames while they are built, so it follows any change to the constants.
  std::size_t decoded_bytes = 0;
};

// Built on the first call and kept for the life of the program, so repeated runs of the benchmark
// share one set and do not write the sprites again.
const SpriteSet& sprite_set() {
  static const SpriteSet set = [] {
    SpriteSet made;
    // 80 entries running down from 255 to 176.
    for (std::size_t k = 0; k < 80; ++k) made.mapping.push_back(static_cast<std::uint8_t>(255 - k));
    for (std::size_t s = 0; s < kSprites; ++s) {
      std::vector<zk::testkit::SprFrameImage> frames;
      for (std::uint32_t f = 0; f < kFrames; ++f) {
        auto frame = zk::testkit::sample_spr_frame(kFrameWidth, kFrameHeight, 80,
                                                   static_cast<std::uint32_t>(s * 7 + f));
        // A transparent border and a few scattered details, as sprites have.
        for (std::size_t i = 0; i < frame.pixels.size(); ++i) {
          const std::size_t x = i % kFrameWidth;
          const std::size_t y = i / kFrameWidth;
          if (x < 6 || x >= kFrameWidth - 6 || y < 4) frame.pixels[i] = 0;
          // Hits about one pixel in 97, at places that shift with the sprite number s. It runs
          // after the border is cleared, so details can fall inside the border too. The value
          // stays in 1 to 80 and so never writes a 0.
          if ((i * 2654435761u + s) % 97 == 0) frame.pixels[i] = static_cast<std::uint8_t>(1 + (i + s) % 80);
        }
        made.decoded_bytes += frame.pixels.size();
        frames.push_back(std::move(frame));
      }
      made.files.push_back(zk::testkit::write_spr(zk::testkit::packed_spr_spec(
          SprProfile::Packed80, 2 * kFrameWidth, 2 * kFrameHeight, 0, frames, 2)));
    }
    return made;
  }();
  return set;
}

void BM_CheckAndDecodeEveryFrame(benchmark::State& state) {
  // Fetched before the timed loop, which keeps the building of the set out of the figures.
  const SpriteSet& set = sprite_set();
  for (auto _ : state) {
    std::size_t checksum = 0;
    for (const auto& file : set.files) {
      const auto envelope = read_spr_envelope_for_profile(file, SprProfile::Packed80);
      if (!envelope) {
        state.SkipWithError(envelope.error().message().c_str());
        return;
      }
      const auto metadata = parse_spr_metadata(*envelope, SprProfile::Packed80);
      if (!metadata) {
        state.SkipWithError(metadata.error().message().c_str());
        return;
      }
      // A new cache for every file in every iteration, so no pass can reuse frames decoded by the
      // one before.
      auto cache = new_spr_frame_cache(*metadata, set.mapping);
      if (!cache) {
        state.SkipWithError(cache.error().message().c_str());
        return;
      }
      for (std::uint32_t f = 0; f < metadata->frame_count; ++f) {
        // The start of frame f in a cycle of 65536, rounded up so that phase * frame_count / 65536
        // gives f again. With 3 frames, f = 1 gives 21846, and 21846 * 3 / 65536 is 1, while 21845
        // would give 0. With the 8 frames used here the division is exact: f = 3 gives 24576.
        const auto phase =
            static_cast<std::int32_t>((f * 65536 + metadata->frame_count - 1) / metadata->frame_count);
        const auto frame = decode_spr_phase_frame(*cache, phase);
        if (!frame) {
          state.SkipWithError(frame.error().message().c_str());
          return;
        }
        // One pixel from the middle of each frame goes into the sum handed to DoNotOptimize, so
        // the result of each decode is used at little cost.
        checksum += frame->pixels[frame->pixels.size() / 2];
      }
    }
    benchmark::DoNotOptimize(checksum);
  }
  // Each iteration decodes the whole set once, so the rate counts decoded bytes and not the size
  // of the packed files.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * set.decoded_bytes));
  state.counters["decoded_MiB"] = static_cast<double>(set.decoded_bytes) / (1024.0 * 1024.0);
}
BENCHMARK(BM_CheckAndDecodeEveryFrame)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace bench_spr_decode
