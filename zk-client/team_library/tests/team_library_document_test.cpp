// The team library document: creating, duplicating, importing and deleting teams as undoable
// changes, the bound of the histories, identities that never repeat across undo, and refusals that
// leave the whole document as it was.
#include <gtest/gtest.h>

#include <limits>

#include "team_library_test_records.h"
#include "zk/team_library/team_library_document.h"
#include "zk/testkit/team_writer.h"

namespace zk::team_library {
namespace {

using test::numbered_library;
using test::team_record;

// Copies bytes up to the first NUL without knowing where the window ends, so it suits only texts
// that have a NUL behind them.
std::string window_text(const TeamRecord& record, std::size_t offset) {
  std::string text;
  for (std::size_t i = offset; record[i] != 0; ++i) text.push_back(static_cast<char>(record[i]));
  return text;
}

TEST(TeamLibraryDocument, OpensWithBothLibrariesAndNoHistory) {
  const TeamLibraryDocument document = open_team_library_document(numbered_library(2));
  EXPECT_EQ(document.saved, numbered_library(2));
  EXPECT_EQ(document.current, numbered_library(2));
  EXPECT_TRUE(document.undo.empty());
  EXPECT_TRUE(document.redo.empty());
  EXPECT_TRUE(document.new_team_ids.empty());
  // Saved and current are equal right after opening, which is what makes the document count as
  // unchanged.
  EXPECT_FALSE(has_unsaved_team_changes(document));
  EXPECT_EQ(clone_team_library_document(document), document);
}

TEST(UpsertTeam, AddsTheNewTeamRecordAsOneUndoableChange) {
  TeamLibraryDocument document = open_team_library_document(numbered_library(1));
  const auto id = upsert_team(document);
  ASSERT_TRUE(id.has_value()) << id.error();
  // The new team takes the counter's value, 2, and the counter moves on to 3.
  EXPECT_EQ(*id, 2U);
  EXPECT_EQ(document.current.next_team_id, 3U);
  EXPECT_EQ(document.new_team_ids, std::vector<LibraryTeamId>{2});
  ASSERT_EQ(document.undo.size(), 1U);
  // An undo entry holds the library as it was before the change, not the change itself.
  EXPECT_EQ(document.undo.back().library, numbered_library(1));
  EXPECT_TRUE(has_unsaved_team_changes(document));

  const TeamRecord& record = document.current.teams.back().record;
  EXPECT_EQ(window_text(record, 2), "New team");
  EXPECT_EQ(window_text(record, 68), "Default");
  // The member windows follow one another in steps of 20 bytes from 104, so "Tumbet 8" is at 104 +
  // 7 × 20 = 244.
  for (std::size_t i = 0; i < 8; ++i)
    EXPECT_EQ(window_text(record, 104 + 20 * i), "Tumbet " + std::to_string(i + 1));
  EXPECT_EQ(team_controller(record), 0);
  EXPECT_EQ(team_statistic(record, kTeamActivityOffset), 1);
  EXPECT_EQ(record, new_team_record());
}

TEST(UpsertTeam, AFullLibraryRefusesCreateAndDuplicateWithoutHistory) {
  TeamLibraryDocument document = open_team_library_document(numbered_library(100));
  const TeamLibraryDocument before = document;
  EXPECT_EQ(upsert_team(document).error(), kLibraryFull);
  // Team 5 exists, so the refusal comes from the limit of 100 teams and not from a missing source.
  EXPECT_EQ(duplicate_team(document, 5).error(), kLibraryFull);
  EXPECT_EQ(document, before);

  TeamLibrary last = numbered_library(1);
  // Giving out the largest identity would leave the counter no next value, so both calls refuse
  // although the library holds a single team.
  last.next_team_id = std::numeric_limits<LibraryTeamId>::max();
  document = open_team_library_document(last);
  EXPECT_EQ(upsert_team(document).error(), kIdentityExhausted);
  EXPECT_EQ(duplicate_team(document, 1).error(), kIdentityExhausted);
  // Compared with a newly opened document, to show that neither call left an undo entry or moved
  // the counter.
  EXPECT_EQ(document, open_team_library_document(last));
}

TEST(UndoTeamChange, AnUndoneTeamsIdentityIsNotGivenAgain) {
  TeamLibraryDocument document = open_team_library_document(TeamLibrary{});
  // Comparing the result with a plain value holds only if the call succeeded and gave that
  // identity.
  EXPECT_EQ(upsert_team(document), 1U);
  EXPECT_TRUE(undo_team_change(document));
  EXPECT_TRUE(document.current.teams.empty());
  EXPECT_TRUE(document.new_team_ids.empty());
  // Undo takes the team back but not the counter. Were it to return to 1, the next team would get
  // the identity of the undone one, and anything still holding that number would mean a different
  // team.
  EXPECT_EQ(document.current.next_team_id, 2U);
  EXPECT_EQ(upsert_team(document), 2U);
}

TEST(UndoTeamChange, AnEmptyHistoryChangesNothing) {
  TeamLibrary library = numbered_library(3);
  // The counter lies well above the highest id, 3. Calls on empty histories must keep the 10 and
  // not work the counter out again from the teams.
  library.next_team_id = 10;
  TeamLibraryDocument document = open_team_library_document(library);
  const TeamLibraryDocument before = document;
  EXPECT_FALSE(undo_team_change(document));
  EXPECT_FALSE(redo_team_change(document));
  EXPECT_EQ(document, before);
  EXPECT_EQ(document.current.next_team_id, 10U);
}

TEST(UndoTeamChange, ThirtyThreeChangesLeaveTheLatestThirtyTwoUndoable) {
  TeamLibraryDocument document = open_team_library_document(TeamLibrary{});
  // One more change than the history holds: the entry from before team 1 is dropped, and the 32
  // entries left begin at the state with one team.
  for (int i = 0; i < 33; ++i) ASSERT_TRUE(upsert_team(document).has_value());
  EXPECT_EQ(document.undo.size(), 32U);
  for (int i = 0; i < 32; ++i) ASSERT_TRUE(undo_team_change(document)) << i;
  EXPECT_FALSE(undo_team_change(document));
  // The first change cannot be undone: its team stays.
  ASSERT_EQ(document.current.teams.size(), 1U);
  EXPECT_EQ(document.current.teams[0].id, 1U);
  // Each undone change moves to the redo history, which reaches the same 32. The counter stays at
  // 34, one past the 33 identities given.
  EXPECT_EQ(document.redo.size(), 32U);
  EXPECT_EQ(document.current.next_team_id, 34U);
}

TEST(UndoTeamChange, RedoRestoresAndANewChangeAfterUndoEmptiesRedo) {
  TeamLibraryDocument document = open_team_library_document(numbered_library(1));
  ASSERT_TRUE(upsert_team(document).has_value());
  // Copied, since the undo below changes the current library. Redo must bring back an equal one,
  // counter included.
  const TeamLibrary two_teams = document.current;
  ASSERT_TRUE(undo_team_change(document));
  EXPECT_EQ(document.redo.size(), 1U);
  ASSERT_TRUE(redo_team_change(document));
  EXPECT_EQ(document.current, two_teams);
  // The list of new teams is part of a snapshot, so redo also makes team 2 new again.
  EXPECT_EQ(document.new_team_ids, std::vector<LibraryTeamId>{2});
  ASSERT_TRUE(undo_team_change(document));
  // A new change starts another branch, so the undone team can no longer be redone. The copy gets
  // id 3 because 2 was already given to that team.
  ASSERT_TRUE(duplicate_team(document, 1).has_value());
  EXPECT_TRUE(document.redo.empty());
  EXPECT_EQ(document.current.teams.back().id, 3U);
}

TEST(PushLibraryHistory, AThirtyThirdSnapshotDropsTheOldest) {
  LibraryHistory history;
  // The next team id serves as a serial number for the snapshots: after 33 pushes, number 1 is
  // gone and 2 to 33 remain in order, the latest at the back.
  for (std::uint64_t i = 1; i <= 33; ++i) {
    TeamLibrarySnapshot snapshot;
    snapshot.library.next_team_id = i;
    push_library_history(history, snapshot);
  }
  ASSERT_EQ(history.size(), 32U);
  EXPECT_EQ(history.front().library.next_team_id, 2U);
  EXPECT_EQ(history.back().library.next_team_id, 33U);
}

TEST(DuplicateTeam, KeepsTheRecordButStartsPlayedDifferenceAndPointsAtZero) {
  TeamRecord source = team_record("Bots", 60, "Posh");
  // The cast to unsigned keeps the bit pattern, so -3 is stored as 0xFFFFFFFD and reads back as
  // -3.
  const auto put = [&](std::size_t offset, std::int32_t value) {
    base::put_u32_le(source, offset, static_cast<std::uint32_t>(value));
  };
  put(kTeamLostOffset, 2);
  put(kTeamWonOffset, 7);
  put(kTeamDrawnOffset, 1);
  // The words at 372 and 388 are given by bare offsets and filled with values other than zero, so
  // that losing them in the copy would show.
  put(372, 0x1234);
  put(kTeamKillsOffset, 9);
  put(kTeamKilledOffset, 4);
  put(388, 77);
  // Set to 0 in the source, so the 1 expected in the copy can only come from duplicate_team.
  put(kTeamActivityOffset, 0);
  put(kTeamLegacyIndexOffset, 44);
  put(kTeamDifferenceOffset, -3);
  put(kTeamPlayedOffset, 5);
  put(kTeamPointsOffset, 12);
  TeamLibrary library;
  library.teams = {{4, source}};
  // The gap between id 4 and counter 8 shows that the copy's identity comes from the counter and
  // not from the source's id plus one.
  library.next_team_id = 8;
  TeamLibraryDocument document = open_team_library_document(library);

  const auto id = duplicate_team(document, 4);
  ASSERT_TRUE(id.has_value()) << id.error();
  EXPECT_EQ(*id, 8U);
  EXPECT_EQ(document.new_team_ids, std::vector<LibraryTeamId>{8});
  EXPECT_EQ(document.undo.size(), 1U);
  const TeamRecord& copy = document.current.teams.back().record;
  // Lost, won, drawn and kill counts go along with the copy; only the activity, difference, played
  // and points words checked after this loop are set anew.
  for (const std::size_t offset :
       {kTeamLostOffset, kTeamWonOffset, kTeamDrawnOffset, std::size_t{372}, kTeamKillsOffset,
        kTeamKilledOffset, kTeamControllerOffset, std::size_t{388}, kTeamLegacyIndexOffset})
    EXPECT_EQ(team_statistic(copy, offset), team_statistic(source, offset)) << offset;
  EXPECT_EQ(team_statistic(copy, kTeamActivityOffset), 1);
  EXPECT_EQ(team_statistic(copy, kTeamDifferenceOffset), 0);
  EXPECT_EQ(team_statistic(copy, kTeamPlayedOffset), 0);
  EXPECT_EQ(team_statistic(copy, kTeamPointsOffset), 0);
  // Everything before the activity word, the texts included, must be the same byte for byte.
  EXPECT_TRUE(std::equal(copy.begin(), copy.begin() + kTeamActivityOffset, source.begin()));

  const TeamLibraryDocument before = document;
  EXPECT_EQ(duplicate_team(document, 99).error(), kChooseTeamFirst);
  EXPECT_EQ(document, before);
}

TEST(ImportTeamRecords, AppendsWholeRecordsOrRefusesWithTheDocumentUnchanged) {
  const std::vector<std::uint8_t> two = testkit::write_numbered_team_pool(2);
  // The library holds ids 1 to 3, so the two imported records become 4 and 5 in the order of the
  // pool.
  TeamLibraryDocument document = open_team_library_document(numbered_library(3));
  const auto ids = import_team_records(document, two);
  ASSERT_TRUE(ids.has_value()) << ids.error();
  EXPECT_EQ(*ids, (std::vector<LibraryTeamId>{4, 5}));
  EXPECT_EQ(document.current.next_team_id, 6U);
  EXPECT_TRUE(document.new_team_ids.empty()) << "imported teams are not new teams";
  EXPECT_EQ(document.undo.size(), 1U);
  // The second record starts at byte 412 of the pool and must arrive unchanged as the last team.
  EXPECT_TRUE(std::equal(two.begin() + 412, two.end(), document.current.teams.back().record.begin()));

  TeamLibrary near_end = numbered_library(1);
  // Room for one more identity but not for two: the second record would take the largest value and
  // leave the counter nothing to move on to.
  near_end.next_team_id = std::numeric_limits<LibraryTeamId>::max() - 1;
  struct Case {
    std::string_view what;
    TeamLibrary library;
    std::vector<std::uint8_t> bytes;
    std::string sentence;
  };
  // The first two cases fail on the pool itself: 413 bytes are one record and 1 byte over, and 101
  // records are too many even for an empty library. The other two fail on the library: 99 + 2
  // teams exceed 100, or the identities run out. A pool is taken whole or not at all.
  for (const Case& c : {
           Case{"413 bytes", numbered_library(1), std::vector<std::uint8_t>(413),
                "Team pool has a partial 1-byte final record."},
           Case{"101 records", TeamLibrary{}, testkit::write_numbered_team_pool(101),
                "Team pool has 101 records; supported maximum is 100."},
           Case{"over 100 teams", numbered_library(99), two, std::string(kLibraryFull)},
           Case{"identity space", near_end, two, std::string(kIdentityExhausted)},
       }) {
    TeamLibraryDocument refused = open_team_library_document(c.library);
    const TeamLibraryDocument before = refused;
    const auto result = import_team_records(refused, c.bytes);
    ASSERT_FALSE(result.has_value()) << c.what;
    EXPECT_EQ(result.error(), c.sentence) << c.what;
    EXPECT_EQ(refused, before) << c.what;
  }
}

TEST(ImportTeamRecords, ZeroBytesImportNothingAndRecordNoHistory) {
  TeamLibraryDocument document = open_team_library_document(numbered_library(2));
  const TeamLibraryDocument before = document;
  // An empty pool is a success with no identities, not an error, and it must not leave an undo
  // entry that changes nothing.
  const auto ids = import_team_records(document, {});
  ASSERT_TRUE(ids.has_value());
  EXPECT_TRUE(ids->empty());
  EXPECT_EQ(document, before);
}

TEST(ImportTeamRecord, FindsTheSameBytesOrAddsANewTeam) {
  TeamLibraryDocument document = open_team_library_document(numbered_library(2));
  // The record is compared by its bytes, so importing team 2 again finds it and adds neither a
  // team nor an undo entry.
  const auto same = import_team_record(document, document.current.teams[1].record);
  ASSERT_TRUE(same.has_value());
  EXPECT_EQ(same->id, 2U);
  EXPECT_TRUE(same->already_present);
  EXPECT_TRUE(document.undo.empty());

  const auto added = import_team_record(document, team_record("Other"));
  ASSERT_TRUE(added.has_value());
  EXPECT_EQ(added->id, 3U);
  EXPECT_FALSE(added->already_present);
  // A single imported record is listed as new, unlike the teams of a whole pool, so its controller
  // kind may still be changed.
  EXPECT_EQ(document.new_team_ids, std::vector<LibraryTeamId>{3});
  EXPECT_EQ(document.undo.size(), 1U);
}

TEST(TakeInTeamRecord, JoinsTheSavedLibraryWithoutHistory) {
  TeamLibraryDocument document = open_team_library_document(numbered_library(2));
  // The team goes into the saved and the current library alike, so there is nothing to undo and
  // nothing left unsaved.
  const auto taken = take_in_team_record(document, team_record("Guest"));
  ASSERT_TRUE(taken.has_value());
  EXPECT_EQ(taken->id, 3U);
  EXPECT_TRUE(document.undo.empty());
  EXPECT_TRUE(document.new_team_ids.empty());
  EXPECT_FALSE(has_unsaved_team_changes(document));
  // Reverting puts the saved library back into the current one. The guest is still there, which
  // shows that it had reached the saved side.
  revert_team_library(document);
  EXPECT_EQ(document.current.teams.size(), 3U);
}

TEST(DeleteLibraryTeam, RemovesTheTeamAsOneChangeOrAsksForATeam) {
  TeamLibraryDocument document = open_team_library_document(numbered_library(2));
  // Gives id 3, which is listed as new until the deletion below.
  ASSERT_TRUE(upsert_team(document).has_value());
  ASSERT_TRUE(delete_library_team(document, 3).has_value());
  EXPECT_EQ(document.current.teams.size(), 2U);
  // Deleting a new team also takes it off the list, so the list names no team that is gone.
  EXPECT_TRUE(document.new_team_ids.empty());
  // One entry for creating and one for deleting: the deletion is a change of its own and does not
  // cancel the creation.
  EXPECT_EQ(document.undo.size(), 2U);
  const TeamLibraryDocument before = document;
  EXPECT_EQ(delete_library_team(document, 3).error(), kChooseTeamFirst);
  EXPECT_EQ(document, before);
}

TEST(TeamChoiceLabel, NamesTheTeamWithItsIdentityOrAsksForAReplacement) {
  TeamLibrary library;
  // The record holds byte 0xE9 and one backslash, so the label shows é and a doubled backslash,
  // the same escaped form as in the team fields.
  library.teams = {{7, team_record("Caf\xE9\\")}};
  library.next_team_id = 8;
  EXPECT_EQ(team_choice_label(library.teams, 7), "Caf\u00E9\\\\ · Library ID 7");
  TeamLibraryDocument document = open_team_library_document(library);
  ASSERT_TRUE(delete_library_team(document, 7).has_value());
  // A choice may outlive its team. The label then gives a request for a replacement, while
  // find_team reports the missing team as an error.
  EXPECT_EQ(team_choice_label(document.current.teams, 7), "Deleted team — choose a replacement");
  EXPECT_EQ(find_team(document.current, 7).error(), kChooseTeamFirst);
}

TEST(NoteLibrarySaved, TheWrittenLibraryBecomesSavedAndItsTeamsStopBeingNew) {
  TeamLibraryDocument document = open_team_library_document(numbered_library(1));
  ASSERT_TRUE(upsert_team(document).has_value());
  // Stands for the library handed to a write. The next upsert changes the document before the
  // write is noted, so saved and current must differ afterwards.
  const TeamLibrary written = document.current;
  ASSERT_TRUE(upsert_team(document).has_value());
  note_library_saved(document, written);
  EXPECT_EQ(document.saved, written);
  EXPECT_EQ(document.current.teams.size(), 3U);
  // Team 2 was in the written library and stops being new; team 3 came later and stays on the
  // list.
  EXPECT_EQ(document.new_team_ids, std::vector<LibraryTeamId>{3});
  // Noting a save empties both histories, even though team 3 is still unsaved.
  EXPECT_TRUE(document.undo.empty());
  EXPECT_TRUE(document.redo.empty());

  // Goes back to the library that was written, which drops team 3 along with its entry in the list
  // of new teams.
  revert_team_library(document);
  EXPECT_EQ(document.current, written);
  EXPECT_TRUE(document.new_team_ids.empty());
  EXPECT_FALSE(has_unsaved_team_changes(document));
}

}  // namespace
}  // namespace zk::team_library
