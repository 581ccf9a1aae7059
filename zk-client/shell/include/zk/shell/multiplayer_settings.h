// The player as others see them, kept in "multiplayer-v1.conf": the player name, the preferred
// connection and the nation flag. Read once at start (a refused record leaves the defaults and says
// why on the multiplayer status line), written again through the one record writer whenever one of
// its values changes. Values that cannot be saved still hold for the run.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "zk/base/text_error.h"
#include "zk/frontend_menu/menu_resources.h"
#include "zk/settings_file/record_storage.h"
#include "zk/settings_file/user_records.h"

namespace zk::frontend_languages {
struct DesktopLanguage;
}  // namespace zk::frontend_languages

namespace zk::shell {

struct MultiplayerSettings {
  // A canonical player name; empty when none was chosen.
  std::string name{};
  // 0 not chosen, 1 Internet, 2 local network.
  std::uint8_t connection = 0;
  // 0 no flag, 1 to 49 a nation.
  std::uint8_t nation = 0;
  friend bool operator==(const MultiplayerSettings&, const MultiplayerSettings&) = default;
};

// The five-line record, or "The multiplayer player name is not canonical.".
[[nodiscard]] std::expected<std::string, base::TextError> encode_multiplayer_settings(
    const MultiplayerSettings& settings);
// Accepts only a record that its own values encode back to, byte for byte.
[[nodiscard]] std::expected<MultiplayerSettings, base::TextError> parse_multiplayer_settings(
    std::span<const std::uint8_t> bytes);

struct MultiplayerSettingsState {
  // Absent when the run has no storage for the record; nothing is saved then.
  std::optional<settings_file::RecordStorage> storage{};
  MultiplayerSettings settings{};
  // Empty, or why the record was not loaded or not saved.
  std::string status{};
};

// The start-up load. No record keeps the defaults and writes them once; a stored nation above 49
// becomes 0 and is written again; a refused record keeps the defaults with "Multiplayer settings not
// loaded: {reason}" on the status line.
void load_multiplayer_settings(MultiplayerSettingsState& state, const settings_file::OpenedStorage& storage,
                               std::span<const std::string> protected_folders);

// Writes the settings in force; without storage nothing happens. A nation of 50 or more is refused
// with "The multiplayer Nation is outside 1 to 49." and a connection above 2 with "The multiplayer
// connection is outside 0 to 2."; any failure leaves "Multiplayer settings not saved: {reason}" on
// the status line and the old file in place, and a save that succeeds empties the status.
void save_multiplayer_settings(MultiplayerSettingsState& state,
                               std::span<const std::string> protected_folders);

// A nation's name in the front end's strings (392 for none, 391 for nation 1, 391 + n from nation
// 2 on): the imported language's text while its labels are in use, else the installed front end's;
// none when neither holds a text for it.
[[nodiscard]] std::optional<std::string> frontend_nation_string(
    const frontend_languages::DesktopLanguage& language,
    const std::optional<frontend_menu::OriginalStringTable>& base, std::uint8_t nation);

}  // namespace zk::shell
