// Team records and libraries for the Teams page's tests, written by the test kit's team writer, and
// the page's fields beside the team pages' record they edit.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "zk/base/bytes.h"
#include "zk/menu_teams/teams_editor.h"
#include "zk/team_editor_storage/team_editor_state.h"
#include "zk/team_library/team_library_document.h"
#include "zk/testkit/team_writer.h"

namespace zk::menu_teams::test {

inline team_library::TeamRecord team_record(const std::string& name, std::uint32_t control = 0,
                                            const std::string& bank = "") {
  testkit::TeamRecordContent content;
  content.name = name;
  content.speech_bank = bank;
  for (std::size_t i = 0; i < 8; ++i) content.tumbets[i] = "T" + std::to_string(i + 1);
  content.control_word = control;
  const std::vector<std::uint8_t> bytes = testkit::write_team_record(content);
  team_library::TeamRecord record{};
  std::copy_n(bytes.begin(), record.size(), record.begin());
  return record;
}

// Statistics words of a record: Played, Won, Lost, Kills, Killed, Difference, Points.
inline team_library::TeamRecord with_statistics(team_library::TeamRecord record, std::int32_t played,
                                                std::int32_t won, std::int32_t lost, std::int32_t kills = 0,
                                                std::int32_t killed = 0, std::int32_t difference = 0,
                                                std::int32_t points = 0) {
  const auto put = [&](std::size_t offset, std::int32_t v) {
    base::put_u32_le(record, offset, static_cast<std::uint32_t>(v));
  };
  put(404, played);
  put(364, won);
  put(360, lost);
  put(376, kills);
  put(380, killed);
  put(400, difference);
  put(408, points);
  return record;
}

// A document over the teams as a loaded library: the next id is one above the largest.
inline team_library::TeamLibraryDocument library_of(std::vector<team_library::LibraryTeam> teams) {
  team_library::TeamLibrary library;
  for (const team_library::LibraryTeam& team : teams)
    library.next_team_id = std::max(library.next_team_id, team.id + 1);
  library.teams = std::move(teams);
  return team_library::open_team_library_document(std::move(library));
}

// The Teams page's own fields beside the team pages' record that its functions take, as the desktop
// keeps them.
struct TeamsRecords {
  TeamsEditorState editor;
  team_editor_storage::TeamEditorState pages;
};

}  // namespace zk::menu_teams::test
