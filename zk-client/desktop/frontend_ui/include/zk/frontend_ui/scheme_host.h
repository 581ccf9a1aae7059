// The host of the original-style option and weapon scheme editors: the dialog's place in its
// scrollable page, the strip of buttons below the dialog with their enabled states, the undo and
// redo of whole scheme drafts, and the request of an editor to open another editor once the setup
// page is back.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "zk/ui/geometry.h"

namespace zk::scheme_editor {
struct SchemeEditorDocuments;
}  // namespace zk::scheme_editor

namespace zk::frontend_ui {

// The earlier game's scheme dialog and the host's strip below it, in points.
inline constexpr ui::Vec2 kSchemeDialogSize{636.0F, 431.0F};
inline constexpr float kSchemeStripHeight = 22.0F;
inline constexpr ui::Vec2 kSchemeHostContentSize{636.0F, 453.0F};
inline constexpr std::string_view kSchemeContinuationKey = "scheme-tab-continuation";
inline constexpr std::string_view kSchemeRetained = "{} Previous complete draft and selection retained.";

enum class SchemeHostMode : std::uint8_t { Options = 0, Weapons = 1 };

// The scroll content's size for a root region: at least the dialog with its strip.
[[nodiscard]] ui::Vec2 scheme_host_content_size(ui::Vec2 region);

// The dialog's origin from the content's top-left: centred on the dialog's own height, but never so
// low that the strip below it leaves the content.
[[nodiscard]] ui::Vec2 scheme_dialog_origin(ui::Vec2 content);

// Which strip buttons act this frame.
struct SchemeStripButtons {
  bool files = true;
  bool undo = false;
  bool redo = false;
  bool apply = false;
};
[[nodiscard]] SchemeStripButtons scheme_strip_buttons(const scheme_editor::SchemeEditorDocuments& documents,
                                                      SchemeHostMode mode, bool data_job_running,
                                                      bool editor_busy);

// The mode's newest undo entry becomes the draft and the draft goes onto the redo history (128 at
// most); redo mirrors it. Nothing happens without an entry or a draft.
void scheme_host_undo(scheme_editor::SchemeEditorDocuments& documents, SchemeHostMode mode);
void scheme_host_redo(scheme_editor::SchemeEditorDocuments& documents, SchemeHostMode mode);

// An editor's request to open another editor, as the host stores it until the leave completes.
struct SchemeContinuation {
  SchemeHostMode mode = SchemeHostMode::Options;
  std::uint8_t editor_kind = 0;
};

enum class ContinuationStep : std::uint8_t { Keep = 0, Drop = 1, OpenEditor = 2 };

// What becomes of a stored continuation after the frame: another mode's is dropped; once the shell
// is back on the setup page (2) the requested editor opens; while a discard prompt or a weapon edit
// holds the leave it waits; otherwise it is dropped.
[[nodiscard]] ContinuationStep scheme_continuation_step(const SchemeContinuation& stored, SchemeHostMode mode,
                                                        std::uint8_t shell_page, bool leave_waits);

}  // namespace zk::frontend_ui
