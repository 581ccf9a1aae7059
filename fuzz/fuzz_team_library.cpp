// The team library file on arbitrary bytes: the decoder refuses with one of its sentences, or gives a
// library whose identities follow the rules and that the encoder writes back (byte for byte when the
// input was already in the current layout). The committed corpus holds a file in the layout earlier
// builds wrote.
#include <algorithm>
#include <string>
#include <vector>

#include "fuzz_seeds.h"
#include "zk/base/bytes.h"
#include "zk/base/sha256.h"
#include "zk/team_library/team_library.h"
#include "zk/testkit/team_writer.h"

namespace {

bool known_sentence(const std::string& text) {
  using namespace zk::team_library;
  for (const std::string_view sentence :
       {kInvalidTeamLibrary, kUnsupportedTeamLibraryVersion, kTruncatedTeamLibrary,
        kTeamLibraryChecksumFailed, kInvalidNextTeamIdentity, kInvalidCompetitionSequence,
        kInvalidTeamIdentity})
    if (text == sentence) return true;
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zk::team_library;
  const zk::base::Bytes bytes(data, size);
  const auto library = decode_team_library(bytes);
  if (!library) {
    require(known_sentence(library.error()));
    return 0;
  }
  require(library->teams.size() <= kMaxLibraryTeams);
  require(library->next_team_id != 0 && library->next_competition_id != 0);
  for (std::size_t i = 0; i < library->teams.size(); ++i) {
    const LibraryTeamId id = library->teams[i].id;
    require(id != 0 && id < library->next_team_id);
    for (std::size_t j = 0; j < i; ++j) require(library->teams[j].id != id);
  }
  const std::vector<std::uint8_t> written = encode_team_library(*library);
  require(written.size() <= kTeamLibraryFileBytes);
  if (zk::base::read_u32_le(bytes, 8) == kTeamLibraryVersion) require(std::ranges::equal(written, bytes));
  const auto again = decode_team_library(written);
  require(again.has_value() && *again == *library);
  return 0;
}

std::vector<std::vector<std::uint8_t>> zk_fuzz_seeds() {
  using namespace zk::team_library;
  std::vector<std::vector<std::uint8_t>> seeds;
  seeds.push_back(encode_team_library(TeamLibrary{}));

  // An empty library in the first layout: the 24-byte head and its checksum.
  zk::base::ByteWriter first;
  first.text(std::string_view("ZKTEAMS\0", 8)).u32_le(1).u32_le(0).u32_le(1).u32_le(0);
  const zk::base::Digest checksum = zk::base::sha256(first.bytes());
  first.raw(checksum);
  seeds.push_back(std::move(first).take());

  TeamLibrary full;
  const std::vector<std::uint8_t> pool = zk::testkit::write_numbered_team_pool(kMaxLibraryTeams);
  for (std::size_t i = 0; i < kMaxLibraryTeams; ++i) {
    LibraryTeam team{.id = 2 * i + 1};
    std::copy_n(pool.begin() + static_cast<std::ptrdiff_t>(i * zk::formats::kTeamRecordBytes),
                team.record.size(), team.record.begin());
    full.teams.push_back(team);
  }
  full.next_team_id = 2 * kMaxLibraryTeams + 1;
  full.next_competition_id = 7;
  full.credit_digest.fill(0x5A);
  seeds.push_back(encode_team_library(full));
  full.teams.resize(3);
  seeds.push_back(encode_team_library(full));
  return seeds;
}
