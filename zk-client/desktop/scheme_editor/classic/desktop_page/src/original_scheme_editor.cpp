// The original-style scheme editor page over the desktop: the frame of the kind with its outputs, the strip,
// the parked save, the library's first load and the modal layer.
#include "zk/scheme_frontend_desktop/original_scheme_editor.h"

#include <optional>
#include <string>
#include <utility>

#include "zk/cue_audio_owner/frontend_audio.h"
#include "zk/frontend_controls/comfort.h"
#include "zk/frontend_controls/original_buttons.h"
#include "zk/frontend_ui/scheme_host.h"
#include "zk/menu_workshop_screen/workshop_screen.h"
#include "zk/scheme_editor_storage/scheme_storage.h"
#include "zk/scheme_editor_storage/scheme_storage_drafts.h"
#include "zk/scheme_frontend/back_choice_modals.h"
#include "zk/scheme_frontend/scheme_editor_frame.h"
#include "zk/scheme_frontend_files/scheme_files_page.h"
#include "zk/scheme_frontend_save/scheme_save_modals.h"
#include "zk/scheme_navigation/scheme_navigation.h"
#include "zk/setup_modern/desktop_editor_opening.h"
#include "zk/shell/desktop_state.h"
#include "zk/shell/leave_page.h"
#include "zk/ui/context.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_id.h"
#include "zk/ui/widget_memory.h"

namespace zk::scheme_frontend_desktop {
namespace {

namespace ses = scheme_editor_storage;
using scheme_library::SchemeKind;
using ui::Rect;
using ui::Vec2;

// Requested near the end of draw, in a frame where a tab was activated.
constexpr std::uint8_t kTabCue = 24;

// The unapplied-changes windows over the desktop's leave record: each reads its one-shot focus flag
// (and the weapon window the control to give the focus back to) and clears the flag through the
// desktop once it gave the focus.
scheme_frontend::BackChoiceDesk option_back_desk(shell::DesktopState& desktop,
                                                 ses::SchemeStorageDesk& storage) {
  // The callback holds the desktop by reference, so the desk must not outlive it; the callers
  // build one for a frame and use it at once. No return focus is set for this question.
  return scheme_frontend::BackChoiceDesk{
      .storage = storage,
      .focus_on_open = desktop.leave_fields().scheme.option_choice_first_frame,
      .focus_given = [&desktop] { desktop.note_option_back_choice_focused(); },
  };
}

// The flag and the return focus are read from the leave record when the desk is built, so build it
// right before its window is drawn. A desk kept for a later frame would go on with old values.
scheme_frontend::BackChoiceDesk weapon_back_desk(shell::DesktopState& desktop,
                                                 ses::SchemeStorageDesk& storage) {
  const shell::SchemeLeaveFields& leave = desktop.leave_fields().scheme;
  return scheme_frontend::BackChoiceDesk{
      .storage = storage,
      .focus_on_open = leave.weapon_choice_first_frame,
      .focus_given = [&desktop] { desktop.note_weapon_back_choice_focused(); },
      .return_focus = leave.weapon_choice_return_focus,
  };
}

}  // namespace

// All the refusals come before the first side effect, so a false result leaves desktop and storage
// as they were and the caller can draw another page. After them the order matters: background
// storage work first, then the single busy reading, the page, the strip, the windows, and last the
// leave with its continuation, which must see what the controls of this frame asked for.
bool OriginalSchemeEditor::draw(shell::DesktopState& desktop, ui::Ui& root, FrontendAudio& audio,
                                const dialog_geometry::FrontendBitmaps& bitmaps, bool match_preparing) {
  const shell::ShellPage page = desktop.page();
  if (page != shell::ShellPage::SetupEditor && page != shell::ShellPage::LibraryEditor) return false;
  const std::uint8_t sub = desktop.shell().sub_page;
  if (sub != ses::kOptionsSubPage && sub != ses::kWeaponsSubPage) return false;
  if (!bitmaps.contains(dialog_geometry::kBackdropBitmapId)) return false;
  // The sub-page was narrowed to two values above, so anything that is not weapons is surely
  // options here.
  const SchemeKind kind = sub == ses::kWeaponsSubPage ? SchemeKind::Weapons : SchemeKind::Options;
  menu_workshop_screen::refresh_frontend_string_tables(desktop, tables_, tables_language_);

  ses::SchemeStorageDesk storage = desktop.scheme_storage_desk();
  ses::SchemeEditorState& state = storage.state;
  const auto& templates = desktop.data().artwork().dialog_templates;
  // Null while the dialog templates are not loaded; both desks below receive it that way.
  const frontend_menu::DialogTemplates* loaded = templates ? &*templates : nullptr;
  auto sound = [&desktop, &audio](std::uint8_t cue) { audio.request_frontend_sound(desktop, cue); };
  // Computed at each call, not once a frame, so a file name typed earlier in the same frame is
  // already covered when a load asks for the fingerprint.
  auto fingerprint = [&desktop] {
    return std::optional<std::array<std::uint8_t, 32>>(desktop.setup_fingerprint());
  };

  // A save parked for the library goes on once no data operation runs, if the library is then loaded.
  scheme_frontend_save::SchemeSaveModalsDesk save{.storage = storage,
                                                  .tables = tables_,
                                                  .templates = loaded,
                                                  .bitmaps = &bitmaps,
                                                  .game_data_folder = desktop.data().data_folder(),
                                                  .asset_store = desktop.asset_store(),
                                                  .source_generation = desktop.inspection_generation(),
                                                  .request_frontend_sound = sound};
  // This comes before the automatic load and before the busy reading, so a job started here is
  // seen by both: the load waits for an empty slot, and the controls of this frame are drawn as
  // busy.
  ses::resume_parked_scheme_save(storage, scheme_frontend_save::draft_source(save));
  // The library is read once without being asked, so that the preset row can name the working copy.
  if (!state.scheme_library_loaded && !state.automatic_load_started && storage.slot.empty() &&
      storage.user_folder) {
    // Set before the load starts and whatever its outcome, so a failed load is not begun again on
    // each frame. The reload button of the files page remains as the way to try again.
    state.automatic_load_started = true;
    ses::start_scheme_library_load(storage);
  }

  // The one reading of the slot that every control of this frame follows.
  storage.busy = !storage.slot.empty();
  // Read before any control is drawn. A window opened by a click in this frame therefore disables
  // the page from the next frame on, while the window itself can already be drawn below.
  const bool page_disabled = storage.option_back_choice_open || storage.weapon_back_choice_open ||
                             state.tools_open || state.delete_choice.has_value() || state.save_as_open ||
                             state.replace_confirmation.has_value();
  const Rect area = root.max_rect();
  const Vec2 content = frontend_ui::scheme_host_content_size(Vec2{area.width(), area.height()});
  const Vec2 offset = frontend_ui::scheme_dialog_origin(content);
  // The dialog's offset is relative to the content, so the corner of the root area is added. An
  // area starting at (100, 50) with an offset of (20, 10) puts the page at (120, 60); the strip is
  // placed from the same point.
  const Vec2 origin{area.min.x + offset.x, area.min.y + offset.y};

  // The desktop's supplied lists, listed by the pickers of this frame that show them.
  const scheme_navigation::SchemeFileListing supplied =
      [&desktop](const assets::AssetStore* store) -> const scheme_navigation::SchemeFileLists& {
    // The written return type keeps this a reference to the lists. Without it the lambda would
    // return a copy of them at each call.
    return desktop.list_supplied_schemes(store);
  };
  scheme_frontend::SchemeFrameDesk frame_desk{
      .storage = storage,
      .tables = tables_,
      .templates = loaded,
      .bitmaps = &bitmaps,
      .game_data = desktop.asset_store(),
      .supplied = supplied,
      .high_contrast = frontend_controls::high_contrast_controls(desktop.comfort_display().comfort),
      .request_frontend_sound = sound,
      .setup_fingerprint = fingerprint};
  // Carries results as well as input: the page records an activated tab, a requested tab or a wish
  // to leave in it, and the end of this method acts on them after everything is drawn.
  scheme_frontend::SchemeFrameContext context{
      .page_disabled = page_disabled, .desk = frame_desk, .page_origin = origin, .kind = kind};
  {
    ui::UiBuilder builder;
    // The page and the strip use different keys under the same root, which keeps the identities of
    // their controls apart.
    builder.id = ui::widget_id_with_key(root.id(), "original-scheme-editor");
    builder.max_rect = Rect{
        origin, {origin.x + frontend_ui::kSchemeDialogSize.x, origin.y + frontend_ui::kSchemeDialogSize.y}};
    ui::Ui region = ui::ui_new_child(root, builder);
    scheme_frontend::scheme_editor_pages(context, region);
  }

  // The strip under the page: files and tools, Undo, Redo and Apply.
  {
    const frontend_ui::SchemeHostMode mode = kind == SchemeKind::Weapons
                                                 ? frontend_ui::SchemeHostMode::Weapons
                                                 : frontend_ui::SchemeHostMode::Options;
    // Asked after the page has run, so an edit made in this frame already counts for Undo, Redo
    // and Apply. It is not asked again after a click, so the buttons to the right of a clicked
    // Undo still follow the earlier answer.
    const frontend_ui::SchemeStripButtons strip =
        frontend_ui::scheme_strip_buttons(storage.documents, mode, storage.busy, page_disabled);
    const float y = origin.y + frontend_ui::kSchemeDialogSize.y;
    ui::UiBuilder builder;
    builder.id = ui::widget_id_with_key(root.id(), "original-scheme-extensions");
    builder.max_rect = Rect{
        {origin.x, y}, {origin.x + frontend_ui::kSchemeDialogSize.x, y + frontend_ui::kSchemeStripHeight}};
    ui::Ui row = ui::ui_new_child(root, builder);
    if (page_disabled) row.set_enabled(false);
    // The offsets leave 6 points between buttons: files covers 0 to 137, Undo 143 to 213, Redo 219
    // to 289 and Apply 295 to 421. A changed width means moving all the buttons to its right.
    auto strip_rect = [&](float x, float width) {
      return Rect{{origin.x + x, y}, {origin.x + x + width, y + frontend_ui::kSchemeStripHeight}};
    };
    const bool files_enabled = strip.files && !page_disabled;
    // The last argument asks for the keyboard focus. The tools window sets it when it closes, and
    // this button, which opened the window, takes the focus back on the next frame.
    const ui::Response files = frontend_controls::original_push_button(
        row, strip_rect(0.0F, 137.0F), "scheme-more", "Scheme files and tools", files_enabled,
        state.tools_focus_return);
    // The focus request is one-shot: it was carried out, or cannot be.
    state.tools_focus_return = false;
    // Only the flag is set here; the modal layer further down reads it and shows the window within
    // this frame.
    if (files.clicked && files_enabled) state.tools_open = true;
    const ui::Response undo = frontend_controls::original_push_button(
        row, strip_rect(143.0F, 70.0F), "original-options-undo", "Undo", strip.undo, false);
    // The enabled state is tested again beside the click, so a click reported by a disabled button
    // would change nothing. The other strip buttons follow the same rule.
    if (undo.clicked && strip.undo) frontend_ui::scheme_host_undo(storage.documents, mode);
    const ui::Response redo = frontend_controls::original_push_button(
        row, strip_rect(219.0F, 70.0F), "original-options-redo", "Redo", strip.redo, false);
    if (redo.clicked && strip.redo) frontend_ui::scheme_host_redo(storage.documents, mode);
    const ui::Response apply = frontend_controls::original_push_button(
        row, strip_rect(295.0F, 126.0F), "scheme-apply",
        kind == SchemeKind::Weapons ? "Apply weapons" : "Apply options", strip.apply, false);
    if (apply.clicked && strip.apply) {
      if (kind == SchemeKind::Weapons) {
        ses::finish_weapon_editing(storage);
      } else {
        ses::finish_option_editing(storage);
      }
    }
  }

  // The modal layer: save as, the reserved-name notice, the tools window, the confirmations; then
  // the unapplied-changes questions.
  scheme_frontend_files::SchemeFilesDesk files{.save = save,
                                               .game_data = desktop.asset_store(),
                                               .supplied = supplied,
                                               .setup_fingerprint = fingerprint};
  // The tools window is passed in as a callback, so the save layer decides where among its own
  // windows it is drawn.
  scheme_frontend_save::draw_scheme_save_modals(
      save, root, kind, [&] { scheme_frontend_files::scheme_tools_modal(files, kind, root.context()); });
  scheme_frontend::BackChoiceDesk option_back = option_back_desk(desktop, storage);
  scheme_frontend::option_back_choice_modal(option_back, root.context());
  // Built only after the option question has run, so it reads the leave record as that question
  // left it.
  scheme_frontend::BackChoiceDesk weapon_back = weapon_back_desk(desktop, storage);
  scheme_frontend::weapon_back_choice_modal(weapon_back, root.context());
  // Comes after the last control that can change the storage desk, so the desktop takes over the
  // outcome of the whole frame. Draw new controls that use the desk before this call.
  desktop.sync_scheme_request();

  // The sound follows the activation itself. It is heard even when the leave then has to wait for
  // an answer.
  if (context.tab_activated) sound(kTabCue);
  // A tab of another editor is kept as a continuation and leaves through the page-leave guard, as
  // Game controls and Back do; the requested editor opens once the leave has reached the Setup page.
  const frontend_ui::SchemeHostMode mode = kind == SchemeKind::Weapons ? frontend_ui::SchemeHostMode::Weapons
                                                                       : frontend_ui::SchemeHostMode::Options;
  // Made from the fixed key alone, without the root's id, because follow_continuation builds the
  // same id to find the entry.
  const ui::WidgetId continuation_id = ui::widget_id_from_key(frontend_ui::kSchemeContinuationKey);
  // A negative value means that no tab was requested; 0 is a valid editor kind.
  if (context.requested_tab >= 0) {
    // The guard ends with this block, before the calls below, since follow_continuation takes
    // guards of its own on the same memory.
    const ui::WidgetMemoryGuard guard(root.context());
    guard.memory().put(continuation_id,
                       frontend_ui::SchemeContinuation{
                           .mode = mode, .editor_kind = static_cast<std::uint8_t>(context.requested_tab)});
  }
  // The continuation is stored first, so a leave that completes at once already finds it. A plain
  // wish to leave stores none and opens no other editor.
  if (context.leave_requested || context.requested_tab >= 0) desktop.request_leave_page();
  // Called on every frame that draws the page, not only after a click, so a continuation kept from
  // an earlier frame is looked at again once its question is answered or its save has ended.
  follow_continuation(desktop, root.context(), mode, match_preparing);
  return true;
}

void OriginalSchemeEditor::draw_back_choices(shell::DesktopState& desktop, const ui::UiContext& context) {
  const shell::SchemeLeaveFields& leave = desktop.leave_fields().scheme;
  // With both questions closed no desk is made and nothing is synchronised, so calling this on
  // every frame costs only the two tests.
  if (!leave.option_choice_open && !leave.weapon_choice_open) return;
  ses::SchemeStorageDesk storage = desktop.scheme_storage_desk();
  // The draw method has not prepared a desk on this path, so the busy state is read from the slot
  // here in the same way.
  storage.busy = !storage.slot.empty();
  scheme_frontend::BackChoiceDesk weapon_back = weapon_back_desk(desktop, storage);
  scheme_frontend::weapon_back_choice_modal(weapon_back, context);
  scheme_frontend::BackChoiceDesk option_back = option_back_desk(desktop, storage);
  scheme_frontend::option_back_choice_modal(option_back, context);
  desktop.sync_scheme_request();
}

// Works on a copy of the entry in three steps: read it, let the step function judge it by mode,
// page and waiting leave, then keep or remove it. Removal covers both remaining outcomes, and only
// one of them goes on to open an editor.
void OriginalSchemeEditor::follow_continuation(shell::DesktopState& desktop, const ui::UiContext& context,
                                               frontend_ui::SchemeHostMode mode, bool match_preparing) {
  const ui::WidgetId continuation_id = ui::widget_id_from_key(frontend_ui::kSchemeContinuationKey);
  std::optional<frontend_ui::SchemeContinuation> stored;
  {
    const ui::WidgetMemoryGuard guard(context);
    stored = guard.memory().get<frontend_ui::SchemeContinuation>(continuation_id);
  }
  if (!stored) return;
  const shell::SchemeLeaveFields& leave = desktop.leave_fields().scheme;
  // A leave waits while either question is open or while it hangs on a save. Only then is there a
  // reason to hold the request for a later frame.
  const bool leave_waits = leave.option_choice_open || leave.weapon_choice_open || leave.leave_after_save;
  // The page is read now, after the leave was requested, so a leave carried out at once already
  // shows as the Setup page.
  const frontend_ui::ContinuationStep step = frontend_ui::scheme_continuation_step(
      *stored, mode, static_cast<std::uint8_t>(desktop.page()), leave_waits);
  if (step == frontend_ui::ContinuationStep::Keep) return;
  {
    const ui::WidgetMemoryGuard guard(context);
    // Removed before the editor opens, so one request cannot open it twice. The value is discarded
    // because the copy above holds it, and the guard is released before the opening runs.
    static_cast<void>(guard.memory().take_value<frontend_ui::SchemeContinuation>(continuation_id));
  }
  if (step == frontend_ui::ContinuationStep::OpenEditor)
    setup_modern::open_editor_from_setup(desktop, match_preparing,
                                         static_cast<app::EditorKind>(stored->editor_kind));
}

}  // namespace zk::scheme_frontend_desktop
