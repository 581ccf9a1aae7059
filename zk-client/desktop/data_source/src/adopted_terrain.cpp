// The adopted terrain's handler.
#include "zk/data_source/adopted_terrain.h"

#include <utility>

#include "zk/data_source/data_status.h"
#include "zk/data_source/result_pump.h"

namespace zk::data_source {
namespace {

// Applies the answer of a terrain adoption to the terrain editor's state. The answer is first
// matched against the pending request, the prepared terrain and the open folder. The pending
// request is then cleared whatever follows, the operation adopts the answer, and after a success
// the prepared values move over to the current ones. The two folders here match when both are
// absent or both name the same folder.
bool same_optional_folder(const std::optional<std::string>& a, const std::optional<std::string>& b) {
  if (a.has_value() != b.has_value()) return false;
  return !a || same_folder(*a, *b);
}

}  // namespace

void apply_adopted_terrain(DataSourceState& state, TerrainEditorAdoptionState& editor, PageRef page,
                           const ui::UiContext* context, TerrainAdopted result,
                           TerrainEditorAdoption& operation) {
  const bool on_editor = is_editor_page(page.page) && page.sub_page == kSubPageTerrainEditor;
  // On the setup page the answer counts only if `setup_apply_terrain` asked for it; this case also
  // gets a status line, refreshed fields and its own focus marker.
  const bool setup_case = page.page == kPageSetup && editor.setup_apply_terrain;
  const PendingTerrainRequest& pending = editor.pending;
  // A result prepared from anything that is no longer current is dropped without a word.
  const bool current = (on_editor || setup_case) && pending.kind == PendingTerrainRequest::Kind::Adoption &&
                       pending.store == result.store && editor.preparation_state == 1 &&
                       editor.prepared_from == result.store && pending.document == editor.current_document &&
                       pending.document == editor.shown_document && editor.editor_request &&
                       *editor.editor_request == pending.request &&
                       same_optional_folder(pending.folder, state.data_folder()) &&
                       state.asset_store() != nullptr && state.asset_store() == pending.store &&
                       result.request_id == pending.request_id;
  if (!current) return;

  // Request and value are copied out first because `pending` refers into the editor and reads as
  // empty after the reset below.
  terrain::TerrainRequest request = pending.request;
  const std::optional<std::uint32_t> value = pending.value;
  editor.pending = PendingTerrainRequest{};
  editor.preparation_state = 0;
  editor.pending_text.reset();

  if (auto adopted = operation.adopt(editor, result); !adopted) {
    editor.setup_apply_terrain = false;
    editor.prepared_terrain.reset();
    editor.prepared_appearance.reset();
    // The text is shown before the next statement moves it out of `adopted`.
    if (setup_case) show_data_status(state, DataStatusLine::General, adopted.error());
    editor.status = std::move(adopted).error();
    return;
  }
  editor.current_request = std::move(request);
  editor.current_folder = state.data_folder();
  if (value) editor.selection_value = *value;
  editor.current_terrain = std::exchange(editor.prepared_terrain, nullptr);
  if (setup_case) {
    operation.refresh_fields(editor);
    if (BoxedRecord appearance = std::exchange(editor.prepared_appearance, nullptr)) {
      // A refused upload only changes the status text; the adopted terrain stays current.
      if (std::optional<std::string> refused = operation.upload_appearance(context, std::move(appearance)))
        editor.status = std::move(*refused);
    }
    editor.setup_terrain_focus_return = 1;
  } else {
    editor.focus_return = 3;
  }
  editor.setup_apply_terrain = false;
  editor.job_marker = false;
}

}  // namespace zk::data_source
