// The original-style team library page.
#include "zk/team_frontend/team_library_page.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <utility>

#include "zk/data_source/data_job.h"
#include "zk/dialog_geometry/dialog_geometry.h"
#include "zk/dialog_geometry/press_state.h"
#include "zk/font_roles/font_roles.h"
#include "zk/frontend_controls/classic_modal.h"
#include "zk/frontend_controls/focus_cue.h"
#include "zk/frontend_controls/original_buttons.h"
#include "zk/frontend_controls/original_text.h"
#include "zk/frontend_controls/visuals.h"
#include "zk/hints/accessible_text.h"
#include "zk/hints/hint_footer.h"
#include "zk/team_editor/team_page_texts.h"
#include "zk/team_editor_storage/team_editor_state.h"
#include "zk/team_frontend/team_confirmations.h"
#include "zk/team_library/team_fields.h"
#include "zk/team_library/team_library_document.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/numeric_entry.h"
#include "zk/ui/paint.h"
#include "zk/ui/scroll_area.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_id.h"
#include "zk/ui/widget_text.h"

namespace zk::team_frontend {
namespace {

namespace storage = team_editor_storage;
namespace controls = frontend_controls;

// Fills the page behind the bitmaps and also serves as the background colour handed to the
// difficulty entry's focus cue.
constexpr ui::Color32 kPageBlack = ui::Color32::rgba(0, 0, 0, 255);
constexpr ui::Color32 kBoxGrey = ui::Color32::rgba(245, 245, 245, 255);
constexpr ui::Color32 kStretchTint = ui::Color32::rgba(255, 255, 255, 255);
// The range the difficulty entry accepts. A controller word of 0 stands for a human team and lies
// outside it, so form_mode has to treat that word apart.
constexpr std::int32_t kLowestDifficulty = 1;
constexpr std::int32_t kHighestDifficulty = 100;
constexpr std::uint16_t kApplyString = 18;
constexpr std::uint16_t kDifficultyDescriptionString = 10;

// `left` is measured from the page origin. The buttons are 36 points wide, so the steps of 40
// leave gaps of 4: the first ends at 479 and the second starts at 483.
struct Preset {
  std::string_view text;
  std::int32_t value;
  float left;
};
// The value is also the index that goes into each button's identity, so the values must differ
// from one another. They also have to stay within the difficulty range, because a click writes
// them to the draft without clamping.
constexpr std::array<Preset, 3> kPresets{{{"Easy", 1, 443.0F}, {"Good", 50, 483.0F}, {"Hard", 100, 523.0F}}};

// Turns page coordinates into content coordinates. With the origin at (10, 30), x 8 and y 5 give a
// top left corner of (18, 35); the size is taken as it is.
ui::Rect page_rect(ui::Vec2 origin, float x, float y, float w, float h) {
  return ui::Rect::from_min_size({origin.x + x, origin.y + y}, {w, h});
}

// The id mixes the parent's id with the key, so siblings need different keys, while the same key
// under another parent does not clash. The original visuals are applied here so that the callers
// need not repeat it for each child.
ui::Ui child_at(ui::Ui& ui, std::string_view key, const ui::Rect& rect, bool disabled) {
  ui::UiBuilder builder;
  builder.id = ui::widget_id_with_key(ui.id(), key);
  builder.max_rect = rect;
  builder.disabled = disabled;
  ui::Ui child = ui::ui_new_child(ui, builder);
  controls::apply_original_visuals(child);
  return child;
}

// A filled slot means a data job is under way. The first library load waits for it to empty, and
// form_mode locks its extra controls meanwhile.
bool data_job_runs(const TeamLibraryPageDesk& desk) {
  return !desk.list.pages.slot.empty();
}

// The fallback covers a desk without string tables as well as an id the lookup cannot supply. One
// id may come with different fallbacks, as 14 does for the long and the short human caption.
std::string text(const TeamLibraryPageDesk& desk, std::uint16_t id, std::string_view fallback) {
  const frontend_menu::FrontendStringTables* strings = desk.list.resources.strings;
  if (strings == nullptr) return std::string(fallback);
  return team_editor::frontend_text_or_default(*strings, id, fallback);
}

// The desk's own request has precedence over the direct page change, and just one of them runs.
// With neither set, the page stays where it is.
void leave(TeamLibraryPageDesk& desk) {
  if (desk.request_leave_page) {
    desk.request_leave_page();
  } else if (desk.list.pages.leave_current_page) {
    desk.list.pages.leave_current_page();
  }
}

// Besides the right page and sub page, this requires the backdrop bitmap to be loaded. list_mode
// depends on that: it uses the bitmap map without a null check.
bool page_active(const TeamLibraryPageDesk& desk) {
  const storage::TeamPagesDesk& pages = desk.list.pages;
  const bool page =
      pages.shell_page == storage::kSetupEditorPage || pages.shell_page == storage::kLibraryEditorPage;
  const dialog_geometry::FrontendBitmaps* bitmaps = desk.list.resources.bitmaps;
  return page && pages.sub_page == storage::kTeamsSubPage && bitmaps != nullptr &&
         bitmaps->contains(dialog_geometry::kBackdropBitmapId);
}

void start_of_frame(TeamLibraryPageDesk& desk) {
  storage::TeamEditorState& state = desk.list.teams;
  // A lost job is noted before the load check below, so that check sees the state this call leaves
  // behind.
  storage::note_lost_team_library_job(desk.list.pages, state, desk.list.desktop_status.text());
  // The load is asked for once, while the flag stays set. If another job holds the slot, the flag
  // stays down and a later frame tries again. It is raised before the job starts, so the next
  // frame does not ask a second time.
  if (!state.library_load_requested && !data_job_runs(desk)) {
    state.library_load_requested = true;
    storage::start_team_library_load(desk.list.pages, state);
  }
}

// The opaque page, its scroll area and the page origin; `body` draws the page at the origin.
template <class F>
void page_frame(ui::Ui& ui, const TeamLibraryPageDesk& desk, float content_height, F&& body) {
  ui::UiBuilder panel_builder;
  panel_builder.id = ui::widget_id_from_key("central-panel");
  panel_builder.max_rect = ui.max_rect();
  ui::Ui panel = ui::ui_new_child(ui, panel_builder);
  (void)ui::painter_rect_filled(panel.painter(), panel.max_rect(), kPageBlack);
  const ui::Vec2 visible{panel.max_rect().width(), panel.max_rect().height()};
  ui::ScrollArea area;
  area.id_salt = ui::widget_id_from_key("original-team-library-page").value;
  area.scroll_x = true;
  area.scroll_y = true;
  // Without shrinking, the area keeps the full size of the window even when the page is smaller
  // than that.
  area.auto_shrink_x = false;
  area.auto_shrink_y = false;
  area.max_width = visible.x;
  area.max_height = visible.y;
  (void)ui::scroll_area_show(panel, area, [&](ui::Ui& content) {
    const ui::Vec2 min = content.max_rect().min;
    // The content is at least as large as the window, which leaves room to centre the page, and at
    // least as large as the page, which lets a small window scroll to its far edges.
    const ui::Vec2 size{std::max(visible.x, kTeamPageSize.x), std::max(visible.y, content_height)};
    (void)ui::ui_allocate_space(content, size.x, size.y);
    // The origin is taken from the content's corner, so the page moves along with the scrolling.
    const ui::Vec2 origin = team_page_origin(min, visible);
    // Painted before the body, so the controls lie on top of the bitmap.
    if (desk.list.resources.bitmaps != nullptr) {
      (void)dialog_geometry::paint_frontend_bitmap227(*desk.list.resources.bitmaps, content.painter(),
                                                      origin.x, origin.y);
    }
    body(content, origin);
  });
}

void list_mode(TeamLibraryPageDesk& desk, ui::Ui& content, ui::Vec2 origin) {
  storage::TeamEditorState& state = desk.list.teams;
  // A pending delete or an open confirmation disables the root, and with it the Back button and
  // the team list, until the question is answered.
  ui::Ui root = child_at(content, "original-team-library-root", page_rect(origin, 0.0F, 0.0F, 636.0F, 431.0F),
                         state.pending_delete.has_value() || state.open_saved_confirm);
  // The lambda yields null when the backdrop is missing from the map, and the picture is then
  // skipped. The map pointer itself was checked by page_active before this mode was reached.
  if (const ui::TextureHandle* art = [&]() -> const ui::TextureHandle* {
        const auto found = desk.list.resources.bitmaps->find(dialog_geometry::kBackdropBitmapId);
        return found == desk.list.resources.bitmaps->end() ? nullptr : &found->second;
      }()) {
    (void)ui::painter_image(root.painter(), art->id(), page_rect(origin, 0.0F, -23.0F, 638.0F, 454.0F),
                            ui::Rect{{0.0F, 0.0F}, {1.0F, 1.0F}}, kStretchTint);
  }
  const ui::Response back = controls::original_push_button(root, page_rect(origin, 8.0F, 5.0F, 66.0F, 22.0F),
                                                           "team-library-back", "Back", true, false);
  (void)controls::original_label_str(root, page_rect(origin, 88.0F, 7.0F, 300.0F, 20.0F), kTeamLibraryTitle);
  controls::paint_bevel(root.painter(), page_rect(origin, 12.0F, 38.0F, 612.0F, 321.0F), false, kBoxGrey);
  {
    // The list sits 8 points inside the bevel on each side: 12 + 8 = 20, 38 + 8 = 46, 612 - 16 =
    // 596 and 321 - 16 = 305. Change both rectangles together.
    ui::Ui box =
        child_at(root, "original-team-library-box", page_rect(origin, 20.0F, 46.0F, 596.0F, 305.0F), false);
    ui::ScrollArea area;
    area.id_salt = ui::widget_id_from_key("original-team-library-scroll").value;
    area.max_width = 596.0F;
    area.max_height = 305.0F;
    area.auto_shrink_x = false;
    area.auto_shrink_y = false;
    (void)ui::scroll_area_show(
        box, area, [&](ui::Ui& list) { team_frontend_files::team_list_and_files(desk.list, list); });
  }
  dialog_geometry::LabelParams status;
  status.text = ui::widget_text_from_string(state.team_status);
  (void)dialog_geometry::put_widget_at(root, page_rect(origin, 119.0F, 377.0F, 487.0F, 44.0F),
                                       std::move(status));
  // Leaving waits until the whole page is drawn, because the callback may change the page state
  // the drawing reads.
  if (back.clicked) leave(desk);
}

// Reads the controller word from the library's record, not from the draft being edited. No
// selection and an id that the library does not hold both give 0, the same word as a saved human
// team.
std::int32_t saved_cpu_word(const storage::TeamEditorState& state) {
  if (!state.selected_team) return 0;
  for (const team_library::LibraryTeam& team : state.library_state.current.teams) {
    if (team.id == *state.selected_team) return team_library::decode_team_fields(team.record).controller;
  }
  return 0;
}

void options_window(TeamLibraryPageDesk& desk, const ui::UiContext& context) {
  storage::TeamEditorState& state = desk.list.teams;
  controls::ClassicModalLook look;
  // A confirmation raised from within this window disables its contents while it waits for an
  // answer.
  look.disabled = state.pending_delete.has_value() || state.open_saved_confirm;
  controls::ClassicModal modal(
      context, controls::ClassicModalIds(ui::widget_id_from_key("original-team-library-options")), look);
  ui::Ui& content = modal.content();
  controls::apply_original_visuals(content);
  const ui::Rect screen = ui::layer_painter(context, content.painter().layer).clip;
  // Leaves 20 points on either side within the limits: a screen 500 wide gives 460, one of 1000 is
  // held to 620, and one of 200 is raised to 240, wider than the screen.
  const float width = std::clamp(screen.width() - 40.0F, 240.0F, 620.0F);
  // A screen 600 high gives 480. Below a height of 240 the result stays at 120, so the body keeps
  // a usable height.
  const float height = std::max(screen.height() - 120.0F, 120.0F);
  {
    ui::UiBuilder builder;
    builder.max_rect = ui::Rect::from_min_size(content.max_rect().min, {width, height});
    builder.disabled = look.disabled;
    ui::Ui body = ui::ui_new_child(content, builder);
    ui::ScrollArea area;
    area.id_salt = ui::widget_id_from_key("original-team-options-body").value;
    area.max_width = width;
    area.max_height = height;
    area.auto_shrink_x = false;
    (void)ui::scroll_area_show(body, area, [&](ui::Ui& inner) {
      // One window serves two purposes: the team list with its files, or the speech picker. A desk
      // without a picker gets a label in its place.
      if (!state.options_speech_mode) {
        team_frontend_files::team_list_and_files(desk.list, inner);
      } else if (desk.speech_picker) {
        desk.speech_picker(inner);
      } else {
        (void)ui::ui_label(inner, std::string(kNoSpeechPicker));
      }
    });
    (void)ui::ui_allocate_space(content, width, body.used_rect().height());
  }
  // The space reserved just above has the height the body really used, so this button follows
  // below the body's contents.
  ui::ButtonParams params;
  params.id = ui::widget_id_from_key("return-to-team-details");
  params.text = ui::widget_text_from_str(kReturnToTeamDetails);
  const ui::Response back = ui::ui_button(content, std::move(params));
  controls::claim_dialog_focus(content, back);
  // The modal has to be finished before the outside test, which needs the final frame rectangle.
  const ui::Rect frame = modal.finish();
  // Called on its own line rather than inside the condition, so Escape is consumed even when the
  // button was clicked in the same frame.
  const bool escape = controls::consume_escape(context);
  // The window is drawn in the same frame as the click that opens it. Leaving out the first frame
  // keeps that click from closing it again.
  const bool outside = modal.backdrop().clicked && !modal.first_frame() && modal.pointer_outside(frame);
  if (back.clicked || escape || outside) {
    modal.forget_presence();
    state.options_open = false;
    state.focus_return.reset();
    // The mode is not reset by closing, so it still tells which purpose the window served and
    // picks which of the two flags goes up.
    state.highlight_speech_button = state.options_speech_mode;
    state.highlight_options_button = !state.options_speech_mode;
  }
}

// Requires state.field_draft to hold a value; draw_team_library_page checks that. The edits of one
// frame are collected in a local draft, and the clicks are acted on after that draft has been
// stored.
void form_mode(TeamLibraryPageDesk& desk, ui::Ui& content, ui::Vec2 origin) {
  storage::TeamEditorState& state = desk.list.teams;
  const storage::TeamPagesDesk& pages = desk.list.pages;
  const bool busy = data_job_runs(desk);
  const bool page10 = pages.shell_page == storage::kSetupEditorPage;
  // A copy, written back whole near the end. Anything that changes state.field_draft directly in
  // between is overwritten by it.
  team_library::TeamFields draft = *state.field_draft;
  // Remembered before the dialog can switch the team to human. A draft of 50 that becomes 0 in
  // this frame still leaves 50 here, since the second assignment near the end skips 0.
  if (draft.controller != 0) state.last_computer_difficulty = draft.controller;

  // Also a copy: the origin and resources of this frame go into it and desk.backdrop stays
  // unchanged.
  SetupBackdrop backdrop = desk.backdrop;
  backdrop.origin = origin;
  backdrop.bitmaps = desk.list.resources.bitmaps;
  backdrop.templates = desk.list.resources.templates;
  backdrop.strings = desk.list.resources.strings;
  // Icons that the backdrop already carries win; the desk's own are used when it has none.
  if (backdrop.icons == nullptr) backdrop.icons = desk.icons;
  // Carries data both ways: the dialog reads the texts and flags, and its cancel_pressed and
  // apply_pressed are examined at the end of this function. The captions are paired with dialog
  // control ids, so their order here need not follow the ids.
  TeamDialogContext context{
      .state = state,
      .backdrop = backdrop,
      .speech_bank_choices = desk.speech_bank_choices,
      .random_names = desk.random_names,
      .group_captions = {{{1028, text(desk, 33, "Team name")},
                          {1030, text(desk, 34, "Tumbet names")},
                          {1029, text(desk, 35, "Control type")},
                          {1031, text(desk, 36, "Sound scheme")}}},
      .draft = draft,
      .busy = busy,
      .identity_listed =
          state.selected_team && team_library::is_new_team(state.library_state, *state.selected_team),
      .saved_cpu_word = saved_cpu_word(state),
      .human_text = text(desk, 14, "Human controlled team."),
      .human_name = text(desk, 14, "Human"),
      .computer_text = text(desk, 15, "Computer controlled team."),
      .computer_name = text(desk, 15, "Computer"),
      .cancel_label = text(desk, 19, "Cancel"),
      .delete_label = text(desk, 48, "Delete team\u2026"),
      .apply_label = text(desk, kApplyString, page10 ? "Use selected teams in setup" : "Keep team edits")};
  {
    ui::Ui form =
        child_at(content, "original-team-editor", page_rect(origin, 0.0F, 0.0F, 636.0F, 431.0F), false);
    team_editor_dialog(form, context);
  }

  // Kept until the draft is stored; starting the save at the click would run before this frame's
  // edits reach the state.
  bool save_clicked = false;
  {
    // Starts at 431, where the form above ends, and spans 77 to 559, the right edge of the last
    // preset (523 + 36).
    ui::Ui row =
        child_at(content, "original-team-extensions", page_rect(origin, 77.0F, 431.0F, 482.0F, 20.0F),
                 state.options_open || state.pending_delete.has_value() || state.open_saved_confirm);
    save_clicked =
        controls::original_push_button(row, page_rect(origin, 77.0F, 431.0F, 80.0F, 20.0F),
                                       "save-original-team", std::string(kSaveLibraryButton), !busy, false)
            .clicked;
    const ui::Response options =
        controls::original_push_button(row, page_rect(origin, 163.0F, 431.0F, 178.0F, 20.0F),
                                       "more-team-options", std::string(kTeamOptionsButton), !busy, false);
    state.highlight_options_button = false;
    // The page draws the options window after this form, so it appears in the same frame. Clearing
    // the speech mode matters because an earlier use may have left it set.
    if (options.clicked) {
      state.options_open = true;
      state.options_speech_mode = false;
    }
    // Taken after the dialog has run, so a change of controller made there counts at once for the
    // controls below.
    const bool computer = draft.controller != 0;
    {
      ui::Ui difficulty =
          child_at(row, "computer-difficulty", page_rect(origin, 347.0F, 431.0F, 90.0F, 20.0F),
                   !(computer && !busy && row.enabled()));
      difficulty.set_next_size({90.0F, 20.0F});
      // The entry edits a separate word. For a human team that word is 0, outside the entry's
      // range, and the test on `computer` keeps any adjusted value from turning the team into a
      // computer team.
      std::int32_t word = draft.controller;
      ui::NumericEntry<std::int32_t> entry;
      entry.value = &word;
      entry.label = "CPU difficulty";
      entry.range = ui::NumericRange<std::int32_t>{kLowestDifficulty, kHighestDifficulty};
      const ui::Response response = ui::numeric_entry(difficulty, entry);
      if (response.changed && computer) draft.controller = word;
      ui::update_widget_node(difficulty.context(), response.id, [&](ui::AccessNode& node) {
        node.label = "CPU difficulty";
        // Reports the draft rather than the entry's word, so a human team is announced as 0.
        node.numeric_value = static_cast<double>(draft.controller);
      });
      // The description is optional: without string tables or without that string, the node keeps
      // just its label and value.
      if (desk.list.resources.strings != nullptr) {
        if (auto description =
                hints::original_string(*desk.list.resources.strings, kDifficultyDescriptionString)) {
          ui::update_widget_node(difficulty.context(), response.id,
                                 [&](ui::AccessNode& node) { node.description = *description; });
        }
      }
      controls::paint_focus_cue(difficulty, response, kPageBlack, true);
    }
    for (const Preset& preset : kPresets) {
      const ui::Response button = controls::original_push_button_indexed(
          row, page_rect(origin, preset.left, 431.0F, 36.0F, 20.0F), "computer-preset",
          static_cast<std::uint32_t>(preset.value), std::string(preset.text), computer && !busy, false);
      // Tests the draft again, so a preset cannot give a human team a difficulty.
      if (button.clicked && draft.controller != 0) draft.controller = preset.value;
      const std::string label = fmt::format("Computer {} ({})", preset.text, preset.value);
      // Worked out after the click, so the clicked preset reports itself as on in the same frame.
      // The match is exact: 50 marks "Good", 49 marks none of them.
      const bool on = draft.controller == preset.value;
      ui::update_widget_node(row.context(), button.id, [&](ui::AccessNode& node) {
        node.label = label;
        node.toggled = on;
      });
    }
  }

  {
    ui::Ui status =
        child_at(content, "original-team-status", page_rect(origin, 119.0F, 376.0F, 487.0F, 46.0F), false);
    // A running job hides the ordinary status. Otherwise a computer team gets its note appended to
    // a copy, so state.team_status does not grow from frame to frame.
    std::string line = busy                    ? std::string(kTeamOperationInProgress)
                       : draft.controller != 0 ? state.team_status + std::string(kComputerTeamNote)
                                               : state.team_status;
    ui::FontId font;
    font.size = 13.0F;
    (void)hints::hint_footer(status, page_rect(origin, 119.0F, 376.0F, 487.0F, 46.0F), "original-team-help",
                             std::move(line), font);
  }

  if (draft.controller != 0) state.last_computer_difficulty = draft.controller;
  // Has to come before the actions below: keep_team_edits commits state.field_draft, and without
  // this it would miss what was changed in this frame.
  state.field_draft = draft;

  // At most one action runs per frame, with Cancel first, then Save, then Apply. Cancel does not
  // undo the draft stored just above.
  if (context.cancel_pressed) {
    leave(desk);
  } else if (save_clicked) {
    storage::start_team_library_save(desk.list.pages, state);
  } else if (context.apply_pressed) {
    // On the setup page, Apply hands the selected teams over and commits nothing here; without a
    // callback it does nothing. On the library page it commits the draft and reports the outcome
    // in the status line.
    if (page10) {
      if (desk.use_selected_teams_in_setup) desk.use_selected_teams_in_setup();
    } else if (auto kept = keep_team_edits(state); !kept) {
      state.team_status = kept.error();
    } else {
      state.team_status = team_editor::team_edits_retained_notice();
    }
  }
}

}  // namespace

// Centres the page in a larger window and never moves it left of or above the content corner. A
// window 101 points wider than the page gives 50.5, floored to 50 so that the offset is a whole
// number; a narrower one gives 0.
ui::Vec2 team_page_origin(ui::Vec2 content_min, ui::Vec2 visible) {
  return {content_min.x + std::floor(std::max(visible.x - kTeamPageSize.x, 0.0F) / 2.0F),
          content_min.y + std::floor(std::max(visible.y - kTeamPageSize.y, 0.0F) / 2.0F)};
}

std::expected<void, std::string> keep_team_edits(storage::TeamEditorState& state) {
  // Nothing to commit counts as success, so the caller shows the retained notice in that case too.
  if (!state.selected_team || !state.field_draft) return {};
  return team_library::commit_team_draft(state.library_state, *state.selected_team, *state.field_draft);
}

// Returns false without drawing or starting a load when the page is not active, and true once it
// has been drawn, even if a click left the page during the frame.
bool draw_team_library_page(TeamLibraryPageDesk& desk, ui::Ui& ui) {
  if (!page_active(desk)) return false;
  start_of_frame(desk);
  storage::TeamEditorState& state = desk.list.teams;
  // The draft decides between list and form. A team opened from the list shows its form from the
  // next frame on, because this choice is made once per frame.
  if (!state.field_draft) {
    page_frame(ui, desk, kTeamPageSize.y,
               [&](ui::Ui& content, ui::Vec2 origin) { list_mode(desk, content, origin); });
  } else {
    page_frame(ui, desk, kTeamFormPageHeight,
               [&](ui::Ui& content, ui::Vec2 origin) { form_mode(desk, content, origin); });
    const storage::TeamPagesDesk& pages = desk.list.pages;
    // Checked anew because form_mode may just have left the page through a callback; the options
    // window must not appear over another page.
    const bool still_here =
        (pages.shell_page == storage::kSetupEditorPage || pages.shell_page == storage::kLibraryEditorPage) &&
        pages.sub_page == storage::kTeamsSubPage;
    if (state.options_open && still_here && state.field_draft) options_window(desk, ui.context());
  }
  // Comes last, after the options window, and runs in both modes, since each of them can have a
  // delete or an open question pending.
  draw_team_library_confirmations(desk.list.pages, state, ui.context());
  return true;
}

}  // namespace zk::team_frontend
