// The install target's copy: every alternative holds only owned values, so a copy of the variant is
// the deep copy the status snapshots need.
#include "zk/update/install_target.h"

namespace zk::update {

InstallTarget copy_install_target(const InstallTarget& target) {
  return target;
}

}  // namespace zk::update
