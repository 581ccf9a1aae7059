// The control block as a match begins: built once, when the engine of a match is constructed, from
// the match configuration alone, so that a replay or a network peer that builds the same
// configuration starts from the same block. It holds the ammunition and weapon-delay tables, each
// tumbet's first weapon (its team's pick, for the members the roster fields), the shooting records
// with the scheme's initial fuse and a level aim, and the default values of every per-slot control
// record; every change the controls make later starts from here.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "zk/controls/control_application.h"
#include "zk/engine/control_records.h"

namespace zk::configuration {
struct MatchConfiguration;
}
namespace zk::engine {
struct EngineInventory;
struct MatchEngine;
struct StrikeAim;
}  // namespace zk::engine
namespace zk::mobility_tools {
struct MobilityRecord;
}

namespace zk::controls {

// The aim of a level shot, the herd count and the value and flag words a tumbet starts with, the
// draw record and the rope reach.
inline constexpr std::int32_t kInitialAim = 32768;
inline constexpr std::uint32_t kInitialHerdCount = 3;
inline constexpr std::uint32_t kInitialValueWord = 1;
inline constexpr std::uint32_t kInitialControlRecord = 1;
inline constexpr std::array<std::uint32_t, engine::kActorDrawWords> kInitialActorDraw{65536, 0,     65536, 0,
                                                                                      0,     32768, 0,     0};
inline constexpr std::int32_t kInitialRopeLimit = 420;
// The mobility record: the launch countdown and the Bungee's rest length (128 pixels, 16.16).
inline constexpr std::uint32_t kInitialMobilityBefore = 1;
inline constexpr std::int32_t kInitialBungeeRest = 128 * 65536;

// Where the control block lives: the engine inventory, and the controls' records that are kept
// beside it (the armed weapons, every actor's target and strike direction, its mobility record).
// A record left empty is not touched; a span given must hold one entry per actor slot.
struct ControlBlockPlace {
  engine::EngineInventory* inventory = nullptr;
  ArmedWeaponTable* armed = nullptr;
  std::span<engine::StrikeAim> aims{};
  std::span<mobility_tools::MobilityRecord> mobility{};
};

// Fills the block from the configuration. It does not fail: an initial fuse outside 1 to 5 seconds,
// a missing inventory or a span of the wrong size is a broken invariant.
void build_initial_control_state(const ControlBlockPlace& place,
                                 const configuration::MatchConfiguration& config);

// The block of a newly constructed engine, from its own configuration: the engine's inventory only
// (the records kept beside it start with their owner).
void build_engine_control_block(engine::MatchEngine& engine);

}  // namespace zk::controls
