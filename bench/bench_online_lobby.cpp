// One UI frame of the online game lobby on a 1280 x 800 window, run as the native window runs it
// (the frame pass with the accessibility tree on): the lobby frame with its six panels, the game
// settings form, the landscape picture, the chat and the bottom bar, over a host's view of 12
// members, 6 team slots and 200 chat lines. The goal is at most 1 ms per frame.
#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "frame_runner.h"
#include "zk/menu/menu_focus.h"
#include "zk/menu/menu_prompts.h"
#include "zk/menu/menu_root.h"
#include "zk/menu_online/lobby_page_view.h"
#include "zk/menu_online/online_lobby_page.h"
#include "zk/menu_online/online_root_page.h"
#include "zk/menu_online_lobby/online_lobby_frame.h"
#include "zk/network_lobby/network_setup.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui/ui.h"

namespace bench_online_lobby {
namespace {

using namespace zk;

// Builds the view once, from fixed values and counters alone, so each run draws the same lobby;
// the app keeps the result and passes it to every frame.
[[nodiscard]] menu_online::LobbyPageView busy_lobby() {
  menu_online::LobbyPageView view;
  view.title = "Evening battle";
  view.is_host = true;
  view.own_member_id = 1;
  view.ready_allowed = true;
  // Ids start at 1 so that the first member matches own_member_id above, which makes the host's
  // own row one of the twelve. The flag is true for even ids, giving six rows of each kind.
  for (std::uint32_t id = 1; id <= 12; ++id)
    view.members.push_back(
        {fmt::format("Player number {}", id), id, id % 2 == 0, static_cast<std::uint8_t>(id)});
  // Slots 0 to 4 are member slots carrying ids 1 to 5, each the id of a member added above. The
  // last, "Team 6", is the open one, so both kinds of slot get drawn.
  for (std::uint32_t slot = 0; slot < 6; ++slot)
    view.slots.push_back({fmt::format("Team {}", slot + 1),
                          slot < 5 ? menu_online::kMemberSlot : menu_online::kOpenSlot, slot + 1});
  for (int line = 0; line < 200; ++line) {
    const std::string text =
        fmt::format("Player number {}: chat line {} of the evening", line % 12 + 1, line);
    view.chat_lines.push_back({text, text});
  }
  auto setup = std::make_shared<network_lobby::NetworkSetup>();
  setup->team_settings = {4, 4, 4, 4, 4, 4, 0, 0, 5};
  setup->landscape_path = "Data/Level/LAND.DAT";
  // The magic overwrites the first seven of the 131 zero bytes, without a terminator. Index 11 is
  // set after the copy and lies beyond it, so bytes 7 to 10 stay zero.
  std::vector<std::uint8_t> scheme(131, 0);
  const std::string_view magic = "OPTFILE";
  std::copy(magic.begin(), magic.end(), scheme.begin());
  scheme[11] = 45;
  setup->options_file = std::move(scheme);
  // The move leaves the local pointer null, so every write through it has to come before this
  // line.
  view.setup = std::move(setup);
  view.setup_digest = net::DigestRecord{{9}};
  view.room_settings = menu_online::LobbyRoomSettings{true, false, 2, 3};
  view.host_settings = menu_online::LobbyHostSettings{std::nullopt, "Evening battle", false, 6, 2, 3};
  view.teams_per_player = 2;
  view.invite_code = "PLUM-7Q4K";
  return view;
}

[[nodiscard]] std::shared_ptr<const ui::ColorImage> landscape() {
  ui::ColorImage image;
  image.size = {480, 174};
  // The pixel count has to equal width times height, here 480 * 174 = 83,520; change both places
  // together.
  image.pixels.assign(480 * 174, ui::Color32::rgba(90, 130, 60, 255));
  return std::make_shared<const ui::ColorImage>(std::move(image));
}

class BenchApp final : public ui::DesktopApp {
 public:
  // The digest is copied from the finished view, not written out again, so the preview and the
  // view's setup keep agreeing if the fixture's digest changes.
  BenchApp() : view_(busy_lobby()) {
    preview_.digest = view_.setup_digest;
    preview_.image = landscape();
  }
  void handle_input(const ui::UiContext&, ui::FrameInput&) override {}
  void update(const ui::UiContext&, const ui::FrameEnvironment&) override {}
  void draw(ui::Ui& root, const ui::FrameEnvironment&) override {
    menu_.cues.clear();
    // Time moves by a fixed sixtieth of a second per draw, however long the frame really took, so
    // menu motion advances equally on fast and slow machines.
    time_ += 1.0 / 60.0;
    menu::update_menu_motion_clock(menu_.motion, time_, 1.0F / 60.0F, true, false);
    menu::begin_menu_input_frame(menu_, root.context());
    menu_online::advance_online_field_focus(page_.fields.focus);
    menu::MenuFrame frame{root, menu_.focus, menu_.motion, menu_.cues, menu_.notice, 16.0F};
    const menu_online_lobby::LobbyFrameLink link{
        prompts_, false, password_, status_, {"Ada", "Standard", "Arsenal"}, chat_, landscape_, preview_};
    // Emptied each frame because the page gets the same vector every time; otherwise actions could
    // pile up over the iterations.
    actions_.clear();
    menu_online_lobby::online_lobby_frame(frame, link, page_, fields_, view_, actions_);
    // The next frame starts from layer 0 whatever layer the page left behind.
    menu_.focus.layer = 0;
    benchmark::DoNotOptimize(menu_.cues.data());
  }

 private:
  menu_online::LobbyPageView view_;
  menu_online::OnlinePageState page_{};
  menu_online::LobbyPageFields fields_{};
  // Kept as a member, not a local of draw, so its contents carry over from one frame to the next.
  menu_online_lobby::LandscapePreviewCache landscape_{};
  menu_online_lobby::LandscapePreview preview_{};
  menu::MenuUiState menu_{};
  std::optional<std::vector<menu::MenuPromptEntry>> prompts_{};
  std::vector<menu_online::OnlineAction> actions_{};
  std::string password_{};
  std::string status_{};
  std::string chat_{};
  double time_ = 0.0;
};

void BM_OnlineLobbyFrame(benchmark::State& state) {
  BenchApp app;
  bench_frames::FrameRunner frames(app, {1280.0F, 800.0F});
  // Focus is set up before measuring starts, as is the fixture, so neither counts towards the
  // frame time.
  frames.focus_with_tab();
  frames.measure(state, {});
}
BENCHMARK(BM_OnlineLobbyFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace bench_online_lobby
