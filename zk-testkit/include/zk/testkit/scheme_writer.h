// Writers of option and weapon scheme files for tests, fuzz seeds and benchmarks. The default option
// words and the playable weapon rows are written down here on their own, so that tests compare the
// library's tables against an independent copy.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace zk::testkit {

using OptionWords = std::array<std::int32_t, 32>;
using WeaponRows = std::array<std::array<std::int32_t, 35>, 38>;

// The default option scheme's 32 words.
[[nodiscard]] OptionWords default_option_words();

// "OPTFILE" followed by the given words (31 words make the short 131-byte file, 32 the full one).
[[nodiscard]] std::vector<std::uint8_t> write_option_scheme(std::span<const std::int32_t> words);
[[nodiscard]] std::vector<std::uint8_t> write_default_option_scheme(bool with_word31 = true);
// The default scheme with every tumbet starting at `starting_health` (word 28, 1 to 200): a match of
// low health ends after a few hits, for tests that play a match to its winner.
[[nodiscard]] std::vector<std::uint8_t> write_quick_ending_option_scheme(std::int32_t starting_health);

// Rows whose every word lies in its editor range (each "Initial stock" is row % 10), so the scheme
// projects without a division by zero.
[[nodiscard]] WeaponRows playable_weapon_rows();

// 16 header bytes, "WEPFILE" and a zero byte, then the 38 rows of 35 words: 5,344 bytes.
[[nodiscard]] std::vector<std::uint8_t> write_weapon_scheme(const WeaponRows& rows,
                                                            std::uint8_t header_fill = 0);
[[nodiscard]] std::vector<std::uint8_t> write_playable_weapon_scheme();

// Overwrites word `word` of row `row` of a written weapon scheme.
void set_weapon_scheme_word(std::vector<std::uint8_t>& image, std::size_t row, std::size_t word,
                            std::int32_t value);

}  // namespace zk::testkit
