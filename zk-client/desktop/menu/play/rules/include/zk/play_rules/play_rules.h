// The rules column of the Play page and the readiness of its setup, as values: which option words
// the page may step and what they read, the tumbets per team, the wins needed, the refusals of an
// option word change and the reason a setup cannot start yet. The page draws them; nothing here
// touches the desktop.
//
// Tumbet counts are kept by listed position: the n-th team of the battle (in slot order, empty slots
// skipped) has the n-th count, so that gaps in the slots never shift a team's count.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zk::play_rules {

inline constexpr std::size_t kPlayTeams = 6;
using TumbetCounts = std::array<std::uint8_t, kPlayTeams>;

// The option words of the page: round time (minutes), turn time (seconds), starting energy.
inline constexpr std::size_t kRoundTimeWord = 0;
inline constexpr std::size_t kTurnTimeWord = 1;
inline constexpr std::size_t kStartingEnergyWord = 28;

inline constexpr std::string_view kNoValue = "\u2014";
inline constexpr std::string_view kMixed = "Mixed";
inline constexpr std::string_view kWaitForLoading = "Wait for the current loading to finish.";
inline constexpr std::string_view kChooseOptionScheme = "Choose an option scheme first.";
inline constexpr std::string_view kWordNotStored = "This option scheme does not store that setting.";

// The most tumbets each team may bring with `team_count` teams: 8, 8, 8, 6, 4, 3, 3 for 0 to 6.
[[nodiscard]] std::uint8_t largest_tumbet_count(std::size_t team_count);

// "Mixed" when the first `team_count` counts differ, else the first count as a number.
[[nodiscard]] std::string tumbets_value_text(const TumbetCounts& counts, std::size_t team_count);

// A step of the "Tumbets per team" row: every team gets the first team's count plus the step, within
// 1 and the largest count; slots at and past the team count (from the third on) become 0. None when
// the value would not change (a step from "Mixed" always changes it).
[[nodiscard]] std::optional<TumbetCounts> step_tumbets(const TumbetCounts& counts, std::size_t team_count,
                                                       std::int32_t step);

// The range of a stepped option word: turn time 15 to 90, round time 0 to 30, starting energy 1 to
// 200. Any other word has none.
struct WordRange {
  std::int32_t minimum = 0;
  std::int32_t maximum = 0;
};
[[nodiscard]] std::optional<WordRange> stepped_word_range(std::size_t word);

// Whether a row of the word may be shown and stepped: the scheme is present, begins with "OPTFILE",
// is 131 or 135 bytes long, every word it holds is within its range, and it holds the word.
[[nodiscard]] bool option_row_valid(std::optional<std::span<const std::uint8_t>> scheme, std::size_t word);

// The row's value: "{} s" (turn time), "{} min" (round time), the number (starting energy), or "—"
// without a valid scheme.
[[nodiscard]] std::string option_row_text(std::optional<std::span<const std::uint8_t>> scheme,
                                          std::size_t word);

// The new value of a step on a valid row, clamped to the word's range; none when it would not change.
[[nodiscard]] std::optional<std::int32_t> step_option_word(std::span<const std::uint8_t> scheme,
                                                           std::size_t word, std::int32_t step);

// The scheme with word `word` set to `value`, checked whole again: the refusals of an option word
// change in their order (a job runs, no scheme, the word beyond the scheme, the option check's own
// sentence).
[[nodiscard]] std::expected<std::vector<std::uint8_t>, std::string> edited_option_scheme(
    std::optional<std::span<const std::uint8_t>> scheme, std::size_t word, std::int32_t value,
    bool job_running);

// Wins needed: 1 to 9; none when a step would not change it.
inline constexpr std::uint8_t kMinWins = 1;
inline constexpr std::uint8_t kMaxWins = 9;
[[nodiscard]] std::optional<std::uint8_t> step_wins(std::uint8_t wins, std::int32_t step);

// The ready check's "Tumbets" value of the listed teams' counts: "{} total · {} per team" or
// "{} total · mixed per team".
[[nodiscard]] std::string tumbets_summary(std::span<const std::uint8_t> listed_counts);

// The ready check's "Starting energy": word 28 of a scheme that passes the option check, else "—".
[[nodiscard]] std::string starting_energy_text(std::optional<std::span<const std::uint8_t>> scheme);

// What the start button can do now.
enum class ReadinessKind : std::uint8_t { Battle = 0, Missions = 1, NotReady = 2 };
struct PlayReadiness {
  ReadinessKind kind = ReadinessKind::NotReady;
  std::string reason;
  friend bool operator==(const PlayReadiness&, const PlayReadiness&) = default;
};

inline constexpr std::string_view kFinishLoadingMissions = "Finish loading before opening Missions.";
inline constexpr std::string_view kNeedTeams =
    "Add one human team for Missions, or at least two teams for a battle.";
inline constexpr std::string_view kFinishPreparing = "Finish preparing data before starting.";
inline constexpr std::string_view kMatchResourcesUnavailable =
    "The match resources of this data folder could not be loaded: {} Your setup remains editable.";

struct ReadinessInputs {
  // The listed teams' control words (0 human) and counts, in slot order.
  std::span<const std::uint32_t> controls;
  std::span<const std::uint8_t> listed_counts;
  // Empty when the data folder's match resources loaded, else the loader's reason.
  std::optional<std::string> match_resources_error;
  bool preparation_idle = true;
  bool match_pending = false;
  bool job_running = false;
  bool setup_data_ready = true;
};
[[nodiscard]] PlayReadiness play_readiness(const ReadinessInputs& inputs);

}  // namespace zk::play_rules
