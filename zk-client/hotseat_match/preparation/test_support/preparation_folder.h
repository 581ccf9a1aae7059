// Shared by the preparation tests and the tests above them: the preparation data (the capabilities'
// complete match data on the initial world's flat landscape, with the common scene's water sprites
// and the theme's soil tile) and a game folder written with it and indexed. Compiled once in the
// preparation's test-support library: the fixtures that write the data are parsed there only.
#pragma once

#include <cstdint>
#include <memory>

#include "zk/testkit/game_folder.h"

namespace zk::assets {
struct AssetStore;
}

namespace zk::preparation::test {

// The header word of the fixture sprite of id `id` is this rate plus the id.
inline constexpr std::uint32_t kFixtureSpriteRate = 0x00100000;

// The complete match data on flat ground, with the sprites every match scene needs.
testkit::MatchDataFixture make_preparation_data();

// Made once per test binary: writing the sprites takes most of a second under the sanitizers.
const testkit::MatchDataFixture& preparation_data();

// A game folder with the preparation data and its opened store.
struct PreparationFolder {
  testkit::GameFolder folder;
  std::shared_ptr<const assets::AssetStore> store;

  explicit PreparationFolder(const testkit::MatchDataFixture& data = preparation_data());
  // Indexes the folder again (a new store, as when the user chooses the folder again).
  void open();
};

}  // namespace zk::preparation::test
