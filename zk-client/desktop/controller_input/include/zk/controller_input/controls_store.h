// The desktop's store of the gameplay controls: the record in force (`applied`), the copy the
// controls pages edit (`working`), the saved file in the user settings folder, loaded at most once a
// run, and the status line the store reports into. A file that fails any check is refused whole and
// the controls in force stay; the file is written through a temporary file that replaces the old one
// only once it is complete.
#pragma once

#include <expected>
#include <filesystem>

#include "zk/base/text_error.h"
#include "zk/controller_input/controls_page_state.h"
#include "zk/controller_input/gameplay_controls.h"

namespace zk::controller_input {

// Loads the saved controls once per run; a refused file leaves both copies and says why.
void load_gameplay_controls(GameplayControlsPage& store);

// Puts `working` in force and saves it; a conflicting record is dropped (working = applied).
[[nodiscard]] std::expected<void, base::TextError> apply_gameplay_controls(GameplayControlsPage& store);

// Checks and writes the record to `file` through a temporary file beside it.
[[nodiscard]] std::expected<void, base::TextError> save_gameplay_controls(const GameplayControls& controls,
                                                                          const std::filesystem::path& file);

}  // namespace zk::controller_input
