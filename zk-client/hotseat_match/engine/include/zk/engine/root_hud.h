// The root HUD of the match: the list of team numbers the team rows show, the ring of eight caption
// entries that wait to be shown over the match (commentary, kill counts, the name of the tumbet
// whose turn begins, sudden death), and the words the display keeps beside them. The engine only
// fills the ring; the presentation takes entries from the read position. A caption that begins with
// "!" empties the ring before its own entry is stored.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zk/base/text_error.h"
#include "zk/engine/session_error.h"

namespace zk::configuration {
struct ConfigTeam;
}

namespace zk::sim {
struct EngineRandomSet;
}

namespace zk::engine {

struct TeamOrderWords;

inline constexpr std::size_t kRootHudEntries = 8;
inline constexpr std::size_t kRootHudTeamLimit = 6;
inline constexpr std::size_t kRootCaptionBytes = 80;
inline constexpr std::uint32_t kRootHudEmptyTag = 2;
inline constexpr std::uint32_t kRootHudCaptionTag = 0;
inline constexpr std::uint32_t kRootHudTeamCaptionTag = 1;
inline constexpr std::uint32_t kTurnActivationCaptionWord = 23;
inline constexpr std::uint32_t kActivationCaptionKind = 6;

// The fuse settings of the weapon a tumbet has selected: seven words that belong to the controls
// layer; the root HUD only stores them.
struct FuseSettings {
  std::array<std::uint32_t, 7> words{};
  friend bool operator==(const FuseSettings&, const FuseSettings&) = default;
};

// One caption entry (128 bytes in the state projection: the value 2 in the first fuse word there
// stands for an absent fuse).
struct RootHudEntry {
  std::uint32_t tag = kRootHudEmptyTag;  // 2 empty, 0 for everybody, 1 for one team
  std::uint32_t team_word = 0;           // the team of a tag-1 entry
  std::uint32_t team = 0;                // the team of a turn activation entry (read only with a fuse)
  std::optional<FuseSettings> fuse{};
  std::uint32_t caption_word = 0;                  // the display word the presentation interprets
  std::array<char, kRootCaptionBytes + 1> text{};  // zero-padded; the last byte is always 0

  // The stored text, up to its first zero byte.
  [[nodiscard]] std::string_view caption() const noexcept;
  friend bool operator==(const RootHudEntry&, const RootHudEntry&) = default;
};

// The root HUD's team-order words, which the match animates while two rows trade places or the
// rows below one move.
struct TeamOrderWords {
  std::int32_t order_swap_progress = 0;  // 16.16, 0 to 1.0 over a swap
  std::int32_t order_swap_index = -1;    // negative: no swap
  std::int32_t order_shift_amount = 0;   // 16.16
  std::int32_t order_shift_index = 0;
  std::uint8_t order_shift_mode = 0;  // 0, 1 or 2
  friend bool operator==(const TeamOrderWords&, const TeamOrderWords&) = default;
};

// The engine's `root_hud`. The ring is empty when write = read and full when (write + 1) mod 8 =
// read, so at most 7 captions wait.
struct RootHud {
  std::vector<std::uint32_t> teams{};  // team numbers, one per row; 0 is an empty row
  std::array<RootHudEntry, kRootHudEntries> entries{};
  std::uint64_t write = 0;  // the entry the next caption fills
  std::uint64_t read = 0;   // the oldest entry the display has not taken
  std::uint32_t timer = 0;  // kept by the display for the caption being shown
  // The team-order words that animate the team rows (the team list view reads them).
  TeamOrderWords order{};

  [[nodiscard]] bool ring_empty() const noexcept { return write == read; }
  [[nodiscard]] bool ring_full() const noexcept { return (write + 1) % kRootHudEntries == read; }
  // How many captions wait (0 to 7).
  [[nodiscard]] std::uint64_t waiting() const noexcept {
    return (write + kRootHudEntries - read) % kRootHudEntries;
  }
  friend bool operator==(const RootHud&, const RootHud&) = default;
};

// The root HUD of a new match: the team list 1, 2, ..., team_count (empty for 0), all eight entries
// empty, write = read = 0. More than 6 teams is a broken invariant ("checked registered root HUD team
// capacity"): construction hands over a prepared match whose team count was already checked.
[[nodiscard]] RootHud new_root_hud(std::uint64_t team_count);


// Empties the ring (every waiting caption is dropped) and clears the display timer.
void clear_root_captions(RootHud& hud) noexcept;

// Writes the whole entry at the write position, unless the ring is full (then nothing changes).
// Returns whether it was stored.
bool push_root_hud_entry(RootHud& hud, const RootHudEntry& entry) noexcept;

// Applies the caption text rules and pushes a caption entry (tag 0, no fuse) with the display word;
// the entry's team words are not written (they keep what the ring slot held and mean nothing here):
// a text beginning with "!" clears the ring first and the "!" is not stored; the stored text is cut
// at its first zero byte and after 80 bytes. Returns whether the entry was stored.
bool push_root_caption(RootHud& hud, std::string_view text, std::uint32_t caption_word) noexcept;

// The caption tables of the match resources, read by kind: kinds 0 to 6 (5 takes a kill count 1 to
// 15 in the byte; 6 is the turn activation caption). The low byte of the selector picks the caption
// modulo the table's size and the parameter text is filled in. Gives the caption text, nothing when
// the match has no caption tables, or the tables' own error text.
class RootCaptionTables {
 public:
  virtual ~RootCaptionTables() = default;
  [[nodiscard]] virtual std::expected<std::optional<std::string>, base::TextError> read_root_captions(
      std::uint32_t kind, std::uint8_t byte, std::uint32_t selector, std::string_view parameter) const = 0;
};

// What the turn activation caption reads besides the tables: a prefix text that, when it begins with
// "!", clears the ring before the activation entry.
struct CaptionContext {
  const RootCaptionTables& tables;
  std::optional<std::string> activation_prefix{};
};

// The fuse settings of the weapon the tumbet in a slot has selected, as the controls layer gives
// them from the tick's step context: absent for a slot of 48 or more, no selected weapon, or a
// weapon that is not in the weapon list.
class SelectedFuseSettings {
 public:
  virtual ~SelectedFuseSettings() = default;
  [[nodiscard]] virtual std::optional<FuseSettings> selected_fuse_settings(
      std::span<const configuration::ConfigTeam> teams, std::uint64_t slot) const = 0;
};

// One announcement of a turn activation with a fuse: the team index (slot / 8) and the settings.
// The tick returns the list with the root HUD.
struct TurnAnnouncement {
  std::uint64_t team_index = 0;
  FuseSettings fuse{};
  friend bool operator==(const TurnAnnouncement&, const TurnAnnouncement&) = default;
};

// Raises one caption of a kind: draws the `play` word once (the new state is the variant selector;
// the draw is made even when the tables give nothing), reads the caption and pushes it with the
// display word. An error of the tables is returned unchanged and leaves the HUD and the generator
// as they were.
[[nodiscard]] std::expected<void, base::TextError> raise_root_caption(
    RootHud& hud, sim::EngineRandomSet& random, const RootCaptionTables& captions, std::uint32_t kind,
    std::uint8_t byte, std::uint32_t caption_word, std::string_view parameter);

// Announces the tumbet of `slot` whose turn begins: its name caption (display word caption_word +
// 16), and, when it has a weapon with fuse settings selected, a turn activation entry for its team
// and one announcement appended to `announcements` (also when the full ring drops the entry). A slot
// whose team has no configuration record is a broken invariant. A caption table error fails with
// "activation caption data" and changes nothing.
[[nodiscard]] std::expected<void, MovementSessionError> announce_turn_activation(
    RootHud& hud, const CaptionContext& context, std::span<const configuration::ConfigTeam> teams,
    const SelectedFuseSettings& fuses, std::uint64_t slot, std::uint32_t caption_word, std::uint8_t variant,
    std::vector<TurnAnnouncement>& announcements);

}  // namespace zk::engine
