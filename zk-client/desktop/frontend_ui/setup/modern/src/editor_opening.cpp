// The editors opened from the setup and library pages.
#include "zk/setup_modern/editor_opening.h"

#include <algorithm>
#include <memory>

#include "zk/formats/weapon_scheme.h"
#include "zk/scheme_editor/scheme_document.h"
#include "zk/scheme_editor/weapon_editor.h"
#include "zk/shell/setup_shell.h"
#include "zk/shell/shell_state.h"

namespace zk::setup_modern {
namespace {

// The seven signature bytes are read at offsets 16 to 22.
constexpr std::size_t kWeaponSignatureOffset = 16;
constexpr std::string_view kWeaponSignature = "WEPFILE";

// The size is tested first because the comparison reads at a fixed offset without a bounds check
// of its own.
[[nodiscard]] bool carries_weapon_signature(const std::vector<std::uint8_t>& bytes) {
  if (bytes.size() != formats::kWeaponSchemeBytes) return false;
  return std::equal(kWeaponSignature.begin(), kWeaponSignature.end(), bytes.begin() + kWeaponSignatureOffset,
                    [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; });
}

// Closes leftover prompts for either scheme editor, but fills a document only when coming from the
// setup; opened from the library, the documents stay as they are.
void prepare_scheme_editor(const EditorOpeningDesktop& desktop, app::EditorKind kind, bool from_setup) {
  const SchemeEditorOpening& schemes = desktop.schemes;
  // The pointers and the callback are optional: the opening from the desktop's setup page passes
  // null for the prompt flag and the file name.
  if (schemes.discard_prompt_open != nullptr) *schemes.discard_prompt_open = false;
  if (schemes.reset_dialogs) schemes.reset_dialogs();
  if (schemes.file_name != nullptr && schemes.file_name->empty()) *schemes.file_name = kDefaultSchemeFileName;
  if (!from_setup || schemes.documents == nullptr) return;
  const shell::ShellState& shell = desktop.shell->state();
  if (kind == app::EditorKind::Options) {
    // Cleared before opening, so that missing or unreadable bytes cannot leave the previous scheme
    // in the editor.
    schemes.documents->options.reset();
    if (shell.options_file) {
      auto opened = scheme_editor::open_option_scheme_document(base::Bytes(*shell.options_file));
      // Bytes that do not open leave the editor without a document; nothing is said here.
      if (opened) schemes.documents->options = *std::move(opened);
    }
    return;
  }
  schemes.documents->weapons.reset();
  if (shell.weapons_file_present != 0 && carries_weapon_signature(shell.weapons_file)) {
    auto document = std::make_unique<formats::WeaponSchemeDocument>();
    std::copy(shell.weapons_file.begin(), shell.weapons_file.end(), document->working.begin());
    // Both copies start out equal, so the document opens without any edits.
    document->original = document->working;
    schemes.documents->weapons = std::move(document);
  }
}

}  // namespace

void open_setup_editor(const EditorOpeningDesktop& desktop, app::EditorKind kind) {
  const shell::ShellState& shell = desktop.shell->state();
  if (shell.page != shell::ShellPage::Setup && shell.page != shell::ShellPage::Library) return;
  // Nothing is prepared unless the shell has changed the page, so a refused opening leaves the
  // editors' state untouched.
  if (!desktop.shell->open_editor_page(kind)) return;
  // `shell.page` now holds the page after the transition: `SetupEditor` means that the editor was
  // opened from the setup, anything else that it came from the library.
  const bool from_setup = shell.page == shell::ShellPage::SetupEditor;
  switch (kind) {
    case app::EditorKind::Teams: {
      const std::optional<std::uint64_t> first = desktop.editors->first_library_team();
      // With an empty library there is no team to pass on, and the field argument changes from 0
      // to `kEmptyLibraryTeamField`.
      desktop.editors->prepare_team_editor(first, first ? 0 : kEmptyLibraryTeamField);
      break;
    }
    case app::EditorKind::Options:
    case app::EditorKind::Weapons:
      prepare_scheme_editor(desktop, kind, from_setup);
      break;
    case app::EditorKind::Terrain:
      desktop.editors->prepare_terrain_editor(!from_setup);
      break;
    case app::EditorKind::SoundBanks:
      // The bank library is loaded on opening only if that was not attempted before and no match
      // is being prepared.
      desktop.editors->prepare_bank_editor(!desktop.bank_library_load_attempted &&
                                           !desktop.match_preparation);
      break;
  }
}

}  // namespace zk::setup_modern
