// The comfort choice record for the tests of the classic controls and of the libraries above them,
// until the comfort and display choices define its reader: this library defines `comfort_choice`
// over the record in the UI context, and writes the record as the root frame does every frame.
#pragma once

#include "zk/frontend_controls/comfort.h"

namespace zk::frontend_controls::testing {

// Stores the record under "normal-ui-comfort-choice"; a record whose `high_contrast` is 2 removes
// it, so that nothing is stored.
void store_comfort_record(const ui::UiContext& context, const presentation::ComfortChoice& comfort);

}  // namespace zk::frontend_controls::testing
