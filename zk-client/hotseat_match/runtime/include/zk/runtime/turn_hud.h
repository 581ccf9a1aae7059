// The turn HUD record: what the match HUD shows of the turn each frame, built fresh from the engine
// state on every call. It holds the headline of the turn, one row per team, the tumbet holding the
// turn, the turn team's weapon palette, the wind, the clock line, the aim angle, what the selected
// weapon is doing and its fuse or payload, and whether the match stands still. The texts are the
// record's whole content: the HUD lays them out and reads nothing of the engine itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zk::engine {
struct MatchEngine;
}

namespace zk::runtime {

struct MatchRuntimeState;

// The headline's kind; with the turn's revision it makes the change key.
enum class HeadlineKind : std::uint8_t {
  kPreparing = 0,
  kTurn = 1,
  kRetreat = 2,
  kResolving = 3,
  kComplete = 4,
  kPreActionPause = 5,
};
inline constexpr std::uint64_t kHeadlineKinds = 6;

// What the texts show for an absent value.
inline constexpr std::string_view kHudAbsentText = "\u2014";

struct HudTeamRow {
  std::string name{};
  std::uint64_t team = 0;
  // The sum of the positive health values of the team's present tumbets.
  std::int64_t health = 0;
  friend bool operator==(const HudTeamRow&, const HudTeamRow&) = default;
};

struct HudActiveTumbet {
  std::string name{};
  std::uint64_t team = 0;
  std::int32_t health = 0;
  friend bool operator==(const HudActiveTumbet&, const HudActiveTumbet&) = default;
};

// The team holding the turn and who plays it.
struct HudTurnHolder {
  std::string team_name{};
  std::uint64_t team = 0;
  bool computer = false;
  // This desktop plays the turn: in a local match on every player team's turn; in a network match
  // only on the turns of this machine's own player teams. A computer team's turn is nobody's here.
  bool local = true;
  // In a network match, the member number of the player whose team holds the turn, as the match's
  // status texts name players ("Player 2"); none for a computer team and in a local match.
  std::optional<std::uint32_t> player{};
  friend bool operator==(const HudTurnHolder&, const HudTurnHolder&) = default;
};

struct HudPaletteEntry {
  std::string name{};
  std::int32_t ammunition = 0;  // negative: unlimited
  bool usable = false;
  std::uint8_t code = 0;
  friend bool operator==(const HudPaletteEntry&, const HudPaletteEntry&) = default;
};

struct TurnHud {
  std::string headline{};
  HeadlineKind kind = HeadlineKind::kPreparing;
  std::vector<HudTeamRow> team_rows{};
  std::optional<HudActiveTumbet> active_tumbet{};
  // Present while a team holds the turn (its turn, its retreat and the shots it leaves resolving),
  // until the match is complete.
  std::optional<HudTurnHolder> turn_holder{};
  std::vector<HudPaletteEntry> weapon_palette{};
  bool weapon_selected = false;
  std::uint8_t weapon_code = 0;
  std::string wind_text{};
  std::string clock_line{};
  std::string aim_text{};
  std::string tool_text{};
  std::string fuse_text{};
  // The match is not running; never set under the network controller profile.
  bool paused = false;
  // turn.revision × 6 + the headline kind: the HUD redraws the turn's texts when it changes.
  std::uint64_t change_key = 0;
  // The record describes the live match while an action replay is shown in its place.
  bool replay_view = false;
  friend bool operator==(const TurnHud&, const TurnHud&) = default;
};

// The record of the runtime's match now. A present tumbet without a bound health is a broken
// invariant.
[[nodiscard]] TurnHud turn_hud_texts(const MatchRuntimeState& state);

// Whose turn it is, for a desktop that does not play it: the turn team's name with "'s turn", as
// the headline writes it, then the player of a network match in parentheses ("Blue Moons's turn
// (Player 2).") or that the computer plays it ("Red Bots's turn (computer-controlled)."), and a
// full stop.
[[nodiscard]] std::string turn_holder_text(const HudTurnHolder& holder);

// What a desktop that has no control of the match is told in place of the controls: whose turn it
// is, while a team that this desktop does not play holds the turn. None otherwise, as when no team
// holds the turn yet or the record is absent: then the match takes no gameplay controls at all.
[[nodiscard]] std::optional<std::string> waiting_turn_text(const TurnHud* hud);

// The turn team's weapon palette in menu order; empty when the team's inventory domain cannot be
// built.
[[nodiscard]] std::vector<HudPaletteEntry> palette_entries(const MatchRuntimeState& state);

// "—" when `presence` is 2, else value × 100 / 65536 (truncated toward zero) and "%".
[[nodiscard]] std::string percent_text(std::int32_t value, std::uint8_t presence);

// The live strike carriers in the world: objects neither removed nor without a carrier.
[[nodiscard]] std::size_t count_live_objects(const engine::MatchEngine& engine) noexcept;

// The catalogue's short name of a weapon code 1 to 48; empty for any other code.
[[nodiscard]] std::string_view hud_weapon_name(std::uint8_t code) noexcept;

}  // namespace zk::runtime
