// The action replay panel of the in-match pages: with no replay open it offers to replay the current
// action at its settled boundary (button or key R), to review the last completed action, to save it
// and to load a saved replay; while a replay is open it draws the replay world with the replay
// control bar over it, returns to the live match on Escape and fast-forwards while Space is held.
// It keeps nothing of its own: every field it reads or writes belongs to the desktop state, and
// every change of the match goes through the running match's replay operations.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "zk/action_replay/saved_replays.h"
#include "zk/ui/geometry.h"

namespace zk::runtime {
class MatchRuntime;
}  // namespace zk::runtime
namespace zk::ui {
class Ui;
}  // namespace zk::ui
namespace zk::action_replay {
enum class ActionReplayRequestCode : std::uint8_t;
}  // namespace zk::action_replay

namespace zk::action_replay_panel {

// The keys of the panel's controls, under the panel's region.
inline constexpr std::string_view kPanelKey = "action-replay-panel";
inline constexpr std::string_view kReplayThisActionKey = "replay-this-action";
inline constexpr std::string_view kReviewActionKey = "review-completed-action";
inline constexpr std::string_view kSaveReplayKey = "save-replay";
inline constexpr std::string_view kSavedReplaysKey = "saved-action-replays";
inline constexpr std::string_view kLoadReplayKey = "load-replay";
inline constexpr std::string_view kReplayWorldKey = "action-replay-world";

inline constexpr std::string_view kReplayThisActionText = "Replay this action (R)";
inline constexpr std::string_view kReplayRequestedText = "Action replay requested";
inline constexpr std::string_view kReviewActionText = "Review completed action";
inline constexpr std::string_view kSaveReplayText = "Save replay";
inline constexpr std::string_view kLoadReplayText = "Load replay";

// While a closed replay's notice waits for the next replay to become possible, the panel is drawn
// again after this long.
inline constexpr std::uint32_t kClosedNoticePollNanos = 16'000'000;

// What the panel calls in other parts of the desktop.
class ReplayPanelServices {
 public:
  ReplayPanelServices() = default;
  ReplayPanelServices(const ReplayPanelServices&) = delete;
  ReplayPanelServices& operator=(const ReplayPanelServices&) = delete;
  virtual ~ReplayPanelServices() = default;

  // Rebuilds the gameplay input's held state, after the runtime shown changed to a replay.
  virtual void refresh_gameplay_input() = 0;
  // One step of the music playlist, after a replay request may have changed what plays.
  virtual void step_music_playlist() = 0;
  // The wall clock in milliseconds since 1970, for the names of saved replays.
  [[nodiscard]] virtual std::uint64_t wall_milliseconds() const = 0;
};

// The fields of the desktop state that the panel reads and writes.
struct ReplayPanelDesktop {
  // The running match; none between matches.
  runtime::MatchRuntime* match = nullptr;
  // The saved replay list with its selection, its loaded-this-run flag and the replay status text
  // (the outcome of the last save or load).
  action_replay::SavedReplays saved_replays{};
  // Where refused replay requests land; a successful load clears it.
  std::string hotseat_action_status{};
  bool pending_gameplay_input_refresh = false;
  bool immersive_match_view = false;
  // The user data folder, when there is one; the replays folder lies inside it.
  std::optional<std::string> user_data_folder{};
  // The seed of the running match's setup, part of a saved replay's name.
  std::uint32_t setup_seed = 0;
  ReplayPanelServices* services = nullptr;
};

// Hands a replay request to the running match: a refusal becomes the hotseat action status text
// (emptied on success), an open replay refreshes gameplay input, and the music playlist steps.
// Request 0 first clears the replay status text. Without a match nothing happens.
void request_replay_action(ReplayPanelDesktop& desktop, action_replay::ActionReplayRequestCode kind,
                           bool argument);

// Saves the running match's replay into the replays folder and reports it in the replay status text.
void save_action_replay_to_file(ReplayPanelDesktop& desktop);

// Lists the replays folder into the saved replay list, keeping the selection while it is listed.
void refresh_saved_replay_list(ReplayPanelDesktop& desktop);

// Loads the selected saved replay into the running match and reports it in the replay status text.
void load_selected_replay(ReplayPanelDesktop& desktop);

// Draws the panel into `region` for this frame; true when it drew the replay world there, so that
// the caller draws no live match view in it.
[[nodiscard]] bool action_replay_panel(ReplayPanelDesktop& desktop, ui::Ui& ui, const ui::Rect& region);

}  // namespace zk::action_replay_panel
