// The desktop's transitions over the local setup's documents: the scheme selectors' record, the
// setup memory and the scheme editors' documents, each carried out by the record library's own
// operation.
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "zk/assets/asset_store.h"
#include "zk/scheme_editor/weapon_editor.h"
#include "zk/scheme_navigation/scheme_navigation.h"
#include "zk/setup_memory/setup_profile.h"
#include "zk/setup_selectors/scheme_selectors.h"
#include "zk/shell/desktop_state.h"

namespace zk::shell {

// Refills the record's own supplied lists in place and hands back a reference to them, not a copy.
// A caller that keeps the reference sees later refills, and sees empty lists once
// forget_supplied_schemes has run.
const scheme_navigation::SchemeFileLists& DesktopState::list_supplied_schemes(
    const assets::AssetStore* store) {
  setup_selectors::list_scheme_files(documents_.setup_schemes->supplied, store);
  return documents_.setup_schemes->supplied;
}

// Only the supplied lists are reset; the recorded choices in the same setup_schemes record stay.
void DesktopState::forget_supplied_schemes() {
  documents_.setup_schemes->supplied = {};
}

void DesktopState::record_setup_scheme_choice(scheme_library::SchemeKind kind,
                                              setup_selectors::SchemeChoiceRecord record) {
  setup_selectors::record_scheme_choice(*documents_.setup_schemes, kind, std::move(record));
}

void DesktopState::await_setup_scheme_file(scheme_library::SchemeKind kind, std::string path) {
  setup_selectors::await_scheme_file(*documents_.setup_schemes, kind, std::move(path));
}

void DesktopState::record_applied_setup_scheme(scheme_library::SchemeKind kind,
                                               const app::ChoiceRef& draft_scheme) {
  setup_selectors::record_applied_scheme(*documents_.setup_schemes, kind, draft_scheme);
}

void DesktopState::keep_setup_record_file(std::string file) {
  setup_memory::keep_setup_record_file(*documents_.setup_memory, std::move(file));
}

void DesktopState::note_imported_game_setup(std::vector<std::uint8_t> block) {
  setup_memory::note_imported_game_setup(*documents_.setup_memory, std::move(block));
}

// The desktop argument is taken by value, so filling in its memory pointer does not touch the
// caller's struct. Whatever pointer the caller put there is overwritten, which ties the restore to
// this state's own setup memory. The pointer does not own the memory; documents_ keeps it.
void DesktopState::apply_restored_setup_profile(setup_memory::SetupProfileDesktop desktop,
                                                setup_memory::RestoredSetup restored) {
  desktop.memory = documents_.setup_memory.get();
  setup_memory::apply_restored_setup_profile(desktop, std::move(restored));
}

std::expected<void, base::TextError> DesktopState::load_scheme_into_editor(scheme_library::SchemeKind kind,
                                                                           base::Bytes bytes) {
  return scheme_editor::load_weapon_scheme_into_editor(*documents_.schemes, kind, bytes);
}

// Takes ownership, and the weapon document held before is destroyed by the assignment, so pointers
// into it must not be kept across this call.
void DesktopState::replace_weapon_document(std::unique_ptr<formats::WeaponSchemeDocument> document) {
  documents_.schemes->weapons = std::move(document);
}

// The callback runs before this method returns and changes the live documents directly, with no
// copy to fall back on. An empty std::function throws std::bad_function_call.
void DesktopState::edit_scheme_documents(
    const std::function<void(scheme_editor::SchemeEditorDocuments&)>& edit) {
  edit(*documents_.schemes);
}

}  // namespace zk::shell
