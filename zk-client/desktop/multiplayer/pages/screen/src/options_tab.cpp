// The Options tab: checking a shared replay, the Internet servers edited in a draft that is used
// only once saved, and the local-network search addresses.
#include "screen_tabs.h"

#include <fmt/format.h>

#include <string>
#include <utility>

#include "zk/frontend_controls/original_buttons.h"
#include "zk/frontend_controls/original_text.h"
#include "zk/frontend_controls/visuals.h"
#include "zk/multiplayer/multiplayer_state.h"
#include "zk/multiplayer/page_transitions.h"
#include "zk/multiplayer/servers.h"
#include "zk/multiplayer_pages/page_parts.h"
#include "zk/multiplayer_pages/player_fields.h"
#include "zk/ui/ui.h"

namespace zk::multiplayer_screen {

namespace {

// Places one line of caption text at an offset from the page origin, in a rectangle 14 units high.
// The result is dropped because a caption gives the tab nothing to react to.
void label(ui::Ui& ui, ui::Vec2 origin, float x, float y, float width, std::string_view text) {
  (void)frontend_controls::original_label_str(ui, at(origin, x, y, width, 14.0F), text);
}

}  // namespace

// Draws the whole tab in one pass and only reports what was clicked. The text fields write
// straight into the drafts while they are drawn, but the buttons become entries in the returned
// list, so their effects start only when apply_screen_actions runs over it.
ScreenActions options_tab(const MultiplayerScreenDesk& desk, multiplayer::TypedDrafts& drafts, ui::Ui& ui,
                          ui::Vec2 origin) {
  // The record is read-only here. Whatever the tab may change comes in separately as drafts, which
  // draw_tab_content takes from the same record.
  const multiplayer::MultiplayerState& state = desk.state;
  const ui::FontId font = frontend_controls::style_font(ui);

  // This frame runs from y 118 to 356, the same bottom edge as the Local network frame (230 +
  // 126), so a change of height in one has to be matched in the other.
  frontend_controls::original_group_frame(ui, at(origin, 10.0F, 118.0F, 240.0F, 238.0F), "Shared replays",
                                          font);
  label(ui, origin, 22.0F, 134.0F, 216.0F, "Check a replay a friend saved after");
  label(ui, origin, 22.0F, 150.0F, 216.0F, "a network game against your own");
  label(ui, origin, 22.0F, 166.0F, 216.0F, "game data before watching it.");
  label(ui, origin, 22.0F, 188.0F, 216.0F, "Replay file");
  (void)multiplayer_pages::multiplayer_text_field(ui, at(origin, 22.0F, 204.0F, 216.0F, 22.0F),
                                                  "multiplayer-replay-path", "Shared replay file",
                                                  drafts.replay_path_text, true, 400);
  // VerifyReplay carries no path and the desk's callback takes no argument, so the typed path
  // stays in the draft and is not passed along with the click.
  const bool verify = multiplayer_pages::multiplayer_action_button(
      ui, at(origin, 22.0F, 232.0F, 216.0F, 24.0F), "Verify replay", true,
      "Check the replay file against this installation's game data.");

  frontend_controls::original_group_frame(ui, at(origin, 260.0F, 36.0F, 366.0F, 184.0F), "Internet servers",
                                          font);
  // The first visit copies the servers in use; the edits stay in the draft until saved.
  multiplayer::open_servers_draft(drafts, state.lobby_service_text, state.relay_server_text);
  // Both fields below reach through servers_draft without testing it, so the draft has to be
  // opened before them. Its first part is the lobby service and its second the relay.
  label(ui, origin, 272.0F, 50.0F, 342.0F, "Lobby service (nohub)");
  (void)multiplayer_pages::multiplayer_text_field(ui, at(origin, 272.0F, 66.0F, 342.0F, 22.0F),
                                                  "multiplayer-lobby-service", "Lobby service (nohub)",
                                                  drafts.servers_draft->first, true, 96);
  label(ui, origin, 272.0F, 94.0F, 342.0F, "Relay (Noray)");
  (void)multiplayer_pages::multiplayer_text_field(
      ui, at(origin, 272.0F, 110.0F, 342.0F, 22.0F), "multiplayer-relay",
      "Relay (Noray), empty to host directly", drafts.servers_draft->second, true, 96);
  // The host and both ports are formatted from the constants, so the hint follows them when they
  // change.
  label(ui, origin, 272.0F, 136.0F, 342.0F,
        fmt::format("Defaults: {}, ports {} and {}.", multiplayer::kDefaultServerHost,
                    multiplayer::kLobbyServicePort, multiplayer::kRelayPort));
  label(ui, origin, 272.0F, 150.0F, 342.0F, "With no relay, Internet games are hosted directly");
  label(ui, origin, 272.0F, 164.0F, 342.0F, "and need a forwarded port.");
  // The two fields were drawn before this button, so text typed in the same frame is already in
  // the draft when the save is carried out. The buttons fill the fields' width: 272 + 166 leaves a
  // gap of 10 before 448, and 448 + 166 = 614 = 272 + 342.
  const bool save = multiplayer_pages::multiplayer_action_button(
      ui, at(origin, 272.0F, 186.0F, 166.0F, 24.0F), "Save", true, "Use and remember these servers.");
  // This replaces the draft only. The servers in use stay as they are until Save is pressed as
  // well.
  const bool defaults = multiplayer_pages::multiplayer_action_button(
      ui, at(origin, 448.0F, 186.0F, 166.0F, 24.0F), "Use defaults", true,
      "Put the hosted default servers back in the fields.");

  frontend_controls::original_group_frame(ui, at(origin, 260.0F, 230.0F, 366.0F, 126.0F), "Local network",
                                          font);
  // The two fields of this group edit their drafts directly and have no button, so nothing from
  // this group appears in the returned actions.
  label(ui, origin, 272.0F, 248.0F, 160.0F, "Interface");
  (void)multiplayer_pages::multiplayer_text_field(ui, at(origin, 272.0F, 264.0F, 160.0F, 22.0F),
                                                  "multiplayer-lan-interface", "LAN interface",
                                                  drafts.lan_interface_text, true, 64);
  label(ui, origin, 444.0F, 248.0F, 170.0F, "Search address");
  (void)multiplayer_pages::multiplayer_text_field(ui, at(origin, 444.0F, 264.0F, 170.0F, 22.0F),
                                                  "multiplayer-lan-search", "LAN search address",
                                                  drafts.lan_search_text, true, 64);
  label(ui, origin, 272.0F, 296.0F, 342.0F, "0.0.0.0 listens on every interface. The search");
  label(ui, origin, 272.0F, 310.0F, 342.0F, "address is the broadcast address, or one host.");

  // Each reaction in its turn; several may run in one frame.
  ScreenActions actions;
  // The list order is the order of execution. Defaults stand before the save, so if both were
  // reported in one frame the save would run with the defaults already in the draft.
  if (verify) actions.emplace_back(VerifyReplay{});
  if (defaults) actions.emplace_back(UseDefaultServers{});
  if (save) actions.emplace_back(SaveServers{});
  // With no button pressed the list is empty, and applying it changes nothing.
  return actions;
}

}  // namespace zk::multiplayer_screen
