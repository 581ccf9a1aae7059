// GAME blocks on arbitrary bytes, and the GAME weapon view over arbitrary store values: checks give
// their errors, team summaries stay within six, and decoding either yields 359 values or the offset
// of a division by zero inside the weapon range.
#include <cstdlib>
#include <vector>

#include "fuzz_seeds.h"
#include "zk/formats/game_config.h"
#include "zk/formats/team_record.h"
#include "zk/testkit/game_writer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zk::formats;
  const zk::base::Bytes bytes(data, size);
  if (auto parsed = parse_game_configuration(bytes)) {
    require(parsed->first.bytes().size() == kGameBlockBytes);
    if (auto summaries = read_game_team_summaries(parsed->first)) require(summaries->size() <= 6);
    if (auto pool = import_game_teams(parsed->first)) require(pool->record_count() <= 6);
  } else {
    (void)parsed.error().message();
  }
  (void)read_game_configuration(bytes);

  // The bytes, repeated, as the 363 stores.
  if (size == 0) return 0;
  FrontendWordTable table{};
  for (std::size_t i = 0; i < table.size(); ++i)
    table[i] = static_cast<std::uint16_t>(data[(2 * i) % size] | (data[(2 * i + 1) % size] << 8));
  auto values = decode_game_weapon_values(table);
  if (!values) {
    require(values.error() >= kFirstGameWeaponOffset && values.error() <= kLastGameWeaponOffset);
    return 0;
  }
  for (std::size_t slot = 0; slot < kGameWeaponSlotCount; ++slot) (void)game_weapon_setting(*values, slot);
  const std::uint32_t code = size >= 4 ? zk::base::read_u32_le(bytes, 0) : 0;
  (void)lookup_weapon_word(*values, code);
  return 0;
}

std::vector<std::vector<std::uint8_t>> zk_fuzz_seeds() {
  using namespace zk::testkit;
  GameBlockContent content;
  GameTeamSlot slot;
  slot.name = "Seed Team";
  slot.speech_bank = "Bank";
  content.slots[2] = slot;
  for (std::size_t i = 0; i < content.weapon_bytes.size(); ++i)
    content.weapon_bytes[i] = static_cast<std::uint8_t>(i | 1);
  std::vector<std::vector<std::uint8_t>> seeds = {write_game_block(content), write_game_block({})};
  GameBlockContent old_layout;
  old_layout.version = 1279;
  seeds.push_back(write_game_block(old_layout));
  return seeds;
}
