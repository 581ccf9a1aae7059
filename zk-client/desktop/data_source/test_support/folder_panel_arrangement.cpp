// The tests' write access to the record's library-written fields, through the library's own.
#include "folder_panel_arrangement.h"

#include "data_source_access.h"

namespace zk::data_source::test_support {

// The library's function has a different name here, so the call needs no namespace.
FolderPanelFields& folder_panel_fields(DataSourceState& state) {
  return folder_panel(state);
}

OpenFolderFields& open_folder_fields(DataSourceState& state) {
  // The namespace is spelled out because this wrapper has the same name and parameter as the
  // library's function; an unqualified call would find the wrapper as well. The wrappers below
  // follow the same rule.
  return data_source::open_folder_fields(state);
}

UserTerrainSlot& user_terrain_slot(DataSourceState& state) {
  return data_source::user_terrain_slot(state);
}

PendingOperationMarkers& pending_markers(DataSourceState& state) {
  return data_source::pending_markers(state);
}

InstalledArtwork& installed_artwork(DataSourceState& state) {
  return data_source::installed_artwork(state);
}

FolderDerivedState& folder_derived(DataSourceState& state) {
  return data_source::folder_derived(state);
}

}  // namespace zk::data_source::test_support
