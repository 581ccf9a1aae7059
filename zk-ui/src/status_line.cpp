// The status line handed to a page: its owner's text and operation.
#include "zk/ui/status_line.h"

#include <utility>

namespace zk::ui {

StatusLine::StatusLine(const std::string& text, std::function<void(std::string)> show)
    : text_(&text), show_(std::move(show)) {}

StatusLine::StatusLine(std::string& line)
    : text_(&line), show_([&line](std::string sentence) { line.assign(sentence); }) {}

void StatusLine::show(std::string sentence) const {
  show_(std::move(sentence));
}

}  // namespace zk::ui
