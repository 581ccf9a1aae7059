// The static sprite descriptors of admitted tumbets, tasks and graves: the sprite rules of graves,
// crates, oil drums and anonymous objects, the draw orders by rank, and every refusal of a subject
// that is gone, reused or unranked.
#include "zk/world_objects/static_resources.h"

#include <gtest/gtest.h>

#include <string>

#include "zk/sim/actor_slot.h"

namespace zk::world_objects::static_resources_test {
namespace {

using engine::PhysicalIdentity;
using engine::ProjectileRecord;

// Stands in for the conversions that the descriptor code delegates. The answers are set by the
// test, and the placed and weapon ones leave the subject's class and index unset, so a test that
// finds those filled in knows the caller did it.
class Sources final : public StaticResourceSources {
 public:
  AnimalStaticSprite animal{};
  bool alternate = false;
  StaticResourceDescriptor placed{};
  std::string refuse_placed;

  std::expected<AnimalStaticSprite, base::TextError> animal_static_sprite(
      const ProjectileRecord&) const override {
    return animal;
  }
  std::expected<StaticResourceDescriptor, base::TextError> placed_body_static_resource(
      const ProjectileRecord& record, std::uint32_t rank) const override {
    // An empty text means no refusal; a test sets it to make this conversion fail with that
    // message.
    if (!refuse_placed.empty()) return std::unexpected(base::TextError(refuse_placed));
    StaticResourceDescriptor d = placed;
    d.x = record.body.x;
    // Builds the rank into the draw order, which makes the rank passed by the caller visible in
    // the result.
    d.draw_order = 0x60000 + rank;
    return d;
  }
  bool alternate_appearance(const ProjectileRecord&) const override { return alternate; }
  std::expected<StaticResourceDescriptor, base::TextError> weapon_task_static_resource(
      const ProjectileRecord&, std::uint32_t rank) const override {
    StaticResourceDescriptor d;
    d.sprite = 1;
    d.draw_order = 0x50001 + 2 * rank;
    return d;
  }
};

// Holds the tables, the registry and the state that points into them. Copying is deleted because a
// copy's state would still refer to the tables of the original.
struct World {
  sim::ActorSlotArray actors{};
  std::array<StaticGraveRecord, 48> graves{};
  engine::ProjectileTable tasks = engine::initial_projectile_table();
  engine::CommonRegistry registry = engine::new_common_registry();
  Sources sources;
  StaticWorldState state;

  World() {
    for (auto& slot : actors) slot = sim::vacant_actor_slot();
    state.actors = &actors;
    // The state sees later changes to this array: tests write a grave after construction and
    // verify() finds it.
    state.graves = graves;
    state.tasks = &tasks;
    state.tick = 125;
  }
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  // Registers the identity and returns its rank, so that tests compute the expected draw orders
  // from the registry instead of fixing rank numbers.
  std::uint32_t enrol(const PhysicalIdentity& identity) {
    EXPECT_TRUE(engine::register_physical_identity(registry, identity).has_value());
    return engine::physical_identity_rank(registry, identity).value();
  }
  // Puts the record in the table under the given appearance number and returns the identity made
  // of index and appearance. With ranked false the registry is left out, which gives a live task
  // without a rank.
  PhysicalIdentity task(std::uint16_t index, ProjectileRecord record, std::uint64_t appearance,
                        bool ranked = true) {
    record.order = appearance;
    tasks[index] = record;
    const PhysicalIdentity identity = PhysicalIdentity::world_object(index, appearance);
    if (ranked) enrol(identity);
    return identity;
  }
  std::expected<std::vector<StaticResourceDescriptor>, base::TextError> verify(
      const PhysicalIdentity& subject) {
    return verify_static_world_resource(state, registry, sources, subject);
  }
  // For subjects that must give exactly one descriptor. A fatal assertion cannot be used in a
  // function that returns a value, so on failure it records the error and returns an empty
  // descriptor, and the test goes on.
  StaticResourceDescriptor one(const PhysicalIdentity& subject) {
    auto result = verify(subject);
    EXPECT_TRUE(result.has_value()) << (result ? "" : result.error().message());
    if (!result || result->size() != 1) {
      ADD_FAILURE() << "one descriptor expected";
      return {};
    }
    return result->front();
  }
  // Returns an empty text if the subject was accepted after all, so the caller's comparison with a
  // message fails too.
  std::string refusal(const PhysicalIdentity& subject) {
    auto result = verify(subject);
    EXPECT_FALSE(result.has_value());
    return result ? std::string() : result.error().message();
  }
};

ProjectileRecord world_record(engine::WorldKind kind) {
  ProjectileRecord r;
  // The kind is stored as a plain number in the field that tells what the world object is.
  // Position (10, 20) is shifted by 16 bits like the other coordinates here.
  r.world.present = static_cast<std::int32_t>(kind);
  r.body.x = 10 << 16;
  r.body.y = 20 << 16;
  return r;
}

// ---------------------------------------------------------------------------------------------
// Sprite rules.

TEST(StaticSprites, GraveSizeFollowsItsValueAndTheFlagMirrorsIt) {
  // The pairs sit on both sides of each limit: values up to 30 add 574, 31 to 60 add 580, and
  // larger ones add 586. The offset is added to the record's fourth field, so 3 with value 31
  // gives sprite 583.
  const std::pair<std::int32_t, std::uint32_t> cases[] = {{0, 574},  {30, 574}, {31, 580},
                                                          {60, 580}, {61, 586}, {500, 586}};
  for (const auto& [value, offset] : cases) {
    EXPECT_EQ(grave_static_sprite(StaticGraveRecord{0, 0, 0, 3, value, 0, 0}), 3 + offset) << value;
  }
  // Flag 1 sets bit 18 on top of the sprite number, while -1 leaves it clear, so a test for a
  // nonzero flag would be wrong.
  EXPECT_EQ(grave_static_sprite(StaticGraveRecord{0, 0, 0, 3, 30, 1, 0}), (3u + 574u) | (1u << 18));
  EXPECT_EQ(grave_static_sprite(StaticGraveRecord{0, 0, 0, 3, 30, -1, 0}), 3u + 574u);
}

TEST(StaticSprites, OilDrumShowsItsDamage) {
  // Steps of 25 points up to the fourth sprite, where it stops: 1000 still gives 455.
  const std::pair<std::int32_t, std::uint32_t> cases[] = {
      {0, 452}, {24, 452}, {25, 453}, {49, 453}, {50, 454}, {74, 454}, {75, 455}, {100, 455}, {1000, 455}};
  for (const auto& [damage, sprite] : cases) EXPECT_EQ(oil_drum_static_sprite(damage), sprite) << damage;
}

TEST(StaticSprites, CrateSpritesByContentAndMode) {
  struct Case {
    std::int32_t contents;
    std::int32_t mode;
    std::uint32_t sprite;
  };
  // Contents 0 has its own set of sprites; 5 and -1 share the other, so a negative value counts as
  // ordinary contents. In modes 104, 101 and 100 the two sets lie 3 apart, for example 446 and
  // 449, but in mode 102 just 1 apart.
  const Case cases[] = {{0, 104, 449},  {0, 101, 450},  {0, 100, 451},  {0, 102, 533},
                        {5, 104, 446},  {5, 101, 447},  {5, 100, 448},  {5, 102, 532},
                        {-1, 104, 446}, {-1, 101, 447}, {-1, 100, 448}, {-1, 102, 532}};
  for (const Case& c : cases)
    EXPECT_EQ(crate_static_sprite(c.contents, c.mode), c.sprite) << c.contents << " " << c.mode;
}

TEST(StaticSprites, AlternateAppearanceAndAnimalStaticForm) {
  // The four drum sprites collapse into one, so the alternate look no longer shows the damage. The
  // crate sprites 446 and 449 turn into 532 and 533, the same ones that mode 102 uses.
  for (std::uint32_t s : {452u, 453u, 454u, 455u}) EXPECT_EQ(alternate_appearance_sprite(s).value(), 513u);
  EXPECT_EQ(alternate_appearance_sprite(446).value(), 532u);
  EXPECT_EQ(alternate_appearance_sprite(449).value(), 533u);
  // The next sprite after the drums has no alternate, and the answer is empty instead of the input
  // handed back.
  EXPECT_FALSE(alternate_appearance_sprite(456).has_value());

  const std::pair<std::uint32_t, std::uint32_t> forms[] = {
      {456, 534}, {458, 535}, {459, 536}, {460, 537}, {461, 538}};
  for (const auto& [sprite, form] : forms) EXPECT_EQ(animal_static_form(sprite).value(), form);
  EXPECT_EQ(animal_static_form(457).error().message(), "The animal static resource conversion 457");
}

// ---------------------------------------------------------------------------------------------
// Actors and graves.

TEST(StaticWorldResource, ActorDescriptorAndItsRefusals) {
  World w;
  w.actors[5] = sim::new_actor_slot(1, 6, 100, 30 << 16, 40 << 16);
  const PhysicalIdentity actor = PhysicalIdentity::actor(5);
  // The slot is occupied but not registered yet, which separates this refusal from the one for a
  // dead identity.
  EXPECT_EQ(w.refusal(actor), "The admitted actor has no common physical rank.");
  const std::uint32_t rank = w.enrol(actor);
  const StaticResourceDescriptor d = w.one(actor);
  EXPECT_EQ(d.subject_class, 0);
  EXPECT_EQ(d.subject_index, 5u);
  EXPECT_EQ(d.x, 30 << 16);
  EXPECT_EQ(d.y, 40 << 16);
  // Actors are spaced 4 apart from the base 0xB0000; rank 2, for example, would give 0xB0008.
  EXPECT_EQ(d.draw_order, 0xB0000u + 4 * rank);

  // Neither of these two is registered, yet the message is about liveness, so that check comes
  // before the rank. Index 48 must be refused without reading a slot.
  EXPECT_EQ(w.refusal(PhysicalIdentity::actor(6)), "The admitted actor identity is no longer live.");
  EXPECT_EQ(w.refusal(PhysicalIdentity::actor(48)), "The admitted actor identity is no longer live.");
}

TEST(StaticWorldResource, GraveDescriptorAndItsRefusals) {
  World w;
  // In order after the first field: x, y, the sprite base 2, the value 45, the mirror flag and the
  // frame.
  w.graves[7] = StaticGraveRecord{0, 1 << 16, 2 << 16, 2, 45, 1, 0x8000};
  const PhysicalIdentity grave = PhysicalIdentity::grave(7, 3);
  EXPECT_EQ(w.refusal(grave), "The admitted grave has no common physical rank.");
  const std::uint32_t rank = w.enrol(grave);
  // Value 45 falls in the middle size, so the sprite is 2 + 580 = 582 with bit 18 set. The base
  // 0x110000 is above the actors' 0xB0000.
  EXPECT_EQ(w.one(grave), (StaticResourceDescriptor{2, 7, (2u + 580u) | (1u << 18), 1 << 16, 2 << 16, 0x8000,
                                                    0x110000u + rank}));

  // Entry 7 is in use, so it is the generation alone that is refused, and that before the missing
  // rank is noticed.
  EXPECT_EQ(w.refusal(PhysicalIdentity::grave(7, 256)), "The admitted grave generation is unsupported.");
  EXPECT_EQ(w.refusal(PhysicalIdentity::grave(8, 3)), "The admitted grave identity is no longer live.");
  EXPECT_EQ(w.refusal(PhysicalIdentity::grave(48, 0)), "The admitted grave identity is no longer live.");
}

TEST(StaticWorldResource, ClassThreeAndAboveGiveNoDescriptor) {
  World w;
  for (const int kind : {3, 4, 255}) {
    PhysicalIdentity subject;
    // The first byte of an identity holds its class; actors, tasks and graves show up as 0, 1 and
    // 2 in the descriptors. Higher classes give an empty list, which is a success and not a
    // refusal, even though nothing was registered.
    subject.bytes[0] = static_cast<std::uint8_t>(kind);
    EXPECT_TRUE(w.verify(subject).value().empty());
  }
}

// ---------------------------------------------------------------------------------------------
// Tasks.

TEST(StaticWorldResource, TaskWhoseEntryWasReusedIsNoLongerLive) {
  World w;
  const PhysicalIdentity crate = w.task(4, world_record(engine::WorldKind::kCrate), 11);
  EXPECT_EQ(w.verify(crate)->size(), 1u);
  // Another task took the index with a new appearance number.
  w.task(4, world_record(engine::WorldKind::kCrate), 12);
  // Entry 4 is occupied by a crate again and appearance 11 is still in the registry, but the
  // record now carries 12. Liveness is therefore decided by comparing the appearance, not by the
  // index or the registry.
  EXPECT_EQ(w.refusal(crate), "The admitted projectile identity is no longer live.");
  w.tasks[4] = engine::vacant_projectile_record();
  EXPECT_EQ(w.refusal(PhysicalIdentity::world_object(4, 12)),
            "The admitted projectile identity is no longer live.");
  EXPECT_EQ(w.refusal(PhysicalIdentity::world_object(9000, 1)),
            "The admitted projectile identity is no longer live.");
  // A live task that was left out of the registry gets the rank message, as actors and graves do.
  const PhysicalIdentity unranked = w.task(5, world_record(engine::WorldKind::kCrate), 13, false);
  EXPECT_EQ(w.refusal(unranked), "The admitted physical projectile has no common rank.");
}

TEST(StaticWorldResource, CrateFrameAndDrawOrder) {
  World w;
  ProjectileRecord waiting = world_record(engine::WorldKind::kCrate);
  waiting.world.contents = 0;
  waiting.crate_state = 100;
  // In state 100 the frame comes from the settle value: 0x4000 here shows up as 0xC000 in the
  // descriptor.
  waiting.world.settle = 0x4000;
  const PhysicalIdentity a = w.task(1, waiting, 1);
  const std::uint32_t rank = engine::physical_identity_rank(w.registry, a).value();
  EXPECT_EQ(w.one(a), (StaticResourceDescriptor{1, 1, 451, 10 << 16, 20 << 16, 0xC000, 0x90001u + 2 * rank}));

  ProjectileRecord falling = world_record(engine::WorldKind::kCrate);
  falling.world.contents = 17;
  falling.crate_state = 101;
  // In state 101 the frame is the low 16 bits of the swing, so 0x12345 becomes 0x2345 and full
  // turns drop out.
  falling.crate_swing = 0x12345;
  const StaticResourceDescriptor d = w.one(w.task(2, falling, 2));
  EXPECT_EQ(d.sprite, 447u);
  EXPECT_EQ(d.frame, 0x2345u);
}

TEST(StaticWorldResource, OilDrumFrameIsTheElapsedTimeAndTheAlternateAppearance) {
  World w;
  ProjectileRecord drum = world_record(engine::WorldKind::kOilDrum);
  // For a drum this field holds the damage: 60 lies in the band 50 to 74, hence sprite 454.
  drum.world.contents = 60;
  const PhysicalIdentity id = w.task(3, drum, 5);
  const std::uint32_t rank = engine::physical_identity_rank(w.registry, id).value();
  // 125 ticks are 2.5 seconds.
  EXPECT_EQ(w.one(id), (StaticResourceDescriptor{1, 3, 454, 10 << 16, 20 << 16, 0x28000, 0xD0001u + rank}));
  w.sources.alternate = true;
  EXPECT_EQ(w.one(id).sprite, 513u);
}

TEST(StaticWorldResource, AnonymousObjectTakesTheAnimalConversion) {
  World w;
  ProjectileRecord anonymous = world_record(engine::WorldKind::kAnonymous);
  const PhysicalIdentity without = w.task(6, anonymous, 8);
  // A default record has no animal part. Setting present to 0 below is what adds one.
  EXPECT_EQ(w.refusal(without), "Anonymous world projectile has no animal state.");

  anonymous.animal.present = 0;
  const PhysicalIdentity id = w.task(7, anonymous, 9);
  // The static form of 459 is 536, and the flags value 3 is shifted to bit 18 and above; the frame
  // passes through unchanged.
  w.sources.animal = AnimalStaticSprite{459, true, 3, 0x100};
  StaticResourceDescriptor d = w.one(id);
  EXPECT_EQ(d.sprite, 536u | (3u << 18));
  EXPECT_EQ(d.frame, 0x100u);
  // Without the static form the sprite stays 459, so the conversion table is not consulted.
  w.sources.animal = AnimalStaticSprite{459, false, 0, 0};
  EXPECT_EQ(w.one(id).sprite, 459u);
  // A sprite outside the conversion table refuses the whole descriptor, with the message of the
  // conversion kept.
  w.sources.animal = AnimalStaticSprite{470, true, 0, 0};
  EXPECT_EQ(w.refusal(id), "The animal static resource conversion 470");
}

TEST(StaticWorldResource, InitialMineNeedsItsMineState) {
  World w;
  ProjectileRecord mine = world_record(engine::WorldKind::kUnnamed);
  const PhysicalIdentity without = w.task(8, mine, 20);
  // As with the animal part, 0 in present means that the mine part exists, so the default record
  // is refused first.
  EXPECT_EQ(w.refusal(without), "The initial mine has no retained mine state.");
  mine.mine.present = 0;
  const PhysicalIdentity id = w.task(9, mine, 21);
  w.sources.placed.sprite = 77;
  const StaticResourceDescriptor d = w.one(id);
  EXPECT_EQ(d.sprite, 77u);
  // The stub leaves the class and index unset, so the values 1 and 9 were filled in after the
  // placed-body conversion returned.
  EXPECT_EQ(d.subject_class, 1);
  EXPECT_EQ(d.subject_index, 9u);
  w.sources.refuse_placed = "placed refused";
  EXPECT_EQ(w.refusal(id), "placed refused");
}

TEST(StaticWorldResource, WeaponTaskGoesToItsOwnConversion) {
  World w;
  const PhysicalIdentity id = w.task(10, world_record(engine::WorldKind::kNone), 30);
  const std::uint32_t rank = engine::physical_identity_rank(w.registry, id).value();
  // Kind kNone is not refused: it marks a weapon task, and the draw order shows that the weapon
  // conversion was called with the registered rank.
  const StaticResourceDescriptor d = w.one(id);
  EXPECT_EQ(d.draw_order, 0x50001u + 2 * rank);
  EXPECT_EQ(d.subject_index, 10u);
}

}  // namespace
}  // namespace zk::world_objects::static_resources_test
