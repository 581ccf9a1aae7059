// One frame of the in-match menu with its original-style window open over a series of six teams: the
// menu's frame over a running match (the runtime's shared defaults), the window's main page with the
// six tally rows and the three actions, laid out in the program's font layout. The goal is at most
// 0.5 ms per frame.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "zk/match_menu/match_menu_frame.h"
#include "zk/match_normal/match_menu_record.h"
#include "zk/runtime/match_runtime.h"
#include "zk/ui/text_layout.h"
#include "zk/ui/ui.h"
#include "zk/ui_testkit/harness.h"

namespace bench_match_menu {
namespace {

using namespace zk;

constexpr std::uint64_t kMatch = 3;
constexpr std::uint64_t kTeams = 6;

// A running match whose runtime keeps the shared defaults and a series of six teams.
class BenchHost final : public match_menu::MatchMenuHost {
 public:
  [[nodiscard]] runtime::MatchRuntime* match_runtime() override { return &runtime_; }
  [[nodiscard]] std::optional<std::uint64_t> current_match() const override { return kMatch; }
  [[nodiscard]] bool on_match_page() const override { return true; }
  [[nodiscard]] bool round_over() const override { return false; }
  [[nodiscard]] std::optional<std::vector<match_menu::MenuTally>> series_tally() const override {
    std::vector<match_menu::MenuTally> tally;
    for (std::uint64_t team = 1; team <= kTeams; ++team)
      tally.push_back({team, static_cast<std::int32_t>(team % 3)});
    return tally;
  }
  void set_status_line(std::string) override {}
  void leave_current_page() override {}
  void step_music_playlist() override {}

 private:
  runtime::MatchRuntime runtime_;
};

void BM_MatchMenuFrame(benchmark::State& state) {
  BenchHost host;
  std::vector<std::string> names;
  for (std::uint64_t team = 1; team <= kTeams; ++team) names.push_back("Team " + std::to_string(team));
  std::vector<match_menu::MenuTeam> teams;
  for (std::uint64_t team = 1; team <= kTeams; ++team) teams.push_back({names[team - 1], team});
  ui_testkit::UiHarness harness([&](ui::Ui& ui) { match_menu::modern_match_menu(host, ui, teams, false); },
                                ui::Vec2{1280.0F, 720.0F});
  ui::set_text_layout(harness.context(), std::make_shared<ui::FontTextLayout>());
  (void)harness.frame();
  harness.key(ui::Key::Escape);
  (void)harness.frame();
  if (match_normal::match_menu_state(harness.context(), kMatch).open == 0) {
    state.SkipWithError("the menu did not open");
    return;
  }
  for (auto _ : state) {
    const ui::FrameOutput& output = harness.frame();
    benchmark::DoNotOptimize(output.shapes.size());
    harness.adapter().updates.clear();
  }
}

}  // namespace

BENCHMARK(BM_MatchMenuFrame)->Unit(benchmark::kMicrosecond);

}  // namespace bench_match_menu
