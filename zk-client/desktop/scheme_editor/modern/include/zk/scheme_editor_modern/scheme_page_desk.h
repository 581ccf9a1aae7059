// What the modern scheme editor page and its panels read and change of the desktop for one frame:
// the scheme editor's storage desk (documents, editor state, data job slot, status line and the
// shell's services), the open game data and the desktop's supplied scheme lists.
#pragma once

#include <memory>

#include "zk/scheme_editor_storage/scheme_storage.h"
#include "zk/scheme_editor_storage/scheme_storage_drafts.h"
#include "zk/scheme_navigation/scheme_navigation.h"

namespace zk::assets {
struct AssetStore;
}

namespace zk::scheme_editor_modern {

using scheme_library::SchemeKind;

struct SchemePageDesk {
  scheme_editor_storage::SchemeStorageDesk& storage;
  // The opened game-data folder; none before one is opened.
  std::shared_ptr<const assets::AssetStore> game_data{};
  // The desktop's lists of the game data's supplied schemes, listed on first use; none lists nothing.
  scheme_navigation::SchemeFileListing supplied{};
  // What a save draft records of the game-data source, so that a changed source refuses it.
  scheme_editor_storage::SchemeDraftSource draft_source{};
};

// Whether no data job runs: every control that starts file work or changes a document waits for it.
[[nodiscard]] bool scheme_page_idle(const SchemePageDesk& desk);
// Whether the kind's document exists and its working copy differs from its original bytes.
[[nodiscard]] bool scheme_unapplied_edits(const SchemePageDesk& desk, SchemeKind kind);

}  // namespace zk::scheme_editor_modern
