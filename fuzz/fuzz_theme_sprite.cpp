// Theme sprites on arbitrary bytes: the ordinary reading under profiles 3 and 4 with its decode and
// frame views, and the plain reading with its frames, whose pixels must tile the pixel view exactly.
#include <cstdlib>
#include <vector>

#include "fuzz_seeds.h"
#include "zk/formats/theme_sprite.h"
#include "zk/testkit/spr_writer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zk::formats;
  const zk::base::Bytes input(data, size);
  // Maps stored index k to k + 1, so 0 to 79 become 1 to 80 and no stored index turns into 0. The
  // one table serves both profiles.
  std::vector<std::uint8_t> mapping(80);
  for (std::size_t k = 0; k < mapping.size(); ++k) mapping[k] = static_cast<std::uint8_t>(k + 1);
  // A refusal only moves on to the next profile. The plain reading below runs on the same bytes
  // whatever happens here.
  for (const SprProfile profile : {SprProfile::Theme80, SprProfile::Theme32}) {
    const auto sprite = parse_theme_spr(input, profile);
    if (!sprite) {
      require(!sprite.error().message().empty());
      continue;
    }
    const auto decoded = decode_ordinary_theme_sprite(*sprite, mapping);
    if (!decoded) {
      require(!decoded.error().message().empty());
      continue;
    }
    // The phases include both ends of the unsigned 16-bit range, and 40000 lies above the signed
    // 16-bit maximum of 32767.
    for (const std::int32_t phase : {0, 9999, 40000, 65535}) {
      // Every frame passed the parse, so only a sprite without frames has nothing to select.
      const auto view = spr_phase_frame_rect(*decoded, phase);
      if (decoded->metadata.frame_count == 0) {
        require(!view && view.error().kind == OrdinaryThemeSprError::Kind::Selection);
        continue;
      }
      require(view.has_value());
      require(inside(view->pixels, decoded->pixels));
    }
  }
  const auto plain = parse_plain_theme_spr(input);
  // Both readers get the same bytes. The first accepts extra bytes after the sprite and reports
  // them as trailing; the second must accept exactly when there are none, and must refuse whatever
  // the first refuses.
  const auto exact = read_plain_theme_spr(input);
  if (!plain) {
    require(!exact);
    require(!plain.error().message().empty());
    return 0;
  }
  require(exact.has_value() == plain->trailing.empty());
  const auto frames = plain_theme_frames(plain->sprite);
  require(frames.size() == plain->sprite.frame_count);
  // Lying inside the pixel view is not enough, since a frame that is too short would pass that
  // test. The summed sizes must also equal the size of the view.
  std::size_t total = 0;
  for (const auto& frame : frames) {
    require(inside(frame.pixels, plain->sprite.pixels));
    total += frame.pixels.size();
  }
  require(total == plain->sprite.pixels.size());
  return 0;
}

std::vector<std::vector<std::uint8_t>> zk_fuzz_seeds() {
  using namespace zk::formats;
  std::vector<std::vector<std::uint8_t>> seeds;
  std::vector<zk::testkit::SprFrameImage> frames;
  // Three frames that differ only in their last argument, shared by the first three seeds.
  for (std::uint32_t f = 0; f < 3; ++f) frames.push_back(zk::testkit::sample_spr_frame(9, 2, 32, f));
  seeds.push_back(zk::testkit::write_spr(zk::testkit::theme_spr_spec(SprProfile::Theme80, 12, 4, 0, frames)));
  seeds.push_back(zk::testkit::write_spr(zk::testkit::theme_spr_spec(SprProfile::Theme32, 12, 4, 2, frames)));
  seeds.push_back(zk::testkit::write_plain_theme_spr(5, 12, 4, 1, frames));
  // An empty frame list, for the case where there is nothing to select and the frame sizes add up
  // to 0.
  seeds.push_back(zk::testkit::write_plain_theme_spr(0, 4, 4, 0, {}));
  return seeds;
}
