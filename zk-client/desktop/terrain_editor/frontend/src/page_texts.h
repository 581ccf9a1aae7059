// The texts of the terrain page and its dialogs: a front-end string by number with its built-in
// fallback, and a front-end string as help text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "zk/terrain_frontend/original_terrain_page.h"

namespace zk::terrain_frontend {

// The front-end string `id` by the language rule, else `fallback` (also for id 0 and without
// strings).
[[nodiscard]] std::string page_text_or(const TerrainPageResources& resources, std::uint16_t id,
                                       std::string_view fallback);

// The front-end string `id` as a control's help text: none when it is missing or empty.
[[nodiscard]] std::optional<std::string> page_help_text(const TerrainPageResources& resources,
                                                        std::uint16_t id);

}  // namespace zk::terrain_frontend
