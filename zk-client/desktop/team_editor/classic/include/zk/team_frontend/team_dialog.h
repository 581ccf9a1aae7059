// The original-style team editor: the earlier game's team details dialog (template 131) drawn over
// the still setup picture, editing the open team's field draft in place. It holds nothing between
// frames: the draft, the team pages' state and the UI context's widget memory keep what survives.
// Cancel and apply are reported back to the page, which leaves or commits; deleting and choosing a
// speech bank are handed to the page's windows through the team pages' state.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "zk/dialog_geometry/dialog_geometry.h"
#include "zk/frontend_menu/menu_resources.h"
#include "zk/team_frontend/setup_backdrop.h"
#include "zk/team_library/team_fields.h"
#include "zk/ui/geometry.h"

namespace zk::ui {
class Ui;
}
namespace zk::team_editor_storage {
struct TeamEditorState;
}

namespace zk::team_frontend {

// The dialog's top-left corner from the page origin, and its size without the template.
inline constexpr ui::Vec2 kTeamDialogInset{77.0F, 84.0F};
inline constexpr ui::Vec2 kDefaultTeamDialogSize{482.0F, 281.0F};
// The bitmap of the dialog's face, and the texels of its top-left margin that are not shown.
inline constexpr std::uint16_t kTeamDialogFaceBitmap = 260;
inline constexpr ui::Vec2 kTeamDialogFaceMargin{10.0F, 30.0F};
// The three controller icons.
inline constexpr std::uint16_t kHumanControllerIcon = 147;
inline constexpr std::uint16_t kComputerControllerIcon = 143;
inline constexpr std::uint16_t kDifficultyIcon = 145;

inline constexpr std::string_view kTeamDialogLabel = "Team details dialog";
inline constexpr std::string_view kTeamDialogDescription =
    "Original dialog131 uses supplied template bounds at the retained inset77,84 and pinned6x13 units. "
    "Font metrics remain a separate165 gate.";
inline constexpr std::string_view kIconUnavailableDescription =
    "Optional external original icon is unavailable; no bitmap alias or invented illustration is "
    "substituted.";
inline constexpr std::string_view kSpeechBankUnavailable =
    "Speech bank unavailable. Choose a saved or original speech bank.";
inline constexpr std::size_t kTeamNameCharLimit = 264;
inline constexpr std::size_t kTumbetNameCharLimit = 80;
inline constexpr std::size_t kSpeechBankCharLimit = 144;

// The random names of the form: the whole team (no member) or one tumbet; a refusal's sentence.
using TeamRandomNames =
    std::function<std::expected<void, std::string>(team_library::TeamFields&, std::optional<std::size_t>)>;

// What the page lends the dialog for one frame.
struct TeamDialogContext {
  team_editor_storage::TeamEditorState& state;
  // The page's picture of the setup, with the page origin; the dialog reads its bitmaps, icons,
  // templates and strings too.
  const SetupBackdrop& backdrop;
  // The speech banks the field knows (the user's and the original ones).
  const std::vector<std::string>& speech_bank_choices;
  TeamRandomNames random_names{};
  // Captions of the group frames 1028, 1030, 1029 and 1031.
  std::array<std::pair<std::uint32_t, std::string>, 4> group_captions{};
  team_library::TeamFields& draft;
  bool busy = false;
  // The open team's identity is in the list of the library's team identities.
  bool identity_listed = false;
  // The open team's controller word as the working library stores it.
  std::int32_t saved_cpu_word = 0;
  std::string human_text{};
  std::string human_name{};
  std::string computer_text{};
  std::string computer_name{};
  std::string cancel_label{};
  std::string delete_label{};
  std::string apply_label{};
  // Written by the dialog: whether Cancel or the apply button was activated in this frame.
  bool cancel_pressed = false;
  bool apply_pressed = false;
};

// The dialog's rectangle: at the page origin + (77, 84), sized by template 131 (6 x 13 base units),
// else 482 x 281 points.
[[nodiscard]] ui::Rect team_dialog_rect(ui::Vec2 origin, const frontend_menu::DialogTemplates* templates);

// A typed bank is known when a choice has its length and equals it ignoring ASCII letter case.
[[nodiscard]] bool speech_bank_known(std::string_view bank, const std::vector<std::string>& choices);

// The computer option's difficulty for a human team switching over: the remembered one in 1..100.
[[nodiscard]] std::int32_t computer_switch_difficulty(std::int32_t remembered) noexcept;

// Draws the picture and the dialog into `ui` and carries out this frame's input.
void team_editor_dialog(ui::Ui& ui, TeamDialogContext& context);

}  // namespace zk::team_frontend
