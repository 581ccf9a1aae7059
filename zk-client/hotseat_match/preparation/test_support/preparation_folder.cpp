#include "preparation_folder.h"

#include <gtest/gtest.h>

#include <utility>

#include "capability_fixture.h"
#include "initial_world_fixture.h"
#include "zk/assets/asset_store.h"
#include "zk/resources/match_sprites.h"
#include "zk/testkit/img_writer.h"

namespace zk::preparation::test {

testkit::MatchDataFixture make_preparation_data() {
  testkit::MatchDataFixture data = capabilities::test::complete_match_data();
  data.landscape = start_order::test::flat_landscape();
  // Every match sprite animates at 16 cycles a second, so that a tumbet that stops walking is back
  // in its idle pose within a few ticks (the idle return queues its pose once per tick until the
  // walking cycle ends, and a cycle of a second would fill the sixteen-entry provider queue first).
  for (std::uint32_t id = 0; id < 1024; ++id) {
    if (const auto path = resources::sprite_file_path(id))
      data.sprites.set(*path, testkit::fixture_sprite(id, kFixtureSpriteRate + id));
  }
  for (const auto& [id, name] :
       {std::pair<std::uint32_t, const char*>{17, "wdrown.spr"}, {545, "missile.spr"}, {554, "grenade.spr"}})
    data.water.set(name, testkit::fixture_sprite(id));
  // The cluster terrain paints with a full 256 × 256 soil tile of the theme.
  testkit::ImgSpec soil;
  soil.name = "soil";
  soil.has_palette = true;
  soil.palette = {120, 80, 40, 90, 60, 30};
  soil.width = 256;
  soil.height = 256;
  soil.pixels.resize(std::size_t{256} * 256);
  for (std::size_t i = 0; i < soil.pixels.size(); ++i)
    soil.pixels[i] = static_cast<std::uint8_t>(1 + ((i / 256 / 8 + i % 256 / 8) % 2));
  data.level.set("soil.img", testkit::write_img(soil));
  return data;
}

const testkit::MatchDataFixture& preparation_data() {
  static const testkit::MatchDataFixture data = make_preparation_data();
  return data;
}

PreparationFolder::PreparationFolder(const testkit::MatchDataFixture& data) {
  folder.add_match_data(data);
  open();
}

void PreparationFolder::open() {
  auto built = assets::build_asset_index(folder.root(), assets::standard_asset_source_limits());
  ASSERT_TRUE(built.has_value()) << built.error().message();
  store = std::make_shared<const assets::AssetStore>(std::move(*built));
}

}  // namespace zk::preparation::test
