// The modern team editor's fields form.
#include "zk/team_form/team_fields_form.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <utility>

#include "zk/formats/team_record.h"
#include "zk/team_editor/team_page_texts.h"
#include "zk/team_editor_storage/pool_teams.h"
#include "zk/team_editor_storage/team_editor_state.h"
#include "zk/team_library/team_fields.h"
#include "zk/team_library/team_library_document.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/numeric_entry.h"
#include "zk/ui/screen_controls.h"
#include "zk/ui/text_edit.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_id.h"
#include "zk/ui/widget_memory.h"
#include "zk/ui/widget_text.h"
#include "zk/ui/widgets.h"

namespace zk::team_form {
namespace {

namespace storage = team_editor_storage;

constexpr float kFormNotePoints = 11.0F;
// The range of computer teams only. A human team is stored as 0, which lies outside it, so the
// number entry can never turn a computer team into a human one.
constexpr std::int32_t kLowestDifficulty = 1;
constexpr std::int32_t kHighestDifficulty = 100;

ui::Response form_button(ui::Ui& ui, std::string_view text, bool enabled) {
  return ui::enabled_button(ui, enabled, text);
}

void note(ui::Ui& ui, std::string_view text) {
  ui::WidgetText label = ui::widget_text_from_str(text);
  label.size = kFormNotePoints;
  (void)ui::ui_label(ui, std::move(label), ui::kWrapAtWidth);
}

void tumbet_field(ui::Ui& ui, std::size_t index, std::string& text) {
  // Slots count from 0 and captions from 1: index 0 is shown as "Tumbet 1 name".
  const ui::Response caption = ui::ui_label(ui, fmt::format("Tumbet {} name", index + 1));
  ui::StringTextBuffer buffer(text);
  ui::TextEditOptions options;
  options.text = &buffer;
  // Built from the key and the index counted from 0. `start_fields_for_shown_team` builds the same
  // ids to reset the carets, so the two must change together.
  options.id = ui::widget_id_from_key_index(kTumbetNameKey, index);
  options.char_limit = kTumbetNameCharLimit;
  const ui::Response field = ui::text_edit_show(ui, std::move(options));
  (void)ui::set_widget_labelled_by(field, caption.id);
  ui::scroll_focus_arrival_into_view(ui, field);
  const std::string name = fmt::format("Tumbet {} name", index + 1);
  // The field's node also gets the name as its own label, besides the link to the caption. This
  // needs the id that the drawn field returned.
  ui::update_widget_node(ui.context(), field.id, [&](ui::AccessNode& node) { node.label = name; });
}

// The fields keep their carets between frames. When the form shows another team than in the last
// frame, their texts are that team's, so their carets start again at the end of the new texts instead
// of where they stood in the previous team's.
void start_fields_for_shown_team(ui::Ui& ui, const storage::TeamEditorState& state) {
  const ui::WidgetId shown_key = ui::widget_id_from_key("team-fields-shown-team");
  const std::optional<team_library::LibraryTeamId> shown = state.selected_team;
  bool changed = false;
  {
    // The guard ends with this block, before the calls below work on the same context.
    ui::WidgetMemoryGuard guard(ui.context());
    changed = guard.memory().get<std::optional<team_library::LibraryTeamId>>(shown_key) != shown;
    // Records the team now shown, so the carets are reset once per change and not while the user
    // goes on typing.
    if (changed) guard.memory().put(shown_key, shown);
  }
  if (!changed) return;
  const ui::UiContext& context = ui.context();
  ui::forget_text_edit_state(context, ui::widget_id_from_key(team_editor::kTeamNameFieldKey));
  ui::forget_text_edit_state(context, ui::widget_id_from_key(team_editor::kSpeechBankFieldKey));
  for (std::size_t i = 0; i < formats::kTeamTumbetSlots; ++i)
    ui::forget_text_edit_state(context, ui::widget_id_from_key_index(kTumbetNameKey, i));
}

void fields(ui::Ui& ui, storage::TeamEditorState& state) {
  // Must run before any field is drawn, or the fields would still use the previous team's carets
  // in this frame.
  start_fields_for_shown_team(ui, state);
  // Needs an open draft, which `draw_team_fields` checks. The fields write through this reference,
  // so typing changes the draft at once and the library only on a keep.
  team_library::TeamFields& draft = *state.field_draft;
  const bool listed =
      state.selected_team && team_library::is_new_team(state.library_state, *state.selected_team);
  (void)team_editor::labeled_team_text_field(ui, team_editor::kTeamNameFieldLabel,
                                             team_editor::kTeamNameFieldKey, draft.name,
                                             team_editor::kTeamNameFieldSize);
  for (std::size_t i = 0; i < draft.member_names.size(); ++i) tumbet_field(ui, i, draft.member_names[i]);
  (void)team_editor::labeled_team_text_field(ui, team_editor::kSpeechBankFieldLabel,
                                             team_editor::kSpeechBankFieldKey, draft.speech_bank,
                                             team_editor::kSpeechBankFieldSize);

  const ui::Response caption = ui::ui_label(ui, std::string(kDifficultyLabel));
  {
    ui::UiBuilder builder;
    builder.id = ui::widget_id_from_key("team-cpu-difficulty");
    // A human team has no difficulty to edit, so the entry is shown but disabled.
    builder.disabled = draft.controller == 0;
    ui::Ui region = ui::ui_new_child(ui, builder);
    // Works on a clamped copy: a stored 0 is shown as 1 and a stored 250 as 100, while the draft
    // keeps its own value.
    std::int32_t shown = std::clamp(draft.controller, kLowestDifficulty, kHighestDifficulty);
    ui::NumericEntry<std::int32_t> entry;
    entry.value = &shown;
    entry.label = std::string(kDifficultyLabel);
    entry.range = ui::NumericRange<std::int32_t>{kLowestDifficulty, kHighestDifficulty};
    const ui::Response response = ui::numeric_entry(region, entry);
    // Written back only on a real edit. Otherwise merely showing an imported 250 would turn it
    // into 100, and a human team's 0 would become 1.
    if (response.changed && draft.controller != 0) draft.controller = shown;
    (void)ui::set_widget_labelled_by(response, caption.id);
    (void)ui::ui_allocate_space(ui, region.used_rect().width(), region.used_rect().height());
  }

  // Unless `is_new_team` holds, only the button of the team's present kind is enabled, and
  // clicking it changes nothing. With a controller of 50, "Human team" is disabled and the
  // computer button has no effect.
  if (form_button(ui, kHumanTeamButton, draft.controller == 0 || listed).clicked) draft.controller = 0;
  if (form_button(ui, kComputerTeamButton, draft.controller != 0 || listed).clicked &&
      draft.controller == 0) {
    // Reached only from 0, so clicking the button on a computer team of difficulty 80 leaves it at
    // 80 and does not reset it to 50.
    draft.controller = kNewComputerDifficulty;
  }
  note(ui, kTeamTextNote);

  ui::UiBuilder row_builder;
  row_builder.layout = 0;
  // The buttons sit in a child region; the space it used is claimed in the parent afterwards, so
  // that what follows goes below the row.
  ui::Ui row = ui::ui_new_child(ui, row_builder);
  const bool keep = form_button(row, kKeepTeamEditsButton, true).clicked;
  const bool revert = form_button(row, kRevertFieldEditsButton, true).clicked;
  (void)ui::ui_allocate_space(ui, row.used_rect().width(), row.used_rect().height());
  if (keep && state.selected_team) {
    if (auto kept = team_library::commit_team_draft(state.library_state, *state.selected_team, draft);
        !kept) {
      // After a refusal the draft stays as typed, so the user can correct it and keep it again.
      state.team_status = kept.error();
    } else {
      state.team_status = team_editor::team_edits_retained_notice();
    }
  } else if (revert && state.selected_team) {
    // Selecting the same team again reloads the draft from its record. This replaces what `draft`
    // refers to, so it is the last step and nothing reads the reference afterwards.
    storage::select_team_for_editing(state, state.selected_team);
  }
}

}  // namespace

bool member_names_equal(const MemberNames& a, const MemberNames& b) {
  return a == b;
}

void draw_team_fields(TeamFieldsDesk& desk, ui::Ui& ui) {
  // Without a draft only the form is left out; the speech bank part below is drawn either way.
  if (desk.state.field_draft) fields(ui, desk.state);
  if (desk.speech_bank_section) {
    desk.speech_bank_section(ui);
    return;
  }
  // Always disabled, as no section is installed to handle it, so its response is not needed.
  const ui::Response open = form_button(ui, kOpenSoundBanksButton, false);
  (void)open;
  note(ui, kNoSpeechSectionHint);
}

}  // namespace zk::team_form
