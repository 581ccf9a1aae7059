// Test-only fixture of the front-end executable for the language import: the sample resources with
// mission dialog templates added, 2141 and 2144 in UK English, 2141 and 2142 in US English, so that
// a dialog present only in another language can be seen left out.
#pragma once

#include <cstdint>
#include <vector>

#include "zk/testkit/frontend_writer.h"

namespace zk::testkit {

[[nodiscard]] ResourceTreeSpec language_frontend_resources();
[[nodiscard]] std::vector<std::uint8_t> language_frontend_exe();
// The bytes of the mission dialog template the fixture stores (one plain-form template).
[[nodiscard]] std::vector<std::uint8_t> mission_dialog_template_bytes();

}  // namespace zk::testkit
