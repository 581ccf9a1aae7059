// An option word typed into a numeric entry, digit by digit. A number outside the word's range that
// more digits can still bring into it ("1" on the way to "15" when the word takes 15 through 90) is
// held while the entry keeps the keyboard focus: neither stored nor refused, so that no range
// sentence appears while a valid number is being typed. Once the focus leaves with a number still
// held, that number is the edit, and its refusal says why. Anything else typed is the edit at once.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "zk/scheme_editor/scheme_document.h"

namespace zk::ui {
class StatusLine;
class UiContext;
struct Response;
}  // namespace zk::ui

namespace zk::scheme_editor {

// Whether `value`, outside the range of option word `word`, is the start of a number within it: one
// or more further decimal digits reach the range.
[[nodiscard]] bool option_value_on_the_way(std::uint64_t word, std::int32_t value);

// The refusal of a number outside option word `word`'s range ("Option word 1: allowed input 15
// through 90; previous draft retained.").
[[nodiscard]] std::string option_word_range_sentence(std::uint64_t word);

// A page's status line once an edit of `word` was stored: the refusal of an earlier number of the
// same word no longer holds and goes; any other sentence stays.
void clear_option_range_refusal(const ui::StatusLine& status, std::uint64_t word);

// The edit that the word's entry (`entry`, over the stored value `stored`, having given `typed`
// this frame) asks for in this frame, if any; a held number is kept in the context's widget memory
// under the entry's id.
[[nodiscard]] std::optional<OptionWordEdit> option_entry_edit(const ui::UiContext& context,
                                                              const ui::Response& entry, std::uint64_t word,
                                                              std::int32_t stored, std::int32_t typed);

}  // namespace zk::scheme_editor
