// Reading and writing the multiplayer servers record.
#include "zk/shell/multiplayer_servers.h"

#include <fmt/format.h>

#include "zk/base/ascii.h"
#include "zk/base/byte_text.h"
#include "zk/base/try.h"
#include "zk/base/utf8.h"
#include "zk/multiplayer/servers.h"
#include "zk/settings_file/user_folder.h"

namespace zk::shell {
namespace {

using settings_file::kMultiplayerServersRecord;

// Turns typed text and stored records into checked multiplayer servers, and servers back into a
// record. parse_endpoint gives an address its canonical host:port form, for drafts and stored
// records alike. The reader accepts just what encode_multiplayer_servers would write, because it
// encodes its result again and compares. The state joins the two ends: loading sets the storage
// and the servers in force, and saving puts the draft in force and then tries to write it, which
// needs a storage kept by an earlier load.
constexpr std::string_view kServersHead = "zk-multiplayer-servers\nversion=1\n";

[[nodiscard]] std::unexpected<base::TextError> servers_refused(std::string_view text) {
  return std::unexpected(base::TextError(text));
}

// ASCII only, whatever the locale. A colon is not among the characters, so it can only separate
// host and port.
[[nodiscard]] bool host_character(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
         c == '_';
}

// The quoted text of a refusal, kept to the endpoint limit so that a long paste cannot fill the
// status line; the cut never splits a character.
[[nodiscard]] std::string quoted_endpoint(std::string_view text) {
  if (text.size() <= kEndpointByteLimit) return fmt::format("\"{}\"", text);
  // The text is longer than the limit here, so text[end] exists. The loop steps back while the
  // first byte cut off is a UTF-8 continuation byte: if a character's second byte sits at the
  // limit, end moves back by one and the whole character is left out.
  std::size_t end = kEndpointByteLimit;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0U) == 0x80U) --end;
  return fmt::format("\"{}…\"", text.substr(0, end));
}

// Decimal digits after at most one "+", from 1 to 65535.
[[nodiscard]] std::optional<std::uint16_t> port_value(std::string_view text) {
  // "+80" gives 80, while "++80" fails at the second sign.
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint32_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint32_t>(c - '0');
    // Tested after each digit, so the value cannot overflow however long the text is: "65536" is
    // refused at its last digit, and "0080" gives 80.
    if (value > 65535) return std::nullopt;
  }
  if (value == 0) return std::nullopt;
  return static_cast<std::uint16_t>(value);
}

}  // namespace

MultiplayerServers default_multiplayer_servers() {
  multiplayer::DefaultServers defaults = multiplayer::default_relay_servers();
  return {.lobby = std::move(defaults.lobby), .relay = std::move(defaults.relay)};
}

// Blank text gives an empty string and no error, and the caller decides what that means: the lobby
// refuses it and the relay accepts it. A host without a port gets the default one.
std::expected<std::string, base::TextError> parse_endpoint(std::string_view typed,
                                                           std::uint16_t default_port) {
  const std::string_view text = base::trim_ascii_space(typed);
  if (text.empty()) return std::string();
  const auto refused = [&] {
    return servers_refused(fmt::format("{} is not a host name or host:port.", quoted_endpoint(text)));
  };
  if (text.size() > kEndpointByteLimit) return refused();
  const std::size_t colon = text.find(':');
  // Without a colon the position is npos, and the whole text becomes the host.
  const std::string_view host = text.substr(0, colon);
  std::uint16_t port = default_port;
  if (colon != std::string_view::npos) {
    const std::string_view port_text = text.substr(colon + 1);
    // A second colon is refused, which also rules out IPv6 literals such as "::1".
    if (port_text.find(':') != std::string_view::npos) return refused();
    // A colon with nothing after it is refused; the default port stands in only when the colon is
    // missing too.
    const std::optional<std::uint16_t> value = port_value(port_text);
    if (!value) return refused();
    port = *value;
  }
  if (host.empty()) return refused();
  for (const char c : host) {
    if (!host_character(c)) return refused();
  }
  // The limit holds for the canonical text too: a host typed without its port must still read back
  // from the record once the port is written after it.
  std::string canonical = fmt::format("{}:{}", host, port);
  if (canonical.size() > kEndpointByteLimit) return refused();
  return canonical;
}

std::expected<MultiplayerServers, base::TextError> parse_multiplayer_servers(std::string_view lobby,
                                                                             std::string_view relay) {
  MultiplayerServers servers;
  auto parsed_lobby = parse_endpoint(lobby, multiplayer::kLobbyServicePort);
  if (!parsed_lobby) return servers_refused(fmt::format("Lobby service: {}", parsed_lobby.error().message()));
  if (parsed_lobby->empty())
    return servers_refused("Lobby service: enter a host name, such as lobby.example.org.");
  servers.lobby = *std::move(parsed_lobby);
  auto parsed_relay = parse_endpoint(relay, multiplayer::kRelayPort);
  if (!parsed_relay) return servers_refused(fmt::format("Relay: {}", parsed_relay.error().message()));
  // May be empty, which parse_endpoint returns for blank text. The search text keeps its default
  // here and is left to the caller.
  servers.relay = *std::move(parsed_relay);
  return servers;
}

std::expected<std::string, base::TextError> parse_lan_search_text(std::string_view typed) {
  const std::string_view text = base::trim_ascii_space(typed);
  // The length is tested before the address is examined. Accepted text is returned trimmed but
  // otherwise as typed, with no canonical form as for endpoints.
  if (text.size() > multiplayer::kLanSearchTextLimit || !multiplayer::lan_search_address(text))
    return servers_refused(
        fmt::format("Search address: {} is not an address to search.", quoted_endpoint(text)));
  return std::string(text);
}

std::string encode_multiplayer_servers(const MultiplayerServers& servers) {
  // The default search text is expressed by leaving its line out, so a record that spells it out
  // fails the reader's comparison.
  if (servers.search == multiplayer::kDefaultLanSearchText)
    return fmt::format("{}lobby={}\nrelay={}\n", kServersHead, servers.lobby, servers.relay);
  return fmt::format("{}lobby={}\nrelay={}\nsearch={}\n", kServersHead, servers.lobby, servers.relay,
                     servers.search);
}

std::expected<MultiplayerServers, base::TextError> read_multiplayer_servers(
    std::span<const std::uint8_t> bytes) {
  // The same sentence as the record storage's when it refuses a larger file.
  if (bytes.size() > kMultiplayerServersRecord.byte_limit)
    return servers_refused(fmt::format("{} {} exceed {} bytes.", kMultiplayerServersRecord.label,
                                       kMultiplayerServersRecord.noun, kMultiplayerServersRecord.byte_limit));
  if (!base::is_utf8(bytes)) return servers_refused("Multiplayer servers have text that is not UTF-8.");
  const std::string_view text = base::bytes_text(bytes);
  const auto layout = [] { return servers_refused("Multiplayer servers have an invalid record layout."); };
  if (!text.starts_with(kServersHead)) return layout();
  std::string_view rest = text.substr(kServersHead.size());
  // Two lines and an optional search line; a last line without its line feed still counts, and the
  // canonical comparison below refuses it.
  std::string_view lines[3];
  std::size_t count = 0;
  while (!rest.empty()) {
    // A fourth line is refused before it is stored, so count never passes the array's end.
    if (count == std::size(lines)) return layout();
    const std::size_t end = rest.find('\n');
    lines[count++] = rest.substr(0, end);
    // A line feed ends a line and starts none: "lobby=a:1\nrelay=b:2\n" gives two lines. One more
    // line feed adds an empty third line, which fails the "search=" test.
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  }
  if (count < 2) return layout();
  if (!lines[0].starts_with("lobby=") || !lines[1].starts_with("relay=")) return layout();
  if (count == 3 && !lines[2].starts_with("search=")) return layout();
  // 6 is the length of "lobby=" and of "relay="; below, 7 is that of "search=".
  MultiplayerServers servers = ZK_TRY(parse_multiplayer_servers(lines[0].substr(6), lines[1].substr(6)));
  if (count == 3) servers.search = ZK_TRY(parse_lan_search_text(lines[2].substr(7)));
  // Catches what the parsers tolerate in typed text. "lobby=host" parses, but encodes with its
  // port added and so differs; spaces around a value, a "+" before a port and a missing last line
  // feed are refused in the same way.
  if (encode_multiplayer_servers(servers) != text)
    return servers_refused("Multiplayer servers have a noncanonical record layout.");
  return servers;
}

void load_multiplayer_servers(MultiplayerServersState& state, const settings_file::OpenedStorage& storage,
                              std::span<const std::string> protected_folders) {
  // Everything is reset before the first return, so an earlier load's storage, draft or status
  // cannot outlive this one.
  state.storage.reset();
  state.servers = default_multiplayer_servers();
  state.draft.reset();
  state.status.clear();
  const auto not_loaded = [&](std::string_view reason) {
    state.servers = default_multiplayer_servers();
    state.status = fmt::format("{} The default multiplayer servers are used.", reason);
  };
  // Without a user folder the multiplayer settings record already says why; the defaults hold.
  if (!storage) return;
  if (auto allowed = settings_file::resolve_user_settings_path(protected_folders, storage->directory);
      !allowed)
    return not_loaded(allowed.error().message());
  // Kept only after the folder check, so with a refused folder later saves hold for the session
  // only. It is kept before the read, so a record that was refused can still be replaced by a
  // save.
  state.storage = *storage;
  const auto bytes = settings_file::read_record_file(*storage);
  if (!bytes) return not_loaded(bytes.error().message());
  // No record yet is no error: the defaults hold and the status stays empty.
  if (!*bytes) return;
  auto parsed = read_multiplayer_servers(**bytes);
  if (!parsed) return not_loaded(parsed.error().message());
  state.servers = *std::move(parsed);
}

bool save_multiplayer_servers(MultiplayerServersState& state,
                              std::span<const std::string> protected_folders) {
  // Without a draft, the servers in force are checked and written again.
  if (!state.draft) state.draft = state.servers;
  // Both parses finish before the servers or the draft are replaced, so a refusal changes only the
  // status and leaves the typed text to be corrected.
  auto parsed = parse_multiplayer_servers(state.draft->lobby, state.draft->relay);
  if (!parsed) {
    state.status = parsed.error().message();
    return false;
  }
  auto search = parse_lan_search_text(state.draft->search);
  if (!search) {
    state.status = search.error().message();
    return false;
  }
  parsed->search = *std::move(search);
  // Compared before the servers are replaced below. Only lobby and relay count, so a new search
  // address alone returns false.
  const bool changed = parsed->lobby != state.servers.lobby || parsed->relay != state.servers.relay;
  state.servers = *parsed;
  // The draft takes the canonical text, so a host typed without a port comes back with one.
  state.draft = *std::move(parsed);
  if (!state.storage) {
    state.status = "Multiplayer servers set for this session.";
    return changed;
  }
  // The lambda gives ZK_TRY a function of its own to return from, so a failure ends up in the
  // status and the outer function still returns changed.
  auto written = [&]() -> std::expected<void, base::TextError> {
    ZK_TRY(settings_file::resolve_user_settings_path(protected_folders, state.storage->directory));
    const std::string record = encode_multiplayer_servers(state.servers);
    // Two endpoints near their limit and a long search address pass the record's size; the reader
    // would refuse such a record at the next start and put the defaults in force.
    if (record.size() > kMultiplayerServersRecord.byte_limit)
      return servers_refused(fmt::format("{} {} exceed {} bytes.", kMultiplayerServersRecord.label,
                                         kMultiplayerServersRecord.noun,
                                         kMultiplayerServersRecord.byte_limit));
    return settings_file::write_settings_atomically(*state.storage, record);
  }();
  state.status = written ? std::string("Multiplayer servers saved.")
                         : fmt::format("Multiplayer servers not saved: {}", written.error().message());
  // Does not depend on the write, since the new servers are already in force.
  return changed;
}

}  // namespace zk::shell
