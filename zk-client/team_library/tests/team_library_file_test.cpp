// The team library file: both layouts read, the current one written byte for byte, every refusal
// with its own sentence in the decoder's order, the files of earlier builds still read, and the
// identity rules of adding a team.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <vector>

#include "old_layout_library.h"
#include "team_library_test_records.h"
#include "zk/base/sha256.h"
#include "zk/team_library/team_library.h"

namespace zk::team_library {
namespace {

using test::numbered_library;
using test::team_record;

// Writes the low byte first whatever the host's byte order, so 9 becomes 09 followed by seven zero
// bytes.
void put_u64(std::vector<std::uint8_t>& out, std::uint64_t value) {
  for (int shift = 0; shift < 64; shift += 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

void put_u32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// A file in the first layout: the 24-byte head, the entries and the checksum of everything before it.
std::vector<std::uint8_t> first_layout_file(const std::vector<LibraryTeam>& teams, std::uint64_t next) {
  // The magic takes all eight bytes, the closing zero included; with no teams the file comes to 8
  // + 4 + 4 + 8 + 32 = 56 bytes.
  std::vector<std::uint8_t> out = {'Z', 'K', 'T', 'E', 'A', 'M', 'S', 0};
  put_u32(out, 1);
  put_u32(out, static_cast<std::uint32_t>(teams.size()));
  put_u64(out, next);
  for (const LibraryTeam& team : teams) {
    put_u64(out, team.id);
    out.insert(out.end(), team.record.begin(), team.record.end());
  }
  const base::Digest checksum = base::sha256(out);
  out.insert(out.end(), checksum.begin(), checksum.end());
  return out;
}

// Rewrites the trailing checksum after a deliberate change, so that only the change is refused.
void reseal(std::vector<std::uint8_t>& bytes) {
  const base::Digest checksum = base::sha256(base::Bytes(bytes).first(bytes.size() - 32));
  std::ranges::copy(checksum, bytes.end() - 32);
}

// Overwrites in place without a bounds check, so offset + 8 must not pass the end. The checksum
// goes stale, and a caller that wants a later check to answer must call reseal.
void patch_u64(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint64_t value) {
  for (std::size_t i = 0; i < 8; ++i) bytes[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// The ids skip 2 and stop well short of the next id 9, so a decoder that renumbered teams or
// derived the counter from the last id would be caught. The competition id and digest differ from
// their defaults, so losing either breaks the round trip.
TeamLibrary three_teams() {
  TeamLibrary library;
  library.teams = {
      {1, team_record("Alpha")}, {3, team_record("Bots", 75, "Posh")}, {4, team_record("Caf\xE9")}};
  library.next_team_id = 9;
  library.next_competition_id = 5;
  for (std::size_t i = 0; i < library.credit_digest.size(); ++i)
    library.credit_digest[i] = static_cast<std::uint8_t>(0xA0 + i);
  return library;
}

TEST(TeamLibraryFile, AnEmptyFirstLayoutFileOf56BytesBecomesA96ByteCurrentFile) {
  const std::vector<std::uint8_t> file = first_layout_file({}, 1);
  ASSERT_EQ(file.size(), 56U);
  const auto library = decode_team_library(file);
  ASSERT_TRUE(library.has_value()) << library.error();
  EXPECT_EQ(*library, TeamLibrary{});
  EXPECT_EQ(library->next_competition_id, 1U);
  const std::vector<std::uint8_t> written = encode_team_library(*library);
  ASSERT_EQ(written.size(), 96U);
  EXPECT_EQ(base::read_u32_le(written, 8), 2U);
  EXPECT_EQ(decode_team_library(written), library);
}

TEST(TeamLibraryFile, AFirstLayoutFileWithTeamsReadsWithoutCompetitionFields) {
  const TeamLibrary teams = three_teams();
  const auto library = decode_team_library(first_layout_file(teams.teams, 9));
  ASSERT_TRUE(library.has_value()) << library.error();
  EXPECT_EQ(library->teams, teams.teams);
  EXPECT_EQ(library->next_team_id, 9U);
  EXPECT_EQ(library->next_competition_id, 1U);
  EXPECT_EQ(library->credit_digest, CreditDigest{});
}

TEST(TeamLibraryFile, RoundTripsByteForByte) {
  const TeamLibrary library = three_teams();
  const std::vector<std::uint8_t> bytes = encode_team_library(library);
  // An entry is 420 bytes, an 8-byte id and a 412-byte record, so three teams give 96 + 1260 =
  // 1356.
  ASSERT_EQ(bytes.size(), 96U + 3 * 420);
  const auto back = decode_team_library(bytes);
  ASSERT_TRUE(back.has_value()) << back.error();
  EXPECT_EQ(*back, library);
  EXPECT_EQ(encode_team_library(*back), bytes);
  // The header as the layout puts it.
  EXPECT_EQ(base::read_u32_le(bytes, 12), 3U);
  // Both counters are 64-bit, but the low half is enough for such small values. They sit at 16 and
  // 24, and the digest follows at 32.
  EXPECT_EQ(base::read_u32_le(bytes, 16), 9U);
  EXPECT_EQ(base::read_u32_le(bytes, 24), 5U);
  EXPECT_EQ(bytes[32], 0xA0);
  // The second entry starts 420 bytes past the 64-byte head. Its id comes first, and the name
  // begins two bytes into the record.
  EXPECT_EQ(base::read_u32_le(bytes, 64 + 420), 3U);
  EXPECT_EQ(bytes[64 + 420 + 8 + 2], 'B');
}

TEST(TeamLibraryFile, AHundredTeamsAre42096BytesAndOneByteMoreIsRefused) {
  const std::vector<std::uint8_t> full = encode_team_library(numbered_library(100));
  ASSERT_EQ(full.size(), 42'096U);
  ASSERT_EQ(full.size(), kTeamLibraryFileBytes);
  const auto library = decode_team_library(full);
  ASSERT_TRUE(library.has_value()) << library.error();
  EXPECT_EQ(library->teams.size(), 100U);

  // A file over the largest size gets the general refusal, while a smaller one whose size does not
  // match its count is called truncated.
  std::vector<std::uint8_t> longer = full;
  longer.push_back(0);
  EXPECT_EQ(decode_team_library(longer).error(), kInvalidTeamLibrary);
}

// Cases that skip reseal leave the checksum wrong too, so their sentence also shows that the frame
// is judged before the checksum. A next id of 0 breaks the rule for the team ids as well, and
// there the counter's sentence must win.
TEST(TeamLibraryFile, EachDefectGivesItsOwnSentenceInTheDecodersOrder) {
  const std::vector<std::uint8_t> good = encode_team_library(three_teams());
  struct Case {
    std::string_view what;
    std::vector<std::uint8_t> bytes;
    std::string_view sentence;
  };
  std::vector<Case> cases;
  // Starts each case from a fresh copy of good, so the defects do not pile up.
  const auto changed = [&](std::string_view what, auto change, std::string_view sentence) {
    std::vector<std::uint8_t> bytes = good;
    change(bytes);
    cases.push_back({what, std::move(bytes), sentence});
  };
  // The smallest file is 56 bytes, so 0 and 55 are refused for their size although the 55-byte one
  // starts with a good magic.
  cases.push_back({"empty", {}, kInvalidTeamLibrary});
  cases.push_back(
      {"55 bytes", std::vector<std::uint8_t>(good.begin(), good.begin() + 55), kInvalidTeamLibrary});
  changed(
      "magic", [](auto& b) { b[0] = 'X'; }, kInvalidTeamLibrary);
  changed(
      "magic's zero byte", [](auto& b) { b[7] = ' '; }, kInvalidTeamLibrary);
  changed(
      "version 0", [](auto& b) { b[8] = 0; }, kUnsupportedTeamLibraryVersion);
  changed(
      "version 3", [](auto& b) { b[8] = 3; }, kUnsupportedTeamLibraryVersion);
  // A count above 100 in a permitted size is refused before the checksum is looked at.
  changed(
      "count 101", [](auto& b) { b[12] = 101; }, kTruncatedTeamLibrary);
  changed(
      "count 2 for 3 teams", [](auto& b) { b[12] = 2; }, kTruncatedTeamLibrary);
  changed(
      "one byte short", [](auto& b) { b.pop_back(); }, kTruncatedTeamLibrary);
  // The sizes of the two layouts differ by the competition fields: each version refuses the other's.
  changed(
      "current size under version 1", [](auto& b) { b[8] = 1; }, kTruncatedTeamLibrary);
  // Three teams take 56 + 1260 = 1316 bytes in the first layout, 40 fewer than version 2 expects.
  cases.push_back({"first-layout size under version 2",
                   [&] {
                     std::vector<std::uint8_t> b = first_layout_file(three_teams().teams, 9);
                     b[8] = 2;
                     return b;
                   }(),
                   kTruncatedTeamLibrary});
  changed(
      "checksum", [](auto& b) { b.back() ^= 1; }, kTeamLibraryChecksumFailed);
  // From here the checksum is put right after the change, or its sentence would hide the identity
  // rules.
  changed(
      "next team id 0",
      [](auto& b) {
        patch_u64(b, 16, 0);
        reseal(b);
      },
      kInvalidNextTeamIdentity);
  changed(
      "next competition id 0",
      [](auto& b) {
        patch_u64(b, 24, 0);
        reseal(b);
      },
      kInvalidCompetitionSequence);
  // Offset 64 + 2 * 420 is the id of the third entry. With a next id of 9 the highest permitted id
  // is 8.
  changed(
      "an id equal to the next id",
      [](auto& b) {
        patch_u64(b, 64 + 2 * 420, 9);
        reseal(b);
      },
      kInvalidTeamIdentity);
  changed(
      "a repeated id",
      [](auto& b) {
        patch_u64(b, 64 + 420, 1);
        reseal(b);
      },
      kInvalidTeamIdentity);
  changed(
      "id 0",
      [](auto& b) {
        patch_u64(b, 64, 0);
        reseal(b);
      },
      kInvalidTeamIdentity);
  cases.push_back({"first layout with next id 0", first_layout_file({}, 0), kInvalidNextTeamIdentity});

  for (const Case& c : cases) {
    const auto refused = decode_team_library(c.bytes);
    ASSERT_FALSE(refused.has_value()) << c.what;
    EXPECT_EQ(refused.error(), c.sentence) << c.what;
  }
}

// Bytes 0 to 15 hold the magic, version and count, which fail earlier checks, so the loop starts
// at 16. Flipping the lowest bit of the first id turns 1 into 0, yet the checksum must answer
// before the identity rule does. The checksum's own bytes are flipped as well.
TEST(TeamLibraryFile, OneFlippedBitAfterTheFrameFailsTheChecksum) {
  for (const std::vector<std::uint8_t>& good :
       {encode_team_library(three_teams()), first_layout_file(three_teams().teams, 9)}) {
    for (std::size_t offset = 16; offset < good.size(); ++offset) {
      for (int bit = 0; bit < 8; ++bit) {
        std::vector<std::uint8_t> bytes = good;
        bytes[offset] ^= static_cast<std::uint8_t>(1U << bit);
        const auto refused = decode_team_library(bytes);
        ASSERT_FALSE(refused.has_value()) << offset << ":" << bit;
        ASSERT_EQ(refused.error(), kTeamLibraryChecksumFailed) << offset << ":" << bit;
      }
    }
  }
}

// This file has the version and size of the first layout but a digest over the entries alone, so
// the decoder must take either digest under version 1.
TEST(TeamLibraryFile, AFileOfAnEarlierBuildIsReadAndWrittenBackInTheCurrentLayout) {
  const std::vector<std::uint8_t> old = test::old_layout_team_library();
  ASSERT_EQ(old.size(), 56U + 3 * 420);
  ASSERT_EQ(base::read_u32_le(old, 8), 1U);
  const auto library = decode_team_library(old);
  ASSERT_TRUE(library.has_value()) << library.error();
  ASSERT_EQ(library->teams.size(), 3U);
  EXPECT_EQ(library->teams[0], (LibraryTeam{1, team_record("Alpha")}));
  EXPECT_EQ(library->teams[1], (LibraryTeam{3, team_record("Bots", 75, "Posh")}));
  EXPECT_EQ(library->teams[2], (LibraryTeam{4, team_record("Caf\xE9 \\ \x81", 0, "Default")}));
  EXPECT_EQ(library->next_team_id, 6U);
  EXPECT_EQ(library->next_competition_id, 1U);
  EXPECT_EQ(library->credit_digest, CreditDigest{});

  const std::vector<std::uint8_t> written = encode_team_library(*library);
  // Grows by 40 bytes, 8 for the competition counter and 32 for the credit digest.
  EXPECT_EQ(written.size(), 96U + 3 * 420);
  EXPECT_EQ(base::read_u32_le(written, 8), 2U);
  EXPECT_EQ(decode_team_library(written), library);
}

TEST(TeamLibraryFile, AnEarlierBuildsFileKeepsTheFrameAndIdentityRules) {
  const std::vector<std::uint8_t> old = test::old_layout_team_library();
  struct Case {
    std::string_view what;
    std::size_t offset;
    std::uint64_t value;
    std::string_view sentence;
  };
  // The early digest covers the entries only, so a changed head still reads as that layout.
  for (const Case& c : {Case{"next id 0", 16, 0, kInvalidNextTeamIdentity},
                        Case{"next id equal to an id", 16, 4, kInvalidTeamIdentity}}) {
    std::vector<std::uint8_t> bytes = old;
    // The entries stay as they were, so the digest still holds without reseal and the identity
    // rules must answer. A next id of 4 fails because the last team already has id 4.
    patch_u64(bytes, c.offset, c.value);
    EXPECT_EQ(decode_team_library(bytes).error(), c.sentence) << c.what;
  }
  std::vector<std::uint8_t> damaged = old;
  damaged[56 + 8 + 3] ^= 0x20;
  EXPECT_EQ(decode_team_library(damaged).error(), kTeamLibraryChecksumFailed);
  std::vector<std::uint8_t> cut = old;
  // Drops one whole entry while the count still says 3, so 896 bytes stand against the expected
  // 1316 and the size answers before the digest.
  cut.resize(old.size() - 420);
  EXPECT_EQ(decode_team_library(cut).error(), kTruncatedTeamLibrary);
}

TEST(AppendLibraryTeam, GivesFreshIdentitiesAndRefusesAFullLibraryOrAnExhaustedCounter) {
  TeamLibrary library = numbered_library(2);
  const auto third = append_library_team(library, team_record("Third"));
  ASSERT_TRUE(third.has_value());
  EXPECT_EQ(*third, 3U);
  EXPECT_EQ(library.next_team_id, 4U);
  EXPECT_EQ(library.teams.back(), (LibraryTeam{3, team_record("Third")}));

  // A removed team's identity is not given again.
  std::erase_if(library.teams, [](const LibraryTeam& team) { return team.id == 3; });
  // Ids 1 and 2 are left, so counting the teams or adding one to the highest id would give 3
  // again; the counter gives 4.
  EXPECT_EQ(append_library_team(library, team_record("Fourth")), 4U);

  TeamLibrary full = numbered_library(100);
  // A refused append must leave the library as it was, teams and counter alike.
  const TeamLibrary before = full;
  EXPECT_EQ(append_library_team(full, team_record("More")).error(), kLibraryFull);
  EXPECT_EQ(full, before);

  TeamLibrary exhausted;
  // The largest id cannot be given out, because the counter would have no next value; the refusal
  // must come before the team is added.
  exhausted.next_team_id = std::numeric_limits<LibraryTeamId>::max();
  EXPECT_EQ(append_library_team(exhausted, team_record("Last")).error(), kIdentityExhausted);
  EXPECT_TRUE(exhausted.teams.empty());
}

TEST(TeamLibraryRecords, ReadTheNameControllerAndStatisticsWords) {
  TeamRecord record = team_record("Bots", 75);
  // Stored as the two's complement word 0xFFFFFFFC, which must read back as -4 and not as a large
  // positive number.
  base::put_u32_le(record, kTeamWonOffset, static_cast<std::uint32_t>(-4));
  const base::Bytes name = team_name_bytes(record);
  EXPECT_EQ(std::string(name.begin(), name.end()), "Bots");
  EXPECT_EQ(team_controller(record), 75);
  EXPECT_EQ(team_statistic(record, kTeamWonOffset), -4);
  EXPECT_EQ(find_library_team(three_teams(), 3)->record, team_record("Bots", 75, "Posh"));
  EXPECT_EQ(find_library_team(three_teams(), 2), nullptr);
}

TEST(ConcatenateTeamRecords, GivesEachTeamsRecordInTheLibrarysOrder) {
  EXPECT_TRUE(concatenate_team_records(TeamLibrary{}).empty());
  TeamLibrary library;
  // Ids 7 and 2 stand in falling order, so sorting by id would swap the records and fail.
  library.teams = {{7, team_record("Second")}, {2, team_record("First", 50)}};
  const std::vector<std::uint8_t> records = concatenate_team_records(library);
  // The ids are left out: two records take 824 bytes, where two file entries would take 840.
  ASSERT_EQ(records.size(), 2 * formats::kTeamRecordBytes);
  EXPECT_TRUE(std::equal(library.teams[0].record.begin(), library.teams[0].record.end(), records.begin()));
  EXPECT_TRUE(std::equal(library.teams[1].record.begin(), library.teams[1].record.end(),
                         records.begin() + formats::kTeamRecordBytes));
}

}  // namespace
}  // namespace zk::team_library
