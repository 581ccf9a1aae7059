// What the desktop derives from the open game-data folder beside the data source's own record: the
// front-end language accepted in this run, the profile folder store, and the last inspection's
// problem files as the menu shows them.
#pragma once

#include <vector>

#include "zk/frontend_languages/desktop_language.h"
#include "zk/menu/menu_root.h"
#include "zk/profile_content/profile_content.h"

namespace zk::shell {

struct FolderContentRecord {
  frontend_languages::DesktopLanguage language;
  profile_content::ProfileFolderStore profile_store;
  std::vector<menu::ProblemFile> problem_files;
};

}  // namespace zk::shell
