// The editors opened from the desktop's setup page.
#include "zk/setup_modern/desktop_editor_opening.h"

#include <cstdint>
#include <optional>

#include "zk/scheme_editor/weapon_editor.h"
#include "zk/setup_modern/editor_opening.h"
#include "zk/shell/desktop_state.h"
#include "zk/shell/setup_shell.h"

namespace zk::setup_modern {
namespace {

// Opening the team, terrain or sound bank editor from this setup page changes the shell's page and
// the scheme documents only: nothing of the editor's own state is reset or filled, and no library
// team is offered to start from.
class NoEditorPreparation final : public setup_modern::SetupEditorServices {
 public:
  void prepare_team_editor(std::optional<std::uint64_t> /*team*/, std::uint32_t /*numeric_field*/) override {}
  [[nodiscard]] std::optional<std::uint64_t> first_library_team() const override { return std::nullopt; }
  void prepare_terrain_editor(bool /*from_library*/) override {}
  void prepare_bank_editor(bool /*start_library_load*/) override {}
};

}  // namespace

void open_editor_from_setup(shell::DesktopState& desktop, bool match_preparing, app::EditorKind kind) {
  if (desktop.page() != shell::ShellPage::Setup) return;
  NoEditorPreparation editors;
  shell::DesktopSetupShell setup_shell(desktop);
  // The opening fills the scheme documents from the setup's schemes, in place.
  desktop.edit_scheme_documents([&](scheme_editor::SchemeEditorDocuments& documents) {
    setup_modern::open_setup_editor(
        setup_modern::EditorOpeningDesktop{
            .shell = &setup_shell,
            .schemes = {.documents = &documents,
                        .file_name = nullptr,
                        .discard_prompt_open = nullptr,
                        .reset_dialogs = [&desktop] { desktop.reset_scheme_editor_dialogs(); }},
            .editors = &editors,
            .match_preparation = match_preparing || desktop.match_preparation().has_value(),
            .bank_library_load_attempted = false},
        kind);
  });
}

}  // namespace zk::setup_modern
