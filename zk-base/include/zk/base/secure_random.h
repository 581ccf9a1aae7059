// Bytes from the system's cryptographic random source, for values another machine must not be able
// to guess (a participant slot's token), and the comparison of such values in a time that does not
// depend on where they first differ.
#pragma once

#include <expected>

#include "zk/base/bytes.h"
#include "zk/base/text_error.h"

namespace zk::base {

// Fills `out` with cryptographic random bytes. A source that cannot deliver is a failure with its
// sentence; the bytes are then left zeroed, never filled with a repeated or guessable value.
[[nodiscard]] std::expected<void, TextError> secure_random_bytes(MutableBytes out);

// Whether `a` and `b` hold the same bytes. Equal lengths are compared in a time that depends only
// on the length; different lengths are unequal at once (the length is not secret).
[[nodiscard]] bool constant_time_equal(Bytes a, Bytes b) noexcept;

}  // namespace zk::base
