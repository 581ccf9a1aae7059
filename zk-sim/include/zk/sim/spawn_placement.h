// Spawn placement: the roster of a new match becomes the engine's table of 48 actor slots. Every
// tumbet drops straight down from its spawn point until it stands on the terrain and its slot
// receives the idle state of a tumbet standing there. The table's trailer, the tick-wide words
// that follow the slots, is defined here as well, since placement is where a table begins.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <memory>
#include <string>

#include "zk/sim/actor_slot.h"
#include "zk/sim/random.h"
#include "zk/sim/trig.h"

namespace zk::sim {

struct MatchRoster;
struct MoverCollisionView;

// The words that the movement entry step of every actor takes from the table.
struct EntryContextWords {
  std::int32_t world_height = kWorldHeight;  // whole pixels; the body motion's waterline
  std::int32_t force_y = 0;                  // 16.16 per tick per tick: gravity
  std::int32_t force_x = 0;                  // 16.16: wind
  std::uint8_t context = 0;                  // the context byte that every slot copies
  std::uint16_t context_half = 0;
  std::uint8_t context_tail = 0;
  friend bool operator==(const EntryContextWords&, const EntryContextWords&) = default;
};

inline constexpr std::uint32_t kNewTableWord = 18;

// The tick-wide words that follow the 48 slots of the actor table.
struct ActorTableTrailer {
  std::uint64_t tick_counter = 0;
  std::uint64_t second_counter = 0;
  std::array<std::uint32_t, 2> table_words{kNewTableWord, kNewTableWord};
  EntryContextWords entry_context{};
  EngineRandomSet random{};
  std::uint32_t actor_step_counter = 0;
  std::uint32_t entry_counter = 0;
  friend bool operator==(const ActorTableTrailer&, const ActorTableTrailer&) = default;
};

// The table that placement hands to the match engine.
struct SpawnedWorld {
  ActorSlotArray slots{};
  ActorTableTrailer trailer{};
  friend bool operator==(const SpawnedWorld&, const SpawnedWorld&) = default;
};

// What every new slot and the trailer receive besides the roster's own values.
struct SpawnSettings {
  MovementMetadataTable resources{};  // the tumbet's movement resources, copied into every slot
  EntryContextWords entry_context{};  // its world height must be 696
  std::int32_t percentage = 0;        // becomes the record's tangent scale
  std::uint32_t slot_word = 0;        // copied into every slot's cheat word
  std::uint8_t slot_byte = 0;         // copied into every slot's jump lock byte
};

// Idle poses of a standing tumbet, and the health below which it looks weak.
inline constexpr std::uint32_t kSpriteIdle = 40;
inline constexpr std::uint32_t kSpriteIdleWeak = 43;
inline constexpr std::int32_t kWeakHealth = 30;

// Why placement failed. The debugging form names the cause with its fields; the match
// preparation shows it as a blocked placement.
struct SpawnError {
  enum class Cause : std::uint8_t { WorldHeight, InsideTerrain, Probe, IdleSprite };
  Cause cause = Cause::WorldHeight;
  std::int32_t height = 0;   // WorldHeight: the settings' height
  std::uint32_t slot = 0;    // InsideTerrain
  std::uint8_t code = 0;     // Probe: the footprint's error code
  std::uint32_t sprite = 0;  // IdleSprite

  // "WorldHeight(700)", "InsideTerrain { slot: 3 }", "Probe(1)", "IdleSprite(43)".
  [[nodiscard]] std::string debug_string() const;
  [[nodiscard]] std::string message() const { return debug_string(); }
  friend bool operator==(const SpawnError&, const SpawnError&) = default;
};

// Drops every present roster entry from its spawn point with the mover probe (the tumbet's
// footprint on the match terrain) and fills its slot; vacant entries give vacant slots. The random
// set is copied into the trailer unchanged: placement draws nothing.
[[nodiscard]] std::expected<std::unique_ptr<SpawnedWorld>, SpawnError> place_roster(
    const MatchRoster& roster, const EngineRandomSet& random, const MoverCollisionView& probe,
    const SpawnSettings& settings);

}  // namespace zk::sim
