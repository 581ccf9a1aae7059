// The local match requests (draw, sudden death, cheat words) and the application of pending cheat
// words on a tick's working state.
#include "zk/engine/local_requests.h"

#include <gtest/gtest.h>

#include <bit>
#include <utility>

#include "zk/configuration/match_configuration.h"
#include "zk/engine/match_engine.h"
#include "zk/match_testkit/prepared_match_builder.h"

namespace zk::engine {
namespace {

using configuration::KindWeaponPair;

// Each call builds a separate engine, so a test or table case can spoil its copy without affecting
// another. Two teams of three fill slots 0 to 2 and 8 to 10, because a team owns eight consecutive
// slots.
std::unique_ptr<MatchEngine> local_match() {
  auto prepared = match_testkit::build_prepared_match(match_testkit::even_recipe(2, 3));
  EXPECT_TRUE(prepared.has_value()) << prepared.error();
  return build_match_engine(std::move(*prepared));
}

// The engine fields a request may write, to see that a refusal writes none of them.
struct RequestFields {
  sim::TurnRecord turn;
  std::uint8_t forced_draw;
  std::uint8_t pending_sudden_death;
  std::uint8_t cheats_pending;
  std::uint8_t cheats_shared;
  SuddenDeath sudden_death;
  // The defaulted comparison covers each member, so a refusal that wrote just one byte of the turn
  // or sudden death record still shows up as a difference.
  friend bool operator==(const RequestFields&, const RequestFields&) = default;
};

// The initialisers match the struct by position, and four neighbours share the type std::uint8_t,
// so swapping two of them would still compile. A field added to the struct but not here would be
// zero in both snapshots and would hide a change.
RequestFields fields_of(const MatchEngine& e) {
  return {e.turn, e.forced_draw, e.pending_sudden_death, e.cheats_pending, e.cheats_shared, e.sudden_death};
}

// The ASSERT keeps error() from being read on a result that holds a value. It leaves only this
// helper, so the calling test carries on after a failure.
void expect_refused(std::expected<void, base::TextError> result, std::string_view text) {
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().message(), text);
}

TEST(RequestDraw, EndsAPlainLocalMatchAsADraw) {
  auto engine = local_match();
  ASSERT_TRUE(match_outcome_open(engine->turn));
  ASSERT_TRUE(request_draw(*engine).has_value());
  EXPECT_EQ(engine->turn.phase, sim::TurnPhase::MatchOver);
  EXPECT_EQ(engine->turn.no_winner, 1);
  // A draw is told by no_winner, not by a team number: outcome_team stays 0, while a won match
  // holds the team there.
  EXPECT_EQ(engine->turn.outcome_team, 0);
  EXPECT_EQ(engine->forced_draw, 1);
  EXPECT_FALSE(match_outcome_open(engine->turn));

  // The match now has its outcome: a second request is refused and changes nothing.
  const RequestFields before = fields_of(*engine);
  expect_refused(request_draw(*engine), kDrawUnavailable);
  EXPECT_EQ(fields_of(*engine), before);
}

// The two blocks refuse for different reasons, the menu scope and an outcome that already exists,
// yet both must give the same message. A new engine in the second block keeps the changed scope
// from causing its refusal.
TEST(RequestDraw, IsRefusedInMissionsAndAfterTheMatchEnded) {
  {
    auto engine = local_match();
    engine->configuration.match_menu_scope = 1;
    const RequestFields before = fields_of(*engine);
    expect_refused(request_draw(*engine), kDrawUnavailable);
    EXPECT_EQ(fields_of(*engine), before);
  }
  {
    auto engine = local_match();
    engine->turn.phase = sim::TurnPhase::MatchOver;
    engine->turn.outcome_team = 2;  // team 2 won
    const RequestFields before = fields_of(*engine);
    expect_refused(request_draw(*engine), kDrawUnavailable);
    EXPECT_EQ(fields_of(*engine), before);
  }
}

TEST(RequestSuddenDeath, TheFirstRequestInARunningMatchIsAccepted) {
  auto engine = local_match();
  // With a round time of zero the build sets transition_delay to 1, and nonzero delays are among
  // the states refused in the next test. This guard makes sure that acceptance is really being
  // tested.
  ASSERT_NE(engine->sudden_death.round_ms, 0u);
  ASSERT_TRUE(request_sudden_death(*engine).has_value());
  EXPECT_EQ(engine->pending_sudden_death, 1);
  // A pending request refuses the next one.
  expect_refused(request_sudden_death(*engine), kSuddenDeathUnavailable);
  EXPECT_EQ(engine->pending_sudden_death, 1);
}

TEST(RequestSuddenDeath, IsRefusedWhenAlreadyUnderWayOrNotAvailable) {
  struct Case {
    const char* name;
    // A plain function pointer is enough because the lambdas capture nothing and receive the
    // engine as their argument.
    void (*set)(MatchEngine&);
  };
  // Each row changes one field of a match that would otherwise accept the request, so a refusal
  // can be put down to that field alone. The two delays, 1000 and -1, show that the check is for
  // nonzero and not for a positive value.
  const Case cases[] = {
      {"mission", [](MatchEngine& e) { e.configuration.match_menu_scope = 2; }},
      {"match over", [](MatchEngine& e) { e.turn.outcome_team = 1; }},
      {"drawn", [](MatchEngine& e) { e.turn.no_winner = 1; }},
      {"pending", [](MatchEngine& e) { e.pending_sudden_death = 1; }},
      {"counting down", [](MatchEngine& e) { e.sudden_death.transition_delay = 1000; }},
      {"counting down (negative)", [](MatchEngine& e) { e.sudden_death.transition_delay = -1; }},
      {"active", [](MatchEngine& e) { e.sudden_death.active = 1; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto engine = local_match();
    c.set(*engine);
    // The snapshot is taken after the case has changed its field; taken earlier, it would differ
    // from the engine even when the request wrote nothing.
    const RequestFields before = fields_of(*engine);
    expect_refused(request_sudden_death(*engine), kSuddenDeathUnavailable);
    EXPECT_EQ(fields_of(*engine), before);
  }
}

TEST(RequestCheatWord, SetsTheWordsBitOnce) {
  auto engine = local_match();
  // Word n uses bit n of the byte, so bit 0 stays unused and 7 is the highest word that fits. Word
  // 2 passes here only if the secret weapons of the built match are configured.
  for (std::uint8_t word = 1; word <= 7; ++word) {
    ASSERT_TRUE(request_cheat_word(*engine, word).has_value()) << int{word};
    EXPECT_NE(engine->cheats_pending & (1u << word), 0u);
  }
  // Words 1 to 7 together give 2 + 4 + 8 + 16 + 32 + 64 + 128 = 254, which is 0xFE.
  EXPECT_EQ(engine->cheats_pending, 0xFE);
  // Asking again succeeds and leaves the byte alone, so the bit has to be set by OR. Toggling bit
  // 4 would turn 0xFE into 0xEE, and adding 16 would wrap to 0x0E.
  ASSERT_TRUE(request_cheat_word(*engine, 4).has_value());
  EXPECT_EQ(engine->cheats_pending, 0xFE);
  EXPECT_EQ(engine->cheats_shared, 0);  // only a tick gives it effect
}

TEST(RequestCheatWord, WordsOutsideOneToSevenAreRefusedFirst) {
  // Scope 1 would refuse a valid word with kCheatWordsLocalOnly. Getting kNotACheatWord there too
  // proves that the range is checked before the scope.
  for (const std::uint8_t scope : {std::uint8_t{0}, std::uint8_t{1}}) {
    for (const std::uint8_t word : {std::uint8_t{0}, std::uint8_t{8}, std::uint8_t{255}}) {
      auto engine = local_match();
      engine->configuration.match_menu_scope = scope;
      expect_refused(request_cheat_word(*engine, word), kNotACheatWord);
      EXPECT_EQ(engine->cheats_pending, 0);
    }
  }
}

TEST(RequestCheatWord, IsRefusedOutsidePlainLocalMatches) {
  auto engine = local_match();
  engine->configuration.match_menu_scope = 1;
  for (std::uint8_t word = 1; word <= 7; ++word)
    expect_refused(request_cheat_word(*engine, word), kCheatWordsLocalOnly);
  EXPECT_EQ(engine->cheats_pending, 0);
}

// The test moves the counts and pairs step by step on one engine, so the order of the blocks
// matters. cheats_pending is reset after each accepted request; otherwise the later checks would
// see an old bit.
TEST(RequestCheatWord, GrabfestNeedsEverySecretWeaponConfigured) {
  auto engine = local_match();
  // This is a reference into the engine, so the edits below are what the next request reads.
  configuration::EngineConfigurationWords& world = engine->world_configuration;
  world.first_count = 0;
  world.second_count = 0;
  // Empty lists: nothing to check.
  ASSERT_TRUE(request_cheat_word(*engine, 2).has_value());
  engine->cheats_pending = 0;

  // Only weapons 40 and 41 stay configured, which makes 7, 42 and 43 usable as missing ones. The
  // first member of a pair marks a secret weapon with 1, and the second is the weapon id.
  engine->configuration.weapons.clear();
  engine->configuration.weapons.push_back(configuration::ConfiguredWeapon{.id = 40});
  engine->configuration.weapons.push_back(configuration::ConfiguredWeapon{.id = 41});
  world.first_pairs[0] = KindWeaponPair{0, 7};  // not a secret weapon: not checked
  world.first_pairs[1] = KindWeaponPair{1, 40};
  world.first_count = 2;
  world.second_pairs[0] = KindWeaponPair{1, 41};
  world.second_pairs[1] = KindWeaponPair{1, 42};  // beyond the count: not checked
  world.second_count = 1;
  // Passing shows both filters at work: weapon 7 is missing but has kind 0, and weapon 42 is
  // missing but sits at index 1 while the count is 1.
  ASSERT_TRUE(request_cheat_word(*engine, 2).has_value());
  EXPECT_EQ(engine->cheats_pending, 1u << 2);
  engine->cheats_pending = 0;

  // A secret weapon of either list that is not configured refuses the word.
  world.second_count = 2;
  expect_refused(request_cheat_word(*engine, 2), kGrabfestNeedsSecretWeapons);
  // The second list is made valid again before the first one is broken, so the next refusal can
  // only come from weapon 43.
  world.second_count = 1;
  world.first_pairs[2] = KindWeaponPair{1, 43};
  world.first_count = 3;
  expect_refused(request_cheat_word(*engine, 2), kGrabfestNeedsSecretWeapons);
  EXPECT_EQ(engine->cheats_pending, 0);
  // The other words do not look at the lists.
  EXPECT_TRUE(request_cheat_word(*engine, 3).has_value());
}

TEST(RequestCheatWordDeathTest, AWeaponListCountAbove16IsABrokenInvariant) {
  auto engine = local_match();
  engine->world_configuration.first_count = 0;
  // One above the limit of 16. The first list is emptied so that the second count alone has to
  // trigger the check.
  engine->world_configuration.second_count = 17;
  EXPECT_DEATH(static_cast<void>(request_cheat_word(*engine, 2)), "at most 16 pairs");
}

// The tick's working state for the cheat words, taken from an engine.
struct Working {
  RootHud hud;
  configuration::EngineConfigurationWords world;
  SlotTable actors;
  std::uint8_t shared = 0;
  // The result refers to the members of this object, which is how the tests see the effects in w
  // afterwards. It must not outlive the Working it came from.
  CheatWorkingCopies copies() { return CheatWorkingCopies{hud, world, actors, shared}; }
};

// The four parts are copies, so applying words to them leaves the engine as the untouched
// reference for comparisons. Changes a test makes to the engine must come before this call to be
// included.
std::unique_ptr<Working> working_of(const MatchEngine& e) {
  auto w = std::make_unique<Working>();
  w->hud = e.root_hud;
  w->world = e.world_configuration;
  w->actors = e.actors;
  w->shared = e.cheats_shared;
  return w;
}

// Builds the mask in the layout of cheats_pending: bits({4, 5, 7}) is 16 + 32 + 128 = 176. Words
// must lie in 0 to 7, since the cast drops higher bits.
std::uint8_t bits(std::initializer_list<int> words) {
  unsigned b = 0;
  for (const int w : words) b |= 1u << w;
  return static_cast<std::uint8_t>(b);
}

TEST(ApplyPendingCheatWords, WordsFourFiveAndSevenChangeTheActors) {
  auto engine = local_match();
  // Slot 1 has its health unbound: words 4 and 7 pass it over, word 5 does not.
  engine->actors.edit(1).health.bound = 0;
  auto w = working_of(*engine);
  auto copies = w->copies();
  apply_pending_cheat_words(bits({4, 5, 7}), copies);

  for (std::size_t s = 0; s < sim::kActorSlots; ++s) {
    SCOPED_TRACE(s);
    const sim::MatchActorSlot& slot = w->actors[s];
    if (!slot.occupied()) {
      // Empty slots must stay identical to the engine's, so the words may not write to a slot just
      // because it exists.
      EXPECT_EQ(slot, engine->actors[s]);
      continue;
    }
    EXPECT_EQ(slot.cheat_word, 1u);
    // Slot 1 is the one with unbound health, so its health fields keep 0 while cheat_word is still
    // set to 1.
    const std::uint32_t expected = s == 1 ? 0 : 1;
    EXPECT_EQ(slot.health.bound, expected);
    EXPECT_EQ(slot.health.record.fall_variant, expected);
    EXPECT_EQ(slot.health.record.damage_guard, expected);
  }
  EXPECT_EQ(w->shared, bits({4, 5, 7}));
  // One caption is queued for each applied word, so three words add three entries.
  EXPECT_EQ(w->hud.waiting(), engine->root_hud.waiting() + 3);
}

TEST(ApplyPendingCheatWords, EachWordRaisesTheCaptionAndIsRecordedExceptGrabfest) {
  auto engine = local_match();
  for (std::uint8_t word = 1; word <= 7; ++word) {
    SCOPED_TRACE(int{word});
    auto w = working_of(*engine);
    // With the ring emptied first, exactly one caption may wait, and the entry at the read
    // position must be the one just raised.
    clear_root_captions(w->hud);
    auto copies = w->copies();
    apply_pending_cheat_words(static_cast<std::uint8_t>(1u << word), copies);

    ASSERT_EQ(w->hud.waiting(), 1u);
    const RootHudEntry& entry = w->hud.entries[w->hud.read];
    EXPECT_EQ(entry.tag, 0u);
    EXPECT_EQ(entry.caption_word, 23u);
    EXPECT_EQ(entry.caption(), "*** OK ***");
    // Word 2 takes effect through the world selector and leaves the shared byte at 0. Each other
    // word appears there under its own bit, for example 8 for word 3.
    EXPECT_EQ(w->shared, word == 2 ? 0 : 1u << word);
    EXPECT_EQ(w->world.selector, word == 2 ? 8u : engine->world_configuration.selector);
    EXPECT_EQ(w->world.flag, word == 3 ? 1u : engine->world_configuration.flag);
    // Words 1, 2, 3 and 6 must leave the whole slot table equal to the engine's.
    if (word != 4 && word != 5 && word != 7) {
      EXPECT_EQ(w->actors, engine->actors);
    }
  }
}

TEST(ApplyPendingCheatWords, NothingPendingChangesNothing) {
  auto engine = local_match();
  auto w = working_of(*engine);
  auto copies = w->copies();
  apply_pending_cheat_words(0, copies);
  // The same copies are used again, which works because the call before must have changed nothing.
  apply_pending_cheat_words(1, copies);  // bit 0 is no word
  EXPECT_EQ(w->hud, engine->root_hud);
  EXPECT_EQ(w->world, engine->world_configuration);
  EXPECT_EQ(w->actors, engine->actors);
  EXPECT_EQ(w->shared, 0);
}

TEST(ApplyPendingCheatWords, AFullCaptionRingDropsTheCaptionNotTheEffect) {
  auto engine = local_match();
  auto w = working_of(*engine);
  clear_root_captions(w->hud);
  while (!w->hud.ring_full()) ASSERT_TRUE(push_root_caption(w->hud, "filler", 1));
  // The snapshot of the full ring shows that no waiting caption is overwritten or pushed out by a
  // new one.
  const RootHud full = w->hud;
  auto copies = w->copies();
  apply_pending_cheat_words(bits({3, 6}), copies);
  EXPECT_EQ(w->hud, full);
  // Word 3 still sets the flag and both words are recorded, so a caption that finds no room must
  // not end the application early.
  EXPECT_EQ(w->world.flag, 1);
  EXPECT_EQ(w->shared, bits({3, 6}));
}

TEST(ApplyPendingCheatWords, KeepsWhatWasRecordedBefore) {
  auto engine = local_match();
  auto w = working_of(*engine);
  w->shared = bits({1});
  auto copies = w->copies();
  apply_pending_cheat_words(bits({2, 6}), copies);
  // New words are merged into the recorded ones: 2 for word 1 plus 64 for word 6 gives 66. Word 2
  // was applied as well but leaves no bit.
  EXPECT_EQ(w->shared, bits({1, 6}));
}

// A failed tick rolls its working slots back; the engine's pending words were never touched.
TEST(ApplyPendingCheatWords, SlotChangesAreTakenBackWithAFailedTick) {
  auto engine = local_match();
  ASSERT_TRUE(request_cheat_word(*engine, 5).has_value());
  ASSERT_TRUE(request_cheat_word(*engine, 7).has_value());
  const SlotTable before = engine->actors;
  // The mark has to be taken before the words are applied, as rollback returns the table to the
  // state at the mark.
  const SlotTable::Mark mark = engine->actors.mark();
  RootHud hud = engine->root_hud;
  configuration::EngineConfigurationWords world = engine->world_configuration;
  std::uint8_t shared = engine->cheats_shared;
  // Unlike the other tests, the slots here are the engine's own table, because rollback works on
  // that table. The caption ring, world words and shared byte are local copies that can simply be
  // dropped.
  CheatWorkingCopies copies{hud, world, engine->actors, shared};
  apply_pending_cheat_words(engine->cheats_pending, copies);
  // Without this check the comparison after the rollback would also pass if the words had changed
  // nothing.
  EXPECT_NE(engine->actors, before);
  engine->actors.rollback(mark);
  EXPECT_EQ(engine->actors, before);
  // Applying does not consume the requests: 32 + 128 = 160 is still pending after the rollback.
  EXPECT_EQ(engine->cheats_pending, bits({5, 7}));
}

}  // namespace
}  // namespace zk::engine
