// The supplied scheme lists built from the game data's index: the two folders in any letter case,
// the paths as the index spells them in byte order, other files and folders left out, and a list
// built once.
#include <gtest/gtest.h>

#include <memory>

#include "zk/assets/asset_store.h"
#include "zk/setup_selectors/scheme_selectors.h"
#include "zk/testkit/game_folder.h"

namespace zk::setup_selectors {
namespace {

TEST(SchemeListing, ListsTheSuppliedSchemesOfBothKinds) {
  testkit::GameFolder folder;
  folder.add_file("Options/Tumbets.opt", "x")
      .add_file("Options/Beginner.OPT", "x")
      .add_file("Options/notes.txt", "x")
      .add_file("WEAPONS/Classic.wep", "x")
      .add_file("WEAPONS/a.b.wep", "x")
      .add_file("Weapons-old/Other.wep", "x")
      .add_file("Data/Options/Nested.opt", "x");
  auto store = assets::build_asset_index(folder.root(), assets::standard_asset_source_limits());
  ASSERT_TRUE(store) << store.error().message();

  SuppliedSchemeLists lists;
  list_scheme_files(lists, nullptr);
  EXPECT_FALSE(lists.built);
  list_scheme_files(lists, &*store);
  EXPECT_TRUE(lists.built);
  EXPECT_EQ(lists.options, (std::vector<std::string>{"Options/Beginner.OPT", "Options/Tumbets.opt"}));
  EXPECT_EQ(lists.weapons, (std::vector<std::string>{"WEAPONS/Classic.wep", "WEAPONS/a.b.wep"}));

  // Built lists stay as they are.
  lists.options.clear();
  list_scheme_files(lists, &*store);
  EXPECT_TRUE(lists.options.empty());
}

}  // namespace
}  // namespace zk::setup_selectors
