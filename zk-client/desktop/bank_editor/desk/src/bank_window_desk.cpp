// The bank editor window's desk: the desktop's data job slot, audio, game data with the tool bytes
// its inspection read, the front end's text language and the shell's page.
#include "zk/bank_editor_desk/bank_window_desk.h"

#include <memory>
#include <string>

#include "zk/bank_preview/speech_cue_catalogue.h"
#include "zk/data_source/folder_panel.h"
#include "zk/frontend_languages/desktop_language.h"
#include "zk/frontend_languages/language_document.h"
#include "zk/menu_workshop_screen/workshop_screen.h"
#include "zk/shell/desktop_state.h"
#include "zk/ui/status_line.h"

namespace zk::bank_editor_desk {
namespace {

// The accepted language document counts while its labels are in use; its LANGID is the one it
// was imported in.
bank_frontend::BankToolLanguage tool_language(const shell::DesktopState& desktop) {
  const std::shared_ptr<const frontend_languages::LanguageDocument>& accepted = desktop.language().accepted;
  if (accepted == nullptr || !accepted->use_supplied_labels) return {};
  return {.chosen = true, .language = accepted->catalog.default_language};
}

bank_frontend::BankWindowDesk window_desk(shell::DesktopState& desktop,
                                          menu_workshop_screen::ModernBanks& banks) {
  return {.state = banks.editor,
          .shell_page = static_cast<std::uint8_t>(desktop.page()),
          .sub_page = desktop.shell().sub_page,
          .slot = desktop.data_job_slot(),
          .audio = desktop.audio_host()};
}

}  // namespace

bool draw_desktop_bank_editor_window(shell::DesktopState& desktop, ui::Ui& root,
                                     const std::map<std::uint16_t, ui::TextureHandle>& bitmaps,
                                     menu_workshop_screen::ModernBanks* banks,
                                     bank_frontend::BankWindowRecord& record) {
  if (banks == nullptr) return false;
  const data_source::DataSourceState& data = desktop.data();
  bool clicked = false;
  // The catalogue fields are the desktop's strings, edited in place while the window draws.
  desktop.edit_bank_catalogue_fields([&](std::string& catalogue_file, std::string& source_bank_folder) {
    bank_frontend::BankEditorWindowDesk desk{
        .window = window_desk(desktop, *banks),
        .record = record,
        .store = *banks->store,
        .sources = menu_workshop_screen::bank_job_sources(desktop),
        .data_status = desktop.data_status_view(),
        .bank_tool = data.bank_tool(),
        .language = tool_language(desktop),
        .bitmaps = &bitmaps,
        .catalogue = data.derived().speech_cue_catalogue == nullptr
                         ? nullptr
                         : static_cast<const bank_preview::SpeechCueCatalogue*>(
                               data.derived().speech_cue_catalogue.get()),
        .source_bank_folder = data.derived().source_bank_folder,
        .typed_data_folder = data.typed_folder_path(),
        .catalogue_file_name = &catalogue_file,
        .source_bank_folder_field = &source_bank_folder,
        .catalogue_summary = data.derived().speech_catalogue_summary,
        // The load reads the file named in the "Catalogue filename" field, which the workshop's speech
        // bank section edits too.
        .load_catalogue =
            [&desktop] {
              desktop.start_speech_cue_catalogue_load(
                  bank_preview::speech_cue_catalogue_job(desktop.speech_catalogue_file()));
            },
        .audio_status = desktop.audio_status_view(),
        .retry_audio = [&desktop] { desktop.request_audio_retry(); },
        .returning_to_team = desktop.leave_fields().bank.saved_shell.has_value(),
        .leave = [&desktop] { desktop.leave_current_page(); },
        .request_leave_page = [&desktop] { desktop.request_leave_page(); },
    };
    clicked = bank_frontend::draw_bank_editor_window(desk, root);
  });
  return clicked;
}

bool desktop_bank_editor_back(shell::DesktopState& desktop, menu_workshop_screen::ModernBanks* banks) {
  if (banks == nullptr) return false;
  bank_frontend::BankWindowDesk desk = window_desk(desktop, *banks);
  return bank_frontend::bank_editor_back(desk);
}

}  // namespace zk::bank_editor_desk
