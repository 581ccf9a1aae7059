// The placed-explosive descriptors and the Petrol Bomb's fire profile.
#include "zk/weapons/placed_descriptors.h"

#include <string>
#include <utility>

#include <fmt/format.h>

#include "zk/base/try.h"
#include "zk/weapons/game_word_source.h"
#include "zk/weapons/weapon_configuration.h"

namespace zk::weapons {
namespace {

// Two builders, `pl_placed` and `pl_petrol`, do the work; the public overloads only choose the
// reader, wrapping a match's words in `MatchGameWords`. Each builder checks the slot and its
// descriptor first and then reads one setting after another into a local result. An absent
// required setting returns through `ZK_TRY` at once, so when several settings are bad the order of
// the reads decides which sentence is reported. Optional settings take the default written at the
// read.
[[nodiscard]] std::unexpected<base::TextError> pl_fail(std::string message) {
  return std::unexpected(base::TextError(std::move(message)));
}

// The cast lets one comparison cover both ends: -1 becomes 4294967295 and fails a bound of 255, so
// negative words are refused as well.
[[nodiscard]] bool pl_at_most(std::int32_t value, std::uint32_t bound) noexcept {
  return static_cast<std::uint32_t>(value) <= bound;
}

std::expected<PlacedExplosiveDispatch, base::TextError> pl_placed(const GameWordSource& words,
                                                                  std::uint8_t slot) {
  if (slot != kDynamiteSlot && slot != kMineSlot && slot != kVareVadeZeroridSlot && slot != kMingVaseSlot)
    return pl_fail("The selected physical descriptor is not a placed explosive.");
  // The slot check above leaves only Dynamite and Ming Vase for the last case, which is why they
  // can share its descriptor without being named.
  const GameWeaponDescriptor expected = slot == kMineSlot              ? GameWeaponDescriptor{2, 0, 1}
                                        : slot == kVareVadeZeroridSlot ? GameWeaponDescriptor{1, 2, 2}
                                                                       : GameWeaponDescriptor{2, 0, 2};
  if (words.descriptor(slot) != expected)
    return pl_fail("The placed explosive uses an unsupported descriptor dispatch.");
  // Only absence is refused; a stored 0 is returned as a value. The sentence names the code but
  // not the weapon.
  const auto required = [&](std::uint16_t code) -> std::expected<std::int32_t, base::TextError> {
    if (const std::optional<std::int32_t> word = words.setting(slot, code)) return *word;
    return pl_fail(fmt::format("The placed explosive is missing GAME setting {}.", setting_code_text(code)));
  };

  PlacedExplosiveDispatch out;
  if (slot == kMineSlot) {
    // The mine record stands where the fixed explosives keep their body mode, blast fields and first
    // flight words; those stay 0 here.
    out.tag = 0;
    MineRecord& mine = out.mine;
    mine.radius = words.setting_or(slot, 0x70, 48);
    // The Mine gives several codes a meaning of their own: 0x74 is its arming time but the fixed
    // power of the other explosives, and 0x7c its fuse but their impact mask. A read cannot be
    // moved between the two branches by its code alone.
    mine.arming_ms = ZK_TRY(required(0x74));
    mine.proximity_mask = static_cast<std::uint32_t>(words.setting_or(slot, 0x78, 7680));
    mine.fuse_ms = words.setting_or(slot, 0x7c, 3000);
    mine.y_bias = ZK_TRY(required(0x80));
    mine.impulse = ZK_TRY(required(0x84));
    mine.power = ZK_TRY(required(0x88));
    mine.variation = words.setting_or(slot, 0x8c, 0);
    out.ballistic.friction = 0;
    out.ballistic.secondary_fuse = mine.radius;
    out.body_kind = 2;
    out.actions = 1;
    out.retirement = ZK_TRY(required(0x58));
    out.id = 1;
    return out;
  }

  // This flag alone selects the defaults below. Ming Vase therefore builds exactly as Dynamite
  // does from equal words, apart from its `id`.
  const bool vare = slot == kVareVadeZeroridSlot;
  out.tag = 1;
  out.fixed = words.setting_or(slot, 0x74, vare ? 0 : 5);
  out.body_mode = words.setting_or(slot, 0xd8, 3);
  out.blast = ZK_TRY(required(0x88));
  out.variation = words.setting_or(slot, 0x8c, 0);
  out.impulse = ZK_TRY(required(0x84));
  out.y_offset = ZK_TRY(required(0x80));
  out.secondary_stop = vare ? 1 : 0;
  BallisticGroup& ballistic = out.ballistic;
  ballistic.velocity = words.setting_or(slot, 0xac, 100);
  // Only the chosen side is evaluated, so an absent wind word refuses Vare Vade-Zerorid but leaves
  // the other two at 0.
  ballistic.wind = vare ? ZK_TRY(required(0xb0)) : words.setting_or(slot, 0xb0, 0);
  ballistic.random = words.setting_or(slot, 0xb4, 0);
  ballistic.gravity = words.setting_or(slot, 0xb8, 100);
  ballistic.bounce = words.setting_or(slot, 0xe0, 30);
  ballistic.friction = words.setting_or(slot, 0xe4, vare ? 100 : 0);
  // The two defaults differ only in bit 0x1000000, which Vare Vade-Zerorid has in addition. A
  // stored word replaces the whole default and is not merged with it.
  ballistic.collision_mask =
      static_cast<std::uint32_t>(words.setting_or(slot, 0xdc, vare ? 0x1E44E00 : 0xE44E00));
  ballistic.impact_mask = static_cast<std::uint32_t>(words.setting_or(slot, 0x7c, vare ? 0 : 0x200000));
  ballistic.primary_fuse = ZK_TRY(required(0xc0));
  ballistic.secondary_fuse = words.setting_or(slot, 0xd0, vare ? 1800 : 0);
  out.body_kind = 1;
  out.actions = 1;
  out.retirement = ZK_TRY(required(0x58));
  out.id = vare ? 2 : slot == kMingVaseSlot ? 3 : 0;
  return out;
}

std::expected<PetrolFireProfile, base::TextError> pl_petrol(const GameWordSource& words, std::uint8_t slot) {
  // The slot has to be tested as well as the descriptor, because Vare Vade-Zerorid is expected to
  // carry the same {1, 2, 2}.
  if (slot != kPetrolBombSlot || words.descriptor(slot) != GameWeaponDescriptor{1, 2, 2})
    return pl_fail("This fire profile requires the physical Petrol Bomb dispatch.");
  const std::optional<std::int32_t> emission = words.setting(slot, 0x114);
  const std::optional<std::int32_t> body_mode = words.setting(slot, 0xd8);
  // Absent words pass this check. The emission word is only checked and never stored, while an
  // absent body mode becomes 3 further down.
  if ((emission && *emission != 2) || (body_mode && *body_mode != 3))
    return pl_fail("Petrol Bomb requires its retained fire-emission/body-mode profile.");
  const auto required = [&](std::uint16_t code) { return require_petrol_setting(words, code); };

  PetrolFireProfile out;
  out.fire.present = 1;
  out.fire.generation = ZK_TRY(required(0x11c));
  // The count may be 0 to 255; unlike the two times below, 0 is accepted here.
  if (!pl_at_most(out.fire.generation, 255))
    return pl_fail("Petrol Bomb flame count exceeds its original byte profile.");
  out.fire.child_delay_ms = ZK_TRY(required(0x120));
  out.fire.decay_span = ZK_TRY(required(0x124));
  // Both times must be at least 1, and a negative word gets the same sentence as a zero.
  if (out.fire.child_delay_ms <= 0 || out.fire.decay_span <= 0)
    return pl_fail("Petrol Bomb has an unavailable zero fire-spread/lifetime profile.");
  out.selection = ZK_TRY(required(0x48));
  if (!pl_at_most(out.selection, 255)) return std::unexpected(petrol_selection_error());
  out.retreat_ms = ZK_TRY(required(0x58));

  BallisticGroup& ballistic = out.ballistic;
  ballistic.velocity = words.setting_or(slot, 0xac, 100);
  ballistic.wind = words.setting_or(slot, 0xb0, 0);
  ballistic.random = words.setting_or(slot, 0xb4, 0);
  ballistic.gravity = words.setting_or(slot, 0xb8, 100);
  ballistic.bounce = words.setting_or(slot, 0xe0, 1);
  ballistic.friction = words.setting_or(slot, 0xe4, 100);
  ballistic.impact_mask = static_cast<std::uint32_t>(words.setting_or(slot, 0x7c, 0x845E00));
  // The impact mask must be set before this line, since its bits are merged in so that the
  // collision mask contains every impact category. With both words absent, 0x600000 | 0x845E00
  // gives 0xE45E00.
  ballistic.collision_mask =
      static_cast<std::uint32_t>(words.setting_or(slot, 0xdc, 0x600000)) | ballistic.impact_mask;
  ballistic.primary_fuse = words.setting_or(slot, 0xc0, 9000);
  ballistic.secondary_fuse = words.setting_or(slot, 0xd0, 0);
  const std::optional<std::int32_t> notice = words.setting(slot, 0x78);
  // Only a stored 0 turns the late notice off; an absent word or any other value gives 1.
  ballistic.late_notice = notice && *notice == 0 ? 0 : 1;
  out.body_mode = body_mode.value_or(3);

  out.blast = ZK_TRY(required(0x88));
  out.variation = words.setting_or(slot, 0x8c, 0);
  out.impulse = ZK_TRY(required(0x84));
  out.y_offset = ZK_TRY(required(0x80));
  return out;
}

}  // namespace

base::TextError petrol_selection_error() {
  return base::TextError("Petrol Bomb selection exceeds its original byte profile.");
}

// The slot is fixed to 37, so callers pass the code alone. If 0x11c is absent, the refusal reads
// "Petrol Bomb is missing checked setting 0x11c."
std::expected<std::int32_t, base::TextError> require_petrol_setting(const GameWordSource& words,
                                                                    std::uint16_t code) {
  if (const std::optional<std::int32_t> word = words.setting(kPetrolBombSlot, code)) return *word;
  return pl_fail(fmt::format("Petrol Bomb is missing checked setting {}.", setting_code_text(code)));
}

std::expected<PlacedExplosiveDispatch, base::TextError> configure_placed_explosive(const GameWords& words,
                                                                                   std::uint8_t slot) {
  // The temporary reader lives until this return expression has been evaluated, which is long
  // enough because the descriptor holds copied words and no reference to the reader.
  return pl_placed(MatchGameWords(words), slot);
}

std::expected<PlacedExplosiveDispatch, base::TextError> configure_placed_explosive(
    const GameWordSource& words, std::uint8_t slot) {
  return pl_placed(words, slot);
}

std::expected<PetrolFireProfile, base::TextError> configure_petrol_fire_profile(const GameWords& words,
                                                                                std::uint8_t slot) {
  // The slot is passed on unchecked, so `pl_petrol` refuses a wrong one the same way for both
  // overloads.
  return pl_petrol(MatchGameWords(words), slot);
}

std::expected<PetrolFireProfile, base::TextError> configure_petrol_fire_profile(const GameWordSource& words,
                                                                                std::uint8_t slot) {
  return pl_petrol(words, slot);
}

}  // namespace zk::weapons
