// The online root page: its per-frame steps in order (focus request, face, fresh focus after the
// lobby, tab, lobby listing, return refresh, local address, tabs, lobby status, the column with its
// buttons, join block and status panel, refusals, the browser's place, prompts) and the check of
// "Join a friend".
#include "zk/menu_online/online_root_page.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "zk/menu/menu_focus.h"
#include "zk/menu/menu_paint.h"
#include "zk/menu/menu_panels.h"
#include "zk/menu/menu_prompts.h"
#include "zk/menu/menu_root.h"
#include "zk/menu/menu_text.h"
#include "zk/menu/menu_values.h"
#include "zk/menu/menu_widgets.h"
#include "zk/multiplayer/multiplayer_state.h"
#include "zk/relay_client/join_scheme.h"
#include "zk/ui/context.h"
#include "zk/ui/paint.h"
#include "zk/ui/ui.h"

#include "zk/base/ascii.h"

namespace zk::menu_online {
namespace {

using ui::Color32;
using ui::Rect;
using ui::Vec2;

constexpr Color32 kCream = Color32::rgba(255, 250, 240, 255);
constexpr Color32 kPanelColour = Color32::rgba(20, 8, 2, 255);
constexpr std::string_view kUnavailableAddress = "Unavailable";
constexpr double kReturnRefreshSeconds = 0.5;
// The address is looked up again only after more than this many seconds, so the offline flag
// derived from it can lag a network change by about that long.
constexpr double kLocalAddressSeconds = 5.0;
constexpr double kShakeSeconds = 0.4;
constexpr std::uint8_t kPlayerNameModal = 3;

// The ASCII ranges are spelled out, so the locale has no say, and a byte of a non-ASCII character
// fails the test.
[[nodiscard]] bool code_character(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

// A rounded panel in the online pages' dark brown at the given opacity.
void paint_shade_panel(const ui::Painter& painter, const Rect& rect, float radius, float opacity) {
  Color32 colour = kPanelColour;
  // The clamp comes before the cast because converting a float outside the range of uint8_t is
  // undefined. An opacity of 0.5 gives 127.5, which is cut to alpha 127.
  colour = Color32::rgba(colour.r(), colour.g(), colour.b(),
                         static_cast<std::uint8_t>(std::clamp(opacity, 0.0F, 1.0F) * 255.0F));
  menu::fill_convex_polygon(painter, menu::rounded_rect_points(rect, radius), menu::SolidFill{colour});
}

void show_notice(menu::MenuFrame& frame, std::string_view title, std::string_view message) {
  menu::show_menu_notice(frame.motion, frame.notice, std::string(title), std::string(message));
}

[[nodiscard]] bool lobby_usable(const LobbyAvailability& status) {
  return status.kind == LobbyAvailability::Kind::Available;
}

// "Join a friend" once it is asked for.
void join_a_friend(menu::MenuFrame& frame, const OnlineRootLink& link, OnlinePageState& state,
                   const OnlineRootView& view, const LobbyAvailability& lobby,
                   std::vector<OnlineAction>& actions) {
  const double now = frame.motion.time;
  // Each refusal made here shakes the join block, plays the cue and shows a notice together. The
  // block was already painted this frame, so the shake is first seen in the next one.
  const auto refuse = [&](std::string_view title, std::string_view message) {
    state.join_shake_start = now;
    frame.cues.push_back(menu::kCueRefused);
    show_notice(frame, title, message);
  };
  // This is the same buffer the join field edits in online_root_page, read after the field has
  // handed its text back.
  const std::variant<JoinTarget, std::string_view> parsed =
      parse_join_target(state.fields.page[kJoinField - kFirstPageField]);
  if (const auto* refusal = std::get_if<std::string_view>(&parsed)) {
    refuse(*refusal, "");
    return;
  }
  // The reference points into `parsed`, which has to outlive the actions built from it below.
  const JoinTarget& target = std::get<JoinTarget>(parsed);
  if (target.kind == JoinTarget::Kind::Code) {
    // Addresses reach the host directly; a code is looked up by the lobby service.
    if (state.offline) {
      // Being offline is tested first because it also makes the lobby unusable. The other way
      // round, the player would get the lobby notice instead of the one about the internet.
      refuse(kCodeNeedsInternetNotice.title, kCodeNeedsInternetNotice.message);
      return;
    }
    if (!lobby_usable(lobby)) {
      refuse(kCodeNeedsLobbyNotice.title, kCodeNeedsLobbyNotice.message);
      return;
    }
  }
  // The name is asked for last, so nobody has to fill in the card for a target that would be
  // refused anyway. Once the card closes with a name, the page calls this function again and the
  // text is parsed afresh.
  if (view.player_name.empty()) {
    refuse_for_player_name(frame, link);
    state.after_player_card = AfterPlayerCard::Join;
    state.player_card_shown = false;
    return;
  }
  state.join_text.reset();
  if (target.kind == JoinTarget::Kind::Address) {
    actions.emplace_back(JoinAddress{target.text});
  } else {
    actions.emplace_back(JoinCode{target.text});
  }
}

// The refusal of a disabled Host game or Quick join that was chosen.
void refuse_disabled(menu::MenuFrame& frame, const menu::MenuItemResponse& response,
                     const OnlineRootView& view, const OnlinePageState& state) {
  // An enabled item is handled through its `activated` flag, so just a disabled one that has the
  // focus goes further.
  if (response.enabled || !response.focused) return;
  const bool clicked = response.pointer_fraction.has_value();
  if (!clicked && !frame.focus.actions.confirm) return;
  // A confirm has had its refusal cue from the item itself.
  if (clicked) frame.cues.push_back(menu::kCueRefused);
  // A running job outranks the other reasons. On the local network tab it is the sole reason the
  // buttons are disabled, so the offline and lobby notices cannot appear there.
  const OnlineNotice& notice = view.online_job_running ? kLobbyAnsweringNotice
                               : state.offline         ? kOfflineNotice
                                                       : kLobbyUnreachableNotice;
  show_notice(frame, notice.title, notice.message);
}

}  // namespace

// Raises the refusal and asks for the name card through an event. It does not record what the
// player wanted: callers set after_player_card and clear player_card_shown themselves, or the
// choice is lost when the card closes.
void refuse_for_player_name(menu::MenuFrame& frame, const OnlineRootLink& link) {
  frame.cues.push_back(menu::kCueRefused);
  show_notice(frame, kChoosePlayerNameNotice.title, kChoosePlayerNameNotice.message);
  link.events.push_back({menu::MenuRootEventKind::OpenModal, kPlayerNameModal});
}

OnlineRootView online_root_view(const multiplayer::MultiplayerState& state, std::uint8_t saved_connection) {
  OnlineRootView view;
  switch (multiplayer::network_game_state(state)) {
    case multiplayer::NetworkGameState::Idle:
      view.session = OnlineSessionState::NoSession;
      break;
    case multiplayer::NetworkGameState::Lobby:
      // The network state can still say Lobby when a game session already exists, and that overlap
      // is shown as Starting.
      view.session = state.game.session ? OnlineSessionState::Starting : OnlineSessionState::Lobby;
      break;
    case multiplayer::NetworkGameState::Running:
      view.session = OnlineSessionState::Match;
      break;
  }
  view.connection_tab = state.multiplayer_tab;
  view.saved_connection = saved_connection;
  view.lobby_requested = state.lobby_refresh_requested;
  view.online_job_running = state.multiplayer_job.has_value();
  // Narrower than online_job_running: true just for a listing refresh. The optional is tested
  // before it is dereferenced.
  view.lobby_list_job_running =
      state.multiplayer_job && std::holds_alternative<multiplayer::LobbyRefreshJob>(*state.multiplayer_job);
  view.room_open = state.room_connection.has_value();
  // The message is set for a failed listing alone. Left unset, it gives online_root_page no reason
  // to call the lobby unreachable.
  if (state.lobby_listing_error.kind == multiplayer::LobbyListingOutcome::Kind::Failed)
    view.lobby_service_message = state.lobby_listing_error.text;
  view.status_message = state.status_text;
  view.player_name = state.player_name;
  return view;
}

// Returns either a target or the sentence that refuses the text. The caller shows that sentence as
// a notice title, so it must be a constant that outlives the call and not a view into `typed`.
std::variant<JoinTarget, std::string_view> parse_join_target(std::string_view typed) {
  const std::string_view text = base::trim_ascii_space(typed);
  if (text.empty()) return kTypeInviteText;
  // The separator alone decides between address and code. "host:7000" has none, so it is tried as
  // a code and refused for its colon.
  if (text.find("://") != std::string_view::npos) {
    // Only the scheme is checked here; the join reads the rest and reports its own sentence.
    const std::optional<relay_client::JoinScheme> scheme = relay_client::join_address_scheme(text);
    // A known scheme with nothing but blanks after it is refused just like an unknown scheme.
    if (!scheme || base::trim_ascii_space(scheme->rest).empty()) return kEnterAddressText;
    return JoinTarget{JoinTarget::Kind::Address, std::string(text)};
  }
  if (text.size() > kMaxInviteCodeBytes || !std::ranges::all_of(text, code_character))
    return kNotInviteCodeText;
  return JoinTarget{JoinTarget::Kind::Code, std::string(text)};
}

OnlineFace online_root_page(menu::MenuFrame& frame, const OnlineRootLink& link, OnlinePageState& state,
                            const OnlineRootView& view, const Rect& page, const OnlinePageServices& services,
                            std::vector<OnlineAction>& actions) {
  const double now = frame.motion.time;
  // Runs before the early returns and before any field is drawn. A field renews its request while
  // it holds the keyboard, so a request from a field that is no longer drawn lapses after one
  // frame.
  advance_online_field_focus(state.fields.focus);
  if (view.session == OnlineSessionState::Lobby || view.session == OnlineSessionState::Starting) {
    // Set on the first lobby frame and then kept, so it holds the opening time and not the latest
    // frame.
    if (!state.lobby_frame_opened_at) state.lobby_frame_opened_at = now;
    return OnlineFace::Lobby;
  }
  if (view.session == OnlineSessionState::Match) return OnlineFace::Match;

  // Back from a game's lobby the root starts with fresh focus.
  if (state.lobby_frame_opened_at) {
    // The mark survives a match, which returns above without clearing it, so lobby, match and then
    // root still gets the fresh focus.
    state.lobby_frame_opened_at.reset();
    frame.focus.remembered.clear();
    frame.focus.default_focus.clear();
    frame.focus.previous_default_focus.clear();
    state.join_text.reset();
  }
  if (state.dialog == OnlineDialog::LeaveConfirmation) state.dialog = OnlineDialog::None;

  // The original-style pages' Rooms and Options tabs read as the Internet tab here.
  std::uint8_t tab = view.connection_tab;
  // The view is only read here. The local copy corrects this frame, and the action asks for the
  // stored tab to change, with no preference attached.
  if (tab != kInternetTab && tab != kLocalNetworkTab) {
    tab = kInternetTab;
    actions.emplace_back(SelectOnlineTab{kInternetTab, std::nullopt, false});
  }
  const bool local = tab == kLocalNetworkTab;
  if (!local && !view.lobby_requested && !view.online_job_running && !view.room_open)
    actions.emplace_back(StartLobbyListing{});

  // Coming back to the section lists the games afresh.
  if (state.root_last_drawn_at && now - *state.root_last_drawn_at > kReturnRefreshSeconds && !local)
    actions.emplace_back(RefreshOnlineListing{});
  // Written after the test above, which needs the previous frame's time: last drawn at 10.0 and
  // again at 12.0 is a gap of 2.0, over 0.5, so the list is refreshed. It is also written on the
  // local tab, so switching tabs does not count as coming back. On the very first draw there is no
  // earlier time and no refresh.
  state.root_last_drawn_at = now;

  if (!state.local_address_refreshed_at || now - *state.local_address_refreshed_at > kLocalAddressSeconds) {
    state.local_address_text =
        services.local_address ? services.local_address() : std::string(kUnavailableAddress);
    // Offline is recognised by the text itself, so the address service has to return exactly this
    // word when it has no address. Without a service the page counts as offline too.
    state.offline = state.local_address_text == kUnavailableAddress;
    state.local_address_refreshed_at = now;
  }

  const float u = frame.unit;
  const ui::Painter& painter = frame.ui.painter();
  constexpr std::array<std::string_view, 2> kTabLabels{"Internet", "Local network"};
  std::size_t tab_index = local ? 1 : 0;
  // The strip updates tab_index, but `local` keeps its old value, so the rest of this frame still
  // draws the previous tab and the switch arrives through the action.
  if (menu::menu_tab_strip(frame, ui::widget_id_from_key(kOnlineTabsKey), page.center().x, page.min.y,
                           kTabLabels, tab_index)) {
    const bool to_local = tab_index == 1;
    // The preference is sent only when it differs from the saved one, so choosing the saved tab
    // again asks for no change to it.
    const std::uint8_t preference = to_local ? kPreferLocalNetwork : kPreferInternet;
    actions.emplace_back(
        SelectOnlineTab{to_local ? kLocalNetworkTab : kInternetTab,
                        preference != view.saved_connection ? std::optional(preference) : std::nullopt});
    state.browser_first_row = 0;
  }

  LobbyAvailability lobby;
  if (state.offline) {
    lobby.kind = LobbyAvailability::Kind::Offline;
  } else if (view.lobby_service_message && !view.lobby_list_job_running) {
    // An earlier failure is held back while a new listing is running, since its outcome may
    // replace it.
    lobby = {LobbyAvailability::Kind::Unreachable, *view.lobby_service_message};
  }

  state.lobby_availability = lobby;
  const Rect screen = ui::screen_rect(frame.ui.context());
  const float width = page.width();
  // A third of the page less a gap, at least 18 units, and the 42% cap is applied last so it beats
  // the minimum. With a unit of 10, page 900 and screen 1000, it is (900 - 20) / 3 = 293. With
  // page 300 and screen 400, 97 is raised to 180 and then capped at 126.
  const float column = std::min(std::max((width - 0.02F * screen.width()) / 3.0F, 18.0F * u), 0.42F * width);
  const float left = page.min.x;
  const float right = left + column;
  const float top = page.min.y + 4.6F * u;
  // The left edge is held at the page's right edge, so a narrow page gives an empty width and not
  // a negative one.
  state.browser_area = Rect{{std::min(right + 1.5F * u, page.max.x), top}, page.max};

  // Hosting on the local network does not depend on the lobby service, so there only a running job
  // disables the button.
  const bool buttons_enabled = !view.online_job_running && (local || lobby_usable(lobby));
  const ui::WidgetId host_id = ui::widget_id_from_key(kOnlineHostKey);
  const menu::MenuItemResponse host =
      menu::menu_button(frame, host_id, Rect{{left, top}, {right, top + 3.0F * u}}, "Host game",
                        menu::MenuButtonStyle::Primary, buttons_enabled);
  menu::register_focus_order(frame.focus, host_id);
  float below = top + 3.0F * u;
  // Stays empty on the local network tab, so every later use has to test it first.
  std::optional<menu::MenuItemResponse> quick;
  if (!local) {
    const float quick_top = below + u;
    quick = menu::menu_button(frame, ui::widget_id_from_key(kOnlineQuickKey),
                              Rect{{left, quick_top}, {right, quick_top + 2.6F * u}}, "Quick join",
                              menu::MenuButtonStyle::Outline, buttons_enabled);
    below = quick_top + 2.6F * u;
  }

  // The join block, shaken after a refusal unless motion is reduced.
  const float block_top = below + u;
  float shake = 0.0F;
  if (state.join_shake_start && !frame.motion.reduced_motion) {
    const double t = (now - *state.join_shake_start) / kShakeSeconds;
    // `t` is the fraction of the shake that has passed. The swing starts at up to half a unit and
    // fades evenly: at t = 0.5 it is at most a quarter unit. The start time is never cleared here,
    // so the range test is what ends the shake.
    if (t >= 0.0 && t < 1.0) shake = static_cast<float>(std::sin(40.0 * t) * 0.5 * u * (1.0 - t));
  }
  const Rect block{{left + shake, block_top}, {right + shake, block_top + 7.3F * u}};
  paint_shade_panel(painter, block, u, 0.6F);
  (void)menu::paint_menu_text(painter, block.min.x + 1.2F * u, block_top + u, "Join a friend", u,
                              menu::menu_style(kCream, menu::kMenuBodyStyle));
  // Leaves room for the margins, the gap and the button. In a block 30 units wide the field runs
  // from 1.2 to 23.4 and the button from 24.0 to 28.8. Both derive from the block, so they shake
  // with it.
  const Rect field{{block.min.x + 1.2F * u, block_top + 2.9F * u},
                   {block.max.x - 1.2F * u - 4.8F * u - 0.6F * u, block_top + 6.1F * u}};
  const bool submitted = online_text_field(
      frame, state.fields.focus, ui::widget_id_from_key(kOnlineJoinFieldKey), field,
      state.fields.page[kJoinField - kFirstPageField], local ? "enet:// address" : "Invite code or address",
      kJoinFieldChars, true, menu::MenuFieldShows::Text);
  const Rect join_rect{{field.max.x + 0.6F * u, field.min.y},
                       {field.max.x + 0.6F * u + 4.8F * u, field.max.y}};
  // Enabled even when the lobby is out of reach, because an address needs no lobby. join_a_friend
  // turns codes away in that case.
  const menu::MenuItemResponse join =
      menu::menu_button(frame, ui::widget_id_from_key(kOnlineJoinKey), join_rect, "Join",
                        menu::MenuButtonStyle::Primary, !view.online_job_running);

  const Rect servers_rect{{left, page.max.y - 2.6F * u}, {left + 8.0F * u, page.max.y}};
  const menu::MenuItemResponse servers =
      menu::menu_button(frame, ui::widget_id_from_key(kOnlineServersKey), servers_rect, "Servers\u2026",
                        menu::MenuButtonStyle::Outline, true);

  // The status line, unless it only repeats why the lobby cannot be reached.
  if (!view.status_message.empty() && view.status_message != lobby.message) {
    const float panel_top = block.max.y + u;
    const float text_top = panel_top + 0.7F * u;
    // Size and wrap width must match those of the paint call below, or the panel will not fit its
    // text.
    const float text_height =
        menu::measure_body_text_height(view.status_message, 0.85F * u, column - 2.0F * u);
    const Rect panel{{left, panel_top},
                     {right, std::min(panel_top + text_height + 1.4F * u, servers_rect.min.y - u)}};
    // The panel's bottom is capped one unit above the Servers button. When that leaves too little
    // height, or a negative one, the panel is left out.
    if (panel.height() > 2.0F * u) {
      paint_shade_panel(painter, panel, 0.8F * u, 0.5F);
      // The clip is narrowed on a copy, and intersected with the current clip so the text cannot
      // spill past what already bounds the page.
      ui::Painter clipped = painter;
      const Rect inner{{panel.min.x + 0.4F * u, panel.min.y + 0.4F * u},
                       {panel.max.x - 0.4F * u, panel.max.y - 0.4F * u}};
      clipped.clip =
          Rect{{std::max(inner.min.x, painter.clip.min.x), std::max(inner.min.y, painter.clip.min.y)},
               {std::min(inner.max.x, painter.clip.max.x), std::min(inner.max.y, painter.clip.max.y)}};
      (void)menu::paint_menu_body_text(clipped, left + u, text_top, column - 2.0F * u, view.status_message,
                                       0.85F * u, kCream);
    }
  }

  refuse_disabled(frame, host, view, state);
  if (quick) refuse_disabled(frame, *quick, view, state);

  // The choice that asked for a player name goes on once the card has closed with one.
  std::optional<AfterPlayerCard> carried;
  // Host game without a name sets the choice with player_card_shown false. A later frame sees the
  // modal open and sets the flag. The first frame with it closed again takes the choice and
  // carries it on. Without the flag, a frame drawn before the card opens would look like the card
  // closing.
  if (state.after_player_card) {
    if (view.hub_modal_open) {
      state.player_card_shown = true;
    } else if (state.player_card_shown) {
      state.player_card_shown = false;
      const AfterPlayerCard after = *std::exchange(state.after_player_card, std::nullopt);
      // The choice has already been cleared, so closing the card without a name drops it.
      if (!view.player_name.empty()) carried = after;
    }
  }
  const auto asked_name_for = [&](AfterPlayerCard after) {
    refuse_for_player_name(frame, link);
    state.after_player_card = after;
    state.player_card_shown = false;
  };

  // A carried choice has no fresh press behind it, so the button state is checked again: a job may
  // have started or the lobby failed while the card was open.
  if (host.activated || (carried == AfterPlayerCard::HostGame && buttons_enabled)) {
    if (view.player_name.empty()) {
      asked_name_for(AfterPlayerCard::HostGame);
    } else {
      frame.cues.push_back(menu::kCueModalOpened);
      state.dialog_text.reset();
      state.dialog = OnlineDialog::HostGame;
      state.dialog_opened_at = now;
    }
  }
  if (quick && (quick->activated || (carried == AfterPlayerCard::QuickJoin && buttons_enabled))) {
    if (view.player_name.empty()) {
      asked_name_for(AfterPlayerCard::QuickJoin);
    } else {
      state.join_text.reset();
      actions.emplace_back(StartQuickJoin{});
    }
  }
  // Enter in the field and a carried choice both bypass the button, so they need their own check
  // for a running job.
  if (join.activated || ((submitted || carried == AfterPlayerCard::Join) && !view.online_job_running))
    join_a_friend(frame, link, state, view, lobby, actions);
  if (servers.activated) {
    frame.cues.push_back(menu::kCueModalOpened);
    state.dialog_text.reset();
    state.dialog = OnlineDialog::Servers;
    state.dialog_opened_at = now;
  }

  // Replaces the whole prompt list on each root frame. The lobby and match faces return earlier
  // and leave it untouched.
  link.prompts = std::vector<menu::MenuPromptEntry>{{menu::MenuAction::NextTab, "Switch tab"},
                                                    {menu::MenuAction::Confirm, "Join"},
                                                    {menu::MenuAction::Back, "Back"}};
  return OnlineFace::Root;
}

}  // namespace zk::menu_online
