// The game settings panel's values: the tumbets per team and the option scheme's times and energy
// read from the shared Setup, and the host's edit settled into the room settings draft.
#include "zk/menu_online_lobby/lobby_settings.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "loopback_lobby.h"
#include "zk/multiplayer/hosting.h"
#include "zk/multiplayer/multiplayer_state.h"
#include "zk/multiplayer/page_transitions.h"
#include "zk/network_host/host_lobby.h"
#include "zk/network_lobby/network_setup.h"

namespace zk::menu_online_lobby {
namespace {

// The host's edit as the Online screen applies it: the change it asks for kept as the draft.
void keep_settings_edit(multiplayer::MultiplayerState& state, const LobbySettingsEdit& edit) {
  if (std::optional<SettingsDraftChange> change = settings_edit_draft(state, edit))
    multiplayer::keep_room_settings_draft(state, std::move(change->draft));
}

// An option scheme of `size` bytes with "OPTFILE" (or another magic) and the three words set.
std::vector<std::uint8_t> option_scheme(std::size_t size, std::string_view magic = "OPTFILE") {
  std::vector<std::uint8_t> bytes(size, 0);
  std::copy(magic.begin(), magic.end(), bytes.begin());
  const auto put = [&](std::size_t at, std::int32_t value) {
    const auto word = static_cast<std::uint32_t>(value);
    for (std::size_t i = 0; i < 4 && at + i < bytes.size(); ++i)
      bytes[at + i] = static_cast<std::uint8_t>(word >> (8 * i));
  };
  put(7, 15);
  put(11, 45);
  put(119, -3);
  return bytes;
}

TEST(LobbySettings, TheOptionSchemeValuesOnlyFromAWholeSchemeOfTheTwoKnownSizes) {
  struct Case {
    std::size_t size;
    std::string_view magic;
    bool shown;
  };
  for (const Case& c : {Case{131, "OPTFILE", true}, Case{135, "OPTFILE", true}, Case{130, "OPTFILE", false},
                        Case{136, "OPTFILE", false}, Case{131, "OPTFILX", false}}) {
    network_lobby::NetworkSetup setup;
    setup.options_file = option_scheme(c.size, c.magic);
    const OptionSchemeTexts texts = option_scheme_texts(&setup);
    if (c.shown) {
      EXPECT_EQ(texts, (OptionSchemeTexts{"45 s", "15 min", "-3"})) << c.size;
    } else {
      EXPECT_EQ(texts, (OptionSchemeTexts{"\u2014", "\u2014", "\u2014"})) << c.size << " " << c.magic;
    }
  }
  EXPECT_EQ(option_scheme_texts(nullptr).turn_time, "\u2014");
  network_lobby::NetworkSetup without;
  EXPECT_EQ(option_scheme_texts(&without).starting_energy, "\u2014");
}

TEST(LobbySettings, TumbetsPerTeamOverTheSlotsTeamsWithoutTumbetsLeftOut) {
  struct Case {
    std::array<std::uint8_t, 6> counts;
    std::size_t slots;
    std::string_view text;
  };
  for (const Case& c : std::vector<Case>{
           {{4, 4, 0, 0, 0, 0}, 3, "4"},
           {{4, 3, 0, 0, 0, 0}, 2, "Mixed"},
           {{0, 0, 0, 0, 0, 0}, 6, "\u2014"},
           {{2, 2, 2, 5, 0, 0}, 3, "2"},  // only the first three are looked at
           {{7, 1, 0, 0, 0, 0}, 0, "7"},  // without slots the first one is
           {{1, 1, 1, 1, 1, 9}, 9, "Mixed"},
       }) {
    network_lobby::NetworkSetup setup;
    std::copy(c.counts.begin(), c.counts.end(), setup.team_settings.begin());
    EXPECT_EQ(tumbets_per_team_text(&setup, c.slots), c.text) << c.slots;
  }
  EXPECT_EQ(tumbets_per_team_text(nullptr, 3), "\u2014");
}

TEST(LobbySettings, TheHostsEditSettlesIntoTheDraft) {
  struct Case {
    LobbySettingsEdit edit;
    std::uint8_t series_victories;
    multiplayer::RoomSettings expected;
  };
  for (const Case& c : std::vector<Case>{
           {{.teams_allowed = 0, .teams_per_player = 0, .victories = 0},
            3,
            {std::nullopt, std::nullopt, 2, 1, 1}},
           {{.teams_allowed = 1, .teams_per_player = 9, .victories = 12},
            3,
            {std::nullopt, std::nullopt, 2, 5, 9}},
           {{.teams_allowed = 7, .teams_per_player = 3, .victories = 4},
            3,
            {std::nullopt, std::nullopt, 6, 3, 4}},
           // While a series runs its victories stand.
           {{.victories_fixed = true, .teams_allowed = 4, .victories = 8},
            3,
            {std::nullopt, std::nullopt, 4, 1, 3}},
           // A blank password is no password; a typed one is kept as typed.
           {{.password = "   ", .teams_allowed = 2}, 1, {std::nullopt, std::nullopt, 2, 1, 1}},
           {{.password = " open sesame", .teams_allowed = 2}, 1, {" open sesame", std::nullopt, 2, 1, 1}},
           // The player's default title is no title of its own.
           {{.name = "  Ann's game ", .teams_allowed = 2}, 1, {std::nullopt, std::nullopt, 2, 1, 1}},
           {{.name = "\t", .teams_allowed = 2}, 1, {std::nullopt, std::nullopt, 2, 1, 1}},
           {{.name = " Island war ", .teams_allowed = 2}, 1, {std::nullopt, "Island war", 2, 1, 1}},
       }) {
    EXPECT_EQ(settled_room_settings(c.edit, c.series_victories, "Ann"), c.expected)
        << c.edit.name.value_or("") << "/" << c.edit.password.value_or("");
  }
  const multiplayer::RoomSettings long_name =
      settled_room_settings({.name = std::string(60, 'x'), .teams_allowed = 2}, 1, "Ann");
  EXPECT_EQ(long_name.title, std::string(48, 'x'));
}

TEST(LobbySettings, TheHostsEditIsItsDraftUntilItComesBackToTheSettingsInForce) {
  multiplayer::MultiplayerState state = multiplayer::loopback_state("Ann");
  EXPECT_FALSE(settings_edit_draft(state, {.teams_allowed = 3})) << "outside a hosted game";
  keep_settings_edit(state, {.teams_allowed = 3});
  EXPECT_FALSE(state.room_settings_draft) << "outside a hosted game";
  multiplayer::StillMatchDesktop desktop;
  ASSERT_EQ(multiplayer::host_network_game(state, desktop, multiplayer::three_team_request()), std::nullopt)
      << state.status_text;
  const std::optional<multiplayer::RoomSettings> in_force = multiplayer::current_room_settings(state);
  ASSERT_TRUE(in_force);
  const LobbySettingsEdit unchanged{in_force->password,         in_force->title, false,
                                    in_force->teams_allowed,    in_force->teams_per_player,
                                    in_force->victories_required};
  LobbySettingsEdit edit = unchanged;
  edit.password = "  ";
  edit.name = " Island war ";
  edit.teams_allowed = 9;
  keep_settings_edit(state, edit);
  ASSERT_TRUE(state.room_settings_draft);
  EXPECT_EQ(*state.room_settings_draft,
            (multiplayer::RoomSettings{std::nullopt, "Island war", 6, in_force->teams_per_player,
                                       in_force->victories_required}));
  // An edit back to the settings in force leaves no draft.
  keep_settings_edit(state, unchanged);
  EXPECT_FALSE(state.room_settings_draft);

  // While a series runs its victories stand, whatever the edit says.
  auto& lobby = std::get<network_host::HostLobby>(state.game.lobby);
  lobby.series_locked = true;
  lobby.victories_required = 3;
  edit = unchanged;
  edit.victories = 7;
  edit.teams_per_player = 2;
  keep_settings_edit(state, edit);
  ASSERT_TRUE(state.room_settings_draft);
  EXPECT_EQ(state.room_settings_draft->victories_required, 3);
  EXPECT_EQ(state.room_settings_draft->teams_per_player, 2);
}

}  // namespace
}  // namespace zk::menu_online_lobby
