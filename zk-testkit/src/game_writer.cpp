// GAME configuration block writer.
#include "zk/testkit/game_writer.h"

#include <algorithm>
#include <string_view>

#include "text_window.h"
#include "zk/base/bytes.h"

namespace zk::testkit {

// Fills a zeroed 3284-byte buffer at fixed offsets, so the gaps between fields stay zero. A team
// slot's index decides its place: an empty slot leaves its 264 bytes untouched instead of moving
// the later ones up.
std::vector<std::uint8_t> write_game_block(const GameBlockContent& content) {
  std::vector<std::uint8_t> out(3284, 0);
  std::copy_n(std::string_view("GAME").begin(), 4, out.begin());
  zk::base::put_u32_le(out, 4, content.declared_length);
  zk::base::put_u32_le(out, 8, content.version);
  std::uint8_t written = 0;
  for (std::size_t s = 0; s < content.slots.size(); ++s) {
    if (!content.slots[s]) continue;
    const GameTeamSlot& slot = *content.slots[s];
    const std::size_t base = 1128 + 264 * s;
    out[base] = slot.cpu_byte;
    put_text_window(out, base + 2, 17, slot.name);
    put_text_window(out, base + 68, 33, slot.speech_bank);
    for (std::size_t j = 0; j < 8; ++j) put_text_window(out, base + 104 + 20 * j, 17, slot.tumbets[j]);
    out[base + 262] = slot.second_slot_byte;
    ++written;
  }
  // Written after the loop because the default is the number of filled slots; a declared value
  // replaces it, so a test can make the two differ.
  out[1127] = content.declared_teams.value_or(written);
  std::copy(content.weapon_bytes.begin(), content.weapon_bytes.end(), out.begin() + 2724);
  zk::base::put_u32_le(out, 3160, content.value_3160);
  out[3230] = content.byte_3230;
  return out;
}

}  // namespace zk::testkit
