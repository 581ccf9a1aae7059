// The one operation that writes the status lines of the data source record: each line says what
// the last request of its kind did, and an empty sentence clears it.
#pragma once

#include <cstdint>
#include <string>

namespace zk::data_source {

struct DataSourceState;

// The status lines, each named after the accessor of DataSourceState that reads it: General is
// `status_line()`, the general line of the pages that the folder panel shows; Audio, Language,
// About, MenuArt and Mission are the lines of the settings, language, About, artwork and missions
// pages; TeamPool and OptionScheme are the setup's captions of the imported team pool and option
// scheme.
enum class DataStatusLine : std::uint8_t {
  General,
  Audio,
  Language,
  About,
  MenuArt,
  Mission,
  TeamPool,
  OptionScheme
};

// Puts `sentence` on `line`, replacing what it said.
void show_data_status(DataSourceState& state, DataStatusLine line, std::string sentence);

// What `line` says, leaving it empty.
[[nodiscard]] std::string take_data_status(DataSourceState& state, DataStatusLine line);

}  // namespace zk::data_source
