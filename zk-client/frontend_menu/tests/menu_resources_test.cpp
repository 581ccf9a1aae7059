// Control lookups of a dialog template.
#include "zk/frontend_menu/menu_resources.h"

#include <gtest/gtest.h>

namespace zk::frontend_menu {
namespace {

// A lookup with a kind needs number and kind to match on the same control: 5040 is present but has
// kind 1, so asking for it as a checkbox fails.
TEST(DialogTemplate, FindsControlsByIdAndByIdWithKind) {
  const DialogTemplate dialog{{{5016, kDialogCheckboxKind}, {5040, 1}}};
  EXPECT_TRUE(dialog.contains(5016));
  EXPECT_TRUE(dialog.contains(5040));
  EXPECT_FALSE(dialog.contains(5041));
  EXPECT_TRUE(dialog.contains(5016, kDialogCheckboxKind));
  EXPECT_FALSE(dialog.contains(5040, kDialogCheckboxKind));
  EXPECT_FALSE(DialogTemplate{}.contains(5016));
}

}  // namespace
}  // namespace zk::frontend_menu
