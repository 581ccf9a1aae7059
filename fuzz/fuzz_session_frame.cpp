// Session frames from arbitrary bytes: the decoder either refuses an input or returns a message that
// the encoder writes back to the same bytes (a commit with its applied list empty; a commit without
// announced entries with its lead byte, which belongs to no entry, written as 0).
#include <cstdint>
#include <variant>
#include <vector>

#include "fuzz_seeds.h"
#include "zk/net/session_frame.h"

using namespace zk::net;

namespace {
// Where a commit frame keeps its lead byte.
constexpr std::size_t kCommitLeadOffset = 39;
}  // namespace

// Decodes the input, encodes the message again and compares the result with a copy of the input in
// which the one byte allowed to differ has been set to 0. The chat test runs before the refusal
// check, so it sees refused inputs too; its result is not used.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const zk::base::Bytes input(data, size);
  const auto decoded = decode_session_frame(input);
  (void)is_chat_frame(input);
  if (!decoded) return 0;
  // An accepted frame is at most 16 KiB long.
  require(size <= 16'384);
  std::vector<std::uint8_t> canonical(data, data + size);
  if (const auto* commit = std::get_if<Commit>(&*decoded)) {
    require(commit->applied.empty());
    // With announced entries the lead byte is left alone and must come back unchanged. The size
    // test keeps the write inside the copy.
    if (commit->announced.empty() && canonical.size() > kCommitLeadOffset) canonical[kCommitLeadOffset] = 0;
  }
  const auto encoded = encode_session_frame(*decoded);
  require(encoded.has_value());
  // The sizes are compared first because this form of std::equal takes no end for canonical and
  // would read past it if encoded were longer.
  require(encoded->size() == size && std::equal(encoded->begin(), encoded->end(), canonical.begin()));
  return 0;
}

std::vector<std::vector<std::uint8_t>> zk_fuzz_seeds() {
  const SessionIdentity identity = {7, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
  const SessionRef session{identity, 3};
  DigestRecord digest;
  digest.bytes.fill(0x5C);

  SessionConfig config;
  config.session = session;
  config.host = kHostPeer;
  config.rules.ai_policy_revision = 2;
  config.rules.snapshot_version = 1;
  config.participants = {PeerId{1}, PeerId{3}};
  config.controllers = {TeamController{TeamController::Kind::Player, PeerId{3}, 0},
                        TeamController{TeamController::Kind::Computer, PeerId{}, 40}};
  config.assets = {AssetIdentity{4, 100, digest}};

  // Builds an entry that applies lead ticks after it was issued and names the tick after that as
  // next. entry(5, 3, 3, 2) is issued at 5, applies at 8, has 9 as its next tick, comes from peer
  // 3 and holds two actions of 1 and 3 bytes. With no actions the actor stays unset.
  const auto entry = [&](std::uint64_t issued, std::uint64_t lead, std::uint32_t author,
                         std::size_t actions) {
    Entry e;
    e.identity = identity;
    e.revision = session.revision;
    e.issued_tick = issued;
    e.apply_tick = issued + lead;
    e.next_tick = issued + lead + 1;
    e.author = PeerId{author};
    if (actions > 0) e.body.actor = ActorRef{1, 0, 99};
    for (std::size_t i = 0; i < actions; ++i)
      e.body.actions.push_back(ActionBytes::of(std::vector<std::uint8_t>(1 + i * 2, 0x31)));
    return e;
  };
  Commit commit{session, 20, {}, {}};
  // Authors 1 to 3 announce entries for tick 22 with one, two and three actions. The applied list
  // stays empty, as the target requires of a decoded commit.
  for (std::uint32_t author = 1; author <= 3; ++author)
    commit.announced.push_back(entry(20, 2, author, author));

  const std::vector<SessionMessage> messages = {
      config,
      Ready{session, digest, PeerId{3}},
      Start{session, digest},
      entry(5, 3, 3, 2),
      entry(5, 0, 3, 0),
      commit,
      Commit{session, 21, {}, {}},
      Control{session, 1, 30, Control::SetPaused{true}},
      Control{session, 2, 31, Control::PeerLeftAt{PeerId{3}, 29}},
      Control{session, 3, 32, Control::End{3}},
      DigestReport{session, PeerId{3}, 10, {digest, digest}},
      RecoveryPart{session, 40, 0, 1, 12, digest, std::vector<std::uint8_t>(12, 0x7A)},
      StateDigest{session, PeerId{3}, 41, digest},
      ChatRequest{ChatKind::Whisper, PeerId{3}, {}, "psst"},
      ChatRequest{ChatKind::Say, PeerId{}, {PeerId{2}, PeerId{4}}, "not you"},
      ChatRequest{ChatKind::Say, PeerId{}, {}, "h\xC3\xA9llo"},
      ChatDelivery{ChatKind::Say, PeerId{1}, PeerId{}, "hello"},
      ChatDelivery{ChatKind::WhisperNotice, PeerId{}, PeerId{}, ""},
      Progress{session, PeerId{3}, 500},
      Pacing{session, 127},
  };
  std::vector<std::vector<std::uint8_t>> seeds;
  for (const SessionMessage& message : messages) {
    // A message the encoder refuses is left out of the seeds without a report.
    auto bytes = encode_session_frame(message);
    if (bytes) seeds.push_back(std::move(*bytes));
  }
  return seeds;
}
