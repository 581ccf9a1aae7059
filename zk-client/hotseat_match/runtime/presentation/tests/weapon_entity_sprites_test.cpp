// Weapon entity sprite choice: the spin and its catch-up, the speed classes, the remembered phase of
// an object that stops, the vase's fuse phase, body art with child bodies, the underwater variants
// and the animal rules, with their sentences.
#include "zk/presentation/weapon_entity_sprites.h"

#include <gtest/gtest.h>

#include <limits>

namespace zk::presentation::weapon_entity_sprites_test {
namespace {

// Drives the functions that turn the facts about a weapon object or an animal into a sprite word,
// a phase and a position. The caches for phases and spins belong to the caller and are changed by
// the calls, so the order of calls within a test matters, and a test that needs an object without
// history makes new caches. Sprite words may carry the mirror bit, and phases are mostly fractions
// of a turn or cycle in 65536 steps. Animals keep no cache: their tests pass the state and the
// tick directly and convert static resources in a second step.
constexpr CommonResourceFacts kNoCommonTable{};

// The retained phase is set because the special visuals fail without one. The identity 77 is the
// key under which the body art functions remember this object.
WeaponEntityFacts object_at(std::int32_t vx, std::int32_t vy = 0) {
  WeaponEntityFacts object;
  object.identity = 77;
  object.position = {100 * kWorldPixel, 50 * kWorldPixel};
  object.velocity = {vx, vy};
  object.retained_phase = 0;
  return object;
}

// For choices that must be a sprite: a marker makes std::get throw, which fails the calling test.
SpriteChoice sprite_of(const std::expected<BodyArtChoice, base::TextError>& choice) {
  EXPECT_TRUE(choice.has_value()) << choice.error().message();
  EXPECT_TRUE(std::holds_alternative<SpriteChoice>(*choice));
  return std::get<SpriteChoice>(*choice);
}

TEST(WeaponEntitySprites, SpinAdvancesPerTickAndCatchesUpAtMostSixtyFourTicks) {
  ObjectCache phase_cache;
  ObjectCache spin_cache;
  ObjectSpriteMemories memories{phase_cache, spin_cache};
  const WeaponEntityFacts object = object_at(65536);  // step 655 + 3276 = 3931
  // Weapon code 4 spins; p1 to p4 give the base phase 100 + (50 + 75) / 25 = 105.
  WeaponEntityFacts first = object;
  // p3 + p4 = 100 is the plain part of the base phase, and (p1 + p2) / 25 adds 5. The later calls
  // pass an object without these words, which shows that the base only seeds the memory and the
  // remembered phase is used from then on.
  first.phase_words = {50, 75, 60, 40};
  const SpriteChoice start = sprite_of(choose_body_art_sprite(memories, 4, first, 1000, kNoCommonTable));
  // The first sight of an object already counts as one step: 105 + 3931 = 4036.
  EXPECT_EQ(start.phase, 105 + 3931);
  EXPECT_EQ(start.sprite_word, 462u);  // speed class 0

  const SpriteChoice next = sprite_of(choose_body_art_sprite(memories, 4, object, 1001, kNoCommonTable));
  EXPECT_EQ(next.phase, (105 + 2 * 3931) & 0xFFFF);
  // The same tick again: no advance.
  EXPECT_EQ(sprite_of(choose_body_art_sprite(memories, 4, object, 1001, kNoCommonTable)).phase, next.phase);
  // A pause of 100 ticks advances by 64 steps only; a clock that went back counts as 64 too.
  const SpriteChoice later = sprite_of(choose_body_art_sprite(memories, 4, object, 1101, kNoCommonTable));
  // 7967 + 64 x 3931 = 259551, which wraps to 62943.
  EXPECT_EQ(later.phase, (next.phase + 64 * 3931) & 0xFFFF);
  const SpriteChoice back = sprite_of(choose_body_art_sprite(memories, 4, object, 900, kNoCommonTable));
  EXPECT_EQ(back.phase, (later.phase + 64 * 3931) & 0xFFFF);
  // The earlier tick replaces the later one in the memory. If 1101 stayed, each further call would
  // see a clock that went back and add 64 steps again.
  EXPECT_EQ(remembered_spin(memories.spins, 77), (SpinMemory{900, back.phase}));
  // A spinning weapon uses the spin memory alone and leaves no entry among the phases.
  EXPECT_TRUE(memories.phases.empty());
}

TEST(WeaponEntitySprites, SpinSpeedClassPicksTheSpriteAndTheSignMirrors) {
  struct Case {
    std::int32_t vx;
    std::uint32_t word;
  };
  // The class follows the magnitude of the speed, and a negative vx only adds the mirror bit.
  // 229376 is 3.5 x 65536. The smallest 32-bit value has no positive counterpart in 32 bits, so
  // its magnitude must not be taken by a plain negation.
  for (const Case& c :
       {Case{0, 462}, Case{229376, 463}, Case{-229376, 463 | kSpriteMirrored}, Case{10 * kWorldPixel, 465},
        Case{std::numeric_limits<std::int32_t>::min(), 465 | kSpriteMirrored}}) {
    // New caches for each case, because all the objects share one identity and would otherwise
    // carry on the spin of the case before.
    ObjectCache phase_cache;
    ObjectCache spin_cache;
    ObjectSpriteMemories memories{phase_cache, spin_cache};
    EXPECT_EQ(sprite_of(choose_body_art_sprite(memories, 4, object_at(c.vx), 0, kNoCommonTable)).sprite_word,
              c.word)
        << c.vx;
  }
  // With the common-resource table the speed class sprite is mapped: 463 becomes 540.
  ObjectCache phase_cache;
  ObjectCache spin_cache;
  ObjectSpriteMemories memories{phase_cache, spin_cache};
  EXPECT_EQ(sprite_of(choose_body_art_sprite(memories, 4, object_at(229376), 0, {true, 0})).sprite_word,
            540u);
}

TEST(WeaponEntitySprites, StrikePayloadThatStopsKeepsItsFlyingPhase) {
  ObjectCache phases;
  // The payload is remembered under the identity passed as an argument, 9 here, not under the
  // object's own 77.
  const auto flying = choose_strike_payload_sprite(phases, 9, 473, 2, 1234, object_at(0, -kWorldPixel));
  ASSERT_TRUE(flying.has_value()) << flying.error().message();
  EXPECT_EQ(flying->sprite_word, 473u);
  // The vertical velocity is negated before the angle is taken, so a velocity of -1 pixel counts
  // as +1.
  EXPECT_EQ(flying->phase, *sim::direction_angle(0, kWorldPixel));
  const auto stopped = choose_strike_payload_sprite(phases, 9, 473, 2, 1234, object_at(0));
  ASSERT_TRUE(stopped.has_value());
  EXPECT_EQ(stopped->phase, flying->phase);
  // An object without a remembered phase keeps the one it was given.
  const auto fresh = choose_strike_payload_sprite(phases, 10, 473, 2, 1234, object_at(0));
  EXPECT_EQ(fresh->phase, 1234);
  // The phase of object 10 was stored as well, although it was given and not derived from a
  // movement.
  EXPECT_EQ(phases.size(), 2u);
}

TEST(WeaponEntitySprites, StrikePayloadKindsAndUnderwaterSprites) {
  WeaponEntityFacts object = object_at(0);
  object.own_phase = 4321;
  ObjectCache phases;
  // Kind 1 takes the object's own phase and kind 6 the phase passed in.
  EXPECT_EQ(choose_strike_payload_sprite(phases, 1, 478, 1, 5, object)->phase, 4321);
  EXPECT_EQ(choose_strike_payload_sprite(phases, 1, 478, 6, 5, object)->phase, 5);
  for (int kind : {0, 3, 7}) {
    EXPECT_EQ(choose_strike_payload_sprite(phases, 1, 478, static_cast<std::uint8_t>(kind), 5, object)
                  .error()
                  .message(),
              "The selected strike sprite kind is unsupported.");
  }
  // One of the two underwater flags is enough to switch to the static sprite, here 512 to 573,
  // with phase 0.
  object.underwater = {0, 1};
  const auto under = choose_strike_payload_sprite(phases, 1, 512, 4, 800, object);
  ASSERT_TRUE(under.has_value());
  EXPECT_EQ(*under, (SpriteChoice{573, 0, object.position}));
  // The phase before the underwater reset is the one remembered.
  EXPECT_EQ(remembered_phase(phases, 1), 800);
  EXPECT_EQ(choose_strike_payload_sprite(phases, 1, 474, 4, 800, object).error().message(),
            "Unsupported strike static resource 474.");

  // With 0 as the first member, the sprite and kind that follow are used as given. With 2, the
  // fourth member becomes the sprite, with kind 1. With 3, none of these count and the last member
  // decides between two fixed pairs.
  EXPECT_EQ(strike_payload_sprite_kind({0, 480, 4, 509, 0}), (StrikeSpriteKind{480, 4}));
  EXPECT_EQ(strike_payload_sprite_kind({2, 480, 4, 509, 0}), (StrikeSpriteKind{509, 1}));
  EXPECT_EQ(strike_payload_sprite_kind({3, 480, 4, 509, 1}), (StrikeSpriteKind{507, 5}));
  EXPECT_EQ(strike_payload_sprite_kind({3, 480, 4, 509, 0}), (StrikeSpriteKind{473, 2}));
}

// The phase is the share of the fuse still left, in 65536 steps: progress 50 of 100 leaves 32768,
// and 25 of 100 leaves 49152. A full fuse would be 65536 and is capped at 65535, and progress past
// the end stays at 0. Either of the two durations can supply the total when the other is 0.
TEST(WeaponEntitySprites, VaseShowsTheFuseLeft) {
  struct Case {
    std::int32_t duration;
    std::int32_t second;
    std::int32_t progress;
    std::int32_t phase;
  };
  for (const Case& c :
       {Case{100, 0, 50, 32768}, Case{100, 0, 0, 65535}, Case{0, 100, 25, 49152}, Case{100, 0, 200, 0}}) {
    WeaponEntityFacts object = object_at(0);
    object.fuse_duration = c.duration;
    object.second_fuse = c.second;
    object.fuse_progress = c.progress;
    ObjectCache phases;
    const auto choice = choose_special_visual_sprite(phases, kVaseWeaponCode, object);
    ASSERT_TRUE(choice.has_value()) << choice.error().message();
    EXPECT_EQ(*choice, (SpriteChoice{495, c.phase, object.position})) << c.progress;
  }
  // The first case would divide by zero. In the second, -32768 x 65536 is the smallest 32-bit
  // value, and dividing it by -1 has no 32-bit result. Both must be caught before the division,
  // since either one is undefined for signed integers in C++.
  for (const Case& c : {Case{0, 0, 50, 0}, Case{-1, 0, -32768, 0}}) {
    WeaponEntityFacts object = object_at(0);
    object.fuse_duration = c.duration;
    object.fuse_progress = c.progress;
    ObjectCache phases;
    EXPECT_EQ(choose_special_visual_sprite(phases, kVaseWeaponCode, object).error().message(),
              "Ming Vase progress has an unavailable signed fuse division.");
  }
}

TEST(WeaponEntitySprites, SpecialVisualsUnderwaterAndTheirSentences) {
  WeaponEntityFacts object = object_at(0);
  object.fuse_duration = 100;
  object.underwater = {1, 0};
  ObjectCache phases;
  EXPECT_EQ(*choose_special_visual_sprite(phases, kVaseWeaponCode, object),
            (SpriteChoice{567, 0, object.position}));

  // Pieces cycle through 496 to 498 and keep the retained phase (kind 5).
  WeaponEntityFacts piece = object_at(kWorldPixel);
  // The piece is moving, so a phase taken from its direction would not be 900 and would show up
  // here.
  piece.retained_phase = 900;
  for (std::uint32_t children : {1u, 2u, 3u, 4u}) {
    piece.child_count = children;
    const auto choice = choose_special_visual_sprite(phases, kVaseWeaponCode, piece);
    ASSERT_TRUE(choice.has_value());
    // The count selects the piece: 1, 2 and 3 give 496, 497 and 498, and 4 starts again at 496.
    EXPECT_EQ(*choice, (SpriteChoice{496 + (children - 1) % 3, 900, piece.position}));
  }
  piece.underwater = {0, 1};
  piece.child_count = 3;
  // The piece is chosen first and then mapped: count 3 gives 498, whose underwater sprite is 570.
  EXPECT_EQ(*choose_special_visual_sprite(phases, kVaseWeaponCode, piece),
            (SpriteChoice{570, 0, piece.position}));

  // "0": kind 2 with the variant bit, else the object's own phase.
  WeaponEntityFacts beam = object_at(kWorldPixel, 0);
  beam.own_phase = 55;
  EXPECT_EQ(choose_special_visual_sprite(phases, kBeamWeaponCode, beam)->phase, 55);
  beam.variant = true;
  EXPECT_EQ(choose_special_visual_sprite(phases, kBeamWeaponCode, beam)->phase,
            *sim::direction_angle(kWorldPixel, 0));
  beam.underwater = {1, 1};
  EXPECT_EQ(choose_special_visual_sprite(phases, kBeamWeaponCode, beam)->sprite_word, 546u);

  EXPECT_EQ(choose_special_visual_sprite(phases, 37, beam).error().message(),
            "The committed special visual has no physical profile.");
  // A missing retained phase is an error even for the beam, whose phase came from its own word or
  // its direction in the calls above.
  beam.retained_phase.reset();
  EXPECT_EQ(choose_special_visual_sprite(phases, kBeamWeaponCode, beam).error().message(),
            "The committed special has no retained sprite state.");
}

TEST(WeaponEntitySprites, BodyArtRowsChildBodiesAndTheMarker) {
  WeaponEntityFacts object = object_at(0);
  object.own_phase = 300;
  ObjectCache phase_cache;
  ObjectCache spin_cache;
  ObjectSpriteMemories memories{phase_cache, spin_cache};
  EXPECT_EQ(sprite_of(choose_body_art_sprite(memories, 2, object, 0, kNoCommonTable)),
            (SpriteChoice{477, 300, object.position}));
  // Weapon 2 takes the object's own phase, and that phase is remembered too, under identity 77.
  EXPECT_EQ(remembered_phase(memories.phases, object.identity), 300);
  // Kind 2 standing still with nothing remembered keeps the base phase.
  object.phase_words = {0, 0, 7, 3};
  // The first pair of caches already holds 300 for this identity, and a resting object of kind 2
  // would get that back instead of its base phase 7 + 3 = 10.
  ObjectCache fresh_phases;
  ObjectCache fresh_spins;
  ObjectSpriteMemories fresh{fresh_phases, fresh_spins};
  EXPECT_EQ(sprite_of(choose_body_art_sprite(fresh, 1, object, 0, kNoCommonTable)).phase, 10);
  EXPECT_EQ(remembered_phase(fresh.phases, object.identity), 10);

  // From here on the object counts as a child body, which has its own sprites for some weapons and
  // is an error for weapon 2.
  object.child_count = 1;
  EXPECT_EQ(sprite_of(choose_body_art_sprite(memories, 7, object, 0, kNoCommonTable)).sprite_word, 491u);
  EXPECT_EQ(sprite_of(choose_body_art_sprite(memories, 8, object, 0, kNoCommonTable)).sprite_word, 490u);
  EXPECT_EQ(sprite_of(choose_body_art_sprite(memories, 3, object, 0, {true, 0})).sprite_word, 560u);
  EXPECT_EQ(choose_body_art_sprite(memories, 2, object, 0, kNoCommonTable).error().message(),
            "Weapon 2 has no child body art.");
  // These codes give a marker instead of a sprite, even with the child count still at 1.
  for (int code : {0, 9, 34, 38}) {
    const auto marker =
        choose_body_art_sprite(memories, static_cast<std::uint8_t>(code), object, 0, kNoCommonTable);
    ASSERT_TRUE(marker.has_value());
    EXPECT_TRUE(std::holds_alternative<BodyArtMarker>(*marker)) << code;
  }
}

TEST(WeaponEntitySprites, AnimalsSwimFlyAndWalk) {
  // The two zeros mean that this animal has no flight sprites, and the last number is the offset
  // in pixels by which it is drawn lower.
  const AnimalResource walker{456, {0, 0}, kWalkingAnimalKind, 3};
  WeaponEntityFacts object = object_at(0);
  const AnimalSpriteState walking{false, 1111, -1};

  // Swimming: the main sprite's static resource, a cycle every 50 ticks.
  object.underwater = {0, 1};
  auto swim = choose_animal_sprite(walker, walking, object, 25);
  ASSERT_TRUE(swim.has_value());
  EXPECT_TRUE(swim->static_resource);
  // Tick 25 is half of the 50-tick cycle, so the phase is half of 65536.
  EXPECT_EQ(swim->phase, 32768);
  // The tick is multiplied in 32 bits and read as signed before the division: 40000 x 65536 wraps
  // to -1673527296, which gives -33470545. A wider product or a reduced tick would give another
  // phase.
  EXPECT_EQ(choose_animal_sprite(walker, walking, object, 40000)->phase,
            static_cast<std::int32_t>(40000u * 65536u) / 50);

  // Walking: below the position by the offset, mirrored facing left; a static resource in water.
  object.underwater = {0, 0};
  const auto walk = choose_animal_sprite(walker, walking, object, 0);
  ASSERT_TRUE(walk.has_value());
  EXPECT_EQ(*walk, (AnimalSpriteChoice{
                       false, 456, 1, 1111, {object.position.x, object.position.y + 3 * kWorldPixel}}));
  // A choice that is not a static resource keeps its sprite number in the conversion, and only the
  // mirror flag is folded into the word.
  EXPECT_EQ(*convert_animal_static_resource(*walk),
            (SpriteChoice{456 | kSpriteMirrored, 1111, walk->position}));
  // The first flag alone leaves the animal walking but on a static resource with phase 0, whereas
  // the second flag made it swim.
  object.underwater = {1, 0};
  const auto wet = choose_animal_sprite(walker, walking, object, 0);
  EXPECT_TRUE(wet->static_resource);
  EXPECT_EQ(wet->phase, 0);
  EXPECT_EQ(convert_animal_static_resource(*wet)->sprite_word, 534u | kSpriteMirrored);

  // Flying: the two flight sprites alternate every five ticks, the second first.
  const AnimalResource flyer{459, {430, 431}, 2, 0};
  const AnimalSpriteState flying{true, 2222, 1};
  object = object_at(0);
  // Ticks 0 to 4 show the second sprite and 5 to 9 the first.
  EXPECT_EQ(choose_animal_sprite(flyer, flying, object, 4)->sprite, 431u);
  EXPECT_EQ(choose_animal_sprite(flyer, flying, object, 5)->sprite, 430u);
  // Without a velocity the flight phase comes from the animal's state. With one, it is the
  // direction of movement, again with the vertical part negated.
  EXPECT_EQ(choose_animal_sprite(flyer, flying, object, 4)->phase, 2222);
  EXPECT_EQ(choose_animal_sprite(flyer, flying, object_at(kWorldPixel, kWorldPixel), 0)->phase,
            *sim::direction_angle(kWorldPixel, -kWorldPixel));
  // At tick 0 the second flight sprite is due, and a 0 in its place is refused.
  EXPECT_EQ(choose_animal_sprite({459, {430, 0}, 2, 0}, flying, object, 0).error().message(),
            "The committed flying animal has no checked flight sprite.");
  // The state is not flying and kind 2 is not the walking kind, so neither animation applies.
  EXPECT_EQ(choose_animal_sprite({459, {430, 431}, 2, 0}, walking, object, 0).error().message(),
            "The animal animation kind is unsupported.");

  struct Case {
    std::uint32_t from;
    std::uint32_t to;
  };
  // The numbers are not a fixed distance apart: 456 maps to 534 but 458 to 535, because 457 has no
  // static counterpart and fails below.
  for (const Case& c : {Case{456, 534}, Case{458, 535}, Case{459, 536}, Case{460, 537}, Case{461, 538}}) {
    EXPECT_EQ(convert_animal_static_resource({true, c.from, 0, 7, {}})->sprite_word, c.to);
  }
  EXPECT_EQ(convert_animal_static_resource({true, 457, 0, 7, {}}).error().message(),
            "The animal static resource conversion 457 is unsupported.");
}

TEST(WeaponEntitySprites, MemoriesUpdateInPlace) {
  ObjectCache phases;
  remember_phase(phases, 5, -1);
  remember_phase(phases, 6, 2);
  // A second write for the same identity replaces the entry, so the cache holds two entries after
  // three writes. An unknown identity reads as nullopt, which keeps it apart from a stored -1.
  remember_phase(phases, 5, 3);
  EXPECT_EQ(phases.size(), 2u);
  EXPECT_EQ(remembered_phase(phases, 5), 3);
  EXPECT_EQ(remembered_phase(phases, 7), std::nullopt);
  ObjectCache spins;
  // The first member is the tick, which may be negative, and the second is the phase. Both are
  // replaced together.
  remember_spin(spins, 5, {-7, 65535});
  remember_spin(spins, 5, {-8, 1});
  ASSERT_EQ(spins.size(), 1u);
  EXPECT_EQ(remembered_spin(spins, 5), (SpinMemory{-8, 1}));
}

}  // namespace
}  // namespace zk::presentation::weapon_entity_sprites_test
