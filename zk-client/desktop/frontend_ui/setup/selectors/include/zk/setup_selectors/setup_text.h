// How the setup blocks here read the earlier game's texts: the page's own lookup of a string id by
// the front end's language rule, which answers none for an id without a text.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace zk::setup_selectors {

using SetupTextLookup = std::function<std::optional<std::string>(std::uint16_t)>;

}  // namespace zk::setup_selectors
