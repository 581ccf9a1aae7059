// The match's GAME weapon words read through the constant slot-to-word map.
#include "zk/weapons/game_word_source.h"

#include <type_traits>

#include "zk/formats/game_config.h"

namespace zk::weapons {

// Both lookups of the base class build a key and go through the virtual `word`, so a source only
// has to supply `word` and `descriptor`. The assert lets `*words_` be handed to the format library
// as it is.
static_assert(std::is_same_v<GameWords, formats::GameWeaponValues>);

std::optional<std::int32_t> GameWordSource::setting(std::uint8_t slot, std::uint16_t code) const {
  // Slot 17 with code 0x88 gives the key 0x881100.
  return word(setting_key(SettingKind::Ordinary, slot, code));
}

bool GameWordSource::has_initial_delay(std::uint8_t slot) const {
  // Only presence counts, so a stored delay of 0 still answers true.
  return word(initial_delay_key(slot)).has_value();
}

std::optional<std::int32_t> MatchGameWords::word(std::uint32_t key) const {
  return formats::lookup_weapon_word(*words_, key);
}

GameWeaponDescriptor MatchGameWords::descriptor(std::uint8_t slot) const {
  const formats::GameWeaponSetting setting = formats::game_weapon_setting(*words_, slot);
  return {setting.weapon_class, setting.variant, setting.parameter};
}

}  // namespace zk::weapons
