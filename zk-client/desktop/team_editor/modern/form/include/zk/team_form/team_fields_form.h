// The modern team editor's form of the selected team: its name, its eight tumbet names, its speech
// bank, whether it is a human or a computer team and with which difficulty, and the buttons that
// keep or revert the field edits; then the speech bank section. The form edits the team pages'
// field draft; nothing reaches the library until the edits are kept.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>

#include "zk/formats/team_record.h"

namespace zk::ui {
class Ui;
}
namespace zk::team_editor_storage {
struct TeamEditorState;
}

namespace zk::team_form {

inline constexpr std::string_view kTumbetNameKey = "tumbet-name";
inline constexpr std::uint64_t kTumbetNameCharLimit = 80;
inline constexpr std::string_view kDifficultyLabel = "CPU difficulty (stored value; 0 = human)";
inline constexpr std::string_view kHumanTeamButton = "Human team";
inline constexpr std::string_view kComputerTeamButton = "Computer team";
inline constexpr std::string_view kKeepTeamEditsButton = "Keep team edits";
inline constexpr std::string_view kRevertFieldEditsButton = "Revert field edits";
inline constexpr std::string_view kOpenSoundBanksButton = "Open sound banks";
inline constexpr std::string_view kNoSpeechSectionHint =
    "You can enter the name of an original speech bank above.";
inline constexpr std::string_view kTeamTextNote =
    "Names and speech banks use Windows-1252; limits count encoded bytes. Write \\xHH for an original byte "
    "and \\\\ for a backslash. Other imported bytes remain unchanged.";
// The difficulty a human team gets when it becomes a computer team.
inline constexpr std::int32_t kNewComputerDifficulty = 50;

using MemberNames = std::array<std::string, formats::kTeamTumbetSlots>;

// Element by element, byte for byte.
[[nodiscard]] bool member_names_equal(const MemberNames& a, const MemberNames& b);

// What the form borrows for one frame: the team pages' state and, when installed, the speech bank
// section drawn after it.
struct TeamFieldsDesk {
  team_editor_storage::TeamEditorState& state;
  std::function<void(ui::Ui&)> speech_bank_section{};
};

// Draws the form when a field draft is open and applies its buttons, then the speech bank section
// (or, without one, a disabled "Open sound banks" with its hint).
void draw_team_fields(TeamFieldsDesk& desk, ui::Ui& ui);

}  // namespace zk::team_form
