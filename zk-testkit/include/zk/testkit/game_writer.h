// Writer of GAME configuration blocks (3,284 bytes) with their six team slots, the weapon setting
// bytes and the two reported values, for tests and fuzz seeds.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zk::testkit {

// One team slot; texts are raw single-byte strings written into their windows as they stand (cut at
// the window's end, so an over-long name leaves no terminator).
struct GameTeamSlot {
  std::uint8_t cpu_byte = 0;
  std::string name;
  std::string speech_bank;
  std::array<std::string, 8> tumbets;
  std::uint8_t second_slot_byte = 0;
};

struct GameBlockContent {
  std::uint32_t declared_length = 3284;
  std::uint32_t version = 1280;
  std::array<std::optional<GameTeamSlot>, 6> slots;
  std::optional<std::uint8_t> declared_teams;    // the number of written slots when absent
  std::array<std::uint8_t, 399> weapon_bytes{};  // GAME offsets 2,724 to 3,122
  std::uint32_t value_3160 = 0;
  std::uint8_t byte_3230 = 0;
};

[[nodiscard]] std::vector<std::uint8_t> write_game_block(const GameBlockContent& content);

}  // namespace zk::testkit
