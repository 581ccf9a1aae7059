// The multiplayer servers record: the canonical endpoint of a typed text, the four-line record (five
// with a search address other than the default) with each refusal in its sentence, the start-up load that
// keeps the default servers on a refusal, and "Save servers" with and without a user folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "zk/multiplayer/multiplayer_state.h"
#include "zk/settings_file/record_storage.h"
#include "zk/shell/desktop_state.h"
#include "zk/shell/multiplayer_servers.h"
#include "zk/testkit/game_folder.h"

namespace zk::shell {
namespace {

// The range constructor converts the text char by char, so "\xFF" in a test text becomes the byte
// 255 whether char is signed or not. The cases below can therefore spell broken UTF-8 directly in
// a string.
std::vector<std::uint8_t> servers_bytes(std::string_view text) {
  return {text.begin(), text.end()};
}

// Binary mode keeps the line feeds as they are on disk, which matters because the tests compare
// whole files byte for byte. A file that cannot be opened reads as an empty text instead of
// failing here, so a missing record shows up as a mismatch in the comparison.
std::string servers_file_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The result is either the storage or an error, and it is handed to the load as it is. The save
// takes no storage of its own, so the load is what ties a state to the folder: a test that expects
// a file from its save must load first.
settings_file::OpenedStorage servers_storage_in(const testkit::GameFolder& folder) {
  return settings_file::open_record_storage(folder.root(), settings_file::kMultiplayerServersRecord);
}

// These two lines take 33 bytes and count towards the record's limit of 256, which the size cases
// below rely on.
constexpr std::string_view kServersHead = "zk-multiplayer-servers\nversion=1\n";

// A blank text succeeds with an empty endpoint. Whether empty is acceptable is decided one level
// up: parse_multiplayer_servers refuses it for the lobby and takes it for the relay.
TEST(MultiplayerEndpoints, ATypedTextBecomesItsCanonicalEndpoint) {
  struct Case {
    std::string_view typed;
    std::string_view canonical;
  };
  // The port is read as a number and written back in plain decimal, so "00080" becomes 80. The
  // ports 1 and 65535 are the two ends of the accepted range.
  const Case cases[] = {
      {"Lobby.Example.org", "Lobby.Example.org:9980"},  // the default port; the case is kept
      {"  host-1_a.b:+8080 \t", "host-1_a.b:8080"},     // blanks dropped, the "+" not written
      {"h:00080", "h:80"},
      {"h:65535", "h:65535"},
      {"h:1", "h:1"},
      {"   ", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    // The default port is passed with all the texts but shows only for the host typed without one;
    // a typed port wins over it, and a blank text does not turn into ":9980".
    const auto endpoint = parse_endpoint(c.typed, 9980);
    ASSERT_TRUE(endpoint.has_value()) << endpoint.error().message();
    EXPECT_EQ(*endpoint, c.canonical);
  }
}

TEST(MultiplayerEndpoints, EveryOtherTextIsRefusedWithItsQuotedText) {
  // Ports 0 and 65536 lie just outside the range, and the twenty nines are more than 64 bits hold,
  // so an overflow must not wrap round to a valid port. A single "+" before digits is the one sign
  // accepted, which leaves "+" alone, "++80" and "-80" refused. More than one colon is refused as
  // well, with or without brackets, so an IPv6 address cannot be an endpoint here.
  const std::string_view refused[] = {
      "host:",   "host:0",    "host:65536", "[::1]:9980", "::1",
      "a:1:2",   ":80",       "host:+",     "host:-",     "host:-80",
      "host:8a", "host:++80", "ho st",      "h\u00E9te",  "host:99999999999999999999",
  };
  for (const std::string_view typed : refused) {
    SCOPED_TRACE(typed);
    const auto endpoint = parse_endpoint(typed, 8890);
    ASSERT_FALSE(endpoint.has_value());
    EXPECT_EQ(endpoint.error().message(), "\"" + std::string(typed) + "\" is not a host name or host:port.");
  }
  // Past 96 bytes the text is refused, and quoted only up to the limit.
  const std::string long_host(97, 'a');
  // The blanks are dropped before the text is measured and quoted: the expected message begins
  // with the first "a", not with a space.
  const auto endpoint = parse_endpoint(" " + long_host + " ", 8890);
  ASSERT_FALSE(endpoint.has_value());
  EXPECT_EQ(endpoint.error().message(), "\"" + std::string(96, 'a') + "…\" is not a host name or host:port.");
  // 91 letters and the five bytes of ":8890" make exactly 96.
  EXPECT_TRUE(parse_endpoint(std::string(91, 'a') + ":8890", 8890).has_value()) << "96 bytes pass";
  // A host typed without its port is refused when the port would take the written text past the
  // limit, so that every saved endpoint reads back from the record.
  EXPECT_EQ(parse_endpoint(std::string(91, 'a'), 8890)->size(), 96U);
  // 92 letters alone are within the limit, but the default port brings the written text to 92 + 5
  // = 97 bytes.
  EXPECT_FALSE(parse_endpoint(std::string(92, 'a'), 8890).has_value());
}

TEST(MultiplayerEndpoints, BothServersAreCheckedEachUnderItsName) {
  const auto servers = parse_multiplayer_servers(" lobby.test ", "relay.test:+7");
  ASSERT_TRUE(servers.has_value());
  EXPECT_EQ(*servers, (MultiplayerServers{.lobby = "lobby.test:9980", .relay = "relay.test:7"}));
  // The two servers have different default ports, 9980 for the lobby and 8890 for the relay, so
  // their texts must not be swapped on the way to parse_endpoint.
  EXPECT_EQ(parse_multiplayer_servers("lobby.test", "relay.test")->relay, "relay.test:8890");
  EXPECT_EQ(parse_multiplayer_servers("lobby.test", "  ")->relay, "") << "hosting directly";
  // parse_endpoint accepts a blank text, so this refusal needs a check of its own, and its
  // sentence asks for a host name instead of quoting an empty text.
  EXPECT_EQ(parse_multiplayer_servers("  ", "relay.test").error().message(),
            "Lobby service: enter a host name, such as lobby.example.org.");
  // The sentence of parse_endpoint is kept and the server's name put before it, so the player can
  // tell which of the two fields to correct.
  EXPECT_EQ(parse_multiplayer_servers("a:0", "relay.test").error().message(),
            "Lobby service: \"a:0\" is not a host name or host:port.");
  EXPECT_EQ(parse_multiplayer_servers("a", "b:").error().message(),
            "Relay: \"b:\" is not a host name or host:port.");
}

TEST(MultiplayerServersRecord, TheRecordIsItsFourLinesAndReadsBack) {
  // The search address is left at its default here, which is why the record below has four lines
  // and not five. The empty relay is still written, as "relay=" with nothing after it.
  const MultiplayerServers servers{.lobby = "lobby.test:9980", .relay = ""};
  const std::string text = encode_multiplayer_servers(servers);
  EXPECT_EQ(text, "zk-multiplayer-servers\nversion=1\nlobby=lobby.test:9980\nrelay=\n");
  const auto read = read_multiplayer_servers(servers_bytes(text));
  ASSERT_TRUE(read.has_value()) << read.error().message();
  EXPECT_EQ(*read, servers);
  EXPECT_EQ(default_multiplayer_servers(),
            (MultiplayerServers{.lobby = "pelmora.invalid:9980", .relay = "pelmora.invalid:8890"}));
}

// Several of these records break more than one rule, so the expected sentences also fix the order
// of the checks: size, UTF-8, layout, the endpoints, and last the canonical form. Moving a check
// changes which sentence the player sees.
TEST(MultiplayerServersRecord, EachRefusedRecordSaysWhy) {
  struct Case {
    std::string text;
    std::string_view message;
  };
  const std::string head(kServersHead);
  // The first record has 33 + 6 + 230 + 8 = 277 bytes; its lobby is also too long for an endpoint,
  // yet the size is what gets reported. The noncanonical ones near the end hold valid values in a
  // spelling the writer would not produce: "lobby=a" means a:9980, which is written with its port,
  // "+9980" loses its sign, and the last record lacks its final line feed.
  const Case cases[] = {
      {head + "lobby=" + std::string(230, 'a') + "\nrelay=\n",
       "Multiplayer servers settings exceed 256 bytes."},
      {head + "lobby=a\xFF:9980\nrelay=\n", "Multiplayer servers have text that is not UTF-8."},
      {"zk-multiplayer-servers\nversion=2\nlobby=a:9980\nrelay=\n",
       "Multiplayer servers have an invalid record layout."},
      {head + "lobby=a:9980\n", "Multiplayer servers have an invalid record layout."},
      {head + "lobby=a:9980\nrelay=\nmore=1\n", "Multiplayer servers have an invalid record layout."},
      {head + "relay=\nlobby=a:9980\n", "Multiplayer servers have an invalid record layout."},
      {head + "lobby=a:0\nrelay=\n", "Lobby service: \"a:0\" is not a host name or host:port."},
      {head + "lobby=\nrelay=\n", "Lobby service: enter a host name, such as lobby.example.org."},
      {head + "lobby=a:9980\nrelay=[::1]\n", "Relay: \"[::1]\" is not a host name or host:port."},
      {head + "lobby=a\nrelay=\n", "Multiplayer servers have a noncanonical record layout."},
      {head + "lobby=a:+9980\nrelay=\n", "Multiplayer servers have a noncanonical record layout."},
      {head + "lobby=a:9980\nrelay=", "Multiplayer servers have a noncanonical record layout."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto read = read_multiplayer_servers(servers_bytes(c.text));
    ASSERT_FALSE(read.has_value());
    EXPECT_EQ(read.error().message(), c.message);
  }
  // 256 bytes are still read.
  const std::string host(256 - head.size() - std::string_view("lobby=:9980\nrelay=\n").size(), 'h');
  // The host fills what the fixed parts leave: 256 - 33 - 19 = 204 letters.
  const std::string full = head + "lobby=" + host + ":9980\nrelay=\n";
  ASSERT_EQ(full.size(), 256U);
  // The refusal has to come from the endpoint check. A sentence about the size here would mean
  // that the limit had become exclusive.
  EXPECT_EQ(read_multiplayer_servers(servers_bytes(full)).error().message(),
            "Lobby service: \"" + std::string(96, 'h') + "…\" is not a host name or host:port.")
      << "within the size, but the endpoint is past its own limit";
}

TEST(MultiplayerServersRecord, ARefusedFileLeavesTheDefaultServers) {
  const std::string head(kServersHead);
  struct Case {
    std::string text;
    std::string_view reason;
  };
  std::string long_file = head + "lobby=a:9980\nrelay=\n";
  // The valid record is padded to one byte past the limit. The padding also spoils the layout, but
  // the size is checked first.
  long_file.resize(257, 'x');
  // In the second text \xC3 opens a two-byte UTF-8 sequence, and "(" is not a byte that can
  // continue it. The third has a wrong first line with the rest intact.
  const Case cases[] = {
      {long_file, "Multiplayer servers settings exceed 256 bytes."},
      {head + "lobby=\xC3(:9980\nrelay=\n", "Multiplayer servers have text that is not UTF-8."},
      {"zk-multiplayer\nversion=1\nlobby=a:9980\nrelay=\n",
       "Multiplayer servers have an invalid record layout."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    testkit::GameFolder user;
    user.add_file("multiplayer-servers-v1.conf", c.text);
    MultiplayerServersState state;
    // Servers other than the defaults are put in first, so the comparison below proves that a
    // refused load resets them and does not merely leave the state alone.
    state.servers = {.lobby = "other:1", .relay = "other:2"};
    load_multiplayer_servers(state, servers_storage_in(user), {});
    EXPECT_EQ(state.servers, default_multiplayer_servers());
    // The reader's sentence is kept whole and the consequence added after it, so the status says
    // both what is wrong and which servers now apply.
    EXPECT_EQ(state.status, std::string(c.reason) + " The default multiplayer servers are used.");
  }
}

TEST(MultiplayerServersRecord, NoFileKeepsTheDefaultsAndAStoredRecordIsUsed) {
  testkit::GameFolder user;
  MultiplayerServersState state;
  // A missing file is the normal first start, not a refusal, so the status stays empty. The
  // player's settings record behaves differently: its first load writes the defaults to disk.
  load_multiplayer_servers(state, servers_storage_in(user), {});
  EXPECT_EQ(state.servers, default_multiplayer_servers());
  EXPECT_TRUE(state.status.empty());
  EXPECT_FALSE(std::filesystem::exists(user.path("multiplayer-servers-v1.conf")))
      << "nothing is written on reading";

  user.add_file("multiplayer-servers-v1.conf", std::string(kServersHead) + "lobby=Lobby.test:1\nrelay=\n");
  // Loading again into the same state replaces the servers of the first load. The capital in
  // "Lobby.test" survives, because the canonical form does not change case.
  load_multiplayer_servers(state, servers_storage_in(user), {});
  EXPECT_EQ(state.servers, (MultiplayerServers{.lobby = "Lobby.test:1", .relay = ""}));
  EXPECT_TRUE(state.status.empty());
}

// The result of save_multiplayer_servers tells whether the servers changed, not whether the file
// was written. Success or failure of the writing is told by the status alone.
TEST(MultiplayerServersSave, SavingWritesTheCanonicalTextsAndTellsAChange) {
  testkit::GameFolder user;
  MultiplayerServersState state;
  load_multiplayer_servers(state, servers_storage_in(user), {});

  // Without drafts the servers in force are saved as they are: nothing changed.
  EXPECT_FALSE(save_multiplayer_servers(state, {}));
  EXPECT_EQ(state.status, "Multiplayer servers saved.");
  // The save fills an absent draft with the servers in force, so the fields have a text to show
  // afterwards.
  ASSERT_TRUE(state.draft.has_value());
  EXPECT_EQ(*state.draft, default_multiplayer_servers());

  state.draft = MultiplayerServers{.lobby = " lobby.test:+9000 ", .relay = "relay.test"};
  EXPECT_TRUE(save_multiplayer_servers(state, {}));
  const MultiplayerServers canonical{.lobby = "lobby.test:9000", .relay = "relay.test:8890"};
  EXPECT_EQ(state.servers, canonical);
  // The draft takes the canonical form as well: " lobby.test:+9000 " comes back without its blanks
  // and sign, and "relay.test" with its port 8890.
  EXPECT_EQ(*state.draft, canonical);
  EXPECT_EQ(servers_file_text(user.path("multiplayer-servers-v1.conf")),
            std::string(kServersHead) + "lobby=lobby.test:9000\nrelay=relay.test:8890\n");

  // The same endpoints typed again are no change, so the caller keeps its game list.
  state.draft = MultiplayerServers{.lobby = "lobby.test:9000", .relay = "relay.test:+8890"};
  // The comparison is made after parsing, so "relay.test:+8890" equals the relay in force although
  // the typed text differs.
  EXPECT_FALSE(save_multiplayer_servers(state, {}));
  EXPECT_EQ(state.status, "Multiplayer servers saved.");

  // A refusal is the status and changes nothing else.
  state.draft = MultiplayerServers{.lobby = "", .relay = "relay.test"};
  EXPECT_FALSE(save_multiplayer_servers(state, {}));
  EXPECT_EQ(state.status, "Lobby service: enter a host name, such as lobby.example.org.");
  EXPECT_EQ(state.servers, canonical);
  // The refused draft is kept as typed, unlike after a successful save, so the player can correct
  // it.
  EXPECT_EQ(state.draft->lobby, "");
  // The file still holds the earlier save: the texts are checked before anything is written.
  EXPECT_EQ(servers_file_text(user.path("multiplayer-servers-v1.conf")),
            std::string(kServersHead) + "lobby=lobby.test:9000\nrelay=relay.test:8890\n");
}

TEST(MultiplayerServersRecord, TheSearchAddressIsAFifthLineOnlyWhenItIsNotTheDefault) {
  struct Case {
    std::string_view search;
    std::string_view text;
  };
  const std::string head(kServersHead);
  const Case cases[] = {
      {"255.255.255.255", "lobby=l:1\nrelay=\n"},
      {"127.0.0.1", "lobby=l:1\nrelay=\nsearch=127.0.0.1\n"},
      {"192.168.1.255:4000", "lobby=l:1\nrelay=\nsearch=192.168.1.255:4000\n"},
      {"[::1]:27216", "lobby=l:1\nrelay=\nsearch=[::1]:27216\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.search);
    const MultiplayerServers servers{.lobby = "l:1", .relay = "", .search = std::string(c.search)};
    // The same text is expected from the writer and fed to the reader, so the two cannot drift
    // apart together unnoticed.
    EXPECT_EQ(encode_multiplayer_servers(servers), head + std::string(c.text));
    const auto read = read_multiplayer_servers(servers_bytes(head + std::string(c.text)));
    ASSERT_TRUE(read.has_value()) << read.error().message();
    EXPECT_EQ(*read, servers);
  }
  // A record without the line holds the default search address.
  EXPECT_EQ(read_multiplayer_servers(servers_bytes(head + "lobby=l:1\nrelay=\n"))->search, "255.255.255.255");
}

TEST(MultiplayerServersRecord, ASearchLineIsReadOnlyInItsPlaceAndWithAnAddress) {
  struct Case {
    std::string text;
    std::string_view message;
  };
  const std::string head(kServersHead);
  // The place of the line matters even when its value is valid, and nothing may follow it. An
  // empty value is refused as an address: the default is expressed by leaving the line out, not by
  // "search=".
  const Case cases[] = {
      {head + "lobby=l:1\nsearch=127.0.0.1\nrelay=\n", "Multiplayer servers have an invalid record layout."},
      {head + "search=127.0.0.1\nlobby=l:1\nrelay=\n", "Multiplayer servers have an invalid record layout."},
      {head + "lobby=l:1\nrelay=\nsearch=127.0.0.1\nmore=1\n",
       "Multiplayer servers have an invalid record layout."},
      {head + "lobby=l:1\nrelay=\nsearch=\n", "Search address: \"\" is not an address to search."},
      {head + "lobby=l:1\nrelay=\nsearch=lan.test\n",
       "Search address: \"lan.test\" is not an address to search."},
      // The default written out, blanks around the address and a missing line feed are not what the
      // writer gives.
      {head + "lobby=l:1\nrelay=\nsearch=255.255.255.255\n",
       "Multiplayer servers have a noncanonical record layout."},
      {head + "lobby=l:1\nrelay=\nsearch= 127.0.0.1\n",
       "Multiplayer servers have a noncanonical record layout."},
      {head + "lobby=l:1\nrelay=\nsearch=127.0.0.1",
       "Multiplayer servers have a noncanonical record layout."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto read = read_multiplayer_servers(servers_bytes(c.text));
    ASSERT_FALSE(read.has_value());
    EXPECT_EQ(read.error().message(), c.message);
  }
  // Blanks are dropped from a typed address, whereas the same blanks inside a record make it
  // noncanonical. The leniency is for typing, not for stored text.
  EXPECT_EQ(parse_lan_search_text(" 10.0.0.255 ").value(), "10.0.0.255");
  EXPECT_EQ(parse_lan_search_text(std::string(65, '1')).error().message(),
            "Search address: \"" + std::string(65, '1') + "\" is not an address to search.");
}

TEST(MultiplayerServersSave, TheSearchAddressIsSavedWithTheServers) {
  testkit::GameFolder user;
  MultiplayerServersState state;
  load_multiplayer_servers(state, servers_storage_in(user), {});
  state.draft = MultiplayerServers{.lobby = "lobby.test:9000", .relay = "", .search = " 127.0.0.1:4000 "};
  // The change reported here is that of the lobby and relay, which both differ from the defaults.
  // The save below, with a new search address alone, reports none.
  EXPECT_TRUE(save_multiplayer_servers(state, {}));
  EXPECT_EQ(state.status, "Multiplayer servers saved.");
  EXPECT_EQ(state.servers.search, "127.0.0.1:4000");
  // Both the address in force and the draft lose the blanks that were typed.
  EXPECT_EQ(state.draft->search, "127.0.0.1:4000");
  const std::string saved =
      std::string(kServersHead) + "lobby=lobby.test:9000\nrelay=\nsearch=127.0.0.1:4000\n";
  EXPECT_EQ(servers_file_text(user.path("multiplayer-servers-v1.conf")), saved);

  // Only the search address changed: the lobby service's listing stays.
  state.draft->search = "10.0.0.255";
  EXPECT_FALSE(save_multiplayer_servers(state, {}));
  EXPECT_EQ(state.status, "Multiplayer servers saved.");

  // A refused search address is the status and changes nothing else.
  state.draft->search = "everyone";
  EXPECT_FALSE(save_multiplayer_servers(state, {}));
  EXPECT_EQ(state.status, "Search address: \"everyone\" is not an address to search.");
  // The address of the save before the refused one is in force, so that save took effect although
  // it returned false.
  EXPECT_EQ(state.servers.search, "10.0.0.255");

  // A record that its own reader would refuse for its size is not written.
  state.draft = MultiplayerServers{.lobby = std::string(91, 'l') + ":9980",
                                   .relay = std::string(91, 'r') + ":8890",
                                   .search = "[::ffff:192.168.100.255]:27216"};
  // Each endpoint is exactly at its own limit of 96 bytes, so the parts pass and only the sum
  // fails: 33 + 103 + 103 + 38 = 277 bytes. The result is still true, because it reports the
  // change of servers and not the failed writing.
  EXPECT_TRUE(save_multiplayer_servers(state, {}));
  EXPECT_EQ(state.status, "Multiplayer servers not saved: Multiplayer servers settings exceed 256 bytes.");
  // The file keeps the last record that fitted, the one with the new search address.
  EXPECT_EQ(servers_file_text(user.path("multiplayer-servers-v1.conf")),
            std::string(kServersHead) + "lobby=lobby.test:9000\nrelay=\nsearch=10.0.0.255\n");
}

TEST(MultiplayerServersSave, WithoutAUserFolderTheServersHoldForTheRun) {
  MultiplayerServersState state;
  // The load takes the error in place of a storage and stays silent about it. The servers then
  // live in the state alone, and the later save says so with its own sentence.
  load_multiplayer_servers(state, std::unexpected(base::TextError("no folder here")), {});
  EXPECT_TRUE(state.status.empty());
  state.draft = MultiplayerServers{.lobby = "lobby.test", .relay = ""};
  // The drafts are parsed and compared as usual without a folder, so the result is true and the
  // lobby gets its default port.
  EXPECT_TRUE(save_multiplayer_servers(state, {}));
  EXPECT_EQ(state.status, "Multiplayer servers set for this session.");
  EXPECT_EQ(state.servers, (MultiplayerServers{.lobby = "lobby.test:9980", .relay = ""}));
}

TEST(MultiplayerServersSave, TheSavedServersComeBackAfterARestart) {
  testkit::GameFolder user;
  // Each call builds a new desktop on the same user folder, which stands for a restart: nothing
  // but the files carries over. The blocks below end one desktop before the next begins.
  const auto desktop_on = [&] {
    DataFolderDiscovery discovery = DataFolderDiscovery::none();
    discovery.user_folder = user.root();
    return DesktopState::new_desktop(std::nullopt, discovery);
  };
  {
    const auto desktop = desktop_on();
    multiplayer::MultiplayerState& state = desktop->own_multiplayer_state();
    EXPECT_EQ(state.lobby_service_text, "pelmora.invalid:9980");
    EXPECT_EQ(state.relay_server_text, "pelmora.invalid:8890");
    // Saving the servers in force again keeps the listing of their lobby service.
    state.lobby_listing.push_back(network_discovery::LobbyGame{.id = "1", .name = "A game"});
    // The desktop passes on whether the servers changed, and the listing is dropped only on true.
    // Clearing it on any successful save would empty the game list for nothing.
    EXPECT_FALSE(desktop->save_servers());
    EXPECT_EQ(state.status_text, "Multiplayer servers saved.");
    EXPECT_EQ(state.lobby_listing.size(), 1U);
    ASSERT_TRUE(state.drafts.servers_draft.has_value());
    // A refusal changes nothing but the status line.
    state.drafts.servers_draft = std::pair<std::string, std::string>("host:", "");
    EXPECT_FALSE(desktop->save_servers());
    EXPECT_EQ(state.status_text, "Lobby service: \"host:\" is not a host name or host:port.");
    EXPECT_EQ(state.lobby_service_text, "pelmora.invalid:9980");
    EXPECT_EQ(state.lobby_listing.size(), 1U);
    // New servers forget the old lobby service's games.
    state.drafts.servers_draft = std::pair<std::string, std::string>(" lobby.test", "relay.test:+1");
    EXPECT_TRUE(desktop->save_servers());
    EXPECT_EQ(state.lobby_service_text, "lobby.test:9980");
    EXPECT_EQ(state.relay_server_text, "relay.test:1");
    // The desktop keeps this draft as a pair, lobby first and relay second, and shows the
    // canonical texts in it after the save.
    EXPECT_EQ(state.drafts.servers_draft,
              (std::pair<std::string, std::string>("lobby.test:9980", "relay.test:1")));
    EXPECT_TRUE(state.lobby_listing.empty());
  }
  {
    // The search address is typed in place and saved with the servers.
    const auto desktop = desktop_on();
    multiplayer::MultiplayerState& state = desktop->own_multiplayer_state();
    // The search address has no separate draft: this text is both what the player edits and what
    // the save reads.
    EXPECT_EQ(state.drafts.lan_search_text, "255.255.255.255");
    state.drafts.lan_search_text = "nowhere";
    EXPECT_FALSE(desktop->save_servers());
    EXPECT_EQ(state.status_text, "Search address: \"nowhere\" is not an address to search.");
    EXPECT_EQ(state.drafts.lan_search_text, "nowhere") << "the typed text stays to be corrected";
    state.drafts.lan_search_text = " 192.168.1.255 ";
    // The address is saved although the result is false, since the lobby and relay are the same as
    // before. The restart below finds it in the file.
    EXPECT_FALSE(desktop->save_servers());
    EXPECT_EQ(state.status_text, "Multiplayer servers saved.");
    EXPECT_EQ(state.drafts.lan_search_text, "192.168.1.255");
  }
  const auto again = desktop_on();
  EXPECT_EQ(again->multiplayer_state().drafts.lan_search_text, "192.168.1.255");
  EXPECT_EQ(again->multiplayer_state().lobby_service_text, "lobby.test:9980");
  EXPECT_EQ(again->multiplayer_state().relay_server_text, "relay.test:1");
  EXPECT_TRUE(again->multiplayer_state().status_text.empty());

  // A refused record leaves the default servers with its sentence on the multiplayer status line.
  user.add_file("multiplayer-servers-v1.conf", "zk-multiplayer-servers\nversion=2\n");
  // This record stops after a wrong version line, so no part of it is used: the search address
  // falls back to its default together with both servers.
  const auto refused = desktop_on();
  EXPECT_EQ(refused->multiplayer_state().lobby_service_text, "pelmora.invalid:9980");
  EXPECT_EQ(refused->multiplayer_state().drafts.lan_search_text, "255.255.255.255");
  EXPECT_EQ(refused->multiplayer_state().status_text,
            "Multiplayer servers have an invalid record layout. The default multiplayer servers are used.");
}

TEST(MultiplayerStateAtStart, TheDesktopsStateTakesThePlayersSettings) {
  testkit::GameFolder user;
  // This is the player's record, separate from that of the servers. Its nation 60 is past the last
  // one, 49, and so arrives in the state as 0, while the name and connection are kept.
  user.add_file("multiplayer-v1.conf", "zk-multiplayer\nversion=1\nname=Ann\nconnection=2\nnation=60\n");
  DataFolderDiscovery discovery = DataFolderDiscovery::none();
  discovery.user_folder = user.root();
  const auto desktop = DesktopState::new_desktop(std::nullopt, discovery);
  const multiplayer::MultiplayerState& state = desktop->multiplayer_state();
  EXPECT_EQ(state.player_name, "Ann");
  EXPECT_EQ(state.connection_mode, 2);
  EXPECT_EQ(state.multiplayer_tab, multiplayer::kLocalNetworkTab) << "the screen opens on the local network";
  EXPECT_EQ(state.nation, 0);
  EXPECT_EQ(state.drafts.join_address_text, "enet://127.0.0.1:27215");
  // Storing the player must also reach the multiplayer state of the running desktop, not just the
  // record, or the screen would show the old name until a restart.
  desktop->store_player("Bo", 7);
  EXPECT_EQ(desktop->multiplayer_state().player_name, "Bo");
  EXPECT_EQ(desktop->multiplayer_state().nation, 7);
}

}  // namespace
}  // namespace zk::shell
