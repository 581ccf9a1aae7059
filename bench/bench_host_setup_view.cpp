// Cost of a joiner's view of the host's Setup each frame, with a Setup of about 1 MiB (a full team
// pool, both schemes and a large game configuration): the refresh when nothing changed (goal: at
// most 20 µs), the refresh that takes a new Setup, the Options tab's 32 rows with their marks, and
// one headless frame of the view on each of its tabs, marks against an earlier Setup included, the
// Landscape tab with the Setup check's picture of the host's terrain (goal: at most 1 ms).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "zk/dialog_geometry/dialog_geometry.h"
#include "zk/joiner_view/host_setup_panels.h"
#include "zk/joiner_view/option_summary.h"
#include "zk/multiplayer/host_setup_view.h"
#include "zk/multiplayer/multiplayer_state.h"
#include "zk/network_host/host_lobby.h"
#include "zk/testkit/scheme_writer.h"
#include "zk/testkit/team_writer.h"
#include "zk/ui/texture.h"
#include "zk/ui/ui.h"
#include "zk/ui_testkit/harness.h"

namespace bench_host_setup_view {
namespace {

constexpr std::size_t kSetupBytes = 1 << 20;

zk::network_lobby::NetworkSetup large_setup(std::uint32_t seed) {
  zk::network_lobby::NetworkSetup setup;
  setup.seed = seed;
  setup.seed_present = true;
  setup.team_pool = zk::testkit::write_numbered_team_pool(100);
  setup.team_selection = {0, 1, 2, 3, 4, 5};
  setup.options_file = zk::testkit::write_default_option_scheme();
  setup.weapons_file = zk::testkit::write_playable_weapon_scheme();
  const std::size_t used = setup.team_pool->size() + setup.options_file->size() + setup.weapons_file->size();
  setup.game_configuration = std::vector<std::uint8_t>(kSetupBytes - used, 7);
  return setup;
}

struct Joiner {
  zk::multiplayer::MultiplayerState state = zk::multiplayer::new_multiplayer_state();
  Joiner() {
    state.game.lobby = zk::network_host::make_member_lobby(nullptr, "Joiner");
    state.game.online = zk::network_host::OnlineState::LobbyOpen;
    member().view = zk::net::LobbyView{};
  }
  zk::network_host::MemberLobby& member() {
    return std::get<zk::network_host::MemberLobby>(state.game.lobby);
  }
  void receive(const zk::network_lobby::NetworkSetup& setup, std::uint8_t digest) {
    member().setup = setup;
    member().setup_digest.bytes[0] = digest;
  }
};

void BM_RefreshUnchanged(benchmark::State& bench) {
  Joiner joiner;
  joiner.receive(large_setup(1), 1);
  zk::multiplayer::refresh_host_setup_view(joiner.state);
  for (auto _ : bench) {
    zk::multiplayer::refresh_host_setup_view(joiner.state);
    benchmark::DoNotOptimize(joiner.state.host_setup_view.shown_host_setup);
  }
}
BENCHMARK(BM_RefreshUnchanged)->Unit(benchmark::kMicrosecond);

void BM_RefreshNewSetup(benchmark::State& bench) {
  Joiner joiner;
  const zk::network_lobby::NetworkSetup first = large_setup(1);
  const zk::network_lobby::NetworkSetup second = large_setup(2);
  std::uint8_t digest = 0;
  for (auto _ : bench) {
    bench.PauseTiming();
    ++digest;
    joiner.receive((digest & 1) != 0 ? first : second, digest);
    bench.ResumeTiming();
    zk::multiplayer::refresh_host_setup_view(joiner.state);
    benchmark::DoNotOptimize(joiner.state.host_setup_view.shown_host_setup);
  }
}
BENCHMARK(BM_RefreshNewSetup)->Unit(benchmark::kMicrosecond);

void BM_OptionRows(benchmark::State& bench) {
  const std::vector<std::uint8_t> before = zk::testkit::write_default_option_scheme();
  std::vector<std::uint8_t> after = before;
  after[7 + 4] ^= 1;
  const zk::joiner_view::PreviousOptionScheme previous{zk::joiner_view::PreviousOptionScheme::Kind::Image,
                                                       zk::base::Bytes(before)};
  for (auto _ : bench) {
    zk::joiner_view::OptionSummaryRows rows{zk::joiner_view::option_summary_words(),
                                            zk::joiner_view::readable_option_image(zk::base::Bytes(after)),
                                            previous};
    std::size_t count = 0;
    while (const auto row = zk::joiner_view::next_option_summary_row(rows)) count += row->changed ? 1 : 0;
    benchmark::DoNotOptimize(count);
  }
}
BENCHMARK(BM_OptionRows)->Unit(benchmark::kMicrosecond);

void BM_ViewFrame(benchmark::State& bench) {
  Joiner joiner;
  joiner.member().view->teams_per_player = 2;
  joiner.receive(large_setup(1), 1);
  zk::multiplayer::refresh_host_setup_view(joiner.state);
  joiner.receive(large_setup(2), 2);
  zk::multiplayer::refresh_host_setup_view(joiner.state);
  joiner.state.joiner_lobby_tab = static_cast<std::uint8_t>(bench.range(0));
  // The Setup check passed with the largest picture of the host's terrain, which the Landscape tab
  // shows (its texture made in the first frame only).
  const zk::net::DigestRecord shown = joiner.state.host_setup_view.shown_setup_digest;
  joiner.state.received_terrain_preview = {
      shown,
      std::make_shared<const zk::ui::ColorImage>(zk::ui::color_image_new(
          {480, 240}, std::vector<zk::ui::Color32>(480 * 240, zk::ui::Color32::rgba(90, 120, 60, 255))))};
  zk::ui_testkit::UiHarness harness([&joiner](zk::ui::Ui& ui) {
    zk::multiplayer::refresh_host_setup_view(joiner.state);
    zk::joiner_view::follow_host_setup_view_store(joiner.state, nullptr);
    zk::joiner_view::HostSetupDesk desk{joiner.state};
    zk::dialog_geometry::DialogGeometry geometry;
    zk::joiner_view::HostSetupViewActions actions;
    benchmark::DoNotOptimize(zk::joiner_view::draw_host_setup_view(desk, ui, geometry, actions));
    zk::joiner_view::apply_host_setup_view_actions(joiner.state, actions);
  });
  for (auto _ : bench) benchmark::DoNotOptimize(harness.frame());
}
BENCHMARK(BM_ViewFrame)
    ->DenseRange(zk::joiner_view::kOptionsTab, zk::joiner_view::kNetworkTab)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace bench_host_setup_view
