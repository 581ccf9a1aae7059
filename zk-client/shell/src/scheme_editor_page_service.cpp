// The shell's scheme editor pages: the modern page over the desktop's scheme editor state, its
// documents, the open game data and the desktop's supplied scheme lists.
#include <memory>

#include "zk/scheme_editor_modern/scheme_editor_page.h"
#include "zk/scheme_editor_storage/scheme_storage.h"
#include "zk/scheme_navigation/scheme_navigation.h"
#include "zk/shell/desktop_state.h"
#include "zk/shell/shell_pages.h"

namespace zk::shell {

void ShellPageServices::scheme_editor_page(DesktopState& desktop, ui::Ui& ui, bool weapons) {
  scheme_editor_storage::SchemeStorageDesk storage = desktop.scheme_storage_desk();
  scheme_editor_modern::SchemePageDesk desk{
      .storage = storage,
      .game_data = desktop.asset_store(),
      .supplied = [&desktop](const assets::AssetStore* store) -> const scheme_navigation::SchemeFileLists& {
        return desktop.list_supplied_schemes(store);
      },
      .draft_source = {desktop.data().data_folder(), desktop.asset_store(), desktop.inspection_generation()}};
  scheme_editor_modern::scheme_editor_page(
      desk, ui, weapons ? scheme_library::SchemeKind::Weapons : scheme_library::SchemeKind::Options);
  // The page-leave guard reads what the editor now waits for.
  desktop.sync_scheme_request();
}

}  // namespace zk::shell
