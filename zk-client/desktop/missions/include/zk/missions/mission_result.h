// The content of the mission result dialog: its template and picture numbers, title, lines with
// their control ids and built-in rectangles, and the OK button. A won mission says that its progress
// is saved only once the save has answered: until then it says that the progress is being saved,
// and after a failed save it shows the failure with the retry.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zk/mission_progress/mission_settlement.h"

namespace zk::missions {

inline constexpr std::uint16_t kOrdinaryResultTemplate = 2144;
inline constexpr std::uint16_t kFinalResultTemplate = 2145;
inline constexpr std::uint16_t kCompletedPicture = 248;
inline constexpr std::uint16_t kAllWonPicture = 250;
inline constexpr std::uint16_t kNotCompletedPicture = 290;
inline constexpr std::uint16_t kOkControl = 1;

inline constexpr std::string_view kProgressSavedLine = "Your progress is saved.";
inline constexpr std::string_view kProgressSavingLine = "Saving your progress\u2026";
inline constexpr std::string_view kRetrySaveText = "Retry saving mission progress";

// A rectangle in dialog units: x, y, width, height.
using DialogUnitsRect = std::array<std::int32_t, 4>;

struct MissionResultLine {
  std::uint16_t control = 0;
  std::string text;
  DialogUnitsRect rect{};
  friend bool operator==(const MissionResultLine&, const MissionResultLine&) = default;
};

// The earlier game's strings the dialog uses, when the front end has them.
struct MissionResultStrings {
  std::optional<std::string> title;            // 3000
  std::optional<std::string> completed;        // 3009
  std::optional<std::string> not_completed;    // 3017
  std::optional<std::string> final_completed;  // 3019
};

// Where the save of a won mission stands.
enum class ProgressSaveStage : std::uint8_t { Saving, Saved, Failed };

struct MissionResultContent {
  std::uint16_t template_number = kOrdinaryResultTemplate;
  std::uint16_t picture = kNotCompletedPicture;
  bool final_mission = false;
  std::string title;
  std::string page_label;  // the accessibility page's label
  std::vector<MissionResultLine> lines;
  DialogUnitsRect ok_rect{};
  // A failed save offers the retry beside OK.
  bool offer_retry = false;
  friend bool operator==(const MissionResultContent&, const MissionResultContent&) = default;
};

// Where the save stands from the desktop's fields: no pending outcome is saved; a pending one is
// being saved while the save job runs, else it failed.
[[nodiscard]] ProgressSaveStage progress_save_stage(const mission_progress::MissionState& state) noexcept;

// The content while `final_mission_result` is present; none when it is absent. `save_failure` is
// the save's sentence, shown when the stage is Failed.
[[nodiscard]] std::optional<MissionResultContent> mission_result_content(
    const mission_progress::MissionState& state, const MissionResultStrings& strings);

}  // namespace zk::missions
