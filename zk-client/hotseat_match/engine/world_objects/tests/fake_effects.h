// A recording double of the world-object effects for the tests: the footprint fit answers from a
// function of the position (by default nothing is blocked) and every other service call is noted.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "zk/world_objects/effects.h"

namespace zk::world_objects::testing {

// Coordinates are 16.16 fixed point, so one pixel is 65536 units and px(100) is 6553600. The
// product must fit a signed 32-bit value, which holds from -32768 to 32767 pixels.
constexpr std::int32_t px(std::int32_t pixels) noexcept {
  return pixels * 65'536;
}

struct FitCall {
  std::uint32_t selector = 0;
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::uint32_t mask = 0;
};

struct ObjectCue {
  std::size_t index = 0;
  std::uint64_t appearance = 0;
  engine::CueRequest cue{};
};

class FakeEffects final : public WorldObjectEffects {
 public:
  using BlockedFn = std::function<bool(const FitCall&)>;

  // Tests replace this to shape the world. It must stay callable, since an empty std::function
  // throws when the query invokes it.
  BlockedFn blocked = [](const FitCall&) { return false; };
  std::optional<std::string> fit_failure{};
  std::optional<std::string> blast_failure{};

  std::vector<FitCall> fits{};
  std::vector<TaskSource> sources{};
  int flushes = 0;
  std::vector<ObjectCue> object_cues{};
  std::vector<std::pair<std::uint32_t, std::uint32_t>> team_cues{};
  std::vector<std::pair<std::size_t, FireBlast>> blasts{};
  std::vector<std::pair<std::size_t, FlameSpawn>> flames{};
  int fire_closes = 0;
  std::vector<std::pair<std::size_t, std::uint64_t>> retired{};

  std::expected<bool, base::TextError> footprint_blocked(std::uint32_t selector, std::int32_t x,
                                                         std::int32_t y, std::uint32_t mask) override {
    const FitCall call{selector, x, y, mask};
    // Recorded before the failure check, so a query that fails still appears in `fits` and
    // `blocked` is not consulted for it.
    fits.push_back(call);
    if (fit_failure) return std::unexpected(base::TextError(*fit_failure));
    return blocked(call);
  }
  std::expected<void, base::TextError> register_task_source(const TaskSource& source) override {
    sources.push_back(source);
    return {};
  }
  std::expected<void, base::TextError> flush_actor_requests() override {
    ++flushes;
    return {};
  }
  std::expected<void, base::TextError> push_object_cue(std::size_t index, std::uint64_t appearance,
                                                       const engine::CueRequest& cue) override {
    object_cues.push_back(ObjectCue{index, appearance, cue});
    return {};
  }
  std::expected<void, base::TextError> push_team_cue(std::uint32_t team, std::uint32_t sound) override {
    team_cues.emplace_back(team, sound);
    return {};
  }
  std::expected<void, base::TextError> apply_blast(std::size_t index, const FireBlast& blast) override {
    // The failure comes first here, unlike in the fit query: a refused blast leaves no entry, so
    // `blasts` holds just the accepted ones.
    if (blast_failure) return std::unexpected(base::TextError(*blast_failure));
    blasts.emplace_back(index, blast);
    return {};
  }
  std::expected<void, base::TextError> construct_flame(std::size_t index, const FlameSpawn& flame) override {
    flames.emplace_back(index, flame);
    return {};
  }
  std::expected<void, base::TextError> order_fire_children() override {
    ++fire_closes;
    return {};
  }
  std::expected<void, base::TextError> retire_task(std::size_t index, std::uint64_t appearance) override {
    retired.emplace_back(index, appearance);
    return {};
  }

  // Keeps arrival order and repeats, so a test can compare the whole sequence at once; team cues
  // are not part of it.
  std::vector<std::uint32_t> cue_sounds() const {
    std::vector<std::uint32_t> sounds;
    for (const ObjectCue& c : object_cues) sounds.push_back(c.cue.sound);
    return sounds;
  }
};

// Terrain whose ground starts at a row given per column: a footprint whose row reaches the ground
// is blocked when the mask asks for the terrain (bit 18).
inline FakeEffects::BlockedFn ground_from(std::function<std::int32_t(std::int32_t column)> ground_row) {
  return [ground_row = std::move(ground_row)](const FitCall& call) {
    if (((call.mask >> 18) & 1u) == 0) return false;
    // The shift drops the fraction, so a y anywhere inside row 399 counts as row 399. With ground
    // at 400, px(399) is free and px(400) is blocked, which is why objects on such terrain come to
    // rest one row above the ground row.
    return (call.y >> 16) >= ground_row(call.x >> 16);
  };
}

}  // namespace zk::world_objects::testing
