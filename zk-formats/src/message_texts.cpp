// Shared fixed texts, small error messages and the rematch rotation.
#include "zk/formats/message_texts.h"

#include <algorithm>

#include <fmt/format.h>

namespace zk::formats {

std::string IndexedDrawRequestError::message() const {
  return fmt::format("invalid or unsupported indexed drawing request: {}", draw_error_debug);
}

// A value outside the enumerators falls through the switch and gives an empty string.
std::string fixed_division_error_message(FixedDivisionError error) {
  switch (error) {
    case FixedDivisionError::DenominatorZero:
      return "fixed division denominator is zero";
    case FixedDivisionError::QuotientOverflow:
      return "fixed division quotient exceeds a signed word";
  }
  return {};
}

std::string GroundSearchLimitError::message() const {
  return fmt::format("Ground search limit {} exceeds the supported maximum {}", limit, maximum);
}

std::string BodyContactResponseError::message() const {
  // The width of 10 counts the 0x prefix, so the word always shows eight digits: 42 prints as
  // 0x0000002a.
  return fmt::format("body contact response word {:#010x} is unsupported", word);
}

std::string option_editor_closed_text() {
  return "The Setup option editor is no longer open.";
}

std::string rematch_seed_format_text() {
  return "Enter a decimal rematch seed from 0 through 4294967295.";
}

// Returns the series seed unchanged together with a rotation: the number of rounds whose status is
// 1, plus one unless the same seed is replayed, modulo the team count. With three such rounds and
// four teams, a replay gives 3 and a new rematch gives 4 % 4 = 0.
std::pair<std::uint32_t, std::uint8_t> rematch_rotation(const RoundSeriesView& series, bool same_seed) {
  std::uint64_t k = static_cast<std::uint64_t>(
      std::count(series.round_status.begin(), series.round_status.end(), std::uint32_t{1}));
  if (!same_seed) k += 1;
  // Zero teams count as one, which avoids a division by zero and makes the rotation 0.
  const std::uint64_t m = series.team_count == 0 ? 1 : series.team_count;
  return {series.seed, static_cast<std::uint8_t>(k % m)};
}

}  // namespace zk::formats
