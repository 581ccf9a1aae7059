// The sentences of the team library's storage that both team editors show: the running save, and
// the ending of a refusal or a lost job that left the library as it was.
#pragma once

#include <string_view>

#include "zk/team_library/team_library.h"

namespace zk::team_editor_storage {

inline constexpr std::string_view kSavingTeamLibraryStatus = "Saving team library…";
using team_library::kExistingTeamsRetained;

}  // namespace zk::team_editor_storage
