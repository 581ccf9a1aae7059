// The per-slot dispatch of the weapon builders, the utilities, the Nuclear Bomb, the rope and the
// mobility tools, the build orders and the flattened configuration words.
#include "zk/weapons/weapon_configuration.h"

#include <fmt/format.h>

#include "zk/base/crash.h"
#include "zk/base/try.h"
#include "zk/weapons/game_weapon_slots.h"
#include "zk/weapons/game_word_source.h"
#include "zk/weapons/placed_descriptors.h"
#include "zk/weapons/projectile_dispatch.h"
#include "zk/weapons/strike_dispatch.h"
#include "zk/weapons/weapon_profiles.h"

namespace zk::weapons {

namespace {

constexpr std::uint8_t wc_kSkipGo = 45;
constexpr std::uint8_t wc_kSurrender = 46;
constexpr std::uint8_t wc_kNuclearBomb = 47;
// The rope and the three tools hold the unbroken range 29 ..= 32, on which wc_build_any relies to
// choose the builder.
constexpr std::uint8_t wc_kRope = 29;
constexpr std::uint8_t wc_kBungee = 30;
constexpr std::uint8_t wc_kParachute = 31;
constexpr std::uint8_t wc_kTeleport = 32;
constexpr std::uint8_t wc_kBazooka = 1;
constexpr std::uint8_t wc_kGrenade = 5;

constexpr GameWeaponDescriptor wc_kNuclearDescriptor{4, 15, 64};

base::TextError wc_error(std::string text) {
  return base::TextError(std::move(text));
}

// The strikes whose slot has no scheme row, and so no initial inventory delay entry: MB Bomb, Sheep
// Strike, Carpet Bomb and Donkey. Like Salvation Army and Cloned Sheep they build without one (delay
// 0); requiring it would refuse every setup that gives a team one of them.
constexpr bool wc_strike_without_scheme_row(std::uint8_t slot) {
  // These are the rows of the strike table that have no carrier; a strike added there without a
  // scheme row must be added here too, or wc_strike asks for its delay.
  return slot == 36 || slot == 39 || slot == 40 || slot == 44;
}

// Has no delay test of its own, as configure_firearm_dispatch makes that test before its range
// checks.
std::expected<ConfiguredWeapon, base::TextError> wc_firearm(std::uint8_t slot, const GameWordSource& words,
                                                            const InitialInventory& inventory) {
  ConfiguredWeapon w = blank_profile(slot, inventory);
  w.firearm = ZK_TRY(configure_firearm_dispatch(words, slot));
  return w;
}

std::expected<ConfiguredWeapon, base::TextError> wc_placed(std::uint8_t slot, const GameWordSource& words,
                                                           const InitialInventory& inventory) {
  // Tested first, so a setup that lacks both the delay and one of the explosive's own words
  // reports the delay.
  if (!words.has_initial_delay(slot))
    return std::unexpected(
        wc_error("The selected placed explosive is missing its initial inventory delay setting."));
  const PlacedExplosiveDispatch placed = ZK_TRY(configure_placed_explosive(words, slot));
  ConfiguredWeapon w = blank_profile(slot, inventory);
  apply_placed_explosive(w, placed);
  return w;
}

std::expected<ConfiguredWeapon, base::TextError> wc_strike(std::uint8_t slot, const GameWordSource& words,
                                                           const InitialInventory& inventory) {
  // The four slots without a scheme row skip the test because `&&` stops at the first false
  // operand; the carrier strikes 21 ..= 24 must have the word.
  if (!wc_strike_without_scheme_row(slot) && !words.has_initial_delay(slot))
    return std::unexpected(wc_error("The selected strike is missing its initial inventory delay setting."));
  ConfiguredWeapon w = blank_profile(slot, inventory);
  w.strike = ZK_TRY(configure_strike_dispatch(words, slot));
  return w;
}

// Copies the profile field by field, so a field added to PetrolFireProfile reaches the weapon only
// if a line is added here.
std::expected<ConfiguredWeapon, base::TextError> wc_petrol(std::uint8_t slot, const GameWordSource& words,
                                                           const InitialInventory& inventory) {
  if (!words.has_initial_delay(slot))
    return std::unexpected(wc_error(
        fmt::format("{} is missing its initial inventory delay setting.", game_slot_short_name(slot))));
  const PetrolFireProfile petrol = ZK_TRY(configure_petrol_fire_profile(words, slot));
  ConfiguredWeapon w = blank_profile(slot, inventory);
  w.fire = petrol.fire;
  w.ballistic = petrol.ballistic;
  w.blast = petrol.blast;
  w.variation = petrol.variation;
  w.impulse = petrol.impulse;
  w.y_offset = petrol.y_offset;
  w.body_mode = petrol.body_mode;
  w.retreat_ms = petrol.retreat_ms;
  w.selection_word = static_cast<std::uint8_t>(petrol.selection);
  return w;
}

// Skip Go must have subkind 14 and Surrender 13. No initial delay is asked for, so these two build
// without one.
std::expected<ConfiguredWeapon, base::TextError> wc_utility(std::uint8_t slot, const GameWordSource& words,
                                                            const InitialInventory& inventory) {
  const GameWeaponDescriptor d = words.descriptor(slot);
  const std::int32_t subkind = slot == wc_kSkipGo ? 14 : 13;
  if (d != GameWeaponDescriptor{4, subkind, 0})
    return std::unexpected(wc_error("The selected utility needs its checked original class4 descriptor."));
  // An absent limit passes and a present one must be above 0. The value is only tested, not stored
  // in the profile.
  if (const std::optional<std::int32_t> limit = words.setting(slot, kActionLimitCode); limit && *limit <= 0)
    return std::unexpected(wc_error("The selected utility needs a positive action limit."));
  ConfiguredWeapon w = blank_profile(slot, inventory);
  w.retreat_ms = words.setting_or(slot, kRetirementCode, -1);
  return w;
}

// Takes nothing from the words but the descriptor: the retreat of -1 and the zero melee actions
// are constants, and the ammunition comes from the inventory.
std::expected<ConfiguredWeapon, base::TextError> wc_nuclear(std::uint8_t slot, const GameWordSource& words,
                                                            const InitialInventory& inventory) {
  if (words.descriptor(slot) != wc_kNuclearDescriptor)
    return std::unexpected(wc_error("Nuclear Bomb requires its full kind4/subkind15/mode64 descriptor."));
  ConfiguredWeapon w = blank_profile(slot, inventory);
  w.retreat_ms = -1;
  w.melee_actions = 0;
  return w;
}

// Needs no slot parameter, as it always reads slot 29. The checks run descriptor, retirement,
// delay; `repeat` comes from the caller and not from the words.
std::expected<ConfiguredWeapon, base::TextError> wc_rope(const GameWordSource& words,
                                                         const InitialInventory& inventory,
                                                         std::uint8_t repeat) {
  if (words.descriptor(wc_kRope) != GameWeaponDescriptor{4, 5, 0})
    return std::unexpected(wc_error("The selected descriptor is not an ordinary Zedid Uziv."));
  const std::optional<std::int32_t> retirement = words.setting(wc_kRope, kRetirementCode);
  if (!retirement) return std::unexpected(wc_error("The rope is missing its GAME retirement setting."));
  if (!words.has_initial_delay(wc_kRope))
    return std::unexpected(wc_error("The selected rope is missing its initial inventory delay setting."));
  ConfiguredWeapon w = blank_profile(wc_kRope, inventory);
  w.rope = {.present = 1, .retirement = *retirement, .repeat = repeat};
  // The retirement is stored twice, in the rope group and as the general retreat time, so a change
  // must reach both.
  w.retreat_ms = *retirement;
  return w;
}

std::expected<ConfiguredWeapon, base::TextError> wc_mobility_tool(std::uint8_t slot,
                                                                  const GameWordSource& words,
                                                                  const InitialInventory& inventory) {
  const std::string_view name = game_slot_short_name(slot);
  const std::int32_t subkind = slot == wc_kBungee ? 6 : slot == wc_kParachute ? 12 : 10;
  const GameWeaponDescriptor d = words.descriptor(slot);
  // Only kind and subkind are compared; mode is left open, whereas the rope demands 0.
  if (d.kind != 4 || d.subkind != subkind)
    return std::unexpected(wc_error(fmt::format("{} has an unsupported factory discriminator.", name)));
  const auto required = [&](std::uint16_t code) -> std::expected<std::int32_t, base::TextError> {
    if (const std::optional<std::int32_t> v = words.setting(slot, code)) return *v;
    return std::unexpected(
        wc_error(fmt::format("{} is missing its recovered setting {}.", name, setting_code_text(code))));
  };
  std::int32_t parameter6c = 0;
  // Only the Parachute needs this word, and it is read ahead of the selection and retirement
  // words; the other two tools keep 0.
  if (slot == wc_kParachute) parameter6c = ZK_TRY(required(kDescriptorModeCode));
  const std::int32_t selection = ZK_TRY(required(kSelectionCode));
  const std::int32_t retirement = ZK_TRY(required(kRetirementCode));
  // Reads the value and not just its presence, because the delay goes into the mobility group; a
  // stored delay of 0 is accepted.
  const std::optional<std::int32_t> delay = words.word(setting_key(SettingKind::InitialDelay, slot, 0));
  if (!delay)
    return std::unexpected(wc_error(fmt::format("{} is missing its recovered initial delay.", name)));
  ConfiguredWeapon w = blank_profile(slot, inventory);
  w.mobility = {.id = slot,
                .selection = selection,
                .retirement = retirement,
                .delay = *delay,
                .parameter6c = parameter6c};
  w.retreat_ms = retirement;
  return w;
}

// The list builders' step: mobility slots go to their own builder.
std::expected<ConfiguredWeapon, base::TextError> wc_build_any(std::uint8_t slot, const GameWordSource& words,
                                                              const InitialInventory& inventory,
                                                              std::uint8_t rope_repeat) {
  // build_configured_weapon refuses 29 ..= 32 and build_mobility_weapon refuses the rest, so the
  // two list builders need this split. For the other slots `rope_repeat` is dropped.
  if (slot >= wc_kRope && slot <= wc_kTeleport)
    return build_mobility_weapon(slot, words, inventory, rope_repeat);
  return build_configured_weapon(slot, words, inventory);
}

}  // namespace

// Lower-case hexadecimal without padding: 300 gives 0x12c. The cluster, strike and mobility errors
// use it, so a change of form alters their texts.
std::string setting_code_text(std::uint16_t code) {
  return fmt::format("0x{:x}", code);
}

// Returns a stored 0 as a value and fails only on an absent word. The message names the weapon but
// not the code.
std::expected<std::int32_t, base::TextError> require_projectile_setting(const GameWordSource& words,
                                                                        std::uint8_t slot,
                                                                        std::uint16_t code) {
  if (const std::optional<std::int32_t> v = words.setting(slot, code)) return *v;
  return std::unexpected(
      wc_error(fmt::format("{} is missing a required projectile setting.", game_slot_short_name(slot))));
}

std::expected<std::int32_t, base::TextError> require_retirement_setting(const GameWordSource& words,
                                                                        std::uint8_t slot) {
  if (const std::optional<std::int32_t> v = words.setting(slot, kRetirementCode)) return *v;
  return std::unexpected(
      wc_error(fmt::format("{} is missing an action or retirement setting.", game_slot_short_name(slot))));
}

std::expected<std::int32_t, base::TextError> require_mortar_child_setting(const GameWordSource& words,
                                                                          std::uint16_t code) {
  constexpr std::uint8_t kMortar = 3;
  if (const std::optional<std::int32_t> v = words.setting(kMortar, code)) return *v;
  return std::unexpected(wc_error("Mortar is missing a required child setting."));
}

// The common start of the profiles: id and ammunition are set, the rest is at its default.
// Builders then fill only the groups their weapon has, so an untouched group keeps its default.
ConfiguredWeapon blank_profile(std::uint8_t slot, const InitialInventory& inventory) {
  ZK_CHECK(slot >= 1 && slot <= kLastGameSlot, "a configured weapon's slot is 1 ..= 48");
  ConfiguredWeapon w{};
  w.id = slot;
  // The inventory is indexed by team and then by slot; the profile keeps one column of it, a count
  // per team position.
  for (std::size_t t = 0; t < kTeamPositions; ++t) w.ammo[t] = inventory[t][slot];
  return w;
}

std::expected<ConfiguredWeapon, base::TextError> build_configured_weapon(std::uint8_t slot,
                                                                         const GameWords& words,
                                                                         const InitialInventory& inventory) {
  return build_configured_weapon(slot, MatchGameWords(words), inventory);
}

// Maps the slot to the builder of its family. A slot outside 1 ..= 48 trips the check, while a
// slot in range that has no case here comes back as an error.
std::expected<ConfiguredWeapon, base::TextError> build_configured_weapon(std::uint8_t slot,
                                                                         const GameWordSource& words,
                                                                         const InitialInventory& inventory) {
  ZK_CHECK(slot >= 1 && slot <= kLastGameSlot, "a configured weapon's slot is 1 ..= 48");
  switch (slot) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
      return build_generic_projectile(slot, words, inventory);
    case 6:
    case 7:
    case 8:
    case 33:
      return build_cluster_projectile(slot, words, inventory);
    case 9:
    case 10:
    case 11:
    case 12:
      return wc_firearm(slot, words, inventory);
    case 13:
    case 14:
    case 15:
    case 16:
    case 28:
      return build_melee_weapon(slot, words, inventory);
    case 17:
    case 18:
    case 34:
      return wc_placed(slot, words, inventory);
    case 19:
    case 20:
    case 35:
    case 41:
    case 42:
    case 43:
      return build_animal(slot, words, inventory);
    case 21:
    case 22:
    case 23:
    case 24:
    case 36:
    case 39:
    case 40:
    case 44:
      return wc_strike(slot, words, inventory);
    case 25:
    case 26:
    case 27:
      return build_terrain_tool(slot, words, inventory);
    case 37:
      return wc_petrol(slot, words, inventory);
    case 38:
      return build_ming_vase(words, inventory);
    case 48:
      return build_magic_bullet(words, inventory);
    case wc_kSkipGo:
    case wc_kSurrender:
      return wc_utility(slot, words, inventory);
    case wc_kNuclearBomb:
      return wc_nuclear(slot, words, inventory);
    default:
      // The rope and the mobility tools (29 ..= 32) have their own builder.
      return std::unexpected(
          wc_error(fmt::format("{} uses an unsupported projectile profile.", game_slot_short_name(slot))));
  }
}

std::expected<ConfiguredWeapon, base::TextError> build_mobility_weapon(std::uint8_t slot,
                                                                       const GameWords& words,
                                                                       const InitialInventory& inventory,
                                                                       std::uint8_t rope_repeat) {
  return build_mobility_weapon(slot, MatchGameWords(words), inventory, rope_repeat);
}

// The three tools ignore `rope_repeat`. A slot outside 29 ..= 32 is an ordinary error and not a
// failed check, so callers can pass it on.
std::expected<ConfiguredWeapon, base::TextError> build_mobility_weapon(std::uint8_t slot,
                                                                       const GameWordSource& words,
                                                                       const InitialInventory& inventory,
                                                                       std::uint8_t rope_repeat) {
  if (slot == wc_kRope) return wc_rope(words, inventory, rope_repeat);
  if (slot == wc_kBungee || slot == wc_kParachute || slot == wc_kTeleport)
    return wc_mobility_tool(slot, words, inventory);
  return std::unexpected(wc_error("The physical weapon is not Bungee, Parachute or Teleport."));
}

std::expected<std::vector<ConfiguredWeapon>, base::TextError> collect_configured_weapons(
    std::span<const std::expected<ConfiguredWeapon, base::TextError>> results) {
  std::vector<ConfiguredWeapon> out;
  for (const std::expected<ConfiguredWeapon, base::TextError>& r : results) {
    // The first failure in list order is returned and later results are not looked at, so the
    // order of the span decides which error is shown.
    if (!r) return std::unexpected(r.error());
    ZK_CHECK(out.size() < kMaxConfiguredWeapons, "a weapon configuration holds at most 48 profiles");
    // Compares with all profiles taken so far, which are 48 at most. A repeated slot trips the
    // check and does not come back as an error.
    for (const ConfiguredWeapon& earlier : out)
      ZK_CHECK(earlier.id != r->id, "a weapon configuration holds each slot once");
    out.push_back(*r);
  }
  return out;
}

std::expected<NuclearRule, base::TextError> require_nuclear_descriptor(const GameWords& words,
                                                                       std::uint8_t slot) {
  return require_nuclear_descriptor(MatchGameWords(words), slot);
}

std::expected<NuclearRule, base::TextError> require_nuclear_descriptor(const GameWordSource& words,
                                                                       std::uint8_t slot) {
  // A slot other than 47 is a caller's mistake and trips the check; a wrong descriptor comes from
  // the words and is returned as an error.
  ZK_CHECK(slot == wc_kNuclearBomb, "the nuclear rule is read from slot 47");
  if (words.descriptor(slot) != wc_kNuclearDescriptor)
    return std::unexpected(wc_error("Nuclear Bomb requires its full kind4/subkind15/mode64 descriptor."));
  return NuclearRule{.mode = 64, .actions = 1, .retirement_ms = -1};
}

// Bazooka and Grenade come first and are built whatever the inventory holds; the others follow in
// the visit order, and only if some team has them.
std::expected<std::vector<ConfiguredWeapon>, base::TextError> build_hotseat_weapons(
    const GameWords& words, const InitialInventory& inventory, std::uint8_t rope_repeat) {
  const MatchGameWords source(words);
  const std::array<std::expected<ConfiguredWeapon, base::TextError>, 2> leading = {
      build_configured_weapon(wc_kBazooka, source, inventory),
      build_configured_weapon(wc_kGrenade, source, inventory)};
  std::vector<ConfiguredWeapon> out = ZK_TRY(collect_configured_weapons(leading));
  out.reserve(leading.size() + kHotseatVisitOrder.size());
  for (const std::uint8_t slot : kHotseatVisitOrder) {
    bool carried = false;
    for (const auto& row : inventory) carried = carried || row[slot] != 0;
    // A slot that no team holds is skipped before it is built, so faulty settings for it do not
    // refuse the setup.
    if (!carried) continue;
    out.push_back(ZK_TRY(wc_build_any(slot, source, inventory, rope_repeat)));
  }
  return out;
}

// Selection is by the `enabled` flags alone, so an enabled weapon is built even with no
// ammunition. The output is in ascending slot order, and `enabled[0]` is not read. With no flag
// set the list is empty.
std::expected<std::vector<ConfiguredWeapon>, base::TextError> build_mission_weapons(
    const GameWords& words, const InitialInventory& inventory, std::uint8_t rope_repeat,
    const std::array<bool, kGameSlotCount>& enabled) {
  const MatchGameWords source(words);
  std::vector<ConfiguredWeapon> out;
  out.reserve(kMaxConfiguredWeapons);
  for (std::uint8_t slot = 1; slot <= kLastGameSlot; ++slot) {
    if (!enabled[slot]) continue;
    out.push_back(ZK_TRY(wc_build_any(slot, source, inventory, rope_repeat)));
  }
  return out;
}

std::array<GameWeaponDescriptor, kGameSlotCount> game_descriptor_words(const GameWords& words) {
  const MatchGameWords source(words);
  std::array<GameWeaponDescriptor, kGameSlotCount> out{};
  // Slot 0 is included, so that the array position equals the slot number.
  for (std::size_t slot = 0; slot < kGameSlotCount; ++slot)
    out[slot] = source.descriptor(static_cast<std::uint8_t>(slot));
  return out;
}

// Flattens in three runs: eight lead bytes, three words per descriptor, then the inventory bytes,
// one word each. Slot 21 has its kind at 8 + 3 * 21 = 71. Meaning goes by position, so a new word
// in the middle shifts everything after it.
std::array<std::uint32_t, kSchemeWordCount> weapon_scheme_words(
    const std::array<std::uint8_t, 8>& lead,
    const std::array<GameWeaponDescriptor, kGameSlotCount>& descriptor, const InitialInventory& inventory) {
  // The writes below go through `at` without a bounds test, so this is what ties the array size to
  // the three runs.
  static_assert(kSchemeWordCount == 8 + kDescriptorWordCount + kInitialInventoryBytes);
  // Source index for each of the first eight words: word 0 is lead[4] and word 3 is lead[0]. All
  // eight indices must occur once, or a lead byte is lost.
  constexpr std::array<std::size_t, 8> kLeadOrder = {4, 5, 6, 0, 2, 1, 3, 7};
  std::array<std::uint32_t, kSchemeWordCount> out{};
  std::size_t at = 0;
  for (const std::size_t b : kLeadOrder) out[at++] = lead[b];
  for (const GameWeaponDescriptor& d : descriptor) {
    // The cast keeps the bit pattern, so a descriptor word of -1 is written as 4294967295.
    out[at++] = static_cast<std::uint32_t>(d.kind);
    out[at++] = static_cast<std::uint32_t>(d.subkind);
    out[at++] = static_cast<std::uint32_t>(d.mode);
  }
  // Goes team by team and, within a team, slot by slot from 0; each count is widened from a byte
  // to a word.
  for (const auto& row : inventory)
    for (const std::uint8_t count : row) out[at++] = count;
  return out;
}

}  // namespace zk::weapons
