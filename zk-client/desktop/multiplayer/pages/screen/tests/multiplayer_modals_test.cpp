// The multiplayer screen's modals and the join password prompt: which modal the state asks for, the
// rename dialog's canonical draft with OK, Cancel and the rejoin, the connecting dialog naming the
// address joined with its elapsed time and Cancel connection, the waiting dialog's thirteen rows
// and the players beyond them with Cancel start, and the password prompt that takes a game's whole
// 64-byte password, submits on Enter as its template allows and pulses its text cursor red.
#include "zk/multiplayer_screen/multiplayer_modals.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "zk/frontend_controls/focus_cue.h"
#include "zk/frontend_menu/menu_resources.h"
#include "zk/multiplayer/multiplayer_state.h"
#include "zk/network_host/host_lobby.h"
#include "zk/network_host/join_request.h"
#include "zk/platform/clock.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui/paint.h"
#include "zk/ui/ui.h"
#include "zk/ui_testkit/harness.h"

namespace zk::multiplayer_screen {
namespace {

using ui::Role;

// Checks which dialog the multiplayer state brings up and what the dialog's buttons do to that
// state. ModalPage owns the state, the harness and a desk whose callbacks record sounds, saved
// names and joined addresses. Its join() puts the state in a member lobby over a CountingEndpoint,
// whose counter tells whether a join request was sent. The tests then set the lobby's fields by
// hand in place of a host's messages, run frames and press buttons. join() has to come before
// member() or endpoint is used.
class CountingEndpoint final : public network_transport::SessionEndpoint {
 public:
  [[nodiscard]] std::optional<net::PeerId> local_peer() const override { return net::PeerId{2}; }
  [[nodiscard]] std::optional<std::chrono::nanoseconds> peer_round_trip(net::PeerId) const override {
    return std::nullopt;
  }
  [[nodiscard]] std::expected<void, net::TransportError> send(std::optional<net::PeerId>, std::uint8_t,
                                                              base::Bytes) override {
    // Nothing is transmitted; the count and the reported success are all the prompt's tests need.
    ++sends;
    return {};
  }
  // Succeeds without adding events, so the lobby never hears from a host and moves on only when a
  // test changes its fields.
  [[nodiscard]] std::expected<void, net::TransportError> receive(std::vector<net::TransportEvent>&) override {
    return {};
  }
  void disconnect(std::optional<net::PeerId>) override {}
  int sends = 0;
};

struct ModalPage {
  multiplayer::MultiplayerState state = multiplayer::new_multiplayer_state();
  std::vector<std::string> joined;
  std::vector<std::string> saved;
  std::vector<std::uint8_t> sounds;
  // Not owned: the lobby holds the endpoint. Null until join(), and usable only while that lobby
  // keeps it.
  CountingEndpoint* endpoint = nullptr;
  MultiplayerScreenDesk desk{
      .state = state,
      .request_sound = [this](std::uint8_t sound) { sounds.push_back(sound); },
      .save_settings = [this](std::string_view name, std::uint8_t) -> std::optional<std::string> {
        saved.emplace_back(name);
        return std::nullopt;
      },
      .join_address = [this](std::string_view address) -> std::optional<std::string> {
        joined.emplace_back(address);
        // Refuses whatever address it gets, so a rejoin can be recognised by this sentence in
        // status_text.
        return std::string("Choose a player name first.");
      }};
  ui_testkit::UiHarness harness{[this](ui::Ui& ui) { multiplayer_central_panel(desk, state, ui); },
                                ui::Vec2{800.0F, 600.0F}};

  ModalPage() { state.lobby_refresh_requested = true; }
  void join() {
    auto owned = std::make_unique<CountingEndpoint>();
    // Taken before the move below, which leaves owned null.
    endpoint = owned.get();
    state.game.lobby = network_host::make_member_lobby(std::move(owned), "Bob");
    state.game.online = network_host::OnlineState::LobbyOpen;
  }
  // std::get throws if the lobby is not a member lobby, for example before join().
  [[nodiscard]] network_host::MemberLobby& member() {
    return std::get<network_host::MemberLobby>(state.game.lobby);
  }
  [[nodiscard]] bool shows(std::string_view name) const {
    for (const auto& [id, node] : harness.tree().nodes)
      if (ui_testkit::node_name(node) == name) return true;
    return false;
  }
  // Finds a node by its name alone, for widgets whose role does not matter to the test. The
  // pointer leads into the harness's tree, so look it up again after a frame.
  [[nodiscard]] const ui::AccessNode* named(std::string_view name) const {
    for (const auto& [id, node] : harness.tree().nodes)
      if (ui_testkit::node_name(node) == name) return &node;
    return nullptr;
  }
  // A modal is placed by the size it measured a frame before: the click waits for it to settle.
  bool click(std::string_view button) {
    (void)harness.frame();
    const ui::AccessNode* node = harness.find_node(Role::Button, button);
    // False means the button was missing or had no place on screen; callers assert on it, so that
    // a click that never happened is not taken for one without effect.
    if (node == nullptr || !node->bounds) return false;
    const auto& b = *node->bounds;
    // Clicks the middle of the bounds, which are left, top, right, bottom: 100, 200, 180, 220
    // gives the point 140, 210. The frames after it let the panel act on the click and then
    // redraw.
    harness.click_at({static_cast<float>((b[0] + b[2]) / 2.0), static_cast<float>((b[1] + b[3]) / 2.0)});
    (void)harness.frame();
    (void)harness.frame();
    return true;
  }
  bool set_text(std::string_view field, std::string text) {
    const std::optional<ui::WidgetId> id = harness.find_node_id(Role::TextInput, field);
    if (!id) return false;
    // Replaces the whole text in one event instead of typing it. The field's own limits still
    // apply: 65 bytes sent to the password field leave 64 in the draft.
    harness.push(ui::InputEvent::set_value_text(*id, std::move(text)));
    (void)harness.frame();
    (void)harness.frame();
    return true;
  }
};

TEST(MultiplayerModals, TheElapsedTimeReadsHoursMinutesAndSeconds) {
  EXPECT_EQ(connection_elapsed_text(0), "0:00:00");
  EXPECT_EQ(connection_elapsed_text(65), "0:01:05");
  // 3725 is 3600 + 2 * 60 + 5. Minutes and seconds are padded to two digits, hours are not.
  EXPECT_EQ(connection_elapsed_text(3725), "1:02:05");
  EXPECT_EQ(connection_elapsed_text(36000), "10:00:00");
}

TEST(MultiplayerModals, APasswordIsCutBeforeACharacterThatWouldNotFit) {
  EXPECT_EQ(cut_to_bytes(std::string(65, 'a'), 64), std::string(64, 'a'));
  // The accented letter takes two bytes in UTF-8: 63 + 2 is 65, over the limit, so it is dropped
  // whole instead of being split. In the next case 62 + 2 is exactly 64 and it stays.
  EXPECT_EQ(cut_to_bytes(std::string(63, 'a') + "\u00e9", 64), std::string(63, 'a'));
  EXPECT_EQ(cut_to_bytes(std::string(62, 'a') + "\u00e9", 64), std::string(62, 'a') + "\u00e9");
  EXPECT_EQ(cut_to_bytes("short", 64), "short");
}

TEST(MultiplayerModals, TheStateChoosesAtMostOneModal) {
  ModalPage page;
  EXPECT_EQ(multiplayer_modal(page.state), MultiplayerModal::None);
  page.join();
  // Zero will do: multiplayer_modal receives only the state and no clock, so it cannot depend on
  // how long the join has taken.
  page.state.join_started_at = platform::Duration{};
  EXPECT_EQ(multiplayer_modal(page.state), MultiplayerModal::Connecting);  // no challenge yet
  // A password is now wanted and the join has not been sent, so the prompt takes over and the
  // connecting dialog must give way.
  page.member().password_requirement = 1;
  EXPECT_EQ(multiplayer_modal(page.state), MultiplayerModal::None);  // the password prompt instead
  EXPECT_TRUE(join_password_prompt_shown(page.state));
  // Once the request is out the prompt closes and the wait for the host is shown again.
  page.member().join_sent = true;
  EXPECT_EQ(multiplayer_modal(page.state), MultiplayerModal::Connecting);
  EXPECT_FALSE(join_password_prompt_shown(page.state));
  page.member().view.emplace();
  EXPECT_EQ(multiplayer_modal(page.state), MultiplayerModal::None);  // the lobby view arrived
  page.member().started.emplace();
  EXPECT_EQ(multiplayer_modal(page.state), MultiplayerModal::Waiting);
  // started is still set here, so this also proves that the rename dialog comes before the waiting
  // one.
  page.state.rename_retry = multiplayer::RenameRetry{"Bob", std::nullopt};
  EXPECT_EQ(multiplayer_modal(page.state), MultiplayerModal::Rename);

  ModalPage host;
  // No endpoint is needed, because this lobby is only examined and no frame is run on it.
  host.state.game.lobby = network_host::make_host_lobby(nullptr, "Ann");
  host.state.game.online = network_host::OnlineState::LobbyOpen;
  // The same field that brings up Connecting for a member has no such effect for a host.
  host.state.join_started_at = platform::Duration{};
  EXPECT_EQ(multiplayer_modal(host.state), MultiplayerModal::None);  // never connecting
  std::get<network_host::HostLobby>(host.state.game.lobby).started = true;
  EXPECT_EQ(multiplayer_modal(host.state), MultiplayerModal::Waiting);
}

TEST(MultiplayerModals, TheRenameDraftTakesItsCanonicalFormAndAnEmptyOneKeepsOkDisabled) {
  struct Case {
    std::string draft;
    bool ok;
  };
  // Control characters are dropped while spaces leave something behind, so the first draft still
  // makes a name. The second holds nothing but control characters and comes out empty.
  const std::vector<Case> cases = {{" \x01 \x02", true}, {"\x01\x02", false}, {"Bob", true}};
  for (const Case& each : cases) {
    ModalPage page;
    page.state.rename_retry = multiplayer::RenameRetry{each.draft, std::nullopt};
    (void)page.harness.frame();
    (void)page.harness.frame();
    const ui::AccessNode* ok = page.harness.find_node(Role::Button, "OK");
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->disabled, !each.ok) << each.draft;
    // With no address to rejoin, the dialog shows just this request; with one, as in the next
    // test, the host's refusal stands in front of it.
    EXPECT_TRUE(page.shows("Please enter a new player name."));
  }
}

TEST(MultiplayerModals, OkRenamesSavesAndJoinsAgainAndCancelOnlyCloses) {
  ModalPage page;
  // The second value is the address OK joins again after the new name is taken.
  page.state.rename_retry = multiplayer::RenameRetry{"Ann", std::string("enet://127.0.0.1:5000")};
  (void)page.harness.frame();
  EXPECT_TRUE(page.shows("The host refused this player name.\nPlease enter a new player name."));
  ASSERT_TRUE(page.set_text("New player name", "Bob Lee of the valley"));
  ASSERT_TRUE(page.state.rename_retry.has_value());
  // Spaces turn into dots and the name stops at 16 bytes, so "Bob Lee of the valley" is cut after
  // the v. The draft is already changed while the dialog is open, before OK.
  EXPECT_EQ(page.state.rename_retry->player_name, "Bob.Lee.of.the.v");
  ASSERT_TRUE(page.click("OK"));
  EXPECT_FALSE(page.state.rename_retry.has_value());
  EXPECT_EQ(page.state.player_name, "Bob.Lee.of.the.v");
  EXPECT_EQ(page.saved, (std::vector<std::string>{"Bob.Lee.of.the.v"}));
  EXPECT_EQ(page.joined, (std::vector<std::string>{"enet://127.0.0.1:5000"}));
  // The dialog closes even though the rejoin failed; the failure is told in the status line.
  EXPECT_EQ(page.state.status_text, "Choose a player name first.");  // the failed rejoin's sentence
  EXPECT_EQ(page.sounds, (std::vector<std::uint8_t>{0}));

  ModalPage cancelled;
  // Set so that the last check can tell an untouched name from a replaced one.
  cancelled.state.player_name = "Ann";
  cancelled.state.rename_retry = multiplayer::RenameRetry{"Ann", std::nullopt};
  (void)cancelled.harness.frame();
  ASSERT_TRUE(cancelled.click("Cancel"));
  EXPECT_FALSE(cancelled.state.rename_retry.has_value());
  EXPECT_TRUE(cancelled.joined.empty());
  EXPECT_EQ(cancelled.state.player_name, "Ann");
}

TEST(MultiplayerModals, TheConnectingDialogNamesTheAddressJoinedAndCancelLeaves) {
  ModalPage page;
  page.join();
  // The draft differs from the target on purpose: the user may edit the field while connecting,
  // and the dialog must name the address really being joined.
  page.state.drafts.join_address_text = "enet://typed:1";
  page.state.join_target_text = "enet://127.0.0.1:27215";
  // Started now, so that the elapsed time begins near zero; now() can fail, and then zero stands
  // in.
  page.state.join_started_at = platform::SteadyMonotonicClock{}.now().value_or(platform::Duration{});
  (void)page.harness.frame();
  EXPECT_TRUE(page.shows("Connecting to the host\u2026"));
  EXPECT_TRUE(page.shows("enet://127.0.0.1:27215"));
  EXPECT_FALSE(page.shows("enet://typed:1"));
  ASSERT_NE(page.named("Connection elapsed time"), nullptr);
  ASSERT_TRUE(page.click("Cancel connection"));
  EXPECT_EQ(page.state.status_text, kConnectionCancelledText);
  EXPECT_EQ(multiplayer::network_game_state(page.state), multiplayer::NetworkGameState::Idle);
}

TEST(MultiplayerModals, TheWaitingDialogShowsThirteenRowsAndNamesTheOthersBelow) {
  // 13 fills the rows exactly and must give no extra line; 14 is the first count with a player
  // left over.
  for (const std::size_t count : {std::size_t{13}, std::size_t{14}}) {
    ModalPage page;
    page.join();
    page.member().started.emplace();
    // Counted from 1 so that the name matches the row number: P14 is the one without a row.
    for (std::size_t i = 1; i <= count; ++i) page.state.waiting_for_names.push_back("P" + std::to_string(i));
    (void)page.harness.frame();
    EXPECT_NE(page.named("Waiting player 13"), nullptr);
    EXPECT_EQ(page.named("Waiting player 14"), nullptr);
    // One check for both counts: the line must be there for 14 and absent for 13.
    EXPECT_EQ(page.shows("Additional waiting players: P14"), count == 14) << count;
    ASSERT_NE(page.named("Pending player confirmations"), nullptr);
  }
  ModalPage page;
  page.join();
  // No waiting names are given: started alone brings up the dialog, so Cancel start works with an
  // empty list too.
  page.member().started.emplace();
  (void)page.harness.frame();
  ASSERT_TRUE(page.click("Cancel start"));
  EXPECT_EQ(page.state.status_text, kStartCancelledText);
  EXPECT_EQ(multiplayer::network_game_state(page.state), multiplayer::NetworkGameState::Idle);
}

TEST(JoinPasswordPrompt, ATwentyCharacterPasswordIsTypedAndSentAnd65BytesCannotBeTyped) {
  ModalPage page;
  page.join();
  page.member().password_requirement = 1;
  (void)page.harness.frame();
  EXPECT_TRUE(page.shows("Password required"));
  ASSERT_TRUE(page.set_text("Game password", std::string(65, 'k')));
  EXPECT_EQ(page.state.drafts.join_password_text, std::string(64, 'k'));
  ASSERT_TRUE(page.set_text("Game password", "twenty-characters-pw"));
  ASSERT_EQ(page.state.drafts.join_password_text.size(), 20U);
  // The field is masked: a reader hears that it is a password field, never what it holds.
  (void)page.harness.frame();
  EXPECT_FALSE(ui_testkit::tree_mentions(page.harness.tree(), "characters-pw"));
  ASSERT_TRUE(page.click("OK"));
  // The status text is printed on failure because a refusal leaves its reason there.
  EXPECT_TRUE(page.member().join_sent) << page.state.status_text;
  // Exactly one: a click on OK must not send the request twice.
  EXPECT_EQ(page.endpoint->sends, 1);
  EXPECT_EQ(page.sounds, (std::vector<std::uint8_t>{0}));
  EXPECT_FALSE(page.shows("Password required"));
}

// Enter in the password field submits unless the prompt's template names another default push
// button than OK; OK always submits. An empty password is refused with its sentence and the prompt
// stays.
TEST(JoinPasswordPrompt, EnterSubmitsUnlessTheTemplatesDefaultButtonIsAnotherAndAnEmptyOneIsRefused) {
  struct EnterCase {
    std::string name;
    std::optional<std::uint16_t> default_button;  // none: no template
    bool submitted;
  };
  const std::vector<EnterCase> cases{
      {"without a template", std::nullopt, true},
      {"OK is the template's default button", 1, true},
      {"another default button", 2, false},
  };
  for (const EnterCase& c : cases) {
    ModalPage page;
    // Declared outside the if because the desk keeps only a pointer to it, and the frames below
    // still read through that pointer.
    std::map<std::uint16_t, frontend_menu::DialogTemplate> templates;
    if (c.default_button) {
      frontend_menu::DialogTemplate prompt;
      prompt.rect = frontend_menu::DialogRect{0, 0, 175, 41};
      frontend_menu::DialogControl button;
      // By the cases above, 1 is OK and 2 is some other button.
      button.id = *c.default_button;
      button.window_class =
          frontend_menu::NameOrOrdinal{frontend_menu::NameOrOrdinal::Kind::Name, 0, "Button"};
      button.style = 0x10000001;  // visible, the default push button
      prompt.controls.push_back(button);
      templates.emplace(206, std::move(prompt));
      page.desk.dialog_templates = &templates;
    }
    page.join();
    page.member().password_requirement = 1;
    (void)page.harness.frame();
    ASSERT_TRUE(page.set_text("Game password", "secret")) << c.name;
    const std::optional<ui::WidgetId> field = page.harness.find_node_id(Role::TextInput, "Game password");
    ASSERT_TRUE(field.has_value()) << c.name;
    // Gives the field the focus directly; the frame after it lets that take effect before Enter is
    // sent.
    ui::request_focus(page.harness.context(), *field);
    (void)page.harness.frame();
    page.harness.key(ui::Key::Enter);
    (void)page.harness.frame();
    EXPECT_EQ(page.member().join_sent, c.submitted) << c.name;
    // Only here is the prompt still open; in the other cases Enter has already sent the request
    // and there is no OK left to click.
    if (!c.submitted) {
      ASSERT_TRUE(page.click("OK")) << c.name;
      EXPECT_TRUE(page.member().join_sent) << c.name << ": OK still submits";
    }
  }

  ModalPage page;
  page.join();
  page.member().password_requirement = 1;
  (void)page.harness.frame();
  // Blanks count as no password, so the request is refused before it reaches the endpoint and the
  // counter stays at 0.
  ASSERT_TRUE(page.set_text("Game password", "   "));
  ASSERT_TRUE(page.click("OK"));
  EXPECT_EQ(page.state.status_text, network_host::kTypePasswordText);
  EXPECT_FALSE(page.member().join_sent);
  EXPECT_EQ(page.endpoint->sends, 0);
  EXPECT_TRUE(page.shows("Password required")) << "the prompt stays";
}

// The colours of the text cursors the frame painted: the vertical 1-point lines inside `area`.
std::vector<ui::Color32> cursor_colours(const ui::FrameOutput& output, const ui::Rect& area) {
  // A segment counts when both its ends share one x and the first end lies in the area. The result
  // keeps paint order, and its size tells how many cursors were drawn.
  std::vector<ui::Color32> colours;
  for (const ui::ClippedShape& clipped : output.shapes)
    if (const auto* line = std::get_if<ui::LineSegmentShape>(&clipped.shape.value))
      if (line->points[0].x == line->points[1].x && area.contains(line->points[0]))
        colours.push_back(line->stroke.color);
  return colours;
}

// While the prompt's field holds the focus its text cursor pulses: the text's colour for half a
// second, then red for half a second.
TEST(JoinPasswordPrompt, TheTextCursorPulsesRed) {
  ModalPage page;
  page.join();
  page.member().password_requirement = 1;
  (void)page.harness.frame();
  const std::optional<ui::WidgetId> field = page.harness.find_node_id(Role::TextInput, "Game password");
  ASSERT_TRUE(field.has_value());
  const ui::AccessNode* node = page.harness.node(*field);
  ASSERT_TRUE(node != nullptr && node->bounds.has_value());
  const auto& b = *node->bounds;
  // The node's bounds are left, top, right, bottom; the rectangle takes them as its two corners.
  const ui::Rect area{{static_cast<float>(b[0]), static_cast<float>(b[1])},
                      {static_cast<float>(b[2]), static_cast<float>(b[3])}};
  ui::request_focus(page.harness.context(), *field);
  (void)page.harness.frame();
  const std::vector<ui::Color32> first = cursor_colours(page.harness.frame(), area);
  ASSERT_EQ(first.size(), 1U) << "one text cursor in the focused field";
  EXPECT_NE(first[0], frontend_controls::kAttentionRed);
  // About 0.6 s into the pulse, within the red half that runs from 0.5 to 1.0 s, and clear of its
  // edge.
  page.harness.advance_time(0.6);
  EXPECT_EQ(cursor_colours(page.harness.frame(), area),
            (std::vector<ui::Color32>{frontend_controls::kAttentionRed}));
  // Now about 1.1 s, which is 0.1 s into the next round, so the first colour must be back.
  page.harness.advance_time(0.5);
  EXPECT_EQ(cursor_colours(page.harness.frame(), area), first);
}

}  // namespace
}  // namespace zk::multiplayer_screen
