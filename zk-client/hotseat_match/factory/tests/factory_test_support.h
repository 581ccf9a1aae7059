// What the factory's tests give the tick services in place of game data: footprints cut by hand and
// a sprite table that knows every sprite, and a turn cycle that settles nothing.
#pragma once

#include <cstdint>
#include <expected>
#include <span>

#include "zk/engine/turn_settlement.h"
#include "zk/masks/footprints.h"
#include "zk/match_testkit/prepared_match_builder.h"
#include "zk/sim/movement_resources.h"

namespace zk::factory::test {

// A solid box of width x height whose hotspot is the middle of its bottom row.
inline masks::OwnedFootprint solid_footprint(std::uint16_t width, std::uint16_t height) {
  auto footprint = masks::new_mask_plane(width, height);
  // The check stands before the first use of footprint because reading through an expected that
  // holds an error is undefined behaviour.
  ZK_CHECK(footprint.has_value(), "test footprint");
  // The counters are signed 32-bit while the sizes are unsigned 16-bit, so the comparisons cannot
  // wrap. A width or height of 0 would set no pixel at all.
  for (std::int32_t y = 0; y < height; ++y) {
    for (std::int32_t x = 0; x < width; ++x) footprint->set_pixel(x, y);
  }
  // The offsets run from the hotspot to the top left pixel. A 7 x 5 box gets -3 and -4, so it
  // covers 3 columns on either side of the hotspot. With an even width the middle falls right of
  // centre: 16 gives -8, which is 8 columns to the left and 7 to the right.
  footprint->offset_x = -(width / 2);
  // The 1 taken off the height puts the bottom row on the hotspot's own row; with -height the box
  // would end one row above it.
  footprint->offset_y = -(height - 1);
  return *footprint;
}

// The tumbet footprint the test kit places tumbets with, and a small projectile footprint.
inline masks::MatchFootprints tumbet_footprints() {
  masks::MatchFootprints footprints;
  // Taking the size from the kit's constants keeps both sides in step: the exit tests search for
  // the ground with the kit's tumbet_blocked_at and expect the tumbet to settle on exactly that
  // row.
  footprints.tumbet = solid_footprint(match_testkit::kTumbetFootWidth, match_testkit::kTumbetFootHeight);
  footprints.projectile = solid_footprint(7, 5);
  return footprints;
}

// The same with the world-object pair.
inline masks::MatchFootprints world_footprints() {
  masks::MatchFootprints footprints = tumbet_footprints();
  // tumbet_footprints() leaves this pair unset, so a test whose steps need world objects has to
  // start from here. Around their hotspots the boxes span columns -8 to 7 and rows -15 to 0, then
  // columns -7 to 6 and rows -19 to 0.
  footprints.world_objects =
      std::array<masks::OwnedFootprint, 2>{solid_footprint(16, 16), solid_footprint(14, 20)};
  return footprints;
}

// Every sprite exists, with a cycle of 8 frames.
class FixedSprites final : public sim::MatchSpriteTable {
 public:
  // The requested list is ignored, so a lookup works whether or not its sprite was loaded first.
  std::expected<void, base::TextError> load_profile_sprites(std::span<const std::uint32_t>) override {
    return {};
  }
  std::expected<sim::ProviderEntry, base::TextError> lookup_match_sprite(std::uint32_t sprite,
                                                                         std::int32_t phase) override {
    // Phase and sprite come back as they were asked for, which lets a test recognise the sprite it
    // requested. The phase is not wrapped to the cycle: 9 is returned as 9, not as 1.
    return sim::ProviderEntry{phase, sprite, 0x1000, 1, 8};
  }
};

// A turn cycle whose every step succeeds and changes nothing.
class QuietSettlement final : public engine::TurnSettlementServices {
 public:
  std::expected<void, engine::MovementSessionError> advance_team_bars(engine::SlotTable&,
                                                                      sim::ActorTableTrailer&,
                                                                      engine::TickWorld&) override {
    // For an expected without a value type, empty braces mean success; a failure would have to be
    // returned as std::unexpected.
    return {};
  }
  std::expected<void, engine::MovementSessionError> drop_timed_objects(engine::SlotTable&,
                                                                       sim::ActorTableTrailer&,
                                                                       engine::TickWorld&) override {
    return {};
  }
  std::optional<engine::WeaponRetreatProfile> weapon_retreat_profile(const engine::TickWorld&,
                                                                     std::uint8_t) override {
    // An empty optional is an ordinary answer here, not an error: there is no profile, whatever
    // the arguments.
    return std::nullopt;
  }
  std::uint8_t current_weapon_id(const engine::TickWorld&, std::uint64_t) override { return 0; }
  // This query, the two after it and hud_request_pending answer no in every state, so a caller
  // that waits for them to clear is never held up, even while objects in the tick world still
  // move.
  bool world_objects_unsettled(const engine::TickWorld&) override { return false; }
  bool world_objects_active(const engine::TickWorld&) override { return false; }
  bool tasks_active(const engine::TickWorld&) override { return false; }
  std::expected<void, engine::MovementSessionError> record_statistics_receipts(engine::TickWorld&) override {
    return {};
  }
  bool hud_request_pending(const engine::TickWorld&) override { return false; }
  std::expected<bool, engine::MovementSessionError> between_turn_displays(
      engine::TurnSettlementState&, engine::SlotTable&, sim::ActorTableTrailer&, engine::TickWorld&,
      const engine::SettlementTickFlags&) override {
    // This false is a successful answer. Testing the returned expected itself yields true, so a
    // caller has to check for an error first and then read the bool inside.
    return false;
  }
  std::expected<void, engine::MovementSessionError> release_current_utility(engine::SlotTable&,
                                                                            engine::TickWorld&,
                                                                            std::uint64_t) override {
    return {};
  }
  std::expected<bool, engine::MovementSessionError> statistics_turn_notice(engine::TurnSettlementState&,
                                                                           engine::SlotTable&,
                                                                           sim::ActorTableTrailer&,
                                                                           engine::TickWorld&) override {
    return false;
  }
  std::expected<bool, engine::MovementSessionError> advance_sudden_death(
      engine::TurnSettlementState&, engine::SlotTable&, sim::ActorTableTrailer&, engine::TickWorld&,
      const engine::SettlementTickFlags&) override {
    return false;
  }
  std::expected<bool, engine::MovementSessionError> drop_turn_end_crates(engine::TurnSettlementState&,
                                                                         engine::SlotTable&,
                                                                         sim::ActorTableTrailer&,
                                                                         engine::TickWorld&) override {
    return false;
  }
  std::expected<void, engine::MovementSessionError> turn_outcome(engine::TurnSettlementState&,
                                                                 engine::SlotTable&, sim::ActorTableTrailer&,
                                                                 engine::TickWorld&,
                                                                 const engine::TurnOwnerFollowUp&,
                                                                 engine::TurnResult&) override {
    // The TurnResult passed by reference is left unwritten, so the caller keeps whatever it held
    // before the call.
    return {};
  }
  std::expected<engine::TurnResult, engine::MovementSessionError> start_turn(
      engine::TurnSettlementState& state, engine::SlotTable&, sim::ActorTableTrailer&, engine::TickWorld&,
      std::uint8_t, std::uint8_t, const engine::TickMovementContext&) override {
    // The one step here that reads an argument: it hands back the result already in the state, so
    // no new owner or timer is set up and the state itself stays as it was.
    return state.result;
  }
  std::expected<bool, engine::MovementSessionError> retire_inventory_actor(engine::SlotTable&,
                                                                           engine::TickWorld&, std::uint64_t,
                                                                           std::uint32_t) override {
    return false;
  }
  void mark_controlled_tumbet(engine::SlotTable&, bool, std::uint64_t, bool) override {}
};

}  // namespace zk::factory::test
