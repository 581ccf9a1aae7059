// The Rooms tab and the room page. The pages read the network record and give their changes as
// actions; the tab's owner applies them through the record's named transitions and starts the room
// operations of the session pump. Member names, chat lines and listings come from peers as the room
// traffic cleaned them, and each is drawn clipped to its row.
#include "zk/multiplayer_rooms/rooms_tab.h"

#include <algorithm>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include <fmt/format.h>

#include "zk/frontend_controls/classic_controls.h"
#include "zk/frontend_controls/original_buttons.h"
#include "zk/frontend_controls/original_text.h"
#include "zk/frontend_controls/visuals.h"
#include "zk/multiplayer/hosting.h"
#include "zk/multiplayer/multiplayer_state.h"
#include "zk/multiplayer/page_transitions.h"
#include "zk/multiplayer_pages/game_list.h"
#include "zk/multiplayer_pages/page_parts.h"
#include "zk/multiplayer_pages/row_list.h"
#include "zk/multiplayer_tick/multiplayer_jobs.h"
#include "zk/multiplayer_tick/room_connection.h"
#include "zk/multiplayer_tick/room_operations.h"
#include "zk/net/chat.h"
#include "zk/network_discovery/lobby_game.h"
#include "zk/network_host/host_lobby.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui/ui.h"

namespace zk::multiplayer_rooms {

namespace {

using multiplayer::MultiplayerState;
using multiplayer::RoomConnection;
using multiplayer_pages::multiplayer_action_button;

// The room's host is always member 1.
constexpr net::PeerId kHostMember{1};

// Turns a position relative to the page into a screen rectangle, so that the whole tab moves with
// its origin.
[[nodiscard]] ui::Rect at(ui::Vec2 origin, float x, float y, float width, float height) {
  return ui::Rect::from_min_size({origin.x + x, origin.y + y}, {width, height});
}

// Looks through this frame's events for Enter going down; a release does not count. It neither
// consumes the event nor asks who has the focus, so the caller must check the focus itself.
[[nodiscard]] bool enter_pressed(const ui::UiContext& context) {
  return ui::with_input(context, [](ui::InputState& input) {
    for (const ui::InputEvent& event : input.events)
      if (event.kind == ui::EventKind::Key && event.pressed && event.key == ui::Key::Enter) return true;
    return false;
  });
}

// The role is either a HostLobby or a MemberLobby, and both keep a chat. The reference points into
// the room, so it must not outlive the connection.
[[nodiscard]] const net::ChatState& room_chat(const RoomConnection& room) {
  if (const auto* host = std::get_if<network_host::HostLobby>(&room.role)) return host->chat;
  return std::get<network_host::MemberLobby>(room.role).chat;
}

// A host reads the entries it lists itself and a member the listing it received; both have the
// same element type, so the page draws them in one way.
[[nodiscard]] const std::vector<net::MemberEntry>& room_games(const RoomConnection& room) {
  if (const auto* host = std::get_if<network_host::HostLobby>(&room.role)) return host->entries;
  return std::get<network_host::MemberLobby>(room.role).listed_games;
}

[[nodiscard]] bool hosting(const RoomConnection& room) {
  return std::holds_alternative<network_host::HostLobby>(room.role);
}

// The host, or a member whose request went out or whose room needs no password (or has not asked).
[[nodiscard]] bool entered(const RoomConnection& room) {
  if (hosting(room)) return true;
  const auto& member = std::get<network_host::MemberLobby>(room.role);
  // A requirement other than 0 or 2 with no request sent gives false, and the page then shows the
  // password field; once join_sent is set the field goes away.
  return member.join_sent || member.password_requirement == 0 || member.password_requirement == 2;
}

// A host has its fixed id, while a member's id comes from its chat state and may still be empty.
[[nodiscard]] std::optional<net::PeerId> local_member(const RoomConnection& room) {
  if (hosting(room)) return kHostMember;
  return room_chat(room).own_id;
}

// The board follows the newest line; a switch the player did not cause by typing is a cue. Gives
// the board shown from here on in this frame.
[[nodiscard]] bool follow_new_lines(const RoomConnection& room, RoomsActions& actions,
                                    std::optional<std::uint8_t>& cue) {
  const net::ChatState& chat = room_chat(room);
  // The record is not changed while the page is drawn, so the board is followed in this local copy
  // and the record learns of it through the actions.
  bool private_board = room.private_board;
  // The counter tells that lines came since the last mark; the history is checked as well because
  // back() on an empty one is undefined.
  if (room.chat_seen < chat.line_counter && !chat.history.empty()) {
    // When several lines arrive in one frame, the newest alone decides the board.
    const net::ChatLine& newest = chat.history.back();
    const bool to_private = newest.kind == net::ChatKind::Whisper;
    // A whisper from another member while the public board is shown gives kToPrivateSound and a
    // switch; the player's own whisper switches the board in silence.
    if (!newest.local && to_private != private_board) cue = to_private ? kToPrivateSound : kToPublicSound;
    if (to_private != private_board) actions.emplace_back(ShowRoomBoard{to_private});
    private_board = to_private;
  }
  // Unequal rather than less, so that the mark also follows a counter that is lower than the lines
  // seen.
  if (room.chat_seen != chat.line_counter) actions.emplace_back(MarkRoomChatSeen{chat.line_counter});
  return private_board;
}

// Draws the create group and the room listing, and turns this frame's clicks into actions. Apart
// from the drafts, which the fields edit in place, nothing is changed here; the buttons work from
// local copies of the selection, so a row and its button agree within the frame.
RoomsActions rooms_list(const RoomsDesk& desk, ui::Ui& ui, ui::Vec2 origin) {
  const MultiplayerState& state = desk.state;
  RoomsActions actions;
  // Creating or entering a room needs a free job slot and a player name.
  const bool ready = !state.multiplayer_job && !state.player_name.empty();
  const ui::FontId font = frontend_controls::style_font(ui);
  frontend_controls::original_group_frame(ui, at(origin, 10.0F, 118.0F, 240.0F, 238.0F), "Create a room",
                                          font);
  (void)frontend_controls::original_label_str(ui, at(origin, 22.0F, 134.0F, 216.0F, 14.0F), "Room name");
  (void)multiplayer_pages::multiplayer_text_field(ui, at(origin, 22.0F, 150.0F, 216.0F, 22.0F),
                                                  "multiplayer-room-name", "Room name",
                                                  desk.drafts.room_name_text, true, 48);
  multiplayer_pages::create_password_field(desk.drafts, ui, origin.x, origin.y, 178.0F);
  const bool create =
      multiplayer_action_button(ui, at(origin, 22.0F, 236.0F, 216.0F, 24.0F), "Create Room", ready,
                                "Open a room that others can enter to chat and find games.");
  (void)frontend_controls::original_label_str(ui, at(origin, 22.0F, 270.0F, 216.0F, 14.0F),
                                              "A room keeps a chat and the games");
  (void)frontend_controls::original_label_str(ui, at(origin, 22.0F, 286.0F, 216.0F, 14.0F),
                                              "of its members together. Games");
  (void)frontend_controls::original_label_str(ui, at(origin, 22.0F, 302.0F, 216.0F, 14.0F),
                                              "created inside a room are listed there.");

  frontend_controls::original_group_frame(ui, at(origin, 260.0F, 36.0F, 366.0F, 320.0F), "Rooms available",
                                          font);
  std::vector<multiplayer_pages::GameListRow> rows;
  // Holds, for each drawn row, its index in the lobby listing, since games are left out of the
  // rows. A listing of game, room, room gives entries 1 and 2, so a click on row 0 selects entry
  // 1.
  std::vector<std::size_t> entries;
  for (std::size_t i = 0; i < state.lobby_listing.size(); ++i) {
    if (!state.lobby_listing[i].room) continue;
    rows.push_back(
        multiplayer_pages::game_row_from_lobby_entry(state.lobby_listing[i], state.selected_game == i));
    entries.push_back(i);
  }
  // The placeholder row goes into rows but not into entries, so a click on it fails the range
  // check below and chooses nothing.
  if (rows.empty()) {
    // An empty list means one thing while the refresh job runs and another once it is over, so the
    // text tells them apart.
    const bool refreshing =
        state.multiplayer_job && std::holds_alternative<multiplayer::LobbyRefreshJob>(*state.multiplayer_job);
    rows.push_back(multiplayer::placeholder_game_row(refreshing ? "Looking for games\u2026" : kNoRoomsText));
  }
  // The row chosen now is the one the Enter Room button below reads.
  std::optional<std::size_t> selected = state.selected_game;
  // The list control changes this copy when a column is clicked; the record gets the new order
  // through SortGameLists.
  std::uint8_t sort = state.game_list_sort;
  const std::optional<std::size_t> chosen =
      multiplayer_pages::multiplayer_game_list(ui, desk.icons, at(origin, 268.0F, 50.0F, 350.0F, 266.0F),
                                               multiplayer_pages::kRoomsListKey, rows, sort);
  if (sort != state.game_list_sort) actions.emplace_back(SortGameLists{sort});
  if (chosen && *chosen < entries.size()) {
    // The row is translated to its listing index before it is stored, as selected_game refers to
    // the whole listing.
    selected = entries[*chosen];
    actions.emplace_back(ChooseListedRow{*selected});
  }
  std::optional<std::string> target;
  // The stored selection may be out of range once the listing has changed, or may point at a game
  // instead of a room, so both are checked before the id is taken.
  if (selected && *selected < state.lobby_listing.size()) {
    const network_discovery::LobbyGame& entry = state.lobby_listing[*selected];
    // The same conversion that made the row says whether the entry is compatible; its second
    // argument, the selection mark, does not matter here.
    if (entry.room && multiplayer_pages::game_row_from_lobby_entry(entry, false).compatible)
      target = entry.id;
  }
  const bool enter =
      multiplayer_action_button(ui, at(origin, 268.0F, 324.0F, 170.0F, 24.0F), "Enter Room",
                                ready && target.has_value(), "Enter the room selected in Rooms available.");
  // A refresh needs no player name, so it waits for a running job alone.
  const bool refresh =
      multiplayer_action_button(ui, at(origin, 448.0F, 324.0F, 170.0F, 24.0F), "Refresh",
                                !state.multiplayer_job, "Ask the lobby service for its rooms again.");

  // At most one operation a frame, the first that applies.
  if (create) {
    // Creating comes before entering and entering before refreshing, so a frame never starts two
    // jobs.
    actions.emplace_back(CreateRoom{});
  } else if (enter && target) {
    actions.emplace_back(EnterListedRoom{std::move(*target)});
  } else if (refresh) {
    actions.emplace_back(RefreshRooms{});
  }
  return actions;
}

// The room page alone.
RoomsActions room_page(const RoomsDesk& desk, ui::Ui& ui, ui::Vec2 origin) {
  const MultiplayerState& state = desk.state;
  RoomsActions actions;
  // The dereference below needs a connection; without one the page draws nothing and asks for
  // nothing.
  if (!state.room_connection) return actions;
  // The reference stays good for the whole page because leaving or changing the room is given back
  // as an action and done after the page returns.
  const RoomConnection& room = *state.room_connection;
  const ui::UiContext& context = ui.context();
  const ui::FontId font = frontend_controls::style_font(ui);
  const bool ready = !state.multiplayer_job && !state.player_name.empty();

  frontend_controls::original_group_frame(
      ui, at(origin, 10.0F, 118.0F, 240.0F, 238.0F),
      room.name.empty() ? std::string("Room") : fmt::format("Room: {}", room.name), font);
  frontend_controls::original_group_frame(ui, at(origin, 260.0F, 36.0F, 366.0F, 180.0F), "Room chat", font);
  // Three cues are gathered separately, for new lines, the board buttons and the highlight, and
  // one of them is chosen further down.
  std::optional<std::uint8_t> line_cue;
  // The board as this frame shows it, after the lines and the player's choice below.
  bool private_board = follow_new_lines(room, actions, line_cue);

  std::optional<std::uint8_t> board_cue;
  const ui::Response public_board = frontend_controls::original_toggle_button_id(
      ui, at(origin, 268.0F, 48.0F, 62.0F, 16.0F), "multiplayer-board", "Public", "Public", true,
      !private_board);
  const ui::Response private_board_button = frontend_controls::original_toggle_button_id(
      ui, at(origin, 332.0F, 48.0F, 62.0F, 16.0F), "multiplayer-board", "Private", "Private", true,
      private_board);
  // A click on the board already shown does nothing and makes no sound. The action follows the one
  // from new lines, so when a whisper arrives in the same frame as a click on Public, the record
  // gets true and then false and the click wins.
  if (frontend_controls::is_activated(ui, public_board) && private_board) {
    private_board = false;
    board_cue = kBoardSound;
    actions.emplace_back(ShowRoomBoard{false});
  } else if (frontend_controls::is_activated(ui, private_board_button) && !private_board) {
    private_board = true;
    board_cue = kBoardSound;
    actions.emplace_back(ShowRoomBoard{true});
  }

  std::vector<multiplayer_pages::ChatLogLine> lines;
  for (const net::ChatLine& line : room_chat(room).history) {
    const bool whisper = line.kind == net::ChatKind::Whisper;
    // The private board shows the whispers and the public board all other kinds, so a line appears
    // on exactly one of them.
    if (whisper == private_board) lines.push_back({line.text, static_cast<std::uint8_t>(line.kind)});
  }
  multiplayer_pages::multiplayer_chat_panel(
      ui, ui::Rect{{origin.x + 268.0F, origin.y + 66.0F}, {origin.x + 618.0F, origin.y + 186.0F}}, lines);

  // The members by their names' bytes, equal names in the room's order.
  std::vector<net::LobbyMember> members = multiplayer::room_member_list(room);
  // Sorts the list made for this frame, not the room's own. The hovered and chosen rows below are
  // indexes into this sorted list, so rows and decorations must be filled in the same order.
  std::ranges::stable_sort(members, {}, &net::LobbyMember::name);
  std::vector<multiplayer_pages::MultiplayerListRow> rows;
  std::vector<multiplayer_pages::RowDecoration> decorations;
  for (const net::LobbyMember& member : members) {
    // Recipients are kept by member id and not by row, so the marks stay with the right people
    // when the sorting shifts the rows.
    const bool recipient =
        std::ranges::find(room.private_recipients, member.id) != room.private_recipients.end();
    rows.push_back({member.name, private_board && recipient, true});
    // On the public board everyone is highlighted, since everyone reads it; on the private board
    // just the marked recipients are.
    const std::uint8_t highlight =
        !private_board || recipient ? multiplayer_pages::kHighlighted : multiplayer_pages::kNotHighlighted;
    decorations.push_back({multiplayer_pages::kPlayerEntry, 0, highlight, member.nation});
  }
  const bool is_entered = entered(room);
  // The short list ends at 134 + 126 = 260, above the password label at 266; the long one ends at
  // 318, above the Leave Room button at 326.
  const ui::Rect list_rect = at(origin, 18.0F, 134.0F, 224.0F, is_entered ? 184.0F : 126.0F);
  const std::optional<std::size_t> hovered = multiplayer_pages::hovered_row(context, kInLobbyKey);
  // The hovered row was left by the frame before, and a member may have gone since, so the index
  // is checked before it is used.
  const bool hovers_member = hovered && *hovered < members.size();
  multiplayer_pages::multiplayer_hint_area(
      ui, list_rect, kInLobbyKey,
      members_hint(hovers_member ? std::optional<std::string_view>(members[*hovered].name) : std::nullopt,
                   hovers_member ? members[*hovered].nation : 0, private_board));
  // A keyboard walk through the members only moves the focus: Space or Enter marks the focused one,
  // so that arrowing through the private board changes no recipient.
  const multiplayer_pages::RowListResult chosen = multiplayer_pages::multiplayer_row_list(
      ui, list_rect, kInLobbyKey, rows, decorations, desk.icons,
      {multiplayer_pages::PressMode::None, multiplayer_pages::KeyChoice::Confirms});
  std::optional<std::uint8_t> highlight_cue;
  // A choice has an effect only on the private board, and the player's own row is left out, as a
  // whisper to oneself has no use.
  if (chosen.chosen && private_board && *chosen.chosen < members.size() &&
      members[*chosen.chosen].id != local_member(room)) {
    const net::PeerId id = members[*chosen.chosen].id;
    const bool held = std::ranges::find(room.private_recipients, id) != room.private_recipients.end();
    // Taking a mark away works at any count, but a new one needs a free place: with 14 marked,
    // choosing another member adds no action and no sound.
    if (held || room.private_recipients.size() < kMaxRecipients) {
      actions.emplace_back(MarkRoomRecipient{id, !held});
      highlight_cue = kHighlightSound;
    }
  }
  // One sound a frame at most: the highlight goes before the board click, and the click before the
  // new line. The callback may be unset.
  if (const std::optional<std::uint8_t> cue =
          highlight_cue ? highlight_cue : (board_cue ? board_cue : line_cue);
      cue && desk.request_sound) {
    desk.request_sound(*cue);
  }

  const ui::Response entry = multiplayer_pages::multiplayer_text_field(
      ui, ui::Rect{{origin.x + 268.0F, origin.y + 190.0F}, {origin.x + 618.0F, origin.y + 210.0F}},
      "multiplayer-room-chat", "Room chat", desk.drafts.chat_draft, true, 200);
  // The focus test keeps an Enter meant for something else, such as confirming a member row, from
  // sending the line. The draft is copied into the action and stays in the field until the send
  // has succeeded.
  if (ui::focused_widget(context) == entry.id && enter_pressed(context))
    actions.emplace_back(SendRoomChat{desk.drafts.chat_draft});

  bool enter_room = false;
  if (!is_entered) {
    (void)frontend_controls::original_label_str(ui, at(origin, 18.0F, 266.0F, 224.0F, 14.0F),
                                                "Room password");
    (void)multiplayer_pages::multiplayer_text_field(
        ui, at(origin, 18.0F, 282.0F, 224.0F, 22.0F), "multiplayer-room-password", "Room password",
        desk.drafts.join_password_text, true, 64, std::nullopt, true);
    const ui::Response button = frontend_controls::original_push_button(
        ui, at(origin, 18.0F, 306.0F, 224.0F, 18.0F), "multiplayer-enter-room", "Enter room", true, false);
    // The result is kept for the end of the page, where it is weighed against the other
    // operations.
    enter_room = frontend_controls::is_activated(ui, button);
  }
  // Leaving stays possible while a job runs or the name is empty.
  const bool leave = multiplayer_action_button(ui, at(origin, 18.0F, 326.0F, 224.0F, 24.0F), "Leave Room",
                                               true, "Leave this room. A game you are in is not affected.");

  frontend_controls::original_group_frame(ui, at(origin, 260.0F, 224.0F, 366.0F, 132.0F),
                                          "Games in this room", font);
  const std::vector<net::MemberEntry>& games = room_games(room);
  std::vector<multiplayer_pages::GameListRow> game_rows;
  // Every game gets a row, so the row number is the index in games and no translation is needed as
  // in the rooms list.
  for (std::size_t i = 0; i < games.size(); ++i) {
    const net::MemberEntry& game = games[i];
    // The listing's first flag says that the game has a password, the second that it is open.
    game_rows.push_back(multiplayer_pages::game_row(game.name, game.players, game.capacity, !game.second_flag,
                                                    game.first_flag, game.second_flag,
                                                    state.selected_game == i));
  }
  // This row belongs to no game, so a click on it is ignored by the check for empty games below.
  if (game_rows.empty()) game_rows.push_back(multiplayer::placeholder_game_row(kNoRoomGamesText));
  // The game picked now is the one the Join A Game button below reads.
  std::optional<std::size_t> selected = state.selected_game;
  std::uint8_t sort = state.game_list_sort;
  const std::optional<std::size_t> picked = multiplayer_pages::multiplayer_game_list(
      ui, desk.icons,
      ui::Rect{{origin.x + 268.0F, origin.y + 238.0F}, {origin.x + 618.0F, origin.y + 318.0F}},
      multiplayer_pages::kRoomGamesListKey, game_rows, sort);
  if (sort != state.game_list_sort) actions.emplace_back(SortGameLists{sort});
  if (picked && !games.empty()) {
    selected = *picked;
    actions.emplace_back(ChooseListedRow{*picked});
  }
  std::optional<std::string> target;
  // A game that is not open gives no address, which leaves Join A Game disabled.
  if (selected && *selected < games.size() && games[*selected].second_flag) target = games[*selected].address;
  const bool join =
      multiplayer_action_button(ui, at(origin, 268.0F, 324.0F, 170.0F, 24.0F), "Join A Game",
                                ready && target.has_value(), "Join the game selected in this room.");
  const bool create =
      multiplayer_action_button(ui, at(origin, 448.0F, 324.0F, 170.0F, 24.0F), "Create a Game", ready,
                                "Create a game listed in this room only.");

  // At most one operation a frame, the first that applies.
  if (enter_room) {
    // The order decides when more than one button reports a click: the password goes first, then
    // leaving, joining and creating.
    actions.emplace_back(SubmitRoomPassword{});
  } else if (leave) {
    actions.emplace_back(LeaveRoom{});
  } else if (join && target) {
    actions.emplace_back(JoinRoomGame{std::move(*target)});
  } else if (create) {
    actions.emplace_back(HostRoomGame{});
  }
  return actions;
}

}  // namespace

// A missing name gives the general hint whatever the other arguments are. Ann of nation 3 gives
// her name and a second line with Nation 3, and the private board adds the highlight hint below;
// nation 0 leaves the nation line out.
std::string members_hint(std::optional<std::string_view> name, std::uint8_t nation, bool private_board) {
  if (!name) return std::string(kMembersHint);
  std::string text = nation != 0 ? fmt::format("{}\n - Nation {}", *name, nation) : std::string(*name);
  if (private_board) text += kPrivateHighlightHint;
  return text;
}

RoomsActions rooms_page(const RoomsDesk& desk, ui::Ui& ui, ui::Vec2 origin) {
  // The connection alone selects the page, so the rooms list returns in the first frame after the
  // connection is gone.
  if (desk.state.room_connection) return room_page(desk, ui, origin);
  return rooms_list(desk, ui, origin);
}

// Runs the frame in two steps: the player block with its changes, then the page with its own.
// desk.state must refer to the same record as state, because the page reads through the desk what
// was just applied here; a name typed in this frame thus already enables the buttons.
void rooms_tab(const RoomsDesk& desk, MultiplayerState& state, ui::Ui& ui, ui::Vec2 origin) {
  multiplayer_pages::apply_player_fields_actions(state,
                                                 multiplayer_pages::player_fields(desk.player, ui, origin));
  const ui::UiContext& context = ui.context();
  // The player's name typed since the last save is saved before a game or a room takes it.
  const auto flush_player = [&] {
    multiplayer_pages::apply_player_fields_actions(
        state, multiplayer_pages::flush_player_settings(desk.player, context));
  };
  // The page has returned its complete list before the first action is applied, so no reference it
  // held into the record is in use when an action replaces the room.
  for (RoomsAction& action : rooms_page(desk, ui, origin)) {
    std::visit(
        [&](auto& change) {
          using Change = std::decay_t<decltype(change)>;
          if constexpr (std::is_same_v<Change, SortGameLists>) {
            multiplayer::sort_game_lists(state, change.column);
          } else if constexpr (std::is_same_v<Change, ChooseListedRow>) {
            multiplayer::choose_listed_game(state, change.row);
          } else if constexpr (std::is_same_v<Change, ShowRoomBoard>) {
            multiplayer::show_room_board(state, change.private_board);
          } else if constexpr (std::is_same_v<Change, MarkRoomChatSeen>) {
            multiplayer::mark_room_chat_seen(state, change.lines);
          } else if constexpr (std::is_same_v<Change, MarkRoomRecipient>) {
            multiplayer::mark_room_recipient(state, change.member, change.marked);
          } else if constexpr (std::is_same_v<Change, SendRoomChat>) {
            // A returned sentence means that the line was refused; the draft is then kept for
            // another try and is cleared only after a send that went through.
            if (std::optional<std::string> refused = multiplayer_tick::send_room_chat(state, change.typed)) {
              multiplayer::show_status_line(state, std::move(*refused));
            } else {
              desk.drafts.chat_draft.clear();
            }
          } else if constexpr (std::is_same_v<Change, CreateRoom>) {
            // The save comes first so that the room is created under the name the player has just
            // typed.
            flush_player();
            multiplayer::show_refusal(state, multiplayer_tick::create_room(state));
          } else if constexpr (std::is_same_v<Change, EnterListedRoom>) {
            flush_player();
            multiplayer_tick::start_join_job(state, std::move(change.id), true);
          } else if constexpr (std::is_same_v<Change, RefreshRooms>) {
            multiplayer_tick::start_lobby_refresh(state);
          } else if constexpr (std::is_same_v<Change, SubmitRoomPassword>) {
            multiplayer_tick::submit_room_password(state);
          } else if constexpr (std::is_same_v<Change, LeaveRoom>) {
            multiplayer_tick::leave_room(state);
          } else if constexpr (std::is_same_v<Change, JoinRoomGame>) {
            flush_player();
            // Without the callback the click has no effect; with it, a refusal's sentence is
            // shown.
            if (desk.join_address) multiplayer::show_refusal(state, desk.join_address(change.address));
          } else {
            // The last branch takes whatever is left, so an action added to the variant without a
            // branch of its own stops the build here instead of hosting a game.
            static_assert(std::is_same_v<Change, HostRoomGame>);
            flush_player();
            // False asks for a game that is not private.
            if (desk.host_game) multiplayer::show_refusal(state, desk.host_game(false));
          }
        },
        action);
  }
}

}  // namespace zk::multiplayer_rooms
