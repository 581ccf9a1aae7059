// The multiplayer settings record on arbitrary bytes: a record that is accepted is exactly the text
// its writer gives for the values it read, with a canonical name and a connection of 0 to 2; a
// refused one is refused with one of the record's sentences.
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_seeds.h"
#include "zk/shell/multiplayer_settings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  const auto settings = zk::shell::parse_multiplayer_settings(bytes);
  if (settings) {
    const auto encoded = zk::shell::encode_multiplayer_settings(*settings);
    require(encoded.has_value());
    require(std::string_view(*encoded) == std::string_view(reinterpret_cast<const char*>(data), size));
    require(settings->connection <= 2);
  } else {
    const std::string_view why = settings.error().message();
    require(why.starts_with("Multiplayer settings ") ||
            why == "The multiplayer player name is not canonical.");
  }
  return 0;
}

std::vector<std::vector<std::uint8_t>> zk_fuzz_seeds() {
  std::vector<std::string> texts;
  for (const zk::shell::MultiplayerSettings& settings :
       {zk::shell::MultiplayerSettings{}, zk::shell::MultiplayerSettings{"a.b", 2, 14},
        zk::shell::MultiplayerSettings{"\u00E9t\u00E9", 1, 49}}) {
    texts.push_back(zk::shell::encode_multiplayer_settings(settings).value());
  }
  texts.emplace_back("zk-multiplayer\nversion=1\nname=A b\nconnection=0\nnation=60\n");
  texts.emplace_back("zk-multiplayer\nversion=1\nname=Ann\nconnection=0\nnation=014\n");
  texts.emplace_back("zk-multiplayer\r\nversion=1\r\nname=Ann\r\nconnection=1\r\nnation=3\r\n");
  std::vector<std::vector<std::uint8_t>> seeds;
  for (const std::string& text : texts) seeds.emplace_back(text.begin(), text.end());
  return seeds;
}
