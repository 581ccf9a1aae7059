// Lobby states as a host's own lobby or a member's copy of the host's view may hold them, with peer
// texts of any length and bytes, through the kept Setup share and `lobby_page_state` into the modern
// lobby's view and frames of the online lobby with its overlays, panels and bar, under random pointer
// and key input and a random landscape preview: no frame may crash, there is a view exactly when there
// is a lobby, its lists stay within their bounds, and the choices the frame raises name only what the
// view offers.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "fuzz_reader.h"
#include "fuzz_seeds.h"
#include "lobby_state_input.h"
#include "zk/menu/menu_focus.h"
#include "zk/menu/menu_prompts.h"
#include "zk/menu_online/lobby_page_view.h"
#include "zk/menu_online/online_lobby_page.h"
#include "zk/menu_online/online_root_page.h"
#include "zk/menu_online_lobby/online_lobby_frame.h"
#include "zk/multiplayer/lobby_setup_share.h"
#include "zk/multiplayer/multiplayer_state.h"
#include "zk/multiplayer_lobby/lobby_state.h"
#include "zk/net/lobby_message.h"
#include "zk/net/session_frame.h"
#include "zk/network_host/host_lobby.h"
#include "zk/network_host/network_game.h"
#include "zk/testkit/team_writer.h"
#include "zk/ui/input.h"
#include "zk/ui/ui.h"
#include "zk/ui_testkit/harness.h"

namespace {

using namespace zk;

constexpr std::size_t kMaxText = 300;
constexpr int kFrames = 4;

struct Reader : FuzzReader {
  Reader(const std::uint8_t* data, std::size_t size) : FuzzReader(data, size, kMaxText) {}
};

[[nodiscard]] bool within_bounds(const menu_online::LobbyPageView& view) {
  const auto short_text = [](const std::string& text) { return text.size() <= menu_online::kMaxViewTextBytes; };
  bool ok = view.members.size() <= menu_online::kMaxViewMembers && view.slots.size() <= menu_online::kMaxViewSlots &&
            view.chat_lines.size() <= menu_online::kMaxViewChatLines &&
            view.own_team_names.size() <= menu_online::kMaxViewOwnTeams && short_text(view.title);
  for (const menu_online::LobbyMemberView& member : view.members) ok = ok && short_text(member.name);
  for (const menu_online::LobbySlotView& slot : view.slots) ok = ok && short_text(slot.team_name);
  for (const std::string& name : view.own_team_names) ok = ok && short_text(name);
  return ok;
}

// A choice names a slot, a member or own teams of the view it was raised over.
[[nodiscard]] bool offered_by(const menu_online::OnlineAction& action, const menu_online::LobbyPageView& view) {
  if (const auto* claim = std::get_if<menu_online::ClaimSlot>(&action)) return claim->slot < view.slots.size();
  if (const auto* give = std::get_if<menu_online::GiveUpSlot>(&action)) return give->slot < view.slots.size();
  if (const auto* offer = std::get_if<menu_online::OfferTeams>(&action)) {
    for (const std::size_t team : offer->teams)
      if (team >= view.own_team_names.size()) return false;
    return offer->teams.size() <= view.own_team_names.size();
  }
  if (const auto* copy = std::get_if<menu_online::CopyInviteCode>(&action))
    return copy->text.size() <= menu_online::kMaxInviteCodeBytes;
  if (std::holds_alternative<menu_online::LobbySettings>(action) || std::holds_alternative<menu_online::SetDoor>(action) ||
      std::holds_alternative<menu_online::StartMatch>(action) ||
      std::holds_alternative<menu_online::ApplySettings>(action) ||
      std::holds_alternative<menu_online::CancelChanges>(action) ||
      std::holds_alternative<menu_online::DismissMember>(action))
    return view.is_host;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Reader in(data, size);
  multiplayer::MultiplayerState state = multiplayer::new_multiplayer_state();
  lobby_fuzz::read_lobby(in, state);
  state.game.online = static_cast<network_host::OnlineState>(in.byte() % 4U);
  if ((in.byte() & 1U) != 0) state.join_code = in.text();
  state.drafts.chat_draft = in.text();
  state.status_text = in.text();
  state.multiplayer_tab = in.byte() % 3U;
  state.hosted_game_private = (in.byte() & 1U) != 0;
  for (std::size_t i = in.byte() % 4U; i > 0; --i) state.offered_own_teams.push_back(in.byte() % 8U);
  for (std::size_t i = in.byte() % 4U; i > 0; --i) state.waiting_for_names.push_back(in.text());
  menu_online::LobbyViewInputs inputs;
  for (std::size_t i = in.byte() % 4U; i > 0; --i) inputs.own_team_names.push_back(in.text());
  if ((in.byte() & 1U) != 0) inputs.member_status = in.text();
  inputs.setup_check_pending = (in.byte() & 1U) != 0;
  inputs.setup_changed = (in.byte() & 1U) != 0;
  if ((in.byte() & 1U) != 0) inputs.connecting_seconds = std::uint64_t{in.byte()} << (in.byte() % 40U);
  inputs.password_needed = (in.byte() & 1U) != 0;

  menu_online_lobby::LandscapePreview preview;
  if ((in.byte() & 1U) != 0) preview.digest = net::DigestRecord{{in.byte()}};
  if ((in.byte() & 1U) != 0) {
    ui::ColorImage image;
    image.size = {std::uint64_t{in.byte()} % 9U + 1U, std::uint64_t{in.byte()} % 9U + 1U};
    image.pixels.assign(image.size[0] * image.size[1], ui::Color32::rgba(in.byte(), in.byte(), in.byte(), 255));
    preview.image = std::make_shared<const ui::ColorImage>(std::move(image));
  }
  if ((in.byte() & 1U) != 0) preview.failure = in.text();
  preview.pending = (in.byte() & 1U) != 0;

  menu_online::OnlinePageState page;
  if ((in.byte() & 1U) != 0) page.dialog = menu_online::OnlineDialog::LeaveConfirmation;
  menu_online::LobbyPageFields fields;
  menu_online_lobby::LandscapePreviewCache cache;
  menu::MenuUiState menu;
  std::optional<std::vector<menu::MenuPromptEntry>> prompts;
  std::string password = in.text();
  double time = 10.0;
  ui_testkit::UiHarness harness(
      [&](ui::Ui& ui) {
        multiplayer::keep_lobby_setup_share(state);
        const bool lobby = multiplayer_lobby::lobby_page_state(state).has_value();
        const std::optional<menu_online::LobbyPageView> view = menu_online::build_lobby_page_view(state, inputs);
        require(view.has_value() == lobby);
        if (!view) return;
        require(within_bounds(*view));
        menu::update_menu_motion_clock(menu.motion, time, 1.0F / 60.0F, true, false);
        time += 1.0 / 60.0;
        menu::begin_menu_input_frame(menu, ui.context());
        menu_online::advance_online_field_focus(page.fields.focus);
        menu::MenuFrame frame{ui, menu.focus, menu.motion, menu.cues, menu.notice, 16.0F, nullptr};
        const menu_online_lobby::LobbyFrameLink link{
            prompts, false, password, state.status_text, {state.player_name, "Standard", "Arsenal"},
            state.drafts.chat_draft, cache, preview};
        std::vector<menu_online::OnlineAction> actions;
        menu_online_lobby::online_lobby_frame(frame, link, page, fields, *view, actions);
        menu.focus.layer = 0;
        menu.cues.clear();
        for (const menu_online::OnlineAction& action : actions) require(offered_by(action, *view));
      },
      ui::Vec2{1280.0F, 800.0F});
  for (int frame = 0; frame < kFrames; ++frame) {
    const float x = static_cast<float>(in.byte()) * 5.0F;
    const float y = static_cast<float>(in.byte()) * 3.2F;
    harness.click_at({x, y});
    harness.key(static_cast<ui::Key>(in.byte() % 9U + static_cast<std::uint8_t>(ui::Key::ArrowDown)));
    (void)harness.frame();
  }
  return 0;
}

std::vector<std::vector<std::uint8_t>> zk_fuzz_seeds() {
  std::vector<std::vector<std::uint8_t>> seeds;
  // A host with two members in three slots, a Setup of two teams and a chat line, its preview
  // built, clicked across the panels.
  seeds.push_back({1,   3,   0, 'A', 'n', 'n', 2,   3,   0, 'B', 'o',  'b',  2,    0,    0,  3, 0,
                   'C', 'y', 3, 1,   0,   3,   2,   1,   0, 0,   2,    2,    1,    2,    3,  0, 'R',
                   'e', 'd', 4, 0,   'B', 'l', 'u', 'e', 0, 1,   0xff, 0xff, 0xff, 0xff, 3,  3, 0,
                   0,   0,   0, 0,   0,   3,   1,   2,   0, 'h', 'i',  0,    1,    0,    0,  2, 1,
                   0,   0,   0, 0,   0,   0,   1,   0,   0, 0,   0,    0,    1,    7,    1,  3, 3,
                   9,   9,   9, 0,   0,   0,   0,   0,   0, 40,  60,   1,    120,  130,  2,  200, 200, 0});
  // A member with the host's view and own teams, waiting to be let in, then asked for the password.
  seeds.push_back({2, 2, 3, 0, 'B', 'o', 'b', 1, 2, 3, 0, 'A', 'n', 'n', 1, 0, 0, 2, 0, 'B', 'o', 'b', 2,
                   0, 0, 2, 0, 0, 2, 1, 2, 0, 1, 0, 1, 0, 2, 1, 4, 0, 'P', 'L', 'U', 'M', 0, 0, 0, 0, 0, 0,
                   0, 0, 0, 0, 0, 1, 3, 0, 'F', 'o', 'x', 0, 0, 0, 1, 5, 0, 1, 0, 0, 0, 0, 0, 0, 0, 90, 90, 1});
  seeds.push_back({});
  return seeds;
}
