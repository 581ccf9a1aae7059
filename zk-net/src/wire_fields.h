// The small reading steps the session frame and lobby message decoders share: every failure is a
// `SessionError`, a missing byte `Truncated` and a broken rule `Bounds`.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>

#include "zk/base/bytes.h"
#include "zk/base/try.h"
#include "zk/net/session_error.h"

namespace zk::net::wire {

inline std::unexpected<SessionError> fail(SessionError::Kind kind) {
  return std::unexpected(SessionError::of(kind));
}

inline SessionError truncated(const base::Truncated&) {
  return SessionError::of(SessionError::Kind::Truncated);
}

inline std::expected<std::uint8_t, SessionError> read_u8(base::ByteReader& in) {
  return ZK_TRY_WITH(in.read_u8(), truncated);
}

inline std::expected<base::Bytes, SessionError> take(base::ByteReader& in, std::size_t count) {
  return ZK_TRY_WITH(in.take(count), truncated);
}

inline std::expected<bool, SessionError> read_bool(base::ByteReader& in) {
  const std::uint8_t value = ZK_TRY(read_u8(in));
  if (value > 1) return fail(SessionError::Kind::Bounds);
  return value == 1;
}

// A count byte, refused above its list's maximum before anything of the list is read.
inline std::expected<std::size_t, SessionError> read_count(base::ByteReader& in, std::size_t maximum) {
  const std::uint8_t count = ZK_TRY(read_u8(in));
  if (count > maximum) return fail(SessionError::Kind::Bounds);
  return count;
}

}  // namespace zk::net::wire
