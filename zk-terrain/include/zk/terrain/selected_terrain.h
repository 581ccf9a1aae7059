// The resource name under which an adopted landscape becomes the Setup's terrain, for the next
// match and its rematches; network play shares the host's terrain under the same name.
#pragma once

#include <string_view>

namespace zk::terrain {

inline constexpr std::string_view kSelectedUserTerrain = "UserTerrain/Selected.lnd";

}  // namespace zk::terrain
