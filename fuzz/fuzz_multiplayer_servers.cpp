// The multiplayer servers record and the endpoint reader on arbitrary bytes: an accepted record is
// exactly the text its writer gives for the endpoints it read, every endpoint read is its own
// canonical form, and a refusal is one of the sentences of the record, of an endpoint or of the
// search address.
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_seeds.h"
#include "zk/shell/multiplayer_servers.h"

namespace {

bool endpoint_refusal(std::string_view why) {
  return why.starts_with("\"") && why.ends_with("\" is not a host name or host:port.");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto servers = zk::shell::read_multiplayer_servers(bytes);
  if (servers) {
    require(zk::shell::encode_multiplayer_servers(*servers) == text);
    require(!servers->lobby.empty());
  } else {
    const std::string_view why = servers.error().message();
    require(why.starts_with("Multiplayer servers ") ||
            why == "Lobby service: enter a host name, such as lobby.example.org." ||
            (why.starts_with("Lobby service: ") && endpoint_refusal(why.substr(15))) ||
            (why.starts_with("Relay: ") && endpoint_refusal(why.substr(7))) ||
            (why.starts_with("Search address: \"") && why.ends_with("\" is not an address to search.")));
  }
  // The same bytes as a typed endpoint: an accepted one reads back unchanged.
  const auto endpoint = zk::shell::parse_endpoint(text, 9980);
  if (endpoint) {
    require(endpoint->size() <= zk::shell::kEndpointByteLimit);
    const auto again = zk::shell::parse_endpoint(*endpoint, 1);
    require(again.has_value() && *again == *endpoint);
  } else {
    require(endpoint_refusal(endpoint.error().message()));
    require(endpoint.error().message().size() <= zk::shell::kEndpointByteLimit + 64);
  }
  return 0;
}

std::vector<std::vector<std::uint8_t>> zk_fuzz_seeds() {
  std::vector<std::string> texts;
  for (const zk::shell::MultiplayerServers& servers :
       {zk::shell::default_multiplayer_servers(), zk::shell::MultiplayerServers{"lobby.test:9980", ""},
        zk::shell::MultiplayerServers{"A-b_c.d:1", "relay.test:65535"},
        zk::shell::MultiplayerServers{"lobby.test:9980", "", "[::1]:27216"}}) {
    texts.push_back(zk::shell::encode_multiplayer_servers(servers));
  }
  texts.emplace_back("zk-multiplayer-servers\nversion=1\nlobby=a:+9980\nrelay=\n");
  texts.emplace_back("zk-multiplayer-servers\nversion=1\nlobby=[::1]:9980\nrelay=b\n");
  texts.emplace_back("zk-multiplayer-servers\r\nversion=1\r\nlobby=a:1\r\nrelay=\r\n");
  texts.emplace_back("  host:+8080 ");
  texts.emplace_back("host:65536");
  std::vector<std::vector<std::uint8_t>> seeds;
  for (const std::string& text : texts) seeds.emplace_back(text.begin(), text.end());
  return seeds;
}
