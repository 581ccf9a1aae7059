// The walking preview's preparation on arbitrary bytes: the input is a footprint image and a walk
// sprite, split where its first two bytes say. A result holds fifteen frames within their bounds and
// banks whose bits lie inside their views; a refusal is a sentence.
#include <vector>

#include "fuzz_seeds.h"
#include "zk/testkit/img_writer.h"
#include "zk/testkit/spr_writer.h"
#include "zk/walk_preview/walk_frames.h"

// Feeds both parts to one prepare_walking_frames call with a fixed start position, then checks
// either the refusal or the frames, banks and walker it returns. A failed require marks a broken
// promise of that preparation, while a refused input is a normal outcome. zk_fuzz_seeds packs its
// inputs in the layout read here, so the two must change together.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zk;
  if (size < 2) return 0;
  // The bytes are low first, and the cap keeps both views inside the input: with 10 bytes starting
  // 5, 0 the footprint gets 5 and the sprite 3; a value above 8 leaves the sprite empty.
  const std::size_t split =
      std::min<std::size_t>(size - 2, std::size_t{data[0]} | (std::size_t{data[1]} << 8));
  const base::Bytes footprint(data + 2, split);
  const base::Bytes sprite(data + 2 + split, size - 2 - split);
  auto state = walk_preview::prepare_walking_frames(sprite, footprint, 3 << 16, 4 << 16);
  if (!state) {
    require(!state.error().message().empty());
    return 0;
  }
  require(state->frames.size() == walk_preview::kWalkFrameCount);
  for (const auto& frame : state->frames) {
    require(frame.width >= 1 && frame.height >= 1);
    require(frame.pixels.size() == std::size_t{4} * frame.width * frame.height);
  }
  for (std::size_t s = 0; s < walk_preview::kFootprintBanks; ++s) {
    const terrain::PlaneLayout& view = state->bank_views[s];
    require(view.valid_len <= walk_preview::kFootprintBankBytes);
    const std::uint8_t* bank = state->footprint_banks.data() + s * walk_preview::kFootprintBankBytes;
    for (std::size_t r = 0; r < 16; ++r) {
      for (std::size_t bit = 0; bit < view.stride * 8; ++bit) {
        // Bits count from the lowest of each byte. Bank s may only use nine columns starting at s,
        // so bank 3 allows bits 3 to 11.
        if ((bank[r * view.stride + bit / 8] >> (bit % 8)) & 1u) require(bit >= s && bit < s + 9);
      }
    }
  }
  require(state->walker.x == 3 << 16 && state->walker.cycle_start_x == 3 << 16);
  return 0;
}

std::vector<std::vector<std::uint8_t>> zk_fuzz_seeds() {
  using namespace zk;
  using namespace zk::testkit;
  ImgSpec image;
  image.width = 22;
  image.height = 26;
  image.pixels.assign(22 * 26, 0);
  // One pixel per row, kept within columns 13 to 21: row 10 sets column 14, row 17 column 21, row
  // 18 column 13.
  for (std::size_t r = 10; r < 26; ++r) image.pixels[r * 22 + 13 + r % 9] = 1;
  const auto footprint = write_img(image);
  std::vector<SprFrameImage> frames;
  for (std::uint32_t i = 0; i < 15; ++i) frames.push_back(sample_spr_frame(5, 7, 4, i));
  const auto walk =
      write_spr(packed_spr_spec(formats::SprProfile::Packed80, 10, 14, formats::kSprFlagWrap, frames, 5));
  const auto one = write_spr(packed_spr_spec(formats::SprProfile::Packed80, 10, 14, 0,
                                             std::vector<SprFrameImage>{sample_spr_frame(5, 7, 4, 0)}, 1));
  std::vector<std::vector<std::uint8_t>> seeds;
  for (const auto* sprite : {&walk, &one}) {
    std::vector<std::uint8_t> seed = {static_cast<std::uint8_t>(footprint.size() & 0xff),
                                      static_cast<std::uint8_t>(footprint.size() >> 8)};
    seed.insert(seed.end(), footprint.begin(), footprint.end());
    seed.insert(seed.end(), sprite->begin(), sprite->end());
    seeds.push_back(seed);
    // The header still gives the full footprint length, so the cut shortens only the sprite.
    seed.resize(seed.size() - 3);
    seeds.push_back(seed);
  }
  return seeds;
}
