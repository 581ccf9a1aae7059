// The network rounds panel's status line: the start of the next round over everything, then the
// status message, the lobby's hint, and the host's or the joiners' own line.
#include "zk/menu_results/network_rounds_status.h"

#include <gtest/gtest.h>

#include <vector>

namespace zk::menu_results {
namespace {

TEST(NetworkRoundsStatus, TheFirstLineThatApplies) {
  struct Case {
    NetworkRoundsStatus status;
    std::string_view text;
  };
  for (const Case& c : std::vector<Case>{
           {{.starting = true, .status_message = "Still receiving the host's Setup.", .hint = "Pick a team", .host = false},
            "Starting the next round\u2026"},
           {{.starting = true, .host = true}, "Starting the next round\u2026"},
           {{.status_message = "Still receiving the host's Setup.", .hint = "Pick a team"},
            "Still receiving the host's Setup."},
           {{.hint = "Pick a team", .host = true}, "Pick a team"},
           {{.host = true}, "Press Go! for the next round."},
           {{}, "Waiting for the host to start the next round."},
           {{.hint = ""}, ""},  // an empty hint is still the hint
       }) {
    EXPECT_EQ(network_rounds_status_text(c.status), c.text);
  }
}

}  // namespace
}  // namespace zk::menu_results
