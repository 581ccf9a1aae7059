// The resource viewer's image preview on arbitrary IMG bytes: a record the reader accepts yields a
// summary and, when there is a picture, RGBA of its size with binary alpha; a refusal is a sentence.
// The first byte picks the kind of resource and the stream number.
#include <vector>

#include "fuzz_seeds.h"
#include "zk/formats/img.h"
#include "zk/preview/image_preview.h"
#include "zk/testkit/img_writer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zk;
  if (size == 0) return 0;
  const auto kind =
      (data[0] & 1u) != 0 ? preview::ImageResourceKind::LndStream : preview::ImageResourceKind::Img;
  auto record = formats::read_img_exact(base::Bytes(data + 1, size - 1));
  if (!record) return 0;
  auto out = preview::build_img_resource_preview(*record, data[0] >> 1, kind, data[0] >> 1);
  if (!out) {
    require(!out.error().message().empty());
    return 0;
  }
  require(!out->summary.empty());
  require(out->stream_count == std::uint64_t{data[0]} >> 1);
  if (out->image) {
    require(out->image->width == record->width && out->image->height == record->height);
    require(out->image->pixels.size() == std::size_t{4} * record->width * record->height);
    for (std::size_t i = 3; i < out->image->pixels.size(); i += 4)
      require(out->image->pixels[i] == 0 || out->image->pixels[i] == 255);
  }
  return 0;
}

std::vector<std::vector<std::uint8_t>> zk_fuzz_seeds() {
  using namespace zk::testkit;
  std::vector<std::vector<std::uint8_t>> seeds;
  for (const auto& image : {write_sample_img8(7, 5, 12), write_sample_img1(9, 4)}) {
    for (const std::uint8_t first : {std::uint8_t{0}, std::uint8_t{9}}) {
      std::vector<std::uint8_t> seed = {first};
      seed.insert(seed.end(), image.begin(), image.end());
      seeds.push_back(seed);
    }
  }
  return seeds;
}
