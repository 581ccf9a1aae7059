// The kind step of the world records: mines, crates, oil drums and anonymous world projectiles,
// which live in the projectile table like weapons.
//
// step_world_record chooses the sub-step by the record's world kind: 1 the anonymous world projectile
// (the animal rules of animal_step.h with the built-in profile), 2 a crate, 3 an oil drum, and a mine
// otherwise. A mine arms, senses the bodies around it, beeps down its fuse and explodes, or turns out a dud;
// a crate waits, opens its parachute or falls and sinks; an oil drum bubbles in water and hands its own rules
// to the world-object layer.
//
// The animal rules only set an anonymous object off (its triggered byte). Unlike a weapon's animal,
// a world record is exploded by no later pass, so the step bursts it itself, as a blocked one bursts
// when it is made, and removes it: left triggered, it would stand where it was set off for the rest
// of the match.
//
// The crate and oil drum receivers (what a collected crate and a burning drum do) and the burst of
// an anonymous object belong to the world-object layer: the step reaches them through
// WorldObjectReceivers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string_view>
#include <vector>

#include "zk/base/text_error.h"
#include "zk/engine/animal_step.h"
#include "zk/engine/kind_step.h"
#include "zk/engine/request_journal.h"
#include "zk/sim/random.h"

namespace zk::engine {

struct ExplosionContext;

inline constexpr std::string_view kCrateReceiverLost = "The world event has no retained crate receiver.";
inline constexpr std::string_view kOilReceiverLost = "The world event has no retained oil receiver.";
inline constexpr std::string_view kMineStateLost = "The mine event has no retained family state.";

// Crate states.
inline constexpr std::int32_t kCrateWaiting = 100;
inline constexpr std::int32_t kCrateParachute = 101;
inline constexpr std::int32_t kCrateSinking = 102;
inline constexpr std::int32_t kCrateCollected = 103;
inline constexpr std::int32_t kCrateFalling = 104;

// Mine cues (cue kind 5): armed contact, fuse beep, dud, splash.
inline constexpr std::uint32_t kMineCueKind = 5;
inline constexpr std::uint32_t kMineTriggerSound = 56;
inline constexpr std::uint32_t kMineBeepSound = 57;
inline constexpr std::uint32_t kMineDudSound = 58;
inline constexpr std::uint32_t kMineSplashSound = 25;
// One beep per this many milliseconds of fuse.
inline constexpr std::int32_t kMineBeepMs = 250;
// The world-object activity box is held this many ticks after a move.
inline constexpr std::int32_t kWorldActivityHold = 12;
// A bubble is added while the journal's pending effect list holds at most this many entries.
inline constexpr std::size_t kSceneBubbleLimit = kJournalPendingEffectLimit - 1;

// The world-object layer's receivers of crates and oil drums, and the footprint test of a
// falling crate.
class WorldObjectReceivers {
 public:
  // Whether the working record's collision footprint placed at (x, y) (16.16) touches terrain.
  [[nodiscard]] virtual std::expected<bool, base::TextError> footprint_touches_terrain(
      KindStepContext& context, std::int32_t x, std::int32_t y) = 0;
  // A crate in state 103: hands out what it holds; true when the crate is used up.
  [[nodiscard]] virtual std::expected<bool, base::TextError> receive_collected_crate(
      KindStepContext& context) = 0;
  // An oil drum whose oil event is set; true when the drum is used up.
  [[nodiscard]] virtual std::expected<bool, base::TextError> receive_oil_drum(KindStepContext& context) = 0;
  // An anonymous world projectile that was set off: it bursts where the working record stands
  // (the record is removed already; the deferred pass retires it).
  [[nodiscard]] virtual std::expected<void, base::TextError> burst_anonymous_object(
      KindStepContext& context) = 0;

 protected:
  ~WorldObjectReceivers() = default;
};

// The world-object activity box and its hold word.
struct WorldActivity {
  ActivityBox box{};
  std::int32_t hold = 0;  // ticks
  friend bool operator==(const WorldActivity&, const WorldActivity&) = default;
};

// What the world-record step needs beside the kind-step context.
struct WorldStepServices {
  // The anonymous world projectile's animal services.
  AnimalStepServices* animals = nullptr;
  WorldObjectReceivers* receivers = nullptr;
  // The explosion of a mine (its world objects are the projectile table).
  ExplosionContext* explosion = nullptr;
  // The mine deck (`mine.deck`), the projectile table's crate count and the activity box.
  sim::MineDeck* mine_deck = nullptr;
  std::uint32_t* crate_count = nullptr;
  WorldActivity* activity = nullptr;
  // The journal's pending effect list, where the bubbles of sinking crates and drums go (at most
  // 8,192 entries; bubbles are added while it holds at most 8,191).
  std::vector<WorldBubble>* bubbles = nullptr;
  // The configuration: whether mines may be duds, and the friction percentage an armed mine takes.
  bool duds_enabled = false;
  std::int32_t mine_friction_percent = 0;
  // The water level (whole pixels) and the tail's tick word (read, never advanced).
  std::int32_t water_level = 0;
  std::uint32_t tick_word = 0;
};

// One tick of the world record in the context's working record; keeps it unless its removed
// byte was set.
[[nodiscard]] KindStepResult step_world_record(KindStepContext& context, WorldStepServices& services);

// The sub-steps. The anonymous world projectile runs the animal rules and bursts once it is set
// off. A mine is any record of another world kind (-1 or the unnamed kind 0); it must carry a mine
// state.
[[nodiscard]] KindStepResult step_anonymous_object(KindStepContext& context, WorldStepServices& services);
[[nodiscard]] KindStepResult step_crate(KindStepContext& context, WorldStepServices& services);
[[nodiscard]] KindStepResult step_oil_drum(KindStepContext& context, WorldStepServices& services);
[[nodiscard]] KindStepResult step_mine(KindStepContext& context, WorldStepServices& services);

// Whether the record's collision footprint touches terrain at its position or at any further
// 16 px step down while the offset is below `depth` px.
[[nodiscard]] std::expected<bool, base::TextError> probe_fall_clearance(KindStepContext& context,
                                                                        WorldStepServices& services,
                                                                        std::int32_t depth);

// Whether any occupied entity of a category in `categories` lies within Manhattan distance
// `radius` px of the working record (whole-pixel differences; a distance equal to the radius
// counts).
[[nodiscard]] bool sense_nearby_entities(KindStepContext& context, std::int32_t radius,
                                         std::uint32_t categories);

}  // namespace zk::engine
