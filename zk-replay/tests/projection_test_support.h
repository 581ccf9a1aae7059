// What the projection's tests share: engines started from the prepared-match test kit the way a match
// starts, a scripted match driven through the match assembly's tick services, and small readers of a
// projected record.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "zk/base/bytes.h"
#include "zk/engine/command_dispatch.h"
#include "zk/engine/match_command.h"
#include "zk/engine/match_engine.h"
#include "zk/engine/tick.h"
#include "zk/factory/match_start.h"
#include "zk/factory/tick_services.h"
#include "zk/factory/turn_services.h"
#include "zk/masks/footprints.h"
#include "zk/match_testkit/prepared_match_builder.h"
#include "zk/replay/state_projection.h"
#include "zk/tick_testkit/tick_doubles.h"

namespace zk::replay::test {

static_assert(tick_testkit::kTumbetFootprintWidth == match_testkit::kTumbetFootWidth &&
                  tick_testkit::kTumbetFootprintHeight == match_testkit::kTumbetFootHeight,
              "the tick services' tumbet footprint is the one tumbets are placed with");

// The engine of the recipe's match as a match starts it, with the initial control block.
inline std::unique_ptr<engine::MatchEngine> engine_of(const match_testkit::PreparedMatchRecipe& recipe) {
  auto prepared = match_testkit::build_prepared_match(recipe);
  if (!prepared) {
    ADD_FAILURE() << prepared.error();
    return nullptr;
  }
  return factory::start_match_engine(std::move(*prepared));
}

inline std::unique_ptr<engine::MatchEngine> even_engine(std::size_t teams, std::size_t members) {
  return engine_of(match_testkit::even_recipe(teams, members));
}

// The named trace entry of a path, or none.
inline const SnapshotFieldTrace* find_field(const SnapshotWriter& w, std::string_view path) {
  for (const SnapshotFieldTrace& t : w.trace) {
    if (t.path == path) return &t;
  }
  return nullptr;
}

inline std::vector<std::uint8_t> field_bytes(const SnapshotWriter& w, std::string_view path) {
  const SnapshotFieldTrace* t = find_field(w, path);
  if (t == nullptr) return {};
  return {w.buffer.begin() + static_cast<std::ptrdiff_t>(t->offset),
          w.buffer.begin() + static_cast<std::ptrdiff_t>(t->offset + t->length)};
}

inline std::uint32_t field_u32(const SnapshotWriter& w, std::string_view path) {
  const std::vector<std::uint8_t> b = field_bytes(w, path);
  EXPECT_EQ(b.size(), 4u) << path;
  return b.size() == 4 ? base::read_u32_le(b, 0) : 0;
}

inline SnapshotWriter named(const engine::MatchEngine& engine) {
  auto w = project_engine_state(engine, nullptr);
  EXPECT_TRUE(w.has_value()) << (w ? "" : w.error());
  return w ? std::move(*w) : SnapshotWriter{};
}

inline Sha256Digest compact_digest(const engine::MatchEngine& engine) {
  ReplayCache cache;
  auto d = engine_state_digest(engine, cache);
  EXPECT_TRUE(d.has_value()) << (d ? "" : d.error());
  return d.value_or(Sha256Digest{});
}

// A match driven tick by tick through the match assembly's services, with scripted movement input
// for the turn's tumbet.
class ScriptedMatch {
 public:
  explicit ScriptedMatch(std::unique_ptr<engine::MatchEngine> engine)
      : engine_(std::move(engine)),
        descriptors_(factory::configured_weapon_descriptors(engine_->configuration)),
        turns_(parts()),
        services_(footprints(), sprites_, turns_) {}

  [[nodiscard]] engine::MatchEngine& engine() noexcept { return *engine_; }

  // One tick; the input code (when given) goes to the turn's tumbet. False with a test failure when
  // the tick fails.
  bool tick(std::optional<std::uint32_t> input) {
    std::vector<engine::MatchCommand> commands;
    const sim::TurnRecord& turn = engine_->turn;
    if (input && turn.owner_present != 0 && turn.owner_team != 0 && turn.owner_member != 0) {
      const std::uint64_t slot = std::uint64_t{turn.owner_team - 1u} * 8 + (turn.owner_member - 1u);
      engine::MatchCommand c =
          engine::MatchCommand::make(static_cast<std::uint8_t>(engine::CommandTag::Control), slot);
      for (std::size_t i = 0; i < 4; ++i) c.bytes[4 + i] = static_cast<std::uint8_t>(*input >> (8 * i));
      commands.push_back(c);
    }
    auto output = engine::advance_match_tick(*engine_, commands, carry_, services_);
    if (!output) {
      ADD_FAILURE() << "tick failed: " << output.error().message();
      return false;
    }
    carry_ = output->marks.carry;
    return true;
  }

 private:
  const masks::MatchFootprints& footprints() {
    footprints_ = tick_testkit::tumbet_footprints();
    return footprints_;
  }
  factory::TurnServiceParts parts() {
    factory::TurnServiceParts p;
    p.sprites = &sprites_;
    p.weapons.descriptors = descriptors_;
    return p;
  }

  std::unique_ptr<engine::MatchEngine> engine_;
  tick_testkit::EverySprite sprites_;
  masks::MatchFootprints footprints_;
  std::vector<engine::InventoryWeaponDescriptor> descriptors_;
  factory::EngineTurnSettlement turns_;
  factory::EngineTickServices services_;
  std::uint8_t carry_ = 0;
};

// The movement input of the script at a tick: walks, a jump and a backflip in every turn.
inline std::optional<std::uint32_t> scripted_input(int tick) {
  const int t = tick % 2300;
  if (t >= 100 && t < 140) return 1024;  // walk right
  if (t == 160) return 1029;             // jump
  if (t >= 300 && t < 330) return 1023;  // walk left
  if (t == 400) return 1030;             // backflip
  return std::nullopt;
}

}  // namespace zk::replay::test
