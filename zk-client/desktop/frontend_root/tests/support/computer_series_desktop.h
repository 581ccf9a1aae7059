// The program's desktop of the walks and pictures of a first-to-two series of the human "Blue Moons"
// against the Hard computer team "Gold Stars": a game folder of the fixture's match data with every
// weapon stocked and the quick-ending option scheme, a user folder with the two teams' saved
// library, the root frame installed as the program installs it, the local match flow on a fake
// 60 Hz clock with the fixed seed clock, two victories required and one tumbet a team. It plays a
// round as the walks play it (the human's first turn by the keys, the computer on its own) and
// reads what the front ends show of the series: the retained round reports, the library's credits,
// the classic setup's team table and the colours of the running match.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "rope_and_drill_turn.h"
#include "zk/base/bytes.h"
#include "zk/testkit/game_folder.h"
#include "zk/ui/input.h"

namespace zk::app {
struct RoundSeries;
struct RetainedRound;
}  // namespace zk::app

namespace zk::hotseat {
class LocalMatchFlow;
namespace test {
class FakeClock;
}  // namespace test
}  // namespace zk::hotseat

namespace zk::menu {
enum class MenuScreen : std::uint8_t;
}  // namespace zk::menu

namespace zk::ui {
struct AccessNode;
struct FrameOutput;
}  // namespace zk::ui

namespace zk::frontend_root::testing {

// The series' two teams, the human's first, as the library numbers them.
inline constexpr std::array<std::string_view, 2> kSeriesTeamNames{"Blue Moons", "Gold Stars"};

// The competition statistics a team record credits.
struct CreditedStatistics {
  std::int32_t played, won, lost, kills, killed, difference, points;
  friend bool operator==(const CreditedStatistics&, const CreditedStatistics&) = default;
};
[[nodiscard]] CreditedStatistics credited_statistics_of(base::Bytes record);

class ComputerSeriesDesktop {
 public:
  // Makes the harness a (re)started desktop is drawn through; `after_frame` sees every frame's
  // output (the picture tests upload its textures).
  using HarnessMaker = std::function<std::unique_ptr<ui_testkit::UiHarness>()>;
  using FrameHook = std::function<void(const ui::FrameOutput&)>;
  struct Options {
    HarnessMaker make_harness;
    FrameHook after_frame;
    // The menu stands still (no live backdrop, reduced motion), as the pictures want it.
    bool still_menu = false;
  };
  explicit ComputerSeriesDesktop(Options options);
  ~ComputerSeriesDesktop();
  ComputerSeriesDesktop(const ComputerSeriesDesktop&) = delete;
  ComputerSeriesDesktop& operator=(const ComputerSeriesDesktop&) = delete;

  // The program (re)started over the same folders, its workers done.
  void start();
  const ui::FrameOutput& frame();
  void frames(int count);
  // Frames until the desktop's data and team storage workers are done, bounded by 30 seconds.
  void until_jobs_done();
  void key(ui::Key k);
  void click(const ui::AccessNode* target, std::string_view what);
  void click_key(std::string_view key);
  // The modern hub's card from the title, which opens `screen`.
  void open_card(std::string_view card, menu::MenuScreen screen);
  // The modern Play screen's "Add team" picker, down to the team by the keys.
  void add_modern(std::string_view name);
  // The schemes the user would pick, straight into the setup.
  void use_schemes();
  // Frames until the prepared match runs, bounded by 60 seconds.
  void until_match();
  // Frames until the series' first match runs, which is to credit the series in the library.
  void until_first_match();
  // The round played to its end: the human's first turn by the keys, the computer on its own.
  void play_round();

  [[nodiscard]] menu::MenuScreen top() const;
  [[nodiscard]] const app::RoundSeries* series() const;
  // The colour of every team in the running match: its team number less one.
  [[nodiscard]] std::map<std::string, int> match_colours() const;
  [[nodiscard]] std::vector<std::uint8_t> library_bytes() const;
  // The value of the classic setup team table's cell of `team` in `column`, "<none>" without one.
  [[nodiscard]] std::string classic_cell(std::string_view team, std::string_view column) const;
  // The accessible name of the widget of `key`, "<none>" without one.
  [[nodiscard]] std::string name_of(std::string_view key) const;

  [[nodiscard]] shell::DesktopState& desktop() { return *desktop_; }
  [[nodiscard]] hotseat::LocalMatchFlow& flow() { return *flow_; }
  [[nodiscard]] ui_testkit::UiHarness& harness() { return *harness_; }
  [[nodiscard]] const ui_testkit::UiHarness& harness() const { return *harness_; }
  [[nodiscard]] const RopeAndDrillTurn& turn() const { return turn_; }

 private:
  Options options_;
  testkit::GameFolder game_;
  testkit::GameFolder user_;
  std::unique_ptr<hotseat::test::FakeClock> clock_;
  std::unique_ptr<ui_testkit::UiHarness> harness_;
  std::unique_ptr<shell::DesktopState> desktop_;
  std::shared_ptr<hotseat::LocalMatchFlow> flow_;
  RopeAndDrillTurn turn_;
};

// The checks of a round the computer won with its shot after the human's rope and Drill: the human's
// row counts the rope contact, the tool actions and uses; the computer's the kill, the shots (the
// killing one no miss), the best kill and best damage.
void expect_rope_drill_and_killing_shot_counted(const app::RetainedRound& round);

// After the series: the library holds the computer's win and the human's loss; the saved records of
// the two teams, in library order.
[[nodiscard]] std::vector<CreditedStatistics> expect_series_credited(base::Bytes library);

// The classic setup's team table of `desktop` shows `want` for each team.
void expect_classic_table_shows(const ComputerSeriesDesktop& desktop,
                                const std::vector<CreditedStatistics>& want);
// The modern Teams → Statistics rows of `desktop` show `want` for each team.
void expect_modern_statistics_show(const ComputerSeriesDesktop& desktop,
                                   const std::vector<CreditedStatistics>& want);

}  // namespace zk::frontend_root::testing
