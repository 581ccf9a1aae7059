// SPR sprites on arbitrary bytes under every profile: envelope, metadata and phase selection; for packed
// profiles the frame cache with every group and every frame decoded, for theme profiles the ordinary
// decode with every frame's view. Every view must lie inside its input or its decoded group.
#include <cstdlib>
#include <vector>

#include "fuzz_seeds.h"
#include "zk/formats/spr.h"
#include "zk/formats/spr_decode.h"
#include "zk/formats/theme_sprite.h"
#include "zk/testkit/spr_writer.h"

namespace {

// The phase that selects frame i of n when the phases neither wrap nor ping-pong.
std::int32_t phase_of(std::size_t i, std::size_t n) {
  // Divides rounding up, so that scaling the phase back by n / 65536 and rounding down gives i
  // again. For i = 1 and n = 3 the result is 21846, and 21846 * 3 = 65538 lies just past 65536;
  // rounding down would give 21845, whose product 65535 still belongs to frame 0. n must not be
  // zero; the loops below call this only with i < n.
  return static_cast<std::int32_t>((i * 65536 + n - 1) / n);
}

// Takes the metadata by value, so clearing the flags leaves the caller's copy as it was. Groups
// are decoded first, each on its own, then frames are fetched through the same cache.
void check_packed(zk::formats::SprMetadata metadata, const std::vector<std::uint8_t>& mapping) {
  using namespace zk::formats;
  metadata.flags = 0;  // frames are visited by index below
  auto cache = new_spr_frame_cache(metadata, mapping);
  if (!cache) {
    require(!cache.error().message().empty());
    return;
  }
  for (std::size_t g = 0; g < cache->slots().size(); ++g) {
    const auto group = decode_spr_group(*cache, g);
    // A group may fail to decode, but one that succeeds must have the exact size its slot
    // announces.
    if (group) require(group->bytes.size() == cache->slots()[g].decoded_size);
  }
  // The cap bounds the work for one input; the phase is still computed from the full frame count,
  // since that is what the selection divides by.
  const std::size_t n = std::min<std::size_t>(metadata.frame_count, 512);
  for (std::size_t i = 0; i < n; ++i) {
    const auto frame = decode_spr_phase_frame(*cache, phase_of(i, metadata.frame_count));
    if (!frame) {
      require(!frame.error().message().empty());
      continue;
    }
    // Confirms that the phase chosen by phase_of leads back to the frame it was made for.
    require(frame->selection.frame == i);
    const auto& slot = cache->slots()[frame->group];
    // The slot must already be filled at this point, because the frame's pixels are a view into
    // the slot's bytes and not a copy.
    require(slot.decoded && inside(frame->pixels, slot.bytes));
    require(frame->pixels.size() == static_cast<std::size_t>(frame->selection.width) *
                                        static_cast<std::size_t>(frame->selection.height));
  }
}

// Parses the whole input again, as the theme parser starts from bytes and not from the caller's
// metadata.
void check_theme(zk::base::Bytes input, zk::formats::SprProfile profile,
                 const std::vector<std::uint8_t>& mapping) {
  using namespace zk::formats;
  const auto sprite = parse_theme_spr(input, profile);
  if (!sprite) {
    require(!sprite.error().message().empty());
    return;
  }
  const auto decoded = decode_ordinary_theme_sprite(*sprite, mapping);
  if (!decoded) return;
  // Decoding keeps the length: one output byte for each byte of the blob.
  require(decoded->pixels.size() == sprite->metadata.blob.size());
  DecodedThemeSprite by_index = *decoded;
  by_index.metadata.flags = 0;
  const std::size_t n = std::min<std::size_t>(by_index.metadata.frame_count, 512);
  for (std::size_t i = 0; i < n; ++i) {
    const auto view = spr_phase_frame_rect(by_index, phase_of(i, by_index.metadata.frame_count));
    // Stricter than the packed case, where a frame may be refused: once the sprite has decoded,
    // every visited frame must have a view.
    require(view.has_value());
    require(inside(view->pixels, by_index.pixels));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zk::formats;
  const zk::base::Bytes input(data, size);
  std::vector<std::uint8_t> mapping(80);
  // Gives 80 distinct entries, from 255 down to 176, so no index maps to itself.
  for (std::size_t k = 0; k < mapping.size(); ++k) mapping[k] = static_cast<std::uint8_t>(255 - k);
  for (const SprProfile profile : kSprProfiles) {
    const auto envelope = parse_spr_envelope(input, profile);
    if (!envelope) {
      require(!envelope.error().message().empty());
      // Moves on to the next profile, since the same bytes may be refused under one and accepted
      // under another.
      continue;
    }
    require(inside(envelope->tail, input) && inside(envelope->palette, input) &&
            inside(envelope->name, input));
    const auto metadata = parse_spr_metadata(*envelope, profile);
    if (!metadata) {
      require(!metadata.error().message().empty());
      continue;
    }
    require(inside(metadata->blob, input) && inside(metadata->frames, input) &&
            inside(metadata->groups, input));
    // Includes phases below 0 and above 65535; a selection may be refused, but one that is
    // returned must name an existing frame.
    for (const std::int32_t phase : {-1, 0, 12345, 65535, 70000}) {
      const auto selection = spr_frame_for_phase(*metadata, phase);
      if (selection) require(selection->frame < metadata->frame_count);
    }
    if (spr_profile_is_packed(profile)) {
      check_packed(*metadata, mapping);
    } else {
      check_theme(input, profile, mapping);
    }
  }
  // The decompressor on its own, over the whole input.
  const auto group = decompress_spr_group(input, size > 0 ? data[0] * 16u : 0);
  if (group) require(inside(group->rest, input));
  return 0;
}

std::vector<std::vector<std::uint8_t>> zk_fuzz_seeds() {
  using namespace zk::formats;
  std::vector<std::vector<std::uint8_t>> seeds;
  for (const SprProfile profile : kSprProfiles) {
    const auto colours = static_cast<std::uint8_t>(spr_profile_palette_count(profile));
    std::vector<zk::testkit::SprFrameImage> frames;
    for (std::uint32_t f = 0; f < 3; ++f) frames.push_back(zk::testkit::sample_spr_frame(8, 3, colours, f));
    const auto spec = spr_profile_is_packed(profile)
                          ? zk::testkit::packed_spr_spec(profile, 16, 6, 2, frames, 2)
                          : zk::testkit::theme_spr_spec(profile, 16, 6, 1, frames);
    seeds.push_back(zk::testkit::write_spr(spec));
    // Each profile gives a full sprite and a smallest envelope, so short input is covered too.
    seeds.push_back(zk::testkit::write_smallest_spr_envelope(profile));
  }
  // Aimed at the direct decompressor call: its first byte 0x41 makes the second argument 65 * 16 =
  // 1040.
  seeds.push_back({0x41, 0x88, 0x00, 0x80, 0x00});
  return seeds;
}
