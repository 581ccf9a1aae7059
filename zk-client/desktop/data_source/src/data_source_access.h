// The data source library's write access to the fields of its record that only its own operations
// write; nothing outside the library includes it.
#pragma once

#include "zk/data_source/data_source_state.h"

namespace zk::data_source {

struct DataSourceAccess {
  [[nodiscard]] static FolderPanelFields& folder_panel(DataSourceState& state) { return state.folder_panel_; }
  [[nodiscard]] static FolderInspectionFields& inspection(DataSourceState& state) {
    return state.inspection_;
  }
  [[nodiscard]] static LegacyInspectionFields& legacy(DataSourceState& state) { return state.legacy_; }
  [[nodiscard]] static OpenFolderFields& open_folder(DataSourceState& state) { return state.open_folder_; }
  [[nodiscard]] static UserTerrainSlot& user_terrain(DataSourceState& state) { return state.user_terrain_; }
  [[nodiscard]] static PendingOperationMarkers& markers(DataSourceState& state) { return state.markers_; }
  [[nodiscard]] static DataStatusLines& status(DataSourceState& state) { return state.status_; }
  [[nodiscard]] static InstalledArtwork& artwork(DataSourceState& state) { return state.artwork_; }
  [[nodiscard]] static FolderDerivedState& derived(DataSourceState& state) { return state.derived_; }
};

// The folder panel's fields.
[[nodiscard]] inline FolderPanelFields& folder_panel(DataSourceState& state) {
  return DataSourceAccess::folder_panel(state);
}

// What the installed folder's inspection found.
[[nodiscard]] inline FolderInspectionFields& folder_inspection(DataSourceState& state) {
  return DataSourceAccess::inspection(state);
}

// The setup's last legacy file inspection.
[[nodiscard]] inline LegacyInspectionFields& legacy_inspection_fields(DataSourceState& state) {
  return DataSourceAccess::legacy(state);
}

// What the open folder brings beside its path and store.
[[nodiscard]] inline OpenFolderFields& open_folder_fields(DataSourceState& state) {
  return DataSourceAccess::open_folder(state);
}

// The user-terrain slot.
[[nodiscard]] inline UserTerrainSlot& user_terrain_slot(DataSourceState& state) {
  return DataSourceAccess::user_terrain(state);
}

// The pending-operation markers.
[[nodiscard]] inline PendingOperationMarkers& pending_markers(DataSourceState& state) {
  return DataSourceAccess::markers(state);
}

// The pages' status lines.
[[nodiscard]] inline DataStatusLines& status_lines(DataSourceState& state) {
  return DataSourceAccess::status(state);
}

// The installed front-end artwork.
[[nodiscard]] inline InstalledArtwork& installed_artwork(DataSourceState& state) {
  return DataSourceAccess::artwork(state);
}

// What other views read from the open folder.
[[nodiscard]] inline FolderDerivedState& folder_derived(DataSourceState& state) {
  return DataSourceAccess::derived(state);
}

}  // namespace zk::data_source
