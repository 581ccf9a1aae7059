// What the factory's step services read of the prepared match besides the engine's own records: the
// match footprints, the sprite table, the girder bank, the drowning provider and the settings of the
// deaths and crates. Every pointer outlives the services.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "zk/factory/step_settings.h"
#include "zk/sim/actor_slot.h"

namespace zk::masks {
struct MatchFootprints;
}
namespace zk::sim {
class MatchSpriteTable;
}
namespace zk::engine {
class GirderStamper;
class HolderFootprints;
}  // namespace zk::engine

namespace zk::factory {

struct MatchStepResources {
  const masks::MatchFootprints* footprints = nullptr;
  // The engine's view of the same footprints (masks::MatchHolderFootprints over them).
  const engine::HolderFootprints* holder_footprints = nullptr;
  sim::MatchSpriteTable* sprites = nullptr;
  const engine::GirderStamper* girders = nullptr;  // null: the match has no girder bank
  // The provider of the "Water" sprite wdrown.spr, which the preparation fills; none: a tumbet that
  // starts to drown fails with the drowning step's sentence.
  std::optional<sim::ProviderEntry> drown_provider{};
  // The explosion of an ordinary death per team (entry t - 1 for team t) and member (m - 1): its
  // power and knock. The match's roster record has no such words yet; zeros burst without a crater.
  std::array<std::array<DeathExplosion, 8>, 6> death_explosions{};
  // The health a health crate gives.
  std::uint8_t crate_health = kDefaultCrateHealth;
  // The caption tables of the command dispatch; none: every caption is absent.
  const engine::RootCaptionTables* captions = nullptr;
  std::optional<std::string> activation_prefix{};
};

}  // namespace zk::factory
