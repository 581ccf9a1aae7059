// The play link. The Play page opens the Teams page through a `TeamEditorLink` (a new team, or its
// team N to edit) with a copy of its team records; the Teams page finds those records in the
// library and records which library team was edited. After team edits `link_play_teams` rebuilds
// the Play page's teams from the library: choices of deleted teams drop out, a team waiting to be
// added joins with a fitting tumbet count, and the setup gets the new team pool.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "zk/team_library/team_library.h"

namespace zk::formats {
class TeamPool;
}
namespace zk::menu_teams {
struct TeamsEditorState;
}
namespace zk::team_editor_storage {
struct TeamEditorState;
}

namespace zk::menu_teams_play_link {

using team_library::LibraryTeam;
using team_library::TeamRecord;

inline constexpr std::size_t kPlayTeamSlots = 6;
inline constexpr std::string_view kPlayTeamsNotUpdated = "Play's teams weren't updated";
inline constexpr std::string_view kCantOpenTeam = "Can't open this team";
inline constexpr std::string_view kTeamCouldNotBeOpened = "This team could not be opened.";

enum class LinkState : std::uint8_t { Present = 0, Edited = 1, None = 2 };
enum class LinkRequest : std::uint8_t { NewTeam = 0, EditTeam = 1, Handled = 2 };

// Written when the Play page opens the Teams page; the Teams page writes its results back.
struct TeamEditorLink {
  LinkState state = LinkState::None;
  LinkRequest request = LinkRequest::Handled;
  std::size_t team_index = 0;
  std::vector<TeamRecord> setup_records;
  // The edited team: the setup team's index and the library id it got.
  std::size_t edited_index = 0;
  std::uint64_t edited_team_id = 0;
  // For each setup team: found in the library, and under which id.
  std::vector<std::pair<bool, std::uint64_t>> found;
  // The selected team is a new team not kept yet.
  bool selected_is_new = false;
  std::uint64_t selected_team_id = 0;
};

// For every setup record the working team with the same bytes; each library team is taken once, so
// a second identical setup team stays not found.
[[nodiscard]] std::vector<std::pair<bool, std::uint64_t>> find_setup_teams(
    std::span<const TeamRecord> setup, std::span<const LibraryTeam> library);

// The Play page's teams as the link reads and rewrites them.
struct PlaySlot {
  bool linked = false;
  std::uint64_t team_id = 0;
  friend bool operator==(const PlaySlot&, const PlaySlot&) = default;
};
struct PlayChoice {
  std::size_t slot = 0;
  std::uint8_t tumbets = 0;
  friend bool operator==(const PlayChoice&, const PlayChoice&) = default;
};
struct PlayTeamsState {
  // The record of each slot, used for the slots not linked to the library.
  std::vector<TeamRecord> kept_records;
  std::vector<PlaySlot> slots;
  // At most six, in team order.
  std::vector<PlayChoice> choices;
  std::optional<std::pair<std::size_t, std::uint64_t>> slot_request;
  std::optional<std::uint64_t> team_to_add;
  bool busy = false;
};

// The setup's six team slots (pool positions, -1 empty) and their tumbet counts (0 empty).
struct PlaySetupTeams {
  std::array<std::int32_t, kPlayTeamSlots> positions{-1, -1, -1, -1, -1, -1};
  std::array<std::uint8_t, kPlayTeamSlots> tumbet_counts{};
  friend bool operator==(const PlaySetupTeams&, const PlaySetupTeams&) = default;
};

// What the link needs of the desktop.
class PlayLinkDesktop {
 public:
  PlayLinkDesktop() = default;
  PlayLinkDesktop(const PlayLinkDesktop&) = delete;
  PlayLinkDesktop& operator=(const PlayLinkDesktop&) = delete;
  virtual ~PlayLinkDesktop() = default;
  [[nodiscard]] virtual bool shell_on_setup() const = 0;
  // None while the Play page has no state.
  [[nodiscard]] virtual PlayTeamsState* play_teams() = 0;
  [[nodiscard]] virtual std::span<const LibraryTeam> library_teams() const = 0;
  [[nodiscard]] virtual PlaySetupTeams setup_teams() const = 0;
  // Hands the pool to the shell's setup with the six slot positions; the refusal's sentence.
  [[nodiscard]] virtual std::expected<void, std::string> apply_team_pool_to_setup(
      const formats::TeamPool& pool, const std::array<std::int32_t, kPlayTeamSlots>& positions) = 0;
  virtual void store_setup_teams(const PlaySetupTeams& teams) = 0;
};

// The default tumbet count for a battle of `teams` teams: 8, 6, 4, 3, 3 for 2 to 6.
[[nodiscard]] std::uint8_t default_tumbet_count(std::size_t teams) noexcept;

enum class PlayLinkResult : std::uint8_t { Skipped, Linked, Refused };
struct PlayLinkOutcome {
  PlayLinkResult result = PlayLinkResult::Skipped;
  // Refused: the notice "Play's teams weren't updated" with this text and cue 6.
  std::string text;
};
// Does nothing off the Setup page, without Play page state or while the Play page is busy.
[[nodiscard]] PlayLinkOutcome link_play_teams(PlayLinkDesktop& desktop);

}  // namespace zk::menu_teams_play_link

namespace zk::menu_teams_play_link {

// Answers the Play page's request when a visit of the Teams page starts: the setup teams are found
// in the library, then the team to edit is chosen (imported when the library lacks it) or a new
// team is added. The refusal is the message of the notice "Can't open this team".
[[nodiscard]] std::optional<std::string> answer_link_request(TeamEditorLink& link,
                                                             const menu_teams::TeamsEditorState& state,
                                                             team_editor_storage::TeamEditorState& pages);

}  // namespace zk::menu_teams_play_link
