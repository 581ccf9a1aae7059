// A byte stream from a relay server through the line buffer and the reply reading, in reads of at
// most 512 bytes as the connection takes them: the buffer never holds more than two reads' worth, and
// every line is a keyword with its argument or a refusal.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "fuzz_seeds.h"
#include "zk/relay_client/relay_lines.h"

using namespace zk::relay_client;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  RelayLineBuffer buffer;
  const zk::platform::IpAddress server = zk::platform::IpAddress::loopback_v4();
  std::size_t offset = 0;
  while (offset < size) {
    const std::size_t chunk = std::min(kRelayLineLimit, size - offset);
    buffer.append(zk::base::Bytes(data + offset, chunk));
    offset += chunk;
    require(buffer.size() <= 2 * kRelayLineLimit + 1);
    for (;;) {
      auto line = buffer.next_line();
      if (!line) return 0;  // the connection ends with the refusal
      if (!*line) break;
      require((*line)->keyword.find(' ') == std::string::npos);
      (void)is_valid_relay_id((*line)->argument);
      const auto reply = parse_relay_reply(**line, server);
      if (reply && *reply) {
        if (const auto* relayed = std::get_if<RelayAddressReply>(&**reply))
          require(relayed->address.port != 0);
      }
    }
  }
  return 0;
}

std::vector<std::vector<std::uint8_t>> zk_fuzz_seeds() {
  std::vector<std::vector<std::uint8_t>> seeds;
  for (const std::string_view text :
       {"set-oid abc\nset-pid def\n", "connect 192.0.2.9:4000\r\n", "connect-relay +4001\nconnect-relay 0\n",
        "connect [2001:db8::1]:9000\n", "error \"busy\"\n", "connect \"gone\"\nset-oid"}) {
    seeds.emplace_back(text.begin(), text.end());
  }
  seeds.emplace_back(600, 'a');
  return seeds;
}
