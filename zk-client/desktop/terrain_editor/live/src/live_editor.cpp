// The live terrain editor's operations on the editor block.
#include "zk/terrain_editor_live/live_editor.h"

#include <algorithm>
#include <utility>

#include "zk/base/debug_text.h"
#include "zk/base/unicode_case.h"
#include "zk/terrain/terrain_code.h"
#include "zk/terrain_editor/terrain_editor_state.h"
#include "zk/terrain_editor_jobs/code_entry.h"
#include "zk/terrain_editor_jobs/terrain_desktop.h"
#include "zk/terrain_editor_live/live_canvas.h"

namespace zk::terrain_editor_live {

namespace {

[[nodiscard]] bool ascii_only(std::string_view text) {
  for (const char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

}  // namespace

void paint_live_stroke(terrain_editor_jobs::TerrainDesktop& desktop, terrain_document::BrushPoint from,
                       terrain_document::BrushPoint to, std::uint16_t radius, bool erase, bool square) {
  if (terrain_editor_jobs::data_operation_running(desktop)) return;
  terrain_editor::TerrainEditorState& editor = desktop.editor;
  if (auto painted = paint_live_stroke(editor.document, false, from, to, radius, erase, square); !painted) {
    editor.editor_status = std::move(painted.error());
    return;
  }
  // The painter marks the current terrain as drawn once a stroke changed its pixels.
  if (editor.document.current)
    editor.request_draft.drawing_mode = editor.document.current->request.drawing_mode;
  terrain_editor::sync_family_center(editor);
}

std::expected<void, std::string> load_live_terrain_code(terrain_editor_jobs::TerrainDesktop& desktop,
                                                        std::string_view text) {
  const terrain::TerrainCodeKind kind = ascii_only(text) ? terrain::TerrainCodeKind::OriginalAscii
                                                         : terrain::TerrainCodeKind::OriginalWindows1252;
  // The code is checked before anything else, so a wrong code says what is wrong with it even while
  // another operation runs; the value itself is read again when the code is prepared.
  if (!text.empty()) {
    auto checked = kind == terrain::TerrainCodeKind::OriginalAscii
                       ? terrain::resolve_original_landscape_code(text)
                       : terrain::encode_windows1252_code(text);
    if (!checked) return std::unexpected(checked.error().message());
  }
  if (terrain_editor_jobs::data_operation_running(desktop))
    return std::unexpected(std::string(kWaitForTerrainOperationText));
  terrain_editor::TerrainEditorState& editor = desktop.editor;
  editor.shape_code_text = std::string(text);
  editor.shape_code_kind = kind;
  terrain_editor_jobs::apply_shape_code(desktop, terrain_editor_jobs::kModeCompleteTerrain, 0);
  if (!editor.terrain_job.none()) return {};
  return std::unexpected(editor.editor_status);
}

std::expected<void, std::string> change_live_terrain_resources(terrain_editor_jobs::TerrainDesktop& desktop,
                                                               std::optional<std::string> theme,
                                                               std::optional<std::string> water) {
  terrain_editor::TerrainEditorState& editor = desktop.editor;
  terrain::TerrainRequest kept = editor.request_draft;
  if (theme) editor.request_draft.theme = std::move(*theme);
  if (water) editor.request_draft.water = std::move(*water);
  auto applied = apply_terrain_resources(desktop);
  if (!applied) editor.request_draft = std::move(kept);
  return applied;
}

std::expected<void, std::string> apply_terrain_resources(terrain_editor_jobs::TerrainDesktop& desktop) {
  terrain_editor::TerrainEditorState& editor = desktop.editor;
  if (terrain_editor_jobs::data_operation_running(desktop) || !editor.terrain_job.none())
    return std::unexpected(std::string(kFinishBeforeResourcesText));
  if (editor.document.current) {
    terrain::TerrainRequest request = editor.document.current->request;
    request.theme = editor.request_draft.theme;
    request.water = editor.request_draft.water;
    if (auto begun = terrain_document::begin_terrain_generation(editor.document, request); !begun)
      return std::unexpected(begun.error().message());
  }
  if (editor.terrain_family) {
    for (terrain_editor::TerrainFamilyCard& card : editor.terrain_family->cards) {
      card.request.theme = editor.request_draft.theme;
      card.request.water = editor.request_draft.water;
    }
  }
  editor.editor_status = std::string(kResourcesSelectedText);
  return {};
}

std::string folder_display_name(std::string_view folder) {
  if (const std::size_t slash = folder.find_last_of("/\\"); slash != std::string_view::npos)
    folder.remove_prefix(slash + 1);
  while (!folder.empty() && folder.front() == '-') folder.remove_prefix(1);
  if (folder.empty()) return {};
  std::string spaced(folder);
  std::ranges::replace(spaced, '_', ' ');
  // The whole name is lowered at once, so that a sigma keeps its final form by its place in the word;
  // the first character lowers alone to the same leading text, which its upper case then replaces.
  std::size_t first_end = 0;
  (void)base::next_utf8(spaced, first_end);
  const std::string_view first = std::string_view(spaced).substr(0, first_end);
  const std::string lowered = base::unicode_lower_case(spaced);
  const std::size_t first_lowered = base::unicode_lower_case(first).size();
  return base::unicode_upper_case(first) + lowered.substr(first_lowered);
}

}  // namespace zk::terrain_editor_live
