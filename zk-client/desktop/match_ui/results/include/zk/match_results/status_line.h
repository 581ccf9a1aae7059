// One status line under the results report: the message on screen, and an accessibility node that
// announces it politely as a whole, named by its caption ("Results status", "Next round was not
// started", "Next round unavailable").
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zk::ui {
class Ui;
}  // namespace zk::ui

namespace zk::match_results {

inline constexpr std::string_view kResultsControlOwnerKey = "ordinary-round67-results-control-owner";
// Status texts and failure sentences are shown and kept to this many characters.
inline constexpr std::size_t kMaxStatusChars = 512;

// The first `count` characters (Unicode scalar values) of a UTF-8 text; a byte that starts no
// well-formed character counts as one character so that the cut never splits a character.
[[nodiscard]] std::string first_characters(std::string_view text, std::size_t count);

// Adds one line to the strip's layout. The line's id depends only on the strip and the caption, so
// a line keeps its accessibility node from pass to pass while its message changes.
void results_status_line(ui::Ui& strip, std::string_view caption, std::string_view message);

}  // namespace zk::match_results
