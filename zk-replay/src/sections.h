// The sections of the engine projection, in record order. Each appends to the writer; the movement
// record is the only one that can fail.
#pragma once

#include <expected>
#include <optional>
#include <span>
#include <string>

#include "field_out.h"
#include "zk/replay/state_projection.h"

namespace zk::engine {
struct MatchEngine;
}

namespace zk::replay::detail {

// Computer players, registries, environment and the seed.
void project_cpu_and_environment(FieldOut& out, const engine::MatchEngine& engine);
// Per-actor mobility tables and the control targets.
void project_actor_mobility(FieldOut& out, const engine::MatchEngine& engine);
// The movement record and its walk.
[[nodiscard]] std::expected<void, std::string> project_movement(FieldOut& out,
                                                                const engine::MatchEngine& engine);
// Terrain (with the indexed plane's digest when the cache supplied it), turn state and weapon use.
void project_terrain(FieldOut& out, const engine::MatchEngine& engine,
                     const std::optional<Sha256Digest>& indexed);
void project_turn_and_weapon_use(FieldOut& out, const engine::MatchEngine& engine);
// Ammunition, inventory and world registries.
void project_inventory_and_registries(FieldOut& out, const engine::MatchEngine& engine);
// The projectile table.
void project_projectiles(FieldOut& out, const engine::MatchEngine& engine);
// Water, deaths, graves, scene tasks, the turn tail and the activation table.
void project_tail(FieldOut& out, const engine::MatchEngine& engine);

// The statistics block flattened into words, covering every field.
[[nodiscard]] std::vector<std::uint32_t> statistics_words(const engine::MatchEngine& engine);

}  // namespace zk::replay::detail
