// The series of network rounds played in one room. A team is known by the exact bytes of its
// 412-byte team record, never by its name, so two teams that share a name keep their own wins; the
// name is carried for the texts. The record is begun or continued at every match start, counts one
// round after each, and is emptied when the player hosts, joins or leaves a game.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zk::network_series {

inline constexpr std::size_t kSeriesTeamRecordBytes = 412;
using TeamRecordBytes = std::array<std::uint8_t, kSeriesTeamRecordBytes>;

// A team of the series: its record, which identifies it, and its name for the texts.
struct SeriesTeam {
  TeamRecordBytes record{};
  std::string name;
  friend bool operator==(const SeriesTeam&, const SeriesTeam&) = default;
};

struct SeriesVictory {
  SeriesTeam team;
  std::uint8_t wins = 0;  // saturates at 255
  friend bool operator==(const SeriesVictory&, const SeriesVictory&) = default;
};

struct NetworkSeries {
  std::vector<SeriesVictory> victories;     // in order of first victory
  std::optional<SeriesTeam> series_winner;  // once set it never changes
  bool enabled = false;
  std::uint8_t target = 0;
  std::uint16_t rounds = 0;  // saturates at 65535
  // A round could not be counted as the series is configured: its victories are not reliable here.
  bool incomplete = false;
  friend bool operator==(const NetworkSeries&, const NetworkSeries&) = default;
};

inline constexpr std::uint8_t kMaxSeriesTarget = 9;

// Counts one round: `counts` says whether the round's standings count for a series, `target` is the
// target the round was played with. Answers the winner's new wins, or the round count without one.
std::uint32_t record_series_round(NetworkSeries& series, bool counts, std::uint8_t target,
                                  const std::optional<SeriesTeam>& winner);

// A match start begins a fresh series, or continues a locked one when it still stands as it was.
void begin_network_series(NetworkSeries& series, std::uint8_t victories_required, bool series_locked);

// A round that could not be counted (no outcome, no standings) still counts as played.
void record_uncounted_round(NetworkSeries& series);

// Whether the room continues the series: nothing missed, a round counted and no winner yet.
[[nodiscard]] bool series_continues(const NetworkSeries& series);

// The sentence for the status line once the room is back in the lobby.
[[nodiscard]] std::string series_status_sentence(const NetworkSeries& series, bool host);

}  // namespace zk::network_series
