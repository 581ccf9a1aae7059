// The terrain workshop's check on the decimal shape code the user types, whose lowest bit carries
// the open or cavern type. The name a terrain is saved under follows the terrain library's rule
// (`terrain::check_typed_library_name`).
#pragma once

#include <string>
#include <string_view>

namespace zk::terrain_editor {

// The code text after the type switch: a decimal shape code gets its lowest bit from the cavern
// flag and is written back in unsigned decimal; any other text is returned unchanged.
[[nodiscard]] std::string shape_code_with_type(std::string_view code_text, bool cavern);

}  // namespace zk::terrain_editor
