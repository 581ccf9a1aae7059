// The Options tab driven headless on the multiplayer screen: the servers in use copied into the
// draft on the first visit and kept across visits, "Use defaults" changing only the draft until
// "Save", an empty relay meaning direct hosting, and "Verify replay" asking for the proof.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>

#include "zk/multiplayer/multiplayer_state.h"
#include "zk/multiplayer/servers.h"
#include "zk/multiplayer_screen/multiplayer_screen.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui/ui.h"
#include "zk/ui_testkit/harness.h"

namespace zk::multiplayer_screen {
namespace {

using multiplayer::MultiplayerState;
using ui::Role;
using ui_testkit::UiHarness;

// A fixture for the screen opened on its Options tab, in which the desk's callbacks play the
// owner's part and really change the record. They capture this, so the object must not be copied
// or moved.
struct OptionsPage {
  MultiplayerState state = multiplayer::new_multiplayer_state();
  int verified = 0;
  MultiplayerScreenDesk desk{.state = state,
                             .verify_replay =
                                 [this] {
                                   ++verified;
                                   // The sentence goes into the record and not straight to the
                                   // screen, so a later frame has to be drawn before it can be
                                   // seen.
                                   state.status_text = "Checking the shared replay\u2026";
                                 },
                             // The desktop's save: the draft becomes the servers in use.
                             .save_servers =
                                 [this] {
                                   // A save before the tab has opened its draft changes nothing.
                                   if (!state.drafts.servers_draft) return;
                                   // This binds to a copy of the pair, so the moves below empty
                                   // the copy and the draft keeps its text after a save.
                                   auto [lobby, relay] = *state.drafts.servers_draft;
                                   multiplayer::apply_multiplayer_servers(state, std::move(lobby),
                                                                          std::move(relay));
                                 }};
  UiHarness harness{[this](ui::Ui& ui) { multiplayer_central_panel(desk, state, ui); }, ui::Vec2{800.0F, 600.0F}};

  // Puts recognisable addresses in use before the first frame, because that frame copies them into
  // the draft.
  OptionsPage() {
    state.multiplayer_tab = multiplayer::kOptionsTab;
    state.lobby_service_text = "lobby.example:9980";
    state.relay_server_text = "relay.example:8890";
    state.local_ip_text = "10.0.0.7";
  }
  // Replaces a field's whole text the way a user would: click for focus, select all, delete, type,
  // then one frame to take the input in. The ASSERT returns from this helper and not from the
  // calling test, which goes on with a failure recorded.
  void type_into(std::string_view field, std::string_view text) {
    ASSERT_TRUE(harness.click_node(Role::TextInput, field));
    // Both ctrl and command are set, so the shortcut selects all whichever of the two the text
    // field listens to.
    harness.push(ui::InputEvent::key_event(ui::Key::A, true, ui::Modifiers{.ctrl = true, .command = true}));
    harness.push(ui::InputEvent::key_event(ui::Key::A, false, ui::Modifiers{.ctrl = true, .command = true}));
    harness.key(ui::Key::Delete);
    harness.push(ui::InputEvent::text_event(std::string(text)));
    (void)harness.frame();
  }
};

TEST(OptionsTab, TheFirstVisitCopiesTheServersInUseAndTheDraftOutlivesTheVisit) {
  OptionsPage page;
  (void)page.harness.frame();
  ASSERT_TRUE(page.state.drafts.servers_draft.has_value());
  EXPECT_EQ(*page.state.drafts.servers_draft,
            (std::pair<std::string, std::string>{"lobby.example:9980", "relay.example:8890"}));
  const ui::AccessNode* lobby = page.harness.find_node(Role::TextInput, "Lobby service (nohub)");
  ASSERT_NE(lobby, nullptr);
  // The field shows the draft's text, which on the first visit equals the server in use.
  EXPECT_EQ(lobby->value, std::optional<std::string>("lobby.example:9980"));
  page.type_into("Relay (Noray), empty to host directly", "other.example:1");
  // Typing reaches the draft at once, with no Save in between.
  EXPECT_EQ(page.state.drafts.servers_draft->second, "other.example:1");
  EXPECT_EQ(page.state.relay_server_text, "relay.example:8890");  // nothing used before Save
  ASSERT_TRUE(page.harness.click_node(Role::ListBoxOption, "Local network"));
  ASSERT_TRUE(page.harness.click_node(Role::ListBoxOption, "Options"));
  // Coming back finds a draft already there, so the servers in use are not copied over it and the
  // typed relay survives.
  EXPECT_EQ(page.state.drafts.servers_draft->second, "other.example:1");
}

TEST(OptionsTab, UseDefaultsChangesOnlyTheDraftUntilSaveInALaterFrame) {
  OptionsPage page;
  (void)page.harness.frame();
  ASSERT_TRUE(page.harness.click_node(Role::Button, "Use defaults"));
  // The expected values are asked for and not written out, so the test holds when the defaults
  // change.
  const multiplayer::DefaultServers defaults = multiplayer::default_relay_servers();
  EXPECT_EQ(*page.state.drafts.servers_draft, (std::pair{defaults.lobby, defaults.relay}));
  // The record still has the fixture's addresses, although the draft already holds the defaults.
  EXPECT_EQ(page.state.lobby_service_text, "lobby.example:9980");
  EXPECT_EQ(page.state.relay_server_text, "relay.example:8890");
  ASSERT_TRUE(page.harness.click_node(Role::Button, "Save"));
  // Save hands both halves of the draft over together, the lobby first and the relay second.
  EXPECT_EQ(page.state.lobby_service_text, defaults.lobby);
  EXPECT_EQ(page.state.relay_server_text, defaults.relay);
}

TEST(OptionsTab, AnEmptyRelaySavedMeansDirectHosting) {
  OptionsPage page;
  (void)page.harness.frame();
  page.type_into("Relay (Noray), empty to host directly", " ");
  // The draft is emptied directly, so Save is given an empty relay and not the space typed above.
  page.state.drafts.servers_draft->second.clear();
  ASSERT_TRUE(page.harness.click_node(Role::Button, "Save"));
  EXPECT_TRUE(page.state.relay_server_text.empty());
  // The sentence is asked of a fresh record that takes over just the two addresses. The page's own
  // record is on the Options tab, which would answer with that tab's fixed sentence.
  EXPECT_EQ(multiplayer_status_sentence(
                [&] {
                  MultiplayerState copy = multiplayer::new_multiplayer_state();
                  copy.lobby_service_text = page.state.lobby_service_text;
                  copy.relay_server_text = page.state.relay_server_text;
                  return copy;
                }(),
                std::nullopt),
            "Quick Join finds you a game, or create one and invite friends with its code.\nLobby service "
            "lobby.example:9980, relay none, games are hosted directly.");
}

TEST(OptionsTab, VerifyAsksForTheProofAndShowsItsSentence) {
  OptionsPage page;
  (void)page.harness.frame();
  EXPECT_NE(page.harness.find_node(Role::Label, "Defaults: pelmora.invalid, ports 9980 and 8890."), nullptr);
  page.type_into("Shared replay file", "replays/friday.zksr");
  // The path is kept in the drafts, where the owner's callback can read it.
  EXPECT_EQ(page.state.drafts.replay_path_text, "replays/friday.zksr");
  ASSERT_TRUE(page.harness.click_node(Role::Button, "Verify replay"));
  // One press gives one request, even though several frames have been drawn.
  EXPECT_EQ(page.verified, 1);
  (void)page.harness.frame();
  bool shown = false;
  // Searched by name over the whole tree, so the check does not depend on the role of the node
  // that shows the sentence.
  for (const auto& [id, node] : page.harness.tree().nodes)
    if (ui_testkit::node_name(node) == "Checking the shared replay\u2026") shown = true;
  EXPECT_TRUE(shown);
}

}  // namespace
}  // namespace zk::multiplayer_screen
