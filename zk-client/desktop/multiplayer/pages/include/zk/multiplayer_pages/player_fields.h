// The player block every tab of the multiplayer screen draws while no network game exists (the
// player name, the nation flag and this computer's address), the tab's action button, and the
// optional password of a game the player hosts.
//
// The name takes its canonical form on every key, but the settings record is not rewritten on every
// key: it is saved once typing has rested for 250 ms, when the field loses the focus, and before the
// player hosts, joins or leaves the page (`flush_player_settings`), so that no frame waits on a file.
//
// The block reads the network record and returns its changes (the canonical name, the nation, a
// refused save's sentence, the focus request taken, the address found) for the record's owner to
// apply in order, before anything else on the page reads the record again.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "zk/multiplayer/nation_choice.h"
#include "zk/ui/geometry.h"

namespace zk::multiplayer {
struct MultiplayerState;
struct TypedDrafts;
}

namespace zk::ui {
class Ui;
class UiContext;
}  // namespace zk::ui

namespace zk::multiplayer_pages {

inline constexpr std::string_view kNameKey = "multiplayer-name";
inline constexpr std::string_view kNameSaveKey = "multiplayer-name-save";
inline constexpr std::string_view kActionKey = "multiplayer-action";
inline constexpr std::string_view kCreatePasswordKey = "multiplayer-create-password";
inline constexpr std::string_view kNeededNameLabel = "Player name (needed to play)";
inline constexpr double kNameSaveDelaySeconds = 0.25;

// What the player block needs of the desktop.
struct PlayerFieldsDesk {
  const multiplayer::MultiplayerState& state;
  multiplayer::NationFlags flags{};
  // Saves the name and nation in force to the multiplayer settings record; a refusal's sentence,
  // which goes to the status line while the values stay in memory.
  std::function<std::optional<std::string>(std::string_view name, std::uint8_t nation)> save_settings{};
  // The earlier game's strings 206 and 386 (the name field's and the nation's text), when present.
  std::optional<std::string> name_text{};
  std::optional<std::string> nation_text{};
};

// The changes the block asks of the network record, in the order it made them.
struct RenamePlayer {
  std::string name;
};
struct ChooseNation {
  std::uint8_t nation = 0;
};
struct ShowSaveRefusal {
  std::string sentence;
};
struct TakeNameFocus {};
struct RememberLocalAddress {
  std::string address;
};
using PlayerFieldsAction =
    std::variant<RenamePlayer, ChooseNation, ShowSaveRefusal, TakeNameFocus, RememberLocalAddress>;
using PlayerFieldsActions = std::vector<PlayerFieldsAction>;

// Draws the block at the page origin; gives the changes to apply to the record.
[[nodiscard]] PlayerFieldsActions player_fields(const PlayerFieldsDesk& desk, ui::Ui& ui, ui::Vec2 origin);

// Saves a name typed since the last save now; nothing when none waits. Gives a refused save's
// sentence as the change to apply.
[[nodiscard]] PlayerFieldsActions flush_player_settings(const PlayerFieldsDesk& desk,
                                                        const ui::UiContext& context);

// Applies the block's changes to the record through its named transitions, in order.
void apply_player_fields_actions(multiplayer::MultiplayerState& state, const PlayerFieldsActions& actions);

// The tab's main button, a separate widget for every label; its hint is offered as context help.
[[nodiscard]] bool multiplayer_action_button(ui::Ui& ui, const ui::Rect& rect, std::string_view label,
                                             bool enabled, std::string_view hint);

// "Password (optional)" and its field at (x + 22, y + dy): a text of only white space switches the
// password off; any other text is the password exactly as typed.
void create_password_field(multiplayer::TypedDrafts& drafts, ui::Ui& ui, float x, float y, float dy);

}  // namespace zk::multiplayer_pages
