// A shell on the local setup page over the production application model, for the setup upkeep's
// tests.
#pragma once

#include <gtest/gtest.h>

#include "zk/shell/shell_state.h"

namespace zk::setup_modern::testing {

inline shell::ShellState shell_on_setup() {
  shell::ShellState state;
  EXPECT_TRUE(shell::open_home_destination(state, shell::kHomePlay).has_value());
  EXPECT_TRUE(shell::open_local_hotseat_setup(state).has_value());
  EXPECT_EQ(state.page, shell::ShellPage::Setup);
  return state;
}

}  // namespace zk::setup_modern::testing
