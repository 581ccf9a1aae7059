// The desktop as the network game's lobby sees it: the open game data, the chat preferences and
// word list, and a host's Setup prepared from the desktop's own store through the shell's rebuild
// of its draft (a double here, which the front end replaces by the shell's own).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <type_traits>
#include <utility>

#include "folder_panel_arrangement.h"
#include "zk/assets/asset_store.h"
#include "zk/assets/asset_stream.h"
#include "zk/base/sha256.h"
#include "zk/multiplayer/multiplayer_state.h"
#include "zk/multiplayer/room_setup.h"
#include "zk/network_host/network_game.h"
#include "zk/network_start/network_match_start.h"
#include "zk/preferences/menu_record.h"
#include "zk/shell/desktop_state.h"
#include "zk/testkit/game_folder.h"

namespace zk::shell {
namespace {

// Pages read the network game's record through a const view even from a non-const desktop; only
// its owner takes the record to change it.
static_assert(
    std::is_const_v<std::remove_reference_t<decltype(std::declval<DesktopState&>().multiplayer_state())>>);
static_assert(!std::is_const_v<
              std::remove_reference_t<decltype(std::declval<DesktopState&>().own_multiplayer_state())>>);

std::unique_ptr<DesktopState> desktop_without_folders() {
  return DesktopState::new_desktop(std::nullopt, DataFolderDiscovery::none());
}

// A rebuild that only notes the Setup it was asked for and refuses it.
class RefusingRebuild final : public network_start::SessionSetupRebuild {
 public:
  mutable int calls = 0;
  [[nodiscard]] std::expected<network_start::SessionSetupDraft, std::string> rebuild_session_setup(
      const network_lobby::NetworkSetup&) const override {
    ++calls;
    return std::unexpected(std::string("The rebuilt setup was refused."));
  }
};

struct MatchFolder {
  testkit::GameFolder folder;
  MatchFolder() { folder.add_match_data(testkit::match_data_fixture()); }

  void open_in(DesktopState& desktop) const {
    auto store = assets::build_asset_index(folder.root(), assets::standard_asset_source_limits());
    ASSERT_TRUE(store.has_value());
    data_source::test_support::open_folder_fields(desktop.edit_data_source()).asset_store =
        std::make_shared<const assets::AssetStore>(*std::move(store));
    data_source::test_support::open_folder_fields(desktop.edit_data_source()).data_folder = folder.root();
  }

  static network_lobby::SetupDigest digest_of(const DesktopState& desktop, std::string_view path) {
    auto file = assets::read_asset_file(*desktop.data().asset_store(), path);
    EXPECT_TRUE(file.has_value());
    return file ? base::sha256(file->bytes) : network_lobby::SetupDigest{};
  }

  static network_lobby::NetworkSetup setup(const DesktopState& desktop) {
    network_lobby::NetworkSetup setup;
    setup.team_settings = {3, 3, 0, 0, 0, 0, 0, 0, 3};
    setup.team_selection = {0, 1, -1, -1, -1, -1};
    setup.landscape_path = std::string(testkit::kMatchLandscape);
    setup.landscape_digest = digest_of(desktop, testkit::kMatchLandscape);
    setup.sprite_archive_path = std::string(testkit::kMatchSpriteArchive);
    setup.sprite_archive_digest = digest_of(desktop, testkit::kMatchSpriteArchive);
    return setup;
  }
};

TEST(DesktopMultiplayer, WithoutGameDataNothingIsPrepared) {
  const auto desktop = desktop_without_folders();
  network_host::MultiplayerDesktop& lobby_side = desktop->multiplayer_desktop();
  EXPECT_FALSE(lobby_side.has_game_data());
  EXPECT_FALSE(lobby_side.room_setup_changed());
  EXPECT_FALSE(lobby_side.chat_word_list().has_value());
  EXPECT_EQ(lobby_side.censor_chat(), desktop->menu_preferences().censor);
  preferences::MenuPreferences changed = desktop->menu_preferences();
  changed.censor = !changed.censor;
  desktop->change_menu_preferences(changed);
  EXPECT_EQ(lobby_side.censor_chat(), desktop->menu_preferences().censor);
  desktop->set_session_setup_rebuild(std::make_shared<const RefusingRebuild>());
  const auto prepared = lobby_side.prepare_network_round(network_lobby::NetworkSetup{});
  ASSERT_FALSE(prepared.has_value());
  EXPECT_EQ(prepared.error(), network_host::kChooseGameDataText);
  EXPECT_EQ(lobby_side.rebuild_source(network_lobby::NetworkSetup{}), nullptr);
}

TEST(DesktopMultiplayer, TheSetupIsPreparedFromTheDesktopsOwnStore) {
  const MatchFolder data;
  const auto desktop = desktop_without_folders();
  data.open_in(*desktop);
  network_host::MultiplayerDesktop& lobby_side = desktop->multiplayer_desktop();
  EXPECT_TRUE(lobby_side.has_game_data());
  EXPECT_FALSE(lobby_side.chat_word_list().has_value()) << "the fixture has no word list";

  // Without the shell's rebuild of the draft no match is prepared.
  const auto unprepared = lobby_side.prepare_network_round(MatchFolder::setup(*desktop));
  ASSERT_FALSE(unprepared.has_value());
  EXPECT_EQ(unprepared.error(), "This program cannot prepare a network match.");

  auto rebuild = std::make_shared<const RefusingRebuild>();
  desktop->set_session_setup_rebuild(rebuild);
  // The host's landscape and sprite archive are found in the desktop's store; then the draft's
  // refusal is the answer.
  const auto refused = lobby_side.prepare_network_round(MatchFolder::setup(*desktop));
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), "The rebuilt setup was refused.");
  EXPECT_EQ(rebuild->calls, 1);

  // A landscape other than the host's stops the preparation before the draft.
  network_lobby::NetworkSetup other = MatchFolder::setup(*desktop);
  other.landscape_digest[0] ^= 1;
  const auto differs = lobby_side.prepare_network_round(other);
  ASSERT_FALSE(differs.has_value());
  EXPECT_NE(differs.error(), "The rebuilt setup was refused.");
  EXPECT_EQ(rebuild->calls, 1);

  EXPECT_NE(lobby_side.rebuild_source(MatchFolder::setup(*desktop)), nullptr);
}

// The front end's local setup: a snapshot the test sets.
class FixedHostedSetup final : public multiplayer::HostedSetupDesktop {
 public:
  multiplayer::RoomSetupSnapshot snapshot;
  [[nodiscard]] multiplayer::RoomSetupSnapshot current_room_setup() const override { return snapshot; }
  [[nodiscard]] std::expected<multiplayer::PreparedHostSetup, std::string> prepare_hosted_setup() override {
    return std::unexpected(std::string("Not prepared here."));
  }
};

TEST(DesktopMultiplayer, AHostHasSomethingToApplyWhenItsLocalSetupOrDraftChanged) {
  const auto desktop = desktop_without_folders();
  network_host::MultiplayerDesktop& lobby_side = desktop->multiplayer_desktop();
  multiplayer::MultiplayerState& state = desktop->own_multiplayer_state();
  state.game.lobby = network_host::HostLobby{};
  state.game.online = network_host::OnlineState::LobbyOpen;
  // Without the front end's local setup nothing is compared.
  EXPECT_EQ(desktop->hosted_setup(), nullptr);
  EXPECT_FALSE(lobby_side.room_setup_changed());

  auto hosted = std::make_shared<FixedHostedSetup>();
  desktop->set_hosted_setup(hosted);
  EXPECT_EQ(desktop->hosted_setup(), hosted.get());
  EXPECT_TRUE(lobby_side.room_setup_changed()) << "nothing applied yet";
  state.applied_room_setup = hosted->snapshot;
  EXPECT_FALSE(lobby_side.room_setup_changed());
  hosted->snapshot.counts[1] = 5;
  EXPECT_TRUE(lobby_side.room_setup_changed());
  state.applied_room_setup = hosted->snapshot;
  state.room_settings_draft = multiplayer::current_room_settings(state);
  ASSERT_TRUE(state.room_settings_draft.has_value());
  state.room_settings_draft->teams_per_player = 2;
  EXPECT_TRUE(lobby_side.room_setup_changed());

  // A player who does not host has nothing to apply.
  state.game.online = network_host::OnlineState::Idle;
  EXPECT_FALSE(lobby_side.room_setup_changed());
}

}  // namespace
}  // namespace zk::shell
