// The per-shot choices of a weapon, their readout, and the disarm with its detached request.
#include "zk/controls/shot_choices.h"

#include <gtest/gtest.h>

#include "control_test_support.h"
#include "zk/engine/actor_modes.h"
#include "zk/engine/request_journal.h"

namespace zk::controls::test::shot_choices_test {
namespace {

// These are weapon codes, not list positions. Armed records, team_weapon and the readouts carry
// the code, while f.weapons, selected_weapon and the ammo counts checked here go by the row that
// ControlFixture::row gives for it.
constexpr std::uint32_t kBazooka = 1;
constexpr std::uint32_t kGrenade = 5;
constexpr std::uint32_t kClusterBomb = 6;
constexpr std::uint32_t kSheep = 19;
constexpr std::uint32_t kMadCow = 41;
constexpr std::uint32_t kClonedSheep = 43;

TEST(ShotChoices, AFuseForBodiesThatDoNotGoOffOnContact) {
  ControlFixture f;
  // A Bazooka-like weapon that detonates on contact and has no children takes no fuse.
  EXPECT_FALSE(weapon_takes_fuse(f.weapons, f.catalogue, ControlFixture::row(kBazooka)));
  // A Grenade-like weapon whose flight has no contact detonation does.
  f.weapons[ControlFixture::row(kGrenade)].ballistic.impact_mask = 0;
  EXPECT_TRUE(weapon_takes_fuse(f.weapons, f.catalogue, ControlFixture::row(kGrenade)));
  // It still collides with the ground and bodies (the scheme's default categories): it takes a fuse.
  f.weapons[ControlFixture::row(kGrenade)].ballistic.collision_mask = 0xE44E00u;
  EXPECT_TRUE(weapon_takes_fuse(f.weapons, f.catalogue, ControlFixture::row(kGrenade)));
  // A cluster weapon whose children have no contact detonation does too.
  weapons::ConfiguredWeapon& cluster = f.weapons[ControlFixture::row(kClusterBomb)];
  // Only the children's record is changed; the parent's own impact mask stays as the fixture set
  // it.
  cluster.children.present_tag = 0;
  cluster.children.ballistic.impact_mask = 0;
  EXPECT_TRUE(weapon_takes_fuse(f.weapons, f.catalogue, ControlFixture::row(kClusterBomb)));
  // A firearm is not of the projectile parameter.
  f.weapons[8].ballistic.impact_mask = 0;
  // The bare 8 is a row in f.weapons, not a code. Its impact mask was cleared just as the
  // Grenade's was, so the refusal shows that the mask alone does not decide and the weapon's kind
  // counts too.
  EXPECT_FALSE(weapon_takes_fuse(f.weapons, f.catalogue, 8));
}

TEST(ShotChoices, AHerdForTheHerdingAnimalsOnly) {
  ControlFixture f;
  EXPECT_TRUE(weapon_takes_herd_count(f.weapons, f.catalogue, ControlFixture::row(kMadCow)));
  EXPECT_TRUE(weapon_takes_herd_count(f.weapons, f.catalogue, ControlFixture::row(kClonedSheep)));
  EXPECT_FALSE(weapon_takes_herd_count(f.weapons, f.catalogue, ControlFixture::row(kSheep)));
}

TEST(ShotChoices, ABounceForContactBodiesThatDoNotBounceOnTheirOwn) {
  ControlFixture f;
  weapons::ConfiguredWeapon& grenade = f.weapons[ControlFixture::row(kGrenade)];
  EXPECT_FALSE(weapon_takes_bounce(f.weapons, f.catalogue, ControlFixture::row(kGrenade)));
  // The same row was refused just above with the fixture's values, so these two fields together
  // turn the answer.
  grenade.ballistic.bounce = 0;
  grenade.body_mode = 3;
  EXPECT_TRUE(weapon_takes_bounce(f.weapons, f.catalogue, ControlFixture::row(kGrenade)));
  weapons::ConfiguredWeapon& cluster = f.weapons[ControlFixture::row(kClusterBomb)];
  cluster.children.present_tag = 0;
  cluster.children.body_mode = 3;
  EXPECT_TRUE(weapon_takes_bounce(f.weapons, f.catalogue, ControlFixture::row(kClusterBomb)));
}

TEST(ControlReadoutTest, NoneWithoutAnArmedWeaponAndBounce2WhenItTakesNone) {
  ControlFixture f;
  // Slot 0 is in range but has nothing armed yet; the 48 in the next check is a slot index beyond
  // the table.
  EXPECT_EQ(control_readout(f.engine->inventory, f.weapons, f.tables, 0), std::nullopt);
  EXPECT_EQ(control_readout(f.engine->inventory, f.weapons, f.tables, 48), std::nullopt);
  f.armed[0].code = kMadCow;
  f.armed[0].herd_count = 3;
  f.armed[0].stock = 7;
  f.controls().shooting.fuse = 2;
  f.controls().shooting.bounce = 1;
  const auto r = control_readout(f.engine->inventory, f.weapons, f.tables, 0);
  ASSERT_TRUE(r.has_value());
  // In order: fuse flag 0, stored fuse 2 shown as 3, herd flag 1, herd count 3, armed code, the
  // armed record's stock 7, and the bounce. The bounce reads 2 although shooting.bounce holds 1,
  // because this weapon takes none.
  EXPECT_EQ(*r, (ControlReadout{0, 3, 1, 3, kMadCow, 7, 2}));
  EXPECT_EQ(readout_caption(r).kind, 0u);
  EXPECT_EQ(readout_caption(std::nullopt).kind, 2u);
  // An armed code no row carries gives none.
  f.weapons.pop_back();
  // The list has just lost its last row, so world.weapons is assigned again to agree with it in
  // length.
  f.world.weapons = f.weapons;
  f.armed[0].code = 48;
  EXPECT_EQ(control_readout(f.engine->inventory, f.weapons, f.tables, 0), std::nullopt);
}

TEST(SelectedFuses, TheSelectedWeaponsReadoutWhetherOrNotItIsArmed) {
  ControlFixture f;
  // Built once, before anything is selected, yet the later calls see every change made to the
  // fixture. It reads the inventory, weapons and tables at each call, so these must outlive it.
  const SelectedWeaponFuses fuses(f.engine->inventory, f.weapons, f.tables);
  const std::span<const configuration::ConfigTeam> teams = f.engine->configuration.teams;
  // Nothing selected, a slot beyond the table and a selection outside the list give none.
  EXPECT_EQ(fuses.selected_fuse_settings(teams, 0), std::nullopt);
  EXPECT_EQ(fuses.selected_fuse_settings(teams, 48), std::nullopt);
  // With the selection marked present, the empty answer below comes from the row, since size() is
  // one past the last, and not from a missing selection.
  f.controls().selection_present = 1;
  f.controls().selected_weapon = static_cast<std::uint32_t>(f.weapons.size());
  EXPECT_EQ(fuses.selected_fuse_settings(teams, 0), std::nullopt);

  // A Grenade selected and not armed, on its third second, with the team's stock of 4.
  f.weapons[ControlFixture::row(kGrenade)].ballistic.impact_mask = 0;
  f.controls().selected_weapon = ControlFixture::row(kGrenade);
  f.controls().shooting.fuse = 2;
  f.stock(kGrenade, 4);
  const auto grenade = selected_weapon_readout(f.engine->inventory, f.weapons, f.tables, 0);
  ASSERT_TRUE(grenade.has_value());
  // The stored fuse 2 reads as 3 again, now with the fuse flag set. The stock of 4 is the team's
  // ammo count, where control_readout above gave the armed record's own 7.
  EXPECT_EQ(*grenade, (ControlReadout{1, 3, 0, 1, kGrenade, 4, 2}));
  // The settings are the readout's words with the fuse flag first, as the control step stores them.
  const auto settings = fuses.selected_fuse_settings(teams, 0);
  ASSERT_TRUE(settings.has_value());
  EXPECT_EQ(settings->words, (std::array<std::uint32_t, 7>{1, 3, 0, 1, kGrenade, 4, 2}));

  // A Bazooka takes no fuse and still has settings; the herd count is the armed record's.
  f.controls().selected_weapon = ControlFixture::row(kBazooka);
  f.armed[0].herd_count = 3;
  const auto bazooka = fuses.selected_fuse_settings(teams, 0);
  ASSERT_TRUE(bazooka.has_value());
  // The second word still reads 3 because shooting.fuse was left at 2; only the leading flag tells
  // that the weapon takes no fuse.
  EXPECT_EQ(bazooka->words, (std::array<std::uint32_t, 7>{0, 3, 0, 3, kBazooka, 0, 2}));
  // Without armed records the herd count is the record's starting one.
  ControlTables unarmed = f.tables;
  unarmed.armed = nullptr;
  // f.armed[0] still holds a herd count of 3, so the 1 cannot have come from it.
  EXPECT_EQ(selected_weapon_readout(f.engine->inventory, f.weapons, unarmed, 0)->herd_count, 1u);
}

// Gives team 0 a current weapon and the inventory row behind it, so that a pending shot has a
// stock to be charged to; the tests read that stock back at the same row.
struct DisarmFixture : ControlFixture {
  DisarmFixture() {
    engine->inventory.team_weapon[0] = kGrenade;
    engine->inventory.weapons[kGrenade] = engine::InventoryWeapon{1, ControlFixture::row(kGrenade)};
  }
  std::expected<void, base::TextError> disarm(bool& changed) {
    return disarm_and_detach(journal, changed, actors, engine->inventory, armed, 0);
  }
};

TEST(Disarm, NothingArmedAndNothingPendingChangesNothing) {
  DisarmFixture f;
  bool changed = false;
  const std::size_t entries = f.journal.index.size();
  ASSERT_TRUE(f.disarm(changed).has_value());
  EXPECT_FALSE(changed);
  EXPECT_EQ(f.journal.index.size(), entries);
}

TEST(Disarm, ChargesThePendingShotByTheOneRuleAndLeavesItsRequest) {
  struct Case {
    std::int32_t count;
    std::int32_t after;
  };
  // A finite count drops by one. Zero must stay zero, since one less would be -1, which means
  // unlimited, and -1 itself is not charged.
  for (const Case c : {Case{3, 2}, Case{0, 0}, Case{-1, -1}}) {
    DisarmFixture f;
    f.stock(kGrenade, c.count);
    f.armed[0].code = kGrenade;
    // This word, the phase and the remaining count start nonzero so that the zeros expected
    // afterwards prove they were cleared.
    f.armed[0].value_word = 9;
    f.controls().shooting.ammo_pending = 1;
    f.controls().shooting.phase = 2;
    f.controls().shooting.remaining = 4;
    bool changed = false;
    ASSERT_TRUE(f.disarm(changed).has_value());
    EXPECT_TRUE(changed);
    EXPECT_EQ(f.engine->inventory.ammo[ControlFixture::row(kGrenade)][0], c.after) << c.count;
    EXPECT_EQ(f.controls().shooting.ammo_pending, 0);
    EXPECT_EQ(f.controls().shooting.phase, 0);
    EXPECT_EQ(f.controls().shooting.remaining, 0);
    EXPECT_EQ(f.armed[0].code, 0u);
    EXPECT_EQ(f.armed[0].value_word, 0u);
    ASSERT_FALSE(f.journal.index.empty());
    // The request still names the Grenade although the armed record is already zeroed.
    EXPECT_EQ(f.journal.index.back(), (engine::JournalIndexEntry{0, kDisarmRequestKind, {1, 1, kGrenade}}));
  }
}

TEST(DrawPair, ApproachesItsTargetByAFractionOfTheDistanceAndSnaps) {
  EXPECT_EQ(approach_draw_word(0, 65536), 3276);
  // The distance left is 62260, and 62260 x 3276 >> 16 = 3112, so the word moves to 6388.
  EXPECT_EQ(approach_draw_word(3276, 65536), 3276 + ((65536 - 3276) * 3276 >> 16));
  // The fraction of 600 would be only 29, so the smallest step of 524 applies. It takes over once
  // the distance is 10482 or less.
  EXPECT_EQ(approach_draw_word(65536 - 600, 65536), 65536 - 76);  // at least 524
  EXPECT_EQ(approach_draw_word(65536 - 524, 65536), 65536);       // within 525: snaps
  // The smallest step works downwards as well: 1000 - 524 = 476.
  EXPECT_EQ(approach_draw_word(1000, 0), 476);
  std::int32_t shown = 0;
  int steps = 0;
  // With at least 524 a step, 65536 is covered in about 126 steps, so the limit of 200 only stops
  // a loop that would never arrive.
  while (shown != 65536 && steps < 200) {
    const std::int32_t next = approach_draw_word(shown, 65536);
    // The last step is left out of the check because snapping may cover less than 524.
    if (next != 65536) {
      EXPECT_GE(next - shown, 524);
    }
    shown = next;
    ++steps;
  }
  EXPECT_EQ(shown, 65536);
}

struct DrawFixture : ControlFixture {
  // One bit per slot, filled in by step_control_draws; slot 0 is bit 0, hence the 1u in the tests.
  std::uint64_t mask = 0;
  DrawFixture() {
    engine->inventory.slot_words[0].controlled = 1;
    // Word 4 is the counter, set to 250 where the trigger fires, and word 2 is the shown zero that
    // a firing raises to 65536.
    controls().actor_draw = {0, 100, 0, 100, 250, 0, 0, 0};
  }
  std::expected<void, base::TextError> step(bool enable = true, bool short_request = false) {
    return step_control_draws(engine->inventory, engine->actors, engine->turn, journal, weapons, tables,
                              enable, short_request, mask);
  }
  [[nodiscard]] std::size_t idle_requests() const {
    std::size_t n = 0;
    for (const engine::JournalIndexEntry& e : journal.index) n += e.kind == kIdleRequestKind ? 1 : 0;
    return n;
  }
};

TEST(ControlDraws, ARestedTumbetWithAShownZeroRaisesItsIdleRequest) {
  DrawFixture f;
  ASSERT_TRUE(f.step(true, true).has_value());
  EXPECT_EQ(f.controls().actor_draw[2], 65536u);
  EXPECT_EQ(f.controls().actor_draw[3], 65536u);
  ASSERT_EQ(f.idle_requests(), 1u);
  EXPECT_EQ(f.journal.index.back(), (engine::JournalIndexEntry{0, kIdleRequestKind, {8, 8, 1}}));
  EXPECT_EQ(f.mask, 1u);  // nothing armed
}

TEST(ControlDraws, ACounterOf249OrARetreatRaisesNoRequest) {
  DrawFixture f;
  // One short of 250, so nothing fires: no request, no mask bit, and the shown word stays at zero.
  f.controls().actor_draw[4] = 249;
  ASSERT_TRUE(f.step().has_value());
  EXPECT_EQ(f.idle_requests(), 0u);
  EXPECT_EQ(f.mask, 0u);
  EXPECT_EQ(f.controls().actor_draw[2], 0u);

  DrawFixture g;
  // The counter keeps the fixture's 250. The retreat holds back the idle request alone; the draw
  // word and the mask bit still change.
  g.engine->turn.phase = sim::TurnPhase::Retreat;
  ASSERT_TRUE(g.step().has_value());
  EXPECT_EQ(g.idle_requests(), 0u);
  EXPECT_EQ(g.controls().actor_draw[2], 65536u);  // the trigger still fires
  EXPECT_EQ(g.mask, 1u);
}

TEST(ControlDraws, AWeaponWithAChoiceOrWithoutARowKeepsTheMaskBitClear) {
  DrawFixture f;
  f.weapons[ControlFixture::row(kGrenade)].ballistic.impact_mask = 0;  // takes a fuse
  f.world.weapons = f.weapons;
  f.armed[0].code = kGrenade;
  ASSERT_TRUE(f.step().has_value());
  EXPECT_EQ(f.mask, 0u);
  // The request proves that the trigger fired, so the clear mask bit above is due to the fuse
  // choice and not to the counter.
  EXPECT_EQ(f.idle_requests(), 1u);

  DrawFixture g;
  g.weapons.pop_back();
  g.armed[0].code = 48;  // no row carries it
  ASSERT_TRUE(g.step().has_value());
  EXPECT_EQ(g.mask, 0u);

  DrawFixture h;
  h.armed[0].code = kBazooka;  // takes neither
  ASSERT_TRUE(h.step().has_value());
  EXPECT_EQ(h.mask, 1u);
}

}  // namespace
}  // namespace zk::controls::test::shot_choices_test
