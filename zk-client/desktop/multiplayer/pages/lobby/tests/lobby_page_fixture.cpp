// The lobby pages' test fixture.
#include "lobby_page_fixture.h"

#include <gtest/gtest.h>

#include <utility>
#include <variant>

#include "zk/base/sha256.h"
#include "zk/net/digest_record.h"
#include "zk/network_lobby/setup_message.h"
#include "zk/testkit/team_writer.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_id.h"

namespace zk::multiplayer_lobby::test {

std::optional<std::chrono::nanoseconds> RecordingEndpoint::peer_round_trip(net::PeerId) const {
  return std::nullopt;
}

// Copies the payload, so messages() can decode it long after the caller's buffer is gone. The
// receiver and the number beside it are dropped: tests see what was sent, not to whom.
std::expected<void, net::TransportError> RecordingEndpoint::send(std::optional<net::PeerId>, std::uint8_t,
                                                                 base::Bytes bytes) {
  sent.emplace_back(bytes.begin(), bytes.end());
  return {};
}

// Reports success and adds no event, so nothing ever arrives from the other side. A lobby changes
// only through what the page does and what the test edits.
std::expected<void, net::TransportError> RecordingEndpoint::receive(std::vector<net::TransportEvent>&) {
  return {};
}

void RecordingEndpoint::disconnect(std::optional<net::PeerId>) {}

// Decodes the recorded frames in the order they were sent. A frame that does not decode fails the
// test and is left out, so the result can be shorter than sent.
std::vector<net::LobbyMessage> RecordingEndpoint::messages() const {
  std::vector<net::LobbyMessage> decoded;
  for (const std::vector<std::uint8_t>& frame : sent) {
    auto message = net::decode_lobby_message(base::Bytes(frame));
    EXPECT_TRUE(message.has_value());
    if (message) decoded.push_back(std::move(*message));
  }
  return decoded;
}

// The changed flag forces a yes for tests that need unapplied settings. Otherwise the record is
// compared with the hosted setup, and the answer is no while either pointer is unset; LobbyPage's
// constructor sets both.
bool PageDesktop::room_setup_changed() const {
  if (changed) return true;
  return state != nullptr && hosted != nullptr &&
         multiplayer::room_setup_changed(*state, hosted->current_room_setup());
}

// Refuses every round with a sentence, so a test that gets as far as preparing a match sees an
// error and no session.
std::expected<network_session::PreparedLockstepMatch, std::string> PageDesktop::prepare_network_round(
    const network_lobby::NetworkSetup&) {
  return std::unexpected(std::string("No match is prepared here."));
}

std::unique_ptr<network_session::SessionRebuildSource> PageDesktop::rebuild_source(
    const network_lobby::NetworkSetup&) {
  return nullptr;
}

// The setup has three teams, and the list beside it has one entry for each of them.
std::expected<multiplayer::PreparedHostSetup, std::string> PageHostedSetup::prepare_hosted_setup() {
  return multiplayer::PreparedHostSetup{
      three_team_setup(),
      {network_host::SetupTeamEntry{0, 0}, network_host::SetupTeamEntry{0, 0},
       network_host::SetupTeamEntry{0, 0}}};
}

network_lobby::NetworkSetup three_team_setup() {
  network_lobby::NetworkSetup setup;
  setup.team_settings = {3, 3, 3, 0, 0, 0, 0, 0, 3};
  setup.landscape_path = "Data/Land.lnd";
  setup.sprite_archive_path = "Data/Sprites.dir";
  std::vector<testkit::TeamRecordContent> teams(3);
  teams[0].name = "Red";
  // The names follow the slots: slot 0 reads Red, slot 1 Blue and slot 2 Green. The tests spell
  // these labels out, so changing a name or the order breaks their lookups.
  teams[1].name = "Blue";
  teams[2].name = "Green";
  setup.team_pool = testkit::write_team_pool(teams);
  setup.team_selection = {0, 1, 2, -1, -1, -1};
  return setup;
}

multiplayer::MultiplayerState hosting_state() {
  multiplayer::MultiplayerState state = multiplayer::new_multiplayer_state();
  // Ann is the host on kHostPeer, and the tests address her as peer 1.
  state.game.lobby =
      network_host::make_host_lobby(std::make_unique<RecordingEndpoint>(net::kHostPeer), "Ann");
  state.game.online = network_host::OnlineState::LobbyOpen;
  auto& host = std::get<network_host::HostLobby>(state.game.lobby);
  const std::vector<network_host::SetupTeamEntry> teams(3, network_host::SetupTeamEntry{0, 0});
  // Applying the setup is what gives the lobby its team slots. A failure is reported here, where
  // it happens, rather than later through missing rows.
  EXPECT_TRUE(network_host::host_apply_setup(host, three_team_setup(), teams).has_value());
  state.applied_room_setup = multiplayer::RoomSetupSnapshot{};
  return state;
}

// The member is named Bob whatever peer number is passed in. The lobby still lacks the host's
// view, so a test calls give_view before it reads member().view.
multiplayer::MultiplayerState joined_state(std::optional<net::PeerId> local) {
  multiplayer::MultiplayerState state = multiplayer::new_multiplayer_state();
  state.game.lobby = network_host::make_member_lobby(std::make_unique<RecordingEndpoint>(local), "Bob");
  state.game.online = network_host::OnlineState::LobbyOpen;
  return state;
}

void give_view(network_host::MemberLobby& member, std::vector<net::TeamSlot> slots,
               std::uint8_t teams_per_player) {
  const network_lobby::NetworkSetup setup = three_team_setup();
  auto bytes = network_lobby::encode_setup_message(setup);
  // A failed assertion returns from this function only. The calling test goes on, with a member
  // that has no setup and no view.
  ASSERT_TRUE(bytes.has_value());
  member.setup = setup;
  // The digest has to be taken before the next line moves the bytes away.
  member.setup_digest = net::digest_record(base::sha256(*bytes));
  member.setup_bytes = std::move(*bytes);
  net::LobbyView view;
  view.revision = 1;
  // The view lists Ann as peer 1 and Bob as peer 2 in every case. A test whose local member has
  // another number must add that member itself.
  view.members = {{"Ann", net::PeerId{1}, false, 0}, {"Bob", net::PeerId{2}, false, 0}};
  view.slots = std::move(slots);
  // Digest and size are read from what the member now holds, so the view and the stored setup
  // agree. The size comes from member.setup_bytes because the local buffer has been moved from.
  view.setup_digest = member.setup_digest;
  view.setup_size = static_cast<std::uint32_t>(member.setup_bytes.size());
  view.door_open = true;
  view.teams_per_player = teams_per_player;
  member.view = std::move(view);
}

formats::TeamPool team_pool(const std::vector<std::string>& names) {
  std::vector<testkit::TeamRecordContent> teams(names.size());
  for (std::size_t i = 0; i < names.size(); ++i) teams[i].name = names[i];
  auto pool = formats::retain_team_pool(base::Bytes(testkit::write_team_pool(teams)));
  EXPECT_TRUE(pool.has_value());
  // The test has already failed at this point. An empty pool is returned if one can be made, and
  // otherwise value() throws.
  return pool ? std::move(*pool) : formats::retain_team_pool(base::Bytes{}).value();
}

LobbyPage::LobbyPage(multiplayer::MultiplayerState initial)
    : state(std::move(initial)),
      harness(
          [this](ui::Ui& ui) {
            // The desk is built again for every frame from this object's members, and the callback
            // captures this. A LobbyPage must therefore stay at one address for as long as its
            // harness draws.
            LobbyPageDesk desk{
                .state = state,
                .drafts = state.drafts,
                .network = &network,
                .hosted = &hosted,
                .team_pool = pool ? &*pool : nullptr,
                .dialog_templates = &templates,
                .request_sound = [this](std::uint8_t sound) { sounds.push_back(sound); },
                .copy_text = [this](std::string text) { clipboard.push_back(std::move(text)); }};
            // In the usual mode the page draws and its changes are applied to the record in the
            // same call. When held, the page is drawn alone and its changes are appended to
            // requested, across frames, until a test clears or applies them.
            if (!held) {
              summary = game_lobby_page(desk, state, ui, {0.0F, 0.0F});
              return;
            }
            // The page alone over the record's lobby, its changes held back.
            const std::optional<LobbyPageState> view = lobby_page_state(state);
            // Outside a lobby a held frame draws nothing and leaves summary as the last frame set
            // it.
            if (!view) return;
            summary =
                draw_game_lobby_page(desk, *view, ui, {0.0F, 0.0F}, [this](const LobbyPageActions& actions) {
                  requested.insert(requested.end(), actions.begin(), actions.end());
                });
          },
          ui::Vec2{800.0F, 600.0F}) {
  network.state = &state;
  network.hosted = &hosted;
  // A borrowed pointer: the lobby owns the endpoint, so it is valid only while that lobby stays in
  // the record. The cast relies on joined_state having put a RecordingEndpoint there. A host's
  // page does not get the pointer set here.
  if (auto* member = std::get_if<network_host::MemberLobby>(&state.game.lobby))
    endpoint = static_cast<RecordingEndpoint*>(member->endpoint.get());
}

// Throws std::bad_variant_access when the record holds another kind of lobby, so a test must start
// from hosting_state to use it. member() works the same way for joined_state.
network_host::HostLobby& LobbyPage::host() {
  return std::get<network_host::HostLobby>(state.game.lobby);
}
network_host::MemberLobby& LobbyPage::member() {
  return std::get<network_host::MemberLobby>(state.game.lobby);
}
const ui::FrameOutput& LobbyPage::frame() {
  return harness.frame();
}

std::vector<std::string> LobbyPage::options(std::string_view list_key) const {
  std::vector<std::string> labels;
  const ui::TreeUpdate& tree = harness.tree();
  std::vector<ui::WidgetId> pending{ui::widget_id_from_key(list_key)};
  // Depth first, children in order, from the list's own region.
  while (!pending.empty()) {
    const ui::WidgetId id = pending.back();
    pending.pop_back();
    const ui::AccessNode* node = harness.node(id);
    // A region that was not drawn has no node and yields an empty list. A test that must tell a
    // missing list from an empty one has to look for the list itself.
    if (node == nullptr) continue;
    if (node->role == ui::Role::ListBoxOption) labels.push_back(ui_testkit::node_name(*node));
    // Children are pushed last to first because the stack gives back the newest entry: for A and
    // B, B goes in first and A comes out first.
    for (auto child = node->children.rbegin(); child != node->children.rend(); ++child)
      pending.push_back(*child);
  }
  (void)tree;
  return labels;
}

bool LobbyPage::shows(std::string_view name) const {
  for (const auto& [id, node] : harness.tree().nodes)
    if (ui_testkit::node_name(node) == name) return true;
  return false;
}

std::optional<ui::WidgetId> LobbyPage::key_id(std::string_view key) const {
  // A button's id is made from its key and then the part "button" beneath it. Looking up the key
  // alone would give a different id.
  const ui::WidgetId id = ui::widget_id_with_key(ui::widget_id_from_key(key), "button");
  if (harness.node(id) == nullptr) return std::nullopt;
  return id;
}

bool LobbyPage::has_key(std::string_view key) const {
  return key_id(key).has_value();
}

bool LobbyPage::enabled(std::string_view key) const {
  const std::optional<ui::WidgetId> id = key_id(key);
  EXPECT_TRUE(id.has_value()) << key;
  // A missing button fails the test above and then counts as disabled, so expecting false cannot
  // pass for a button that is not there.
  return id && !harness.node(*id)->disabled;
}

bool LobbyPage::click_id(std::optional<ui::WidgetId> id) {
  if (!id) return false;
  const ui::AccessNode* node = harness.node(*id);
  if (node == nullptr || !node->bounds) return false;
  const std::array<double, 4>& b = *node->bounds;
  // Clicks the centre of the widget's last drawn bounds. Two frames follow: the first handles the
  // click, the second shows the page with its result. True means that the click was made, not that
  // the widget acted on it, so a disabled row returns true as well.
  harness.click_at({static_cast<float>((b[0] + b[2]) * 0.5), static_cast<float>((b[1] + b[3]) * 0.5)});
  (void)frame();
  (void)frame();
  return true;
}

bool LobbyPage::click(ui::Role role, std::string_view name) {
  return click_id(harness.find_node_id(role, name));
}

bool LobbyPage::click_key(std::string_view key) {
  return click_id(key_id(key));
}

bool LobbyPage::set_text(std::string_view field, std::string text) {
  const std::optional<ui::WidgetId> id = harness.find_node_id(ui::Role::TextInput, field);
  if (!id) return false;
  // Replaces the field's whole value in one event, without focus or key presses.
  harness.push(ui::InputEvent::set_value_text(*id, std::move(text)));
  (void)frame();
  return true;
}

void LobbyPage::focus(ui::Role role, std::string_view name) {
  const std::optional<ui::WidgetId> id = harness.find_node_id(role, name);
  ASSERT_TRUE(id.has_value()) << name;
  // The frame that follows lets the request take effect, so a key pressed after this call goes to
  // the widget named here.
  ui::request_focus(harness.context(), *id);
  (void)frame();
}

}  // namespace zk::multiplayer_lobby::test
