/*
 * Builds team pools and GAME blocks with the testkit writers, runs the team_import functions on
 * them and checks the slots, names, records and identities they give. In the import tests one team
 * content feeds both the stored record and the GAME slot that names it, so a case starts from an
 * exact match and then breaks one thing. Selections hold zero-based pool indexes with -1 for an
 * empty position, while the numbers in refusal texts count from 1. The later tests take slots or
 * indexes directly and step through pool bytes in records of 412.
 */
#include "zk/team_import/team_import.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "zk/formats/team_record.h"
#include "zk/testkit/game_writer.h"
#include "zk/testkit/team_writer.h"

namespace zk::team_import {
namespace {

using team_library::LibraryTeam;
using team_library::LibraryTeamId;

// Empty is -1 and not 0, because 0 selects the first pool record.
constexpr SelectionSlots kEmpty{-1, -1, -1, -1, -1, -1};

// Each tumbet takes the team's name as a prefix ("Alpha 1" to "Alpha 8"), so teams of different
// names share no tumbet name, while all share one speech bank. The default control word 0 is a
// human team.
testkit::TeamRecordContent team(const std::string& name, std::uint32_t control = 0) {
  testkit::TeamRecordContent content;
  content.name = name;
  content.speech_bank = "English";
  for (std::size_t i = 0; i < content.tumbets.size(); ++i)
    content.tumbets[i] = name + " " + std::to_string(i + 1);
  content.control_word = control;
  return content;
}

// The GAME slot that names the record exactly.
testkit::GameTeamSlot slot_for(const testkit::TeamRecordContent& content) {
  testkit::GameTeamSlot slot;
  // The low control byte is negated modulo 256: 0 stays 0, 1 gives 255 and 30 gives 226. Unsigned
  // arithmetic keeps the wrap well defined.
  slot.cpu_byte = static_cast<std::uint8_t>(0u - (content.control_word & 0xffu));
  slot.name = content.name;
  slot.speech_bank = content.speech_bank;
  slot.tumbets = content.tumbets;
  return slot;
}

formats::TeamPool pool_of(const std::vector<testkit::TeamRecordContent>& teams) {
  auto pool = formats::retain_team_pool(testkit::write_team_pool(teams));
  EXPECT_TRUE(pool.has_value());
  return std::move(*pool);
}

TEST(ImportGameTeamSelection, OccupiedSlotsKeepTheirPositions) {
  const std::vector<testkit::TeamRecordContent> teams = {team("Alpha"), team("Bravo", 30), team("Charlie")};
  const formats::TeamPool pool = pool_of(teams);

  testkit::GameBlockContent empty;
  empty.declared_teams = 0;
  EXPECT_EQ(import_game_team_selection(pool, testkit::write_game_block(empty)), kEmpty);

  testkit::GameBlockContent game;
  // Slots and pool order are crossed on purpose: position 4 takes record 1 and position 1 takes
  // record 2. A result that was packed together or sorted by pool index would fail.
  game.slots[4] = slot_for(teams[1]);
  game.slots[1] = slot_for(teams[2]);
  const auto slots = import_game_team_selection(pool, testkit::write_game_block(game));
  ASSERT_TRUE(slots.has_value()) << slots.error();
  EXPECT_EQ(*slots, (SelectionSlots{-1, 2, -1, -1, 1, -1}));
}

TEST(ImportGameTeamSelection, CpuByteNegatesTheRecordsControlByte) {
  const std::vector<testkit::TeamRecordContent> teams = {team("Cpu", 1)};
  const formats::TeamPool pool = pool_of(teams);
  testkit::GameBlockContent game;
  game.slots[0] = slot_for(teams[0]);
  ASSERT_EQ(game.slots[0]->cpu_byte, 255);
  EXPECT_EQ(import_game_team_selection(pool, testkit::write_game_block(game)),
            (SelectionSlots{0, -1, -1, -1, -1, -1}));
  // The record's own control byte, not negated, must be refused even though name, bank and tumbets
  // still match.
  game.slots[0]->cpu_byte = 1;
  EXPECT_EQ(import_game_team_selection(pool, testkit::write_game_block(game)).error(),
            "GAME team slot 1 disagrees with the stored CPU word");
}

TEST(ImportGameTeamSelection, EmptySpeechBankAcceptsAnyBank) {
  const std::vector<testkit::TeamRecordContent> teams = {team("Alpha")};
  testkit::GameBlockContent game;
  game.slots[0] = slot_for(teams[0]);
  // Only the slot's bank is emptied; the stored record still says "English".
  game.slots[0]->speech_bank.clear();
  EXPECT_TRUE(import_game_team_selection(pool_of(teams), testkit::write_game_block(game)).has_value());
}

TEST(ImportGameTeamSelection, Refusals) {
  const std::vector<testkit::TeamRecordContent> teams = {team("Alpha"), team("Bravo"), team("Charlie")};
  struct Case {
    const char* what;
    std::vector<testkit::TeamRecordContent> pool;
    testkit::GameBlockContent game;
    std::string message;
  };
  std::vector<Case> cases;
  // The returned reference points into the vector, and the next add may reallocate it, so each
  // case finishes its edits before another is added. Every case starts with its own copy of the
  // three teams and a default game.
  const auto add = [&cases, &teams](const char* what, std::string message) -> Case& {
    cases.push_back({what, teams, {}, std::move(message)});
    return cases.back();
  };
  {
    Case& c = add("bad block", "invalid or unsupported GAME configuration: ");
    c.game.declared_length = 3000;
  }
  // No slot is filled, so the count disagrees as well; the expected text shows that the limit of
  // six is reported first.
  add("seven teams", "GAME declares more than six selected teams").game.declared_teams = 7;
  {
    Case& c = add("count", "GAME selected-team count disagrees with its physical entries");
    for (std::size_t i = 0; i < 3; ++i) c.game.slots[i] = slot_for(teams[i]);
    c.game.declared_teams = 2;
  }
  {
    // Two records of one name refuse even when their tumbets differ.
    Case& c = add("twins", "GAME team slot 2 matches multiple stored pool records");
    // The slot equals record 0 in full, yet the second "Alpha" at index 3 still makes it
    // ambiguous: tumbets do not break a tie of names.
    c.pool.push_back(team("Alpha"));
    c.pool.back().tumbets[0] = "Other";
    c.game.slots[1] = slot_for(teams[0]);
  }
  {
    Case& c = add("unknown", "GAME team slot 1 has no exact stored pool identity");
    c.game.slots[0] = slot_for(team("Delta"));
  }
  {
    Case& c = add("empty pool", "GAME team slot 1 has no exact stored pool identity");
    // pool_of expects a pool without records to be accepted, so the refusal comes from the slot
    // that finds no match.
    c.pool.clear();
    c.game.slots[0] = slot_for(teams[0]);
  }
  {
    Case& c = add("tumbet", "GAME team slot 3 tumbet 6 disagrees with its stored pool record");
    c.game.slots[2] = slot_for(teams[1]);
    c.game.slots[2]->tumbets[5] = "Someone";
  }
  {
    Case& c = add("bank", "GAME team slot 1 has a different speech-bank assignment");
    c.game.slots[0] = slot_for(teams[2]);
    c.game.slots[0]->speech_bank = "Cockney";
  }
  {
    Case& c = add("name window", "GAME team name has no terminator in its supported constructor span");
    c.game.slots[0] = slot_for(teams[0]);
    // One character over the 16 a name may have. No record has this name either, so the window
    // check comes before the pool lookup.
    c.game.slots[0]->name = std::string(17, 'A');
  }
  {
    Case& c = add("tumbet window", "GAME tumbet name has no terminator in its supported constructor span");
    c.game.slots[0] = slot_for(teams[0]);
    c.game.slots[0]->tumbets[2] = std::string(17, 't');
  }
  {
    Case& c = add("bank window", "GAME speech-bank name has no terminator in its supported constructor span");
    c.game.slots[0] = slot_for(teams[0]);
    c.game.slots[0]->speech_bank = std::string(33, 's');
  }
  {
    // The slots match exactly, and the selection's own check still decides: the record's speech bank
    // is longer than a selected team may have.
    Case& c = add("selection", "");
    c.pool[0].speech_bank = std::string(34, 'b');
    c.game.slots[0] = slot_for(teams[0]);
    // slot_for copied "English" from teams[0], which differs from the changed record; left in
    // place, it would be refused as a different bank before the selection's check is reached.
    c.game.slots[0]->speech_bank.clear();
    const std::array<std::int32_t, 6> slots{0, -1, -1, -1, -1, -1};
    // The expected text is taken from the selection's own refusal of the same slots, so its
    // wording is not repeated here.
    const auto refused = team_library::select_pool_teams(pool_of(c.pool), slots);
    ASSERT_FALSE(refused.has_value());
    c.message = refused.error();
  }
  for (const Case& c : cases) {
    const auto slots = import_game_team_selection(pool_of(c.pool), testkit::write_game_block(c.game));
    ASSERT_FALSE(slots.has_value()) << c.what;
    // This case knows only the start of its message, so it compares a prefix; the others compare
    // the whole text.
    if (std::string_view(c.what) == "bad block")
      EXPECT_TRUE(slots.error().starts_with(c.message)) << slots.error();
    else
      EXPECT_EQ(slots.error(), c.message) << c.what;
  }
}

TEST(SelectedPoolTeamNames, RecordNamesAndFallbacks) {
  std::vector<testkit::TeamRecordContent> teams = {team("Alpha"), team("Bravo"), team("Caf\xe9")};
  const std::vector<std::uint8_t> pool = testkit::write_team_pool(teams);
  // Index 40 has no record and falls back to the one-based "Team 41", while -1 adds nothing, so
  // six slots give two names.
  const std::array<std::int32_t, 6> slots{2, -1, 40, -1, -1, -1};
  EXPECT_EQ(selected_pool_team_names(base::Bytes(pool), slots),
            (std::vector<std::string>{"Caf\u00e9", "Team 41"}));
  EXPECT_TRUE(selected_pool_team_names(std::nullopt, slots).empty());
  // 413 bytes are one record and a stray byte; a pool that is not whole records gives no names,
  // not even fallbacks.
  const std::vector<std::uint8_t> partial(413, 0);
  EXPECT_TRUE(selected_pool_team_names(base::Bytes(partial), slots).empty());
}

TEST(SelectedPoolRecords, CopiesUntilTheFirstBadIndex) {
  const std::vector<std::uint8_t> pool = testkit::write_team_pool(std::vector{team("Alpha"), team("Bravo")});
  const std::vector<std::int32_t> indexes = {1, 0, 5, 1};
  std::string error;
  SelectedPoolRecords records = selected_pool_records(pool, indexes, error);
  const auto first = records.next();
  ASSERT_TRUE(first.has_value());
  EXPECT_TRUE(std::equal(first->begin(), first->end(), pool.begin() + 412));
  ASSERT_TRUE(records.next().has_value());
  EXPECT_FALSE(records.next().has_value());
  EXPECT_EQ(error, "Team record index 5 is outside 2 stored records.");
  // The last index, 1, is valid, but the refusal of 5 is final and it is not delivered.
  EXPECT_FALSE(records.next().has_value());
}

TEST(PlayTeamPicker, PairsEachSelectedTeamWithItsListedCount) {
  std::vector<testkit::TeamRecordContent> teams;
  for (int i = 0; i < 5; ++i) teams.push_back(team("Team" + std::to_string(i)));
  const formats::TeamPool pool = pool_of(teams);
  const std::array<std::int32_t, 6> slots{-1, 4, -1, 0, -1, -1};
  // Counts go by order among the occupied slots, not by slot position: slots 1 and 3 take counts 0
  // and 1, giving 8 and 6. Indexing by position would give 6 and 3.
  const std::array<std::uint8_t, 6> counts{8, 6, 3, 3, 3, 3};
  const PlayTeamPickerSnapshot snapshot = play_team_picker_snapshot(&pool, slots, counts);
  EXPECT_EQ(snapshot.records.size(), 5u);
  EXPECT_TRUE(
      std::equal(snapshot.records[4].begin(), snapshot.records[4].end(), pool.bytes().begin() + 4 * 412));
  using Pair = std::pair<std::int32_t, std::uint8_t>;
  EXPECT_EQ(snapshot.selected, (std::vector<Pair>{{4, 8}, {0, 6}}));
  EXPECT_TRUE(play_team_picker_snapshot(nullptr, slots, counts).records.empty());
}

TEST(MatchPoolSelectionToLibrary, SamePositionOrTheOnlyEqualTeam) {
  const std::vector<std::uint8_t> pool =
      testkit::write_team_pool(std::vector{team("Twin"), team("Solo"), team("Gone")});
  const auto record_of = [&pool](std::size_t i) {
    team_library::TeamRecord record{};
    std::copy_n(pool.begin() + static_cast<std::ptrdiff_t>(i * 412), 412, record.begin());
    return record;
  };
  // Two identical library teams: the one at the slot's position, or none elsewhere.
  const std::vector<LibraryTeam> library = {{10, record_of(0)}, {11, record_of(1)}, {12, record_of(0)}};
  // Record 0 takes identity 10 at its own position despite the equal team 12. Record 2 equals no
  // library team, -1 is empty and 7 lies outside the pool, so those add nothing.
  EXPECT_EQ(match_pool_selection_to_library(pool, std::array<std::int32_t, 6>{0, 1, 2, -1, 7, -1}, library),
            (std::vector<LibraryTeamId>{10, 11}));
  // "Solo" now stands first, so "Twin" has no equal at its position and two elsewhere; it is left
  // out rather than guessed. "Solo" has moved too, but is the only equal team and still gives 11.
  const std::vector<LibraryTeam> shifted = {{11, record_of(1)}, {10, record_of(0)}, {12, record_of(0)}};
  EXPECT_EQ(match_pool_selection_to_library(pool, std::array<std::int32_t, 6>{0, 1, -1, -1, -1, -1}, shifted),
            (std::vector<LibraryTeamId>{11}));
  // With one "Twin" left the match is unique again, and the identities follow slot order (10, 11),
  // not library order.
  const std::vector<LibraryTeam> moved = {{11, record_of(1)}, {10, record_of(0)}};
  EXPECT_EQ(match_pool_selection_to_library(pool, std::array<std::int32_t, 6>{0, 1, -1, -1, -1, -1}, moved),
            (std::vector<LibraryTeamId>{10, 11}));
}

}  // namespace
}  // namespace zk::team_import
