// The home hub: six destination cards over the diorama with a row of small controls under them,
// and the dialogs the hub owns (the quit confirmation, credits, what's new, the player card and the
// update dialog). The hub keeps no state of its own: focus and animations live in the menu's
// frame, the open dialog and its scroll offset in the menu state, and what it reads or changes of
// the program goes through `HubDesktop`.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zk/menu/menu_root.h"
#include "zk/menu_hub/update_status.h"
#include "zk/ui/geometry.h"

namespace zk::menu_hub {

// What the hub reads and asks of the desktop.
class HubDesktop {
 public:
  HubDesktop() = default;
  HubDesktop(const HubDesktop&) = delete;
  HubDesktop& operator=(const HubDesktop&) = delete;
  virtual ~HubDesktop() = default;
  // The number of teams of the user's team library; none before it is loaded.
  [[nodiscard]] virtual std::optional<std::size_t> team_count() const = 0;
  // Play and Online switch the shell's page; the others push their screen on the menu's stack.
  virtual void open_menu_destination(std::uint8_t code) = 0;
  // A rate-limited sound of the menu's set.
  virtual void play_cached_sound(std::uint8_t code) = 0;
  // The multiplayer settings' player name and nation.
  [[nodiscard]] virtual std::string player_name() const = 0;
  [[nodiscard]] virtual std::uint8_t player_nation() const = 0;
  // Stores both and saves the multiplayer settings.
  virtual void store_player(std::string name, std::uint8_t nation) = 0;
  // A nation's name from the front end's string table; none when the table has no entry.
  [[nodiscard]] virtual std::optional<std::string> nation_string(std::uint8_t nation) const = 0;
  virtual void copy_text_to_clipboard(std::string text) = 0;
  // The installer took over: the running data job is asked to cancel (a save is waited for) and
  // the window closes.
  virtual void close_for_installer() = 0;
  [[nodiscard]] virtual HubUpdater& updater() = 0;
  // Whether the user's menu preferences let the program look for a newer release by itself (the
  // hub then starts one check per run).
  [[nodiscard]] virtual bool automatic_update_checks() const { return false; }
};

struct HubCard {
  std::string_view title;
  std::string_view kicker;
  std::string_view detail;
  std::string_view art;
  std::string_view focused_art;
  menu::MenuScreen screen;
  std::uint8_t sound;
};

inline constexpr std::size_t kHubCardCount = 6;
inline constexpr std::size_t kTeamsCard = 3;
extern const std::array<HubCard, kHubCardCount> kHubCards;

inline constexpr std::string_view kHubCardKey = "menu-hub-card";
inline constexpr std::string_view kHubQuitKey = "menu-hub-quit";
inline constexpr std::string_view kHubCreditsKey = "menu-hub-credits";
inline constexpr std::string_view kHubChangelogKey = "menu-hub-changelog";
inline constexpr std::string_view kHubUpdateKey = "menu-hub-update";

[[nodiscard]] ui::WidgetId hub_card_id(std::size_t index);
// The Teams card's detail line: "{} teams · {} tumbets" once the library is loaded.
[[nodiscard]] std::string teams_detail_line(std::optional<std::size_t> teams);
// The cards' resting rectangles for a screen and content rectangle: one row on wide screens (the
// Play card 1.55 times as wide and taller), two rows of three otherwise.
[[nodiscard]] std::array<ui::Rect, kHubCardCount> hub_card_rects(const ui::Rect& screen,
                                                                 const ui::Rect& content, float u);

// The nation's shown name.
[[nodiscard]] std::string nation_display_name(const HubDesktop& desktop, std::uint8_t nation);
// No control characters, spaces turned into ".", at most 16 characters.
inline constexpr std::size_t kPlayerNameChars = 16;
[[nodiscard]] std::string canonical_player_name(std::string_view text);
// The player card's Done button, which closes the card.
inline constexpr std::string_view kPlayerCardDoneKey = "menu-player-card-done";
// The player card's nation grid for a content width: columns and rows.
struct NationGrid {
  std::size_t columns = 1;
  std::size_t rows = 1;
};
[[nodiscard]] NationGrid nation_grid(float width, float u);

// One line of the release notes.
struct ChangelogLine {
  enum class Kind : std::uint8_t { Heading, Bullet };
  Kind kind = Kind::Heading;
  std::string_view text;
};
// The release notes built into the program.
[[nodiscard]] std::string_view release_notes();
// The next heading or bullet from `cursor` on (other lines skipped); none at the end.
[[nodiscard]] std::optional<ChangelogLine> next_changelog_line(std::string_view notes, std::size_t& cursor);

// The hub and its dialogs drawn for the menu root.
class HubPages final : public menu::MenuScreenPages {
 public:
  explicit HubPages(HubDesktop& desktop) : desktop_(desktop) {}
  bool screen_page(menu::MenuState& state, menu::MenuFrame& frame, const ui::Rect& content,
                   menu::MenuScreen screen) override;
  void modal(menu::MenuState& state, menu::MenuFrame& frame, const ui::Rect& screen,
             menu::HubModal modal) override;

 private:
  HubDesktop& desktop_;
};

void menu_hub_page(HubDesktop& desktop, menu::MenuState& state, menu::MenuFrame& frame,
                   const ui::Rect& content);
void menu_hub_frame(HubDesktop& desktop, menu::MenuState& state, menu::MenuFrame& frame,
                    const ui::Rect& screen, menu::HubModal modal);

}  // namespace zk::menu_hub
