// Lookups over the format library's GAME weapon slot table.
#include "zk/weapons/game_weapon_slots.h"

#include "zk/base/crash.h"
#include "zk/formats/game_config.h"

namespace zk::weapons {

// Copies rows of the format library's slot table into the weapon module's own records and answers
// name and scheme-row lookups from the same library. The asserts tie the table sizes of both sides
// together, so a table that grows on one side alone stops the build.
static_assert(kGameSlotCount == formats::kGameWeaponSlotCount);
static_assert(kSchemeRowCount == formats::kWeaponRowCount);

namespace {

// The animals that are variants of Sheep.
constexpr bool gs_is_sheep_variant(std::size_t slot) {
  return slot == 20 || slot == 35 || slot == 41 || slot == 42 || slot == 43;
}

constexpr std::uint8_t kSheepSlot = 19;

}  // namespace

GameWeaponSlot game_weapon_slot(std::size_t slot) {
  ZK_CHECK(slot <= kLastGameSlot, "GAME weapon slot is at most 48");
  const formats::GameWeaponSlot& row = formats::game_weapon_slots()[slot];
  GameWeaponSlot out;
  out.short_name = row.short_name;
  out.long_name = row.full_name;
  out.kind = row.weapon_class;
  out.subkind = row.variant;
  out.mode = row.parameter;
  out.slot = static_cast<std::uint8_t>(slot);
  // Slot 41, for example, gets base slot 19, while Sheep itself and the unrelated slots keep the
  // record's default.
  if (gs_is_sheep_variant(slot)) out.base_slot = kSheepSlot;
  out.has_scheme_row = row.row.has_value();
  // A slot without a scheme row also reports 0, which is a valid row too, so `has_scheme_row` must
  // be read first.
  out.scheme_row = row.row.value_or(0);
  return out;
}

std::string_view game_slot_short_name(std::size_t slot) {
  ZK_CHECK(slot >= 1 && slot <= kLastGameSlot, "a named GAME weapon slot is 1 ..= 48");
  return formats::game_weapon_slots()[slot].short_name;
}

std::uint8_t game_slot_of_scheme_row(std::size_t row) {
  ZK_CHECK(row < kSchemeRowCount, "weapon scheme row is at most 37");
  return formats::game_slot_of_frontend_slot(row);
}

}  // namespace zk::weapons
