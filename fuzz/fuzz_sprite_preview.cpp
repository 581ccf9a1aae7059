// The sprite frame preview on arbitrary bytes under every profile, and the scene atlas of what it
// renders: a frame keeps its bounds (RGBA of width x height pixels, binary alpha, its descriptor's
// size), the atlas places it inside its border, and a refusal is a sentence. The first byte picks the
// profile, the second the phase.
#include <vector>

#include "fuzz_seeds.h"
#include "zk/scene_atlas/scene_atlas.h"
#include "zk/sprite_preview/sprite_preview.h"
#include "zk/testkit/spr_writer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zk;
  if (size < 2) return 0;
  const auto profile = formats::kSprProfiles[data[0] % formats::kSprProfiles.size()];
  const std::int32_t phase = std::int32_t{data[1]} * 257;
  const base::Bytes bytes(data + 2, size - 2);
  auto frame = sprite_preview::render_sprite_frame_preview(bytes, profile, phase);
  if (!frame) {
    require(!frame.error().message().empty());
    return 0;
  }
  require(frame->width >= 1 && frame->height >= 1);
  require(frame->pixels.size() == std::size_t{4} * frame->width * frame->height);
  require(frame->descriptor.width == frame->width && frame->descriptor.height == frame->height);
  require(frame->descriptor.phase == phase);
  for (std::size_t i = 3; i < frame->pixels.size(); i += 4)
    require(frame->pixels[i] == 0 || frame->pixels[i] == 255);

  const std::vector<const sprite_preview::DecodedFrame*> frames = {&*frame, &*frame};
  auto atlas = scene_atlas::build_scene_atlas(frames);
  if (!atlas) {
    require(!scene_atlas::scene_atlas_error_text(atlas.error()).empty());
    return 0;
  }
  require(atlas->slots.size() == 2);
  require(atlas->pixels.size() == std::size_t{4} * atlas->width * atlas->height);
  for (const scene_atlas::AtlasSlot& slot : atlas->slots) {
    require(slot.x >= 1 && slot.y >= 1);
    require(slot.x + frame->width < atlas->width + 1u && slot.y + frame->height < atlas->height + 1u);
  }
  return 0;
}

std::vector<std::vector<std::uint8_t>> zk_fuzz_seeds() {
  using namespace zk;
  using namespace zk::testkit;
  std::vector<std::vector<std::uint8_t>> seeds;
  const std::vector<SprFrameImage> frames = {sample_spr_frame(6, 3, 5, 1), sample_spr_frame(4, 2, 7, 2)};
  for (const auto profile : formats::kSprProfiles) {
    const SprSpec spec = formats::spr_profile_is_packed(profile)
                             ? packed_spr_spec(profile, 6, 3, 1, frames, 1)
                             : theme_spr_spec(profile, 6, 3, 1, frames);
    for (const std::uint8_t phase : {std::uint8_t{0}, std::uint8_t{200}}) {
      std::vector<std::uint8_t> seed = {formats::spr_profile_number(profile), phase};
      const auto record = write_spr(spec);
      seed.insert(seed.end(), record.begin(), record.end());
      seeds.push_back(seed);
      seed.resize(seed.size() - 2);
      seeds.push_back(seed);
    }
  }
  return seeds;
}
