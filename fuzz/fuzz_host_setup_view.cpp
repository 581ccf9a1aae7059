// A joiner's view of the host's Setup from arbitrary bytes: each step of the input may change the
// host's room settings, drop or restore the lobby view, or deliver a Setup (decoded from a Setup
// message when the bytes form one, else built from raw option scheme, weapon scheme and team
// record images of whatever length). After each step the view is refreshed, the Options tab's rows
// are made for the shown scheme against the previous one, the between-round rows and the series
// champion are made from the shown Setup, and one frame of the host setup view is drawn on the tab
// and with the weapon row the input chooses. The view keeps at most one step of history, the rows
// borrow only the Setup's own bytes, and nothing reads outside them.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "fuzz_seeds.h"
#include "zk/base/bytes.h"
#include "zk/base/sha256.h"
#include "zk/dialog_geometry/dialog_geometry.h"
#include "zk/joiner_view/host_setup_panels.h"
#include "zk/joiner_view/option_summary.h"
#include "zk/multiplayer/host_setup_view.h"
#include "zk/multiplayer/multiplayer_state.h"
#include "zk/multiplayer_between_round/series_views.h"
#include "zk/network_host/host_lobby.h"
#include "zk/network_lobby/setup_message.h"
#include "zk/testkit/scheme_writer.h"
#include "zk/testkit/team_writer.h"
#include "zk/ui/ui.h"
#include "zk/ui_testkit/harness.h"

namespace {

using zk::base::Bytes;

class Input {
 public:
  explicit Input(Bytes bytes) : bytes_(bytes) {}
  [[nodiscard]] bool done() const { return at_ >= bytes_.size(); }
  // The input's bytes from `from` to where it stands now.
  [[nodiscard]] Bytes since(std::size_t from) const {
    const std::size_t end = std::min(at_, bytes_.size());
    return bytes_.subspan(std::min(from, end), end - std::min(from, end));
  }
  [[nodiscard]] std::size_t at() const { return at_; }
  std::uint8_t u8() { return done() ? 0 : bytes_[at_++]; }
  std::uint32_t u16() { return std::uint32_t{u8()} | std::uint32_t{u8()} << 8; }
  std::uint32_t u32() { return u16() | u16() << 16; }
  Bytes take(std::size_t count) {
    const std::size_t n = std::min(count, bytes_.size() - std::min(at_, bytes_.size()));
    const Bytes part = bytes_.subspan(std::min(at_, bytes_.size()), n);
    at_ += n;
    return part;
  }

 private:
  Bytes bytes_;
  std::size_t at_ = 0;
};

zk::network_lobby::NetworkSetup raw_setup(Input& in) {
  zk::network_lobby::NetworkSetup setup;
  const Bytes options = in.take(in.u16());
  const Bytes weapons = in.take(in.u16());
  const Bytes teams = in.take(in.u16());
  if (!options.empty()) setup.options_file = std::vector<std::uint8_t>(options.begin(), options.end());
  if (!weapons.empty()) setup.weapons_file = std::vector<std::uint8_t>(weapons.begin(), weapons.end());
  if (!teams.empty()) setup.team_pool = std::vector<std::uint8_t>(teams.begin(), teams.end());
  for (std::int32_t& slot : setup.team_selection) slot = static_cast<std::int8_t>(in.u8());
  return setup;
}

void check_rows(const zk::multiplayer::HostSetupViewState& view) {
  if (!view.shown_host_setup) return;
  const std::optional<Bytes> shown = zk::joiner_view::readable_option_image(*view.shown_host_setup);
  if (shown) require(inside(*shown, Bytes(*view.shown_host_setup->options_file)));
  zk::joiner_view::PreviousOptionScheme previous;
  if (view.previous_host_setup) {
    previous.kind = zk::joiner_view::PreviousOptionScheme::Kind::Default;
    if (const std::optional<Bytes> before =
            zk::joiner_view::readable_option_image(*view.previous_host_setup)) {
      previous.kind = zk::joiner_view::PreviousOptionScheme::Kind::Image;
      previous.image = *before;
    }
  }
  zk::joiner_view::OptionSummaryRows rows{zk::joiner_view::option_summary_words(), shown, previous};
  std::size_t count = 0;
  while (const std::optional<zk::joiner_view::HostSetupRow> row =
             zk::joiner_view::next_option_summary_row(rows)) {
    require(!row->value.empty() && !row->label.empty());
    require(!row->changed || view.previous_host_setup.has_value());
    ++count;
  }
  require(count == (shown ? (shown->size() == 135 ? 32u : 31u) : 0u));

  zk::multiplayer::BetweenRoundState page;
  zk::network_series::NetworkSeries series;
  series.enabled = true;
  series.target = 3;
  zk::multiplayer_between_round::between_round_roster_rows(page, *view.shown_host_setup, series);
  require(page.rows.size() <= zk::network_lobby::kSetupTeamPositions);
  (void)zk::multiplayer_between_round::network_series_champion(series, &*view.shown_host_setup);
}

// One frame of the view on tab `tab` % 6 with weapon row `weapon` chosen (up to 255: past the last
// row); tabs 2 to 5 always draw.
void draw_view(zk::multiplayer::MultiplayerState& state, std::uint8_t tab, std::uint8_t weapon) {
  static zk::multiplayer::MultiplayerState* shown = nullptr;
  static std::optional<bool> drawn;
  static zk::ui_testkit::UiHarness harness([](zk::ui::Ui& ui) {
    if (shown == nullptr) return;
    zk::joiner_view::follow_host_setup_view_store(*shown, nullptr);
    zk::joiner_view::HostSetupDesk desk{*shown};
    zk::dialog_geometry::DialogGeometry geometry;
    zk::joiner_view::HostSetupViewActions actions;
    const bool result = zk::joiner_view::draw_host_setup_view(desk, ui, geometry, actions);
    zk::joiner_view::apply_host_setup_view_actions(*shown, actions);
    if (!drawn) drawn = result;
  });
  state.joiner_lobby_tab = static_cast<std::uint8_t>(tab % 6);
  state.selected_host_weapon = weapon;
  shown = &state;
  drawn.reset();
  (void)harness.frame();
  shown = nullptr;
  require(drawn == (state.joiner_lobby_tab >= zk::joiner_view::kOptionsTab));
  require(state.selected_host_weapon == weapon);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Input in(Bytes(data, size));
  zk::multiplayer::MultiplayerState state = zk::multiplayer::new_multiplayer_state();
  state.game.lobby = zk::network_host::make_member_lobby(nullptr, "Joiner");
  state.game.online = zk::network_host::OnlineState::LobbyOpen;
  auto& member = std::get<zk::network_host::MemberLobby>(state.game.lobby);
  member.view = zk::net::LobbyView{};
  for (int step = 0; step < 16 && !in.done(); ++step) {
    const std::uint8_t control = in.u8();
    if ((control & 1) != 0 && member.view) {
      member.view->revision = in.u32();
      const std::uint8_t flags = in.u8();
      member.view->door_open = (flags & 1) != 0;
      member.view->has_password = (flags & 2) != 0;
      member.view->teams_per_player = in.u8();
      member.view->victories_required = in.u8();
    }
    if ((control & 2) != 0) member.view = member.view ? std::nullopt : std::optional(zk::net::LobbyView{});
    if ((control & 4) != 0) {
      const std::size_t start = in.at();
      const Bytes message = in.take(in.u16());
      std::optional<zk::network_lobby::NetworkSetup> setup;
      if (auto decoded = zk::network_lobby::decode_setup_message(message))
        setup = std::move(*decoded);
      else
        setup = raw_setup(in);
      member.setup = std::move(setup);
      // The digest names the Setup as the lobby's does, which checks every received Setup against
      // its digest: here the bytes it was made from, so that two different Setups never share one.
      member.setup_digest = zk::net::DigestRecord{zk::base::sha256(in.since(start))};
    }
    const zk::multiplayer::HostSetupViewState before = state.host_setup_view;
    zk::multiplayer::refresh_host_setup_view(state);
    const zk::multiplayer::HostSetupViewState& view = state.host_setup_view;
    if (!member.view) {
      require(view == zk::multiplayer::HostSetupViewState{} && state.selected_host_weapon == 0);
      continue;
    }
    require(view.shown_room_settings.has_value());
    require(!view.previous_host_setup || view.shown_host_setup);
    // A Setup moves into the previous one only when another arrives.
    if (view.previous_host_setup != before.previous_host_setup)
      require(view.previous_host_setup == before.shown_host_setup);
    if (member.setup) require(view.shown_host_setup == member.setup);
    check_rows(view);
    draw_view(state, static_cast<std::uint8_t>(control >> 3), in.u8());
  }
  return 0;
}

std::vector<std::vector<std::uint8_t>> zk_fuzz_seeds() {
  std::vector<std::vector<std::uint8_t>> seeds;
  zk::network_lobby::NetworkSetup setup;
  zk::testkit::TeamRecordContent team;
  team.name = "Foxes";
  team.speech_bank = "Bank";
  const std::vector<zk::testkit::TeamRecordContent> teams{team};
  setup.team_pool = zk::testkit::write_team_pool(teams);
  setup.team_selection = {0, -1, -1, -1, -1, -1};
  setup.landscape_path = "data/land.lev";
  setup.sprite_archive_path = "data/sprites.dir";
  for (const bool full : {true, false}) {
    setup.options_file = zk::testkit::write_default_option_scheme(full);
    const auto message = zk::network_lobby::encode_setup_message(setup);
    if (!message) continue;
    std::vector<std::uint8_t> seed{1, 7, 0, 0, 0, 1, 2, 3, 4};
    seed.push_back(static_cast<std::uint8_t>(message->size()));
    seed.push_back(static_cast<std::uint8_t>(message->size() >> 8));
    seed.insert(seed.end(), message->begin(), message->end());
    // A second Setup: raw images, the option scheme one byte short.
    seed.push_back(4);
    seed.insert(seed.end(), {0, 0});
    const std::vector<std::uint8_t> options = zk::testkit::write_default_option_scheme(full);
    seed.push_back(static_cast<std::uint8_t>(options.size() - 1));
    seed.push_back(0);
    seed.insert(seed.end(), options.begin(), options.end() - 1);
    seed.insert(seed.end(), {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    seeds.push_back(std::move(seed));
  }
  return seeds;
}
