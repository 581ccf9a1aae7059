// The match seed record and the typed seed on arbitrary bytes: an accepted record encodes its seed
// back to exactly the same bytes and a refused one gives the record's one sentence; an accepted seed
// text is its decimal digits with at most a "+" and white space around them, and reads the same
// when written back.
#include <algorithm>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_seeds.h"
#include "zk/base/decimal_seed.h"
#include "zk/hotseat/match_seed_record.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  if (const auto seed = zk::hotseat::decode_seed_record(bytes)) {
    const auto encoded = zk::hotseat::encode_seed_record(*seed);
    require(std::equal(encoded.begin(), encoded.end(), bytes.begin(), bytes.end()));
  } else {
    require(seed.error() == zk::hotseat::kSeedLayoutText);
  }

  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (const auto typed = zk::base::parse_decimal_seed(text); typed && *typed) {
    const auto again = zk::base::parse_decimal_seed(std::to_string(**typed));
    require(again && *again == *typed);
    std::string_view digits = zk::base::trim_unicode_white_space(text);
    if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
    for (const char c : digits) require(c >= '0' && c <= '9');
  }
  return 0;
}

std::vector<std::vector<std::uint8_t>> zk_fuzz_seeds() {
  std::vector<std::vector<std::uint8_t>> seeds;
  for (const std::uint32_t seed : {0u, 1013904223u, 0xFFFFFFFFu}) {
    const auto record = zk::hotseat::encode_seed_record(seed);
    seeds.emplace_back(record.begin(), record.end());
  }
  for (const std::string_view text : {" 42 ", "+0004294967295", "4294967296", "-1", "4a", "\u00A07\u3000"})
    seeds.emplace_back(text.begin(), text.end());
  return seeds;
}
