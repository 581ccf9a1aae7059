// What the match preparation gives the tick's step services beside the footprints, the sprite table,
// the turn cycle and the girder bank: the drowning provider, the explosion of an ordinary death per
// team member, the health of a health crate and the caption tables of the command dispatch.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "zk/sim/actor_slot.h"

namespace zk::engine {
class RootCaptionTables;
}

namespace zk::factory {

struct DeathExplosion {
  std::int32_t power = 0;  // 0..255
  std::int32_t knock = 0;
};

inline constexpr std::uint8_t kDefaultCrateHealth = 25;

struct TickServiceSettings {
  // The provider of the "Water" sprite wdrown.spr; none: a tumbet that starts to drown fails with the
  // drowning step's sentence.
  std::optional<sim::ProviderEntry> drown_provider{};
  // The explosion of an ordinary death per team (entry t - 1 for team t) and member (m - 1): its
  // power and knock; zeros burst without a crater.
  std::array<std::array<DeathExplosion, 8>, 6> death_explosions{};
  // The health a health crate gives.
  std::uint8_t crate_health = kDefaultCrateHealth;
  // The caption tables the command dispatch shows its captions from (they must outlive the
  // services); none: every caption is absent.
  const engine::RootCaptionTables* captions = nullptr;
  // The prefix text of the turn activation caption.
  std::optional<std::string> activation_prefix{};
};

}  // namespace zk::factory
