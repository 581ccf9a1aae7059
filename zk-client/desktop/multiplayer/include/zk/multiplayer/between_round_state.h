// The between-round page's own state while a network series is between rounds: the teams table's
// rows with each team's victories, its selection and order, the chat board shown and the private
// recipients. The multiplayer state holds it from the end of the first round of a series until the
// player leaves the game, joins another or hosts one; it lasts from round to round.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zk::multiplayer {

// At most this many private-chat recipients are chosen.
inline constexpr std::size_t kMaxRecipients = 14;

// One row of the teams table; no victories when this machine cannot show them.
struct RosterRow {
  std::string name;
  std::int32_t difficulty = 0;
  std::optional<std::uint8_t> victories;
  friend bool operator==(const RosterRow&, const RosterRow&) = default;
};

struct BetweenRoundState {
  std::optional<std::size_t> selected_row;  // an index into `rows`
  std::vector<std::uint32_t> recipients;    // at most kMaxRecipients member ids
  std::vector<RosterRow> rows;              // in the Setup's slot order
  std::uint64_t chat_lines_seen = 0;
  bool private_board = false;
  bool sort_by_victories = false;
  friend bool operator==(const BetweenRoundState&, const BetweenRoundState&) = default;
};

}  // namespace zk::multiplayer
