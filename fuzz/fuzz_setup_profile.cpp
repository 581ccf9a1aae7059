// The saved setup profile on arbitrary bytes: a profile that is accepted encodes back to exactly the
// same bytes; a refused one is refused with one of the profile's two sentences.
#include <algorithm>
#include <vector>

#include "fuzz_seeds.h"
#include "zk/base/bytes.h"
#include "zk/strike_setup/setup_profile_jobs.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto content = zk::strike_setup::decode_setup_profile(zk::base::Bytes(data, size));
  if (content) {
    const std::vector<std::uint8_t> encoded = zk::strike_setup::encode_setup_profile(*content);
    require(encoded.size() == size && std::equal(encoded.begin(), encoded.end(), data));
  } else {
    require(content.error() == zk::strike_setup::kProfileDamaged ||
            content.error() == zk::strike_setup::kProfileFromNewerVersion);
  }
  return 0;
}

std::vector<std::vector<std::uint8_t>> zk_fuzz_seeds() {
  std::vector<std::vector<std::uint8_t>> seeds;
  zk::strike_setup::SetupProfileContent empty;
  seeds.push_back(zk::strike_setup::encode_setup_profile(empty));
  zk::strike_setup::SetupProfileContent full;
  full.profile.game_data_folder = "/home/player/Tumbets 2";
  full.profile.files.team_pool_file = "Teams/ZKTEAM.st1";
  full.profile.text_size_percent = 150;
  full.stored.seed_text = "12345";
  full.stored.setup_notes = "Cup final";
  full.stored.team_pool = std::vector<std::uint8_t>(412, 'T');
  full.stored.options_file = std::vector<std::uint8_t>(135, 'O');
  full.stored.pool_slots = {0, -1, -1, -1, -1, -1};
  full.hotseat_setup = {3, 3, 0, 0, 0, 0, 1, 0, 3};
  seeds.push_back(zk::strike_setup::encode_setup_profile(full));
  return seeds;
}
