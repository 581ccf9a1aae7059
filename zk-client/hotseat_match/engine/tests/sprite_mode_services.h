// A test double of the actor mode services: every sprite is found (a provider entry of that sprite at
// the asked phase, each lookup recorded as "sprite S@P"), the idle pose is `idle`, and the terrain,
// holder, tool and strike services succeed without doing anything.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "zk/base/text_error.h"
#include "zk/engine/actor_modes.h"

namespace zk::engine::test_doubles {

using sim::ProviderEntry;

class SpriteModeServices : public ActorModeServices {
 public:
  std::vector<std::string> calls;
  IdlePose idle{};

  std::expected<ProviderEntry, base::TextError> lookup_match_sprite(std::uint32_t sprite,
                                                                    std::int32_t phase) override {
    calls.push_back("sprite " + std::to_string(sprite) + "@" + std::to_string(phase));
    return ProviderEntry{phase, sprite, 0, 0, 4};
  }
  std::expected<IdlePose, base::TextError> actor_idle_pose(const sim::MatchActorSlot&, std::uint64_t) override {
    return idle;
  }
  std::expected<void, base::TextError> release_terrain_binding(ModeContext&, ActorTable&, std::uint64_t) override {
    return {};
  }
  std::expected<void, base::TextError> detach_held_actor(ModeContext&, ActorTable&, std::uint64_t) override {
    return {};
  }
  std::expected<void, base::TextError> complete_attached_tool(ModeContext&, ActorTable&, std::uint64_t,
                                                              std::int32_t, std::int32_t) override {
    return {};
  }
  std::expected<std::uint32_t, base::TextError> admitted_strike_target(ModeContext&, std::uint64_t) override {
    return 0u;
  }
  std::expected<void, base::TextError> register_strike_carrier(ModeContext&, ActorTable&, std::uint64_t,
                                                               std::int32_t, std::uint32_t, std::uint32_t) override {
    return {};
  }
};

// The same with a one-entry idle pose of sprite 37.
class IdleSpriteModeServices : public SpriteModeServices {
 public:
  IdleSpriteModeServices() { idle = IdlePose{{ProviderEntry{0, 37, 0, 0, 4}}, true}; }
};

}  // namespace zk::engine::test_doubles
