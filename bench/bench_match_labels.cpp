// Classic labels for 48 tumbets (six teams of eight) in one frame at 1280 x 800, each name and health
// drawn in its team's palette font on its badge, in readable fonts made by our own font writer. The
// frame runs the whole UI pass (input, painting, the paint list and the accessibility tree). Goal: at
// most 0.5 ms per frame, and no texture upload after the first frame; the counter "uploads" counts
// the texture changes of the measured frames and must stay 0.
#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "zk/formats/palette_font.h"
#include "zk/formats/palette_registry.h"
#include "zk/match_ui/classic_labels.h"
#include "zk/testkit/font_writer.h"
#include "zk/ui/context.h"
#include "zk/ui/ui.h"
#include "zk/ui_testkit/harness.h"

namespace bench_match_labels {
namespace {

using namespace zk;

std::shared_ptr<const formats::FontStyle> bench_font(std::uint8_t red) {
  const std::vector<std::uint8_t> bytes =
      testkit::write_font(testkit::legible_font_spec({red, 240, 240, 24, 24, 40}));
  auto registry = formats::palette_registry_with_range(1, 255);
  if (!registry) return nullptr;
  auto loaded = formats::team_font_style(bytes, *registry);
  return loaded ? loaded->style : nullptr;
}

std::vector<std::uint8_t> text_bytes(const std::string& text) {
  return {text.begin(), text.end()};
}

void BM_MatchLabels(benchmark::State& state) {
  std::array<std::shared_ptr<const formats::FontStyle>, match_ui::kLabelTeamFonts> fonts{};
  std::vector<match_ui::LabelTeamRecord> teams;
  match_ui::ClassicLabelResources resources;
  for (std::uint8_t t = 1; t <= match_ui::kLabelTeams; ++t) {
    fonts[t - 1u] = bench_font(static_cast<std::uint8_t>(100 + 20 * t));
    match_ui::LabelTeamRecord record;
    record.team_number = t;
    record.name = text_bytes("TEAM " + std::to_string(t));
    for (std::size_t m = 0; m < match_ui::kLabelMembers; ++m)
      record.members[m] = text_bytes("TUMBET " + std::to_string(t) + std::to_string(m + 1));
    teams.push_back(std::move(record));
    resources.fonts[t - 1u] = match_ui::LabelTeamFont{
        {formats::FontColourUse{40, formats::FontColour{static_cast<std::uint8_t>(100 + 20 * t), 240, 240}}},
        fonts[t - 1u].get(),
        "data\\fnt\\team.fnt"};
  }
  resources.teams = teams;
  resources.computer[5] = true;
  ui_testkit::UiHarness harness(
      [&](ui::Ui& root) {
        std::size_t index = 0;
        for (std::uint8_t t = 1; t <= match_ui::kLabelTeams; ++t) {
          for (std::uint8_t m = 1; m <= match_ui::kLabelMembers; ++m) {
            const float x = 60.0F + 190.0F * static_cast<float>(t - 1u);
            const float y = 80.0F + 85.0F * static_cast<float>(m - 1u);
            match_ui::draw_classic_label(root, root.painter(), resources,
                                         match_ui::LabelActor{t, m, 100 - 7 * m}, index++,
                                         ui::Rect{{x, y}, {x + 20.0F, y + 20.0F}});
          }
        }
      },
      {1280.0F, 800.0F});
  (void)harness.frame();
  std::size_t uploads = 0;
  for (auto _ : state) {
    const ui::FrameOutput& output = harness.frame();
    uploads += output.texture_changes.changes.size();
    benchmark::DoNotOptimize(output.shapes.size());
  }
  state.counters["uploads"] = static_cast<double>(uploads);
  if (uploads != 0) state.SkipWithError("textures were uploaded after the first frame");
}
BENCHMARK(BM_MatchLabels)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace bench_match_labels
