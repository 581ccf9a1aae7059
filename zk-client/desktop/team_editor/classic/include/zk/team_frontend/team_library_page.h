// The original-style front end's team library page, on shell pages 10 (the team editor opened from
// the Setup) and 11 (opened from the library), sub-page 0. Without a team open it shows the team list
// and files view in a page frame with Back, its title and the status line; with a team open, the
// team details dialog over the setup picture, a row of team options under it (save the library, the
// team options window, the computer difficulty and its presets), a status region and, while open,
// the team options window with the team list or the speech bank picker. Its confirmations end every
// frame. It also starts the first library load and notices a library job that ended unanswered.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "zk/team_frontend/setup_backdrop.h"
#include "zk/team_frontend/team_dialog.h"
#include "zk/team_frontend_files/team_list.h"
#include "zk/ui/geometry.h"

namespace zk::ui {
class Ui;
}

namespace zk::team_frontend {

inline constexpr ui::Vec2 kTeamPageSize{636.0F, 431.0F};
// Team-form mode reserves room for its options row under the page.
inline constexpr float kTeamFormPageHeight = 453.0F;

inline constexpr std::string_view kTeamLibraryTitle = "Team library";
inline constexpr std::string_view kSaveLibraryButton = "Save library";
inline constexpr std::string_view kTeamOptionsButton = "Team library and speech";
inline constexpr std::string_view kReturnToTeamDetails = "Return to team details";
inline constexpr std::string_view kNoSpeechPicker =
    "Choose an available speech bank, or enter its name in the team form.";
inline constexpr std::string_view kTeamOperationInProgress =
    "Team operation in progress. Your fields and setup are retained.";
inline constexpr std::string_view kComputerTeamNote =
    " This computer team takes its turns automatically. Save the library to keep its difficulty.";

// What the page borrows of the desktop for one frame: the team list and files view's desk (the team
// pages, their state, the status line, the front-end resources), the front-end icons, the setup
// picture's contents (its origin is the page's), the speech banks the form knows, and the desktop's
// commands.
struct TeamLibraryPageDesk {
  team_frontend_files::TeamListDesk& list;
  const dialog_geometry::FrontendBitmaps* icons = nullptr;
  SetupBackdrop backdrop{};
  std::vector<std::string> speech_bank_choices{};
  TeamRandomNames random_names{};
  // Draws the speech bank picker in the team options window; none shows a hint instead.
  std::function<void(ui::Ui&)> speech_picker{};
  // Leaves the page (the back transition of the page showing).
  std::function<void()> request_leave_page{};
  // Page 10's apply: hands the match slots' teams to the Setup, reporting through the status lines.
  std::function<void()> use_selected_teams_in_setup{};
};

// The page origin in content of `visible` size starting at `content_min`: centred on the page's
// 431-point height, never moved left or up, an odd spare point going right or down.
[[nodiscard]] ui::Vec2 team_page_origin(ui::Vec2 content_min, ui::Vec2 visible);

// Commits the open field draft into the working library: none without a selected team or an open
// draft, else the field rule's refusal.
[[nodiscard]] std::expected<void, std::string> keep_team_edits(team_editor_storage::TeamEditorState& state);

// Draws the page when it is active (pages 10 or 11, sub-page 0, bitmap 227 imported) and returns
// true; otherwise returns false and changes nothing.
bool draw_team_library_page(TeamLibraryPageDesk& desk, ui::Ui& ui);

}  // namespace zk::team_frontend
