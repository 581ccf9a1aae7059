// The progress file byte for byte: the first win of mission 1 against a digest computed apart from
// our SHA-256, a table of refused files each with its sentence, and round trips.
#include "zk/mission_progress/mission_progress.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "mission_test_support.h"

#include "zk/base/sha256.h"

namespace zk::mission_progress {
namespace {

// Pins the file format from both sides: exact bytes and digests for known records, and the
// sentence for each kind of damage. Most cases start from one sample, the first win of mission 1,
// encode it and change single bytes. Because the digest is checked before the fields, a damaged
// field must be sealed again to reach its own check; cases that skip this step expect the corrupt
// sentence. The remaining tests cover the range of mission numbers and the crash on an impossible
// next mission.
MissionProgress first_win_of_mission_one() {
  MissionProgress progress;
  MissionReceipt receipt;
  for (std::size_t i = 0; i < receipt.mission_identity.size(); ++i)
    receipt.mission_identity[i] = static_cast<std::uint8_t>(0x20 + i);
  receipt.session_id = 7;
  receipt.result_id = 9;
  receipt.mission = mission(1);
  progress.receipt = receipt;
  progress.completed = 1;
  progress.generation = 1;
  progress.next = mission(2);
  return progress;
}

// Returns a vector instead of the fixed array so that cases can also shorten, extend or empty the
// file.
std::vector<std::uint8_t> file_of(const MissionProgress& progress) {
  const auto bytes = encode_mission_progress(progress);
  return {bytes.begin(), bytes.end()};
}

// Seals bytes 0 to 79 again after a field was changed, so that a test reaches the later checks.
void reseal(std::vector<std::uint8_t>& bytes) {
  // The digest covers only the first 80 bytes, so writing it behind them does not alter its own
  // input.
  const base::Digest digest = base::sha256(std::span<const std::uint8_t>(bytes).first(kSealedBytes));
  std::copy(digest.begin(), digest.end(), bytes.begin() + kSealedBytes);
}

TEST(MissionProgressFile, FirstWinOfMissionOneIsWrittenByteForByte) {
  const std::vector<std::uint8_t> bytes = file_of(first_win_of_mission_one());
  ASSERT_EQ(bytes.size(), 112u);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 8), "ZKMIS001");
  EXPECT_EQ(bytes[8], 1);  // completed bit 0
  // Completed is stored lowest byte first, so a set holding only mission 1 leaves the upper seven
  // bytes zero.
  for (std::size_t i = 9; i < 16; ++i) EXPECT_EQ(bytes[i], 0) << i;
  EXPECT_EQ(bytes[16], 1);  // generation 1
  EXPECT_EQ(bytes[24], 2);  // next mission
  EXPECT_EQ(bytes[25], 1);  // receipt present
  EXPECT_EQ(bytes[26], 1);  // receipt mission
  for (std::size_t i = 27; i < 32; ++i) EXPECT_EQ(bytes[i], 0) << i;
  // The identity starts here with the sample's first byte, 0x20 + 0. The two ids below fit in one
  // byte, so checking their lowest byte shows both offset and byte order.
  EXPECT_EQ(bytes[32], 0x20);
  EXPECT_EQ(bytes[64], 7);
  EXPECT_EQ(bytes[72], 9);
  // SHA-256 of bytes 0 to 79, computed outside this program.
  EXPECT_EQ(base::lower_hex_digest(std::span<const std::uint8_t, 32>(bytes.data() + 80, 32)),
            "2acb24d40f5b61209cb9ba0f65a060bf4a5342ccadd9ebf5cd3685b2df3fe614");
  EXPECT_EQ(decode_mission_progress(bytes), first_win_of_mission_one());
}

TEST(MissionProgressFile, InitialProgressWritesZeroReceiptFields) {
  const std::vector<std::uint8_t> bytes = file_of(MissionProgress{});
  // Even the initial record stores mission 1 as next; a zero here would be refused when read back.
  EXPECT_EQ(bytes[24], 1);
  for (std::size_t i = 25; i < 80; ++i) EXPECT_EQ(bytes[i], 0) << i;
  EXPECT_EQ(base::lower_hex_digest(std::span<const std::uint8_t, 32>(bytes.data() + 80, 32)),
            "053cb79452b1fbbc0dbcd6180c07a6343a1c66c048f41b615bcfbb4064c12b5a");
  EXPECT_EQ(decode_mission_progress(bytes), MissionProgress{});
}

TEST(MissionProgressFile, RoundTripsEveryMissionAsReceipt) {
  for (std::uint64_t n = 1; n <= kMissionCount; ++n) {
    MissionProgress progress = first_win_of_mission_one();
    progress.receipt->mission = mission(n);
    // For n = 45 this sets bits 44 and 0, the highest and lowest allowed. The receipt's own bit
    // must be present, or decoding ends in the disagreeing sentence.
    progress.completed = mission(n).bit() | 1;
    // The largest generation is still readable; only settling another win on top of it is refused.
    // With all eight bytes at 0xFF, a lost byte would show.
    progress.generation = 0xFFFF'FFFF'FFFF'FFFFu;
    // Mission 45 wraps to 1, as it does in the settlement.
    progress.next = mission(n == kMissionCount ? 1 : n + 1);
    EXPECT_EQ(decode_mission_progress(file_of(progress)), progress) << n;
  }
}

// The decoder checks next only for its range, so 30 passes although only mission 1 is completed
// and its plain successor would be 2.
TEST(MissionProgressFile, NextMissionOutsideTheCompletedSetIsAccepted) {
  MissionProgress progress = first_win_of_mission_one();
  progress.next = mission(30);
  EXPECT_EQ(decode_mission_progress(file_of(progress)), progress);
}

struct RefusedCase {
  const char* name;
  // A plain function pointer suffices because the lambdas in the table capture nothing.
  void (*damage)(std::vector<std::uint8_t>&);
  std::string_view text;
};

TEST(MissionProgressFile, RefusesEachDamageWithItsSentence) {
  const RefusedCase cases[] = {
      {"111 bytes", [](std::vector<std::uint8_t>& b) { b.pop_back(); }, kProgressCorruptText},
      {"113 bytes", [](std::vector<std::uint8_t>& b) { b.push_back(0); }, kProgressCorruptText},
      {"empty", [](std::vector<std::uint8_t>& b) { b.clear(); }, kProgressCorruptText},
      {"magic",
       [](std::vector<std::uint8_t>& b) {
         // The length and the new seal are both right here, so only the magic comparison can
         // refuse the file.
         b[7] = '2';
         reseal(b);
       },
       kProgressCorruptText},
      {"digest", [](std::vector<std::uint8_t>& b) { b[111] ^= 1; }, kProgressCorruptText},
      {"sealed byte", [](std::vector<std::uint8_t>& b) { b[40] ^= 1; }, kProgressCorruptText},
      {"byte 27",
       [](std::vector<std::uint8_t>& b) {
         // Bytes 27 and 31 are the first and last reserved bytes; testing both ends catches a
         // check that covers too few of the five.
         b[27] = 1;
         reseal(b);
       },
       kProgressCorruptText},
      {"byte 31",
       [](std::vector<std::uint8_t>& b) {
         b[31] = 0x80;
         reseal(b);
       },
       kProgressCorruptText},
      {"bit 45",
       [](std::vector<std::uint8_t>& b) {
         // Byte 13 holds bits 40 to 47 of the completed set, and 0x20 is bit 5 within it: 40 + 5 =
         // 45, the first unused bit.
         b[13] |= 0x20;
         reseal(b);
       },
       kProgressUnsupportedText},
      {"bit 63",
       [](std::vector<std::uint8_t>& b) {
         // Byte 15 holds bits 56 to 63, so 0x80 sets bit 56 + 7 = 63, the last one.
         b[15] |= 0x80;
         reseal(b);
       },
       kProgressUnsupportedText},
      {"receipt flag 2",
       [](std::vector<std::uint8_t>& b) {
         // Only 0 and 1 are valid flags; 2 is refused before any receipt field is looked at.
         b[25] = 2;
         reseal(b);
       },
       kProgressUnsupportedText},
      {"next 0",
       [](std::vector<std::uint8_t>& b) {
         b[24] = 0;
         reseal(b);
       },
       kMissionNumberText},
      {"next 46",
       [](std::vector<std::uint8_t>& b) {
         b[24] = 46;
         reseal(b);
       },
       kMissionNumberText},
      {"receipt mission 0",
       [](std::vector<std::uint8_t>& b) {
         // The sample's flag is still 1, so mission 0 is read as a receipt's mission and fails the
         // range check, not the missing-receipt one.
         b[26] = 0;
         reseal(b);
       },
       kMissionNumberText},
      {"receipt mission 46",
       [](std::vector<std::uint8_t>& b) {
         b[26] = 46;
         reseal(b);
       },
       kMissionNumberText},
      {"generation 0 with receipt",
       [](std::vector<std::uint8_t>& b) {
         // The sample's generation is 1, held entirely in this byte, so clearing it makes the
         // whole field 0.
         b[16] = 0;
         reseal(b);
       },
       kProgressDisagreeingText},
      {"receipt outside completed",
       [](std::vector<std::uint8_t>& b) {
         // Mission 3 is in range but needs bit 2, while the sample's completed set has only bit 0.
         b[26] = 3;
         reseal(b);
       },
       kProgressDisagreeingText},
      {"no receipt, generation 1",
       [](std::vector<std::uint8_t>& b) {
         // Clears the flag, the receipt mission and everything up to the seal, but leaves byte 24,
         // so next stays valid at 2. With completed cleared as well, generation 1 is the only
         // thing left to object to.
         std::fill(b.begin() + 25, b.begin() + 80, 0);
         b[8] = 0;
         reseal(b);
       },
       kProgressMissingReceiptText},
      {"no receipt, completed",
       [](std::vector<std::uint8_t>& b) {
         // The opposite of the case before: generation becomes 0 and completed keeps bit 0, so
         // that bit alone must cause the refusal.
         std::fill(b.begin() + 16, b.begin() + 24, 0);
         std::fill(b.begin() + 25, b.begin() + 80, 0);
         reseal(b);
       },
       kProgressMissingReceiptText},
      {"no receipt, session id",
       [](std::vector<std::uint8_t>& b) {
         // Completed and generation are both cleared here, leaving a record that would be accepted
         // until the next step.
         std::fill(b.begin() + 8, b.begin() + 24, 0);
         std::fill(b.begin() + 25, b.begin() + 80, 0);
         // Byte 70 lies inside the session id, bytes 64 to 71, and not at its start, so the zero
         // check must cover the whole field.
         b[70] = 1;
         reseal(b);
       },
       kProgressMissingReceiptText},
  };
  for (const RefusedCase& c : cases) {
    // Each case gets a fresh file, so damage does not carry over to the next one.
    std::vector<std::uint8_t> bytes = file_of(first_win_of_mission_one());
    c.damage(bytes);
    const auto decoded = decode_mission_progress(bytes);
    // Stops the test if damage was accepted, because error() may not be read on a decoded record.
    ASSERT_FALSE(decoded.has_value()) << c.name;
    EXPECT_EQ(decoded.error().message(), c.text) << c.name;
  }
}

TEST(MissionProgressFile, TheDigestIsCheckedBeforeTheFields) {
  std::vector<std::uint8_t> bytes = file_of(first_win_of_mission_one());
  // Were the fields checked first, this would give the mission number sentence instead.
  bytes[24] = 0;  // an unsupported next mission, but the seal no longer matches
  EXPECT_EQ(decode_mission_progress(bytes).error().message(), kProgressCorruptText);
}

TEST(OriginalMissionNumbers, OnlyOneToFortyFiveAreMissions) {
  EXPECT_EQ(original_mission_number(0).error(), kMissionNumberText);
  EXPECT_EQ(original_mission_number(46).error(), kMissionNumberText);
  // 257 has 1 as its low byte; a check made after narrowing to 8 bits would accept it.
  EXPECT_EQ(original_mission_number(256 + 1).error(), kMissionNumberText);
  EXPECT_EQ(original_mission_number(45)->bit(), std::uint64_t{1} << 44);
  EXPECT_EQ(OriginalMissionNumber{}.value(), 1);
  EXPECT_EQ(bounded_next_mission(original_mission_number(2)).value(), 2);
}

TEST(OriginalMissionNumbersDeathTest, AnUncheckedNextMissionIsABug) {
  // The two calls fail for different reasons: 0 is refused by the checked constructor and holds no
  // value, while 1 is a valid mission but below the smallest possible successor, 2.
  EXPECT_DEATH((void)bounded_next_mission(original_mission_number(0)), "bounded next mission");
  EXPECT_DEATH((void)bounded_next_mission(original_mission_number(1)), "bounded next mission");
}

}  // namespace
}  // namespace zk::mission_progress
