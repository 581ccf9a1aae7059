// The window's frame and its back handling over the bank editor's state.
#include "zk/bank_frontend/bank_editor_window.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "zk/bank_editor/bank_confirmations.h"
#include "zk/bank_editor/bank_previews.h"
#include "zk/bank_editor_storage/bank_editing_state.h"
#include "zk/bank_editor_storage/bank_job_results.h"
#include "zk/bank_editor_storage/wav_folder_record.h"
#include "zk/bank_frontend/bank_editor_page.h"
#include "zk/bank_frontend/bank_metadata_dialog.h"
#include "zk/bank_frontend/scheme_dialogs.h"
#include "zk/bank_frontend/user_wav_files_page.h"
#include "zk/bank_frontend_files/bank_files.h"
#include "zk/data_source/data_job.h"
#include "zk/frontend_controls/visuals.h"
#include "zk/ui/context.h"
#include "zk/ui/paint.h"
#include "zk/ui/scroll_area.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_id.h"

namespace zk::bank_frontend {
namespace {

namespace storage = bank_editor_storage;

constexpr ui::Color32 kBackdropBlack = ui::Color32::rgba(0, 0, 0, 255);

// The tool's resources follow the game data and the text language: read again (from the bytes the
// data worker read with the folder) only when either changed; an unavailable tool is kept as well.
void refresh_tool_cache(BankEditorWindowDesk& desk, const ui::UiContext& context) {
  BankWindowRecord& record = desk.record;
  const assets::AssetStore* store = desk.sources.game_data.get();
  // tool_loaded tells "never read" apart from "read, but unavailable"; without it an empty record
  // could not be told from a failed load.
  if (record.tool_loaded && bank_tool_cache_current(record.tool, store, desk.language)) return;
  record.tool = load_bank_tool_resources(desk.sources.game_data, desk.bank_tool, desk.language);
  // Needs the UI context, so it is a step of its own after loading. It must be repeated for each
  // newly loaded tool, because the old record and its texture have just been replaced.
  register_bank_tool_background(record.tool, context);
  record.tool_loaded = true;
}

// While no dialog is open the focus is remembered every frame, so that a closing confirmation can
// give it back.
void follow_focus(storage::BankEditingState& state, const ui::UiContext& context) {
  // The last three flags are tested separately because bank_window_dialog_up does not cover them.
  if (bank_window_dialog_up(state) || state.bank_files_open || state.remove_bank_open || state.new_scheme_open)
    return;
  // The exchange runs first and clears the flag even when no focus was remembered, so a closed
  // prompt is answered once and not again in a later frame.
  if (std::exchange(state.overwrite_prompt_closed, false) && state.focus_before_prompt)
    ui::request_focus(context, ui::WidgetId{*state.focus_before_prompt});
  const std::optional<ui::WidgetId> focused = ui::focused_widget(context);
  state.focus_before_prompt = focused ? std::optional(focused->value) : std::nullopt;
}

}  // namespace

// Centres the page by halving the spare space and rounding down, which keeps the bitmaps on whole
// steps: 101 points to spare give an offset of 50. If the view is smaller than the page the spare
// space counts as 0, so the page starts at the corner and can be scrolled.
ui::Vec2 bank_page_origin(ui::Vec2 content_min, ui::Vec2 visible) {
  return {content_min.x + std::floor(std::max(visible.x - kBankPageSize.x, 0.0F) / 2.0F),
          content_min.y + std::floor(std::max(visible.y - kBankPageSize.y, 0.0F) / 2.0F)};
}

// Runs one frame: first the finished job is settled, then the page is drawn, then the dialogs that
// its clicks may have opened, and finally the prompts. False means that nothing was drawn or
// settled, because another page is shown or the backdrop bitmap is missing.
bool draw_bank_editor_window(BankEditorWindowDesk& desk, ui::Ui& ui) {
  BankWindowDesk& window = desk.window;
  storage::BankEditingState& state = window.state;
  if (!bank_editor_page_shown(window.shell_page, window.sub_page)) return false;
  // Also guards the dereference of the bitmaps inside the scroll area.
  if (desk.bitmaps == nullptr || !desk.bitmaps->contains(dialog_geometry::kBackdropBitmapId)) return false;
  const ui::UiContext& context = ui.context();

  // Comes first so that the rest of the frame sees the job's result, and so that a slot emptied
  // here can take the library load just below.
  storage::settle_bank_job(state, window.slot, desk.data_status.text(), desk.sources);
  // The snapshot is of use only while an overwrite is waiting for its answer, so it goes as soon
  // as that question is gone.
  if (!state.overwrite) state.save_as_snapshot.reset();
  // The slot holds one job at a time; if it is taken, the load is tried again in the next frame.
  if (!state.library_load_requested && window.slot.empty())
    storage::start_bank_library_load(state, desk.store, window.slot, desk.sources.user_folder, desk.sources);
  refresh_tool_cache(desk, context);
  storage::load_remembered_wav_folder(state, desk.sources.user_folder);
  // Taken before the page is drawn, so the page is disabled for the dialogs that were open when
  // the frame began. One opened by a click on the page itself disables it from the next frame.
  const bool dialog_up = bank_window_dialog_up(state);
  follow_focus(state, context);

  const ui::Rect screen = ui.max_rect();
  ui::UiBuilder panel_builder;
  panel_builder.id = ui::widget_id_with_key(ui.id(), kBankCentralPanelKey);
  panel_builder.max_rect = screen;
  ui::Ui panel = ui::ui_new_child(ui, panel_builder);
  (void)ui::painter_rect_filled(panel.painter(), screen, kBackdropBlack);
  const ui::Vec2 visible{screen.width(), screen.height()};
  ui::ScrollArea area;
  area.id_salt = ui::widget_id_from_key(kBankScrollAreaKey).value;
  area.scroll_x = true;
  area.scroll_y = true;
  area.auto_shrink_x = false;
  area.auto_shrink_y = false;
  area.max_width = visible.x;
  area.max_height = visible.y;
  area.bar_thickness = kBankScrollBarThickness;
  (void)ui::scroll_area_show(panel, area, [&](ui::Ui& content) {
    // The page is placed relative to the content's own corner so that it moves with the scrolling.
    // Allocating at least the page's size below is what gives a small window something to scroll.
    const ui::Vec2 min = content.max_rect().min;
    (void)ui::ui_allocate_space(content, std::max(visible.x, kBankPageSize.x), std::max(visible.y, kBankPageSize.y));
    const ui::Vec2 origin = bank_page_origin(min, visible);
    (void)dialog_geometry::paint_frontend_bitmap227(*desk.bitmaps, content.painter(), origin.x, origin.y);
    ui::UiBuilder page_builder;
    page_builder.id = ui::widget_id_with_key(content.id(), kBankEditorRegionKey);
    page_builder.max_rect = ui::Rect::from_min_size(origin, kBankPageSize);
    ui::Ui page = ui::ui_new_child(content, page_builder);
    frontend_controls::apply_original_visuals(page);
    BankEditorPageDesk page_desk{.state = state,
                                 .tool = &desk.record.tool,
                                 .slot = window.slot,
                                 .audio = window.audio,
                                 .sources = desk.sources,
                                 .catalogue_loaded = desk.catalogue != nullptr,
                                 .bitmaps = desk.bitmaps,
                                 .dialog_up = dialog_up,
                                 .origin = origin,
                                 .high_contrast = desk.high_contrast,
                                 .request_leave_page = desk.request_leave_page};
    bank_editor_page(page_desk, page);
  });

  // Built after the page, so a click on "Save as…" or "Delete…" is already in the state, and the
  // busy value includes a job which the page has just started.
  SchemeDialogsDesk schemes{.state = state,
                            .tool = &desk.record.tool,
                            .save_as = {.data_job_busy = !window.slot.empty(),
                                        .catalogue = desk.catalogue,
                                        .source_bank_folder = desk.source_bank_folder,
                                        .game = desk.sources}};
  draw_scheme_dialogs(schemes, context);
  {
    bank_frontend_files::BankFilesDesk files{.state = state,
                                             .store = desk.store,
                                             .slot = window.slot,
                                             .audio = window.audio,
                                             .sources = desk.sources,
                                             .data_status = desk.data_status,
                                             .catalogue_file_name = desk.catalogue_file_name,
                                             .source_bank_folder = desk.source_bank_folder_field,
                                             .catalogue_loaded = desk.catalogue != nullptr,
                                             .catalogue_summary = desk.catalogue_summary,
                                             .load_catalogue = desk.load_catalogue,
                                             .page = {window.shell_page, window.sub_page},
                                             .audio_status = desk.audio_status,
                                             .retry_audio = desk.retry_audio,
                                             .returning_to_team = desk.returning_to_team,
                                             .leave = desk.leave};
    bank_frontend_files::bank_files_window(files, context);
  }
  // The optional serves as both the dialog's open flag and its contents, so resetting it closes
  // the dialog.
  if (state.metadata_dialog) {
    BankMetadataDesk metadata{.state = state, .slot = window.slot, .sources = desk.sources};
    draw_bank_metadata_dialog(metadata, context);
  }

  if (state.sound_selection_open) {
    UserWavFilesDesk files{.state = state,
                           .tool = &desk.record.tool,
                           .slot = window.slot,
                           .audio = window.audio,
                           .sources = desk.sources,
                           .data_status = desk.data_status,
                           .typed_data_folder = desk.typed_data_folder};
    const UserWavFilesResponse answer = draw_user_wav_files_page(files, context);
    bool close = false;
    if (answer.open_selected) {
      bank_editor::BankSoundDesk sound{window.slot, window.audio, desk.sources};
      bank_editor::start_user_wav_import(state, sound);
      // The state's job shows whether the import really started. If it did not, the page stays
      // open and the user can choose again.
      close = state.job == storage::BankJob::ImportUserWav;
    } else if (answer.cancelled || answer.dismissed) {
      // The page can play a candidate file, so leaving it without a choice also ends that sound.
      bank_editor::stop_bank_preview(state, window.slot, window.audio);
      close = true;
    }
    if (close) {
      state.sound_selection_open = false;
      // The bank page has already been drawn in this frame, so its Set button takes the focus in
      // the next one.
      state.focus_set_sound = true;
    }
  }

  bank_editor::replace_named_bank_prompt(state, desk.sources, context);
  bank_editor::BankPromptServices prompts{desk.store, window.slot, desk.sources};
  // Leaving is the last step, after everything that uses this frame's state, and happens only on
  // the prompt's Leave answer and with a callback set.
  if (bank_editor::unsaved_bank_changes_prompt(state, prompts, context) == bank_editor::BankPromptOutcome::Leave &&
      desk.leave)
    desk.leave();
  return true;
}

bool bank_editor_page_shown(std::uint8_t shell_page, std::uint8_t sub_page) {
  return (shell_page == kSetupEditorPage || shell_page == kLibraryEditorPage) && sub_page == kBankSubPage;
}

// Covers the dialogs that make up the page's dialog_up value. The bank files, new scheme and
// remove dialogs are left out, so callers that care must test those flags themselves.
bool bank_window_dialog_up(const bank_editor_storage::BankEditingState& state) {
  return state.unsaved_return_open || state.overwrite.has_value() || state.metadata_dialog.has_value() ||
         state.sound_selection_open || state.open_confirm_open || state.open_dirty_confirm_open;
}

// Closes one layer per request, testing the upper dialogs first, and sets the focus flag of the
// control that opened it. With the WAV page open above the bank files window, the first request
// closes the WAV page and the second the window. True means the request is used up; false leaves
// it to the caller.
bool bank_editor_back(BankWindowDesk& desk) {
  bank_editor_storage::BankEditingState& state = desk.state;
  if (!bank_editor_page_shown(desk.shell_page, desk.sub_page)) return false;
  // The confirmation closes through its own buttons; the request is spent on it.
  if (state.unsaved_return_open) return true;
  // A pending overwrite question passes the request on with the state untouched, and no dialog
  // beneath it is closed.
  if (state.overwrite) return false;
  if (state.metadata_dialog) {
    state.metadata_dialog.reset();
    state.focus_bank_files = true;
    return true;
  }
  if (state.sound_selection_open) {
    state.sound_selection_open = false;
    // Matches the page's own cancel, so a candidate does not go on playing after its page has
    // gone.
    bank_editor::stop_bank_preview(state, desk.slot, desk.audio);
    state.focus_set_sound = true;
    return true;
  }
  // Tested before the plain open confirmation because it clears both flags; the other way round,
  // one request would close the plain one and leave this one standing.
  if (state.open_dirty_confirm_open) {
    state.open_dirty_confirm_open = false;
    state.open_confirm_open = false;
    state.focus_open_saved_banks = true;
    return true;
  }
  if (state.open_confirm_open) {
    state.open_confirm_open = false;
    state.focus_open_saved_banks = true;
    return true;
  }
  if (state.new_scheme_open) {
    state.new_scheme_open = false;
    state.focus_save_as = true;
    return true;
  }
  if (state.remove_bank_open) {
    state.remove_bank_open = false;
    state.focus_delete = true;
    return true;
  }
  // Tested last because the other dialogs can be open above this window and have to close before
  // it.
  if (state.bank_files_open) {
    state.bank_files_open = false;
    state.focus_bank_files = true;
    return true;
  }
  return false;
}

}  // namespace zk::bank_frontend
