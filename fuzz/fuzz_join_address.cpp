// Join addresses and relay settings from arbitrary text: a parsed address names a non-empty host id
// and host, and the relay setting always gives a server with a request limit.
#include <cstdint>
#include <string_view>
#include <variant>
#include <vector>

#include "fuzz_seeds.h"
#include "zk/relay_client/join_address.h"

using namespace zk::relay_client;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (const auto parsed = parse_join_address(text)) {
    if (const auto* relay = std::get_if<RelayJoin>(&*parsed)) {
      require(!relay->host_id.empty() && !relay->server.host.empty());
      require(relay->server.registrar_port == kRegistrarPort);
    }
  } else {
    require(!parsed.error().message().empty());
  }
  const RelayServer setting = parse_relay_setting(text);
  require(setting.request_timeout == kRelayRequestTimeout);
  return 0;
}

std::vector<std::vector<std::uint8_t>> zk_fuzz_seeds() {
  std::vector<std::vector<std::uint8_t>> seeds;
  for (const std::string_view text : {"enet://192.0.2.7:27215", "enet://[2001:db8::1]:27215",
                                      "noray://192.0.2.1:8890/abc", "noray://[2001:db8::1]:9000/abc?relay",
                                      "noray://::1/abc", "noray://192.0.2.1:70000/abc", "192.0.2.1:abc"}) {
    seeds.emplace_back(text.begin(), text.end());
  }
  return seeds;
}
