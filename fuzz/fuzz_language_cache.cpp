// The language cache decoder on arbitrary bytes: a decoded catalogue re-encodes to exactly the same
// bytes; readout units decode or give their sentence.
#include <cstdlib>
#include <vector>

#include "fuzz_seeds.h"
#include "zk/base/bytes.h"
#include "zk/formats/language_cache.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zk::formats;
  if (size >= 4) (void)decode_readout_unit(std::span<const std::uint8_t, 4>(data, 4));
  auto catalog = decode_frontend_language_cache(zk::base::Bytes(data, size));
  if (!catalog) return 0;
  auto encoded = encode_frontend_language_cache(*catalog);
  require(encoded.has_value());
  require(encoded->size() == size && std::equal(encoded->begin(), encoded->end(), data));
  return 0;
}

std::vector<std::vector<std::uint8_t>> zk_fuzz_seeds() {
  using zk::base::ByteWriter;
  zk::base::ByteWriter small;
  small.text("ZKLANG").u8(1).u8(0).u16_le(2057).u32_le(1).u32_le(1).u16_le(2057).u16_le(7).u32_le(2).text(
      "OK");
  zk::base::ByteWriter two;
  two.text("ZKLANG")
      .u8(1)
      .u8(0)
      .u16_le(9)
      .u32_le(2)
      .u32_le(2)
      .u16_le(9)
      .u16_le(1033)
      .u16_le(1)
      .u32_le(3)
      .text("abc")
      .u16_le(2)
      .u32_le(2)
      .text("\xC3\xA9");
  return {std::move(small).take(), std::move(two).take(), {'%', 0, 0, 0}};
}
