// The mission pages' one load: both files decoded into one answer, the starter teams and the initial
// progress for a folder without files, every damaged progress refused with its sentence, and the
// cancellation tested at its points.
#include "zk/profile_loads/profile_loads.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <variant>
#include <vector>

#include "zk/base/sha256.h"
#include "zk/team_library/team_library.h"
#include "zk/testkit/game_folder.h"

namespace zk::profile_loads {
namespace {

namespace mp = mission_progress;

// A user folder with both file descriptions and a counting starter builder. `user` has to be
// declared first, because the initializers of `teams` and `progress` call `file`, which reads its
// path. `starters` captures `this`, so a copied fixture would count in the original.
struct UserFolder {
  testkit::GameFolder user;
  profile_content::ProfileContentFile teams = file(team_library::kTeamLibraryFileName, kTeamLibraryFileLimit);
  profile_content::ProfileContentFile progress =
      file(mp::kMissionProgressFileName, kMissionProgressFileLimit);
  int starters_built = 0;
  StarterTeams starters = [this]() -> std::expected<team_library::TeamLibraryDocument, std::string> {
    ++starters_built;
    team_library::TeamLibrary library;
    // The id 3 marks this library as the starters' one; a test that stores its own library uses
    // another id.
    library.next_team_id = 3;
    return team_library::open_team_library_document(library);
  };

  profile_content::ProfileContentFile file(std::string_view name, std::uint64_t limit) {
    auto made = profile_content::profile_content_file(user.path("pelmora"), {}, name, limit);
    EXPECT_TRUE(made.has_value());
    // A failed description is reported by the expectation above, and the default value lets this
    // non-void function still return.
    return made.value_or(profile_content::ProfileContentFile{});
  }
  void store(const profile_content::ProfileContentFile& to, const std::vector<std::uint8_t>& bytes) {
    // A failed assertion leaves only this helper; the calling test runs on.
    ASSERT_TRUE(profile_content::write_profile_content(to, bytes).has_value());
  }
  [[nodiscard]] data_source::DataJobMessage load(const data_source::DataJobContext& context = {}) {
    return profile_loads_worker(teams, progress, starters, context);
  }
};

// Gives "loaded" for any message that is not a `Failed`, so one string comparison covers success
// and every sentence.
std::string failure(const data_source::DataJobMessage& message) {
  return std::holds_alternative<data_source::Failed>(message) ? std::get<data_source::Failed>(message).text
                                                              : std::string("loaded");
}

std::vector<std::uint8_t> bytes_of(const mp::MissionProgress& progress) {
  const auto sealed = mp::encode_mission_progress(progress);
  return {sealed.begin(), sealed.end()};
}

// A progress whose parts agree: mission n has bit n - 1, so missions 1 to 3 completed are 0b111,
// the receipt is for mission 3 and the next mission is 4. The refusal cases start from it and
// break one part at a time.
mp::MissionProgress won_third() {
  mp::MissionProgress progress;
  progress.receipt = mp::MissionReceipt{{}, 7, 9, *mp::original_mission_number(3)};
  progress.completed = 0b111;
  progress.generation = 3;
  progress.next = *mp::original_mission_number(4);
  return progress;
}

TEST(ProfileLoads, NoFilesGiveTheStarterTeamsAndTheInitialProgress) {
  UserFolder f;
  const auto message = f.load();
  ASSERT_EQ(failure(message), "loaded");
  const ProfileLibraries* loaded = profile_libraries(std::get<data_source::MissionProgressLoaded>(message));
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(f.starters_built, 1);
  EXPECT_EQ(loaded->teams.current.next_team_id, 3U);
  EXPECT_EQ(loaded->progress, mp::MissionProgress{});
}

TEST(ProfileLoads, BothFilesComeBackInOneAnswer) {
  UserFolder f;
  team_library::TeamLibrary library;
  library.next_team_id = 9;
  f.store(f.teams, team_library::encode_team_library(library));
  f.store(f.progress, bytes_of(won_third()));
  const auto message = f.load();
  ASSERT_EQ(failure(message), "loaded");
  const ProfileLibraries* loaded = profile_libraries(std::get<data_source::MissionProgressLoaded>(message));
  // With a library on disk the starter builder must not run at all; the id 9 below can then come
  // only from the file.
  EXPECT_EQ(f.starters_built, 0);
  EXPECT_EQ(loaded->teams.current.next_team_id, 9U);
  EXPECT_EQ(loaded->progress, won_third());
}

TEST(ProfileLoads, EveryDamagedFileIsRefusedWithItsSentence) {
  const std::vector<std::uint8_t> good = bytes_of(won_third());
  // Copies the valid file and overwrites one byte. Without `reseal` the old digest stays and no
  // longer fits a change in the sealed part; with it, the decoder gets past the digest and reaches
  // the changed field.
  auto changed = [&](std::size_t offset, std::uint8_t value, bool reseal) {
    std::vector<std::uint8_t> bytes = good;
    bytes[offset] = value;
    if (reseal) {
      // The digest is sealed again so that the field itself is what is refused.
      const auto digest = base::sha256(base::Bytes(bytes.data(), mp::kSealedBytes));
      std::copy(digest.begin(), digest.end(), bytes.begin() + mp::kSealedBytes);
    }
    return bytes;
  };
  std::vector<std::uint8_t> short_file(good.begin(), good.end() - 1);
  std::vector<std::uint8_t> long_file = good;
  long_file.push_back(0);
  // Bit 0 says mission 1 is completed, yet no receipt is set.
  mp::MissionProgress no_receipt;
  no_receipt.completed = 1;
  // 0b011 clears bit 2, the bit of mission 3, while the receipt still names mission 3.
  mp::MissionProgress no_bit = won_third();
  no_bit.completed = 0b011;
  struct Case {
    std::string_view name;
    std::vector<std::uint8_t> bytes;
    std::string_view sentence;
  };
  // Bit 45 is the first one past the 45 missions, which use bits 0 to 44. It is bit 5 (0x20) of
  // the field's byte 5, and the field starts at offset 8, hence offset 13. The digest case flips
  // one bit with `^ 1`, so the byte surely differs from the stored one.
  const std::vector<Case> cases = {
      {"111 bytes", short_file, mp::kProgressCorruptText},
      {"113 bytes", long_file, mp::kProgressCorruptText},
      {"a bad digest", changed(100, good[100] ^ 1, false), mp::kProgressCorruptText},
      {"bit 45", changed(13, 0x20, true), mp::kProgressUnsupportedText},
      {"selected 0", changed(24, 0, true), mp::kMissionNumberText},
      {"selected 46", changed(24, 46, true), mp::kMissionNumberText},
      {"a completed mission without a receipt", bytes_of(no_receipt), mp::kProgressMissingReceiptText},
      {"a receipt for mission 3 without bit 2", bytes_of(no_bit), mp::kProgressDisagreeingText},
  };
  for (const Case& c : cases) {
    const auto decoded = mp::decode_mission_progress(base::Bytes(c.bytes));
    // "read" stands for a successful decode, so a damaged file that is accepted shows up as a
    // mismatch with its sentence.
    EXPECT_EQ(decoded ? std::string_view("read") : decoded.error().message(), c.sentence) << c.name;
    // The worker answers with the decoder's sentence; a file over its 112 bytes is not even read whole.
    if (c.bytes.size() > kMissionProgressFileLimit) continue;
    // Each case gets its own folder without a team library. The starters therefore succeed first,
    // and the failure can only come from the progress.
    UserFolder f;
    f.store(f.progress, c.bytes);
    EXPECT_EQ(failure(f.load()), c.sentence) << c.name;
  }
  UserFolder longer;
  // The limit is raised to 113 just for storing the 113 bytes, then put back to 112, so that it is
  // the load that meets a file one byte too long.
  longer.progress.limit = kMissionProgressFileLimit + 1;
  longer.store(longer.progress, long_file);
  longer.progress.limit = kMissionProgressFileLimit;
  EXPECT_EQ(failure(longer.load()), profile_content::kUserContentTooLarge);
  UserFolder damaged;
  // Sixty bytes of 1 are no team library. The check asks only that the load fails, not with which
  // sentence, and it shows that a damaged file is not replaced by the starters.
  damaged.store(damaged.teams, std::vector<std::uint8_t>(60, 1));
  EXPECT_NE(failure(damaged.load()), "loaded");
}

TEST(ProfileLoads, ACancelledLoadAnswersWithTheCancellation) {
  UserFolder f;
  // The context is const, but the flag is reached through a pointer and can still be set.
  const data_source::DataJobContext context;
  context.cancel->store(true);
  EXPECT_EQ(failure(f.load(context)), "Loading cancelled. Previous resources retained.");
  // The flag was up before the call, so the worker stops at its first test, before the starters
  // are built.
  EXPECT_EQ(f.starters_built, 0);
}

TEST(ProfileLoads, MissionNumbersRunFromOneToFortyFive) {
  // Both ends of the range and a middle value pass; below, the neighbours 0 and 46 and the largest
  // 8-bit value are refused.
  for (const std::uint8_t number : std::vector<std::uint8_t>{1, 23, 45})
    EXPECT_EQ(check_mission_number(number), number);
  for (const std::uint8_t number : std::vector<std::uint8_t>{0, 46, 255})
    EXPECT_EQ(check_mission_number(number).error(), "Select an original mission from 1 through 45.");
}

}  // namespace
}  // namespace zk::profile_loads
