// The bank editor's confirmations in the original-style modal frame.
#include "zk/bank_editor/bank_confirmations.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "zk/bank_editor_storage/bank_job_results.h"
#include "zk/bank_editor_storage/save_as.h"
#include "zk/bank_library/bank_edit_history.h"
#include "zk/data_source/data_job.h"
#include "zk/frontend_controls/classic_modal.h"
#include "zk/frontend_controls/visuals.h"
#include "zk/lists/focus_visible.h"
#include "zk/ui/context.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_id.h"
#include "zk/ui/widget_text.h"
#include "zk/ui/widgets.h"

namespace zk::bank_editor {
namespace {

using bank_editor_storage::BankEditingState;

// Draws two confirmations, one for leaving with unsaved bank changes and one for replacing a named
// bank, and carries out their answers. Both run once per frame while a field of the shared
// `BankEditingState` keeps them open. Inside `confirmation_frame` the buttons merely set local
// flags; the state changes after the frame has closed, so the contents are drawn from one
// consistent state. The safe button gets the focus on opening, and choosing it hands the focus
// back to the widget recorded in `focus_before_prompt`.
constexpr float kTitleSize = 22.0F;
// The texts wrap at the screen's width less this margin, within the bounds below.
constexpr float kWrapMargin = 48.0F;
constexpr float kMinWrapWidth = 140.0F;
constexpr float kMaxWrapWidth = 420.0F;

void heading(ui::Ui& content, std::string_view text) {
  ui::WidgetText title = ui::widget_text_from_str(text);
  title.size = kTitleSize;
  static_cast<void>(ui::ui_label(content, title, ui::kWrapAtWidth));
}

// The wrap width follows the screen: 360 wide gives 360 - 48 = 312, 800 wide is held at 420, and
// 100 wide is raised to 140.
void screen_capped_label(ui::Ui& content, std::string_view text) {
  const ui::Rect screen = ui::screen_rect(content.context());
  const float width = std::clamp(screen.width() - kWrapMargin, kMinWrapWidth, kMaxWrapWidth);
  ui::UiBuilder builder;
  builder.max_rect = ui::Rect{content.cursor(), {content.cursor().x + width, content.max_rect().max.y}};
  ui::Ui text_region = ui::ui_new_child(content, builder);
  static_cast<void>(ui::ui_label(text_region, ui::widget_text_from_str(text), ui::kWrapAtWidth));
  const ui::Rect used = text_region.used_rect();
  // The text was laid out in a child region, so its used size is reserved in `content` as well;
  // otherwise the button row would start on top of the text.
  static_cast<void>(ui::ui_allocate_space(content, used.width(), used.height()));
}

// The confirmation's frame around `contents`: a dimmed backdrop and the centred card. Escape and a
// click outside the card are taken, so that nothing behind sees them, and ignored.
template <class Contents>
void confirmation_frame(const ui::UiContext& context, std::string_view key, Contents contents) {
  // The modal's widget ids derive from `key`, so the two confirmations need different keys to keep
  // their ids apart.
  frontend_controls::ClassicModal modal(context,
                                        frontend_controls::ClassicModalIds(ui::widget_id_from_key(key)),
                                        {.reaches_screen_bottom = false});
  frontend_controls::apply_original_visuals(modal.content());
  // Runs before this function returns, which is why callers may capture their local flags by
  // reference.
  contents(modal.content());
  // The result is dropped here, so closing is left to the buttons that the caller handles.
  static_cast<void>(modal.finish());
  static_cast<void>(frontend_controls::consume_escape(context));
}

// The safe button takes the focus when the confirmation has just opened or no widget holds it.
void focus_safe_button(const BankEditingState& state, const ui::UiContext& context,
                       const ui::Response& safe) {
  // The pending flag takes the focus even from another widget. Callers clear it after drawing, or
  // each frame would pull the focus back and the other buttons could not be reached by keyboard.
  if (state.prompt_focus_pending || !ui::focused_widget(context)) ui::request_focus(context, safe.id);
}

void focus_before_prompt(const BankEditingState& state, const ui::UiContext& context) {
  if (state.focus_before_prompt) ui::request_focus(context, ui::WidgetId{*state.focus_before_prompt});
}

}  // namespace

std::string replace_bank_title(std::string_view name) {
  return fmt::format("Replace bank {}?", name);
}

// Returns `Leave` only for a discard. Saving answers `Stay`, because the save runs as a job and
// the page has to remain until it ends; no click also answers `Stay`, with the question still
// open.
BankPromptOutcome unsaved_bank_changes_prompt(BankEditingState& state, BankPromptServices& services,
                                              const ui::UiContext& context) {
  if (!state.unsaved_return_open) return BankPromptOutcome::Stay;
  bool save = false;
  bool discard = false;
  bool keep_editing = false;
  confirmation_frame(context, kUnsavedReturnKey, [&](ui::Ui& content) {
    heading(content, kUnsavedTitle);
    screen_capped_label(content, kUnsavedQuestion);
    ui::UiBuilder row_builder;
    row_builder.layout = 0;
    ui::Ui row = ui::ui_new_child(content, row_builder);
    // Disabled while the slot holds a job, since the save is started in that same slot.
    save = lists::focus_visible_button_enabled(row, services.slot.empty(), kSaveAndReturn).clicked;
    discard = lists::focus_visible_button(row, kDiscardAndReturn).clicked;
    const ui::Response keep = lists::focus_visible_button(row, kContinueEditing);
    keep_editing = keep.clicked;
    const ui::Rect used = row.used_rect();
    static_cast<void>(ui::ui_allocate_space(content, used.width(), used.height()));
    focus_safe_button(state, context, keep);
  });
  state.prompt_focus_pending = false;
  if (save) {
    state.unsaved_return_open = false;
    bank_editor_storage::start_bank_library_save(state, services.store, services.slot,
                                                 services.sources.user_folder, services.sources);
    // The return is requested only when the save job is really the current one. If the start left
    // another value in `job`, the question is closed but the editor stays open without a return
    // waiting.
    if (state.job == bank_editor_storage::BankJob::LibrarySave) state.return_after_save = true;
    return BankPromptOutcome::Stay;
  }
  if (discard) {
    state.unsaved_return_open = false;
    bank_library::discard_bank_edits(state.library);
    // Selects the same bank and sample again after the edits are dropped, so that the selection is
    // resolved against the library as it now stands. Selecting first would resolve it against the
    // edited one.
    bank_editor_storage::select_bank_sample(state, state.selected_user_bank, state.sample_index);
    return BankPromptOutcome::Leave;
  }
  if (keep_editing) {
    state.unsaved_return_open = false;
    // Staying also withdraws the bank chosen for the team; the save and discard answers leave that
    // choice set.
    state.chosen_bank_for_team.reset();
    focus_before_prompt(state, context);
  }
  return BankPromptOutcome::Stay;
}

// Looks the target up in the working library by its identity. Without an open question or a
// matching bank the name is empty, and the title reads "Replace bank ?".
std::string replace_bank_prompt_title(const BankEditingState& state) {
  const bank_library::SoundBank* target =
      state.overwrite ? bank_library::find_bank(state.library.working_library, state.overwrite->target)
                      : nullptr;
  return replace_bank_title(target != nullptr ? std::string_view(target->name) : "");
}

// Carries out the answer without drawing anything, so it needs no `UiContext`. Calling it with no
// open question changes nothing and returns `None`.
BankReplaceAnswer answer_replace_named_bank(BankEditingState& state,
                                            const bank_editor_storage::BankJobSources& sources,
                                            bool replace) {
  if (!state.overwrite) return BankReplaceAnswer::None;
  // The pair is moved out before the answer is examined, so the question is closed whether the
  // copy succeeds, fails or is declined, and the copy below works from local values.
  const bank_editor_storage::BankOverwrite pair = *std::exchange(state.overwrite, std::nullopt);
  state.overwrite_prompt_closed = true;
  if (!replace) {
    // The snapshot of a Save as lives only while its question is open.
    state.save_as_snapshot.reset();
    return BankReplaceAnswer::Kept;
  }
  if (auto copied = bank_editor_storage::confirm_bank_overwrite(state, pair.source, pair.target, sources);
      !copied) {
    // A refused copy reports its error and leaves the selection where it was.
    state.status = std::move(copied.error());
    return BankReplaceAnswer::Refused;
  }
  // The selection moves to the overwritten bank and asks for the same sample index as before.
  bank_editor_storage::select_bank_sample(state, pair.target, state.sample_index);
  state.status = std::string(kBankReplaced);
  return BankReplaceAnswer::Replaced;
}

BankReplaceAnswer replace_named_bank_prompt(BankEditingState& state,
                                            const bank_editor_storage::BankJobSources& sources,
                                            const ui::UiContext& context) {
  if (!state.overwrite) return BankReplaceAnswer::None;
  // Built while `state.overwrite` is still set, as the title is found through its target.
  const std::string title = replace_bank_prompt_title(state);
  bool replace = false;
  bool keep_existing = false;
  confirmation_frame(context, kCopyOverwriteKey, [&](ui::Ui& content) {
    heading(content, title);
    screen_capped_label(content, kReplaceQuestion);
    ui::UiBuilder row_builder;
    row_builder.layout = 0;
    ui::Ui row = ui::ui_new_child(content, row_builder);
    replace = lists::focus_visible_button(row, kReplaceNamedBank).clicked;
    const ui::Response keep = lists::focus_visible_button(row, kKeepExistingBank);
    keep_existing = keep.clicked;
    const ui::Rect used = row.used_rect();
    static_cast<void>(ui::ui_allocate_space(content, used.width(), used.height()));
    focus_safe_button(state, context, keep);
  });
  state.prompt_focus_pending = false;
  // Without a click the question stays in the state and is drawn again next frame.
  if (!replace && !keep_existing) return BankReplaceAnswer::None;
  const BankReplaceAnswer answer = answer_replace_named_bank(state, sources, replace);
  // Focus goes back only when the existing bank is kept; after a replacement or a refusal it is
  // not restored here.
  if (answer == BankReplaceAnswer::Kept) focus_before_prompt(state, context);
  return answer;
}

}  // namespace zk::bank_editor
