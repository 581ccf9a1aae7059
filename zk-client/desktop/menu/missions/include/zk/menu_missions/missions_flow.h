// The Missions page's selection, automatic preparation and start over the desktop's mission flow.
// A preparation is asked for only after the selection has been still for 0.35 s, once per mission
// per visit, so that browsing the map starts no work; Play while another job runs waits as a
// pending start that is retried every frame until the job slot is free.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace zk::menu_missions {

inline constexpr double kPreparationDelaySeconds = 0.35;
inline constexpr std::string_view kMissionPreparedStatus =
    "Mission prepared. Start does not alter your saved ordinary setup.";
inline constexpr std::string_view kProgressStillSaving = "Mission progress is still being saved.";
inline constexpr std::string_view kCreateHumanTeam = "Create a human team in Teams first.";
inline constexpr std::string_view kCantStartYet = "Can't start yet";
inline constexpr std::string_view kPlayMission = "Play mission";
inline constexpr std::string_view kPreparing = "Preparing…";

// What the page reads and asks of the desktop's mission flow.
class MissionsDesktop {
 public:
  MissionsDesktop() = default;
  MissionsDesktop(const MissionsDesktop&) = delete;
  MissionsDesktop& operator=(const MissionsDesktop&) = delete;
  virtual ~MissionsDesktop() = default;
  [[nodiscard]] virtual bool data_job_busy() const = 0;
  // A mission job (the profile loads or a preparation) is running.
  [[nodiscard]] virtual bool mission_job_running() const = 0;
  // The mission a running preparation is for.
  [[nodiscard]] virtual std::optional<std::uint8_t> preparing_mission() const = 0;
  [[nodiscard]] virtual bool teams_and_progress_loaded() const = 0;
  [[nodiscard]] virtual bool shell_on_play() const = 0;
  // A prepared mission of the current asset store for this mission.
  [[nodiscard]] virtual bool prepared_for(std::uint8_t mission) const = 0;
  [[nodiscard]] virtual bool progress_save_pending() const = 0;
  [[nodiscard]] virtual bool mission_team_set() const = 0;
  [[nodiscard]] virtual std::uint8_t selected_mission() const = 0;
  // The selection changes: the prepared mission is dropped and the start-when-prepared flag cleared.
  virtual void change_selected_mission(std::uint8_t mission) = 0;
  virtual void set_start_when_prepared(bool start) = 0;
  // Asks for the preparation of the selected mission as a data job.
  [[nodiscard]] virtual std::expected<void, std::string> continue_mission_flow() = 0;
  [[nodiscard]] virtual std::expected<void, std::string> start_prepared_mission() = 0;
};

enum class PendingStart : std::uint8_t { None, WaitingForPreparation, Retry };

// The page's fields kept between frames.
struct MissionsPageState {
  std::optional<std::string> notice;
  double selected_at = 0.0;
  std::uint8_t last_seen = 0;
  std::uint64_t prepare_requested = 0;
  std::uint8_t pending_mission = 0;
  PendingStart pending = PendingStart::None;
  // Textures made for prepared missions, by bit (m - 1).
  std::uint64_t previews = 0;
};

// Makes the mission the selection (1 to 45); the notice is cleared and the selection time noted.
void select_menu_mission(MissionsPageState& page, MissionsDesktop& desktop, std::uint8_t mission, double now);

// A status message reaches the page notice unless it is empty or the preparation's own sentence.
void take_mission_status(MissionsPageState& page, std::string status);

// What the Play button answered with.
struct MissionStartOutcome {
  // Cue 8 and the start sound.
  bool started = false;
  // Cue 6 and the notice "Can't start yet" with this text.
  std::optional<std::string> refusal;
};
[[nodiscard]] MissionStartOutcome start_mission_from_menu(MissionsPageState& page, MissionsDesktop& desktop,
                                                          std::uint8_t mission);

// The frame's selection watch, pending start and automatic preparation (run before drawing); the
// outcome of a retried start, if one ran.
[[nodiscard]] std::optional<MissionStartOutcome> missions_frame_flow(MissionsPageState& page,
                                                                     MissionsDesktop& desktop, double now);

// The Play button's label and whether it is enabled.
[[nodiscard]] std::string_view play_button_label(const MissionsPageState& page,
                                                 std::uint8_t selected) noexcept;

}  // namespace zk::menu_missions
