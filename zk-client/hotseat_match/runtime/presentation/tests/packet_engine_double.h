// A test double of the engine values the world packet producers read: actors, ranks, view bounds
// and projectile tasks set field by field, so that each test states only what it is about.
#pragma once

#include <array>
#include <map>
#include <optional>
#include <span>
#include <vector>

#include "zk/presentation/world_packets.h"

namespace zk::presentation::test {

class PacketEngineDouble final : public PacketEngineView {
 public:
  std::array<std::optional<ActorOverlay>, kPacketActorSlots> actors{};
  std::array<std::optional<std::uint32_t>, kPacketActorSlots> actor_ranks{};
  PacketViewBounds bounds{};
  std::array<bool, 7> hidden_labels{};
  std::vector<std::optional<ProjectileOverlay>> tasks{};
  std::map<std::uint32_t, std::uint32_t> task_ranks{};  // by task index
  std::uint32_t teams = 6;
  std::vector<std::uint8_t> kinds{};

  [[nodiscard]] const ActorOverlay* actor(std::size_t slot) const override {
    return slot < actors.size() && actors[slot] ? &*actors[slot] : nullptr;
  }
  [[nodiscard]] std::optional<std::uint32_t> actor_rank(std::size_t slot) const override {
    return slot < actor_ranks.size() ? actor_ranks[slot] : std::nullopt;
  }
  [[nodiscard]] PacketViewBounds view_bounds() const override { return bounds; }
  [[nodiscard]] bool team_labels_hidden(std::uint32_t team) const override {
    return team < hidden_labels.size() && hidden_labels[team];
  }
  [[nodiscard]] std::size_t task_count() const override { return tasks.size(); }
  [[nodiscard]] const ProjectileOverlay* task(std::size_t index) const override {
    return index < tasks.size() && tasks[index] ? &*tasks[index] : nullptr;
  }
  [[nodiscard]] std::optional<std::uint32_t> entity_rank(const WorldPacketSource& reference) const override {
    const auto it = task_ranks.find(reference.index);
    if (reference.kind != WorldPacketSource::kCommonEntity || it == task_ranks.end()) return std::nullopt;
    return it->second;
  }
  [[nodiscard]] std::uint32_t team_count() const override { return teams; }
  [[nodiscard]] std::span<const std::uint8_t> weapon_kinds() const override { return kinds; }

  // A live actor of team 2 at rank 3, in view, labelled at scale 1.0 with no marker.
  ActorOverlay& place_actor(std::size_t slot, WorldPoint position) {
    ActorOverlay actor;
    actor.team = 2;
    actor.position = position;
    actor.health_context = true;
    actor.label_scale = LabelScalePair{kWorldPixel, 0};
    actors[slot] = actor;
    actor_ranks[slot] = 3;
    return *actors[slot];
  }
};

[[nodiscard]] constexpr std::int32_t px(std::int32_t pixels) noexcept {
  return pixels * kWorldPixel;
}

}  // namespace zk::presentation::test
