// One UI frame of the original-style setup page with 100 pool teams and 100 team library teams
// (every other pool team has its library twin, so the statistics merge copies fifty records), the
// table sorted by Points, in the frame pass with layout, interaction, the paint list and the
// accessibility tree: the whole page, and its heaviest part, the available team table, alone.
// Goal: at most 2 ms per frame for the page.
#include <benchmark/benchmark.h>

#include <bit>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "zk/app/app_types.h"
#include "zk/data_source/data_source_state.h"
#include "zk/formats/team_record.h"
#include "zk/setup_list_layout/team_table.h"
#include "zk/setup_page/setup_page.h"
#include "zk/setup_roster/roster_actions.h"
#include "zk/setup_roster/setup_inputs.h"
#include "zk/ui/ui.h"
#include "zk/ui_testkit/harness.h"

namespace bench_setup_page {
namespace {

using namespace zk;

// Sizes both the pool and the library, so an index valid in one is valid in the other.
constexpr std::size_t kTeams = 100;

// Writes the value in little-endian order, whatever the machine's own order: 258 becomes the bytes
// 2, 1, 0, 0. The cast to unsigned keeps the bit pattern of a negative value. The caller must
// leave room for four bytes at the offset.
void put_i32(std::vector<std::uint8_t>& bytes, std::size_t offset, std::int32_t value) {
  const auto word = std::bit_cast<std::uint32_t>(value);
  for (std::size_t i = 0; i < 4; ++i) bytes[offset + i] = static_cast<std::uint8_t>(word >> (8 * i));
}

// Records named "Team N" with controller words 0 to 99 and a few statistics.
std::vector<std::uint8_t> bench_pool_bytes() {
  // Everything not written below stays zero, including the bytes that follow each name.
  std::vector<std::uint8_t> bytes(kTeams * formats::kTeamRecordBytes, 0);
  for (std::size_t t = 0; t < kTeams; ++t) {
    const std::size_t at = t * formats::kTeamRecordBytes;
    const std::string name = "Team " + std::to_string(t);
    // The name starts two bytes into the record. The longest, "Team 99", takes seven bytes, and
    // the zero fill ends it.
    for (std::size_t i = 0; i < name.size(); ++i) bytes[at + 2 + i] = static_cast<std::uint8_t>(name[i]);
    // Every third team gets 0 and the others their own index: 0, 1, 2, 0, 4, 5 and so on up to 98.
    put_i32(bytes, at + 384, static_cast<std::int32_t>(t % 3 == 0 ? 0 : t));
    put_i32(bytes, at + 404, static_cast<std::int32_t>(t % 5));
    // Multiplying by 7 scatters the values over 0 to 12, so they do not rise with the index: teams
    // 0 to 4 get 0, 7, 1, 8 and 2. With 100 teams many values repeat.
    put_i32(bytes, at + 408, static_cast<std::int32_t>(t * 7 % 13));
  }
  return bytes;
}

// Answers each request at once with success or an empty result and keeps no state, so the measured
// frames contain no team editing or data operation.
class IdleServices final : public setup_roster::SetupTeamServices {
 public:
  [[nodiscard]] std::expected<void, std::string> apply_team_slots(const setup_roster::TeamSlots&) override {
    return {};
  }
  [[nodiscard]] std::optional<std::string> edit_setup_team(setup_roster::EditorMode, std::uint64_t) override {
    return std::nullopt;
  }
  [[nodiscard]] bool data_operation_busy() const override { return false; }
  [[nodiscard]] std::string data_operation_status() const override { return {}; }
  [[nodiscard]] bool on_setup_page() const override { return true; }
};

// One object fills three service roles of the page. The cue and sound requests do nothing, the
// terrain actions are refused, and the clock stands at 1, so no frame differs from another because
// of a service.
class QuietPage final : public setup_roster::SetupCueQueue,
                        public setup_selectors::TerrainBoxServices,
                        public setup_page::SetupMatchServices {
 public:
  void queue_control_cue(std::uint32_t) override {}
  [[nodiscard]] bool can_regenerate_selected_landscape() override { return false; }
  [[nodiscard]] std::expected<std::uint32_t, std::string> frontend_clock_seconds() override { return 1; }
  [[nodiscard]] std::optional<std::string> regenerate_selected_landscape(std::uint32_t) override {
    return std::nullopt;
  }
  [[nodiscard]] bool open_terrain_editor() override { return false; }
  void request_frontend_sound(std::uint8_t) override {}
  [[nodiscard]] std::optional<std::string> begin_hotseat_match() override { return std::nullopt; }
  [[nodiscard]] std::optional<std::string> open_missions_for_team(
      const std::array<std::uint8_t, formats::kTeamRecordBytes>&) override {
    return std::nullopt;
  }
};

// Even entries copy the pool team of the same index, and odd entries become teams that the pool
// lacks. The bytes must hold kTeams full records, as bench_pool_bytes makes them.
std::vector<setup_list_layout::LibraryTeam> bench_library(const std::vector<std::uint8_t>& bytes) {
  std::vector<setup_list_layout::LibraryTeam> library(kTeams);
  for (std::size_t t = 0; t < kTeams; ++t) {
    library[t].identity = t + 1;
    // An odd entry takes the next pool record, and the remainder wraps the last one: entry 1
    // copies record 2, entry 99 copies record 0. Entries 1 and 2 therefore start from the same
    // record.
    const std::size_t source = t % 2 == 0 ? t : (t + 1) % kTeams;
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(source * formats::kTeamRecordBytes),
                formats::kTeamRecordBytes, library[t].record.begin());
    // Offset 2 holds the first letter of the name, so the copy of "Team 2" in entry 1 becomes
    // "Xeam 2" and no longer shares a name with a pool team.
    if (t % 2 == 1) library[t].record[2] = 'X';  // a library team of its own
    // The pool's value here is at most 12 and so fits the low byte. Replacing that byte alone
    // makes the whole word equal t, and a twin's statistics differ from those of its pool team for
    // most indexes.
    library[t].record[408] = static_cast<std::uint8_t>(t);
  }
  return library;
}

// The writer's pool with the teams in slots 0, 3 and 6 selected, and the library of every pool team.
struct BenchTeams {
  // Members are initialized in the order they are declared, and both the pool and the library read
  // these bytes, so this member must stay first.
  std::vector<std::uint8_t> bytes = bench_pool_bytes();
  formats::TeamPool pool = *formats::retain_team_pool(bytes);
  std::vector<setup_list_layout::LibraryTeam> library = bench_library(bytes);
  setup_roster::SetupTeamsState teams;

  BenchTeams() {
    // A pointer into this same object: it is valid only while this BenchTeams lives at its
    // address.
    teams.team_pool = &pool;
    teams.team_slots = {0, 3, 6, -1, -1, -1};
  }
  // A copy would still point at the pool of the object it came from, so copying is forbidden.
  BenchTeams(const BenchTeams&) = delete;
  BenchTeams& operator=(const BenchTeams&) = delete;
};

// All page state lives in locals outside the frame callback, which captures them by reference.
// They keep their values from one frame to the next and must be declared before the harness, so
// that they outlive it.
void BM_SetupPage(benchmark::State& state) {
  BenchTeams roster;
  // The first three entries match the three selected slots, and the draft below gets three teams
  // as well. Keep the three in step when changing the selection.
  roster.teams.tumbets_per_team = {4, 4, 4, 0, 0, 0};
  app::SetupDraft draft;
  for (std::uint64_t t = 1; t <= 3; ++t) draft.teams.push_back({t, app::TeamId{t}});
  std::uint8_t victories = 3;
  std::string status_line;
  std::uint8_t focus_start = 0;
  std::uint8_t marker = setup_list_layout::kNoFocusMarker;
  data_source::DataSourceState data;
  setup_selectors::SetupSchemeFields schemes;
  schemes.supplied.options = {"Options/Classic.opt", "Options/Blitz.opt"};
  schemes.supplied.weapons = {"Weapons/Classic.wep", "Weapons/Mayhem.wep"};
  // Holds addresses of the draft, the scheme fields and the data state, and its callbacks capture
  // the last two by reference, so all of them are declared above it.
  setup_selectors::SchemeSelectorDesktop scheme_desktop{
      .draft = &draft,
      .schemes = &schemes,
      .await_scheme_file =
          [&schemes](setup_selectors::SchemeKind kind, std::string path) {
            setup_selectors::await_scheme_file(schemes, kind, std::move(path));
          },
      .data = &data,
      .slot = &data.slot,
      .await_scheme_load =
          [&data](data_source::PageRef owner) { data_source::await_scheme_load(data, owner); }};
  std::uint8_t focus_terrain = 0;
  bool regeneration_started = false;
  setup_selectors::TerrainBoxFields terrain;
  terrain.focus_terrain_request = &focus_terrain;
  terrain.regeneration_started = &regeneration_started;
  IdleServices services;
  QuietPage quiet;
  // The same object is passed three times, once for each interface that QuietPage implements.
  setup_page::SetupPageServices page_services{services, quiet, quiet, quiet};
  const setup_roster::SetupPageLook look;
  std::optional<std::string> hint;
  setup_roster::SetupPageLayout layout;
  layout.origin = {182.0F, 84.0F};
  layout.geometry.origin = {185.0F, 109.0F};
  ui_testkit::UiHarness harness(
      [&](ui::Ui& ui) {
        // The layout is reused by every frame, so the tab stops of the frame before are dropped
        // first and the list cannot grow over the run.
        layout.geometry.tab_stops.clear();
        hint.reset();
        // Rebuilt in each frame as a view of the outer state, so a change made by one frame, such
        // as a new status line, is seen by the next.
        setup_page::SetupPageDesktop desktop{.teams = roster.teams,
                                             .draft_teams = draft.teams.size(),
                                             .victory_target = victories,
                                             .match_engine_installed = true,
                                             .status_line = status_line,
                                             .show_status_line =
                                                 [&status_line](std::string sentence) {
                                                   status_line = std::move(sentence);
                                                 },
                                             .focus_start_request = focus_start,
                                             .team_table_focus_marker = marker,
                                             .library = {roster.library, std::nullopt},
                                             .schemes = scheme_desktop,
                                             .terrain = terrain};
        (void)setup_page::setup_page(layout, desktop, page_services, look, hint, true, ui);
      },
      {1000.0F, 600.0F});
  (void)harness.frame();
  // The click needs the nodes of a finished frame, so one untimed frame runs first. Without the
  // heading the table would not be in the intended order, and the benchmark stops instead of
  // timing another workload.
  if (!harness.click_node(ui::Role::Button, "Sort available teams by Points")) {
    state.SkipWithError("the Points heading is missing");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(harness.frame());
}
BENCHMARK(BM_SetupPage)->Unit(benchmark::kMicrosecond);

// Builds the same teams, library, origin and window size as the page benchmark but calls only the
// table, so its time can be set against that of the whole page.
void BM_SetupPageTeamTable(benchmark::State& state) {
  BenchTeams roster;
  IdleServices services;
  const setup_roster::SetupPageLook look;
  std::uint8_t marker = setup_list_layout::kNoFocusMarker;
  std::optional<std::string> hint;
  setup_roster::SetupPageLayout layout;
  layout.origin = {182.0F, 84.0F};
  bool clicked = false;
  ui_testkit::UiHarness harness(
      [&](ui::Ui& ui) {
        layout.geometry.tab_stops.clear();
        setup_list_layout::available_team_table(
            ui, layout,
            setup_list_layout::TeamTableArgs{.state = roster.teams,
                                             .services = services,
                                             .look = look,
                                             .library = {roster.library, std::nullopt},
                                             .team_table_focus_marker = marker,
                                             .frontend_modal_open = false,
                                             .page_hint = hint});
      },
      {1000.0F, 600.0F});
  (void)harness.frame();
  if (!clicked) clicked = harness.click_node(ui::Role::Button, "Sort available teams by Points");
  // The first frame and the sort click are already done, so the loop times repeated frames of a
  // page at rest.
  for (auto _ : state) benchmark::DoNotOptimize(harness.frame());
}
BENCHMARK(BM_SetupPageTeamTable)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace bench_setup_page
