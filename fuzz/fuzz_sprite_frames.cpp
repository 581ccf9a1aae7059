// The presentation's checked sprite frame decoders on arbitrary bytes, under every profile: a
// result keeps its bounds (one entry per frame, RGBA of width x height pixels with binary alpha,
// one class byte 0 to 3 per pixel), and a refusal is a sentence. The first byte picks the profile.
#include <vector>

#include "fuzz_seeds.h"
#include "zk/presentation/palette.h"
#include "zk/presentation/palette_prefix.h"
#include "zk/presentation/theme_frames.h"
#include "zk/testkit/spr_writer.h"

namespace {

using namespace zk;

constexpr std::uint32_t kFuzzSprite = 9;
constexpr std::uint64_t kFuzzBudget = 4'194'304;

void check_frames(const std::expected<presentation::ThemeFrames, base::TextError>& frames, bool identity) {
  if (!frames) {
    require(!frames.error().message().empty());
    return;
  }
  for (const auto& frame : *frames) {
    if (!frame) continue;
    const std::size_t pixels = std::size_t{frame->width} * frame->height;
    require(frame->width >= 1 && frame->height >= 1);
    require(frame->rgba.size() == 4 * pixels);
    for (std::size_t i = 3; i < frame->rgba.size(); i += 4)
      require(frame->rgba[i] == 0 || frame->rgba[i] == 255);
    require(frame->palette_identity.has_value() == identity);
    if (identity) {
      require(frame->palette_identity->size() == pixels);
      for (const std::uint8_t c : *frame->palette_identity) require(c <= 3);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const auto profile = formats::kSprProfiles[data[0] % formats::kSprProfiles.size()];
  const base::Bytes bytes(data + 1, size - 1);
  presentation::PaletteGroups groups = presentation::new_palette_groups();
  // The sprite's own palette in group 1 when it has one, so that the checked decoders get past the
  // group lookup.
  (void)presentation::register_scene_sprite_palette(groups[0], bytes, 0);
  presentation::PresentationPalette palette =
      presentation::build_presentation_colour_table(std::move(groups));
  palette.registrations.push_back({kFuzzSprite, 1});
  if (formats::spr_profile_is_packed(profile)) {
    check_frames(presentation::packed_palette_frames(bytes, profile, kFuzzBudget, kFuzzBudget / 4, palette,
                                                     kFuzzSprite),
                 true);
  } else {
    check_frames(presentation::ordinary_theme_frames(bytes, profile, nullptr, kFuzzSprite, kFuzzBudget),
                 false);
    check_frames(presentation::ordinary_palette_frames(bytes, profile, kFuzzBudget, kFuzzBudget / 4, palette,
                                                       kFuzzSprite),
                 true);
  }
  return 0;
}

std::vector<std::vector<std::uint8_t>> zk_fuzz_seeds() {
  using namespace zk::testkit;
  std::vector<std::vector<std::uint8_t>> seeds;
  const std::vector<SprFrameImage> frames = {sample_spr_frame(6, 3, 5, 1), sample_spr_frame(4, 2, 7, 2)};
  for (const auto profile : formats::kSprProfiles) {
    const SprSpec spec = formats::spr_profile_is_packed(profile)
                             ? packed_spr_spec(profile, 6, 3, 0, frames, 1)
                             : theme_spr_spec(profile, 6, 3, 2, frames);
    std::vector<std::uint8_t> seed = {formats::spr_profile_number(profile)};
    const auto record = write_spr(spec);
    seed.insert(seed.end(), record.begin(), record.end());
    seeds.push_back(seed);
    seed.resize(seed.size() - 2);
    seeds.push_back(seed);
  }
  return seeds;
}
