// The data jobs' costs on the UI thread and on the worker: the per-frame data step while a job runs
// with a setup fingerprint attached (the setup's digest computed each frame, as the front end does),
// goal at most 20 us; and the startup search over 16 candidate folders made by our own writers, the
// first fifteen rejected after indexing and the last one found, goal at most 300 ms on the worker.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <future>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "zk/base/sha256.h"
#include "zk/data_detection/startup_search.h"
#include "zk/data_source/data_job.h"
#include "zk/data_source/startup_search_results.h"
#include "zk/testkit/game_folder.h"
#include "zk/testkit/scheme_writer.h"
#include "zk/testkit/spr_writer.h"

namespace bench_data_jobs {
namespace {

// The size of the setup record whose digest is the fingerprint.
constexpr std::size_t kSetupBytes = 4096;
constexpr int kCandidates = 16;

void BM_PollWithFingerprint(benchmark::State& state) {
  zk::data_source::DataSourceState data;
  auto gate = std::make_shared<std::promise<void>>();
  std::shared_future<void> opened = gate->get_future().share();
  if (!zk::data_source::data_inspection_job_start(
          data.slot, [opened](const zk::data_source::DataJobContext&) {
            opened.wait();
            return zk::data_source::DataJobMessage{zk::data_source::ResourceRead{"x", 1}};
          })) {
    state.SkipWithError("the job did not start");
    return;
  }
  const std::vector<std::uint8_t> setup(kSetupBytes, 0x5A);
  zk::data_source::attach_setup_fingerprint(data.slot, zk::base::sha256(setup));
  for (auto _ : state) {
    const std::optional<std::array<std::uint8_t, 32>> fingerprint = zk::base::sha256(setup);
    zk::data_source::poll_data_jobs(data, {}, fingerprint);
    benchmark::DoNotOptimize(data.slot.cancel_requested);
  }
  gate->set_value();
  while (!data.slot.empty()) zk::data_source::poll_data_jobs(data, {}, std::nullopt);
}
BENCHMARK(BM_PollWithFingerprint);

// Sixteen game folders; all but the last lack the landscape.
const zk::testkit::GameFolder& candidates() {
  static const zk::testkit::GameFolder* folder = [] {
    auto* made = new zk::testkit::GameFolder();
    zk::testkit::MatchDataFixture fixture = zk::testkit::match_data_fixture();
    fixture.sprites.set("data\\spr\\wwalk.spr", zk::testkit::write_flat_walk_spr());
    const std::vector<std::uint8_t> archive = fixture.sprites.build();
    const std::vector<std::uint8_t> weapons = zk::testkit::write_playable_weapon_scheme();
    for (int i = 0; i < kCandidates; ++i) {
      const std::string root = fmt::format("candidate{:02}/", i);
      made->add_file(root + "Data/Gfx/Gfx.dir", archive);
      made->add_file(root + "Weapons/Tumbets.wep", weapons);
      if (i == kCandidates - 1) made->add_file(root + "Data/land.dat", fixture.landscape);
    }
    std::atexit([] { delete folder; });
    return made;
  }();
  return *folder;
}

void BM_StartupSearchOverSixteenCandidates(benchmark::State& state) {
  std::vector<std::string> list;
  for (int i = 0; i < kCandidates; ++i) list.push_back(candidates().path(fmt::format("candidate{:02}", i)));
  const std::atomic<bool> cancel{false};
  for (auto _ : state) {
    auto outcome = zk::data_detection::search_startup_data_folder(
        list, cancel, zk::data_detection::StartupSceneRequest{},
        zk::data_detection::walk_frame_scene_services());
    if (!std::holds_alternative<zk::data_detection::StartupSearchFound>(outcome)) {
      state.SkipWithError("the last candidate was not found");
      return;
    }
    benchmark::DoNotOptimize(outcome);
  }
}
BENCHMARK(BM_StartupSearchOverSixteenCandidates)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace bench_data_jobs
