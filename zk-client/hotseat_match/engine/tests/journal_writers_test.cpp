// The journal writers (task events, releases, acknowledgements, task-source registrations, common
// cues, committed requests, the surrender reply) and the draw-owner checks.
#include <gtest/gtest.h>

#include <map>

#include "zk/engine/journal_writers.h"
#include "zk/engine/match_engine.h"
#include "zk/engine/projectile_record.h"
#include "zk/engine/task_tree.h"
#include "zk/match_testkit/prepared_match_builder.h"

namespace zk::engine::journal_writers_test {
namespace {

using base::TextError;

// Team 1 has three members, team 2 has two, and the other sizes stay 0. The uneven sizes let the
// bounds tests tell the teams apart: member 3 exists in team 1 but not in team 2.
const CueRoster kTwoTeams{2, {3, 2, 0, 0, 0, 0}};

// The three keys stay distinct in the registry: the two world objects differ in both numbers and
// the third key is a grave. None of them is registered until a test does so.
PhysicalIdentity key_a() {
  return PhysicalIdentity::world_object(5, 11);
}
PhysicalIdentity key_b() {
  return PhysicalIdentity::world_object(6, 12);
}
PhysicalIdentity key_c() {
  return PhysicalIdentity::grave(3, 0);
}

// Only the registry needs building. The record lists stay empty, which the tests rely on when they
// assert exact list sizes after one or two calls.
RequestJournal new_journal() {
  RequestJournal journal;
  journal.registry = new_common_registry();
  return journal;
}

// A missing key is recorded as a failure and then reported as rank ~0u, which no expected rank
// equals, so the caller carries on without reading an empty optional. EXPECT is needed here
// because an ASSERT cannot be used in a function that returns a value.
std::uint32_t rank_of(const RequestJournal& journal, const PhysicalIdentity& key) {
  const auto rank = physical_identity_rank(journal.registry, key);
  EXPECT_TRUE(rank.has_value());
  return rank.value_or(~0u);
}

// The ways a journal refuses an append of two task events (96 bytes).
enum class Refusal { kPoisoned, kTaskEventsFull, kOverBudget };

// Puts the journal into one state that cannot take a pair of task events. Callers copy the journal
// after this call, so that the comparison with the copy covers the writer alone and not this
// setup.
void refuse(RequestJournal& journal, Refusal refusal) {
  switch (refusal) {
    case Refusal::kPoisoned:
      journal.poisoned = true;
      break;
    case Refusal::kTaskEventsFull:
      // Only the task list is full here; the registry list still has room. A writer that appends
      // to both must therefore check this limit before touching either list.
      journal.task_events.resize(kJournalTaskEventLimit);
      break;
    case Refusal::kOverBudget:
      // 80 bytes left: a single event would fit, a pair does not.
      journal.registry_events.resize(kJournalByteBudget / 48 - 1);
      break;
  }
}

// Tests loop over these, so a new way of refusing has to be added both to the enum and here to be
// exercised.
constexpr std::array kRefusals{Refusal::kPoisoned, Refusal::kTaskEventsFull, Refusal::kOverBudget};

TEST(JournalWriters, TaskEventCarriesSubjectAndValue) {
  RequestJournal journal = new_journal();
  ASSERT_TRUE(push_task_event(journal, 0x01020304u, 0x1122334455667788u).has_value());
  ASSERT_EQ(journal.task_events.size(), 1u);
  EXPECT_TRUE(journal.registry_events.empty());
  const TaskEvent& event = journal.task_events[0];
  EXPECT_EQ(event.kind, kTaskSceneAttached);
  EXPECT_EQ(task_event_value(event), 0x1122334455667788u);
  // The scene task is the low half of the subject: 0x01020304 gives 0x0304. The high half is still
  // kept, low byte first, so payload[10] holds 0x02 and payload[11] holds 0x01.
  EXPECT_EQ(task_event_scene_task(event), 0x0304u);
  EXPECT_EQ(event.payload[10], 0x02);
  EXPECT_EQ(event.payload[11], 0x01);
}

// A lone task event uses the same refusal text as the writers that append a pair, and it too must
// leave the journal equal to the copy taken beforehand.
TEST(JournalWriters, TaskEventRefusals) {
  for (Refusal refusal : kRefusals) {
    RequestJournal journal = new_journal();
    refuse(journal, refusal);
    // The 80 bytes that refuse() leaves would admit this single 48-byte event, so one more filler
    // event is added to bring the remainder below 48.
    if (refusal == Refusal::kOverBudget) journal.registry_events.resize(kJournalByteBudget / 48);  // 32 left
    const RequestJournal before = journal;
    const auto result = push_task_event(journal, 1, 2);
    ASSERT_FALSE(result.has_value()) << static_cast<int>(refusal);
    EXPECT_EQ(result.error().message(), "The match task event budget is exhausted.");
    EXPECT_EQ(journal, before);
  }
}

TEST(JournalWriters, ReleaseRemovesAndJournalsBothLists) {
  RequestJournal journal = new_journal();
  // Registering directly on the registry writes no journal events, so the counts below belong to
  // the release alone.
  ASSERT_TRUE(register_physical_identity(journal.registry, key_a()).has_value());
  ASSERT_TRUE(register_physical_identity(journal.registry, key_b()).has_value());
  ASSERT_TRUE(release_physical_identity(journal, key_a()).has_value());
  EXPECT_FALSE(physical_identity_rank(journal.registry, key_a()).has_value());
  // The second key starts at rank 1 and moves up to 0 once the first is gone: a release closes the
  // gap it leaves in the ranks.
  EXPECT_EQ(rank_of(journal, key_b()), 0u);
  ASSERT_EQ(journal.registry_events.size(), 1u);
  EXPECT_EQ(journal.registry_events[0], removed_body_event(key_a()));
  // The same record goes to both lists. This is why a release needs room for two events, 96 bytes,
  // and not for one.
  EXPECT_EQ(journal.task_events, journal.registry_events);
}

// A release does not require the key to be registered. The registry stays as it was, yet the
// removal is still written, in contrast to an acknowledgement, which refuses an unknown key.
TEST(JournalWriters, ReleasingAnUnregisteredKeyStillJournals) {
  RequestJournal journal = new_journal();
  const CommonRegistry registry = journal.registry;
  ASSERT_TRUE(release_physical_identity(journal, key_a()).has_value());
  EXPECT_EQ(journal.registry, registry);
  ASSERT_EQ(journal.task_events.size(), 1u);
  EXPECT_EQ(journal.task_events[0].kind, kTaskRemovedBody);
  EXPECT_EQ(task_event_identity(journal.task_events[0]), key_a());
}

// The key is registered first so that there is something to lose. The room check has to come
// before the removal, or a refused release would leave the identity gone from the registry without
// an event that says so.
TEST(JournalWriters, ReleaseRefusalsLeaveTheRegistry) {
  for (Refusal refusal : kRefusals) {
    RequestJournal journal = new_journal();
    ASSERT_TRUE(register_physical_identity(journal.registry, key_a()).has_value());
    refuse(journal, refusal);
    const RequestJournal before = journal;
    const auto result = release_physical_identity(journal, key_a());
    ASSERT_FALSE(result.has_value()) << static_cast<int>(refusal);
    EXPECT_EQ(result.error().message(), "The match task event budget is exhausted.");
    EXPECT_EQ(journal, before);
  }
}

// Slot 63763 is the last one accepted and 63764 the first refused. The slot and the second
// argument together form the world object identity that is journalled, and the slot need not be
// registered.
TEST(JournalWriters, ReleaseTaskSlotBounds) {
  RequestJournal journal = new_journal();
  ASSERT_TRUE(release_task_slot(journal, 63763, 9).has_value());
  ASSERT_EQ(journal.task_events.size(), 1u);
  EXPECT_EQ(task_event_identity(journal.task_events[0]), PhysicalIdentity::world_object(63763, 9));
  const auto refused = release_task_slot(journal, 63764, 9);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().message(), "The removed task slot is outside its registry.");
  // The count is still 1, so the refused slot was rejected before anything was appended.
  EXPECT_EQ(journal.task_events.size(), 1u);
}

TEST(JournalWriters, RanksFollowRegistrationAcknowledgementAndRelease) {
  RequestJournal journal = new_journal();
  for (const PhysicalIdentity& key : {key_a(), key_b(), key_c()}) {
    // Registering at the front pushes earlier keys back, so the ranks end up in the reverse of the
    // registration order: the third key at 0, the second at 1, the first at 2.
    ASSERT_TRUE(register_fire_task_source(journal, key, kRegisterSourceAtFront, false, 100, {}).has_value());
  }
  EXPECT_EQ(rank_of(journal, key_c()), 0u);
  EXPECT_EQ(rank_of(journal, key_b()), 1u);
  EXPECT_EQ(rank_of(journal, key_a()), 2u);

  // Acknowledging moves the key from rank 2 to 0 and shifts those that were ahead of it back by
  // one; their order among themselves does not change.
  ASSERT_TRUE(acknowledge_physical_identity(journal, key_a()).has_value());
  EXPECT_EQ(rank_of(journal, key_a()), 0u);
  EXPECT_EQ(rank_of(journal, key_c()), 1u);
  EXPECT_EQ(rank_of(journal, key_b()), 2u);
  EXPECT_EQ(journal.task_events.back(), promoted_body_event(key_a()));
  EXPECT_EQ(journal.registry_events.back(), promoted_body_event(key_a()));

  ASSERT_TRUE(release_physical_identity(journal, key_c()).has_value());
  EXPECT_EQ(rank_of(journal, key_a()), 0u);
  EXPECT_EQ(rank_of(journal, key_b()), 1u);
  // Three registrations, one acknowledgement and one release give five task events, one for each
  // call.
  EXPECT_EQ(journal.task_events.size(), 5u);
}

// Only registered keys can be moved to the front, so this fails with its own message, not the
// budget one, and appends nothing.
TEST(JournalWriters, AcknowledgingAnUnregisteredKeyIsRefused) {
  RequestJournal journal = new_journal();
  const RequestJournal before = journal;
  const auto result = acknowledge_physical_identity(journal, key_a());
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().message(), "The physical identity is not registered.");
  EXPECT_EQ(journal, before);
}

TEST(JournalWriters, AcknowledgementRefusalsKeepTheRanks) {
  for (Refusal refusal : kRefusals) {
    RequestJournal journal = new_journal();
    // With two keys registered, the second sits at rank 1. A promotion made before the refusal
    // would swap the ranks and show up in the comparison with the copy.
    ASSERT_TRUE(register_physical_identity(journal.registry, key_a()).has_value());
    ASSERT_TRUE(register_physical_identity(journal.registry, key_b()).has_value());
    refuse(journal, refusal);
    const RequestJournal before = journal;
    const auto result = acknowledge_physical_identity(journal, key_b());
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().message(), "The match task event budget is exhausted.");
    EXPECT_EQ(journal, before);
  }
}

TEST(JournalWriters, TaskSourceRecordLayout) {
  RequestJournal journal = new_journal();
  std::array<std::uint8_t, 12> payload{};
  payload[0] = 1;  // the parent-known flag of a constructed body
  payload[4] = 6;  // parent code: the world parent
  // The arguments after the key are the mode, the normal flag, the task number and the caller's
  // payload. Task 47 still passes with the normal flag set, while 48 is refused in
  // TaskSourceRefusals.
  ASSERT_TRUE(register_fire_task_source(journal, key_a(), kRegisterSource, true, 47, payload).has_value());
  ASSERT_EQ(journal.task_events.size(), 1u);
  const TaskEvent& event = journal.task_events[0];
  EXPECT_EQ(event.kind, 1u);  // the normal flag
  // The task number starts at payload[0] of the event, so the caller's own payload bytes are not
  // found at the same offsets here.
  EXPECT_EQ(event.payload[0], 47);
  EXPECT_EQ(task_event_identity(event), key_a());
  // The parent is read back from the event, which shows that the caller's flag and parent code
  // were carried over and can be decoded.
  EXPECT_EQ(task_event_parent(event), TaskParent::world());
  EXPECT_EQ(event.payload[36], kRegisterSource);
  EXPECT_EQ(journal.registry_events, journal.task_events);
  EXPECT_EQ(rank_of(journal, key_a()), 0u);
}

TEST(JournalWriters, TaskSourceModes) {
  RequestJournal journal = new_journal();
  ASSERT_TRUE(register_physical_identity(journal.registry, key_b()).has_value());
  // This mode registers at the back: the key already present keeps rank 0 and the new one gets 1.
  // Task 500 is accepted because the normal flag is off, so the limit that refuses 48 does not
  // apply.
  ASSERT_TRUE(register_fire_task_source(journal, key_a(), kRegisterSource, false, 500, {}).has_value());
  EXPECT_EQ(rank_of(journal, key_a()), 1u);
  EXPECT_EQ(journal.task_events[0].kind, 0u);
  // Any other mode registers nothing but is journalled.
  ASSERT_TRUE(register_fire_task_source(journal, key_c(), 2, false, 500, {}).has_value());
  EXPECT_FALSE(physical_identity_rank(journal.registry, key_c()).has_value());
  EXPECT_EQ(journal.task_events.size(), 2u);
}

// Two kinds of refusal are covered: arguments that cannot be registered, and a journal without
// room. Neither may leave a registration or an event behind.
TEST(JournalWriters, TaskSourceRefusals) {
  struct Case {
    PhysicalIdentity key;
    bool normal;
    std::uint64_t task;
    std::string_view text;
  };
  // Each case breaks one rule. The first uses a key that is not yet registered, so only task 48
  // with the normal flag can be at fault; the second uses task 1 without the flag, so only the
  // duplicate key can be.
  for (const Case& c :
       {Case{key_c(), true, 48, "The constructed task source is outside its normal registry."},
        Case{key_a(), false, 1, "The physical identity is already registered."}}) {
    RequestJournal journal = new_journal();
    ASSERT_TRUE(register_physical_identity(journal.registry, key_a()).has_value());
    const RequestJournal before = journal;
    const auto result =
        register_fire_task_source(journal, c.key, kRegisterSourceAtFront, c.normal, c.task, {});
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().message(), c.text);
    EXPECT_EQ(journal, before);
  }
  // These calls have a fresh key and an acceptable task number, so the journal's state is the sole
  // reason to refuse. A registration also writes to both lists and needs 96 bytes, more than the
  // 80 left in the over-budget case.
  for (Refusal refusal : kRefusals) {
    RequestJournal journal = new_journal();
    refuse(journal, refusal);
    const RequestJournal before = journal;
    const auto result = register_fire_task_source(journal, key_a(), kRegisterSource, false, 1, {});
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().message(), "The match task event budget is exhausted.");
    EXPECT_EQ(journal, before);
  }
}

TEST(JournalWriters, ARegistryFullOfSourcesRefusesTheNext) {
  RequestJournal journal = new_journal();
  // The changing first number keeps the world objects distinct, so each one takes up an entry. The
  // counter has 16 bits, so the loop ends only while the limit fits in that type.
  for (std::uint16_t i = 0; i < kRegistryEntryLimit; ++i) {
    ASSERT_TRUE(
        register_physical_identity(journal.registry, PhysicalIdentity::world_object(i, 1)).has_value());
  }
  // The key is a grave, which cannot match a world object registered above, so the refusal comes
  // from the full registry and not from a duplicate.
  const auto result = register_fire_task_source(journal, key_c(), kRegisterSource, false, 1, {});
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().message(), "The bounded normal physical registry is full.");
  EXPECT_TRUE(journal.task_events.empty());
}

// A team cue is addressed by its team number alone; the subject is left at its default. With the
// two-team roster, teams 1 and 2 are accepted while 0 and 3 are refused.
CommonCueRecord team_cue(std::uint32_t team) {
  CommonCueRecord cue;
  cue.type = kCommonTeamCue;
  cue.team = team;
  cue.sound = 4;
  cue.kind = kTurnFlowCueChannel;
  return cue;
}

CommonCueRecord entity_cue(std::uint64_t entity) {
  CommonCueRecord cue;
  cue.type = kCommonEntityCue;
  cue.subject = entity;
  // An entity cue is accepted only with flag 0; the same cue with flag 1 is refused in
  // CommonCueSubjects, so the flag is set here and not left to the default.
  cue.flag = 0;
  return cue;
}

// The member number counts from 1 within its team, so member 0 is refused and the upper bound is
// the size of that team in the roster.
CommonCueRecord actor_cue(std::uint32_t team, std::uint64_t member) {
  CommonCueRecord cue;
  cue.type = kCommonActorCue;
  cue.team = team;
  cue.subject = member;
  return cue;
}

TEST(JournalWriters, CommonCueIsIndexedAndKept) {
  RequestJournal journal = new_journal();
  // Three filler entries put the index and the cue list out of step, so a cue's position in one
  // cannot pass for its position in the other.
  journal.index.resize(3);
  ASSERT_TRUE(push_common_cue_receipt(journal, team_cue(2), kTwoTeams).has_value());
  ASSERT_TRUE(push_common_cue_receipt(journal, actor_cue(1, 3), kTwoTeams).has_value());
  ASSERT_EQ(journal.common_cues.size(), 2u);
  EXPECT_EQ(journal.common_cues[0], team_cue(2));
  EXPECT_EQ(journal.index[3], (JournalIndexEntry{kCommonCueEntity, 19, {0, 0, 0}}));
  // The first word of the entry is the cue's position in common_cues. The second cue gets 1 there,
  // although its entry is at position 4 of the index.
  EXPECT_EQ(journal.index[4], (JournalIndexEntry{kCommonCueEntity, 19, {1, 0, 0}}));
}

TEST(JournalWriters, CommonCueRosterMustBeAdmitted) {
  const std::array rosters{
      CueRoster{1, {3, 0, 0, 0, 0, 0}},  // one team
      CueRoster{7, {1, 1, 1, 1, 1, 1}},  // seven teams
      CueRoster{2, {9, 1, 0, 0, 0, 0}},  // a team of nine
      CueRoster{3, {8, 8, 3, 0, 0, 0}},  // nineteen in all
      CueRoster{2, {3, 0, 0, 0, 0, 0}},  // an empty team
  };
  for (const CueRoster& roster : rosters) {
    RequestJournal journal = new_journal();
    // The cue itself is valid for team 1, so the roster alone decides. An admitted roster has at
    // least two teams, none of them empty or larger than eight, and at most eighteen members in
    // total.
    const auto result = push_common_cue_receipt(journal, team_cue(1), roster);
    ASSERT_FALSE(result.has_value()) << int{roster.team_count};
    EXPECT_EQ(result.error().message(), "The common cue has no admitted roster.");
    EXPECT_TRUE(journal.common_cues.empty());
  }
  RequestJournal journal = new_journal();
  // The sizes 8, 8 and 2 add up to exactly 18, the largest total that passes; one more member
  // gives the refused case of nineteen.
  EXPECT_TRUE(push_common_cue_receipt(journal, team_cue(1), CueRoster{3, {8, 8, 2, 0, 0, 0}}).has_value());
}

// The type of a cue decides which fields are checked and which text a refusal carries. The cases
// sit on both sides of each bound, against a roster of three and two members.
TEST(JournalWriters, CommonCueSubjects) {
  struct Case {
    CommonCueRecord cue;
    std::string_view refusal;  // empty: accepted
  };
  // The record is taken by value, so the changes apply to a copy and the shared environment cue
  // can be reused for the next case.
  const auto with = [](CommonCueRecord cue, std::uint8_t flag, std::uint8_t handle) {
    cue.flag = flag;
    cue.actor_handle = handle;
    return cue;
  };
  constexpr std::string_view kEntity = "The common entity cue has no speech bank or direct actor handle.";
  constexpr std::string_view kTeam = "The common cue team has no direct actor handle.";
  constexpr std::string_view kEnvironment = "The common environment cue has no speech bank or actor handle.";
  constexpr std::string_view kActor = "The common cue actor identity is outside the roster.";
  CommonCueRecord environment;
  environment.type = kCommonEnvironmentCue;
  environment.flag = 0;
  CommonCueRecord odd_kind = actor_cue(2, 2);
  // The subject is a valid actor of team 2, so this case shows that an unlisted type is not
  // refused for being unlisted.
  odd_kind.type = 9;
  // Entity subjects pass in two ranges, 48 to 559 and 609 to 63860, so the values 560 to 608
  // between them are refused. Actor subjects run from 1 to the team size: member 3 passes for team
  // 1 and fails for team 2.
  const std::array cases{
      Case{entity_cue(47), kEntity},
      Case{entity_cue(48), {}},
      Case{entity_cue(559), {}},
      Case{entity_cue(560), kEntity},
      Case{entity_cue(608), kEntity},
      Case{entity_cue(609), {}},
      Case{entity_cue(63860), {}},
      Case{entity_cue(63861), kEntity},
      Case{with(entity_cue(48), 1, 0), kEntity},
      Case{with(entity_cue(48), 0, 1), kEntity},
      Case{team_cue(0), kTeam},
      Case{team_cue(3), kTeam},
      Case{with(team_cue(1), 1, 1), kTeam},
      Case{environment, {}},
      Case{with(environment, 1, 0), kEnvironment},
      Case{with(environment, 0, 1), kEnvironment},
      Case{actor_cue(1, 0), kActor},
      Case{actor_cue(1, 3), {}},
      Case{actor_cue(1, 4), kActor},
      Case{actor_cue(2, 2), {}},
      Case{actor_cue(2, 3), kActor},
      Case{actor_cue(3, 1), kActor},
      Case{actor_cue(0, 1), kActor},
      Case{odd_kind, {}},
  };
  for (const Case& c : cases) {
    RequestJournal journal = new_journal();
    const auto result = push_common_cue_receipt(journal, c.cue, kTwoTeams);
    if (c.refusal.empty()) {
      EXPECT_TRUE(result.has_value()) << c.cue.type << " " << c.cue.team << " " << c.cue.subject;
      EXPECT_EQ(journal.common_cues.size(), 1u);
    } else {
      ASSERT_FALSE(result.has_value()) << c.cue.type << " " << c.cue.team << " " << c.cue.subject;
      EXPECT_EQ(result.error().message(), c.refusal);
      EXPECT_TRUE(journal.common_cues.empty());
    }
  }
}

// A full list is not an error: the call succeeds, stores nothing and adds no index entry. The
// journal is poisoned as well, to show that the full list is looked at before the journal's
// ability to append.
TEST(JournalWriters, AFullCueListDropsValidCues) {
  RequestJournal journal = new_journal();
  journal.common_cues.resize(kCommonCueLimit);
  journal.poisoned = true;
  ASSERT_TRUE(push_common_cue_receipt(journal, team_cue(1), kTwoTeams).has_value());
  EXPECT_EQ(journal.common_cues.size(), kCommonCueLimit);
  EXPECT_TRUE(journal.index.empty());
  // An invalid cue is still refused.
  EXPECT_FALSE(push_common_cue_receipt(journal, team_cue(5), kTwoTeams).has_value());
}

// Unlike a full cue list, these three states make the call fail: a poisoned journal, a full index,
// and too few bytes for the cue together with its index entry.
TEST(JournalWriters, CommonCueBudget) {
  for (int setup = 0; setup < 3; ++setup) {
    RequestJournal journal = new_journal();
    if (setup == 0) journal.poisoned = true;
    if (setup == 1) journal.index.resize(kJournalIndexLimit);
    if (setup == 2) journal.registry_events.resize(kJournalByteBudget / 48);  // 32 bytes left
    const RequestJournal before = journal;
    const auto result = push_common_cue_receipt(journal, team_cue(1), kTwoTeams);
    ASSERT_FALSE(result.has_value()) << setup;
    EXPECT_EQ(result.error().message(), "movement session: invalid match common cue receipt budget");
    EXPECT_EQ(journal, before);
  }
  RequestJournal journal = new_journal();
  // One free index entry is enough, so the limit itself can be reached.
  journal.index.resize(kJournalIndexLimit - 1);
  EXPECT_TRUE(push_common_cue_receipt(journal, team_cue(1), kTwoTeams).has_value());
}

std::array<std::uint8_t, 20> request_bytes() {
  std::array<std::uint8_t, 20> request{};
  // The bytes run from 1 to 20, all different, so a shifted or shortened copy would not compare
  // equal.
  for (std::size_t i = 0; i < request.size(); ++i) request[i] = static_cast<std::uint8_t>(i + 1);
  return request;
}

TEST(JournalWriters, CommittedRequestIsIndexedAndKept) {
  RequestJournal journal = new_journal();
  journal.actor_effects.resize(2);
  journal.index.resize(5);
  ASSERT_TRUE(push_committed_request(journal, 47, 77, request_bytes(), kSelectionPauseBeepCode).has_value());
  // The three words are the caller's 77, the first four request bytes read low byte first (1, 2,
  // 3, 4 give 0x04030201), and the request's position in actor_effects, which is 2 because two
  // fillers come before it.
  EXPECT_EQ(journal.index.back(), (JournalIndexEntry{47, 13, {77, 0x04030201u, 2}}));
  EXPECT_EQ(journal.actor_effects.back(), request_bytes());
}

TEST(JournalWriters, CommittedRequestRefusalsAndDrops) {
  {
    RequestJournal journal = new_journal();
    // The first number may be at most 47: the previous test is accepted with 47, and 48 is refused
    // here with a text different from the budget one.
    const auto result = push_committed_request(journal, 48, 0, request_bytes(), 13);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), MovementSessionError::invalid("match fire effect budget"));
  }
  {
    RequestJournal journal = new_journal();
    journal.actor_effects.resize(kCommittedRequestLimit);
    // As with cues, a full request list takes precedence over a poisoned journal: the call reports
    // success, and neither the request nor an index entry is kept.
    journal.poisoned = true;
    EXPECT_TRUE(push_committed_request(journal, 1, 0, request_bytes(), 13).has_value());
    EXPECT_EQ(journal.actor_effects.size(), kCommittedRequestLimit);
    EXPECT_TRUE(journal.index.empty());
  }
  for (int setup = 0; setup < 3; ++setup) {
    RequestJournal journal = new_journal();
    if (setup == 0) journal.poisoned = true;
    if (setup == 1) journal.index.resize(kJournalIndexLimit);
    if (setup == 2) journal.registry_events.resize(kJournalByteBudget / 48);  // 32 bytes left
    const RequestJournal before = journal;
    const auto result = push_committed_request(journal, 1, 0, request_bytes(), 13);
    ASSERT_FALSE(result.has_value()) << setup;
    // The third setup leaves 32 bytes, less than the 44 that a request and its index entry take
    // together.
    EXPECT_EQ(result.error(), MovementSessionError::invalid("match detached request budget"));
    EXPECT_EQ(journal, before);
  }
}

TEST(JournalWriters, CommittedRequestCountsBothRecordsAgainstTheBudget) {
  RequestJournal journal = new_journal();
  journal.registry_events.resize(kJournalByteBudget / 48 - 2);
  journal.index.resize(1);
  journal.actor_effects.resize(3);
  // The fillers leave 128 bytes after the events, 104 after a 24-byte index entry and 44 after
  // three requests of 20 bytes each. That is exactly one more entry plus one more request.
  ASSERT_EQ(kJournalByteBudget - journal.weight(), 44u);
  // The copy takes the successful append, so the original can go on to the second half of the test
  // with nothing added.
  RequestJournal fits = journal;
  EXPECT_TRUE(push_committed_request(fits, 1, 0, request_bytes(), 13).has_value());
  // The weight may equal the budget; only going beyond it is refused.
  EXPECT_EQ(fits.weight(), kJournalByteBudget);
  // 24 bytes left would take the index entry alone, never the request with it.
  journal.actor_effects.resize(4);
  ASSERT_EQ(kJournalByteBudget - journal.weight(), 24u);
  EXPECT_FALSE(push_committed_request(journal, 1, 0, request_bytes(), 13).has_value());
}

// A journal with actors of teams 1 and 2 registered, and their slots.
struct ReplyWorld {
  std::unique_ptr<SlotTable> slots = new_slot_table();
  RequestJournal journal = new_journal();
  ReplyWorld() {
    place(0, 1, 10);   // team 1, near
    place(8, 2, 300);  // team 2, far
    place(9, 2, 50);   // team 2, nearer
  }
  void place(std::uint8_t slot, std::uint32_t team, std::int32_t x) {
    // Eight slots belong to a team, so slots 8 and 9 become members 1 and 2 of team 2. Positions
    // have 16 fractional bits: x = 300 is stored as 300 << 16, or 19660800.
    slots->edit(slot) = sim::new_actor_slot(team, slot % 8 + 1u, 100, x << 16, 0);
    EXPECT_TRUE(register_physical_identity(journal.registry, PhysicalIdentity::actor(slot)).has_value());
  }
};

TEST(JournalWriters, SurrenderReplyCuesTheReplyingTeam) {
  ReplyWorld world;
  // The reply needs a controller position and is refused without one. The origin makes the actor
  // at 300 the farther of the two in team 2.
  world.journal.controller_position = std::pair{0, 0};
  ASSERT_TRUE(push_surrender_reply(world.journal, kTwoTeams, 1, *world.slots).has_value());
  ASSERT_EQ(world.journal.common_cues.size(), 1u);
  const CommonCueRecord& cue = world.journal.common_cues[0];
  EXPECT_EQ(cue.type, kCommonTeamCue);
  // The team passed in is 1, the one that surrenders, and the cue goes out for the other team. It
  // names the team and not the chosen actor, whose handle stays 0.
  EXPECT_EQ(cue.team, 2u);
  EXPECT_EQ(cue.sound, 9u);
  EXPECT_EQ(cue.kind, 8u);
  EXPECT_EQ(cue.volume, 65536);
  EXPECT_EQ(cue.pitch, 65536);
  EXPECT_EQ(cue.word, 0u);
  EXPECT_EQ(cue.flag, 1);
  EXPECT_EQ(cue.actor_handle, 0);
  EXPECT_EQ(world.journal.index.back().kind, kCommonCueEntryCode);
}

TEST(JournalWriters, SurrenderReplyRefusals) {
  struct Case {
    bool position;
    std::uint32_t team;
    CueRoster roster;
    std::string_view text;
  };
  // Each case spoils one input and keeps the rest valid. The last one passes the reply's own
  // checks and is refused with the text of the common cue writer, so roster errors reach the
  // caller unchanged.
  for (const Case& c : {Case{false, 1, kTwoTeams, "The surrender reply has no retained controller position."},
                        Case{true, 0, kTwoTeams, "The surrender reply has no admitted team."},
                        Case{true, 7, kTwoTeams, "The surrender reply has no admitted team."},
                        Case{true, 1, CueRoster{1, {3}}, "The common cue has no admitted roster."}}) {
    ReplyWorld world;
    if (c.position) world.journal.controller_position = std::pair{0, 0};
    const auto result = push_surrender_reply(world.journal, c.roster, c.team, *world.slots);
    ASSERT_FALSE(result.has_value()) << c.text;
    EXPECT_EQ(result.error().message(), c.text);
    EXPECT_TRUE(world.journal.common_cues.empty());
  }
}

TEST(JournalWriters, RetirementAcknowledgesTheEntry) {
  ReplyWorld world;
  JournalIdentityRetirement retirement;
  // Retirement takes the number of a registry entry, not an identity or an actor slot, so the
  // number is looked up by key first.
  const std::uint16_t entry = world.journal.registry.index().at(PhysicalIdentity::actor(9));
  ASSERT_TRUE(retirement.retire_physical_identity(world.journal, entry).has_value());
  // The actor stays registered and moves from rank 2 to rank 0, with the same promotion event that
  // an acknowledgement writes.
  EXPECT_EQ(rank_of(world.journal, PhysicalIdentity::actor(9)), 0u);
  EXPECT_EQ(world.journal.task_events.back(), promoted_body_event(PhysicalIdentity::actor(9)));
  // Entry 0 is refused although actor 0 is registered, so an actor slot must not be passed where
  // an entry number is expected.
  EXPECT_FALSE(retirement.retire_physical_identity(world.journal, 0).has_value());
}

// The surrender reply and an acknowledgement over a prepared match's registry and slots: the team
// that replies is the other team's farthest tumbet from the controller, and acknowledging an actor
// brings it to the front.
TEST(JournalWriters, SurrenderReplyInAPreparedMatch) {
  auto prepared = match_testkit::build_prepared_match(match_testkit::even_recipe(2, 3));
  ASSERT_TRUE(prepared.has_value()) << prepared.error();
  std::unique_ptr<MatchEngine> engine = build_match_engine(std::move(*prepared));
  RequestJournal journal;
  // The registry is copied, so the acknowledgement below reorders the journal's ranks and leaves
  // those of the engine as they were built.
  journal.registry = engine->common_registry;
  const sim::MatchActorSlot& first = engine->actors[0];
  journal.controller_position = std::pair{first.movement.x, first.movement.y};
  const CueRoster roster = cue_roster(engine->statistics.member_counts);
  ASSERT_EQ(roster, (CueRoster{2, {3, 3, 0, 0, 0, 0}}));
  ASSERT_TRUE(push_surrender_reply(journal, roster, 1, engine->actors).has_value());
  ASSERT_EQ(journal.common_cues.size(), 1u);
  EXPECT_EQ(journal.common_cues[0].team, 2u);

  const PhysicalIdentity actor = PhysicalIdentity::actor(10);
  ASSERT_TRUE(acknowledge_physical_identity(journal, actor).has_value());
  EXPECT_EQ(rank_of(journal, actor), 0u);
  std::vector<std::uint32_t> ranks;
  // The order list holds entry numbers, which lead to the entries and their ranks. Walking this
  // list leaves out entries that are not in use.
  for (std::uint64_t i = 0; i < journal.registry.order_count(); ++i) {
    ranks.push_back(journal.registry.entries()[journal.registry.order()[i]].rank);
  }
  // Once sorted, the ranks must read 0, 1, 2 and so on. A duplicate or a gap left by the promotion
  // would break the sequence at that point.
  std::ranges::sort(ranks);
  for (std::size_t i = 0; i < ranks.size(); ++i) EXPECT_EQ(ranks[i], i);
}

TEST(JournalWriters, CueRosterOfTeamSizes) {
  // The count stops at the first empty team: the sizes 4, 3, 0, 2 give two teams, although the
  // fourth is not empty. The sizes themselves are carried over unchanged.
  EXPECT_EQ(cue_roster(sim::TeamSizes{4, 3, 0, 2, 0, 0}), (CueRoster{2, {4, 3, 0, 2, 0, 0}}));
}

// ---------------------------------------------------------------------------------------------

class TaskRecordsDouble : public DrawTaskRecords {
 public:
  std::vector<std::optional<TaskDrawState>> tasks;
  std::map<std::uint64_t, std::uint64_t> scene_tasks;
  std::uint64_t task_count() const override { return tasks.size(); }
  // at() throws for an index beyond the list, so the code under test has to compare with
  // task_count() before it asks for a task.
  std::optional<TaskDrawState> task(std::uint64_t index) const override { return tasks.at(index); }
  std::optional<std::uint64_t> scene_task_stamp(std::uint64_t index) const override {
    const auto it = scene_tasks.find(index);
    if (it == scene_tasks.end()) return std::nullopt;
    return it->second;
  }
};

// A task with no holds that is settled and not hidden is drawable, so tests change one of these
// fields at a time to see its effect.
TaskDrawState settled_task(std::uint64_t generation) {
  return TaskDrawState{generation, true, {}, false};
}

// Two teams with an actor each, a settled task, a hidden task, a vacant task, a grave and a scene
// task; every drawable owner registered.
struct DrawWorld {
  std::unique_ptr<SlotTable> slots = new_slot_table();
  GraveTable graves = vacant_grave_table();
  CommonRegistry registry = new_common_registry();
  TaskRecordsDouble tasks;
  DrawWorld() {
    slots->edit(0) = sim::new_actor_slot(1, 1, 100, 0, 0);
    slots->edit(8) = sim::new_actor_slot(2, 1, 100, 0, 0);
    TaskDrawState hidden = settled_task(4);
    hidden.hidden = true;
    tasks.tasks = {settled_task(3), hidden, std::nullopt};
    tasks.scene_tasks = {{7, 1234}};
    // With this field at 0, grave(5, 0) counts as live. Grave 4 keeps the state it got from
    // vacant_grave_table() and is refused.
    graves[5].body.contact.present = 0;
    // The hidden task is left out on purpose: it is live but not drawable, and a traversal is
    // refused when such an owner is registered.
    for (const PhysicalIdentity& key :
         {PhysicalIdentity::actor(0), PhysicalIdentity::actor(8), PhysicalIdentity::world_object(0, 3),
          PhysicalIdentity::grave(5, 0)}) {
      EXPECT_TRUE(register_physical_identity(registry, key).has_value());
    }
  }
  // The result points into this world, so it must not outlive it. Tests call this anew for each
  // check, after they have made their changes to the world.
  DrawOwners owners() const { return DrawOwners{slots.get(), graves, &registry, 2, &tasks}; }
};

DrawTraversalEntry marker(std::uint16_t kind) {
  return DrawTraversalEntry{kind, 0, 0, {}};
}
DrawTraversalEntry owner(const PhysicalIdentity& key) {
  return DrawTraversalEntry{kDrawPhysicalOwner, 0, 0, key};
}
// The team number travels in the second field, where a scene task has its index.
DrawTraversalEntry team_prefix(std::uint32_t team) {
  return DrawTraversalEntry{7, team, 0, {}};
}
DrawTraversalEntry scene(std::uint32_t index, std::uint64_t stamp) {
  return DrawTraversalEntry{kDrawSceneTask, index, stamp, {}};
}

// The checks accept this sequence for an unchanged DrawWorld. TraversalFaults removes entries by
// position, so inserting or moving one here changes what those cases mean. The hidden task at
// position 6 has to be visited even though it is not drawn.
std::vector<DrawTraversalEntry> full_traversal() {
  return {marker(kDrawFirstMarker),
          team_prefix(1),
          owner(PhysicalIdentity::actor(0)),
          team_prefix(2),
          owner(PhysicalIdentity::actor(8)),
          owner(PhysicalIdentity::world_object(0, 3)),
          owner(PhysicalIdentity::world_object(1, 4)),
          owner(PhysicalIdentity::grave(5, 0)),
          scene(7, 1234),
          marker(kDrawSecondMarker)};
}

TEST(DrawChecks, IdentityOfEachKind) {
  const DrawWorld world;
  struct Case {
    PhysicalIdentity key;
    std::optional<bool> drawable;  // none: refused with the text
    std::string_view text;
  };
  // There are three outcomes: true for an owner to draw, false for one that is live but not drawn,
  // and an error for one that is not live. A wrong second number is enough for the error: task 0
  // is live as (0, 3) but not as (0, 4).
  const std::array cases{
      Case{PhysicalIdentity::actor(0), true, {}},
      Case{PhysicalIdentity::actor(1), std::nullopt, "The actor draw identity is no longer live."},
      Case{PhysicalIdentity::actor(48), std::nullopt, "The actor draw identity is no longer live."},
      Case{PhysicalIdentity::world_object(0, 3), true, {}},
      Case{PhysicalIdentity::world_object(1, 4), false, {}},
      Case{PhysicalIdentity::world_object(0, 4), std::nullopt,
           "The projectile draw identity is no longer live."},
      Case{PhysicalIdentity::world_object(2, 0), std::nullopt,
           "The projectile draw identity is no longer live."},
      Case{PhysicalIdentity::world_object(3, 0), std::nullopt,
           "The projectile draw identity is no longer live."},
      Case{PhysicalIdentity::grave(5, 0), true, {}},
      Case{PhysicalIdentity::grave(5, 1), std::nullopt, "The grave draw identity is no longer live."},
      Case{PhysicalIdentity::grave(4, 0), std::nullopt, "The grave draw identity is no longer live."},
      Case{PhysicalIdentity::grave(48, 0), std::nullopt, "The grave draw identity is no longer live."},
  };
  for (const Case& c : cases) {
    const auto result = check_draw_identity(world.owners(), c.key);
    // This asks whether the case expects an answer, not whether the answer is true; a hidden task
    // has an answer, and it is false.
    if (c.drawable) {
      ASSERT_TRUE(result.has_value()) << result.error().message();
      EXPECT_EQ(*result, *c.drawable);
    } else {
      ASSERT_FALSE(result.has_value());
      EXPECT_EQ(result.error().message(), c.text);
    }
  }
}

TEST(DrawChecks, EveryHoldMarkKeepsATaskFromDrawing) {
  DrawWorld world;
  for (std::size_t hold = 0; hold < 3; ++hold) {
    // Each round starts from a fresh settled task, so exactly one hold is set and a mark from the
    // round before cannot cause the result.
    TaskDrawState state = settled_task(3);
    state.holds[hold] = true;
    world.tasks.tasks[0] = state;
    // The result has to hold the value false. A refusal would not compare equal, so a held task is
    // still a live one.
    EXPECT_EQ(check_draw_identity(world.owners(), PhysicalIdentity::world_object(0, 3)), false);
  }
  TaskDrawState unsettled = settled_task(3);
  unsettled.settled = false;
  world.tasks.tasks[0] = unsettled;
  EXPECT_EQ(check_draw_identity(world.owners(), PhysicalIdentity::world_object(0, 3)), false);
}

TEST(DrawChecks, ACompleteTraversalPasses) {
  const DrawWorld world;
  const auto result = check_draw_traversal(world.owners(), full_traversal());
  // GoogleTest evaluates the streamed message only on failure, so error() is not called on a
  // successful result.
  EXPECT_TRUE(result.has_value()) << result.error().message();
}

TEST(DrawChecks, TraversalFaults) {
  using Entries = std::vector<DrawTraversalEntry>;
  // The extra entry goes in right after the first marker. A second copy of a valid entry is
  // therefore met first, and it is the regular one later in the sequence that counts as the
  // repeat.
  const auto with = [](DrawTraversalEntry extra) {
    Entries entries = full_traversal();
    entries.insert(entries.begin() + 1, extra);
    return entries;
  };
  const auto without = [](std::size_t index) {
    Entries entries = full_traversal();
    entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(index));
    return entries;
  };
  struct Case {
    Entries entries;
    std::string_view text;
  };
  // The owner cases separate two faults: actor 48 lies beyond the pool, whereas actor 1 is inside
  // it but not live. For actor 48 the traversal reports the pool, while check_draw_identity
  // reports that the actor is not live.
  const std::array cases{
      Case{with(owner(PhysicalIdentity::actor(0))), "The normal draw task identity was visited twice."},
      Case{with(marker(kDrawSecondMarker)), "The normal draw task identity was visited twice."},
      Case{with(team_prefix(2)), "The normal draw task identity was visited twice."},
      Case{with(team_prefix(3)), "A draw TEAM prefix has no registered recipient."},
      Case{with(team_prefix(0)), "A draw TEAM prefix has no registered recipient."},
      Case{with(scene(7, 1234)), "The scene task visit is stale or duplicated."},
      Case{with(scene(7, 1235)), "The scene task visit is stale or duplicated."},
      Case{with(scene(96, 1234)), "The scene task visit is stale or duplicated."},
      Case{with(owner(PhysicalIdentity::actor(48))),
           "The normal draw task identity is outside its owner pool."},
      Case{with(owner(PhysicalIdentity::world_object(3, 0))),
           "The normal draw task identity is outside its owner pool."},
      Case{with(owner(PhysicalIdentity::grave(48, 0))),
           "The normal draw task identity is outside its owner pool."},
      Case{with(owner(PhysicalIdentity::actor(1))), "The actor draw identity is no longer live."},
      Case{without(7), "The normal task traversal omits a committed draw owner."},  // the grave
      Case{without(6), "The normal task traversal omits a committed draw owner."},  // the hidden task
      Case{without(8), "The normal task traversal omits a committed draw owner."},  // the scene task
      Case{without(3), "The normal task traversal omits a committed draw owner."},  // team 2's prefix
      Case{without(9), "The normal task traversal omits a committed draw owner."},  // a marker
  };
  const DrawWorld world;
  for (const Case& c : cases) {
    const auto result = check_draw_traversal(world.owners(), c.entries);
    ASSERT_FALSE(result.has_value()) << c.text;
    EXPECT_EQ(result.error().message(), c.text);
  }
}

// Registration and drawability must match in both directions. The traversal is the complete one in
// both halves, so only the changed registry can cause the refusal.
TEST(DrawChecks, RegistrationMustAgreeWithDrawability) {
  {
    DrawWorld world;  // a hidden task that is registered
    ASSERT_TRUE(register_physical_identity(world.registry, PhysicalIdentity::world_object(1, 4)).has_value());
    const auto result = check_draw_traversal(world.owners(), full_traversal());
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().message(), "The draw owner and common physical registration disagree.");
  }
  {
    DrawWorld world;  // a drawable actor that is not registered
    ASSERT_TRUE(unregister_physical_identity(world.registry, PhysicalIdentity::actor(8)).has_value());
    const auto result = check_draw_traversal(world.owners(), full_traversal());
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().message(), "The draw owner and common physical registration disagree.");
  }
}

TEST(DrawChecks, ARegisteredIdentityWithoutADrawableOwner) {
  DrawWorld world;
  // Slot 20 was never filled, so the traversal has no entry for it and the visits themselves are
  // in order. The extra registration can be noticed only by looking at the registry as well as at
  // the visited owners.
  ASSERT_TRUE(register_physical_identity(world.registry, PhysicalIdentity::actor(20)).has_value());
  const auto result = check_draw_traversal(world.owners(), full_traversal());
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().message(), "A nonphysical draw owner has a common registry ID.");
}

}  // namespace
}  // namespace zk::engine::journal_writers_test
