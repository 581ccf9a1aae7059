// The target cursor's world that the tick services lend a running match: the Teleport's search asks
// the holder constraints over the engine's own records, the slot's targeting state comes from the
// engine's selection and the armed weapon's girder variant, and points far outside the world resolve
// to refusals or points without harm.
#include "zk/factory/target_cursor_world.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>

#include "factory_test_support.h"
#include "zk/controls/control_application.h"
#include "zk/engine/holder_profiles.h"
#include "zk/engine/match_engine.h"
#include "zk/engine/target_cursor.h"
#include "zk/factory/tick_services.h"
#include "zk/masks/footprints.h"
#include "zk/match_testkit/prepared_match_builder.h"

namespace zk::factory::target_cursor_world_test {
namespace {

constexpr std::uint8_t kTeleport = 32;
constexpr std::uint8_t kGirder = 27;
constexpr std::uint8_t kBazooka = 1;
constexpr std::int32_t kPixel = 1 << 16;

struct CursorMatch {
  masks::MatchFootprints footprints = test::tumbet_footprints();
  test::FixedSprites sprites;
  test::QuietSettlement turns;
  std::unique_ptr<engine::MatchEngine> engine;
  std::unique_ptr<EngineTickServices> services;
  engine::CursorGirderImages girders{};
  std::unique_ptr<MatchTargetCursorWorld> cursor;

  CursorMatch() {
    match_testkit::PreparedMatchRecipe recipe = match_testkit::even_recipe(2, 2);
    recipe.starting_inventory[kTeleport] = 1;
    recipe.starting_inventory[kGirder] = 1;
    recipe.starting_inventory[kBazooka] = 1;
    auto prepared = match_testkit::build_prepared_match(recipe);
    EXPECT_TRUE(prepared.has_value()) << prepared.error();
    engine = engine::build_match_engine(std::move(*prepared));
    services = std::make_unique<EngineTickServices>(footprints, sprites, turns);
    cursor = services->target_cursor_world(*engine, girders);
  }
  // Team 1's first tumbet holds the turn with `code` selected.
  void act_with(std::uint8_t code) {
    engine->turn.owner_present = 1;
    engine->turn.owner_team = 1;
    engine->turn.owner_member = 1;
    const auto& weapons = engine->configuration.weapons;
    for (std::size_t row = 0; row < weapons.size(); ++row) {
      if (weapons[row].id != code) continue;
      engine->inventory.actor_controls[0].selection_present = 1;
      engine->inventory.actor_controls[0].selected_weapon = static_cast<std::uint32_t>(row);
      return;
    }
    ADD_FAILURE() << "no weapon " << int{code};
  }
  [[nodiscard]] engine::CursorPoint resolve(std::optional<std::string>& refusal, std::int32_t x,
                                            std::int32_t y, bool teleport, bool girder) const {
    return engine::resolve_target_cursor(refusal, *engine, cursor->world(), x, y, teleport, girder);
  }
};

// A click in the open sky above the tumbet lands there, its fraction of x cleared; a click on a
// point of the ground just below the surface finds the nearest free row above it.
TEST(TargetCursorWorld, TheTeleportSearchesTheEnginesOwnHolders) {
  CursorMatch m;
  m.act_with(kTeleport);
  const sim::MovementRecord& tumbet = m.engine->actors[0].movement;
  std::optional<std::string> refusal;
  const std::int32_t x = (tumbet.x / kPixel + 60) * kPixel;
  const std::int32_t sky = (tumbet.y / kPixel - 120) * kPixel;
  EXPECT_EQ(m.resolve(refusal, x + kPixel / 2, sky, true, false), (sim::FixedPair{x, sky}));
  EXPECT_EQ(refusal, std::nullopt);

  // The first row under the surface at that column, and the row the search settles on.
  std::int32_t ground = sky;
  while (!match_testkit::tumbet_blocked_at(m.engine->terrain, x, ground)) ground += kPixel;
  const engine::CursorPoint landed = m.resolve(refusal, x, ground + 4 * kPixel, true, false);
  ASSERT_TRUE(landed.has_value()) << refusal.value_or("");
  EXPECT_EQ(landed->x, x);
  EXPECT_LT(landed->y, ground + 4 * kPixel);
  EXPECT_FALSE(match_testkit::tumbet_blocked_at(m.engine->terrain, landed->x, landed->y));

  // Without a turn there is no one to teleport.
  m.engine->turn.owner_present = 0;
  EXPECT_EQ(m.resolve(refusal, x, sky, true, false), std::nullopt);
  EXPECT_EQ(refusal, std::string(engine::kNoClickedTargetOwner));
}

// A girder bank whose images touch nothing.
class OpenGirderBank final : public engine::GirderBank {
 public:
  [[nodiscard]] std::expected<bool, base::TextError> girder_overlaps_plane(std::uint32_t,
                                                                           const sim::BitPlane&,
                                                                           sim::FixedPair) const override {
    return false;
  }
};

// Points anywhere, far outside the world included, give a point or a refusal and nothing else; a
// match without a girder bank refuses every girder target with the bank's sentence.
TEST(TargetCursorWorld, PointsOutsideTheWorldResolveWithoutHarm) {
  constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  const std::array<std::int32_t, 7> values{kMin,          kMin + 1,     -1,  10 * kPixel,
                                           1920 * kPixel, 696 * kPixel, kMax};
  const OpenGirderBank bank;
  for (const bool with_bank : {false, true}) {
    CursorMatch m;
    if (with_bank) {
      m.girders.bank = &bank;
      m.girders.sizes.fill(engine::GirderImageSize{60, 20});
    }
    for (const std::uint8_t code : {kTeleport, kGirder}) {
      m.act_with(code);
      for (const std::int32_t x : values) {
        for (const std::int32_t y : values) {
          SCOPED_TRACE(testing::Message() << with_bank << " " << int{code} << " at " << x << ", " << y);
          std::optional<std::string> refusal;
          const engine::CursorPoint point = m.resolve(refusal, x, y, code == kTeleport, code == kGirder);
          EXPECT_NE(point.has_value(), refusal.has_value());
          if (code == kGirder && !with_bank) {
            EXPECT_EQ(refusal, std::string(engine::kGirderBankUnavailable));
          }
          // A point that takes neither tool is the point itself.
          std::optional<std::string> none;
          EXPECT_EQ(m.resolve(none, x, y, false, false), (sim::FixedPair{x, y}));
          EXPECT_EQ(none, std::nullopt);
        }
      }
    }
  }
}

// The slot's targeting state: whether the engine's selection takes a world target, the selected row,
// and the armed weapon's girder variant; a negative variant and a slot beyond the table name no
// girder image.
TEST(TargetCursorWorld, TheSlotsTargetingStateFollowsTheSelectionAndTheArmedWeapon) {
  CursorMatch m;
  std::array<controls::ArmedWeapon, sim::kActorSlots> armed{};
  armed[0].girder_variant = 13;
  armed[1].girder_variant = -1;
  m.act_with(kTeleport);
  const engine::SlotTargeting teleport = match_slot_targeting(*m.engine, armed, 0);
  EXPECT_EQ(teleport.targeting, 1);
  EXPECT_EQ(m.engine->configuration.weapons[teleport.selected_weapon].id, kTeleport);
  EXPECT_EQ(teleport.girder_image, 13u);
  m.act_with(kBazooka);
  EXPECT_EQ(match_slot_targeting(*m.engine, armed, 0).targeting, 0);
  m.engine->inventory.actor_controls[0].selection_present = 0;
  EXPECT_EQ(match_slot_targeting(*m.engine, armed, 0).targeting, 0);
  EXPECT_EQ(match_slot_targeting(*m.engine, armed, 1).girder_image, engine::kGirderImages);
  EXPECT_EQ(match_slot_targeting(*m.engine, armed, sim::kActorSlots).girder_image, engine::kGirderImages);
  // A table shorter than the slots reads as no girder chosen for the missing ones.
  EXPECT_EQ(match_slot_targeting(*m.engine, std::span(armed).first(1), 1).girder_image,
            engine::kGirderImages);
}

}  // namespace
}  // namespace zk::factory::target_cursor_world_test
