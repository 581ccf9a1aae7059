// The menu record ("menu-v1.conf"): the modern menu's choices. Eight lines always, then the four
// optional lines that differ from their defaults, in the order titles, updates, onboarded, panels.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "zk/base/text_error.h"

namespace zk::settings_file {
struct RecordStorage;
}  // namespace zk::settings_file

namespace zk::preferences {

// The font of the menu titles: the default, the earlier game's lettering or a font of this computer.
enum class TitleFont : std::uint8_t { Default, Game, System };

struct MenuPreferences {
  std::uint16_t size = 100;  // percent: 90, 100, 110, 125 or 150
  TitleFont titles = TitleFont::Default;
  bool live = true;
  bool fullscreen = false;
  bool censor = true;
  bool rumble = true;
  bool classic = false;
  bool updates = true;
  bool onboarded = false;
  // A running match is shown on its status page with the panels around it instead of filling the
  // window ("panels=1"); any other value of the line reads as the full-window view.
  bool panels = false;
  friend bool operator==(const MenuPreferences&, const MenuPreferences&) = default;
};

// The record text, or "Menu size must be 90, 100, 110, 125 or 150%.".
[[nodiscard]] std::expected<std::string, base::TextError> encode_menu_preferences(
    const MenuPreferences& preferences);
[[nodiscard]] std::expected<MenuPreferences, base::TextError> parse_menu_record(std::string_view text);
// Nothing when no record was saved yet.
[[nodiscard]] std::expected<std::optional<MenuPreferences>, base::TextError> read_menu_record(
    const settings_file::RecordStorage& storage);

// The start-up load: the stored preferences, or nothing when there is no record or it was refused;
// a failure sets the menu status line to "Menu choices not loaded: {reason}. Defaults retained.".
[[nodiscard]] std::optional<MenuPreferences> load_menu_record(
    const std::expected<settings_file::RecordStorage, base::TextError>& storage,
    std::span<const std::string> protected_folders, std::string& status_line);

// Saves the preferences, which stay in force either way. The status line becomes "Applies for this
// run; not saved: {failure}." on failure and is cleared on success; a run without menu storage fails
// with "user storage is unavailable".
void save_menu_preferences(const MenuPreferences& preferences, const settings_file::RecordStorage* storage,
                           std::span<const std::string> protected_folders, std::string& status_line);

}  // namespace zk::preferences
