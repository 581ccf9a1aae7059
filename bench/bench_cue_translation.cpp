// The translation of a tick's committed cues at full sidecars: 8,192 raw actor, entity and common
// markers each, checked against the sources of a full roster, in one pass.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "zk/runtime/cue_translation.h"

namespace bench_cue_translation {
namespace {

using zk::engine::CommonCueRecord;
using zk::engine::EntityEffect;
using zk::engine::JournalIndexEntry;

// Times the translation of one tick's cues over input that is built once, before the timed loop,
// and only read afterwards. FullTick fills the source registry and one set of markers and sidecar
// records per number n, and its view hands those vectors to the translation in each iteration.
// FixedSounds answers sound lookups with the cue's own sound number, so no real sound table takes
// part in the cost.
class FixedSounds final : public zk::runtime::CueSoundRegistry {
 public:
  [[nodiscard]] std::expected<std::uint64_t, zk::base::TextError> resolve_sound_source(
      const zk::runtime::CommonCue& cue) const override {
    return cue.sound;
  }
};

struct FullTick {
  FullTick() {
    auto registry = std::make_shared<zk::runtime::CueSourceRegistry>();
    // The same slot and 0x1000-based value go into both lists; registered entries also carry a
    // group number, eight slots to a group: slots 0 to 7 give 1, slots 40 to 47 give 6.
    for (std::uint64_t slot = 0; slot < 48; ++slot) {
      registry->admitted.push_back({slot, 0x1000 + slot, 0, 0});
      registry->registered.push_back({slot, 0x1000 + slot, 0, 1 + slot / 8});
    }
    for (std::uint64_t principal = 48; principal < 560; ++principal) {
      registry->registered.push_back({principal, 0x2000 + principal, 1, 0});
    }
    sources = registry;
    for (std::uint32_t n = 0; n < zk::runtime::kCueSidecarLimit; ++n) {
      const std::uint64_t slot = n % 48;
      // Wraps over the 512 principals registered above, so an entity marker always names a
      // registered source: n = 600 gives slot 24 and entity 136.
      const std::uint64_t entity = 48 + n % 512;
      std::array<std::uint8_t, 20> raw{};
      // The low 16 bits of n, low byte first, match the n & 0xFFFF in this record's marker: 0x1234
      // is stored as 0x34, 0x12.
      raw[0] = static_cast<std::uint8_t>(n);
      raw[1] = static_cast<std::uint8_t>(n >> 8);
      raw_actor.push_back(raw);
      entity_effects.push_back(EntityEffect{entity, n, slot, {}});
      common.push_back(CommonCueRecord{});
      requests.push_back(JournalIndexEntry{slot, zk::runtime::kPlainCueKind, {n, 0, 0}});
      markers.push_back(JournalIndexEntry{slot, zk::runtime::kRawActorMarker, {1, n & 0xFFFF, n}});
      markers.push_back(JournalIndexEntry{entity, zk::runtime::kEntityMarker, {n, n, 0}});
      markers.push_back(
          JournalIndexEntry{zk::engine::kCommonCueEntity, zk::runtime::kCommonMarker, {n, 0, 0}});
    }
  }
  [[nodiscard]] zk::runtime::CommittedCues view() const {
    return zk::runtime::CommittedCues{requests, markers, raw_actor, entity_effects, common};
  }

  std::shared_ptr<const zk::runtime::CueSourceRegistry> sources;
  std::vector<JournalIndexEntry> requests;
  std::vector<JournalIndexEntry> markers;
  std::vector<std::array<std::uint8_t, 20>> raw_actor;
  std::vector<EntityEffect> entity_effects;
  std::vector<CommonCueRecord> common;
};

void BM_TranslateFullSidecars(benchmark::State& state) {
  const FullTick tick;
  const FixedSounds sounds;
  for (auto _ : state) {
    auto record = zk::runtime::translate_committed_cues(tick.view(), tick.sources, sounds, {}, 1, {});
    if (!record) state.SkipWithError(record.error().message().c_str());
    benchmark::DoNotOptimize(record);
  }
  // Each n adds three markers and one request, so 8,192 numbers count as 32,768 items per
  // iteration.
  state.SetItemsProcessed(state.iterations() *
                          static_cast<std::int64_t>(tick.markers.size() + tick.requests.size()));
}
BENCHMARK(BM_TranslateFullSidecars)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace bench_cue_translation
