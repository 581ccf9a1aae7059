// The diorama loader on the fixture game folder: a whole load on its own thread, a job that brings
// its own catalogue, the failure answers with their tag and number, one answer per loader and the
// dropped receiver, and the packing of theme sprites into sheets.
#include "zk/diorama/diorama_loader.h"
#include "worker_wait.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "zk/assets/asset_store.h"
#include "zk/assets/asset_stream.h"
#include "zk/menu_art_frontend/menu_pictures.h"
#include "zk/platform/thread.h"
#include "zk/testkit/game_folder.h"

namespace zk::diorama {
namespace {

// Returns null after recording the failure, so a broken fixture reaches the loader as a job
// without a store.
std::shared_ptr<const assets::AssetStore> open_store(const testkit::GameFolder& folder) {
  auto store = assets::build_asset_index(folder.root(), assets::standard_asset_source_limits());
  EXPECT_TRUE(store.has_value());
  if (!store) return nullptr;
  return std::make_shared<const assets::AssetStore>(*std::move(store));
}

// The fixture's theme and water archives, with or without its sprite archive.
void write_theme_only(testkit::GameFolder& folder) {
  const testkit::MatchDataFixture data = testkit::match_data_fixture();
  folder.add_file(testkit::kMatchLevelArchive, data.level.build());
  folder.add_file(testkit::kMatchWaterArchive, data.water.build());
}

// Builds a job with no catalogue, so the loader has to read one unless the test sets it. The fixed
// name and generation let the tests check that both come back unchanged.
DioramaLoadJob job_for(std::shared_ptr<const assets::AssetStore> store, std::string level = "Fixture") {
  DioramaLoadJob job;
  job.sender = std::make_shared<DioramaChannel>();
  job.theme_name = "fixture";
  job.level_folder = std::move(level);
  job.water_folder = "Blue";
  job.store = std::move(store);
  job.generation = 41;
  return job;
}

// Null when the load succeeded; otherwise it points into `load`, which must outlive the result.
const std::string* failure_of(const DioramaLoad& load) {
  return std::get_if<std::string>(&load.theme);
}

TEST(DioramaLoader, LoadsTheFixtureFolderOnItsOwnThread) {
  testkit::GameFolder folder;
  folder.add_match_data(testkit::match_data_fixture());
  DioramaLoadJob job = job_for(open_store(folder));
  // The channel is copied out before the job is moved to the thread, because `job.sender` is no
  // longer usable afterwards.
  const std::shared_ptr<DioramaChannel> receiver = job.sender;
  const auto started = platform::start_detached_thread(
      "menu-diorama", [job = std::move(job)]() mutable { run_diorama_loader(std::move(job)); });
  ASSERT_TRUE(started.has_value()) << started.error();
  std::optional<DioramaLoad> load;
  ASSERT_TRUE(platform::testing::run_until(
      [&] {
        // Receiving empties the channel, so the answer is kept in the outer `load` and polling
        // stops at the first one.
        load = receiver->try_receive();
        return load.has_value();
      },
      {}, "the diorama loader's answer"));
  // Holds even if the thread hasn't reached `close` yet, as `send` sets its flag under the same
  // lock that stores the answer.
  EXPECT_TRUE(receiver->finished());
  EXPECT_EQ(load->theme_name, "fixture");
  EXPECT_EQ(load->generation, 41U);
  // The job brought no catalogue, so the loader has to return the one it read.
  ASSERT_NE(load->new_catalogue, nullptr);
  EXPECT_EQ(load->new_catalogue->creatures.count("walk"), 1U);
  EXPECT_EQ(load->new_catalogue->effects.count("cloud-large"), 1U);
  const auto* assets = std::get_if<SceneThemeAssets>(&load->theme);
  // The streamed text is evaluated only when the assertion fails, so the null from `failure_of`
  // isn't dereferenced on success.
  ASSERT_NE(assets, nullptr) << *failure_of(*load);
  EXPECT_EQ(assets->name, "Fixture");
  EXPECT_EQ(assets->soil.width, 32U);
  ASSERT_TRUE(assets->grass.has_value());
  ASSERT_TRUE(assets->sky.has_value());
  EXPECT_EQ(assets->sky->width, 4U);
  EXPECT_EQ(assets->sky->height, 24U);
  EXPECT_TRUE(assets->background.has_value());
  // The fixture's debris sprite is a packed one, which the theme reads as unpacked: it is left out
  // with its warning and the rest of the theme still loads.
  EXPECT_FALSE(assets->debris.has_value());
  ASSERT_FALSE(assets->warnings.empty());
  // `rfind` with position 0 can match only at the start, which makes this a prefix test.
  EXPECT_EQ(assets->warnings.front().rfind("debris.spr", 0), 0U) << assets->warnings.front();
  EXPECT_TRUE(assets->waves.has_value());
  ASSERT_TRUE(assets->water_fill.has_value());
  EXPECT_EQ(assets->water_fill->width, 2U);
  EXPECT_FALSE(assets->objects.empty());
}

TEST(DioramaLoader, AJobWithACatalogueNeverReadsTheSpriteArchive) {
  testkit::GameFolder folder;
  write_theme_only(folder);  // no Data/Gfx/Gfx.dir: reading it would fail the load
  DioramaLoadJob job = job_for(open_store(folder));
  // An empty catalogue is enough, since the loader only tests the pointer for null.
  job.catalogue = std::make_shared<const menu_sprites::MenuSpriteCatalogue>();
  const std::shared_ptr<DioramaChannel> receiver = job.sender;
  // Runs on the test's own thread; the answer waits in the channel, so no polling is needed.
  run_diorama_loader(std::move(job));
  const auto load = receiver->try_receive();
  ASSERT_TRUE(load.has_value());
  EXPECT_EQ(failure_of(*load), nullptr);
  // A new catalogue is returned only when the loader had to read one itself.
  EXPECT_EQ(load->new_catalogue, nullptr);
}

TEST(DioramaLoader, AMissingThemeFolderAnswersWithTheFailureAndTheRequestIntact) {
  testkit::GameFolder folder;
  write_theme_only(folder);
  DioramaLoadJob job = job_for(open_store(folder), "Nowhere");
  // With a catalogue supplied, the theme folder is the only thing left that can fail.
  job.catalogue = std::make_shared<const menu_sprites::MenuSpriteCatalogue>();
  const std::shared_ptr<DioramaChannel> receiver = job.sender;
  run_diorama_loader(std::move(job));
  const auto load = receiver->try_receive();
  ASSERT_TRUE(load.has_value());
  EXPECT_EQ(load->theme_name, "fixture");
  EXPECT_EQ(load->generation, 41U);
  ASSERT_NE(failure_of(*load), nullptr);
  // The message has to name the folder that was asked for.
  EXPECT_NE(failure_of(*load)->find("Nowhere"), std::string::npos) << *failure_of(*load);
}

TEST(DioramaLoader, AFailingCatalogueAnswersWithItsFailureAndNoThemeLoad) {
  testkit::GameFolder folder;
  write_theme_only(folder);
  const auto store = open_store(folder);
  // Loading the catalogue directly supplies the expected message, so the test doesn't depend on
  // its wording.
  const auto direct = menu_sprites::load_menu_sprite_catalogue(*store, assets::read_asset_file);
  ASSERT_FALSE(direct.has_value());
  DioramaLoadJob job = job_for(store);
  const std::shared_ptr<DioramaChannel> receiver = job.sender;
  run_diorama_loader(std::move(job));
  const auto load = receiver->try_receive();
  ASSERT_TRUE(load.has_value());
  ASSERT_NE(failure_of(*load), nullptr);
  // Equality also shows that no theme load ran afterwards, because its result would have replaced
  // this message.
  EXPECT_EQ(*failure_of(*load), direct.error().message());
  EXPECT_EQ(load->new_catalogue, nullptr);
  EXPECT_EQ(load->generation, 41U);
}

TEST(DioramaChannel, CarriesOneAnswerAndDropsItForAGoneReceiver) {
  DioramaChannel channel;
  EXPECT_FALSE(channel.finished());
  DioramaLoad first;
  first.generation = 1;
  DioramaLoad second;
  second.generation = 2;
  channel.send(std::move(first));
  // Ignored because the first answer has already been sent, even though nobody has received it
  // yet.
  channel.send(std::move(second));
  // No `close` was called: sending alone finishes the channel.
  EXPECT_TRUE(channel.finished());
  const auto got = channel.try_receive();
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(got->generation, 1U);
  // The first receive emptied the channel, and the second answer was never stored.
  EXPECT_FALSE(channel.try_receive().has_value());

  DioramaChannel gone;
  gone.drop_receiver();
  // Nothing is stored for a dropped receiver, yet the sender's side still counts as finished.
  gone.send(DioramaLoad{});
  EXPECT_TRUE(gone.finished());
  EXPECT_FALSE(gone.try_receive().has_value());

  DioramaChannel early;
  early.close();
  // A loader that ends without an answer can be told apart by this state from one that is still
  // working.
  EXPECT_TRUE(early.closed_empty());
}

TEST(DioramaLoader, EveryLoaderAnswersOnceAlsoWithoutAFolder) {
  // The null store takes the branch that answers with a message before any file is read.
  DioramaLoadJob job = job_for(nullptr);
  const std::shared_ptr<DioramaChannel> receiver = job.sender;
  run_diorama_loader(std::move(job));
  const auto load = receiver->try_receive();
  ASSERT_TRUE(load.has_value());
  EXPECT_NE(failure_of(*load), nullptr);
  EXPECT_TRUE(receiver->finished());
}

TEST(PackThemeSprite, KeepsEachFrameAroundTheHotspot) {
  theme::ThemeSprite sprite;
  sprite.flags = 0x0002;
  // A 4 x 2 frame with its hotspot at (1, 1) and a 2 x 3 frame with its hotspot at (3, 0).
  sprite.frames.push_back({theme::ThemePicture{4, 2, std::vector<std::uint8_t>(32, 255)}, 1, 1});
  // The buffers hold four bytes a pixel: 4 x 2 x 4 = 32 for the first frame and 2 x 3 x 4 = 24 for
  // this one.
  sprite.frames.push_back({theme::ThemePicture{2, 3, std::vector<std::uint8_t>(24, 128)}, 3, 0});
  const auto sheet = pack_theme_sprite(sprite);
  ASSERT_TRUE(sheet.has_value()) << sheet.error().message();
  // Left edges at -1 and -3, right edges at 3 and -1; tops at -1 and 0, bottoms at 1 and 3.
  EXPECT_EQ(sheet->cell_width, 6U);
  // The cell covers the union of both frames: 3 - (-3) = 6 wide and 3 - (-1) = 4 high.
  EXPECT_EQ(sheet->cell_height, 4U);
  // The anchor is the hotspot measured from the cell's corner: the leftmost edge at -3 gives 3,
  // and the topmost at -1 gives 1.
  EXPECT_EQ(sheet->anchor_x, 3);
  EXPECT_EQ(sheet->anchor_y, 1);
  EXPECT_TRUE(sheet->alternate);
  ASSERT_EQ(sheet->frames.size(), 2U);
  // Each box is the frame's offset plus the anchor: (-1 + 3, -1 + 1) = (2, 0) here, and (-3 + 3, 0
  // + 1) = (0, 1) for the next.
  EXPECT_EQ(sheet->frames[0], (menu_sprites::FrameBox{2, 0, 4, 2}));
  EXPECT_EQ(sheet->frames[1], (menu_sprites::FrameBox{0, 1, 2, 3}));

  // A sprite without frames has no extent to pack and must give an error instead of an empty
  // sheet.
  EXPECT_FALSE(pack_theme_sprite(theme::ThemeSprite{}).has_value());
}

}  // namespace
}  // namespace zk::diorama
