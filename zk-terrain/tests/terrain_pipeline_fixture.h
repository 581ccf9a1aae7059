// The fixture of the terrain build pipeline tests: a game folder with the fixture theme and a broken
// one, opened as an asset store once per suite, the request and drawing the tests build from, and a
// reader that serves the fixture theme's archive without a folder.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "zk/assets/asset_error.h"
#include "zk/assets/asset_store.h"
#include "zk/terrain/terrain_pipeline.h"
#include "zk/testkit/game_folder.h"
#include "zk/testkit/theme_builder.h"

namespace zk::terrain::fixtures {

inline constexpr std::string_view kTheme = "Data/Level/Fixture";
inline constexpr std::string_view kBrokenTheme = "Data/Level/Broken";

class TerrainPipeline : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new testkit::GameFolder();
    testkit::fixture_theme().write_theme_folder(*folder_, kTheme);
    folder_->add_file(std::string(kBrokenTheme) + "/Level.dir", std::string_view("not an archive"));
    auto store = assets::build_asset_index(folder_->root(), assets::standard_asset_source_limits());
    ASSERT_TRUE(store.has_value());
    store_ = new assets::AssetStore(std::move(*store));
  }
  static void TearDownTestSuite() {
    delete store_;
    delete folder_;
    store_ = nullptr;
    folder_ = nullptr;
  }

  static TerrainBuildRequest request(std::uint32_t kind, std::uint32_t shape_seed = 0x0001E240) {
    TerrainBuildRequest r;
    r.theme = std::string(kTheme);
    r.water = "Data/Water/Blue";
    r.kind = kind;
    r.shape_seed = shape_seed;
    r.decoration_seed = 77;
    r.roughness_short = 50;
    r.roughness_long = 30;
    r.object_amount = 60;
    r.request_tag = 0xABCDEF;
    return r;
  }

  static std::shared_ptr<const OneBitPlane> drawing(std::uint16_t height = 696) {
    OneBitPlane plane{std::vector<std::uint8_t>(240u * height, 0), 1920, height};
    // Land below a sloping line, with a floating island.
    for (std::size_t y = 0; y < height; ++y) {
      for (std::size_t x = 0; x < 1920; ++x) {
        const bool land = y > 420 + x / 12 || (y > 200 && y < 260 && x > 700 && x < 1100);
        if (land) plane.bytes[y * 240 + x / 8] |= static_cast<std::uint8_t>(1u << (x & 7));
      }
    }
    return std::make_shared<const OneBitPlane>(std::move(plane));
  }

  static ThemeArchiveReader reader() {
    return [](std::string_view path) -> std::expected<std::vector<std::uint8_t>, assets::AssetError> {
      if (path == std::string(kTheme) + "/Level.dir") return testkit::fixture_theme_archive();
      return std::unexpected(assets::AssetError::missing(std::string(path)));
    };
  }

  static inline testkit::GameFolder* folder_ = nullptr;
  static inline assets::AssetStore* store_ = nullptr;
};

}  // namespace zk::terrain::fixtures
