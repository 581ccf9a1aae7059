// The desktop's fields of the match and results pages: the running match's record around its
// runtime (the runtime itself is the desktop's, see `DesktopState::begin_match`), how it is shown,
// what it last reported to the pages, and what its end left for the results pages. The match host
// changes them each frame through the desktop's named transitions; the status page, the in-match
// panels and the results pages read them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "zk/action_replay/saved_replays.h"
#include "zk/runtime/round_outcome.h"
#include "zk/runtime/turn_hud.h"
#include "zk/ui/widget_id.h"

namespace zk::shell {

// The caption log keeps this many sound captions and this many match events.
inline constexpr std::size_t kCaptionLogLimit = 8;

// One sound the match committed, as text.
struct CommittedSoundCaption {
  // The cue came from the world, not from a team or a tumbet.
  bool world = false;
  std::uint64_t appearance = 0;
  // At most 160 characters.
  std::string text{};
  std::uint64_t batch_tick = 0;
  std::uint32_t cue_id = 0;
  // The cue was matched to a sound file of the game data.
  bool asset_mapped = false;
  friend bool operator==(const CommittedSoundCaption&, const CommittedSoundCaption&) = default;
};

// The rules events a match commits, in their fixed order.
namespace match_events {
struct HealthRemoved {
  std::uint32_t team = 0;
  std::uint32_t tumbet = 0;
  std::int32_t removed = 0;
  std::int32_t remaining = 0;
  friend bool operator==(const HealthRemoved&, const HealthRemoved&) = default;
};
struct RemovedFromMatch {
  std::uint32_t team = 0;
  std::uint32_t tumbet = 0;
  friend bool operator==(const RemovedFromMatch&, const RemovedFromMatch&) = default;
};
struct TurnStarted {
  std::uint8_t team = 0;
  std::uint8_t tumbet = 0;
  friend bool operator==(const TurnStarted&, const TurnStarted&) = default;
};
struct ControlsEnded {
  std::uint8_t team = 0;
  friend bool operator==(const ControlsEnded&, const ControlsEnded&) = default;
};
struct AttackLaunched {
  friend bool operator==(const AttackLaunched&, const AttackLaunched&) = default;
};
enum class Bounce : std::uint8_t { kNone = 0, kLow = 1, kHigh = 2 };
struct WeaponUsed {
  std::uint32_t team = 0;
  std::uint32_t weapon = 0;
  std::optional<std::int32_t> stock{};
  std::optional<std::int32_t> fuse_seconds{};
  Bounce bounce = Bounce::kNone;
  std::optional<std::int32_t> quantity{};
  friend bool operator==(const WeaponUsed&, const WeaponUsed&) = default;
};
struct Explosion {
  // Landscape position, 16.16 fixed point.
  std::int32_t x = 0;
  std::int32_t y = 0;
  friend bool operator==(const Explosion&, const Explosion&) = default;
};
struct LandscapeChanged {
  friend bool operator==(const LandscapeChanged&, const LandscapeChanged&) = default;
};
struct ObjectSplashed {
  friend bool operator==(const ObjectSplashed&, const ObjectSplashed&) = default;
};
struct WeaponCrateDropped {
  std::uint32_t team = 0;
  friend bool operator==(const WeaponCrateDropped&, const WeaponCrateDropped&) = default;
};
struct HealthCrate {
  std::uint8_t amount = 0;
  friend bool operator==(const HealthCrate&, const HealthCrate&) = default;
};
struct WeaponCrate {
  std::uint32_t weapon = 0;
  std::uint32_t quantity = 0;
  friend bool operator==(const WeaponCrate&, const WeaponCrate&) = default;
};
struct SpecialCrate {
  friend bool operator==(const SpecialCrate&, const SpecialCrate&) = default;
};
struct CrateCollected {
  std::uint32_t team = 0;
  std::uint32_t tumbet = 0;
  std::variant<HealthCrate, WeaponCrate, SpecialCrate> crate{};
  friend bool operator==(const CrateCollected&, const CrateCollected&) = default;
};
struct SuddenDeath {
  friend bool operator==(const SuddenDeath&, const SuddenDeath&) = default;
};
struct WeaponDelaysEnded {
  std::uint8_t team = 0;
  // Bits 1 to 48 name weapon slots of the earlier game's catalogue.
  std::uint64_t weapons = 0;
  friend bool operator==(const WeaponDelaysEnded&, const WeaponDelaysEnded&) = default;
};
struct RoundComplete {
  std::uint8_t draw = 0;
  std::uint8_t winning_team = 0;
  friend bool operator==(const RoundComplete&, const RoundComplete&) = default;
};
}  // namespace match_events

using CommittedMatchEvent =
    std::variant<match_events::HealthRemoved, match_events::RemovedFromMatch, match_events::TurnStarted,
                 match_events::ControlsEnded, match_events::AttackLaunched, match_events::WeaponUsed,
                 match_events::Explosion, match_events::LandscapeChanged, match_events::ObjectSplashed,
                 match_events::WeaponCrateDropped, match_events::CrateCollected, match_events::SuddenDeath,
                 match_events::WeaponDelaysEnded, match_events::RoundComplete>;

struct LoggedMatchEvent {
  // The tick of the batch that committed the event.
  std::uint64_t tick = 0;
  CommittedMatchEvent event{};
  friend bool operator==(const LoggedMatchEvent&, const LoggedMatchEvent&) = default;
};

// The recent sounds and events of one running match, oldest first; each ring keeps the newest
// kCaptionLogLimit entries.
struct CaptionLog {
  std::optional<std::uint64_t> last_batch_tick{};
  std::vector<CommittedSoundCaption> sound_captions{};
  std::vector<LoggedMatchEvent> events{};
  std::uint64_t session_id = 0;
  // A fixed sentence about the last landing or skid effect, with its leading space.
  std::optional<std::string_view> environment_note{};

  void add_sound(CommittedSoundCaption caption) {
    if (sound_captions.size() == kCaptionLogLimit) sound_captions.erase(sound_captions.begin());
    sound_captions.push_back(std::move(caption));
  }
  void add_event(LoggedMatchEvent event) {
    if (events.size() == kCaptionLogLimit) events.erase(events.begin());
    events.push_back(std::move(event));
  }
};

// The wins a counted series takes when nothing else says so.
inline constexpr std::uint8_t kDefaultWinsTarget = 2;
// The wins target of a mission match, which never counts as a series round.
inline constexpr std::uint8_t kMissionWinsTarget = 252;

// The record around the runtime of the one running match; absent when no match runs.
struct RunningMatchRecord {
  // Absent until the round was recorded; then the runtime's outcome as received.
  std::optional<runtime::RoundOutcome> round_outcome{};
  // The last HUD snapshot the frame drive accepted.
  std::shared_ptr<const runtime::TurnHud> last_hud_snapshot{};
  std::uint64_t match_session_id = 0;
  // The match belongs to a counted local series and takes this many wins.
  bool series_counts = false;
  std::uint8_t series_wins_target = kDefaultWinsTarget;
  // The end of the match was refused (a snapshot or a result that does not fit the session, or a
  // refused record); the frame drive no longer advances it. A recorded end leaves it clear: the drive
  // stops with the page, and a replay may still be played back over the results.
  bool match_finished = false;
  // The match's music step paused the shared voices.
  bool sound_pause_owned = false;
  // The match's music is playing.
  bool match_music_playing = false;
  CaptionLog caption_log{};
};

// The end-of-match music the results pages ask for.
struct EndMusicRequest {
  std::uint64_t session_id = 0;
  std::uint8_t track = 0;
  bool play = false;
  friend bool operator==(const EndMusicRequest&, const EndMusicRequest&) = default;
};

// The replay panel's fields as the panel takes them for one pass.
struct ReplayPanelFields {
  action_replay::SavedReplays saved_replays{};
  std::string hotseat_action_status{};
  bool pending_gameplay_input_refresh = false;
};

struct MatchPageFields {
  std::optional<RunningMatchRecord> running_match{};
  // The ended round could not be recorded.
  bool round_record_failed = false;
  // The running match fills the window and takes the keyboard: the menu record's match view, which
  // the host only reads (`DesktopState::choose_full_window_matches` changes both).
  bool immersive_view = true;
  // The match input wants its gameplay area focused.
  bool gameplay_focus_request = false;
  // The gameplay area of this frame, for the match input.
  std::optional<ui::WidgetId> gameplay_world_id{};
  // The team whose turn was last announced, and its name.
  std::optional<std::uint64_t> announced_turn_team{};
  std::string turn_team_name{};
  // Set when a match was recorded; the results pages clear it.
  bool results_ready = false;
  // A running match was torn down; the setup pages say so.
  bool preparation_cancel_notice = false;
  std::optional<EndMusicRequest> end_music_request{};
  // The seed the running match was started with, as unsigned decimal text.
  std::string last_seed_text{};
  // The action replay's notice and flag.
  std::string replay_notice{};
  bool replay_flag = false;
  // The replay panel's fields: the saved replays with their status, where refused replay requests
  // land, and a gameplay input refresh the panel asked for.
  action_replay::SavedReplays saved_replays{};
  std::string hotseat_action_status{};
  bool pending_gameplay_input_refresh = false;
};

// The snapshot's active team becomes the announced turn team, with its name from the snapshot's
// team rows (empty when they have none); a snapshot without an active tumbet, or of the team already
// announced, changes nothing.
void announce_turn_team(MatchPageFields& fields, const runtime::TurnHud& snapshot);

// The outcome of the running match's round, when it was recorded.
[[nodiscard]] inline const runtime::RoundOutcome* round_outcome(const MatchPageFields& fields) {
  if (!fields.running_match || !fields.running_match->round_outcome) return nullptr;
  return &*fields.running_match->round_outcome;
}

}  // namespace zk::shell
