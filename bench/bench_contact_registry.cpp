// Cost of a contact query among 256 bodies: full validation and baseline pass, and the repeated
// query from a cached baseline that the computer players make.
#include <benchmark/benchmark.h>

#include <vector>

#include "zk/sim/contact_registry.h"

namespace bench_contact_registry {
namespace {

// bytes sits beside the registry because the footprint view points into its buffer.
struct Registry {
  std::vector<std::uint8_t> bytes;
  zk::sim::ContactRegistry r;
  Registry() {
    const zk::sim::PlaneLayout l = *zk::sim::monochrome_plane_layout(16, 16);
    bytes.assign(l.valid_len, 0xFF);
    const zk::sim::FootprintView f{
        zk::sim::BitPlane{bytes.data(), bytes.size(), 0, 0, 16, 16, l.stride, l.valid_len}, 16, 16, 0};
    // bodies and shapes are parallel, and categories holds indices into them, so all three must be
    // filled together. Each of the four lists gets 64 bodies, and bits 0 to 3 of the category mask
    // select them all. Body i = 60 lands at x = 2220 % 1900 = 320, y = 3180 % 680 = 460.
    for (std::uint32_t i = 0; i < 256; ++i) {
      const std::int32_t x = static_cast<std::int32_t>((i * 37) % 1900) << 16;
      const std::int32_t y = static_cast<std::int32_t>((i * 53) % 680) << 16;
      r.bodies.push_back(zk::sim::ContactBody{i * 2654435761u, x, y, true});
      r.shapes.push_back(zk::sim::ContactShape::at(f, -8, -8));
      r.categories[i % 4].push_back(i);
    }
    r.query_mask = zk::sim::BodyMask::of(f);
    r.category_mask = 0xF;
  }
};

void BM_FindBodyContacts(benchmark::State& state) {
  const Registry reg;
  std::int32_t q = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        zk::sim::find_body_contacts(reg.r, 960 << 16, 350 << 16, (960 + q) << 16, 352 << 16));
    // Cycles the second point through x = 960 to 967, so successive queries differ.
    q = (q + 1) & 7;
  }
}
BENCHMARK(BM_FindBodyContacts);

void BM_FindBodyContactsCached(benchmark::State& state) {
  const Registry reg;
  // Lives outside the loop so that the baseline outlasts one query; the first point never changes,
  // only the second does.
  zk::sim::BaselineCache cache;
  std::int32_t q = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        zk::sim::find_body_contacts(reg.r, 960 << 16, 350 << 16, (960 + q) << 16, 352 << 16, &cache));
    q = (q + 1) & 7;
  }
}
BENCHMARK(BM_FindBodyContactsCached);

}  // namespace
}  // namespace bench_contact_registry
