// What the family's two operations (the refresh and the selection of a variation) share: the
// thumbnail's preparation kind and size, the page their results answer, and the forgetting of the
// document's pending preparation.
#pragma once

#include <cstddef>
#include <cstdint>

#include "zk/terrain_document/terrain_document.h"
#include "zk/terrain_editor/terrain_family.h"
#include "zk/terrain_editor_jobs/terrain_desktop.h"

namespace zk::terrain_editor_refresh::family_jobs {

inline constexpr std::uint32_t kThumbnailKind = 4;
inline constexpr std::size_t kThumbnailBytes =
    std::size_t{terrain_editor::kFamilyThumbnailWidth} * terrain_editor::kFamilyThumbnailHeight * 4U;

inline void forget_pending_preparation(terrain_document::TerrainDocument& document) {
  document.outstanding_request.reset();
  document.code_for_request.reset();
}

inline bool terrain_editor_page(const terrain_editor_jobs::TerrainDesktop& desktop) {
  return (desktop.page == terrain_editor_jobs::kSetupEditorPage ||
          desktop.page == terrain_editor_jobs::kLibraryEditorPage) &&
         desktop.sub_page == terrain_editor_jobs::kTerrainSubPage;
}

}  // namespace zk::terrain_editor_refresh::family_jobs
