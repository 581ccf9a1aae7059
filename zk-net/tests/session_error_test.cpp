// The sentence of every session error, the debug forms behind it and the participant's debug form.
#include <gtest/gtest.h>

#include <string>

#include "zk/net/digest_record.h"
#include "zk/net/session_error.h"

namespace zk::net {
namespace {

using Kind = SessionError::Kind;

constexpr std::string_view kGeneric = "invalid or unavailable session operation";
constexpr std::string_view kVersion = "protocol, rules, AI policy or snapshot version mismatch";

struct Row {
  std::uint32_t code;
  Kind kind;
  std::string_view name;
  std::string_view sentence;
};

constexpr Row kRows[] = {
    {0, Kind::Version, "Version", kVersion},
    {1, Kind::Truncated, "Truncated", kGeneric},
    {2, Kind::TrailingData, "TrailingData", kGeneric},
    {3, Kind::Bounds, "Bounds", kGeneric},
    {4, Kind::InvalidConfig, "InvalidConfig", kGeneric},
    {5, Kind::RulesMismatch, "RulesMismatch", kVersion},
    {6, Kind::AssetsMismatch, "AssetsMismatch",
     "required local asset identity mismatch; original assets are never transferred"},
    {7, Kind::InitialStateMismatch, "InitialStateMismatch",
     "prepared match configuration, seed or initial state mismatch"},
    {8, Kind::SessionMismatch, "SessionMismatch", kGeneric},
    {9, Kind::RevisionMismatch, "RevisionMismatch", kGeneric},
    {10, Kind::UnauthenticatedPeer, "UnauthenticatedPeer", kGeneric},
    {11, Kind::HostOnly, "HostOnly", "only the authenticated hosting player controls this session"},
    {12, Kind::NotReady, "NotReady", "every peer must reconfirm the current frozen configuration"},
    {13, Kind::AlreadyStarted, "AlreadyStarted", kGeneric},
    {14, Kind::NotRunning, "NotRunning", kGeneric},
    {15, Kind::Paused, "Paused", kGeneric},
    {16, Kind::Ended, "Ended",
     "the session has ended; no host replacement or further advancement is allowed"},
    {17, Kind::Duplicate, "Duplicate", kGeneric},
    {18, Kind::OutOfWindow, "OutOfWindow", kGeneric},
    {19, Kind::OutOfTurn, "OutOfTurn", kGeneric},
    {20, Kind::Sequence, "Sequence", kGeneric},
    {22, Kind::Disconnected, "Disconnected",
     "a player is disconnected; explicit reconnection is required before resuming"},
    {23, Kind::Exhausted, "Exhausted", kGeneric},
    {24, Kind::Desynchronized, "Desynchronized",
     "this participant's state diverged from the host; recovery is required"},
};

TEST(SessionError, EveryVariantShowsItsSentenceThenItsName) {
  for (const Row& row : kRows) {
    const SessionError error = SessionError::of(row.kind);
    EXPECT_EQ(static_cast<std::uint32_t>(row.kind), row.code) << row.name;
    EXPECT_EQ(error.sentence(), row.sentence) << row.name;
    EXPECT_EQ(error.debug_string(), row.name);
    EXPECT_EQ(error.message(), std::string(row.sentence) + ": " + std::string(row.name));
  }
}

TEST(SessionError, NotReadyShowsAColonABlankAndItsName) {
  EXPECT_EQ(SessionError::of(Kind::NotReady).message(),
            "every peer must reconfirm the current frozen configuration: NotReady");
}

TEST(SessionError, WaitingForNamesItsParticipant) {
  const SessionError error = SessionError::waiting_for(PeerId{7});
  EXPECT_EQ(static_cast<std::uint32_t>(error.kind), 21u);
  EXPECT_EQ(error.debug_string(), "WaitingFor(PeerId(7))");
  EXPECT_EQ(error.message(), "invalid or unavailable session operation: WaitingFor(PeerId(7))");
  EXPECT_NE(error, SessionError::waiting_for(PeerId{3}));
}

TEST(SessionError, VersionAndRulesMismatchDifferOnlyInTheirName) {
  const std::string version = SessionError::of(Kind::Version).message();
  const std::string rules = SessionError::of(Kind::RulesMismatch).message();
  EXPECT_EQ(version, std::string(kVersion) + ": Version");
  EXPECT_EQ(rules, std::string(kVersion) + ": RulesMismatch");
}

TEST(PeerId, DebugForm) {
  EXPECT_EQ(PeerId{3}.debug_string(), "PeerId(3)");
  EXPECT_EQ(kHostPeer, PeerId{1});
}

TEST(DigestRecord, WrapsTheDigestUnchanged) {
  std::array<std::uint8_t, 32> digest{};
  for (std::size_t i = 0; i < digest.size(); ++i) digest[i] = static_cast<std::uint8_t>(i * 7);
  EXPECT_EQ(digest_record(digest).bytes, digest);
}

}  // namespace
}  // namespace zk::net
