// The datagram readers check what is known before anything is taken: the size, the magic, the
// version, the declared name length against the actual one, and the text. The tables never grow
// past 64 rows and a poll never handles more than its bound of datagrams.
#include "zk/network_lan/lan_discovery.h"

#include <algorithm>
#include <cstring>

#include "zk/base/byte_text.h"
#include "zk/base/debug_text.h"
#include "zk/base/decimal_seed.h"
#include "zk/base/secure_random.h"
#include "zk/base/siphash.h"
#include "zk/base/unicode_class.h"
#include "zk/base/utf8.h"
#include "zk/platform/udp_batch.h"

namespace zk::network_lan {

namespace {

// The two frame families differ in the fourth magic byte, 'N' against 'P', so a player beacon that
// reaches read_lan_query or read_lan_presence is refused by has_magic, and the other way round.
constexpr std::array<std::uint8_t, 4> kLanMagic = {'Z', 'K', 'L', 'N'};
constexpr std::array<std::uint8_t, 4> kBeaconMagic = {'Z', 'K', 'L', 'P'};
constexpr std::uint8_t kFormatVersion = 1;
// The kind stands in byte 5 of a kLanMagic frame. Beacons have no kind byte: their player id
// starts there.
constexpr std::uint8_t kQueryKind = 0;
constexpr std::uint8_t kPresenceKind = 1;
// Bits of byte 40 of a presence. The reader refuses a value above 3, so a third bit would make
// readers with this check drop the whole datagram.
constexpr std::uint8_t kOpenFlag = 1;
constexpr std::uint8_t kProtectedFlag = 2;

// Low byte first, as the readers expect: port 4000 is 0x0FA0 and goes out as A0 0F.
void put_u16(std::vector<std::uint8_t>& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void put_u32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void put_u64(std::vector<std::uint8_t>& out, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
// Makes no bounds check of its own: both callers compare the datagram's size with kLanQueryBytes
// before they read at offset 8. Each byte is widened to 64 bits first, because shifting an int by
// 32 or more is undefined.
std::uint64_t get_u64(base::Bytes bytes, std::size_t at) {
  std::uint64_t v = 0;
  for (int i = 0; i < 8; ++i) v |= std::uint64_t{bytes[at + static_cast<std::size_t>(i)]} << (8 * i);
  return v;
}

// The size test comes first, so std::equal does not run past the end of a datagram shorter than
// four bytes.
bool has_magic(base::Bytes bytes, const std::array<std::uint8_t, 4>& magic) {
  return bytes.size() >= 4 && std::equal(magic.begin(), magic.end(), bytes.begin());
}

// Two ids compared as two words: the table lookups of a full poll compare thousands of them.
bool same_id(const LanInstanceId& a, const LanInstanceId& b) noexcept {
  // memcpy is the defined way to read the byte arrays as words, whatever their alignment. An XOR
  // is zero only for equal words, so ids that differ in a single bit leave a non-zero result.
  std::uint64_t wa[2];
  std::uint64_t wb[2];
  std::memcpy(wa, a.data(), sizeof wa);
  std::memcpy(wb, b.data(), sizeof wb);
  return ((wa[0] ^ wb[0]) | (wa[1] ^ wb[1])) == 0;
}

bool blank(std::string_view text) {
  return base::trim_unicode_white_space(text).empty();
}

base::Bytes as_bytes(const std::vector<std::uint8_t>& bytes) {
  return base::Bytes(bytes.data(), bytes.size());
}

std::string failure_text(const platform::SocketAddress& address, const std::string& system_text) {
  return platform::socket_address_text(address) + ": " + system_text;
}

// One failed target does not stop the others. With three targets of which the first and second
// fail, all three are tried and the second's text is returned; no value means that every send
// succeeded.
std::optional<std::string> send_to_all(platform::UdpSocket& socket,
                                       std::span<const platform::SocketAddress> targets, base::Bytes bytes) {
  std::optional<std::string> last;
  for (const platform::SocketAddress& target : targets) {
    if (const auto sent = socket.send_to(target, bytes); !sent)
      last = failure_text(target, sent.error().text);
  }
  return last;
}

// Own goes with the search socket, which needs a port to itself; Shared lets several beacon
// sockets listen on one port.
enum class PortUse : std::uint8_t { Own, Shared };

std::expected<platform::UdpSocket, std::string> open_socket(const platform::SocketAddress& bind,
                                                            PortUse use) {
  auto socket =
      use == PortUse::Shared ? platform::UdpSocket::bind_shared(bind) : platform::UdpSocket::bind(bind);
  if (!socket) return std::unexpected(lan_bind_failure_text(bind, socket.error()));
  // receive_bounded stops when the system reports that it would block. On a blocking socket a poll
  // with an empty queue would wait there instead.
  if (auto set = socket->set_non_blocking(true); !set)
    return std::unexpected(failure_text(bind, set.error().text));
  // Systems refuse a send to a broadcast address unless the socket has been given this permission.
  if (auto set = socket->set_broadcast(true); !set)
    return std::unexpected(failure_text(bind, set.error().text));
  return std::move(*socket);
}

// The presence name: control characters removed, then whole characters removed from the end while
// the text is longer than 48 bytes.
bool loopback_address(const platform::IpAddress& address) noexcept {
  // An IPv4 address sits in the first four bytes, and every address starting with 127 counts as
  // loopback.
  const std::array<std::uint8_t, 16>& b = address.bytes;
  if (!address.is_v6()) return b[0] == 127;
  // An IPv4 address written as IPv6 has ten zero bytes, then FF FF, then the four IPv4 bytes. It
  // must be judged by byte 12, because the IPv6 loopback test below would say no.
  const bool mapped = std::all_of(b.begin(), b.begin() + 10, [](std::uint8_t x) { return x == 0; }) &&
                      b[10] == 0xFF && b[11] == 0xFF;
  if (mapped) return b[12] == 127;
  return std::all_of(b.begin(), b.begin() + 15, [](std::uint8_t x) { return x == 0; }) && b[15] == 1;
}

// Works on a copy built character by character, with the byte offset at which each kept character
// starts. The cut goes back to such an offset, so it cannot leave half of a multi-byte character.
std::string presence_name(std::string_view name) {
  std::string out;
  std::vector<std::size_t> starts;
  std::size_t pos = 0;
  while (pos < name.size()) {
    const char32_t c = base::next_utf8(name, pos);
    // next_utf8 has already moved pos past the character, so skipping it here still lets the loop
    // advance.
    if (base::is_control_character(c)) continue;
    starts.push_back(out.size());
    base::append_utf8(out, c);
  }
  // Example: 47 one-byte letters and a two-byte letter make 49 bytes. The last start is 47, so one
  // round brings the text down to 47 bytes, not to the limit of 48.
  while (out.size() > kLanNameLimit && !starts.empty()) {
    out.resize(starts.back());
    starts.pop_back();
  }
  return out;
}

// Hands each datagram waiting on `socket` to `take`, at most `limit` of them, cut to the receive
// buffer's size; the system is asked for them in batches. A receive error other than an empty
// queue counts as one datagram.
template <class Take>
void receive_bounded(platform::UdpSocket& socket, std::size_t limit, Take take) {
  // Datagram i of a batch lies at i * kLanReceiveBuffer. The next batch overwrites the same
  // storage, so `take` must copy whatever it wants to keep beyond its own call.
  std::array<std::uint8_t, kLanPollLimit * kLanReceiveBuffer> storage;
  std::array<platform::Datagram, kLanPollLimit> datagrams{};
  std::size_t handled = 0;
  while (handled < limit) {
    // The second bound keeps a batch within the arrays above even if a caller passes a limit
    // larger than kLanPollLimit.
    const std::size_t asked = std::min(limit - handled, kLanPollLimit);
    const auto got = socket.receive_waiting(storage, kLanReceiveBuffer, std::span(datagrams).first(asked));
    if (!got) {
      if (got.error().would_block()) return;
      // Counting the error is what ends the loop on a socket that fails each time: after `limit`
      // failures the poll returns.
      ++handled;
      continue;
    }
    for (std::size_t i = 0; i < *got; ++i)
      take(base::Bytes(storage.data() + i * kLanReceiveBuffer, datagrams[i].size), datagrams[i].from);
    handled += *got;
    // A short batch emptied the queue.
    if (*got < asked) return;
  }
}

}  // namespace

// Hashes the current time under a key that each thread draws on its first call. The key is
// thread_local, so its step after each value needs no lock.
std::uint64_t time_seeded_random_u64() {
  thread_local base::SipKey key = [] {
    std::array<std::uint8_t, 16> bytes{};
    // A failed draw leaves the key zero; the clock and the counter still make every input new.
    (void)base::secure_random_bytes(bytes);
    base::SipKey drawn;
    // The first eight bytes fill k0 and the last eight k1, low byte first.
    for (int i = 0; i < 8; ++i) {
      drawn.k0 |= std::uint64_t{bytes[static_cast<std::size_t>(i)]} << (8 * i);
      drawn.k1 |= std::uint64_t{bytes[static_cast<std::size_t>(8 + i)]} << (8 * i);
    }
    return drawn;
  }();
  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch).count();
  // The time as 16 little-endian bytes, whose upper half a non-negative 64-bit count leaves zero.
  const std::uint64_t time = nanos > 0 ? static_cast<std::uint64_t>(nanos) : 0;
  // Bytes 0 to 7 take the time; the other sixteen stay zero.
  std::array<std::uint8_t, 24> input{};
  for (std::size_t i = 0; i < 8; ++i) input[i] = static_cast<std::uint8_t>(time >> (8 * i));
  const std::uint64_t value = base::siphash13(key, input);
  // Two calls can read the same clock value, since a clock may tick more slowly than the calls
  // come. Stepping the key keeps them from hashing identical input under an identical key.
  ++key.k0;
  return value;
}

// The system's random source fills the id when it can. Otherwise two values from
// time_seeded_random_u64 make its halves; they need two calls, since one value used twice would
// give equal halves.
LanInstanceId random_instance_id() {
  LanInstanceId id{};
  if (base::secure_random_bytes(id)) return id;
  const std::uint64_t a = time_seeded_random_u64();
  const std::uint64_t b = time_seeded_random_u64();
  for (std::size_t i = 0; i < 8; ++i) {
    id[i] = static_cast<std::uint8_t>(a >> (8 * i));
    id[8 + i] = static_cast<std::uint8_t>(b >> (8 * i));
  }
  return id;
}

// Layout: magic in bytes 0 to 3, version 4, kind 5, protocol version 6 and 7, nonce 8 to 15. The
// readers use these fixed offsets, so the order of the writes is the format.
std::vector<std::uint8_t> write_lan_query(std::uint16_t protocol_version, std::uint64_t nonce) {
  std::vector<std::uint8_t> out(kLanMagic.begin(), kLanMagic.end());
  out.push_back(kFormatVersion);
  out.push_back(kQueryKind);
  put_u16(out, protocol_version);
  put_u64(out, nonce);
  return out;
}

// Bytes 0 to 15 are laid out as in a query. Then come the id at 16, the game port at 32, the rules
// revision at 34, players at 38, capacity at 39, flags at 40, the name's length at 41 and the name
// from 42. A port of 0 is written as given, but read_lan_presence refuses it.
std::vector<std::uint8_t> write_lan_presence(std::uint16_t protocol_version, std::uint64_t nonce,
                                             const LanInstanceId& instance_id,
                                             const LanPresenceFields& fields) {
  std::vector<std::uint8_t> out(kLanMagic.begin(), kLanMagic.end());
  out.reserve(kLanPresenceLimit);
  out.push_back(kFormatVersion);
  out.push_back(kPresenceKind);
  put_u16(out, protocol_version);
  put_u64(out, nonce);
  out.insert(out.end(), instance_id.begin(), instance_id.end());
  put_u16(out, fields.game_port);
  put_u32(out, fields.rules_revision);
  out.push_back(fields.players);
  out.push_back(fields.capacity);
  out.push_back(
      static_cast<std::uint8_t>((fields.open ? kOpenFlag : 0) | (fields.is_protected ? kProtectedFlag : 0)));
  // The cut to 48 bytes must come before the length is written: it makes the length fit its single
  // byte and keeps the datagram within 42 + 48 = 90 bytes.
  const std::string name = presence_name(fields.name);
  out.push_back(static_cast<std::uint8_t>(name.size()));
  out.insert(out.end(), name.begin(), name.end());
  return out;
}

// Returns the nonce that the answer has to carry. The protocol version in bytes 6 and 7 is not
// compared, so a searcher with another version is answered too and learns this side's version from
// the presence. Extra bytes at the end are accepted.
std::optional<std::uint64_t> read_lan_query(base::Bytes datagram) {
  if (datagram.size() < kLanQueryBytes || !has_magic(datagram, kLanMagic) || datagram[4] != kFormatVersion ||
      datagram[5] != kQueryKind)
    return std::nullopt;
  return get_u64(datagram, 8);
}

std::optional<LanPresence> read_lan_presence(base::Bytes datagram) {
  if (datagram.size() < kLanQueryBytes || !has_magic(datagram, kLanMagic) || datagram[4] != kFormatVersion)
    return std::nullopt;
  // This second size test must precede the reads of bytes 40 and 41, which lie beyond the part
  // shared with a query.
  if (datagram.size() < kLanPresenceFixedBytes || datagram[5] != kPresenceKind) return std::nullopt;
  const std::uint8_t flags = datagram[40];
  if (flags > (kOpenFlag | kProtectedFlag)) return std::nullopt;
  // With the name "abc" the datagram has 45 bytes, so byte 41 must be 3. The second half refuses a
  // 49-byte name even when its length byte agrees.
  if (datagram[41] != datagram.size() - kLanPresenceFixedBytes || datagram.size() > kLanPresenceLimit)
    return std::nullopt;
  LanPresence presence;
  presence.fields.game_port = base::read_u16_le(datagram, 32);
  // No game can be reached on port 0, so such a row would be of no use in the list.
  if (presence.fields.game_port == 0) return std::nullopt;
  const base::Bytes name = datagram.subspan(kLanPresenceFixedBytes);
  if (!base::is_utf8(name)) return std::nullopt;
  // Handed on without a check, so that a game with another protocol version can still be listed
  // with its version.
  presence.protocol_version = base::read_u16_le(datagram, 6);
  presence.nonce = get_u64(datagram, 8);
  std::copy_n(datagram.begin() + 16, 16, presence.instance_id.begin());
  presence.fields.rules_revision = base::read_u32_le(datagram, 34);
  presence.fields.players = datagram[38];
  presence.fields.capacity = datagram[39];
  presence.fields.open = (flags & kOpenFlag) != 0;
  presence.fields.is_protected = (flags & kProtectedFlag) != 0;
  presence.fields.name = std::string(base::bytes_text(name));
  return presence;
}

std::expected<LanSearch, std::string> open_lan_search(const platform::IpAddress& local,
                                                      std::uint16_t protocol_version) {
  // The system chooses the port, so no other socket can hold it.
  auto socket = open_socket(platform::SocketAddress{local, 0}, PortUse::Own);
  if (!socket) return std::unexpected(std::move(socket.error()));
  LanSearch search;
  search.socket = std::move(*socket);
  // A nonce is set even before the first query, so a poll made that early compares answers with a
  // drawn value.
  search.nonce = time_seeded_random_u64();
  search.protocol_version = protocol_version;
  return search;
}

std::optional<std::string> send_lan_query(LanSearch& search, std::span<const platform::SocketAddress> targets,
                                          LanInstant now) {
  // Each query replaces the nonce, and poll_lan_presence drops answers that carry another one. An
  // answer to the first query that arrives after the second was sent is therefore ignored. The
  // nonce and the time change even when every send fails.
  search.nonce = time_seeded_random_u64();
  search.last_query = now;
  const std::vector<std::uint8_t> query = write_lan_query(search.protocol_version, search.nonce);
  return send_to_all(search.socket, targets, as_bytes(query));
}

// Gives the loopback address of the same family and port, or nothing when `search` is exactly that
// address already.
std::optional<platform::SocketAddress> lan_loopback_target(const platform::SocketAddress& search) {
  platform::SocketAddress loopback{.ip = platform::IpAddress::loopback_v4(), .port = search.port};
  if (search.ip.is_v6()) {
    // The unspecified IPv6 address is all zeros; setting its last byte to 1 turns it into the
    // loopback address.
    loopback.ip = platform::IpAddress::unspecified(platform::IpAddress::Family::V6);
    loopback.ip.bytes[15] = 1;
  }
  if (loopback == search) return std::nullopt;
  return loopback;
}

std::vector<platform::SocketAddress> lan_search_targets(const platform::SocketAddress& search) {
  std::vector<platform::SocketAddress> targets{search};
  if (const std::optional<platform::SocketAddress> loopback = lan_loopback_target(search))
    targets.push_back(*loopback);
  return targets;
}

// Reports only a failure on the search address; the loopback send is an extra whose result is
// dropped.
std::optional<std::string> send_lan_search_query(LanSearch& search,
                                                 const platform::SocketAddress& search_address,
                                                 const std::optional<platform::SocketAddress>& loopback,
                                                 LanInstant now) {
  std::optional<std::string> failed = send_lan_query(search, std::span(&search_address, 1), now);
  if (loopback && *loopback != search_address) {
    // Repeats the query with the nonce just drawn. A second send_lan_query would draw a new one,
    // and every answer from the search address would then be dropped as old.
    const std::vector<std::uint8_t> query = write_lan_query(search.protocol_version, search.nonce);
    (void)search.socket.send_to(*loopback, as_bytes(query));
  }
  return failed;
}

// Reads the waiting answers first and forgets silent games afterwards, so a game heard in this
// very poll keeps its row. True means that a row was added, removed or changed in a field other
// than last_heard.
bool poll_lan_presence(LanSearch& search, LanInstant now) {
  bool changed = false;
  receive_bounded(
      search.socket, kLanPollLimit, [&](base::Bytes datagram, const platform::SocketAddress& from) {
        const std::optional<LanPresence> presence = read_lan_presence(datagram);
        if (!presence || presence->nonce != search.nonce) return;
        LanGame game;
        // A name that is empty or only white space would leave a row without visible text, so it
        // gets the default.
        game.name = blank(presence->fields.name) ? std::string(kLanDefaultGameName) : presence->fields.name;
        game.game_port = presence->fields.game_port;
        game.rules_revision = presence->fields.rules_revision;
        game.players = presence->fields.players;
        game.capacity = presence->fields.capacity;
        game.open = presence->fields.open;
        game.is_protected = presence->fields.is_protected;
        game.protocol_version = presence->protocol_version;
        game.sender = from;
        game.instance_id = presence->instance_id;
        game.last_heard = now;
        // The instance id identifies a game, not its address or port: a host that answers from two
        // addresses stays one row.
        const auto row = std::find_if(search.games.begin(), search.games.end(), [&](const LanGame& g) {
          return same_id(g.instance_id, game.instance_id);
        });
        if (row != search.games.end()) {
          // The same game answering the loopback query as well as the network one.
          if (loopback_address(game.sender.ip) && !loopback_address(row->sender.ip))
            game.sender = row->sender;
          // Compared after the sender has been settled, so a loopback answer to a row with a
          // network sender is no change. last_heard is left out, or every answer would count as
          // one.
          const bool same = row->name == game.name && row->game_port == game.game_port &&
                            row->rules_revision == game.rules_revision && row->players == game.players &&
                            row->capacity == game.capacity && row->open == game.open &&
                            row->is_protected == game.is_protected && row->sender == game.sender &&
                            row->protocol_version == game.protocol_version;
          changed = changed || !same;
          *row = std::move(game);
        } else if (search.games.size() < kLanTableLimit) {
          // In a full table a new game is dropped, while the games already listed are still
          // refreshed by the branch above.
          search.games.push_back(std::move(game));
          changed = true;
        }
      });
  // Taken after the reads, whose additions `changed` already covers, so a difference in size below
  // can only come from forgetting.
  const std::size_t before = search.games.size();
  std::erase_if(search.games, [&](const LanGame& g) { return now - g.last_heard >= kLanForgetAfter; });
  return changed || search.games.size() != before;
}

// Accepts loopback, link-local and private addresses of both families. An IPv4 address written as
// IPv6 is unpacked first and judged by the IPv4 ranges.
bool local_network_source(const platform::IpAddress& address) noexcept {
  const std::array<std::uint8_t, 16>& b = address.bytes;
  std::array<std::uint8_t, 4> v4{};
  if (address.is_v6()) {
    const bool mapped = std::all_of(b.begin(), b.begin() + 10, [](std::uint8_t x) { return x == 0; }) &&
                        b[10] == 0xFF && b[11] == 0xFF;
    if (!mapped) {
      const bool loopback =
          std::all_of(b.begin(), b.begin() + 15, [](std::uint8_t x) { return x == 0; }) && b[15] == 1;
      // The mask keeps the top two bits of the second byte, so FE 80 to FE BF match and FE C0 does
      // not.
      const bool link_local = b[0] == 0xFE && (b[1] & 0xC0) == 0x80;
      // Dropping the lowest bit lets both FC and FD match.
      const bool unique_local = (b[0] & 0xFE) == 0xFC;
      return loopback || link_local || unique_local;
    }
    std::copy_n(b.begin() + 12, 4, v4.begin());
  } else {
    std::copy_n(b.begin(), 4, v4.begin());
  }
  // The mask on the second byte admits 16 to 31: 31 is 0x1F and masks to 16, while 32 is 0x20 and
  // stays 32.
  return v4[0] == 127 || v4[0] == 10 || (v4[0] == 172 && (v4[1] & 0xF0) == 16) ||
         (v4[0] == 192 && v4[1] == 168) || (v4[0] == 169 && v4[1] == 254);
}

namespace {

// Whether the source may be answered now; an answer is remembered, the oldest source giving way
// once 64 are remembered.
bool answer_due(LanAnswerMemory& memory, const platform::SocketAddress& source, LanInstant now) {
  // A source is address and port together, so two searching sockets on one computer are answered
  // independently.
  const auto known = std::find_if(memory.entries.begin(), memory.entries.end(),
                                  [&](const LanAnswerMemory::Entry& entry) { return entry.source == source; });
  if (known != memory.entries.end()) {
    // A refused query leaves the remembered time alone. The spacing runs from the last answer, so
    // asking often does not put off the next one.
    if (now - known->answered < kLanAnswerSpacing) return false;
    known->answered = now;
    return true;
  }
  if (memory.entries.size() < kLanAnswerMemory) {
    memory.entries.push_back(LanAnswerMemory::Entry{source, now});
    return true;
  }
  // Reached only with a full memory, so there is an entry to replace: the one answered longest
  // ago.
  const auto oldest = std::min_element(
      memory.entries.begin(), memory.entries.end(),
      [](const LanAnswerMemory::Entry& a, const LanAnswerMemory::Entry& b) { return a.answered < b.answered; });
  *oldest = LanAnswerMemory::Entry{source, now};
  return true;
}

}  // namespace

// Returns what send_datagrams reports for the answers gathered from one bounded read. `memory` has
// to live on between calls, since it holds the spacing for each source.
std::size_t answer_lan_queries(platform::UdpSocket& socket, const LanInstanceId& instance_id,
                               const LanPresenceFields& fields, LanAnswerMemory& memory, LanInstant now) {
  const std::vector<std::uint8_t> presence = write_lan_presence(kLanProtocolVersion, 0, instance_id, fields);
  // The presence is written once; each answer is a copy of it carrying its query's nonce in bytes 8
  // to 15, the frame's answers side by side in one buffer.
  std::vector<std::uint8_t> answers(presence.size() * kLanAnswerLimit);
  // Its entries point into `answers`, which must therefore keep its size and place until the send
  // is done.
  std::array<platform::OutgoingDatagram, kLanAnswerLimit> outgoing{};
  std::size_t count = 0;
  receive_bounded(socket, kLanAnswerLimit, [&](base::Bytes datagram, const platform::SocketAddress& from) {
    const std::optional<std::uint64_t> nonce = read_lan_query(datagram);
    // answer_due comes last because it records the source as answered. Placed earlier, it would
    // use up memory and spacing on datagrams that get no answer.
    if (count == kLanAnswerLimit || !nonce || !local_network_source(from.ip) ||
        !answer_due(memory, from, now))
      return;
    // With a 45-byte presence the first answer starts at 0, the second at 45 and the third at 90.
    std::uint8_t* answer = answers.data() + count * presence.size();
    std::copy(presence.begin(), presence.end(), answer);
    for (std::size_t i = 0; i < 8; ++i) answer[8 + i] = static_cast<std::uint8_t>(*nonce >> (8 * i));
    outgoing[count++] = platform::OutgoingDatagram{from, base::Bytes(answer, presence.size())};
  });
  // The answers go out together, after the reads.
  return platform::send_datagrams(socket, std::span(outgoing).first(count));
}

// A taken port gets a sentence of its own, since the user can act on it; other failures show the
// address and the system's text.
std::string lan_bind_failure_text(const platform::SocketAddress& bind, const platform::SocketError& error) {
  if (error.address_in_use())
    return "another Pelmora on this computer already answers on port " + std::to_string(bind.port);
  return failure_text(bind, error.text);
}

std::expected<PlayerBeacons, std::string> open_player_beacons(const platform::SocketAddress& bind) {
  auto socket = open_socket(bind, PortUse::Shared);
  if (!socket) return std::unexpected(std::move(socket.error()));
  PlayerBeacons beacons;
  beacons.socket = std::move(*socket);
  // Drawn anew each time beacons are opened. poll_player_beacons compares against it to skip this
  // program's own beacons.
  beacons.own_id = random_instance_id();
  return beacons;
}

// Unlike a presence name, an unsuitable name is refused here, not repaired. Layout: magic 0 to 3,
// version 4, player id 5 to 20, the name's length 21, the name from 22.
std::optional<std::vector<std::uint8_t>> write_player_beacon(const LanInstanceId& player_id,
                                                             std::string_view name) {
  const std::string_view trimmed = base::trim_unicode_white_space(name);
  // White space at the ends does not count towards the 48 bytes. UTF-8 is checked before the loop
  // below decodes the text.
  if (trimmed.empty() || trimmed.size() > kLanNameLimit || !base::is_utf8(trimmed)) return std::nullopt;
  std::size_t pos = 0;
  while (pos < trimmed.size()) {
    if (base::is_control_character(base::next_utf8(trimmed, pos))) return std::nullopt;
  }
  std::vector<std::uint8_t> out(kBeaconMagic.begin(), kBeaconMagic.end());
  out.push_back(kFormatVersion);
  out.insert(out.end(), player_id.begin(), player_id.end());
  out.push_back(static_cast<std::uint8_t>(trimmed.size()));
  out.insert(out.end(), trimmed.begin(), trimmed.end());
  return out;
}

std::optional<PlayerBeacon> read_player_beacon(base::Bytes datagram) {
  // The size test stands first because byte 21 exists only in a datagram that has the whole fixed
  // part.
  if (datagram.size() < kPlayerBeaconFixedBytes || !has_magic(datagram, kBeaconMagic) ||
      datagram[4] != kFormatVersion || datagram[21] != datagram.size() - kPlayerBeaconFixedBytes)
    return std::nullopt;
  const base::Bytes name = datagram.subspan(kPlayerBeaconFixedBytes);
  if (!base::is_utf8(name)) return std::nullopt;
  PlayerBeacon beacon;
  std::copy_n(datagram.begin() + 5, 16, beacon.player_id.begin());
  // Runs the writer for its verdict alone and drops the bytes, so the reader refuses what the
  // writer would refuse, such as a name with a control character in its middle.
  if (!write_player_beacon(beacon.player_id, base::bytes_text(name))) return std::nullopt;
  beacon.name = std::string(base::bytes_text(name));
  return beacon;
}

std::optional<std::string> send_player_beacon(PlayerBeacons& beacons, std::string_view player_name,
                                              std::span<const platform::SocketAddress> targets,
                                              LanInstant now) {
  // Set before the name is checked, so a refused name also moves the time. No value then means
  // that no send failed, not that a beacon went out.
  beacons.last_beacon = now;
  const auto beacon = write_player_beacon(beacons.own_id, player_name);
  if (!beacon) return std::nullopt;
  return send_to_all(beacons.socket, targets, as_bytes(*beacon));
}

std::vector<BeaconEvent> poll_player_beacons(PlayerBeacons& beacons, LanInstant now) {
  std::vector<BeaconEvent> events;
  receive_bounded(beacons.socket, kLanPollLimit, [&](base::Bytes datagram, const platform::SocketAddress&) {
    std::optional<PlayerBeacon> beacon = read_player_beacon(datagram);
    // A beacon sent to a broadcast address or to the own port can come back; without this test the
    // player would join their own list.
    if (!beacon || same_id(beacon->player_id, beacons.own_id)) return;
    const auto row = std::find_if(beacons.players.begin(), beacons.players.end(), [&](const BeaconPlayer& p) {
      return same_id(p.player_id, beacon->player_id);
    });
    if (row != beacons.players.end()) {
      // A new name replaces the old one without an event, and the later Left event carries the new
      // name.
      row->name = std::move(beacon->name);
      row->last_heard = now;
    } else if (beacons.players.size() < kLanTableLimit) {
      // The event copies the name before the next line moves it into the row; in the other order
      // the event would get a moved-from string. A player who finds the table full gets no row and
      // no Joined event, and so no Left event later.
      events.push_back(BeaconEvent{BeaconEvent::Kind::Joined, beacon->name});
      beacons.players.push_back(BeaconPlayer{beacon->player_id, std::move(beacon->name), now});
    }
  });
  // remove_if, which erase_if uses, calls the test exactly once for each row, so each forgotten
  // player gives one Left event. These follow the Joined events of the same poll.
  std::erase_if(beacons.players, [&](const BeaconPlayer& p) {
    if (now - p.last_heard < kLanForgetAfter) return false;
    events.push_back(BeaconEvent{BeaconEvent::Kind::Left, p.name});
    return true;
  });
  return events;
}

}  // namespace zk::network_lan
