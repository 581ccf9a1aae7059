// The failures of the terrain library whose report is a sentence: one way to refuse with a fixed
// text, and the two conversions with which the sentence of a lower layer becomes the terrain's own
// error (a text that already is one, a typed error shown through its message, and a generation
// code shown through its user text).
#pragma once

#include <expected>
#include <string_view>
#include <utility>

#include "zk/base/text_error.h"
#include "zk/terrain/terrain_math.h"

namespace zk::terrain {

[[nodiscard]] inline std::unexpected<base::TextError> fail(std::string_view text) {
  return std::unexpected(base::TextError(text));
}

// For ZK_TRY_WITH over a lower layer whose error is already the sentence (a TextError or a string).
inline constexpr auto kept_text = [](auto&& text) {
  return base::TextError(std::forward<decltype(text)>(text));
};

// For ZK_TRY_WITH over a lower layer whose typed error is shown through its message().
inline constexpr auto message_text = [](const auto& error) { return base::TextError(error.message()); };

// For ZK_TRY_WITH over a generation step.
inline constexpr auto generation_text = [](TerrainGenError code) {
  return base::TextError(terrain_gen_error_text(code));
};

}  // namespace zk::terrain
