// Firearms: the impact damage, the contact on an actor, the impact of a ray and the volley's step.
#include "zk/engine/firearms.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "fire_test_world.h"
#include "zk/engine/actor_modes.h"
#include "zk/engine/control_records.h"
#include "zk/sim/firearm_shots.h"
#include "zk/sim/roster.h"
#include "zk/terrain_source/terrain_source.h"
#include "zk/weapons/configured_weapon.h"

namespace zk::engine::firearms_test {
namespace {

using base::TextError;
using fire_test::FireWorld;
using fire_test::px;
using sim::MovementMode;
using sim::ProviderEntry;

constexpr std::uint64_t kShooter = 0;  // team 1, member 1: the turn's actor
constexpr std::uint64_t kTarget = 1;
constexpr std::string_view kSlotText = "movement session: invalid match actor slot";

// Stands in for the mode services. A sprite lookup either fails with the refused sprite's text or
// is recorded, so a refused sprite appears in neither vector, and the two vectors stay parallel:
// phases[i] belongs to sprites[i]. The remaining calls succeed without touching the actors, so a
// test sees just the changes made by the firearm code itself.
class PoseSprites : public ActorModeServices {
 public:
  std::vector<std::uint32_t> sprites;
  std::vector<std::int32_t> phases;
  // Empty means that no sprite is refused. MissingPoseSpriteFailsWithItsText sets it to make a
  // step fail halfway.
  std::optional<std::uint32_t> refused;
  std::expected<ProviderEntry, TextError> lookup_match_sprite(std::uint32_t sprite,
                                                              std::int32_t phase) override {
    if (refused && *refused == sprite)
      return std::unexpected(TextError("Match sprite " + std::to_string(sprite)));
    sprites.push_back(sprite);
    phases.push_back(phase);
    return ProviderEntry{phase, sprite, 0, 0, 4};
  }
  std::expected<IdlePose, TextError> actor_idle_pose(const sim::MatchActorSlot&, std::uint64_t) override {
    IdlePose pose;
    pose.items.push_back(ProviderEntry{0, 77, 0, 0, 4});
    return pose;
  }
  std::expected<void, TextError> release_terrain_binding(ModeContext&, ActorTable&, std::uint64_t) override {
    return {};
  }
  std::expected<void, TextError> detach_held_actor(ModeContext&, ActorTable&, std::uint64_t) override {
    return {};
  }
  std::expected<void, TextError> complete_attached_tool(ModeContext&, ActorTable&, std::uint64_t,
                                                        std::int32_t, std::int32_t) override {
    return {};
  }
  std::expected<std::uint32_t, TextError> admitted_strike_target(ModeContext&, std::uint64_t) override {
    return 0u;
  }
  std::expected<void, TextError> register_strike_carrier(ModeContext&, ActorTable&, std::uint64_t,
                                                         std::int32_t, std::uint32_t,
                                                         std::uint32_t) override {
    return {};
  }
};

// Records what a ray hands to mines, crates and drums, in call order, and leaves the projectile
// record untouched. The index is the object's slot in the projectile table.
class RecordingMines : public MineContactReceiver {
 public:
  struct Call {
    std::size_t index = 0;
    ActorContact contact{};
  };
  std::vector<Call> calls;
  std::expected<void, TextError> mine_contact_receiver(ProjectileRecord&, std::size_t index,
                                                       const ActorContact& contact) override {
    calls.push_back({index, contact});
    return {};
  }
};

// A baseline profile for one firearm id. One ray, no spread and no damage variation keep the shots
// independent of random draws; tests change single fields where they need more. The retreat of
// 3000 ms is deliberately below the 5 seconds that FirearmWorld gives the turn, which the handgun
// volley test relies on.
weapons::FirearmGroup profile_of(std::int32_t id) {
  weapons::FirearmGroup p;
  p.id = id;
  p.actions = 1;
  p.retreat_ms = 3000;
  p.shots = 2;
  p.repeat_delay = 40;
  p.trigger_spread = 0;
  p.rays = 1;
  p.ray_spread = 0;
  p.collision_mask = 1u << 9;  // tumbets
  p.impulse = 30;
  p.damage = 20;
  p.damage_variation = 0;
  p.effect = 0;
  p.range = 400;
  return p;
}

// A match with the firearm context wired to it. The context holds pointers to sibling members
// (modes, mines, plane, casings) and into the fire world, so an instance has to stay where it was
// built; a copy would still point into the first one. Tests that need fresh marks or a fresh turn
// build a second world instead of resetting this one.
struct FirearmWorld {
  FireWorld fire;
  PoseSprites sprite_services;
  ModeContext modes;
  RecordingMines mines;
  sim::BitPlane plane;
  sim::EffectSpriteList casings{};
  FirearmContext c;

  FirearmWorld() {
    MatchEngine& e = *fire.engine;
    modes.services = &sprite_services;
    modes.inventory = &e.inventory;
    modes.journal = &fire.journal;
    // The plane has to be filled before the contact's view takes it below; the firearm context
    // then points at this same member.
    plane = terrain_source::terrain_layout_view(e.terrain).plane;

    ActorContactContext& a = c.contact;
    a.actors = &fire.actors;
    a.journal = &fire.journal;
    a.inventory = &e.inventory;
    a.turn = &e.turn;
    a.turn_words = &e.turn_control;
    a.contact = &fire.contact_words;
    a.exit = &fire.exit;
    a.view.terrain = plane;
    a.view.footprint = fire.foot.view();
    a.sparks = &fire.blast_sparks;
    a.random = &e.trailer.random;
    // Fixed tick values that the tests count from: a contact of kind 4 stamps the 7, and the hurt
    // cue's age is measured against the 1000.
    a.tick_byte = 7;
    a.tick_counter = 1000;
    c.modes = &modes;
    c.fire = &fire.c;
    c.projectiles = &e.projectile;
    c.mines = &mines;
    c.terrain = &plane;
    c.sprites = &casings;

    // Makes kShooter the actor whose turn it is. Ending the turn on a contact, starting the
    // retreat and getting ready for another action are tested with the shooter in that role.
    e.turn.owner_present = 1;
    e.turn.owner_team = 1;
    e.turn.owner_member = 1;
    e.turn.phase = sim::TurnPhase::Active;
    e.turn.retreat_seconds = 5;
    place(kShooter, px(300), px(380), MovementMode::kToolFirstStage);
    // Flushing empties the request lists, so requests from building the match do not mix with
    // those a test counts.
    EXPECT_TRUE(flush_actor_requests_text(fire.journal, fire.actors).has_value());
  }

  MatchEngine& engine() { return *fire.engine; }
  const sim::MatchActorSlot& slot(std::uint64_t s) { return engine().actors[s]; }
  // Write access goes through edit, while slot gives a read-only view. A test that only compares
  // should use slot.
  sim::MatchActorSlot& edit(std::uint64_t s) { return engine().actors.edit(s); }
  ActorControls& controls(std::uint64_t s = kShooter) { return engine().inventory.actor_controls[s]; }
  FirearmState& state(std::uint64_t s = kShooter) { return controls(s).firearm; }
  ActorBlastWords& words(std::uint64_t s) { return fire.contact_words[s]; }

  // Puts an occupied slot at a 16.16 position, at rest. With the velocity cleared, a later push
  // can be read directly from vx. It returns void because ASSERT_TRUE needs that, and a failed
  // assertion leaves only this helper, not the calling test.
  void place(std::uint64_t s, std::int32_t x, std::int32_t y, MovementMode mode = MovementMode::kIdle) {
    ASSERT_TRUE(slot(s).occupied());
    sim::MatchActorSlot& m = edit(s);
    m.movement.mode = mode;
    m.movement.x = x;
    m.movement.y = y;
    m.movement.vx = 0;
    m.movement.vy = 0;
    // The same number as the bit set in the collision mask of profile_of (1u << 9), so the rays of
    // the test profiles can meet a placed actor.
    m.movement.category = 9;
  }
  std::int32_t health(std::uint64_t s) { return slot(s).health.record.health; }

  // The start of a volley as the control step leaves it.
  void start_volley(const weapons::FirearmGroup& p) {
    // The countdown depends on the firearm: 20 ticks for id 9 but 1 for id 12. Tests that want the
    // shot on the very next step set remaining to 0 afterwards.
    state() = FirearmState{1,
                           1,
                           static_cast<std::uint32_t>(p.shots),
                           firearm_first_countdown(p.id),
                           p.repeat_delay,
                           kFirearmFiring};
    sim::MatchActorSlot& m = edit(kShooter);
    m.movement.mode = MovementMode::kToolFirstStage;
    // Dereferences the table entry unchecked, so the profile's id must be one of 9 to 12; id 8,
    // for example, has no entry.
    m.movement.provider.current.sprite = firearm_sprites(p.id)->next_shot;
  }
  // Runs one tick for the shooter. The answer is true when the volley has ended and the actor has
  // acted, and false while it goes on, when the firearm gets ready again or when it is abandoned.
  // The default aim is the middle of a range that ends at 65536.
  std::expected<bool, TextError> step(const weapons::FirearmGroup& p, std::int32_t aim = 32768) {
    return firearm_world_step(c, kShooter, p, aim);
  }
};

// The result of a contact as a hit flag, or the failure's text.
std::string outcome(const std::expected<bool, TextError>& r) {
  // Turning failures into text lets one comparison check both success and result, and a failing
  // test prints the error itself instead of a bare false.
  if (!r) return r.error().message();
  return *r ? "hit" : "missed";
}
std::string outcome(const std::expected<void, TextError>& r) {
  return r ? "ok" : r.error().message();
}

// ---------------------------------------------------------------------------------------------
// Impact damage.

TEST(FirearmImpactDamage, FullPowerWithinSevenPixelsThenTheReductionJumpsToFour) {
  // The distance is the sum of the whole pixels on both axes, not the straight line: (3, 4) counts
  // as 7 and keeps full power, (4, 4) counts as 8. From 8 on, the reduction is that sum less 4, so
  // it jumps from 0 to 4. With a span of 32, (15, 0) gives (32 - 11) * 40 / 32 = 26 and (15, 15)
  // gives (32 - 26) * 40 / 32 = 7. The fraction in px(7) + 0xFFFF is dropped, so that still counts
  // as 7.
  struct Case {
    std::int32_t dx, dy, damage;
  };
  // Reach 16 pixels: twice its pixels is 32.
  const Case cases[] = {{0, 0, 40},     {px(7), 0, 40},     {px(3), px(4), 40}, {px(7) + 0xFFFF, 0, 40},
                        {px(8), 0, 35}, {px(4), px(4), 35}, {px(15), 0, 26},    {px(15), px(15), 7}};
  for (const Case& k : cases) {
    EXPECT_EQ(firearm_impact_damage(px(16), 40, k.dx, k.dy), k.damage) << k.dx << " " << k.dy;
  }
  // A larger reach falls off more slowly: 50 pixels give 100, 8 pixels reduce by 4 of 100.
  EXPECT_EQ(firearm_impact_damage(px(50), 50, px(8), 0), 48);
}

// Twice the reach in whole pixels is the divisor. 0x7FFF is one unit below half a pixel, and
// doubled it is 0xFFFE, which holds no whole pixel, so the division would be by zero. The function
// stops the process instead of returning an error.
TEST(FirearmImpactDamageDeathTest, ReachWithoutHalfAPixelIsABrokenInvariant) {
  EXPECT_DEATH((void)firearm_impact_damage(0x7FFF, 10, 0, 0), "reach");
}

// The fourth number is the countdown left after a shot, which decides the length of the recoil,
// and the third is the sprite shown during it. The step tests below meet these values again: 399
// and 10 for the shotgun, 411 and 2 for the handgun, 423 and 0 for the minigun.
TEST(FirearmSprites, TableByFirearm) {
  EXPECT_EQ(firearm_sprites(9), (FirearmSprites{396, 393, 399, 10, 393}));
  EXPECT_EQ(firearm_sprites(10), (FirearmSprites{408, 408, 411, 2, 408}));
  EXPECT_EQ(firearm_sprites(11), (FirearmSprites{381, 381, 384, 2, 381}));
  EXPECT_EQ(firearm_sprites(12), (FirearmSprites{420, 420, 423, 0, 420}));
  EXPECT_FALSE(firearm_sprites(8).has_value());
  EXPECT_EQ(firearm_first_countdown(9), 20);
  EXPECT_EQ(firearm_first_countdown(12), 1);
}

// ---------------------------------------------------------------------------------------------
// The contact on an actor.

TEST(ActorContact, VacantSlotFailsWithTheSlotText) {
  FirearmWorld w;
  const auto r = apply_actor_contact(w.c.contact, 47, ActorContact{});
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().message(), kSlotText);
}

// The first contact sets a mark on the actor, and while it stands further contacts do nothing: no
// health is lost and the damage total does not grow. clear_contact_marks lifts the marks, so the
// rule amounts to one contact per actor and tick.
TEST(ActorContact, SecondContactOnAMarkedActorIsIgnored) {
  FirearmWorld w;
  w.place(kTarget, px(500), px(380));
  const ActorContact hit{px(500), px(380), 0x8000, 0, kFirearmContactKind, 10};
  ASSERT_EQ(outcome(apply_actor_contact(w.c.contact, kTarget, hit)), "hit");
  const std::int32_t after_first = w.health(kTarget);
  const std::uint32_t total = w.words(kTarget).damage_total;
  EXPECT_EQ(outcome(apply_actor_contact(w.c.contact, kTarget, hit)), "missed");
  EXPECT_EQ(w.health(kTarget), after_first);
  EXPECT_EQ(w.words(kTarget).damage_total, total);
}

// Actors in these modes answer "missed" and keep their health and velocity, although the contact
// carries a push of 1.0 and a damage of 10. The mark is set nevertheless, so it cannot be read as
// proof of a hit.
TEST(ActorContact, SparedModesAreMarkedButNotHit) {
  for (MovementMode mode : {MovementMode::kToolBodyHeld, MovementMode::kDeath, MovementMode::kDrowning,
                            MovementMode::kDrowningPose}) {
    FirearmWorld w;
    w.place(kTarget, px(500), px(380), mode);
    const std::int32_t before = w.health(kTarget);
    EXPECT_EQ(outcome(apply_actor_contact(w.c.contact, kTarget, ActorContact{0, 0, 0x10000, 0, 3, 10})),
              "missed");
    EXPECT_EQ(w.words(kTarget).contact_mark, 1u);
    EXPECT_EQ(w.health(kTarget), before);
    EXPECT_EQ(w.slot(kTarget).movement.vx, 0);
  }
}

// The n-th contact costs damage / n, then halved plus one, while the total gains the undivided
// damage. Three contacts of 60 cost 31, 16 and 11 health, 58 together, and the total reads 60, 120
// and 180.
TEST(ActorContact, RepeatedContactsDivideTheDamageButCountItWhole) {
  FirearmWorld w;
  w.place(kTarget, px(500), px(380));
  w.words(kTarget).damage_halving = 1;  // not interrupted, so the damage is easy to follow
  const std::int32_t start = w.health(kTarget);
  std::int32_t lost = 0;
  for (std::int32_t n = 1; n <= 3; ++n) {
    clear_contact_marks(w.fire.contact_words);  // each contact in a tick of its own
    ASSERT_TRUE(flush_actor_requests_text(w.fire.journal, w.fire.actors).has_value());
    ASSERT_EQ(outcome(apply_actor_contact(w.c.contact, kTarget, ActorContact{0, 0, 0, 0, 2, 60})), "hit");
    lost += (60 / n) / 2 + 1;
    EXPECT_EQ(w.words(kTarget).repeat_contacts, n);
    EXPECT_EQ(w.words(kTarget).damage_total, static_cast<std::uint32_t>(60 * n));
    EXPECT_EQ(start - w.health(kTarget), lost) << n;
  }
}

// The count is raised before it is used as a divisor, so both a resulting 0 and the one
// overflowing division must be refused. The check comes before any write, the contact mark
// included. That is also why the second contact below gets as far as the division instead of being
// ignored as a repeat.
TEST(ActorContact, RepeatedContactDivisorOutsideItsDomainIsRefusedAndChangesNothing) {
  FirearmWorld w;
  w.place(kTarget, px(500), px(380));
  w.words(kTarget).repeat_contacts = -1;  // the next count would be 0
  const ActorBlastWords before = w.words(kTarget);
  const sim::MatchActorSlot slot_before = w.slot(kTarget);
  const auto r = apply_actor_contact(w.c.contact, kTarget, ActorContact{0, 0, 0x10000, 0, 7, 10});
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().message(), kRepeatedContactDivisor);
  EXPECT_EQ(w.words(kTarget), before);
  EXPECT_EQ(w.slot(kTarget), slot_before);

  w.words(kTarget).repeat_contacts = -2;  // count -1 with the smallest damage overflows
  const auto overflow = apply_actor_contact(
      w.c.contact, kTarget, ActorContact{0, 0, 0, 0, 2, std::numeric_limits<std::int32_t>::min()});
  ASSERT_FALSE(overflow.has_value());
  EXPECT_EQ(overflow.error().message(), kRepeatedContactDivisor);
}

// With halving on, 10 costs 10 / 2 + 1 = 6. Halving also keeps the mode and the firing phase as
// they were, but it reduces neither the push nor the damage total.
TEST(ActorContact, HalvedDamageOfTenCostsSixAndDoesNotInterrupt) {
  FirearmWorld w;
  w.place(kTarget, px(500), px(380), MovementMode::kToolFirstStage);
  w.words(kTarget).damage_halving = 1;
  w.controls(kTarget).firearm = FirearmState{1, 1, 3, 5, 40, kFirearmFiring};
  const std::int32_t before = w.health(kTarget);
  ASSERT_EQ(
      outcome(apply_actor_contact(w.c.contact, kTarget, ActorContact{px(490), px(380), 0x10000, 0, 3, 10})),
      "hit");
  EXPECT_EQ(before - w.health(kTarget), 6);
  EXPECT_EQ(w.slot(kTarget).movement.mode, MovementMode::kToolFirstStage);
  EXPECT_EQ(w.controls(kTarget).firearm.phase, kFirearmFiring);
  EXPECT_EQ(w.words(kTarget).damage_total, 10u);
  EXPECT_EQ(w.slot(kTarget).movement.vx, 0x10000);  // pushed by the full push at motion scale 1.0
}

// A contact with zero damage interrupts too; being hit is enough. It ends every kind of weapon use
// in the controls, even the terrain tool that was never started here, clears the pending use and
// the looping cue, and throws the actor into a fast fall. As the actor owns the turn, the turn is
// over at once with no retreat time left.
TEST(ActorContact, InterruptionEndsTheWeaponUseAndTheTurn) {
  FirearmWorld w;  // the shooter is the turn's actor
  w.controls().firearm = FirearmState{1, 2, 3, 5, 40, kFirearmRecoil};
  w.controls().shooting.ammo_pending = 1;
  w.controls().loop = 1;
  w.controls().melee.phase = 2;
  const auto r = apply_actor_contact(w.c.contact, kShooter, ActorContact{px(290), px(380), 0x20000, 0, 3, 0});
  ASSERT_EQ(outcome(r), "hit");
  EXPECT_EQ(w.slot(kShooter).movement.mode, MovementMode::kFastFall);
  EXPECT_EQ(w.controls().firearm.phase, kFirearmFinished);
  EXPECT_EQ(w.controls().firearm.remaining, 0);
  EXPECT_EQ(w.controls().firearm.repeat_remaining_ms, 0);
  EXPECT_EQ(w.controls().melee.phase, 5);
  EXPECT_EQ(w.controls().terrain_tool.phase, 5);
  EXPECT_EQ(w.controls().shooting.ammo_pending, 0);
  EXPECT_EQ(w.controls().loop, 0);
  EXPECT_EQ(w.engine().turn.phase, sim::TurnPhase::TurnOver);
  EXPECT_EQ(w.engine().turn.retreat_left_ms, 0);
}

// Kind 1 leads to sliding where kind 3 above led to a fast fall, and sets the contact factor to
// 1.0 in 16.16. The actor starts in kToolInUse, and leaving that mode keeps loop at 1, whereas the
// interruption from kToolFirstStage cleared it.
TEST(ActorContact, KindOneSlidesAndSetsTheFactorToolExitKeepsItsLoop) {
  FirearmWorld w;
  w.place(kTarget, px(500), px(380), MovementMode::kToolInUse);
  w.controls(kTarget).loop = 1;
  ASSERT_EQ(outcome(apply_actor_contact(w.c.contact, kTarget, ActorContact{0, 0, 0, 0, 1, 0})), "hit");
  EXPECT_EQ(w.slot(kTarget).movement.mode, MovementMode::kLandedSliding);
  EXPECT_EQ(w.words(kTarget).contact_factor, 65536);
  EXPECT_EQ(w.controls(kTarget).loop, 1);
}

// The cue needs more than 24 ticks since the last one: 1000 - 975 = 25 raises it, 1024 - 1000 = 24
// does not. Raising it stores the current tick, so the second contact is measured from 1000.
TEST(ActorContact, HurtCueAtMostEveryTwentyFourTicks) {
  FirearmWorld w;
  w.place(kTarget, px(500), px(380));
  w.words(kTarget).damage_halving = 1;
  w.words(kTarget).hurt_cue_tick = 1000 - 25;
  const std::uint64_t requests = w.slot(kTarget).request_count;
  ASSERT_EQ(outcome(apply_actor_contact(w.c.contact, kTarget, ActorContact{0, 0, 0, 0, 3, 0})), "hit");
  EXPECT_EQ(w.slot(kTarget).request_count, requests + 1);
  EXPECT_EQ(w.words(kTarget).hurt_cue_tick, 1000u);
  // The old request count is the index of the request just appended. Its value is one of three, so
  // the test checks the range rather than a number.
  const std::uint32_t value = w.slot(kTarget).requests[requests].b;
  EXPECT_TRUE(value >= 38 && value <= 40) << value;

  // Without clearing the mark the second contact would be ignored before it reached the cue, and
  // the unchanged request count would prove nothing.
  w.words(kTarget).contact_mark = 0;
  w.c.contact.tick_counter = 1024;  // 24 ticks later: no cue
  ASSERT_EQ(outcome(apply_actor_contact(w.c.contact, kTarget, ActorContact{0, 0, 0, 0, 4, 0})), "hit");
  EXPECT_EQ(w.slot(kTarget).request_count, requests + 1);
  EXPECT_EQ(w.words(kTarget).contact_stamp, 7);  // kind 4 stamps the tick byte
}

// ---------------------------------------------------------------------------------------------
// The impact of a ray.

sim::FirearmShotRecord impact_at(std::int32_t x, std::int32_t y, std::int32_t power) {
  // Builds the record of a finished ray without firing one. The power argument becomes the
  // record's damage; the field named power stays at 30 for every impact. The reach is 16 pixels,
  // so the falloff span is 32.
  sim::FirearmShotRecord r;
  r.shooter = kShooter;
  r.impact = {x, y};
  r.knock_back = {0x8000, 0};
  r.radius = px(16);
  r.damage = power;
  r.record_word = 0;
  r.power = 30;
  return r;
}

// Carries the falloff through to the actor. At 7 pixels the whole 20 arrives and costs 20 / 2 + 1
// = 11 health; at 8 pixels 17 arrives and costs 17 / 2 + 1 = 9.
TEST(FirearmImpact, SevenPixelsTakeFullPowerEightPixelsLoseFour) {
  struct Case {
    std::int32_t offset;
    std::int32_t damage;
  };
  for (const Case k : {Case{7, 20}, Case{8, 17}}) {  // (32 - 4) * 20 / 32 = 17
    FirearmWorld w;
    w.place(kTarget, px(600), px(300));
    w.words(kTarget).damage_halving = 1;  // the health then drops by damage / 2 + 1
    const std::int32_t before = w.health(kTarget);
    ASSERT_EQ(outcome(apply_firearm_impact(w.c, impact_at(px(600 - k.offset), px(300), 20))), "ok");
    EXPECT_EQ(w.words(kTarget).damage_total, static_cast<std::uint32_t>(k.damage)) << k.offset;
    EXPECT_EQ(before - w.health(kTarget), k.damage / 2 + 1) << k.offset;
  }
}

// An actor exactly 16 pixels away is out of reach, and one 65536th of a pixel less brings it in.
// The contact mark tells the two apart without depending on how little damage is left at that
// distance.
TEST(FirearmImpact, ReachIsStrictOnEachAxis) {
  FirearmWorld w;
  w.place(kTarget, px(600), px(300));
  w.place(2, px(700), px(300));
  ASSERT_EQ(outcome(apply_firearm_impact(w.c, impact_at(px(616), px(300), 20))), "ok");
  EXPECT_EQ(w.words(kTarget).contact_mark, 0u);  // exactly the reach away
  EXPECT_EQ(w.words(2).contact_mark, 0u);
  FirearmWorld v;
  v.place(kTarget, px(600), px(300));
  ASSERT_EQ(outcome(apply_firearm_impact(v.c, impact_at(px(616) - 1, px(300), 20))), "ok");
  EXPECT_EQ(v.words(kTarget).contact_mark, 1u);
}

// Objects are visited in table order, so the recorded indices can be compared as a list. The
// objects share one position 3 pixels from the impact, within full power, so what separates them
// is their kind, their mine part and the removed flag.
TEST(FirearmImpact, HitsMinesCratesAndDrumsButNotBareWeaponBodiesOrAnonymousObjects) {
  FirearmWorld w;
  ProjectileTable& table = w.engine().projectile;
  // Takes the next free slot and overwrites the whole record, so nothing is left from an earlier
  // use. The flag adds a mine part, which is what makes a record of kind kNone a target.
  const auto add = [&](WorldKind kind, bool mine) {
    const std::size_t index = *take_projectile_slot(table);
    ProjectileRecord r{};
    r.world.present = static_cast<std::int32_t>(kind);
    r.body.contact.present = 0;
    r.body.x = px(800);
    r.body.y = px(300);
    if (mine) r.mine.present = 1;
    table[index] = r;
    return index;
  };
  const std::size_t mine = add(WorldKind::kNone, true);
  add(WorldKind::kNone, false);  // a weapon body without a mine
  add(WorldKind::kAnonymous, false);
  const std::size_t crate = add(WorldKind::kCrate, false);
  const std::size_t drum = add(WorldKind::kOilDrum, false);
  const std::size_t removed = add(WorldKind::kCrate, false);
  // The crate keeps its slot and kind and is only flagged, so a scan that looked at the kind alone
  // would still hit it.
  table[removed].removed() = 1;
  ASSERT_EQ(outcome(apply_firearm_impact(w.c, impact_at(px(803), px(300), 20))), "ok");
  std::vector<std::size_t> hit;
  for (const auto& call : w.mines.calls) hit.push_back(call.index);
  EXPECT_EQ(hit, (std::vector<std::size_t>{mine, crate, drum}));
  // Stops the test before calls[0] is read from an empty vector.
  ASSERT_FALSE(w.mines.calls.empty());
  EXPECT_EQ(w.mines.calls[0].contact, (ActorContact{px(803), px(300), 0x8000, 0, 3, 20}));
}

TEST(FirearmImpact, RaisesItsFireAtTheImpact) {
  FirearmWorld w;
  ASSERT_FALSE(w.fire.staged.has_value());
  ASSERT_EQ(outcome(apply_firearm_impact(w.c, impact_at(px(600), px(401), 20))), "ok");
  // The fire part of an explosion on the floor stages its crater.
  EXPECT_TRUE(w.fire.staged.has_value());
}

// ---------------------------------------------------------------------------------------------
// The volley.

TEST(FirearmStep, ShotOutsideItsDomainIsRefused) {
  // Each case breaks one limit: shots must be 1 to 255, aim at most 65536, shot between 1 and
  // shots, and facing not 0.
  struct Case {
    std::uint32_t shot, shots;
    std::int32_t aim, facing;
  };
  const Case cases[] = {{1, 0, 32768, 1}, {1, 256, 32768, 1}, {1, 3, 65537, 1},
                        {0, 3, 32768, 1}, {4, 3, 32768, 1},   {1, 3, 32768, 0}};
  for (const Case& k : cases) {
    FirearmWorld w;
    const weapons::FirearmGroup p = profile_of(10);
    w.start_volley(p);
    w.state().shot = k.shot;
    w.state().shots = k.shots;
    // With no countdown left the shot is due on this step; otherwise the step would only count
    // down and never reach the check.
    w.state().remaining = 0;
    w.edit(kShooter).movement.facing = k.facing;
    const sim::MatchActorSlot before = w.slot(kShooter);
    const auto r = w.step(p, k.aim);
    ASSERT_FALSE(r.has_value()) << k.shot << " " << k.shots << " " << k.aim;
    EXPECT_EQ(r.error().message(), kFirearmShotOutsideDomain);
    EXPECT_EQ(w.slot(kShooter), before);
  }
}

// Follows two shots tick by tick. A countdown of n holds a phase for n + 1 steps, because the step
// that finds it at 0 makes the change: 1 gives two firing ticks, 2 gives three recoil ticks. After
// the last shot the phase between shots lasts a single tick, as there is nothing left to wait for.
TEST(FirearmStep, HandgunVolleyRunsThroughItsPhasesAndFinishes) {
  FirearmWorld w;
  weapons::FirearmGroup p = profile_of(10);
  w.start_volley(p);
  w.place(kTarget, px(400), px(380));
  EngineInventory& inventory = w.engine().inventory;
  // The team's chosen weapon, its inventory entry and the ammunition must agree on number 10 for
  // the use to be charged to the right row.
  inventory.team_weapon[0] = 10;
  inventory.weapons[10] = InventoryWeapon{1, 10};
  inventory.ammo[10][0] = 4;
  w.edit(kShooter).movement.provider.current.sprite = 408;
  std::vector<std::uint8_t> phases;
  bool acted = false;
  // The limit keeps a volley that never ends from hanging the test; the assertion after the loop
  // then reports it.
  for (int tick = 0; tick < 40 && !acted; ++tick) {
    const auto r = w.step(p);
    ASSERT_TRUE(r.has_value()) << tick << ": " << r.error().message();
    acted = *r;
    phases.push_back(w.state().phase);
  }
  ASSERT_TRUE(acted);
  // Firing 2 ticks, recoil 3 ticks, 2 ticks between shots (40 ms), twice; then finished.
  const std::vector<std::uint8_t> expected{1, 2, 2, 2, 3, 3, 1, 1, 2, 2, 2, 3, 4};
  EXPECT_EQ(phases, expected);
  EXPECT_EQ(w.slot(kShooter).movement.mode, MovementMode::kIdle);
  EXPECT_EQ(w.state().shot, 2u);
  EXPECT_GT(w.words(kTarget).damage_total, 0u);  // the target was hit
  // The turn's 5 seconds win over the profile's 3000 ms.
  EXPECT_EQ(w.engine().turn.retreat_ms, 5000);   // at least the configured retreat
  EXPECT_EQ(w.controls().shooting.ammo_pending, 0);
  EXPECT_EQ(inventory.ammo[10][0], 3);  // one use charged for the whole volley
}

// The profile allows two actions and one is used, so the end of the volley leads to the ready
// phase and the aiming pose rather than to the finished phase and idling. The step answers false,
// because the actor may still shoot.
TEST(FirearmStep, CurrentActorWithActionsLeftGetsReadyAgain) {
  FirearmWorld w;
  weapons::FirearmGroup p = profile_of(11);
  p.shots = 1;
  p.actions = 2;
  w.start_volley(p);
  w.state().shots = 1;
  std::optional<bool> acted;
  for (int tick = 0; tick < 10 && w.state().phase != kFirearmReady; ++tick) {
    const auto r = w.step(p);
    ASSERT_TRUE(r.has_value()) << r.error().message();
    acted = *r;
  }
  EXPECT_EQ(w.state().phase, kFirearmReady);
  EXPECT_EQ(acted, false);
  EXPECT_EQ(w.slot(kShooter).movement.mode, MovementMode::kAiming);
  EXPECT_EQ(w.slot(kShooter).movement.provider.current.sprite, 381u);
  EXPECT_EQ(w.controls().loop, 1);  // the Uzi's looping cue started
}

// The shotgun counts down twice before its shot: 20 ticks to raise the barrel and 24 in the aiming
// pose. With the steps that find the countdown at 0, the shot falls on step 46.
TEST(FirearmStep, ShotgunRaisesItsBarrelFirst) {
  FirearmWorld w;
  const weapons::FirearmGroup p = profile_of(9);
  w.start_volley(p);
  ASSERT_EQ(w.step(p), false);
  EXPECT_EQ(w.state().remaining, 19);
  // The step flushed the requests before it appended the raise request.
  ASSERT_EQ(w.slot(kShooter).request_count, 1u);
  EXPECT_EQ(w.slot(kShooter).requests[0],
            (sim::ActorRequest{1, 9, w.slot(kShooter).movement.team, kShotgunRaiseValue, 0}));
  for (int tick = 0; tick < 19; ++tick) ASSERT_TRUE(w.step(p).has_value());
  EXPECT_EQ(w.state().remaining, 0);
  ASSERT_TRUE(w.step(p).has_value());  // the 21st tick: the aiming pose for 24 more
  EXPECT_EQ(w.state().remaining, 24);
  EXPECT_EQ(w.slot(kShooter).movement.provider.current.sprite, 393u);
  for (int tick = 0; tick < 24; ++tick) ASSERT_TRUE(w.step(p).has_value());
  EXPECT_EQ(w.state().phase, kFirearmFiring);
  ASSERT_TRUE(w.step(p).has_value());  // the 25th: the shot
  EXPECT_EQ(w.state().phase, kFirearmRecoil);
  EXPECT_EQ(w.state().remaining, 10);
  EXPECT_EQ(w.slot(kShooter).movement.mode, MovementMode::kToolSecondStage);
  EXPECT_EQ(w.slot(kShooter).movement.provider.current.sprite, 399u);
}

// A firearm in use is dropped as soon as its actor is in no firing mode. A pending use is still
// charged, taking the ammunition from 3 to 2, so being knocked away does not save it, and the
// looping cue is stopped.
TEST(FirearmStep, LeavingTheFiringModesAbandonsTheFirearm) {
  FirearmWorld w;
  const weapons::FirearmGroup p = profile_of(12);
  w.start_volley(p);
  w.controls().shooting.ammo_pending = 1;
  w.controls().loop = 1;
  EngineInventory& inventory = w.engine().inventory;
  inventory.team_weapon[0] = 12;
  inventory.weapons[12] = InventoryWeapon{1, 12};
  inventory.ammo[12][0] = 3;
  // Set after start_volley, which puts the shooter into a firing mode.
  w.edit(kShooter).movement.mode = MovementMode::kFalling;
  ASSERT_EQ(w.step(p), false);
  EXPECT_EQ(w.state().phase, kFirearmFinished);
  EXPECT_EQ(w.controls().loop, 0);
  EXPECT_EQ(w.controls().shooting.ammo_pending, 0);
  EXPECT_EQ(inventory.ammo[12][0], 2);

  // A shooter without health abandons it in a firing mode as well.
  FirearmWorld d;
  d.start_volley(p);
  d.edit(kShooter).health.record.health = 0;
  ASSERT_EQ(outcome(d.step(p)), "missed");
  EXPECT_EQ(d.state().phase, kFirearmFinished);

  // A ready firearm is left alone.
  FirearmWorld v;
  v.state() = FirearmState{1, 1, 2, 0, 0, kFirearmReady};
  v.controls().loop = 1;
  v.edit(kShooter).movement.mode = MovementMode::kFalling;
  ASSERT_EQ(v.step(p), false);
  EXPECT_EQ(v.state().phase, kFirearmReady);
  EXPECT_EQ(v.controls().loop, 1);
}

// Sprite 411 is the handgun's recoil pose, looked up after the shot has already set the phase and
// its countdown. A failed step is therefore not undone, and a caller must not simply run it again.
TEST(FirearmStep, MissingPoseSpriteFailsWithItsText) {
  FirearmWorld w;
  const weapons::FirearmGroup p = profile_of(10);
  w.start_volley(p);
  w.sprite_services.refused = 411;
  w.state().remaining = 0;
  const auto r = w.step(p);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().message(), "Match sprite 411");
  // The record keeps what the step had changed before the failure.
  EXPECT_EQ(w.state().phase, kFirearmRecoil);
  EXPECT_EQ(w.state().remaining, 2);
}

// A recoil countdown of 0 still takes one step of its own, since the step that fires only enters
// the recoil and the next one leaves it.
TEST(FirearmStep, MinigunRecoilsForOneTick) {
  FirearmWorld w;
  const weapons::FirearmGroup p = profile_of(12);
  w.start_volley(p);
  w.state().remaining = 0;
  ASSERT_EQ(outcome(w.step(p)), "missed");  // the shot (nothing in its way)
  EXPECT_EQ(w.state().phase, kFirearmRecoil);
  EXPECT_EQ(w.state().remaining, 0);
  EXPECT_EQ(w.slot(kShooter).movement.provider.current.sprite, 423u);
  ASSERT_EQ(outcome(w.step(p)), "missed");
  EXPECT_EQ(w.state().phase, kFirearmBetweenShots);
  EXPECT_EQ(w.slot(kShooter).movement.mode, MovementMode::kToolLastStage);
  EXPECT_EQ(w.slot(kShooter).movement.provider.current.sprite, 420u);
}

// The step checks the slot itself, with the same text as a direct contact on a vacant slot.
TEST(FirearmStep, VacantSlotFailsWithTheSlotText) {
  FirearmWorld w;
  const auto r = firearm_world_step(w.c, 47, profile_of(10), 32768);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().message(), kSlotText);
}

}  // namespace
}  // namespace zk::engine::firearms_test
