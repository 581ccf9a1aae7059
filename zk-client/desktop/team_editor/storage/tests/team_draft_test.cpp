// The decoded working team and the dirty rule of an open draft, which both team editors use: an
// unchanged draft is clean, any changed field is pending, and a draft without its team (no
// selection, a deleted team) has nothing left to change.
#include "zk/team_editor_storage/team_draft.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "zk/team_library/team_fields.h"
#include "zk/team_library/team_library.h"
#include "zk/team_library/team_library_document.h"
#include "zk/testkit/team_writer.h"

namespace zk::team_editor_storage {
namespace {

using team_library::LibraryTeamId;
using team_library::TeamFields;

team_library::TeamLibrary library_with_teams(std::size_t count) {
  const std::vector<std::uint8_t> pool = testkit::write_numbered_team_pool(count);
  team_library::TeamLibrary library;
  EXPECT_TRUE(team_library::append_team_records(library, pool).has_value());
  return library;
}

TEST(TeamDraft, LibraryTeamFieldsDecodeTheChosenRecordOrNothing) {
  const team_library::TeamLibrary library = library_with_teams(2);
  const LibraryTeamId second = library.teams[1].id;
  const std::optional<TeamFields> fields = library_team_fields(library, second);
  ASSERT_TRUE(fields.has_value());
  EXPECT_EQ(*fields, team_library::decode_team_fields(library.teams[1].record));
  EXPECT_EQ(fields->name, "Team 2");
  EXPECT_FALSE(library_team_fields(library, std::nullopt).has_value());
  EXPECT_FALSE(library_team_fields(library, second + 100).has_value());
}

TEST(TeamDraft, EveryChangedFieldIsPendingAndAnUntouchedDraftIsNot) {
  const team_library::TeamLibrary library = library_with_teams(1);
  const LibraryTeamId id = library.teams.front().id;
  const TeamFields stored = team_library::decode_team_fields(library.teams.front().record);
  struct Case {
    const char* what;
    std::function<void(TeamFields&)> edit;
    bool pending;
  };
  const std::vector<Case> cases = {
      {"untouched", [](TeamFields&) {}, false},
      {"name", [](TeamFields& f) { f.name += "x"; }, true},
      {"speech bank", [](TeamFields& f) { f.speech_bank = "Other"; }, true},
      {"last tumbet name", [](TeamFields& f) { f.member_names.back() += "x"; }, true},
      {"controller", [](TeamFields& f) { f.controller = f.controller == 0 ? 50 : 0; }, true},
  };
  for (const Case& c : cases) {
    TeamFields draft = stored;
    c.edit(draft);
    EXPECT_EQ(team_draft_differs(library, id, draft), c.pending) << c.what;
  }
}

TEST(TeamDraft, ADraftWithoutItsTeamHasNothingPending) {
  const team_library::TeamLibrary library = library_with_teams(1);
  TeamFields changed = team_library::decode_team_fields(library.teams.front().record);
  changed.name = "Changed";
  EXPECT_FALSE(team_draft_differs(library, std::nullopt, changed));
  EXPECT_FALSE(team_draft_differs(library, library.teams.front().id + 7, changed));
  EXPECT_FALSE(team_draft_differs(library, library.teams.front().id, std::nullopt));
}

}  // namespace
}  // namespace zk::team_editor_storage
