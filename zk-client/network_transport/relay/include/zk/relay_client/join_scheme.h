// The two schemes a join address begins with: "enet://" for a direct connection and "noray://" for
// a host registered at a relay server. The join address grammar and the pages that check what a
// player typed before joining cut the scheme here, so that both know the same two forms.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace zk::relay_client {

inline constexpr std::string_view kDirectJoinScheme = "enet://";
inline constexpr std::string_view kRelayJoinScheme = "noray://";

// A join address cut after its scheme: which of the two it is and the text that follows it.
struct JoinScheme {
  enum class Kind : std::uint8_t { Direct, Relay };
  Kind kind = Kind::Direct;
  std::string_view rest;
  friend bool operator==(const JoinScheme&, const JoinScheme&) = default;
};

// The scheme of a text that begins with "enet://" or "noray://" (exactly, in lower case); none for
// any other text. The rest borrows the text.
[[nodiscard]] std::optional<JoinScheme> join_address_scheme(std::string_view text) noexcept;

}  // namespace zk::relay_client
