// One-bit BMP files: refused cleanly or viewed within their own bytes.
#include "fuzz_seeds.h"
#include "zk/base/crash.h"
#include "zk/formats/legacy_terrain.h"
#include "zk/testkit/legacy_terrain_writer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto bmp = zk::formats::parse_mono_bmp(zk::base::Bytes(data, size));
  if (bmp) {
    // The cast comes before the multiplication, so the product is not cut short in a narrower
    // type.
    ZK_CHECK(bmp->pixels.size() == static_cast<std::size_t>(bmp->stride) * bmp->height,
             "BMP rows fill the view");
    // Together with the size check, equal ends place the whole view inside the input, with no
    // bytes left after the last row.
    ZK_CHECK(bmp->pixels.data() + bmp->pixels.size() == data + size, "BMP rows end the file");
  }
  return 0;
}

std::vector<std::vector<std::uint8_t>> zk_fuzz_seeds() {
  zk::testkit::MonoBmpSpec top_down;
  // 33 one-bit pixels need 5 bytes, padded to 8 because BMP rows are multiples of 4; a negative
  // height means top row first.
  top_down.width = 33;
  top_down.height = -3;
  top_down.pixels = {0xFF, 0x00, 0xAA};
  zk::testkit::MonoBmpSpec bottom_up;
  bottom_up.width = 64;
  bottom_up.height = 4;
  bottom_up.fill_image_size = false;
  return {zk::testkit::write_mono_bmp({}), zk::testkit::write_mono_bmp(top_down),
          zk::testkit::write_mono_bmp(bottom_up)};
}
