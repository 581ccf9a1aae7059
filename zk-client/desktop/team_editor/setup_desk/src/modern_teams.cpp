// The Teams screen's records: the Play page's request to edit a team, and the team library's load
// and save answers taken into the editing state.
#include "zk/team_setup_desk/modern_teams.h"

#include <algorithm>
#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "zk/data_source/data_job_message.h"
#include "zk/formats/team_record.h"
#include "zk/team_editor_storage/team_editor_state.h"
#include "zk/team_editor_storage/team_library_file.h"

namespace zk::team_setup_desk {
namespace {

namespace play_link = menu_teams_play_link;

// The editing state after a library was read: an absent file or an empty library gets the starter
// teams.
void apply_loaded_library(menu_teams::TeamsEditorState& state, team_editor_storage::TeamEditorState& pages,
                          const std::expected<team_library::TeamLibraryDocument, std::string>& result) {
  // The marker is cleared before the result is looked at, so a failed load ends the pending job
  // just as a successful one does.
  pages.pending_storage = team_editor_storage::NoStorage{};
  // On failure only the status sentence changes: the library, the selection, the field draft and
  // `ready` stay as they were.
  if (!result) {
    pages.team_status = result.error();
    return;
  }
  pages.library_state = *result;
  pages.library_loaded = true;
  // The selection and the draft belong to the library just replaced, so neither may outlive it.
  pages.selected_team.reset();
  pages.field_draft.reset();
  menu_teams::seed_starter_teams(pages);
  state.ready = true;
}

}  // namespace

// Both records are built in locals and moved in at the end, so nothing of an earlier request
// remains in `teams.link` or `teams.play`.
void request_team_editor(ModernTeams& teams, const formats::TeamPool* pool,
                         const std::array<std::int32_t, play_link::kPlayTeamSlots>& slots,
                         const std::array<std::uint8_t, play_link::kPlayTeamSlots>& tumbets,
                         std::uint8_t mode, std::uint64_t pool_index) {
  play_link::TeamEditorLink link;
  link.state = play_link::LinkState::Present;
  // Any mode other than 0 counts as an edit.
  link.request = mode == 0 ? play_link::LinkRequest::NewTeam : play_link::LinkRequest::EditTeam;
  link.team_index = static_cast<std::size_t>(pool_index);
  play_link::PlayTeamsState play;
  // Without a pool there are no records, so the slot loop below skips every slot and `choices`
  // stays empty.
  const std::size_t records = pool != nullptr ? pool->record_count() : 0;
  for (std::size_t i = 0; i < records; ++i) {
    menu_teams::TeamRecord record{};
    const base::Bytes bytes = pool->bytes().subspan(i * formats::kTeamRecordBytes, formats::kTeamRecordBytes);
    std::ranges::copy(bytes, record.begin());
    // The three lists grow together, so one pool index addresses the same team in `setup_records`,
    // `kept_records` and `slots`.
    link.setup_records.push_back(record);
    play.kept_records.push_back(record);
    play.slots.push_back({false, 0});
  }
  // The battle's teams in listed order, each with the count of its listed position.
  std::size_t listed = 0;
  for (const std::int32_t slot : slots) {
    // A skipped slot does not advance `listed`, because the counts are packed by listed position,
    // not by slot. With three records and slots 2, -1, 0, the choices are team 2 with `tumbets[0]`
    // and team 0 with `tumbets[1]`.
    if (slot < 0 || static_cast<std::size_t>(slot) >= records) continue;
    play.choices.push_back({static_cast<std::size_t>(slot), tumbets[listed]});
    ++listed;
  }
  teams.link = std::move(link);
  teams.play = std::move(play);
}

bool take_team_library_loaded(ModernTeams& teams, team_editor_storage::TeamEditorState& pages,
                              const data_source::UserContentLoaded& loaded) {
  if (menu_teams::teams_storage_operation(pages) != menu_teams::TeamStorageOperation::Loading) return false;
  const std::optional<std::expected<team_library::TeamLibraryDocument, std::string>> result =
      team_editor_storage::team_library_load_result(data_source::DataJobMessage{loaded});
  // An empty optional means the answer is not a library load; a load that failed is a filled
  // optional holding an error, and is still taken.
  if (!result) return false;
  apply_loaded_library(teams.editor, pages, *result);
  return true;
}

bool take_team_library_saved(team_editor_storage::TeamEditorState& pages,
                             const data_source::UserContentSaved& saved) {
  // `pending` points into `pages`, so its snapshot is read before `finish_team_save` receives
  // `pages` to change.
  const auto* pending = std::get_if<team_editor_storage::SavePending>(&pages.pending_storage);
  if (pending == nullptr || pending->owner != team_editor_storage::StorageOwner::TeamsPage) return false;
  const std::optional<std::expected<team_library::TeamLibrary, std::string>> result =
      team_editor_storage::team_library_save_result(data_source::DataJobMessage{saved}, pending->snapshot);
  if (!result) return false;
  // The page shows the outcome through its pending notice.
  static_cast<void>(menu_teams::finish_team_save(pages, "", *result));
  // True means the answer was consumed, even when the save itself failed.
  return true;
}

}  // namespace zk::team_setup_desk
