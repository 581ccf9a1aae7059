// Shared replays and peer input records on arbitrary bytes: the decoder refuses with one of its
// texts or gives a record that the encoder writes back to exactly the same bytes.
#include <algorithm>
#include <vector>

#include "fuzz_seeds.h"
#include "zk/replay/shared_replay.h"

namespace {

using namespace zk::replay;

// Any setup passes: the setup message belongs to the network session, not to this record.
std::expected<void, std::string> any_setup(std::span<const std::uint8_t>) {
  return {};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  auto decoded = decode_shared_replay(bytes, any_setup);
  if (!decoded) {
    require(!decoded.error().text().empty());
  } else {
    require(decoded->replay.snapshots.empty() && decoded->result_tick <= kResultTickLimit);
    auto encoded = encode_shared_replay(decoded->setup_bytes, decoded->replay, decoded->result_tick,
                                        decoded->result_digest, any_setup);
    require(encoded.has_value() && std::equal(encoded->begin(), encoded->end(), bytes.begin(), bytes.end()));
  }
  const PeerInputOutcome peer = decode_peer_input_record(bytes);
  if (const auto* input = std::get_if<RecordedInput>(&peer))
    require(encode_recorded_input(*input).has_value());
  return 0;
}

std::vector<std::vector<std::uint8_t>> zk_fuzz_seeds() {
  ReplayHeader h;
  h.profile = 2;
  h.seed = 99;
  h.configuration_digest.fill(1);
  h.resources_digest.fill(2);
  Replay replay{h, {}, {}};
  replay.commands.push_back({std::nullopt, 3, 0, 0, {3, 0, {5}}});
  replay.commands.push_back({std::optional<std::uint64_t>(4), 8, 1, 0, {19, 2, {}}});
  Sha256Digest digest{};
  digest.fill(0x5A);
  const std::vector<std::uint8_t> setup = {'s', 'e', 't', 'u', 'p'};
  std::vector<std::vector<std::uint8_t>> seeds;
  seeds.push_back(encode_shared_replay(setup, replay, 20, digest, any_setup).value());
  seeds.push_back(encode_shared_replay({}, Replay{h, {}, {}}, 0, digest, any_setup).value());
  seeds.push_back({1, 10});
  return seeds;
}
