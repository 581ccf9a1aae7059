/*
 * Checks the CD order from its default rows through moves, shuffles and playlists to the saved
 * record and its reload. Most tests fill a desk by hand, call one operation after another on it
 * and compare the rows, the applied words and the exact status sentence, so later steps depend on
 * the state left by earlier ones. The random seed is a local variable that the desk points to,
 * which lets a test see whether it moved. The tests that save to disk use a temporary folder named
 * after the process and remove it at the end.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "zk/frontend_cd/cd_order.h"

namespace zk::frontend_cd {
namespace {

using Words = std::array<std::uint32_t, kCdOrderWords>;

// Only the words are collected; the check flags have to be compared separately.
std::vector<std::uint32_t> row_words(const CdOrder& order) {
  std::vector<std::uint32_t> out;
  for (const CdOrderRow& row : order.rows) out.push_back(row.word);
  return out;
}

TEST(CdOrderTest, TheDefaultOrderListsEveryTitleChecked) {
  for (const std::uint8_t count : {std::uint8_t{9}, std::uint8_t{3}}) {
    auto order = default_cd_order(count);
    ASSERT_TRUE(order.has_value());
    ASSERT_EQ(order->rows.size(), count);
    for (std::uint8_t i = 0; i < count; ++i) EXPECT_EQ(order->rows[i], (CdOrderRow{i, true}));
  }
  EXPECT_EQ(default_cd_order(0).error(), kImportTitlesFirst);
  // The count of 10 is refused before any word is read, so the zero words play no part.
  EXPECT_EQ(build_cd_order(Words{}, 10).error(), kTooManyTitles);
}

TEST(CdOrderTest, ASavedWordBeyondTheTitlesLeavesNoOrder) {
  std::uint32_t random = 0;
  CdOrderDesk desk{.title_count = 4, .random = &random};
  // The origin keeps its initial value, which `load_cd_order` does not treat as Default, so these
  // words are read. The second one names title 5 of 4; the last two are valid but unchecked.
  desk.applied = Words{0x80000000U, 0x80000005U, 2, 3};
  load_cd_order(desk);
  EXPECT_FALSE(desk.order.has_value());
  EXPECT_EQ(desk.status,
            "CD order not loaded: Original CD word 0x80000005 has an unsupported title index under "
            "mask0x000000ff. Choose Default to replace it explicitly.");
  // Without applied words the same desk falls back to the default order, which is the way out of
  // the refused one.
  desk.applied.reset();
  load_cd_order(desk);
  ASSERT_TRUE(desk.order.has_value());
  EXPECT_EQ(desk.status, kEveryTrackPlays);
  // The four titles are applied with their check bits, and the words after them are zero.
  EXPECT_EQ(*desk.applied, (Words{0x80000000U, 0x80000001U, 0x80000002U, 0x80000003U}));
  // Losing the titles also drops an order that had loaded well.
  desk.title_count = 0;
  load_cd_order(desk);
  EXPECT_FALSE(desk.order.has_value());
  EXPECT_EQ(desk.status, kTitlesUnavailable);
}

TEST(CdOrderTest, MovesSwapRowsAndStopAtTheEnds) {
  std::uint32_t random = 0;
  CdOrderDesk desk{.title_count = 3, .random = &random};
  desk.order = default_cd_order(3).value();
  cd_order_move_up(desk);  // the first row has nothing above it
  EXPECT_EQ(row_words(*desk.order), (std::vector<std::uint32_t>{0, 1, 2}));
  cd_order_move_down(desk);
  EXPECT_EQ(row_words(*desk.order), (std::vector<std::uint32_t>{1, 0, 2}));
  EXPECT_EQ(desk.order->selected, 1U);
  // The selection followed title 0 to row 1, so this move takes it to row 2 and the next one finds
  // the end.
  cd_order_move_down(desk);
  cd_order_move_down(desk);  // the last row has nothing below it
  EXPECT_EQ(row_words(*desk.order), (std::vector<std::uint32_t>{1, 2, 0}));
  EXPECT_EQ(desk.order->selected, 2U);
  cd_order_move_up(desk);
  EXPECT_EQ(row_words(*desk.order), (std::vector<std::uint32_t>{1, 0, 2}));
  // A row that would move down without naming a title stops the move with its sentence.
  desk.order->rows[0].word = 7;
  // Moving row 1 up would push row 0 down, so it is the word 7 in row 0 that is tested, not the
  // selected one.
  cd_order_move_up(desk);
  EXPECT_EQ(desk.status, "Original CD word 0x00000007 has an unsupported title index under mask0x3fffffff.");
  // The selection has not moved because the refusal comes before the swap.
  EXPECT_EQ(desk.order->selected, 1U);
}

TEST(CdOrderTest, ShufflesKeepTheRowsAndAdvanceTheSeed) {
  std::uint32_t random = 12345;
  CdOrderDesk desk{.title_count = 9, .random = &random};
  desk.order = default_cd_order(9).value();
  desk.order->rows[4].checked = false;
  cd_order_shuffle(desk);
  EXPECT_NE(random, 12345U);
  std::vector<std::uint32_t> words = row_words(*desk.order);
  // Sorting makes the test independent of the sequence the generator gives: what counts is that no
  // title is lost or doubled.
  std::ranges::sort(words);
  EXPECT_EQ(words, (std::vector<std::uint32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
  // The unchecked row keeps its flag wherever it went.
  for (const CdOrderRow& row : desk.order->rows) EXPECT_EQ(row.checked, row.word != 4);
  // One row stays as it is.
  desk.order = default_cd_order(1).value();
  desk.title_count = 1;
  cd_order_shuffle(desk);
  EXPECT_EQ(desk.order->rows, (std::vector<CdOrderRow>{{0, true}}));
}

TEST(CdOrderTest, PlaylistsTakeTheCheckedWordsOfTheFirstEight) {
  std::uint32_t seed = 0;
  // One track is that track, and the seed still moves two steps.
  EXPECT_EQ(cd_order_playlist(Words{0, 0x80000002U}, seed), (std::vector<std::uint8_t>{5}));
  // One track means one round, and a round takes two steps of the generator.
  EXPECT_EQ(seed, random_step(random_step(0)));
  // The ninth word never plays.
  seed = 7;
  // The only checked word is the ninth, past the part that the playlist reads, so there is no
  // track and the seed must stay at 7.
  EXPECT_TRUE(cd_order_playlist(Words{0, 0, 0, 0, 0, 0, 0, 0, 0x80000008U}, seed).empty());
  EXPECT_EQ(seed, 7U);
  Words all{};
  for (std::uint32_t i = 0; i < kCdOrderWords; ++i) all[i] = i | kCheckedBit;
  std::vector<std::uint8_t> tracks = cd_order_playlist(all, seed);
  std::ranges::sort(tracks);
  // The first eight words give indices 0 to 7 and so tracks 3 to 10; track 11, from the ninth
  // word, is missing although it is checked.
  EXPECT_EQ(tracks, (std::vector<std::uint8_t>{3, 4, 5, 6, 7, 8, 9, 10}));
}

TEST(CdOrderTest, TheRecordRoundTripsAndRefusesOtherLengths) {
  const Words words{0x80000002U, 1, 0x80000000U};
  const auto bytes = encode_cd_order(words);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 7), "ZKCDORD");
  EXPECT_EQ(bytes[7], 1);
  // The low byte of the first word, 0x80000002, comes first at byte 8, and its check bit ends up
  // in byte 11.
  EXPECT_EQ(bytes[8], 2);
  EXPECT_EQ(bytes[11], 0x80);
  EXPECT_EQ(decode_cd_order(bytes).value(), words);
  // One byte less, one byte more and another version must each be refused, since the reader
  // accepts one exact length and one version.
  std::vector<std::uint8_t> shorter(bytes.begin(), bytes.end() - 1);
  std::vector<std::uint8_t> longer(bytes.begin(), bytes.end());
  longer.push_back(0);
  std::vector<std::uint8_t> version(bytes.begin(), bytes.end());
  version[7] = 2;
  for (const auto& bad : {shorter, longer, version})
    EXPECT_EQ(decode_cd_order(bad).error(), kUnsupportedRecord);
}

TEST(CdOrderTest, SavingAppliesTheOrderAndWritesTheRecord) {
  std::uint32_t random = 0;
  // The desk has no storage yet, so the first successful save applies for this run.
  CdOrderDesk desk{.title_count = 3, .random = &random};
  save_cd_order(desk);
  EXPECT_EQ(desk.status, kChooseOrderFirst);
  desk.order = default_cd_order(3).value();
  desk.order->rows[1].checked = false;
  save_cd_order(desk);
  EXPECT_EQ(desk.status, kAppliesForRun);
  // The unchecked row is saved as its bare index 1, without the check bit.
  EXPECT_EQ(*desk.applied, (Words{0x80000000U, 1, 0x80000002U}));

  // The process number keeps test runs at the same time out of each other's folder.
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("zk-cd-order-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  desk.storage = settings_file::open_record_storage(folder.string(), kCdOrderRecord).value();
  // Clearing the applied words makes sure that the next save has to set them again.
  desk.applied.reset();
  EXPECT_EQ(battle_music_action(desk, 0, 1), 5);  // toggled back on, applied and saved
  EXPECT_EQ(desk.status, kSaved);
  std::vector<std::uint8_t> saved;
  {
    // Closed before the next save: Windows replaces no file that a reader holds open.
    std::ifstream in(folder / "cd-order-v1.bin", std::ios::binary);
    saved.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // The file itself is decoded, which shows that the toggled check reached the disk and not just
  // the desk.
  EXPECT_EQ(decode_cd_order(saved).value(), (Words{0x80000000U, 0x80000001U, 0x80000002U}));
  // Row 3 is the first one past the three rows, so this tests the limit itself.
  EXPECT_EQ(battle_music_action(desk, 0, 3), 6);
  EXPECT_EQ(desk.status, kTrackNotInList);
  EXPECT_EQ(battle_music_action(desk, 2, 9), 6);
  EXPECT_EQ(desk.status, kSelectionOutside);
  // The result 9 also means that the save after the shuffle succeeded, for otherwise it would be
  // 6.
  EXPECT_EQ(battle_music_action(desk, 3, 0), 9);
  desk.order.reset();
  EXPECT_EQ(battle_music_action(desk, 3, 0), 6);
  EXPECT_EQ(desk.status, kChooseShuffleFirst);
  EXPECT_EQ(battle_music_action(desk, 0, 0), 6);
  EXPECT_EQ(desk.status, kChooseBattleMusic);
  cd_order_action(desk, 4);
  EXPECT_EQ(desk.status, kChooseShuffleFirst);
  // Without an order, action 2 gives another sentence than the shuffle, because the common test
  // for actions 0 to 3 answers first.
  cd_order_action(desk, 2);
  EXPECT_EQ(desk.status, kChooseOrderFirst);
  // The default needs no earlier order and so ends the state without one.
  cd_order_action(desk, 5);
  EXPECT_EQ(desk.status, kDefaultSelected);
  std::filesystem::remove_all(folder);
}

// A reload (a new import's titles, a new data folder, Load) says "Saved CD order loaded." only for
// words read from the record or written to it; the default filled in without a record is built again
// for the titles of the reload, and an order applied for this run only says so again.
TEST(CdOrderTest, AReloadCallsTheOrderSavedOnlyWhenTheRecordHoldsIt) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("zk-cd-reload-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  struct Case {
    std::string_view name;
    // Before the reload: nothing, the record's words, an Apply without storage or an Apply saved.
    enum class Before : std::uint8_t { Nothing, RecordRead, AppliedForRun, AppliedAndSaved } before;
    std::uint8_t reload_titles;
    std::string_view status;
    std::size_t rows;
  };
  using B = Case::Before;
  const Case cases[] = {
      {"no record, the same titles", B::Nothing, 9, kEveryTrackPlays, 9},
      {"no record, fewer titles", B::Nothing, 4, kEveryTrackPlays, 4},
      {"the record's words", B::RecordRead, 9, kSavedLoaded, 9},
      {"applied for this run", B::AppliedForRun, 9, kAppliesForRun, 9},
      {"applied and saved", B::AppliedAndSaved, 9, kSavedLoaded, 9},
  };
  // Each case loads once with nine titles, may then save a change, and loads again with its own
  // title count; the second status is the one under test.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::uint32_t random = 0;
    CdOrderDesk desk{.title_count = 9, .random = &random};
    if (c.before == B::RecordRead) {
      // The reversed order differs from the default, and the Record origin stands in for what
      // reading the file would set.
      desk.applied = Words{0x80000008U, 0x80000007U, 0x80000006U, 0x80000005U, 0x80000004U,
                           0x80000003U, 0x80000002U, 0x80000001U, 0x80000000U};
      desk.applied_origin = CdOrderOrigin::Record;
    }
    load_cd_order(desk);
    ASSERT_TRUE(desk.order.has_value()) << desk.status;
    if (c.before == B::AppliedForRun || c.before == B::AppliedAndSaved) {
      // Storage is given to one of the two saving cases only, which is all that separates an order
      // for this run from a saved one.
      if (c.before == B::AppliedAndSaved)
        desk.storage = settings_file::open_record_storage(folder.string(), kCdOrderRecord).value();
      // The move makes the saved order differ from the default that the first load filled in.
      cd_order_move_down(desk);
      save_cd_order(desk);
      ASSERT_EQ(desk.status, c.before == B::AppliedForRun ? kAppliesForRun : kSaved);
    }
    desk.title_count = c.reload_titles;
    load_cd_order(desk);
    EXPECT_EQ(desk.status, c.status);
    ASSERT_TRUE(desk.order.has_value());
    EXPECT_EQ(desk.order->rows.size(), c.rows);
  }
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace zk::frontend_cd
