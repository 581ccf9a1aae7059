// The LND container writer for tests, fuzz seeds and benchmarks.
#include "zk/testkit/lnd_writer.h"

#include <algorithm>
#include <string_view>

#include "zk/base/bytes.h"
#include "zk/testkit/img_writer.h"

namespace zk::testkit {

// Writes an LND container and supplies a small and a full-size spec for it, with images from the
// IMG sample writers. The header is followed by two counted record lists, the images and two short
// texts, and the total length is patched in last. The container adds no count or length for the
// images, so their order matters.
std::vector<std::uint8_t> write_lnd(const LndSpec& spec) {
  zk::base::ByteWriter out;
  out.text("LND\x1A").u32_le(0).u32_le(spec.width).u32_le(spec.height).u32_le(spec.roof_word);
  out.u32_le(static_cast<std::uint32_t>(spec.records_a.size() / 8)).raw(spec.records_a);
  out.u32_le(static_cast<std::uint32_t>(spec.records_b.size() / 8)).raw(spec.records_b);
  for (const auto& image : spec.images) out.raw(image);
  for (const std::string* text : {&spec.text0, &spec.text1}) {
    // The length is a single byte, so a longer text is cut to 255 bytes and the count always
    // matches what follows.
    const std::size_t length = std::min<std::size_t>(text->size(), 255);
    out.u8(static_cast<std::uint8_t>(length)).text(std::string_view(*text).substr(0, length));
  }
  out.patch_u32_le(4, static_cast<std::uint32_t>(out.size()));
  return std::move(out).take();
}

LndSpec small_lnd_spec() {
  LndSpec spec;
  spec.roof_word = 1;
  // One record of two little-endian u32 values, 10 and 20.
  spec.records_a = {10, 0, 0, 0, 20, 0, 0, 0};
  spec.images = {write_sample_img8(4, 3, 5), write_sample_img1(9, 2), write_sample_img1(8, 1),
                 write_sample_img1(3, 3)};
  spec.text0 = "theme";
  spec.text1 = "water";
  return spec;
}

namespace {

LndSpec make_full_size_lnd_spec() {
  LndSpec spec;
  spec.roof_word = 0;
  // The first value runs from 100 to 1800, which stays below the image width of 1920.
  for (std::uint32_t i = 0; i < 18; ++i) {
    zk::base::ByteWriter position;
    position.u32_le(100 + i * 100).u32_le(300);
    spec.records_a.insert(spec.records_a.end(), position.bytes().begin(), position.bytes().end());
  }
  spec.images = {write_sample_img8(1920, 696, 200), write_sample_img1(1920, 696),
                 write_sample_img1(1920, 696), write_sample_img1(240, 87)};
  spec.text0 = "Forest";
  spec.text1 = "Blue";
  return spec;
}

}  // namespace

// Made once per process and copied: callers change their copy.
LndSpec full_size_lnd_spec() {
  static const LndSpec spec = make_full_size_lnd_spec();
  return spec;
}

}  // namespace zk::testkit
