// Option and weapon scheme writers.
#include "zk/testkit/scheme_writer.h"

#include <stdexcept>

#include "zk/base/bytes.h"

namespace zk::testkit {
namespace {

// Inclusive editor ranges of the 35 weapon words; the checkboxes (3, 14) and word 4 use 0..1.
constexpr std::array<std::array<std::int32_t, 2>, 35> kWeaponRanges = {{
    {0, 10},   {0, 9},   {0, 10},   {0, 1},    {0, 1},    {1, 5},   {1, 50},  {0, 100},  {5, 100},
    {10, 200}, {0, 100}, {0, 2000}, {0, 8000}, {0, 100},  {0, 1},   {1, 10},  {10, 200}, {0, 90},
    {5, 100},  {0, 20},  {5, 100},  {10, 200}, {10, 200}, {5, 200}, {0, 90},  {0, 100},  {50, 200},
    {5, 100},  {5, 200}, {0, 90},   {0, 2500}, {0, 5000}, {1, 8},   {5, 100}, {0, 90},
}};

// The option word of the tumbets' starting health.
constexpr std::size_t kStartingHealthWord = 28;

}  // namespace

OptionWords default_option_words() {
  return {10, 60, 4, 3, 8, -1, 1, 50, 0,  3,  250, 1, 20,  3, 0, 16,
          1,  0,  0, 2, 0, 10, 0, 15, 25, 25, 1,   1, 100, 0, 0, 0};
}

// Writes the 7-byte tag and then the words as they come, without checking their number: 32 words
// give 135 bytes and 31 give 131. Negative words are stored in two's complement, so -1 becomes FF
// FF FF FF.
std::vector<std::uint8_t> write_option_scheme(std::span<const std::int32_t> words) {
  zk::base::ByteWriter out;
  out.text("OPTFILE");
  for (const std::int32_t word : words) out.u32_le(static_cast<std::uint32_t>(word));
  return std::move(out).take();
}

std::vector<std::uint8_t> write_default_option_scheme(bool with_word31) {
  const OptionWords words = default_option_words();
  return write_option_scheme(std::span(words).first(with_word31 ? 32 : 31));
}

// Replaces word 28, which is 100 in the defaults, and writes all 32 words.
std::vector<std::uint8_t> write_quick_ending_option_scheme(std::int32_t starting_health) {
  OptionWords words = default_option_words();
  words[kStartingHealthWord] = starting_health;
  return write_option_scheme(words);
}

// Varies the values by row and word while keeping them within kWeaponRanges. Word 5 has the range
// 1 to 5, so in row 10 it becomes 1 + 15 % 5 = 1.
WeaponRows playable_weapon_rows() {
  WeaponRows rows{};
  for (std::size_t r = 0; r < rows.size(); ++r) {
    for (std::size_t w = 0; w < 35; ++w) {
      const auto [low, high] = kWeaponRanges[w];
      rows[r][w] = low + static_cast<std::int32_t>((r + w) % static_cast<std::size_t>(high - low + 1));
    }
    // Overrides the loop's value so that word 0 stays within 0 to 9: row 10 gets 0 where the range
    // would have given 10.
    rows[r][0] = static_cast<std::int32_t>(r % 10);
  }
  return rows;
}

std::vector<std::uint8_t> write_weapon_scheme(const WeaponRows& rows, std::uint8_t header_fill) {
  zk::base::ByteWriter out;
  // The 16 fill bytes, the tag and its zero make the 24-byte header that set_weapon_scheme_word
  // counts on.
  for (int i = 0; i < 16; ++i) out.u8(header_fill);
  out.text("WEPFILE").u8(0);
  for (const auto& row : rows)
    for (const std::int32_t word : row) out.u32_le(static_cast<std::uint32_t>(word));
  return std::move(out).take();
}

std::vector<std::uint8_t> write_playable_weapon_scheme() {
  return write_weapon_scheme(playable_weapon_rows());
}

void set_weapon_scheme_word(std::vector<std::uint8_t>& image, std::size_t row, std::size_t word,
                            std::int32_t value) {
  // Rows are 35 words of 4 bytes, so row 1, word 2 lies at 24 + 140 + 8 = 172. The check below
  // covers the image end alone; word must stay below 35 to remain in its row.
  const std::size_t offset = 24 + 140 * row + 4 * word;
  if (offset + 4 > image.size()) throw std::out_of_range("weapon word outside the written image");
  zk::base::put_u32_le(image, offset, static_cast<std::uint32_t>(value));
}

}  // namespace zk::testkit
