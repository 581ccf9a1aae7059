// Transport hellos and accepts from arbitrary bytes: a hello the host's checks pass writes back to
// the same bytes, and an accept the joiner's checks pass does too; neither check reads past its input.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "fuzz_seeds.h"
#include "zk/enet_transport/handshake.h"

using namespace zk::enet_transport;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const zk::base::Bytes input(data, size);
  if (const auto hello = read_transport_hello(input)) {
    require(size == kHandshakeMessageBytes);
    const std::vector<std::uint8_t> written = write_transport_hello(hello->resume);
    require(std::equal(written.begin(), written.end(), data));
  } else {
    const auto code = static_cast<std::uint32_t>(hello.error());
    require(code == 101 || code == 105);
    require(disconnect_code_sentence(code).has_value());
  }
  if (const auto accept = read_transport_accept(input)) {
    require(size == kHandshakeMessageBytes && accept->participant.value >= 2);
    const std::vector<std::uint8_t> written =
        write_transport_accept(accept->participant, accept->token, accept->resumed);
    require(std::equal(written.begin(), written.end(), data));
  }
  return 0;
}

std::vector<std::vector<std::uint8_t>> zk_fuzz_seeds() {
  const SlotToken token{9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 1, 2, 3, 4, 5, 6};
  std::vector<std::uint8_t> dirty = write_transport_hello(std::nullopt);
  dirty[20] = 1;
  return {write_transport_hello(std::nullopt), write_transport_hello(ResumeToken{token, zk::net::PeerId{4}}),
          write_transport_accept(zk::net::PeerId{2}, token, false),
          write_transport_accept(zk::net::PeerId{7}, token, true), dirty};
}
