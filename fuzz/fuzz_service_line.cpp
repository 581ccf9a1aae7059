// Lobby directory replies from arbitrary bytes: the input is parsed as one line and decoded as a
// listed entry, and it is fed as a byte stream through the reply reader and the list reader. Whatever
// the reader accepts the writer writes back within the line limit when it can, and a listing never
// holds more than its limit.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_seeds.h"
#include "zk/network_discovery/lobby_connection.h"

using namespace zk::network_discovery;

namespace {

class BytesStream final : public LobbyStream {
 public:
  explicit BytesStream(std::string_view input) : input_(input) {}
  std::expected<std::size_t, zk::platform::SocketError> send(zk::base::Bytes bytes) override {
    return bytes.size();
  }
  std::expected<std::size_t, zk::platform::SocketError> receive(zk::base::MutableBytes buffer) override {
    // Short reads split lines across receives.
    const std::size_t n = std::min({buffer.size(), input_.size() - at_, std::size_t{97}});
    std::memcpy(buffer.data(), input_.data() + at_, n);
    at_ += n;
    return n;
  }

 private:
  std::string_view input_;
  std::size_t at_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (const auto parsed = parse_service_line(text.substr(0, std::min(text.size(), kServiceLineLimit)))) {
    if (const auto game = decode_lobby_game(*parsed))
      require(!game->id.empty() && game->id == parsed->params[0]);
    for (const auto& [key, value] : parsed->pairs)
      require(!key.empty() && key.find('=') == std::string::npos);
    for (const std::string& param : parsed->params) require(!param.empty());
    // The grammar has no escape for a lone backslash, so the writer passes backslashes through and a
    // text holding one may read back otherwise; every other accepted command comes back whole.
    const bool backslash = text.find('\\') != std::string_view::npos;
    if (const auto line = encode_service_command(*parsed); line && !backslash) {
      require(line->size() < kServiceLineLimit);
      const auto again = parse_service_line(*line);
      require(again.has_value() && again->params == parsed->params && again->pairs == parsed->pairs);
    }
  }
  {
    LobbyConnection connection(std::make_unique<BytesStream>(text));
    for (int i = 0; i < 64; ++i) {
      if (!read_service_reply(connection)) break;
    }
  }
  {
    // The list request is the connection's first: its replies carry "zk0000000001".
    LobbyConnection connection(std::make_unique<BytesStream>(text));
    if (const auto games = lobby_list(connection)) require(games->size() <= kLobbyListLimit);
  }
  return 0;
}

std::vector<std::vector<std::uint8_t>> zk_fuzz_seeds() {
  std::vector<std::vector<std::uint8_t>> seeds;
  const auto add = [&](std::string_view text) { seeds.emplace_back(text.begin(), text.end()); };
  ServiceCommand entry;
  entry.name = "lobby/list";
  entry.exchange_id = "zk0000000001";
  entry.kind = ExchangeKind::Stream;
  entry.params = {"G1", "locked"};
  LobbyListing listing;
  listing.name = "An \"evening\" game";
  listing.host = "Ann\nBob";
  listing.has_watchers = true;
  entry.pairs = listing_pairs(listing);
  const std::string line = encode_service_command(entry).value_or("");
  add(line);
  add(line + "\nwhereami.zk9 1.2.3.4\n" + line + "\nlobby/list|zk0000000001\n");
  add("lobby/list!zk0000000001 busy \"try later\"\n");
  add("error code message\n");
  add("lobby/list.zk0000000001\n");
  add("x.1 \"unterminated\n");
  add("x|zk0000000001 id players=256 protocol=-1 =a b= c=d=e \\\" \\n \\\n");
  return seeds;
}
