// Fixed texts and small error types that several subsystems share: the closed option editor and
// rematch seed sentences, the rotation of a rematched hotseat series, and the errors of indexed
// drawing requests, fixed-point division, ground searches and body contact responses.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <utility>

namespace zk::formats {

// The renderer's drawing error is a type of a higher layer; the request error keeps its debugging
// form, which is all its message shows.
struct IndexedDrawRequestError {
  std::string draw_error_debug;

  [[nodiscard]] std::string message() const;
};

enum class FixedDivisionError : std::uint8_t { DenominatorZero = 0, QuotientOverflow = 1 };

[[nodiscard]] std::string fixed_division_error_message(FixedDivisionError error);

struct GroundSearchLimitError {
  std::int32_t limit = 0;
  std::int32_t maximum = 0;

  [[nodiscard]] std::string message() const;
  friend bool operator==(const GroundSearchLimitError&, const GroundSearchLimitError&) = default;
};

struct BodyContactResponseError {
  std::uint32_t word = 0;

  [[nodiscard]] std::string message() const;
  friend bool operator==(const BodyContactResponseError&, const BodyContactResponseError&) = default;
};

[[nodiscard]] std::string option_editor_closed_text();
[[nodiscard]] std::string rematch_seed_format_text();

// What the rematch rotation reads of a hotseat series: the number of teams, the seed and the status
// word of every retained round.
struct RoundSeriesView {
  std::size_t team_count = 0;
  std::uint32_t seed = 0;
  std::span<const std::uint32_t> round_status;
};

// (seed, index of the team that begins).
[[nodiscard]] std::pair<std::uint32_t, std::uint8_t> rematch_rotation(const RoundSeriesView& series,
                                                                      bool same_seed);

}  // namespace zk::formats
