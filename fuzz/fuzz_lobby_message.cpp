// Lobby messages from arbitrary bytes: the decoder either refuses an input or returns a message that
// the encoder writes back to exactly the same bytes.
#include <cstdint>
#include <vector>

#include "fuzz_seeds.h"
#include "zk/net/lobby_message.h"

using namespace zk::net;

// Holds the decoder and encoder to one byte form per message: an accepted input with a spare byte
// or a second spelling of the same value would come back different and fail. The quick
// is_lobby_message test also runs on refused inputs, but its answer is not checked.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const zk::base::Bytes input(data, size);
  const auto decoded = decode_lobby_message(input);
  (void)is_lobby_message(input);
  if (!decoded) return 0;
  require(size <= 16'384);
  const auto encoded = encode_lobby_message(*decoded);
  require(encoded.has_value());
  // The size is compared first because std::equal reads as many bytes of data as the encoding has,
  // and a longer encoding would run past the input.
  require(encoded->size() == size && std::equal(encoded->begin(), encoded->end(), data));
  return 0;
}

std::vector<std::vector<std::uint8_t>> zk_fuzz_seeds() {
  DigestRecord digest;
  digest.bytes.fill(0x61);
  LobbyView view;
  view.revision = 4;
  view.members = {LobbyMember{"Host", PeerId{1}, true, 3}, LobbyMember{"Guest", PeerId{2}, false, 0}};
  view.slots = {TeamSlot{kFreeSlot, {}}, TeamSlot{kSetupSlot, {}}, TeamSlot{kMemberSlot, PeerId{2}}};
  view.setup_digest = digest;
  view.setup_size = 5000;
  view.teams_per_player = 2;
  view.victories_required = 3;
  // One entry serves both the single-entry message and the list, where it appears twice.
  const MemberEntry entry{PeerId{2}, "Upstairs", "noray://relay.example/abc?relay", 1, 4, true, true};
  const std::vector<LobbyMessage> messages = {
      JoinRequest{kRulesRevision, "Guest", 12, digest},
      JoinRequest{kRulesRevision, "", 0, std::nullopt},
      JoinRefused{JoinRefusal::DoorClosed},
      View{view},
      SetupPart{digest, 1, 3, std::vector<std::uint8_t>(40, 0x2E)},
      PickSlot{2},
      ReleaseSlot{5},
      SetReady{4, digest, true},
      MemberText{PeerId{2}, "ready when you are"},
      Accepted{SessionIdentity{1, 2, 3}, 4},
      Leave{},
      Challenge{{9, 9, 9}, true},
      OfferedTeams{{std::vector<std::uint8_t>(kTeamRecordBytes, 0x41)}},
      OwnEntry{entry},
      OwnEntry{},
      MemberEntries{{entry, entry}},
      MemberIdList{{PeerId{2}, PeerId{3}}},
  };
  std::vector<std::vector<std::uint8_t>> seeds;
  for (const LobbyMessage& message : messages) {
    auto bytes = encode_lobby_message(message);
    // A message that the encoder refuses is left out, so it adds no seed and raises no failure.
    if (bytes) seeds.push_back(std::move(*bytes));
  }
  return seeds;
}
