// The rules column's values and steps and the readiness of the Play page's setup.
#include "zk/play_rules/play_rules.h"

#include <fmt/format.h>

#include <algorithm>
#include <numeric>

#include "zk/configuration/match_configuration.h"
#include "zk/formats/option_scheme.h"
#include "zk/formats/option_words.h"

namespace zk::play_rules {
namespace {

// Works out the rules column's texts and steps and the start button's state from plain values,
// storing nothing. Step functions return the new value, or none when nothing would change. A row's
// text requires the whole scheme to be valid, while a step only requires the word to be held and
// to have a range. An edit writes into a copy and checks all of it again. Readiness runs its tests
// in a fixed order, and the first one that fails supplies the reason.
[[nodiscard]] bool word_inside(std::span<const std::uint8_t> scheme, std::size_t word) {
  return formats::option_word_held(base::Bytes(scheme.data(), scheme.size()), word).has_value();
}

// Callers test word_inside first, so a 0 they get is a stored value and not the fallback passed
// here.
[[nodiscard]] std::int32_t word_value(std::span<const std::uint8_t> scheme, std::size_t word) {
  return formats::option_word_or(base::Bytes(scheme.data(), scheme.size()), word, 0).second;
}

// Judges the scheme as a whole: one word out of range fails it for every row.
[[nodiscard]] bool scheme_passes(std::span<const std::uint8_t> scheme) {
  return formats::check_option_scheme_ranges(base::Bytes(scheme.data(), scheme.size())).has_value();
}

}  // namespace

std::uint8_t largest_tumbet_count(std::size_t team_count) {
  constexpr std::array<std::uint8_t, kPlayTeams + 1> kLargest{8, 8, 8, 6, 4, 3, 3};
  // The index is capped at 6, so 9 teams read the last entry, 3, instead of running past the
  // table.
  return kLargest[std::min(team_count, kPlayTeams)];
}

std::string tumbets_value_text(const TumbetCounts& counts, std::size_t team_count) {
  const std::size_t n = std::min(team_count, kPlayTeams);
  // Counts past the team count are ignored: {4, 4, 9, 0, 0, 0} with 2 teams reads "4". With 0
  // teams the range is empty, which counts as equal, and the first count is shown.
  const bool same = std::all_of(counts.begin(), counts.begin() + static_cast<std::ptrdiff_t>(n),
                                [&](std::uint8_t count) { return count == counts[0]; });
  return same ? fmt::format("{}", counts[0]) : std::string(kMixed);
}

std::optional<TumbetCounts> step_tumbets(const TumbetCounts& counts, std::size_t team_count,
                                         std::int32_t step) {
  const bool mixed = tumbets_value_text(counts, team_count) == kMixed;
  // Added as signed 32-bit, so stepping down from 1 gives 0 and is raised to 1 rather than
  // wrapping.
  const std::int32_t wanted = std::clamp(static_cast<std::int32_t>(counts[0]) + step, std::int32_t{1},
                                         static_cast<std::int32_t>(largest_tumbet_count(team_count)));
  const auto count = static_cast<std::uint8_t>(wanted);
  // From "Mixed" a step counts even at the limit: {6, 2, 2} with 3 teams and +1 stays at 6 but
  // returns {6, 6, 6}.
  if (!mixed && count == counts[0]) return std::nullopt;
  TumbetCounts result{};
  // The first two slots get the count even with fewer than two teams: a first count of 2, no teams
  // and +1 give {3, 3, 0, 0, 0, 0}.
  for (std::size_t i = 0; i < kPlayTeams; ++i) result[i] = i < 2 || i < team_count ? count : 0;
  return result;
}

std::optional<WordRange> stepped_word_range(std::size_t word) {
  switch (word) {
    case kTurnTimeWord:
      return WordRange{15, 90};
    case kRoundTimeWord:
      return WordRange{0, 30};
    case kStartingEnergyWord:
      return WordRange{1, 200};
    default:
      return std::nullopt;
  }
}

bool option_row_valid(std::optional<std::span<const std::uint8_t>> scheme, std::size_t word) {
  if (!scheme) return false;
  // Holding the word is not enough: a 119-byte scheme holds the turn time but is refused for its
  // length.
  if (scheme->size() != formats::kOptionShortBytes && scheme->size() != formats::kOptionFullBytes)
    return false;
  return word_inside(*scheme, word) && scheme_passes(*scheme);
}

std::string option_row_text(std::optional<std::span<const std::uint8_t>> scheme, std::size_t word) {
  if (!option_row_valid(scheme, word)) return std::string(kNoValue);
  const std::int32_t value = word_value(*scheme, word);
  switch (word) {
    case kTurnTimeWord:
      return fmt::format("{} s", value);
    case kRoundTimeWord:
      return fmt::format("{} min", value);
    // Any other valid word is shown as a bare number too, not just the starting energy.
    default:
      return fmt::format("{}", value);
  }
}

std::optional<std::int32_t> step_option_word(std::span<const std::uint8_t> scheme, std::size_t word,
                                             std::int32_t step) {
  const std::optional<WordRange> range = stepped_word_range(word);
  if (!range || !word_inside(scheme, word)) return std::nullopt;
  const std::int32_t current = word_value(scheme, word);
  // The sum is taken in 64 bits so that an extreme stored value cannot overflow. A value outside
  // the range is pulled to its edge: turn time 5000 with +1 gives 90.
  const std::int64_t wanted =
      std::clamp(static_cast<std::int64_t>(current) + step, static_cast<std::int64_t>(range->minimum),
                 static_cast<std::int64_t>(range->maximum));
  if (wanted == current) return std::nullopt;
  return static_cast<std::int32_t>(wanted);
}

std::expected<std::vector<std::uint8_t>, std::string> edited_option_scheme(
    std::optional<std::span<const std::uint8_t>> scheme, std::size_t word, std::int32_t value,
    bool job_running) {
  if (job_running) return std::unexpected(std::string(kWaitForLoading));
  if (!scheme) return std::unexpected(std::string(kChooseOptionScheme));
  // The edit goes into a copy; the caller's scheme stays unchanged when a later check refuses.
  std::vector<std::uint8_t> edited(scheme->begin(), scheme->end());
  if (!formats::put_option_word(edited, word, value)) return std::unexpected(std::string(kWordNotStored));
  // A fault in another word refuses the edit as well, even if the new value itself is fine.
  auto checked = formats::check_option_scheme_ranges(base::Bytes(edited.data(), edited.size()));
  if (!checked) return std::unexpected(checked.error().message());
  return edited;
}

std::optional<std::uint8_t> step_wins(std::uint8_t wins, std::int32_t step) {
  // Widened to signed first: 1 with -1 becomes 0, is clamped back to 1 and so reports no change.
  const std::int32_t wanted =
      std::clamp(static_cast<std::int32_t>(wins) + step, std::int32_t{kMinWins}, std::int32_t{kMaxWins});
  if (wanted == wins) return std::nullopt;
  return static_cast<std::uint8_t>(wanted);
}

std::string tumbets_summary(std::span<const std::uint8_t> listed_counts) {
  // The unsigned start value makes the sum unsigned, so byte counts do not wrap at 256.
  const unsigned total = std::accumulate(listed_counts.begin(), listed_counts.end(), 0U);
  // The empty test protects front(); an empty list therefore reads "0 total · mixed per team".
  const bool same = !listed_counts.empty() && std::ranges::all_of(listed_counts, [&](std::uint8_t count) {
    return count == listed_counts.front();
  });
  if (same) return fmt::format("{} total \u00b7 {} per team", total, listed_counts.front());
  return fmt::format("{} total \u00b7 mixed per team", total);
}

std::string starting_energy_text(std::optional<std::span<const std::uint8_t>> scheme) {
  if (!scheme || !scheme_passes(*scheme) || !word_inside(*scheme, kStartingEnergyWord))
    return std::string(kNoValue);
  return fmt::format("{}", word_value(*scheme, kStartingEnergyWord));
}

PlayReadiness play_readiness(const ReadinessInputs& inputs) {
  const std::size_t teams = inputs.controls.size();
  // A single human team can only mean Missions, so team sizes and match resources are not looked
  // at.
  if (teams == 1 && inputs.controls.front() == 0) {
    if (!inputs.match_pending && inputs.preparation_idle && !inputs.job_running)
      return {ReadinessKind::Missions, {}};
    return {ReadinessKind::NotReady, std::string(kFinishLoadingMissions)};
  }
  // A single team that is not human ends here too.
  if (teams < 2 || teams > kPlayTeams) return {ReadinessKind::NotReady, std::string(kNeedTeams)};
  // Places without a listed count stay 0 when the sizes are validated.
  std::array<std::uint8_t, configuration::kMaxTeams> sizes{};
  for (std::size_t i = 0; i < std::min(inputs.listed_counts.size(), sizes.size()); ++i)
    sizes[i] = inputs.listed_counts[i];
  if (auto valid = configuration::validate_team_sizes(sizes, teams); !valid)
    return {ReadinessKind::NotReady, std::move(valid).error()};
  if (inputs.match_resources_error) {
    // The pattern is parsed at run time, so a change to its text must keep the one placeholder.
    return {ReadinessKind::NotReady,
            fmt::format(fmt::runtime(kMatchResourcesUnavailable), *inputs.match_resources_error)};
  }
  // Tested last, so mistakes in the setup are named before a wait that passes by itself.
  if (inputs.preparation_idle && !inputs.job_running && inputs.setup_data_ready)
    return {ReadinessKind::Battle, {}};
  return {ReadinessKind::NotReady, std::string(kFinishPreparing)};
}

}  // namespace zk::play_rules
