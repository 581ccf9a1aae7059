// The commands of one engine tick and what a tick hands back to the match runtime.
//
// A command is 32 bytes: byte 0 the kind, bytes 1 to 23 the kind's payload, bytes 24 to 31 the actor
// slot it is for (unsigned 64-bit, little-endian). Command dispatch gives the kinds their meaning;
// the tick itself only checks them, and kind 3 (a world target given as coordinates) comes from the
// computer player alone.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "zk/engine/actor_step.h"
#include "zk/engine/blast_sparks.h"
#include "zk/engine/drowning_step.h"
#include "zk/engine/request_journal.h"
#include "zk/engine/root_hud.h"
#include "zk/engine/settlement_steps.h"
#include "zk/engine/terrain_changes.h"
#include "zk/engine/tick_world.h"
#include "zk/sim/effect_sprite.h"

namespace zk::engine {

inline constexpr std::size_t kMatchCommandBytes = 32;
inline constexpr std::size_t kMatchCommandPayloadBytes = 23;
inline constexpr std::size_t kTickCommandLimit = 32;
inline constexpr std::uint8_t kCpuTargetCommand = 3;

struct MatchCommand {
  std::array<std::uint8_t, kMatchCommandBytes> bytes{};

  [[nodiscard]] std::uint8_t kind() const noexcept { return bytes[0]; }
  [[nodiscard]] std::uint64_t slot() const noexcept;
  void set_slot(std::uint64_t slot) noexcept;
  [[nodiscard]] static MatchCommand make(
      std::uint8_t kind, std::uint64_t slot,
      const std::array<std::uint8_t, kMatchCommandPayloadBytes>& payload = {});
  friend bool operator==(const MatchCommand&, const MatchCommand&) = default;
};
static_assert(sizeof(MatchCommand) == kMatchCommandBytes);

// What a successful tick hands to the runtime, in field order.
struct TickOutput {
  // The receipt positions the phases marked, and the carry byte for the next tick.
  ReceiptMarks marks{};
  std::vector<TurnAnnouncement> root_hud_list{};
  // The journal's lists.
  std::vector<JournalIndexEntry> index{};
  std::vector<JournalHealthReceipt> health_receipts{};
  // The craters of the tick's change log.
  std::vector<CraterRecord> craters{};
  std::vector<std::array<std::uint8_t, 20>> actor_effects{};
  std::vector<CommonCueRecord> common_cues{};
  std::vector<EntityEffect> entity_effects{};
  // The bubbles the world records gave off in water.
  std::vector<WorldBubble> pending_effects{};
  std::array<std::vector<TickListEntry>, 2> scene_task_lists{};
  std::vector<TickListEntry> output_a{};
  std::vector<TickListEntry> output_b{};
  std::array<std::vector<TickListEntry>, 3> projectile_lists{};
  std::vector<CueRequest> cues{};
  std::vector<std::uint8_t> bytes{};
  std::uint32_t first_status = 0;
  std::uint64_t second_status = 0;
  std::uint32_t third_status = 0;
  ActorStepSummary summary{};
  std::uint8_t terrain_rebuilt = 0;
  std::uint8_t settle = 0;
  std::array<std::uint8_t, kTickStatusBytes> status_bytes{};
  // The effect sprites the fall-sprite commits of this tick added.
  sim::EffectSpriteList effect_sprites{};
  // The weapon uses the weapon intake recorded in this tick (the attack list), in the order made.
  std::vector<WeaponAttackRecord> weapon_attacks{};
  // The weapon-delay announcements of a turn start in this tick.
  std::vector<DelayAnnouncement> delay_announcements{};
};

}  // namespace zk::engine
