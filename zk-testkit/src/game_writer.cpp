// GAME configuration block writer.
#include "zk/testkit/game_writer.h"

#include <algorithm>
#include <string_view>

namespace zk::testkit {
namespace {

void put_text(std::vector<std::uint8_t>& out, std::size_t offset, std::size_t window, std::string_view text) {
  const std::size_t n = std::min(window, text.size());
  std::copy_n(text.begin(), n, out.begin() + static_cast<std::ptrdiff_t>(offset));
}

void put_u32(std::vector<std::uint8_t>& out, std::size_t offset, std::uint32_t v) {
  for (std::size_t i = 0; i < 4; ++i) out[offset + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

}  // namespace

std::vector<std::uint8_t> write_game_block(const GameBlockContent& content) {
  std::vector<std::uint8_t> out(3284, 0);
  std::copy_n(std::string_view("GAME").begin(), 4, out.begin());
  put_u32(out, 4, content.declared_length);
  put_u32(out, 8, content.version);
  std::uint8_t written = 0;
  for (std::size_t s = 0; s < content.slots.size(); ++s) {
    if (!content.slots[s]) continue;
    const GameTeamSlot& slot = *content.slots[s];
    const std::size_t base = 1128 + 264 * s;
    out[base] = slot.cpu_byte;
    put_text(out, base + 2, 17, slot.name);
    put_text(out, base + 68, 33, slot.speech_bank);
    for (std::size_t j = 0; j < 8; ++j) put_text(out, base + 104 + 20 * j, 17, slot.tumbets[j]);
    out[base + 262] = slot.second_slot_byte;
    ++written;
  }
  out[1127] = content.declared_teams.value_or(written);
  std::copy(content.weapon_bytes.begin(), content.weapon_bytes.end(), out.begin() + 2724);
  put_u32(out, 3160, content.value_3160);
  out[3230] = content.byte_3230;
  return out;
}

}  // namespace zk::testkit
