// Test helpers of the weapon builders: the GAME words of a playable weapon scheme, written with the
// test kit's scheme writer and decoded through the format library, a writer of single map words, and
// `ScriptedGameWords`, a word source over such words whose chosen entries are made absent, present
// with a value, or whose descriptors are replaced, so that refusals the constant map cannot produce
// are reachable.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <utility>

#include <gtest/gtest.h>

#include "zk/formats/game_config.h"
#include "zk/formats/weapon_scheme.h"
#include "zk/testkit/scheme_writer.h"
#include "zk/weapons/game_word_source.h"

namespace zk::weapons::testing {

// The GAME words of the test kit's playable weapon scheme.
inline GameWords playable_game_words() {
  const std::vector<std::uint8_t> image = testkit::write_playable_weapon_scheme();
  const auto values = formats::decode_game_weapon_values(formats::frontend_word_table(base::Bytes(image)));
  EXPECT_TRUE(values.has_value());
  return values.value_or(GameWords{});
}

// The map index of setting `code` of `slot`, or nothing when the map holds no such entry.
inline std::optional<std::size_t> map_index(std::uint8_t slot, std::uint16_t code) {
  const auto table = formats::game_weapon_view_table();
  for (std::size_t i = 0; i < table.size(); ++i)
    if (table[i].slot == slot && table[i].special == 0 && table[i].field == code) return i;
  return std::nullopt;
}

// The word of a setting the map holds (a test that asks for another one fails).
inline std::int32_t map_word(const GameWords& words, std::uint8_t slot, std::uint16_t code) {
  const std::optional<std::size_t> index = map_index(slot, code);
  EXPECT_TRUE(index.has_value()) << "slot " << int(slot) << " code " << code;
  return index ? words[*index] : 0;
}

// Writes the word of a setting the map holds.
inline void set_map_word(GameWords& words, std::uint8_t slot, std::uint16_t code, std::int32_t value) {
  const std::optional<std::size_t> index = map_index(slot, code);
  ASSERT_TRUE(index.has_value()) << "slot " << int(slot) << " code " << code;
  words[*index] = value;
}

class ScriptedGameWords final : public GameWordSource {
 public:
  explicit ScriptedGameWords(const GameWords& words) : words_(words) {}

  ScriptedGameWords& set(std::uint8_t slot, std::uint16_t code, std::int32_t value) {
    overrides_[setting_key(SettingKind::Ordinary, slot, code)] = value;
    return *this;
  }
  ScriptedGameWords& hide(std::uint8_t slot, std::uint16_t code) {
    overrides_[setting_key(SettingKind::Ordinary, slot, code)] = std::nullopt;
    return *this;
  }
  ScriptedGameWords& hide_initial_delay(std::uint8_t slot) {
    overrides_[setting_key(SettingKind::InitialDelay, slot, 0)] = std::nullopt;
    return *this;
  }
  ScriptedGameWords& set_descriptor(std::uint8_t slot, GameWeaponDescriptor descriptor) {
    descriptors_[slot] = descriptor;
    return *this;
  }

  [[nodiscard]] std::optional<std::int32_t> word(std::uint32_t key) const override {
    // Entries of kinds 1 to 3 are found by kind and slot alone.
    const std::uint32_t found = (key & 0xFF) == 0 ? key : key & 0xFFFF;
    if (const auto it = overrides_.find(found); it != overrides_.end()) return it->second;
    return MatchGameWords(words_).word(key);
  }
  [[nodiscard]] GameWeaponDescriptor descriptor(std::uint8_t slot) const override {
    if (const auto it = descriptors_.find(slot); it != descriptors_.end()) return it->second;
    return MatchGameWords(words_).descriptor(slot);
  }

 private:
  GameWords words_;
  std::map<std::uint32_t, std::optional<std::int32_t>> overrides_;
  std::map<std::uint8_t, GameWeaponDescriptor> descriptors_;
};

}  // namespace zk::weapons::testing
