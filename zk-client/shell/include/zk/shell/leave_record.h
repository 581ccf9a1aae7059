// What the leave protocol keeps between one leave of a page and the next: the editors' leave fields
// and the return from the missions page to the setup it left.
#pragma once

#include "zk/shell/leave_page.h"
#include "zk/shell/setup_rebuild.h"

namespace zk::shell {

struct LeaveRecord {
  LeavePageFields fields;
  MissionReturnState missions;
};

}  // namespace zk::shell
