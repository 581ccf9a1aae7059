// The game file check against the host's digests, with its sentences exactly as the user reads them,
// and the check of a terrain rebuilt from the host's record.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "zk/assets/asset_error.h"
#include "zk/assets/asset_store.h"
#include "zk/assets/asset_stream.h"
#include "zk/base/sha256.h"
#include "zk/network_lobby/game_files.h"
#include "zk/testkit/game_folder.h"

namespace zk::network_lobby {
namespace {

// Folder writes the landscape but not the archive, so kArchive serves as the path of a missing
// file.
constexpr std::string_view kLandscape = "Data/Land/Fixture.lnd";
constexpr std::string_view kArchive = "Data/Gfx/Gfx.dir";

std::vector<std::uint8_t> bytes_of(std::string_view text) {
  return {text.begin(), text.end()};
}

// A game folder with one landscape in it. The store is declared last so that it is destroyed
// before its folder, and it stays null if indexing fails, which is why each test asserts it first.
struct Folder {
  testkit::GameFolder folder;
  std::unique_ptr<assets::AssetStore> store;
  Folder() {
    folder.add_file(kLandscape, "the host's landscape");
    auto built = assets::build_asset_index(folder.root(), assets::standard_asset_source_limits());
    EXPECT_TRUE(built.has_value());
    if (built) store = std::make_unique<assets::AssetStore>(std::move(*built));
  }
};

TEST(GameFiles, TheHostsFileIsAccepted) {
  Folder f;
  ASSERT_NE(f.store, nullptr);
  // Hashed from the text itself and not read back from the folder, so it stands for a digest the
  // host worked out on its own.
  const SetupDigest host = base::sha256(bytes_of("the host's landscape"));
  const auto read = read_game_file_digest(*f.store, kLandscape);
  ASSERT_TRUE(read.has_value()) << read.error();
  EXPECT_EQ(read->path, kLandscape);
  EXPECT_EQ(read->digest, host);
  EXPECT_TRUE(verify_game_file(*f.store, kLandscapeLabel, kLandscape, host).has_value());
}

TEST(GameFiles, AFileWithOtherContentsNamesTheLocalPath) {
  Folder f;
  ASSERT_NE(f.store, nullptr);
  const auto checked =
      verify_game_file(*f.store, kLandscapeLabel, kLandscape, base::sha256(bytes_of("another landscape")));
  ASSERT_FALSE(checked.has_value());
  EXPECT_EQ(checked.error(),
            "Your landscape (Data/Land/Fixture.lnd) differs from the host's. Both players need the same game "
            "data; original files are never transferred.");
}

TEST(GameFiles, AMissingFileGivesTheReadFailure) {
  Folder f;
  ASSERT_NE(f.store, nullptr);
  // The reason inside the sentence comes from the asset reader, so it is fetched here to build the
  // expected text.
  const auto read_error = assets::read_asset_file(*f.store, kArchive);
  ASSERT_FALSE(read_error.has_value());
  const auto read = read_game_file_digest(*f.store, kArchive);
  ASSERT_FALSE(read.has_value());
  EXPECT_EQ(read.error(), "Data/Gfx/Gfx.dir could not be read: " + read_error.error().message());
  // The digest passed here plays no part, since reading fails before there is anything to compare.
  // The result puts the label's sentence in front of the one from read_game_file_digest.
  const auto checked = verify_game_file(*f.store, kSpriteArchiveLabel, kArchive, SetupDigest{});
  ASSERT_FALSE(checked.has_value());
  EXPECT_EQ(checked.error(), "The host's sprite archive is missing here: " + read.error());
}

// Replaces the terrain pipeline with a preset answer, so the checks in rebuild_host_terrain can be
// tested without theme data. Until answer is set it is a success holding a null pointer, so a test
// must set it first.
class FixedGenerator final : public TerrainRegeneration {
 public:
  std::expected<std::shared_ptr<const std::vector<std::uint8_t>>, std::string> answer;
  // Mutable because the interface makes regenerate_terrain const, and the override counts its
  // calls.
  mutable int calls = 0;
  [[nodiscard]] std::expected<std::shared_ptr<const std::vector<std::uint8_t>>, std::string>
  regenerate_terrain(const TerrainRecord&, const assets::AssetStore&) const override {
    ++calls;
    return answer;
  }
};

TEST(HostTerrain, TheRebuiltLandscapeMustBeTheHostsUnderTheSharedPath) {
  Folder f;
  ASSERT_NE(f.store, nullptr);
  const auto landscape = std::make_shared<const std::vector<std::uint8_t>>(bytes_of("generated"));
  const SetupDigest digest = base::sha256(*landscape);
  FixedGenerator generator;
  generator.answer = landscape;
  // A default record is enough, as FixedGenerator ignores it.
  const TerrainRecord record;

  const auto rebuilt =
      rebuild_host_terrain(record, terrain::kSelectedUserTerrain, digest, generator, *f.store);
  ASSERT_TRUE(rebuilt.has_value()) << rebuilt.error();
  // Compares pointers: the generator's own buffer must come back, not a copy of it.
  EXPECT_EQ(*rebuilt, landscape);

  struct Case {
    const char* name;
    std::string_view path;
    SetupDigest digest;
  };
  // Each case has one thing wrong. The second has the right digest, so the path alone must cause
  // the refusal. Both give the same sentence.
  const Case refused[] = {
      {"another digest", terrain::kSelectedUserTerrain, base::sha256(bytes_of("the host's own"))},
      {"a landscape file's path", kLandscape, digest},
  };
  for (const Case& c : refused) {
    const auto result = rebuild_host_terrain(record, c.path, c.digest, generator, *f.store);
    ASSERT_FALSE(result.has_value()) << c.name;
    EXPECT_EQ(
        result.error(),
        "This computer rebuilt the host's terrain differently, so the match cannot start. Check that both "
        "players use the same game data.")
        << c.name;
  }

  // The path and digest are the ones accepted above, so the failure can come only from the
  // generator, and its sentence must reach the caller unchanged.
  generator.answer = std::unexpected(std::string("The terrain generator returned no landscape."));
  const auto failed =
      rebuild_host_terrain(record, terrain::kSelectedUserTerrain, digest, generator, *f.store);
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error(), "The terrain generator returned no landscape.");
}

}  // namespace
}  // namespace zk::network_lobby
