// What the artwork import panel asked for in one frame. The panel reads the data source record and
// returns this; the record's owner applies it, so that the panel never writes the record itself.
#pragma once

#include <optional>
#include <string>

#include "zk/ui/widget_id.h"

namespace zk::data_source {

struct DataSourceState;

struct ArtworkPanelAction {
  // The Retry button took the focus that the panel asked for when the import was cancelled.
  bool focus_request_taken = false;
  // Retry: the front end imports the artwork again when it next asks for it.
  bool import_again = false;
  // Cancel: the button that asks for the focus back once the job has ended, and the status the
  // panel shows from then on.
  std::optional<ui::WidgetId> cancelled_from;
  std::string cancelled_status;
};

// Applies the panel's action in the order the panel met it: the focus request it took, Retry, then
// Cancel, which stops the running job and forgets its request so that its late result is dropped.
void apply_artwork_panel_action(DataSourceState& state, const ArtworkPanelAction& action);

}  // namespace zk::data_source
