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
// Adds one line to the strip's layout. The line's id depends only on the strip and the caption, so
// a line keeps its accessibility node from pass to pass while its message changes.
void results_status_line(ui::Ui& strip, std::string_view caption, std::string_view message);

}  // namespace zk::match_results
