// LND containers on arbitrary bytes: a parsed container's images, records and texts lie inside its
// declared length, and every refusal has its sentence.
#include <cstdlib>
#include <vector>

#include "fuzz_seeds.h"
#include "zk/formats/lnd.h"
#include "zk/testkit/img_writer.h"
#include "zk/testkit/lnd_writer.h"

// Runs two readers over the same bytes and holds them to each other: what the first refuses the
// exact one must refuse too, and an accepted container must have sizes, counts and views that
// agree. The seeds come from the test writer, so mutation starts from inputs that have the
// container's structure.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zk::formats;
  const zk::base::Bytes input(data, size);
  const auto parsed = parse_lnd_landscape(input);
  const auto exact = read_lnd_exact(input);
  if (!parsed) {
    require(!exact);
    require(!parsed.error().message().empty());
    return 0;
  }
  const LndLandscape& landscape = parsed->landscape;
  require(landscape.bytes.size() == landscape.declared_length);
  require(landscape.width == kLndWidth && landscape.height == kLndHeight);
  require(landscape.records_a.size() == 8u * landscape.record_count_a && landscape.record_count_a <= 32);
  require(landscape.records_b.size() == 8u * landscape.record_count_b && landscape.record_count_b <= 32);
  require(inside(landscape.text0, landscape.bytes) && inside(landscape.text1, landscape.bytes));
  for (const ImgRecord& image : landscape.images) {
    require(inside(image.pixels, landscape.bytes) && inside(image.name, landscape.bytes));
    // Asking for the last row reaches the far end of the image. A height of 0 would wrap to a huge
    // row index here, not skip the check.
    require(img_row_bytes(image, image.height - 1u).has_value());
  }
  // Bytes after the container are the one thing on which the readers may differ.
  require(exact.has_value() == parsed->trailing.empty());
  return 0;
}

std::vector<std::vector<std::uint8_t>> zk_fuzz_seeds() {
  std::vector<std::vector<std::uint8_t>> seeds;
  seeds.push_back(zk::testkit::write_lnd(zk::testkit::small_lnd_spec()));
  auto empty = zk::testkit::small_lnd_spec();
  empty.records_a.clear();
  empty.text0.clear();
  empty.text1.clear();
  seeds.push_back(zk::testkit::write_lnd(empty));
  auto odd = zk::testkit::small_lnd_spec();
  odd.width = 640;
  odd.height = 480;
  seeds.push_back(zk::testkit::write_lnd(odd));
  return seeds;
}
