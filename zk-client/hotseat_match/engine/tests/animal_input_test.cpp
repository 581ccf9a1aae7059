// Animal owner input: which animals are offered a command and in which order, the Fire that
// triggers, launches and ends a flight, steering, and the animal writers' journal entries. The
// animal list is a double over a vector; the journal is the engine's own.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "sim_test_support.h"
#include "zk/engine/animal_input.h"
#include "zk/engine/blast_sparks.h"
#include "zk/engine/command_dispatch.h"
#include "zk/engine/match_command.h"
#include "zk/engine/request_journal.h"
#include "zk/engine/slot_table.h"
#include "zk/sim/actor_slot.h"
#include "zk/sim/random.h"

namespace zk::engine {
namespace {

using base::TextError;

using sim::test::px;

constexpr std::uint64_t kSlot = 10;  // team 2, member 3
constexpr std::uint32_t kTeam = 2;
constexpr std::uint64_t kProfile = 4;
constexpr std::uint64_t kQuietProfile = 5;    // no sounds
constexpr std::uint64_t kTriggerProfile = 6;  // control mode 0
constexpr std::uint32_t kLaunchSound = 41;
constexpr std::uint32_t kLoopSound = 42;
// The exact message of the refusal for a request without an owner. The closed journal test looks
// only for the word "budget" in its message.
const std::string kBudgetText = "movement session: invalid match detached request budget";

MatchCommand command(CommandTag tag, std::array<std::uint8_t, kMatchCommandPayloadBytes> payload = {}) {
  return MatchCommand::make(static_cast<std::uint8_t>(tag), kSlot, payload);
}
// Byte 0 carries the up flag and byte 1 the down flag. The tag is a parameter so that the same
// payload can also be sent as AimAlias.
MatchCommand aim(bool up, bool down, CommandTag tag = CommandTag::Aim) {
  std::array<std::uint8_t, kMatchCommandPayloadBytes> p{};
  p[0] = up ? 1 : 0;
  p[1] = down ? 1 : 0;
  return command(tag, p);
}
// The code goes into payload bytes 3 to 6, lowest byte first: 1023 is 0x3FF, so byte 3 is 0xFF,
// byte 4 is 0x03 and the rest stay 0.
MatchCommand control(std::uint32_t code) {
  std::array<std::uint8_t, kMatchCommandPayloadBytes> p{};
  for (int i = 0; i < 4; ++i) p[3 + i] = static_cast<std::uint8_t>(code >> (8 * i));
  return command(CommandTag::Control, p);
}
const MatchCommand kFire = command(CommandTag::Fire);

// The animal list over a vector; every write is logged by index.
class VectorAnimals final : public AnimalList {
 public:
  std::vector<AnimalOwnerRecord> records;
  std::map<std::uint64_t, AnimalControlProfile> profiles{
      {kProfile, {1, kLaunchSound, kLoopSound}}, {kQuietProfile, {1, 0, 0}}, {kTriggerProfile, {0, 0, 0}}};
  // Indices in the order of the writes. Tests read it both for the order in which animals were
  // handled and for which ones were left alone.
  std::vector<std::size_t> writes;

  std::size_t animal_count() const override { return records.size(); }
  // Returns a copy, so a change made by the engine shows up in the records only after
  // write_animal. A bad index throws from at().
  AnimalOwnerRecord read_animal(std::size_t index) const override { return records.at(index); }
  void write_animal(std::size_t index, const AnimalOwnerRecord& record) override {
    writes.push_back(index);
    records.at(index) = record;
  }
  std::optional<AnimalControlProfile> animal_profile(std::uint64_t profile) const override {
    const auto it = profiles.find(profile);
    if (it == profiles.end()) return std::nullopt;
    return it->second;
  }
};

// A present animal in state 0 whose owner member 3 matches the actor placed in kSlot. Passing
// another team gives an animal that kTeam's commands must not reach.
AnimalOwnerRecord animal(std::uint64_t key, std::uint64_t profile = kProfile, std::uint32_t team = kTeam) {
  AnimalOwnerRecord r;
  r.present = 1;
  r.state = 0;
  r.owner_team = team;
  r.owner_member = 3;
  r.order_key = key;
  r.profile = profile;
  return r;
}

// The context and the actor table point into this object's own members, so it has to be used where
// it was constructed; a moved world would still point at the old one.
struct AnimalWorld {
  std::unique_ptr<SlotTable> slots = new_slot_table();
  RequestJournal journal;
  ActorTable actors;
  VectorAnimals animals;
  sim::EngineRandomSet random = sim::EngineRandomSet::seeded(77);
  std::optional<std::string> failure_detail;
  AnimalInputContext context;

  AnimalWorld() {
    actors.slots = slots.get();
    // The owner needs a live actor here: cues of an owned animal are dropped when its slot is
    // vacant.
    slots->edit(kSlot) = sim::new_actor_slot(kTeam, 3, 100, px(20), px(30));
    context.animals = &animals;
    context.random = &random;
    // The six numbers are member counts by team, starting with team 1. Here teams 1 to 3 have
    // three members each, so member 9 or team 4 is no valid owner.
    context.journal = AnimalJournalContext{&journal, &actors, {3, 3, 3, 0, 0, 0}};
    context.failure_detail = &failure_detail;
  }
  // Gives the raw result, for tests that expect an error; the others go through taken().
  std::expected<bool, MovementSessionError> apply(const MatchCommand& c, std::uint32_t team = kTeam) {
    return animal_owner_input(context, c, kSlot, team);
  }
  // A failed call also comes back as false, so the expectation inside is what keeps an error from
  // passing as "not taken" in an EXPECT_FALSE.
  bool taken(const MatchCommand& c, std::uint32_t team = kTeam) {
    auto result = apply(c, team);
    EXPECT_TRUE(result.has_value()) << (result ? "" : failure_detail.value_or(""));
    return result.value_or(false);
  }
  AnimalOwnerRecord& at(std::size_t i) { return animals.records.at(i); }
};

// ---------------------------------------------------------------------------------------------
// Candidates.

TEST(AnimalOwnerInput, CandidatesAreOfferedByOrderKeyThenIndex) {
  AnimalWorld w;
  w.animals.records = {animal(7), animal(3), animal(1, kProfile, 3), animal(3)};
  EXPECT_FALSE(w.taken(command(CommandTag::SetFuse)));
  // Key 3 comes before key 7, and the tie between indices 1 and 3 goes to the lower index. Index 2
  // has the lowest key but belongs to team 3. The candidates are written back even though none of
  // them took the command.
  EXPECT_EQ(w.animals.writes, (std::vector<std::size_t>{1, 3, 0}));
}

TEST(AnimalOwnerInput, VacantBlockedAndStatelessAnimalsAreSkipped) {
  AnimalWorld w;
  w.animals.records = {animal(1), animal(2), animal(3), animal(4)};
  w.at(0).present = 2;
  w.at(1).input_blocked = 1;
  w.at(2).state = 2;
  w.at(3).input_blocked = 2;  // only bit 0 blocks
  // With all four in flight, aim would turn any animal it was offered to, so an unchanged heading
  // shows that the animal was skipped.
  for (auto& r : w.animals.records) r.flight_phase = 1;
  EXPECT_TRUE(w.taken(aim(true, false)));
  EXPECT_EQ(w.animals.writes, (std::vector<std::size_t>{3}));
  EXPECT_EQ(w.at(0).heading, 0);
  EXPECT_EQ(w.at(3).heading, -kAnimalSteerStep);
}

TEST(AnimalOwnerInput, WithoutAnimalsNothingIsTaken) {
  AnimalWorld w;
  EXPECT_FALSE(w.taken(kFire));
  w.animals.records = {animal(1)};
  EXPECT_FALSE(w.taken(kFire, 3));
  // The whole record is compared, so a command from team 3 may not change any field of team 2's
  // animal.
  EXPECT_EQ(w.at(0), animal(1));
}

// ---------------------------------------------------------------------------------------------
// Fire.

TEST(AnimalFire, TriggerOnlyProfilesTriggerOrPassTheCommandOn) {
  AnimalWorld w;
  w.animals.records = {animal(1, kTriggerProfile)};
  EXPECT_FALSE(w.taken(kFire));  // trigger 0: the weapon steps see it
  EXPECT_EQ(w.at(0), animal(1, kTriggerProfile));
  w.at(0).trigger = 1;
  EXPECT_TRUE(w.taken(kFire));
  EXPECT_EQ(w.at(0).detonate, 1);
  // Trigger 1 detonates at once and draws nothing. An extra draw here would shift every later
  // value of the play stream.
  EXPECT_EQ(w.random, sim::EngineRandomSet::seeded(77));
}

TEST(AnimalFire, ADelayedTriggerDrawsADelayBelowHalfASecond) {
  AnimalWorld w;
  w.animals.records = {animal(1, kTriggerProfile)};
  w.at(0).trigger = 2;
  // A second set from the same seed predicts the draw. Comparing the full sets at the end proves
  // that exactly one value was drawn, and from the play stream.
  sim::EngineRandomSet expected = sim::EngineRandomSet::seeded(77);
  const std::uint32_t x = expected.play.draw();
  EXPECT_TRUE(w.taken(kFire));
  EXPECT_EQ(w.at(0).trigger, 0);
  // The low 16 bits are taken first, then the remainder by 500: a draw of 70000 gives 4464 and
  // then 464. Leaving out the first step would give 0 for the same draw.
  EXPECT_EQ(w.at(0).delay_ms, (x % 65536) % 500);
  EXPECT_LT(w.at(0).delay_ms, 500u);
  EXPECT_EQ(w.random, expected);
}

// This profile has control mode 1, which launches from phase 0. In phase 2 the same Fire acts on
// the trigger instead, and the phase stays 2.
TEST(AnimalFire, AnEndedFlightTriggersAsWell) {
  AnimalWorld w;
  w.animals.records = {animal(1)};
  w.at(0).flight_phase = 2;
  w.at(0).trigger = 1;
  EXPECT_TRUE(w.taken(kFire));
  EXPECT_EQ(w.at(0).detonate, 1);
  EXPECT_EQ(w.at(0).flight_phase, 2);
}

// Hold is checked ahead of both the trigger and the launch: trigger is set to 1 here, yet the
// command is not taken and nothing is journaled.
TEST(AnimalFire, AHeldAnimalIgnoresFire) {
  AnimalWorld w;
  w.animals.records = {animal(1)};
  w.at(0).hold = 1;
  w.at(0).trigger = 1;
  EXPECT_FALSE(w.taken(kFire));
  EXPECT_TRUE(w.journal.index.empty());
}

TEST(AnimalFire, TheLaunchStopsTheAnimalAndJournalsRequestAndSounds) {
  AnimalWorld w;
  w.animals.records = {animal(1)};
  // Speed, heading and flight word start nonzero so that the launch has to reset them visibly.
  w.at(0).vx = px(5);
  w.at(0).vy = px(-3);
  w.at(0).heading = 900;
  w.at(0).flight_word = 5;
  EXPECT_TRUE(w.taken(kFire));
  const AnimalOwnerRecord& r = w.at(0);
  EXPECT_EQ(r.vx, 0);
  EXPECT_EQ(r.vy, 0);
  EXPECT_EQ(r.launched, 1u);
  EXPECT_EQ(r.flight_phase, 1);
  EXPECT_EQ(r.heading, 0);
  EXPECT_EQ(r.flight_word, 0u);
  EXPECT_EQ(r.loop_present, 1u);
  EXPECT_EQ(r.loop_cue, kLoopSound);
  // The order is fixed: the request, then the launch cue, then the loop cue.
  ASSERT_EQ(w.journal.index.size(), 3u);
  EXPECT_EQ(w.journal.index[0],
            (JournalIndexEntry{kSlot, kAnimalRequestEntry, {kTeam, kAnimalLaunchRequest, kTeam}}));
  EXPECT_EQ(w.journal.index[1].entity, kSlot);
  EXPECT_EQ(w.journal.index[1].kind, kAnimalOwnedCueKind);
  EXPECT_EQ(w.journal.index[1].data[0], kTeam);
  // The launch sound is an effect of the owner's actor, while the loop sound below belongs to the
  // animal's own entity.
  ASSERT_EQ(w.journal.actor_effects.size(), 1u);
  EXPECT_EQ(w.journal.actor_effects[0],
            cue_payload(CueRequest{kLaunchSound, kAnimalLaunchCue, px(1), px(1), 0}));
  ASSERT_EQ(w.journal.entity_effects.size(), 1u);
  // Entity 48 is the animal at index 0 and 1 is its order key. The third value packs the owner,
  // team in the low 32 bits and member above: 2 + 3 * 2^32.
  EXPECT_EQ(w.journal.entity_effects[0],
            (EntityEffect{48, 1, kTeam | (std::uint64_t{3} << 32),
                          cue_payload(CueRequest{kLoopSound, kAnimalLoopCue, px(1), px(1), 0})}));
  EXPECT_EQ(w.journal.index[2].kind, kAnimalLoopCueKind);
}

TEST(AnimalFire, ALaunchWithoutSoundsOnlyJournalsTheRequest) {
  AnimalWorld w;
  // A sound number of 0 means no cue entry at all, and the record must then not claim that a loop
  // is playing.
  w.animals.records = {animal(1, kQuietProfile)};
  EXPECT_TRUE(w.taken(kFire));
  EXPECT_EQ(w.journal.index.size(), 1u);
  EXPECT_EQ(w.at(0).loop_present, 0u);
}

TEST(AnimalFire, TheEndOfFlightSlowsTheAnimalAndFacesItsHeading) {
  struct Case {
    std::int32_t heading;
    std::int32_t direction;
  };
  // Only the low 16 bits of the heading count: 0 to 0x7FFF faces 1, 0x8000 to 0xFFFF faces -1. So
  // 0x18000 reads as 0x8000, 0x10000 as 0, and -1456 as 0xFA50.
  for (const Case& c : {Case{0, 1}, Case{0x7FFF, 1}, Case{0x8000, -1}, Case{-1456, -1}, Case{0x18000, -1},
                        Case{0x10000, 1}}) {
    AnimalWorld w;
    w.animals.records = {animal(1)};
    AnimalOwnerRecord& r = w.at(0);
    r.flight_phase = 1;
    r.launched = 1;
    r.loop_present = 1;
    // Neither of the two possible results, so a direction that was not written would be noticed.
    r.direction = 5;
    r.heading = c.heading;
    r.vx = 7;
    r.vy = -7;
    EXPECT_TRUE(w.taken(kFire));
    EXPECT_EQ(w.at(0).direction, c.direction) << c.heading;
    EXPECT_EQ(w.at(0).vx, 2);
    // A third of the speed, cut toward zero: -7 becomes -2, where rounding down would give -3.
    EXPECT_EQ(w.at(0).vy, -2);
    EXPECT_EQ(w.at(0).launched, 0u);
    EXPECT_EQ(w.at(0).loop_present, 0u);
    EXPECT_EQ(w.at(0).flight_phase, 2);
    // Clearing the loop adds no entry of its own; the flight end request is the only one.
    ASSERT_EQ(w.journal.index.size(), 1u);
    EXPECT_EQ(w.journal.index[0],
              (JournalIndexEntry{kSlot, kAnimalRequestEntry, {kTeam, kAnimalFlightEndRequest, kTeam}}));
  }
}

TEST(AnimalFire, EveryCandidateIsOfferedTheCommand) {
  AnimalWorld w;
  // Index 1 has the lower key and is offered Fire first; with trigger 0 it passes. Index 0 then
  // launches, which makes the overall result true.
  w.animals.records = {animal(2, kQuietProfile), animal(1, kTriggerProfile)};
  EXPECT_TRUE(w.taken(kFire));  // the second in order does not take it, the first did
  EXPECT_EQ(w.at(0).flight_phase, 1);
  EXPECT_EQ(w.animals.writes, (std::vector<std::size_t>{1, 0}));
}

TEST(AnimalFire, AFailingRequestFailsTheTickAndKeepsEarlierAnimals) {
  AnimalWorld w;
  w.animals.records = {animal(1, kQuietProfile), animal(2, kQuietProfile)};
  // Team 2 has three members, so the request for this animal's launch finds no owner.
  w.at(1).owner_member = 9;
  w.failure_detail = "an older text";
  auto result = w.apply(kFire);
  ASSERT_FALSE(result);
  // The error itself carries only the general label. The specific reason goes into failure_detail,
  // replacing the older text.
  EXPECT_EQ(result.error(), MovementSessionError::invalid(kAnimalOwnerInputLabel));
  EXPECT_EQ(w.failure_detail, std::string(kAnimalWithoutSource));
  EXPECT_EQ(w.at(0).flight_phase, 1);
  EXPECT_EQ(w.at(1).flight_phase, 0);
  // An animal is written only after its own step succeeded. The first launch is therefore kept,
  // and the second animal stays as it was, still in phase 0.
  EXPECT_EQ(w.animals.writes, (std::vector<std::size_t>{0}));
}

// ---------------------------------------------------------------------------------------------
// Steering.

TEST(AnimalSteering, AimTurnsAFlyingAnimalAndIsTakenEvenWithoutFlags) {
  struct Case {
    bool up;
    bool down;
    std::int32_t heading;
  };
  for (const CommandTag tag : {CommandTag::Aim, CommandTag::AimAlias}) {
    // Up subtracts 1456 and down adds it, so both together cancel out and leave 100.
    for (const Case& c : {Case{false, false, 100}, Case{true, false, 100 - 1456},
                          Case{false, true, 100 + 1456}, Case{true, true, 100}}) {
      AnimalWorld w;
      w.animals.records = {animal(1)};
      w.at(0).flight_phase = 1;
      w.at(0).heading = 100;
      EXPECT_TRUE(w.taken(aim(c.up, c.down, tag)));
      EXPECT_EQ(w.at(0).heading, c.heading);
    }
  }
}

TEST(AnimalSteering, ControlCodesTurnOnlyInFlight) {
  struct Case {
    std::uint8_t flight_phase;
    std::uint32_t code;
    bool taken;
    std::int32_t heading;
  };
  // Code 1023 turns like up and 1024 like down. Code 1025 is passed on, as are the steering codes
  // before launch and after the flight has ended.
  for (const Case& c : {Case{1, 1023, true, -1456}, Case{1, 1024, true, 1456}, Case{1, 1025, false, 0},
                        Case{0, 1023, false, 0}, Case{2, 1024, false, 0}}) {
    AnimalWorld w;
    w.animals.records = {animal(1)};
    w.at(0).flight_phase = c.flight_phase;
    EXPECT_EQ(w.taken(control(c.code)), c.taken) << c.code;
    EXPECT_EQ(w.at(0).heading, c.heading);
  }
  AnimalWorld w;
  w.animals.records = {animal(1)};
  EXPECT_FALSE(w.taken(aim(true, false)));  // on the ground
}

// ---------------------------------------------------------------------------------------------
// Writers.

TEST(AnimalWriters, EntityIdsSkipTheGraves) {
  EXPECT_EQ(animal_entity_id(0), 48u);
  EXPECT_EQ(animal_entity_id(511), 559u);
  // Ids run from 48 without a gap up to index 511. From index 512 on they are 49 higher, which
  // leaves 560 to 608 free: 48 + 512 + 49 = 609.
  EXPECT_EQ(animal_entity_id(512), 609u);
}

TEST(AnimalWriters, ARequestWithoutAnOwnerAppendsNothing) {
  AnimalWorld w;
  AnimalJournalContext c{&w.journal, &w.actors, {3, 3, 0, 0, 0, 0}};
  // The source lists index, order key, team and member. Team 0 means no owner, which a request
  // cannot do without, although a cue can.
  auto result = push_animal_request(c, AnimalSource{0, 1, 0, 0}, 1066, 0);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message(), kBudgetText);
  EXPECT_TRUE(w.journal.index.empty());
}

TEST(AnimalWriters, TheOwnerMustBeAConfiguredTumbet) {
  AnimalWorld w;
  AnimalJournalContext c{&w.journal, &w.actors, {3, 3, 0, 0, 0, 0}};
  // In order: a team beyond the six, member 0, a member above the team's three, and a team with no
  // members.
  for (const AnimalSource& source : {AnimalSource{0, 1, 7, 1}, AnimalSource{0, 1, 2, 0},
                                     AnimalSource{0, 1, 2, 9}, AnimalSource{0, 1, 3, 1}}) {
    EXPECT_EQ(push_animal_request(c, source, 1066, 2).error().message(), kAnimalWithoutSource);
    EXPECT_EQ(push_animal_cue(c, source, 5, 5).error().message(), kAnimalWithoutSource);
  }
  EXPECT_TRUE(w.journal.index.empty());
}

TEST(AnimalWriters, ACueWithoutAnOwnerGoesToTheAnimalsEntity) {
  AnimalWorld w;
  AnimalJournalContext c{&w.journal, &w.actors, {3, 3, 0, 0, 0, 0}};
  ASSERT_TRUE(push_animal_cue(c, AnimalSource{600, 99, 0, 4}, 31, 5));
  ASSERT_EQ(w.journal.entity_effects.size(), 1u);
  // Index 600 lies past the gap, so its id is 48 + 600 + 49 = 697. The team half of the packed
  // owner is 0, but member 4 is still stored.
  EXPECT_EQ(w.journal.entity_effects[0],
            (EntityEffect{697, 99, std::uint64_t{4} << 32, cue_payload(CueRequest{31, 5, px(1), px(1), 0})}));
  EXPECT_EQ(w.journal.index.at(0).kind, kAnimalUnownedCueKind);
}

// An owned animal's cue plays from its owner's actor; once that tumbet is gone (its slot vacant)
// the cue is left out, and the animal goes on.
TEST(AnimalWriters, AnOwnedCuePlaysFromTheOwnerAndIsLeftOutOnceTheOwnerIsGone) {
  AnimalWorld w;
  AnimalJournalContext c{&w.journal, &w.actors, {3, 3, 0, 0, 0, 0}};
  ASSERT_TRUE(push_animal_cue(c, AnimalSource{0, 1, kTeam, 3}, 31, 5));
  ASSERT_EQ(w.journal.actor_effects.size(), 1u);
  EXPECT_EQ(w.journal.actor_effects[0], cue_payload(CueRequest{31, 5, px(1), px(1), 0}));
  EXPECT_EQ(w.journal.index.back().entity, kSlot);
  EXPECT_EQ(w.journal.index.back().kind, kAnimalOwnedCueKind);

  w.slots->edit(kSlot) = sim::vacant_actor_slot();
  const std::size_t entries = w.journal.index.size();
  // The roster still lists the owner, so this is a success that appends nothing and not an error;
  // failing here would end the tick for the animal.
  ASSERT_TRUE(push_animal_cue(c, AnimalSource{0, 1, kTeam, 3}, 31, 5));
  EXPECT_EQ(w.journal.index.size(), entries);
  EXPECT_EQ(w.journal.actor_effects.size(), 1u);
}

TEST(AnimalWriters, AClosedJournalRefusesTheRequestAndFlushesFirst) {
  AnimalWorld w;
  AnimalJournalContext c{&w.journal, &w.actors, {3, 3, 0, 0, 0, 0}};
  // A request already waiting in the owner's slot. The push must move it out first, which leaves
  // the slot's count at 0.
  ASSERT_TRUE(w.slots->edit(kSlot).append_request(3, 0, 0, 0));
  ASSERT_TRUE(push_animal_request(c, AnimalSource{0, 1, 2, 3}, 1066, 2));
  EXPECT_EQ(w.slots->operator[](kSlot).request_count, 0u);
  // Counted before the journal is closed, so the refused push can be shown to add nothing.
  const std::size_t entries = w.journal.index.size();
  w.journal.poisoned = true;
  EXPECT_TRUE(push_animal_request(c, AnimalSource{0, 1, 2, 3}, 1066, 2).error().message().find("budget") !=
              std::string::npos);
  EXPECT_EQ(w.journal.index.size(), entries);
}

}  // namespace
}  // namespace zk::engine
