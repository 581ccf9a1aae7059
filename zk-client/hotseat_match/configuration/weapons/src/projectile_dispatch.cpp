// The cluster-family and firearm launch descriptors. Each builder reads its words in a fixed order and
// the first failure ends it, so that a setup with several faults always names the same one.
#include "zk/weapons/projectile_dispatch.h"

#include <array>

#include <string>
#include <utility>

#include <fmt/format.h>

#include "zk/base/crash.h"
#include "zk/base/try.h"
#include "zk/weapons/game_weapon_slots.h"
#include "zk/weapons/game_word_source.h"
#include "zk/weapons/weapon_configuration.h"

namespace zk::weapons {
namespace {

// Wraps the message as an unexpected value, so one `return pd_fail(...)` serves the builders and
// the setting reader although their success types differ.
[[nodiscard]] std::unexpected<base::TextError> pd_fail(std::string message) {
  return std::unexpected(base::TextError(std::move(message)));
}

// Collision-category masks of the cluster family.
constexpr std::uint32_t pd_kClusterCollisionMask = 0xE44E00;
constexpr std::uint32_t pd_kDudivCollisionMask = 0xE45E00;  // the same with bit 12 set
constexpr std::uint32_t pd_kChildImpactMask = 0x845E00;

// The position in this array is cast to ClusterFamily in pd_cluster and is also the index that
// require_cluster_setting takes, so the order must match that enum: position 1 is the Banana Bomb.
// Reordering would give a slot another family's defaults.
constexpr std::array<std::uint8_t, 4> pd_kClusterSlots = {kClusterBombSlot, kBananaBombSlot,
                                                          kHomingClusterSlot, kDudivAderedSlot};

// One firearm's values: `subkind` must equal the descriptor's second word, while the other columns
// are only fallbacks for settings the words leave out.
struct PdFirearmRow {
  std::int32_t subkind;
  std::int32_t damage;
  std::int32_t impulse;
  std::int32_t trigger_spread;
  std::int32_t shots;
  std::int32_t repeat_delay;
  std::int32_t effect;
};

// Shotgun, Handgun, Uzi, Minigun (slots 9 ..= 12).
constexpr std::array<PdFirearmRow, 4> pd_kFirearmRows = {{
    {5, 25, 100, 0, 1, 500, 2},
    {6, 5, 100, 5, 3, 500, 4},
    {1, 5, 200, 5, 10, 0, 5},
    {4, 5, 200, 20, 20, 0, 3},
}};

// Unsigned comparison: a negative word never passes an upper bound.
[[nodiscard]] bool pd_at_most(std::int32_t value, std::uint32_t bound) noexcept {
  // A value of -1 converts to 4294967295 and fails, so a single comparison tests 0 ..= bound.
  return static_cast<std::uint32_t>(value) <= bound;
}

// Finds the family, checks the descriptor, then fills the projectile's own words and after them
// the children's. A required word that is missing returns at once, so moving a read changes which
// fault a setup reports; the half-filled record is dropped.
std::expected<ClusterDispatch, base::TextError> pd_cluster(const GameWordSource& words, std::uint8_t slot) {
  std::size_t index = pd_kClusterSlots.size();
  for (std::size_t i = 0; i < pd_kClusterSlots.size(); ++i)
    if (pd_kClusterSlots[i] == slot) index = i;
  if (index == pd_kClusterSlots.size())
    return pd_fail("The selected weapon is not a cluster-family projectile.");
  const auto family = static_cast<ClusterFamily>(index);
  const bool homing = family == ClusterFamily::HomingCluster;
  const bool dudiv = family == ClusterFamily::DudivAdered;
  const bool bouncing = family == ClusterFamily::BananaBomb || dudiv;
  const std::string_view name = game_slot_short_name(slot);
  const auto required = [&](std::uint16_t code) { return require_cluster_setting(words, index, code); };

  if (words.descriptor(slot) != GameWeaponDescriptor{1, 2, 2})
    return pd_fail(fmt::format("{} uses an unsupported projectile dispatch.", name));

  ClusterDispatch out;
  out.family = static_cast<std::uint8_t>(family);
  ChildrenGroup& children = out.children;
  // Written for all four families; `present_tag` at the end tells the homing children from the
  // others.
  children.homing.kind = 1;
  if (homing) {
    const std::optional<std::int32_t> steering_kind = words.setting(slot, 0x1ac);
    // Both steering words are read before either is judged, so a missing 0x1b4 is reported ahead
    // of a negative 0x1b0. An absent 0x1ac is accepted, a present one must be 1, and a delay or
    // duration of 0 passes.
    children.homing.delay = ZK_TRY(required(0x1b0));
    children.homing.duration = ZK_TRY(required(0x1b4));
    if (children.homing.delay < 0 || children.homing.duration < 0 || (steering_kind && *steering_kind != 1))
      return pd_fail(fmt::format("{} uses an unsupported child steering profile.", name));
  }

  BallisticGroup& ballistic = out.ballistic;
  ballistic.velocity = words.setting_or(slot, 0xac, 100);
  ballistic.wind = words.setting_or(slot, 0xb0, homing ? 0 : 100);
  ballistic.random = words.setting_or(slot, 0xb4, 0);
  ballistic.gravity = words.setting_or(slot, 0xb8, 100);
  ballistic.bounce = words.setting_or(slot, 0xe0, bouncing ? 60 : 0);
  ballistic.friction = words.setting_or(slot, 0xe4, 100);
  // The impact bits of word 0x7c are always merged in, so the projectile collides with what it
  // impacts on even if word 0xdc leaves those bits out. With both words absent a Cluster Bomb gets
  // 0 | 0xE44E00 = 0xE44E00.
  ballistic.collision_mask =
      static_cast<std::uint32_t>(words.setting_or(slot, 0x7c, 0)) |
      static_cast<std::uint32_t>(words.setting_or(
          slot, 0xdc, static_cast<std::int32_t>(dudiv ? pd_kDudivCollisionMask : pd_kClusterCollisionMask)));
  ballistic.impact_mask = static_cast<std::uint32_t>(words.setting_or(slot, 0x7c, 0));
  // Dudiv Adered alone has a fallback here, 10000; for the other three families a missing 0xc0
  // ends the build.
  ballistic.primary_fuse = dudiv ? words.setting_or(slot, 0xc0, 10000) : ZK_TRY(required(0xc0));
  ballistic.secondary_fuse = words.setting_or(slot, 0xd0, 0);
  ballistic.late_notice = dudiv ? 0 : 1;
  out.body_mode = 3;
  out.blast = ZK_TRY(required(0x88));
  out.variation = words.setting_or(slot, 0x8c, 0);
  out.impulse = ZK_TRY(required(0x84));
  out.y_offset = ZK_TRY(required(0x80));
  out.remote = dudiv ? 1 : 0;

  // The children's ballistic words sit 0xb4 above the projectile's own: velocity 0xac becomes
  // 0x160, bounce 0xe0 becomes 0x194, mask 0x7c becomes 0x130. Blast, impulse and offset follow
  // the same step, which helps when checking a code.
  BallisticGroup& child = children.ballistic;
  child.impact_mask = static_cast<std::uint32_t>(
      words.setting_or(slot, 0x130, dudiv ? 0 : static_cast<std::int32_t>(pd_kChildImpactMask)));
  child.velocity = words.setting_or(slot, 0x160, 100);
  child.wind = words.setting_or(slot, 0x164, 0);
  child.random = words.setting_or(slot, 0x168, 0);
  child.gravity = words.setting_or(slot, 0x16c, 100);
  if (homing) {
    // Steered children neither bounce nor slide, and collide with what they would hit.
    child.bounce = 0;
    child.friction = 0;
    child.collision_mask = child.impact_mask;
    children.body_mode = 2;
  } else {
    child.bounce = words.setting_or(slot, 0x194, bouncing ? 60 : 0);
    child.friction = words.setting_or(slot, 0x198, 100);
    // By default the three unsteered families end with the same mask: 0x845E00 | 0xE44E00 and 0 |
    // 0xE45E00 both give 0xE45E00.
    child.collision_mask =
        child.impact_mask |
        static_cast<std::uint32_t>(words.setting_or(
            slot, 0x190,
            static_cast<std::int32_t>(dudiv ? pd_kDudivCollisionMask : pd_kClusterCollisionMask)));
    children.body_mode = 3;
  }
  child.primary_fuse = words.setting_or(slot, 0x174, 9000);
  child.secondary_fuse = words.setting_or(slot, 0x184, 0);
  child.late_notice = 0;

  children.blast = ZK_TRY(required(0x13c));
  children.blast_variation = words.setting_or(slot, 0x140, 0);
  children.impulse = words.setting_or(slot, 0x138, 100);
  children.y_offset = words.setting_or(slot, 0x134, 0);
  children.count = ZK_TRY(required(0x11c));
  // Checked before the power and spread words are read, so a count of 256 is reported even when
  // those are missing. 0 and 255 pass; -1 does not.
  if (!pd_at_most(children.count, 255))
    return pd_fail(fmt::format("{} has an invalid fragment count.", name));
  children.power = ZK_TRY(required(0x120));
  children.power_variation = words.setting_or(slot, 0x124, 30);
  children.angle = words.setting_or(slot, 0x128, 0);
  children.spread = ZK_TRY(required(0x12c));
  children.remote = out.remote;
  children.present_tag = homing ? 1 : 0;
  return out;
}

// Reads the settings first, with a fallback for each, so no read can fail; the checks then run in
// a fixed order of delay, descriptor and ranges.
std::expected<FirearmDispatch, base::TextError> pd_firearm(const GameWordSource& words, std::uint8_t slot) {
  // Keeps the subtraction below within the four rows: slot 9 gives row 0 and slot 12 gives row 3.
  if (slot < kShotgunSlot || slot > kMinigunSlot)
    return pd_fail("The selected physical ID is not a firearm.");
  const PdFirearmRow& row = pd_kFirearmRows[slot - kShotgunSlot];
  const std::string_view name = game_slot_short_name(slot);

  FirearmDispatch out;
  out.id = slot;
  out.actions = words.setting_or(slot, 0x50, slot == kShotgunSlot ? 2 : 1);
  out.retreat_ms = words.setting_or(slot, 0x58, 0);
  out.shots = words.setting_or(slot, 0x70, row.shots);
  out.repeat_delay = words.setting_or(slot, 0x74, row.repeat_delay);
  out.trigger_spread = words.setting_or(slot, 0x78, row.trigger_spread);
  out.rays = words.setting_or(slot, 0x7c, 1);
  out.ray_spread = words.setting_or(slot, 0x80, 0);
  out.collision_mask = static_cast<std::uint32_t>(words.setting_or(slot, 0x84, 0xE47E00));
  out.impulse = words.setting_or(slot, 0x8c, row.impulse);
  out.damage = words.setting_or(slot, 0x90, row.damage);
  out.damage_variation = words.setting_or(slot, 0x94, 0);
  out.effect = words.setting_or(slot, 0x98, row.effect);
  out.range = words.setting_or(slot, 0x9c, 1920);

  // Only the presence of the delay is tested; its value does not enter the record.
  if (!words.has_initial_delay(slot))
    return pd_fail(fmt::format("{} is missing its initial inventory delay setting.", name));

  const auto refuse = [&](FirearmSettingError reason) {
    return pd_fail(fmt::format("{} has an unsupported firearm setting: {}. Previous setup retained.", name,
                               firearm_setting_error_name(reason)));
  };
  if (words.descriptor(slot) != GameWeaponDescriptor{1, row.subkind, 1})
    return refuse(FirearmSettingError::Discriminators);
  // Actions and shots must be at least 1, whereas the ray count below may be 0.
  if (out.actions < 1 || out.actions > 255) return refuse(FirearmSettingError::ActionCount);
  if (out.shots < 1 || out.shots > 255) return refuse(FirearmSettingError::ShotCount);
  if (!pd_at_most(out.rays, 255)) return refuse(FirearmSettingError::RayCount);
  if (!pd_at_most(out.repeat_delay, 255000)) return refuse(FirearmSettingError::RepeatDelay);
  // Whole thousands from -128 to 127, the range of a signed byte: 3000 and -1000 pass, 1500 and
  // 128000 are refused.
  if (out.retreat_ms < -128000 || out.retreat_ms > 127000 || out.retreat_ms % 1000 != 0)
    return refuse(FirearmSettingError::Retreat);
  // 255 is eight set bits, so the OR stays within it exactly when both spreads do: 5 | 256 = 261
  // is refused, and a negative spread sets the sign bit. This would not work for the damage bounds
  // of 200 and 100 below, which are compared apart.
  if (!pd_at_most(out.trigger_spread | out.ray_spread, 255)) return refuse(FirearmSettingError::Spread);
  if (!pd_at_most(out.damage, 200) || !pd_at_most(out.damage_variation, 100))
    return refuse(FirearmSettingError::Damage);
  if (!pd_at_most(out.impulse, 255)) return refuse(FirearmSettingError::Impulse);
  if (!pd_at_most(out.range, 1920)) return refuse(FirearmSettingError::Range);
  if (!pd_at_most(out.effect, 5)) return refuse(FirearmSettingError::Effect);
  return out;
}

}  // namespace

std::string_view firearm_setting_error_name(FirearmSettingError error) noexcept {
  switch (error) {
    case FirearmSettingError::Discriminators:
      return "Discriminators";
    case FirearmSettingError::ActionCount:
      return "ActionCount";
    case FirearmSettingError::ShotCount:
      return "ShotCount";
    case FirearmSettingError::RayCount:
      return "RayCount";
    case FirearmSettingError::RepeatDelay:
      return "RepeatDelay";
    case FirearmSettingError::Retreat:
      return "Retreat";
    case FirearmSettingError::Spread:
      return "Spread";
    case FirearmSettingError::Damage:
      return "Damage";
    case FirearmSettingError::Impulse:
      return "Impulse";
    case FirearmSettingError::Range:
      return "Range";
    case FirearmSettingError::Effect:
      return "Effect";
  }
  // Reached only for a value that is none of the enumerators above; the refusal text then has an
  // empty reason.
  return {};
}

// Takes the position in the cluster slot array, not the slot. A stored 0 counts as present; only
// an absent word fails, with the weapon's name and the hexadecimal code in the text.
std::expected<std::int32_t, base::TextError> require_cluster_setting(const GameWordSource& words,
                                                                     std::size_t cluster_index,
                                                                     std::uint16_t code) {
  ZK_CHECK(cluster_index < pd_kClusterSlots.size(), "cluster index is at most 3");
  const std::uint8_t slot = pd_kClusterSlots[cluster_index];
  if (const std::optional<std::int32_t> word = words.setting(slot, code)) return *word;
  return pd_fail(
      fmt::format("{} is missing setting {}.", game_slot_short_name(slot), setting_code_text(code)));
}

std::expected<ClusterDispatch, base::TextError> configure_projectile_dispatch(const GameWords& words,
                                                                              std::uint8_t slot) {
  // The adapter is a temporary that lasts until pd_cluster returns, which is as long as the words
  // are read.
  return pd_cluster(MatchGameWords(words), slot);
}

std::expected<ClusterDispatch, base::TextError> configure_projectile_dispatch(const GameWordSource& words,
                                                                              std::uint8_t slot) {
  return pd_cluster(words, slot);
}

std::expected<FirearmDispatch, base::TextError> configure_firearm_dispatch(const GameWords& words,
                                                                           std::uint8_t slot) {
  return pd_firearm(MatchGameWords(words), slot);
}

std::expected<FirearmDispatch, base::TextError> configure_firearm_dispatch(const GameWordSource& words,
                                                                           std::uint8_t slot) {
  return pd_firearm(words, slot);
}

}  // namespace zk::weapons
