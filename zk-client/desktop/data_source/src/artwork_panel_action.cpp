// The artwork import panel's action applied to the data source record.
#include "zk/data_source/artwork_panel_action.h"

#include "data_source_access.h"
#include "zk/data_source/data_job.h"
#include "zk/data_source/data_source_state.h"
#include "zk/data_source/data_status.h"

namespace zk::data_source {

// Applies one panel action in a fixed order: a taken focus request is cleared before a cancel sets
// its own, so when both come together the cancel's request remains. The cancelled job keeps the
// slot busy until its end is polled.
void apply_artwork_panel_action(DataSourceState& state, const ArtworkPanelAction& action) {
  if (action.focus_request_taken) pending_markers(state).menu_art_focus_request.reset();
  if (action.import_again) pending_markers(state).menu_art_import_attempted = false;
  if (action.cancelled_from) {
    pending_markers(state).menu_art_focus_request = *action.cancelled_from;
    cancel_data_job(state.slot);
    pending_markers(state).menu_art_job.reset();
    show_data_status(state, DataStatusLine::MenuArt, action.cancelled_status);
  }
}

}  // namespace zk::data_source
