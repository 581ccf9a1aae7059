// The tests' arrangement of the fields of a data source record that only the library's own
// operations write: the folder panel's fields, what the open folder brings beside its path and store,
// the user-terrain slot, the pending-operation markers, the installed artwork and the state derived
// from the open folder, set as the test needs them where the operations would reach them only
// through a longer way.
#pragma once

#include "zk/data_source/data_source_state.h"

namespace zk::data_source::test_support {

[[nodiscard]] FolderPanelFields& folder_panel_fields(DataSourceState& state);
[[nodiscard]] OpenFolderFields& open_folder_fields(DataSourceState& state);
[[nodiscard]] UserTerrainSlot& user_terrain_slot(DataSourceState& state);
[[nodiscard]] PendingOperationMarkers& pending_markers(DataSourceState& state);
[[nodiscard]] InstalledArtwork& installed_artwork(DataSourceState& state);
[[nodiscard]] FolderDerivedState& folder_derived(DataSourceState& state);

}  // namespace zk::data_source::test_support
