// The typed cheat-word recogniser: a small state machine fed one byte per typed character (and the
// byte 8 for a press of Backspace, which ends a word). A word starts with the marker "**", goes on
// with lower-case letters and is recognised by a 32-bit rolling hash of every buffered byte, the
// marker included, compared with a table of seven word hashes in a fixed order. The recogniser knows
// no words of its own: the table is supplied by whoever makes the recogniser, and without one no word
// is ever recognised.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace zk::sim {

inline constexpr std::size_t kCheatWordBuffer = 63;
inline constexpr std::size_t kCheatWords = 7;
inline constexpr std::uint8_t kCheatMarkerByte = '*';
inline constexpr std::uint8_t kCheatTerminatorByte = 8;

// The hashes of words 1 to 7, in that order (entry k - 1 is word k).
using CheatWordHashes = std::array<std::uint32_t, kCheatWords>;

struct CheatWordRecogniser {
  std::uint64_t length = 0;  // 0 ..= 63; more is a broken invariant
  std::array<std::uint8_t, kCheatWordBuffer> buffer{};
  // The word table; absent (the default) recognises nothing.
  std::optional<CheatWordHashes> words{};
  friend bool operator==(const CheatWordRecogniser&, const CheatWordRecogniser&) = default;
};

// The rolling hash of a byte run: h = rotate_left(h, 3) + b for each byte, wrapping in 32 bits.
[[nodiscard]] std::uint32_t cheat_word_hash(std::span<const std::uint8_t> bytes) noexcept;

// Feeds one byte; gives 0, or the number 1 to 7 of the word that the terminator completed (the first
// table entry that matches).
[[nodiscard]] std::uint8_t push_cheat_byte(CheatWordRecogniser& recogniser, std::uint8_t c);

// True while a word is being entered: at least two bytes buffered and the buffer begins with "**".
// The input dispatch then keeps the letter keys from the match controls.
[[nodiscard]] bool cheat_entry_armed(const CheatWordRecogniser& recogniser);

}  // namespace zk::sim
