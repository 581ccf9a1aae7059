// The unit of every host setup panel: one label, one value and the change mark.
#pragma once

#include <string>

namespace zk::joiner_view {

// One row of a host setup panel: the label, the value (empty when the row has none) and whether
// it differs from the Setup the host shared before.
struct HostSetupRow {
  std::string label;
  std::string value;
  bool changed = false;
  friend bool operator==(const HostSetupRow&, const HostSetupRow&) = default;
};

}  // namespace zk::joiner_view
