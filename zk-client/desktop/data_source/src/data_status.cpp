// The operation over the record's status lines.
#include "zk/data_source/data_status.h"

#include <utility>

#include "data_source_access.h"

namespace zk::data_source {
namespace {

[[nodiscard]] std::string& line_field(DataStatusLines& lines, DataStatusLine line) {
  switch (line) {
    case DataStatusLine::General:
      return lines.status_line;
    case DataStatusLine::Audio:
      return lines.audio_status;
    case DataStatusLine::Language:
      return lines.language_status;
    case DataStatusLine::About:
      return lines.about_status;
    case DataStatusLine::MenuArt:
      return lines.menu_art_status;
    case DataStatusLine::Mission:
      return lines.mission_status;
    case DataStatusLine::TeamPool:
      return lines.team_pool_caption;
    case DataStatusLine::OptionScheme:
      return lines.option_scheme_caption;
  }
  return lines.status_line;
}

}  // namespace

// The sentence is copied into the line's own buffer rather than moved over it, as an assignment
// of a sentence the line can hold does: a view of the line that a page took for the frame then
// reads the new sentence.
void show_data_status(DataSourceState& state, DataStatusLine line, std::string sentence) {
  line_field(status_lines(state), line).assign(sentence);
}

std::string take_data_status(DataSourceState& state, DataStatusLine line) {
  return std::exchange(line_field(status_lines(state), line), std::string());
}

}  // namespace zk::data_source
