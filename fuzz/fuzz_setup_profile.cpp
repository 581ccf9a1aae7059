// The saved setup profile on arbitrary bytes: a profile that is accepted encodes to the current
// format, which reads back and encodes to exactly the same bytes (a current-format input is those
// bytes already); a refused one is refused with one sentence.
#include <algorithm>
#include <cstddef>
#include <vector>

#include "fuzz_seeds.h"
#include "zk/base/bytes.h"
#include "zk/strike_setup/setup_profile_jobs.h"
#include "zk/testkit/scheme_writer.h"
#include "zk/testkit/team_writer.h"

namespace {

constexpr std::size_t kVersionOffset = 8;
constexpr std::size_t kFirstTextOffset = 12;
constexpr std::size_t kLeadingFieldBytes = 3;
constexpr std::size_t kSlotBytes = 24;

// The same profile in an older format: version 2 keeps two tumbet counts of the nine setup bytes,
// version 1 has no contents either.
std::vector<std::uint8_t> older_profile(const std::vector<std::uint8_t>& current, std::uint32_t version) {
  std::size_t at = kFirstTextOffset;
  for (std::size_t text = 0; text < zk::strike_setup::kProfileTexts; ++text)
    at += 4 + zk::base::read_u32_le(current, at);
  std::vector<std::uint8_t> older(current.begin(),
                                  current.begin() + static_cast<std::ptrdiff_t>(at + kLeadingFieldBytes));
  zk::base::put_u32_le(older, kVersionOffset, version);
  const std::size_t block = at + kLeadingFieldBytes;
  for (const std::size_t keep : {0U, 1U, 6U, 7U, 8U}) older.push_back(current[block + keep]);
  const auto slots =
      current.begin() + static_cast<std::ptrdiff_t>(block + zk::strike_setup::kHotseatSetupBytes);
  older.insert(older.end(), slots, slots + kSlotBytes);
  if (version >= 2) older.insert(older.end(), slots + kSlotBytes, current.end());
  return older;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto content = zk::strike_setup::decode_setup_profile(zk::base::Bytes(data, size));
  if (!content) {
    require(!content.error().empty());
    return 0;
  }
  const auto encoded = zk::strike_setup::encode_setup_profile(*content);
  // A version 1 profile is only validated when read; its rebuild may still refuse it.
  if (!encoded) {
    require(content->migrated);
    return 0;
  }
  const bool current = size >= 12 && zk::base::read_u32_le(zk::base::Bytes(data, size), 8) ==
                                         zk::setup_memory::kSetupProfileVersion;
  if (current) require(encoded->size() == size && std::equal(encoded->begin(), encoded->end(), data));
  const auto again = zk::strike_setup::decode_setup_profile(zk::base::Bytes(*encoded));
  require(again.has_value() && !again->migrated);
  const auto twice = zk::strike_setup::encode_setup_profile(*again);
  require(twice.has_value() && *twice == *encoded);
  return 0;
}

std::vector<std::vector<std::uint8_t>> zk_fuzz_seeds() {
  std::vector<std::vector<std::uint8_t>> seeds;
  zk::strike_setup::SetupProfileContent empty;
  empty.profile.game_data_folder = "/games/tumbets";
  const auto plain = zk::strike_setup::encode_setup_profile(empty);
  require(plain.has_value());
  seeds.push_back(*plain);
  zk::strike_setup::SetupProfileContent full;
  full.profile.game_data_folder = "/home/player/Tumbets 2";
  full.profile.files.team_pool_file = "Teams/ZKTEAM.st1";
  full.profile.files.preview_archive_entry = "LOGO.IMG";
  full.profile.text_size_percent = 150;
  full.stored.seed_text = "12345";
  full.stored.setup_notes = "Cup final";
  std::vector<zk::testkit::TeamRecordContent> teams(2);
  teams[0].name = "Red";
  teams[1].name = "Blue";
  full.stored.team_pool = zk::testkit::write_team_pool(teams);
  full.stored.weapons_file = zk::testkit::write_playable_weapon_scheme();
  full.stored.pool_slots = {1, 0, -1, -1, -1, -1};
  full.hotseat_setup = {3, 3, 0, 0, 0, 0, 1, 0, 3};
  const auto encoded = zk::strike_setup::encode_setup_profile(full);
  require(encoded.has_value());
  const std::vector<std::uint8_t>& current = *encoded;
  seeds.push_back(current);
  seeds.push_back(older_profile(current, 2));
  seeds.push_back(older_profile(current, 1));
  return seeds;
}
