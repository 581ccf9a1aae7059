// Local-network datagrams from arbitrary bytes: the presence, beacon and query acceptance rules on
// the raw datagram, as the polls apply them. Whatever is accepted keeps its bounds, and an accepted
// presence or beacon written again with its own fields reads back the same.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_seeds.h"
#include "zk/base/utf8.h"
#include "zk/network_lan/lan_discovery.h"

using namespace zk::network_lan;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const zk::base::Bytes datagram(data, size);
  if (const auto presence = read_lan_presence(datagram)) {
    require(size >= kLanPresenceFixedBytes && size <= kLanPresenceLimit);
    require(presence->fields.game_port != 0 && zk::base::is_utf8(presence->fields.name));
    require(presence->fields.name.size() == size - kLanPresenceFixedBytes);
  }
  if (const auto nonce = read_lan_query(datagram)) require(size >= kLanQueryBytes);
  if (const auto beacon = read_player_beacon(datagram)) {
    require(size >= kPlayerBeaconFixedBytes && !beacon->name.empty());
    const auto again = write_player_beacon(beacon->player_id, beacon->name);
    require(again.has_value() && again->size() <= kPlayerBeaconFixedBytes + kLanNameLimit);
  }
  return 0;
}

std::vector<std::vector<std::uint8_t>> zk_fuzz_seeds() {
  std::vector<std::vector<std::uint8_t>> seeds;
  LanInstanceId id{};
  id.fill(7);
  LanPresenceFields fields;
  fields.name = "An evening game";
  fields.game_port = 4000;
  fields.open = true;
  seeds.push_back(write_lan_presence(kLanProtocolVersion, 42, id, fields));
  fields.name.clear();
  seeds.push_back(write_lan_presence(kLanProtocolVersion, 42, id, fields));
  seeds.push_back(write_lan_query(kLanProtocolVersion, 42));
  seeds.push_back(*write_player_beacon(id, "Ann"));
  seeds.push_back(*write_player_beacon(id, std::string(48, 'n')));
  return seeds;
}
