// Word access of an option image by its four-byte slot: a read that gives only what the image
// holds (a short image has no word 31) and a write that goes only where it holds the word. The
// caller's own checks of the image (signature, length, ranges) come from option_scheme.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "zk/base/bytes.h"

namespace zk::formats {

// Word `i` when the image holds its four bytes: none for word 31 of a 131-byte image.
[[nodiscard]] std::optional<std::int32_t> option_word_held(base::Bytes image, std::size_t i) noexcept;
// Writes word `i` into an image that holds it; false, nothing written, when it does not.
bool put_option_word(std::span<std::uint8_t> image, std::size_t i, std::int32_t value) noexcept;

}  // namespace zk::formats
