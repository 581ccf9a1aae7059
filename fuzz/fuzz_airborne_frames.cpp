// The scene preview's reading of the three airborne sprite files on arbitrary bytes, rendered by the
// match's own frame services: the input is cut into three files, the first two as long as the two
// 16-bit lengths it starts with say (cut to what is there); a result holds three bounded frames, and
// a refusal is one of the storage sentences or names the sprite it could not prepare.
#include <algorithm>
#include <string>
#include <vector>

#include "fuzz_seeds.h"
#include "zk/formats/spr.h"
#include "zk/frame_services/preview_frame_services.h"
#include "zk/presentation/atlas_palette.h"
#include "zk/scene_preview/airborne_step.h"
#include "zk/testkit/spr_writer.h"

namespace {

using namespace zk;

bool starts_with(const std::string& text, std::string_view prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  const base::Bytes rest(data + 4, size - 4);
  const std::size_t first = std::min<std::size_t>(rest.size(), data[0] | (data[1] << 8));
  const std::size_t second = first + std::min<std::size_t>(rest.size() - first, data[2] | (data[3] << 8));
  const scene_preview::AirborneSpriteFiles files = {
      rest.subspan(0, first), rest.subspan(first, second - first), rest.subspan(second)};
  const frame_services::PreviewFrameServices frames;
  auto decoded = scene_preview::decode_airborne_frames(files, frames);
  if (decoded) {
    for (const presentation::RenderedSpriteFrame& f : *decoded) {
      require(f.width >= 1 && f.width <= 4096 && f.height >= 1 && f.height <= 4096);
      require(f.rgba.size() == std::size_t{f.width} * f.height * 4);
    }
    return 0;
  }
  const std::string& text = decoded.error().message();
  require(starts_with(text, "Airborne resources and frames need ") ||
          starts_with(text, "Could not prepare sprite 0x"));
  return 0;
}

std::vector<std::vector<std::uint8_t>> zk_fuzz_seeds() {
  const std::vector<testkit::SprFrameImage> images = {{0, 0, 3, 2, std::vector<std::uint8_t>(6, 1)}};
  const auto sprite =
      testkit::write_spr(testkit::packed_spr_spec(formats::SprProfile::Packed80, 3, 2, 0, images, 1));
  const auto n = static_cast<std::uint8_t>(sprite.size());
  const auto high = static_cast<std::uint8_t>(sprite.size() >> 8);
  std::vector<std::uint8_t> three = {n, high, n, high};
  for (int i = 0; i < 3; ++i) three.insert(three.end(), sprite.begin(), sprite.end());
  std::vector<std::uint8_t> broken = three;
  broken[4 + sprite.size() + 4] ^= 0xFF;
  return {three, broken, {0, 0, 0, 0}};
}
