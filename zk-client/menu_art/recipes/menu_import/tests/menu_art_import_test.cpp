// The menu's "menu-art" worker on the fixture folder with the fixture executable: its one bundle
// holds every named artwork of the recipes.
#include "zk/menu_art_import/menu_art_import.h"

#include <gtest/gtest.h>

#include "zk/assets/asset_store.h"
#include "zk/assets/asset_stream.h"
#include "zk/menu_art_recipes/menu_art_recipes.h"
#include "zk/testkit/game_folder.h"
#include "zk/testkit/menu_art_writer.h"

namespace zk::menu_art_import {
namespace {

// The index is built only after frontend.exe is in the folder, so the store handed to the worker
// already knows the fixture executable.
TEST(MenuArtImport, TheWorkerYieldsEveryNamedArtwork) {
  testkit::GameFolder folder;
  folder.add_required_files();
  folder.add_file("frontend.exe", testkit::menu_art_frontend_exe());
  auto built = assets::build_asset_index(folder.root(), assets::standard_asset_source_limits());
  ASSERT_TRUE(built.has_value());
  const auto store = std::make_shared<const assets::AssetStore>(*std::move(built));

  // The worker is called directly on this thread, so its bundle must be waiting in the channel
  // when the call returns; try_receive runs once, without waiting.
  menu::MenuArtChannel channel;
  menu::menu_art_worker(store, frontend_menu_art_import(), channel);
  auto bundle = channel.try_receive();
  ASSERT_TRUE(bundle.has_value());
  const auto* pictures = std::get_if<menu::MenuArtPictures>(&bundle->pictures);
  // The message expression is evaluated only when the assertion fails, which is when the variant
  // holds the sentence; on success std::get of the string would throw.
  ASSERT_NE(pictures, nullptr) << std::get<std::string>(bundle->pictures);

  std::vector<std::string> expected = {"paper",    "logo",     "tumbetStrip", "s262grey",
                                       "strip340", "strip341", "strip244"};
  for (const std::uint16_t id : menu_art_recipes::kFigureBitmaps)
    expected.push_back("s" + std::to_string(id));
  for (const std::uint16_t id : menu_art_recipes::kPlainBitmaps) expected.push_back(std::to_string(id));
  // With 7 fixed names, 30 figures and 19 plain copies, 56 entries are expected. An equal count
  // together with finding each name rules out extra entries.
  EXPECT_EQ(pictures->size(), expected.size());
  for (const std::string& name : expected) {
    const auto found = pictures->find(name);
    ASSERT_NE(found, pictures->end()) << name;
    EXPECT_EQ(found->second.pixels.size(), std::size_t{found->second.width} * found->second.height * 4)
        << name;
  }
  EXPECT_EQ(pictures->at("paper").width, 618U);
}

// One hundred bytes of 'x' are refused as an executable, and the check's sentence must travel
// through the import's unexpected result into the string side of the bundle.
TEST(MenuArtImport, ARefusedExecutableGivesTheWorkerItsSentence) {
  testkit::GameFolder folder;
  folder.add_required_files();
  folder.add_file("frontend.exe", std::string(100, 'x'));
  auto built = assets::build_asset_index(folder.root(), assets::standard_asset_source_limits());
  ASSERT_TRUE(built.has_value());
  menu::MenuArtChannel channel;
  menu::menu_art_worker(std::make_shared<const assets::AssetStore>(*std::move(built)),
                        frontend_menu_art_import(), channel);
  auto bundle = channel.try_receive();
  ASSERT_TRUE(bundle.has_value());
  ASSERT_TRUE(std::holds_alternative<std::string>(bundle->pictures));
  // The wording is left free; only an empty sentence fails.
  EXPECT_FALSE(std::get<std::string>(bundle->pictures).empty());
}

}  // namespace
}  // namespace zk::menu_art_import
