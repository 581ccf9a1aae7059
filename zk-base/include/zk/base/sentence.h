// Sentences built from other texts: an error's display text is often a clause without a full stop,
// made to be embedded ("Selected terrain friction {}: ..."), and where such a text is shown as a
// sentence of its own, with more sentences after it, it needs its full stop.
#pragma once

#include <string>
#include <string_view>

namespace zk::base {

// Whether the text already ends a sentence: a full stop, question or exclamation mark or an
// ellipsis, possibly followed by closing quotes or brackets.
[[nodiscard]] bool ends_sentence(std::string_view text) noexcept;

// The text with a full stop after it unless it already ends a sentence; an empty text stays empty.
[[nodiscard]] std::string end_sentence(std::string_view text);

}  // namespace zk::base
