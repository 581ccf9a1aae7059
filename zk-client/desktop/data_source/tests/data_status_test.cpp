// The record's status lines change only through `show_data_status`: each line lands in the
// accessor it names, leaves the others as they were, and an empty sentence clears it.
#include "zk/data_source/data_status.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "zk/data_source/data_source_state.h"

namespace zk::data_source {
namespace {

using StatusReader = const std::string& (DataSourceState::*)() const;

// Ties a line to the accessor that must show it. `reader` is a pointer to a const member function,
// so a test calls it as `(state.*c.reader)()`, and `name` serves the test sentence and the failure
// text.
struct StatusLineCase {
  DataStatusLine line;
  StatusReader reader;
  const char* name;
};

// The first test takes both its subject and its bystanders from this table. A line left out is
// neither written nor checked for being overwritten by another, so a new status line needs a row
// here.
constexpr std::array kStatusLineCases{
    StatusLineCase{DataStatusLine::General, &DataSourceState::status_line, "General"},
    StatusLineCase{DataStatusLine::Audio, &DataSourceState::audio_status, "Audio"},
    StatusLineCase{DataStatusLine::Language, &DataSourceState::language_status, "Language"},
    StatusLineCase{DataStatusLine::About, &DataSourceState::about_status, "About"},
    StatusLineCase{DataStatusLine::MenuArt, &DataSourceState::menu_art_status, "MenuArt"},
    StatusLineCase{DataStatusLine::Mission, &DataSourceState::mission_status, "Mission"},
    StatusLineCase{DataStatusLine::TeamPool, &DataSourceState::team_pool_caption, "TeamPool"},
    StatusLineCase{DataStatusLine::OptionScheme, &DataSourceState::option_scheme_caption, "OptionScheme"},
};

TEST(DataStatusLines, EachLineLandsInTheAccessorItNamesAndAnEmptySentenceClearsIt) {
  for (const StatusLineCase& c : kStatusLineCases) {
    // A fresh state for each case, so text left by the previous case cannot pass for this one's.
    DataSourceState state;
    // The other lines get a visible marker first. Had they stayed empty, a write that wrongly
    // cleared them would go unnoticed.
    for (const StatusLineCase& other : kStatusLineCases)
      if (other.line != c.line) show_data_status(state, other.line, "untouched");
    show_data_status(state, c.line, std::string("Said on ") + c.name);
    EXPECT_EQ((state.*c.reader)(), std::string("Said on ") + c.name) << c.name;
    // Runs before the line is cleared below, so it covers the write of a sentence and not the
    // clearing.
    for (const StatusLineCase& other : kStatusLineCases)
      if (other.line != c.line)
        EXPECT_EQ((state.*other.reader)(), "untouched") << c.name << " wrote " << other.name;
    show_data_status(state, c.line, std::string());
    EXPECT_TRUE((state.*c.reader)().empty()) << c.name;
  }
}

TEST(DataStatusLines, TheGeneralLineStartsWithTheFolderPromptAndTakingALineEmptiesIt) {
  DataSourceState state;
  EXPECT_EQ(state.status_line(), kInitialDataStatus);
  show_data_status(state, DataStatusLine::Mission, "Mission progress saved.");
  // The take both returns the sentence and empties the line, so a second take would not find it
  // again.
  EXPECT_EQ(take_data_status(state, DataStatusLine::Mission), "Mission progress saved.");
  EXPECT_TRUE(state.mission_status().empty());
}

}  // namespace
}  // namespace zk::data_source
