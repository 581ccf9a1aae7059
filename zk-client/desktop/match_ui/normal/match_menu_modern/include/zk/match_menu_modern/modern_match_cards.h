// The in-match menu's modern look: full-screen cards over the match, drawn with the menu's widget
// kit on the layer "menu-match-layer". The main card "Match menu" lists the series' round victories
// and the menu's buttons; "Options" shows the sound, battle view and screen rows of the Settings page;
// the three match actions ask for a confirmation first. Escape opens the closed menu; the menu's back
// request closes the main card or returns from the options card or a confirmation.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "zk/match_menu/match_menu_frame.h"
#include "zk/menu/menu_scroll.h"
#include "zk/scheme_files/scheme_files.h"
#include "zk/ui/widget_id.h"

namespace zk::menu {
struct MenuUiState;
}  // namespace zk::menu
namespace zk::menu_settings_pages {
class SettingsDesktop;
struct SettingsFields;
}  // namespace zk::menu_settings_pages

namespace zk::match_menu_modern {

inline constexpr std::string_view kLayerKey = "menu-match-layer";
inline constexpr std::string_view kReturnKey = "menu-match-return";
inline constexpr std::string_view kOptionsKey = "menu-match-options";
inline constexpr std::string_view kChoiceKey = "menu-match-choice";
inline constexpr std::string_view kYesKey = "menu-match-yes";
inline constexpr std::string_view kNoKey = "menu-match-no";
inline constexpr std::string_view kOptionsDoneKey = "menu-match-options-done";
inline constexpr std::string_view kWinsKey = "menu-match-wins";

inline constexpr std::string_view kMainTitle = "Match menu";
inline constexpr std::string_view kOptionsTitle = "Options";
inline constexpr std::string_view kOptionsDoneText = "Back to match menu";
inline constexpr std::string_view kNoSeriesText = "Round victories appear once the series begins.";
// A network match: its series counts its teams by their records between the rounds, where its
// rounds page shows the victories.
inline constexpr std::string_view kNetworkSeriesText =
    "Round victories of a network game show between its rounds.";
// The name of a tally row whose team is not in the caller's team list.
inline constexpr std::string_view kUnlistedTeamName = "Team";
inline constexpr std::string_view kNotAvailableText = "Not available at this point in the match.";
inline constexpr std::uint32_t kCardLayerOrder = 2;

struct ConfirmationText {
  std::string_view title;
  std::string_view body;
  std::string_view choice;
};
// By confirmation kind: 0 force sudden death, 1 draw game, 2 quit game.
inline constexpr std::array<ConfirmationText, 3> kConfirmations{{
    {"Start sudden death?", "The round goes straight to sudden death.", "Force sudden death"},
    {"End this round as a draw?",
     "The round ends without a winner. Living tumbets and their inventory are kept in the result.",
     "Draw game"},
    {"Quit this match and return to setup?", "The match ends and you return to the game setup.", "Quit game"},
}};
inline constexpr std::uint8_t kNoConfirmation = 255;

// The cards' unit in points for a screen size and the menu's scale factor.
[[nodiscard]] float match_menu_unit(float screen_width, float screen_height, float scale);
// The main card's height in units: `rows` tally rows, or room for the message without a series.
[[nodiscard]] float main_card_height(std::optional<std::size_t> rows);

// The look's fields for one match, kept by the desktop across frames; they are reset when another
// match is drawn.
struct ModernMatchFields {
  bool initialised = false;
  std::uint64_t owner = 0;
  std::optional<ui::WidgetId> focus_request{};
  double card_opened_at = 0.0;
  bool options_page = false;
  std::uint8_t confirm_kind = kNoConfirmation;
  menu::MenuScroll options_scroll{};
  // The options rows' height in the previous frame, which sizes the card.
  float options_rows_height = 0.0F;
  std::uint64_t options_frame = 0;
  std::optional<ui::WidgetId> options_last_focus{};
  // The card's buttons in the order they were drawn; emptied whenever another card shows.
  scheme_files::FocusOrderRegistry focus_order{};
};

// What the look reads of the menu preferences in a frame.
struct ModernMatchLookChoices {
  bool reduced_motion = false;
  bool high_contrast = false;
  float scale = 1.0F;
};

// The modern look over the menu's own input state and the Settings page's desktop and fields. The
// menu cues of a frame play through the settings desktop's cached sounds.
class ModernMatchCards final : public match_menu::ModernMatchLook {
 public:
  ModernMatchCards(menu::MenuUiState& menu, menu_settings_pages::SettingsDesktop& desktop,
                   menu_settings_pages::SettingsFields& settings, ModernMatchFields& fields,
                   ModernMatchLookChoices choices)
      : menu_(menu), desktop_(desktop), settings_(settings), fields_(fields), choices_(choices) {}

  [[nodiscard]] std::uint8_t frame(ui::Ui& ui, const match_menu::ModernLookArgs& args) override;

 private:
  menu::MenuUiState& menu_;
  menu_settings_pages::SettingsDesktop& desktop_;
  menu_settings_pages::SettingsFields& settings_;
  ModernMatchFields& fields_;
  ModernMatchLookChoices choices_;
};

}  // namespace zk::match_menu_modern
