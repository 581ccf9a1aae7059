// Terrain build requests from arbitrary bytes, built as 160 × 58 thumbnails on the fixture theme:
// every request either builds or is refused with a message, and two builds of one request agree
// byte for byte.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_seeds.h"
#include "zk/assets/asset_error.h"
#include "zk/base/bytes.h"
#include "zk/terrain/outline.h"
#include "zk/terrain/terrain_pipeline.h"
#include "zk/testkit/theme_builder.h"

using namespace zk::terrain;

namespace {

// Four 32-bit numbers (16 bytes), three single bytes and a two-byte tag: 16 + 3 + 2 = 21.
constexpr std::size_t kFixedBytes = 21;
constexpr std::size_t kMaxNameBytes = 300;

// Joins the bytes lowest first, whatever the machine's byte order or the pointer's alignment: 40
// E2 01 00 gives 0x0001E240. Each byte is widened before its shift, so the top one cannot overflow
// a signed int.
std::uint32_t load_u32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// Archive and reader are built once and shared by all inputs. The lambda uses the archive without
// a capture because it is static, and it returns a copy, so a build cannot alter the fixture for
// the next one.
const ThemeArchiveReader& fixture_reader() {
  static const std::vector<std::uint8_t> archive = zk::testkit::fixture_theme_archive();
  static const ThemeArchiveReader reader =
      [](std::string_view path) -> std::expected<std::vector<std::uint8_t>, zk::assets::AssetError> {
    if (path == "Data/Level/Fixture/Level.dir") return archive;
    return std::unexpected(zk::assets::AssetError::missing(std::string(path)));
  };
  return reader;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < kFixedBytes) return 0;
  TerrainBuildRequest request;
  request.kind = kThumbnailBuildKind;
  request.shape_seed = load_u32(data);
  request.decoration_seed = load_u32(data + 4);
  request.top_border = load_u32(data + 8);
  request.precision_bits = load_u32(data + 12);
  request.roughness_short = data[16];
  request.roughness_long = data[17];
  request.object_amount = data[18];
  // The tag is read high byte first, unlike the numbers above: the seeds' bytes 0 and 1 give 1.
  request.request_tag = static_cast<std::uint64_t>(data[19]) << 8 | data[20];
  // The rest: theme name, a zero byte, water name (each cut to a bounded length).
  const char* names = reinterpret_cast<const char*>(data + kFixedBytes);
  const std::size_t names_size = size - kFixedBytes;
  const void* zero = std::memchr(names, 0, names_size);
  // Without a zero byte the whole rest is the theme name and the water name keeps its default.
  const std::size_t theme_size =
      zero ? static_cast<std::size_t>(static_cast<const char*>(zero) - names) : names_size;
  request.theme.assign(names, std::min(theme_size, kMaxNameBytes));
  if (zero) {
    // Uses the theme's full length, not the cut one. For a 400-byte theme the request keeps 300
    // bytes, yet the water name still starts at offset 401, just after the zero.
    const std::size_t rest = names_size - theme_size - 1;
    request.water.assign(names + theme_size + 1, std::min(rest, kMaxNameBytes));
  }

  const auto first = build_terrain(fixture_reader(), request);
  // The same request and reader again, so any difference from the first build comes from state
  // kept between calls or from unset memory.
  const auto second = build_terrain(fixture_reader(), request);
  require(first.has_value() == second.has_value());
  if (!first) {
    require(!first.error().message().empty() && first.error() == second.error());
    return 0;
  }
  require(first->identity == second->identity);
  // Compares the encoded bytes behind the pointers, as the two builds may hold separate buffers.
  require(*first->encoded == *second->encoded);
  require(first->resource.image && second->resource.image &&
          first->resource.image->rgba == second->resource.image->rgba);
  require(first->terrain->terrain_plane.width == 160 && first->terrain->terrain_plane.height == 58);
  // The input's precision is arbitrary, but the request kept in a finished build must carry the
  // fixed value.
  require(first->request.precision_bits == kTerrainPrecisionBits);
  return 0;
}

std::vector<std::vector<std::uint8_t>> zk_fuzz_seeds() {
  std::vector<std::vector<std::uint8_t>> seeds;
  const auto seed = [&](std::uint32_t shape, std::uint8_t rough_short, std::uint8_t rough_long,
                        std::string_view theme, std::string_view water) {
    zk::base::ByteWriter writer;
    // The order must mirror the reads in the target: shape, decoration, top border, precision,
    // both roughness bytes, object amount, then the two tag bytes.
    writer.u32_le(shape).u32_le(77).u32_le(0).u32_le(53).u8(rough_short).u8(rough_long).u8(40).u8(0).u8(1);
    writer.text(theme).u8(0).text(water);
    seeds.push_back(std::move(writer).take());
  };
  seed(0x0001E240, 50, 30, "Data/Level/Fixture", "Data/Water/Blue");
  seed(0x2283EC55, 100, 100, "Data/Level/Fixture", "Data/Water/Blue");
  seed(0, 0, 0, "Data/Level/Missing", "w");
  seed(0xFFFFFFFF, 101, 7, "Data/Level/Fixture", "Data/Water/Blue");
  seed(12345, 20, 80, "../outside", "Data/Water/Blue");
  return seeds;
}
