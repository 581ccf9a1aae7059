// The team editors' speech bank section.
#include "zk/team_form/team_speech_bank_chooser.h"

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "zk/bank_editor_picker/speech_bank_choice.h"
#include "zk/bank_editor_picker/team_hand_off.h"
#include "zk/bank_editor_storage/bank_editing_state.h"
#include "zk/bank_library/bank_names.h"
#include "zk/team_editor_storage/team_draft.h"
#include "zk/team_editor_storage/team_editor_state.h"
#include "zk/team_form/team_fields_form.h"
#include "zk/team_library/team_fields.h"
#include "zk/team_library/team_library_document.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/choice_popup.h"
#include "zk/ui/popup_rows.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_id.h"
#include "zk/ui/widget_text.h"
#include "zk/ui/widgets.h"

namespace zk::team_form {
namespace {

// What the drop-down shows for a name: the saved bank's own name when one answers to it.
std::string shown_bank_name(const bank_editor_storage::BankEditingState& banks, const std::string& name) {
  // A name that no saved bank answers to comes back unchanged, so it still has something to show.
  if (const bank_library::SoundBank* bank =
          bank_editor_picker::find_user_bank_by_name(banks.library.saved_library, name))
    return bank->name;
  return name;
}

// The flag can only narrow what the surrounding Ui allows: inside a disabled area the button stays
// disabled. The earlier state is put back before returning, or the widgets drawn next would
// inherit this button's.
ui::Response section_button(ui::Ui& ui, std::string_view text, bool enabled) {
  const bool was_enabled = ui.enabled();
  ui.set_enabled(was_enabled && enabled);
  ui::ButtonParams params;
  params.id = ui::widget_id_with_key(ui.id(), text);
  params.text = ui::widget_text_from_str(text);
  ui::Response response = ui::ui_button(ui, std::move(params));
  ui.set_enabled(was_enabled);
  return response;
}

}  // namespace

// Checks run in a fixed order: the name rule, the bank itself, a selected team, an open draft,
// then the assignment. The first one that fails puts its message in the bank status and returns,
// so the later steps never see a bad name or a missing draft.
void assign_team_speech_bank(SpeechBankChooserDesk& desk, std::string name) {
  std::string& status = desk.banks.status;
  // The team keeps the name as its speech bank, so it must pass the bank name rule; the section
  // words the encoding and the one-folder faults in its own sentences.
  if (auto refused = bank_library::bank_name_refusal(name)) {
    // Each case returns, so a refused name does not reach the checks below. Encoding puts a prefix
    // before the refusal's message, Path shows the message alone, and the other two share one
    // fixed sentence.
    switch (refused->fault) {
      case bank_library::BankNameFault::Encoding:
        status = std::string(bank_editor_picker::kBankNameEncoding) + refused->message;
        return;
      case bank_library::BankNameFault::Length:
      case bank_library::BankNameFault::NotOneFolder:
        status = std::string(bank_editor_picker::kUnsafeBankName);
        return;
      case bank_library::BankNameFault::Path:
        status = std::move(refused->message);
        return;
    }
  }
  if (auto speaks = bank_editor_picker::verify_speech_bank_choice(desk.banks, name, desk.game_data);
      !speaks) {
    status = std::move(speaks.error());
    return;
  }
  team_editor_storage::TeamEditorState& team = desk.team;
  if (!team.selected_team) {
    status = std::string(kChooseTeamBeforeBank);
    return;
  }
  if (!team.field_draft) {
    status = std::string(kTeamEditorClosed);
    return;
  }
  // Both status texts are written only after this succeeds. On a refusal the bank status takes the
  // error and the team status keeps its earlier text.
  if (auto kept = team_editor_storage::assign_draft_speech_bank(team, name); !kept) {
    status = std::move(kept.error());
    return;
  }
  team.team_status = std::string(kSpeechBankAssignedTeamStatus);
  status = std::string(kSpeechBankAssignedBankStatus);
}

void team_speech_bank_chooser(SpeechBankChooserDesk& desk, ui::Ui& ui) {
  // Runs on every draw and before the choices are gathered, so a change it makes to the banks
  // already shows in this frame's list.
  if (desk.finish_bank_editing) desk.finish_bank_editing();
  // Asks for the load only while the data job is idle, and asks again on later draws until
  // library_load_requested is set.
  if (!desk.banks.library_load_requested && desk.data_job_idle && desk.start_bank_library_load)
    desk.start_bank_library_load();

  std::vector<std::string> choices = bank_editor_picker::speech_bank_choices(desk.banks, desk.game_data);
  const ui::Response caption = ui::ui_label(ui, std::string(kSpeechBankChooserLabel));

  // One string serves as the drop-down's face and as the value given to accessibility, so the two
  // agree. It is made before the rows run, so a change they make to the choice appears here on the
  // next draw.
  const std::string anchor =
      desk.choice.empty() ? std::string(kChooseABank) : shown_bank_name(desk.banks, desk.choice);
  ui::ChoicePopup popup{ui::widget_id_from_key(kSpeechBankChooserKey), ui::widget_text_from_string(anchor)};
  const bool nothing_to_choose = choices.empty();
  const ui::ChoicePopupResponse dropdown = ui::choice_popup(ui, std::move(popup), [&](ui::Ui& list) {
    if (nothing_to_choose) (void)ui::ui_label(list, std::string(kNoSpeechBanksRow));
    for (std::string& entry : choices) {
      // The label must be made before the entry is moved into the row. The strings may be moved
      // out because the list is built afresh on each call.
      const std::string label = shown_bank_name(desk.banks, entry);
      (void)ui::popup_choice_row(list, desk.choice, std::move(entry), label);
    }
  });
  ui::ControlInfo info;
  info.kind = ui::kKindComboBox;
  info.label = std::string(kSpeechBankChooserLabel);
  info.value_text = anchor;
  info.enabled = dropdown.anchor.interactive;
  ui::describe_widget_node(ui.context(), dropdown.anchor.id, dropdown.anchor.rect, std::move(info));
  (void)ui::set_widget_labelled_by(dropdown.anchor, caption.id);
  if (nothing_to_choose) (void)ui::ui_label(ui, std::string(kNoSpeechBanks));

  // An empty choice keeps the button disabled, so assigning starts with a name. The name is passed
  // by value, and the desk's choice stays as it was.
  if (section_button(ui, kAssignSpeechBankButton, desk.data_job_idle && !desk.choice.empty()).clicked)
    assign_team_speech_bank(desk, desk.choice);

  const ui::Response open = section_button(ui, kOpenSoundBanksButton, desk.data_job_idle);
  // The request is cleared as it is served; left set, it would pull the focus back to this button
  // on every draw.
  if (desk.focus_request) {
    desk.focus_request = false;
    ui::request_focus_and_scroll(open);
  }
  // A failed opening shows its error and starts no load. The status label comes last, so a message
  // set anywhere above shows in the same frame.
  if (open.clicked && desk.open_sound_banks) {
    if (auto opened = desk.open_sound_banks(); !opened) {
      desk.banks.status = std::move(opened.error());
    } else if (!desk.banks.library_load_requested && desk.start_bank_library_load) {
      desk.start_bank_library_load();
    }
  }
  (void)ui::ui_label(ui, desk.banks.status);
}

}  // namespace zk::team_form
