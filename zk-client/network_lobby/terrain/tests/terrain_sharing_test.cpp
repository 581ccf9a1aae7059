// Terrain sharing over the real terrain pipeline on two copies of the fixture game folder: the host
// shares a generated or drawn terrain, a member rebuilds it to the host's digest, the cache spares a
// second generation, and every refusal shows its sentence.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "zk/assets/asset_error.h"
#include "zk/assets/asset_store.h"
#include "zk/assets/asset_stream.h"
#include "zk/base/sha256.h"
#include "zk/network_lobby/game_files.h"
#include "zk/network_lobby/setup_message.h"
#include "zk/network_terrain/terrain_sharing.h"
#include "zk/terrain/generated_terrain.h"
#include "zk/terrain/terrain_code.h"
#include "zk/terrain/terrain_math.h"
#include "zk/terrain/terrain_pipeline.h"
#include "zk/testkit/game_folder.h"
#include "zk/testkit/theme_builder.h"

namespace zk::network_terrain {
namespace {

using network_lobby::TerrainRecord;

// One machine's game data: the match fixture, optionally with its theme replaced or removed.
struct Machine {
  // Members are destroyed in reverse order, so the store goes before the folder it was indexed
  // from.
  testkit::GameFolder folder;
  std::unique_ptr<assets::AssetStore> store;

  // Takes the fixture by value because it may swap the level for an empty ThemeBuilder, which
  // leaves the folder without the theme. If indexing fails, store stays null; ASSERT macros cannot
  // be used in a constructor, so testing for null is left to the tests.
  explicit Machine(testkit::MatchDataFixture data, bool with_theme = true) {
    if (!with_theme) data.level = testkit::ThemeBuilder{};
    folder.add_match_data(data);
    auto built = assets::build_asset_index(folder.root(), assets::standard_asset_source_limits());
    EXPECT_TRUE(built.has_value());
    if (built) store = std::make_unique<assets::AssetStore>(std::move(*built));
  }
};

// The default seed is odd and so gives seed flag 1, while the seed in drawn_request is even and
// gives 0. Together they cover both values of the flag.
terrain::TerrainBuildRequest generated_request(std::uint32_t shape_seed = 0x0001E241) {
  terrain::TerrainBuildRequest r;
  r.theme = std::string(testkit::kFixtureThemeFolder);
  r.water = "Data/Water/Blue";
  r.kind = 0;
  r.shape_seed = shape_seed;
  r.decoration_seed = 77;
  r.top_border = 1;
  r.roughness_short = 50;
  r.roughness_long = 30;
  r.object_amount = 60;
  // share_selected_terrain does not read the tag and the record does not carry it, so a rebuild
  // must reach the same bytes without it.
  r.request_tag = 0x1234;
  return r;
}

terrain::TerrainBuildRequest drawn_request() {
  terrain::TerrainBuildRequest r = generated_request(0x2283EC54);
  r.kind = 1;
  terrain::OneBitPlane plane{std::vector<std::uint8_t>(network_lobby::kTerrainDrawingBytes, 0), 1920, 696};
  // Sets the lower 256 rows, 440 to 695. A row is 240 bytes, and pixel x is bit x & 7 of byte x /
  // 8, counted from the lowest bit: x = 10 sets bit 2 of byte 1.
  for (std::size_t y = 440; y < 696; ++y)
    for (std::size_t x = 0; x < 1920; ++x)
      plane.bytes[y * 240 + x / 8] |= static_cast<std::uint8_t>(1u << (x & 7));
  r.drawing = std::make_shared<const terrain::OneBitPlane>(std::move(plane));
  return r;
}

// The landscape the terrain jobs would have prepared for `request`.
std::vector<std::uint8_t> prepared_landscape(const Machine& machine,
                                             const terrain::TerrainBuildRequest& request) {
  auto built = terrain::build_terrain(*machine.store, request);
  // The streamed message is evaluated only when the check fails, so error() is not called on a
  // successful build.
  EXPECT_TRUE(built.has_value()) << built.error().message();
  return built ? *built->encoded : std::vector<std::uint8_t>{};
}

// The two machines are built once for the suite and shared, so a test must not change them; one
// that needs other data builds its own Machine. The terrain cache also lives on between tests, so
// no test may count on finding it empty.
class TerrainSharing : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    host_ = new Machine(testkit::match_data_fixture());
    member_ = new Machine(testkit::match_data_fixture());
  }
  static void TearDownTestSuite() {
    delete host_;
    delete member_;
  }
  static inline Machine* host_ = nullptr;
  static inline Machine* member_ = nullptr;
};

TEST_F(TerrainSharing, AGeneratedTerrainIsSharedAndRebuiltByAnotherCopyOfTheGameData) {
  ASSERT_NE(host_->store, nullptr);
  ASSERT_NE(member_->store, nullptr);
  for (const terrain::TerrainBuildRequest& request : {generated_request(), drawn_request()}) {
    const std::vector<std::uint8_t> landscape = prepared_landscape(*host_, request);
    const auto share = share_selected_terrain(&request, landscape, *host_->store);
    ASSERT_TRUE(share.has_value()) << share.error();
    EXPECT_EQ(share->landscape_path, terrain::kSelectedUserTerrain);
    EXPECT_EQ(share->landscape_digest, base::sha256(landscape));
    EXPECT_EQ(share->record.generator_revision, 1u);
    EXPECT_EQ(share->record.seed_flag, request.shape_seed & 1u);
    EXPECT_EQ(share->record.drawing.has_value(), request.kind == 1);
    // The seed was split into shape_seed and seed_flag for the record; this checks that the two
    // join to the same value again.
    EXPECT_EQ(terrain_build_request(share->record).shape_seed, request.shape_seed);

    // The record travels inside a Setup.
    network_lobby::NetworkSetup setup;
    setup.landscape_path = share->landscape_path;
    setup.landscape_digest = share->landscape_digest;
    setup.sprite_archive_path = std::string(testkit::kMatchSpriteArchive);
    setup.terrain_record = share->record;
    const auto bytes = network_lobby::encode_setup_message(setup);
    ASSERT_TRUE(bytes.has_value()) << bytes.error();
    // From here on the decoded record is used instead of share->record, so a field lost or altered
    // in the encoding would show in the rebuild.
    const auto received = network_lobby::decode_setup_message(*bytes);
    ASSERT_TRUE(received.has_value()) << received.error();

    // Another record in between, so that the member's rebuild generates afresh from its own data.
    TerrainRecord other = share->record;
    // share_selected_terrain left this record's landscape in the cache. Another decoration seed
    // gives another key, and since there is just one entry, the rebuild below pushes the first one
    // out.
    other.request_word_1 += 1000;
    ASSERT_TRUE(regenerate_terrain(other, *host_->store).has_value());
    const PipelineTerrainRegeneration generator;
    const auto rebuilt =
        network_lobby::rebuild_host_terrain(*received->terrain_record, received->landscape_path,
                                            received->landscape_digest, generator, *member_->store);
    ASSERT_TRUE(rebuilt.has_value()) << rebuilt.error();
    // Compares the bytes themselves, where rebuild_host_terrain went by the digest.
    EXPECT_EQ(**rebuilt, landscape);
  }
}

// Tells a cache hit from a generation by the address of the buffer: a hit returns the cached one,
// a generation makes a new one.
TEST_F(TerrainSharing, TheSameRecordTwiceGeneratesOnce) {
  const terrain::TerrainBuildRequest request = generated_request(0x00ABCDE0);
  // Sharing already rebuilds the record once, so even the first call below can be a hit, although
  // it passes the member's store: the key does not include the store.
  const auto share = share_selected_terrain(&request, prepared_landscape(*host_, request), *host_->store);
  ASSERT_TRUE(share.has_value()) << share.error();
  const auto first = regenerate_terrain(share->record, *member_->store);
  const auto second = regenerate_terrain(share->record, *member_->store);
  ASSERT_TRUE(first.has_value() && second.has_value());
  // The second answer is the cached landscape itself.
  EXPECT_EQ(first->get(), second->get());

  TerrainRecord other = share->record;
  // One step in the decoration seed is enough to make a different key and replace the entry.
  other.request_word_1 += 1;
  const auto replaced = regenerate_terrain(other, *member_->store);
  ASSERT_TRUE(replaced.has_value());
  EXPECT_NE(replaced->get(), first->get());
  const auto again = regenerate_terrain(share->record, *member_->store);
  ASSERT_TRUE(again.has_value());
  // The entry was replaced, so going back to the first record generates again. `first` still owns
  // its buffer, so the new one cannot have been given the same address, and the comparison is
  // reliable.
  EXPECT_NE(again->get(), first->get());
  EXPECT_EQ(**again, **first);
}

// Each case copies a record known to be good and alters one thing, in the record, the store or the
// expected digest, so the sentence can be traced to a single check.
TEST_F(TerrainSharing, TheRebuildRefusesWithItsSentences) {
  const terrain::TerrainBuildRequest request = generated_request();
  const auto share = share_selected_terrain(&request, prepared_landscape(*host_, request), *host_->store);
  ASSERT_TRUE(share.has_value()) << share.error();

  TerrainRecord revision = share->record;
  revision.generator_revision = 2;
  EXPECT_EQ(regenerate_terrain(revision, *member_->store).error(),
            "The host's terrain generator (revision 2) differs from this game's (1).");

  testkit::MatchDataFixture other_theme = testkit::match_data_fixture();
  // One extra file changes the theme's digest while its name stays the same, so loading succeeds
  // and the comparison refuses.
  other_theme.level.set("notes.txt", "a different copy of the theme");
  const Machine differs(other_theme);
  ASSERT_NE(differs.store, nullptr);
  EXPECT_EQ(
      regenerate_terrain(share->record, *differs.store).error(),
      "Your terrain theme Data/Level/Fixture differs from the host's. Both players need the same game data; "
      "original files are never transferred.");

  const Machine missing(testkit::match_data_fixture(), false);
  ASSERT_NE(missing.store, nullptr);
  // Loads the theme through the overload that takes a reader, to obtain the loader's own message
  // for the expected sentence. Both ways of loading must therefore report the absence in the same
  // words.
  const auto loader = terrain::load_terrain_theme(
      [&](std::string_view path) -> std::expected<std::vector<std::uint8_t>, assets::AssetError> {
        auto file = assets::read_asset_file(*missing.store, path);
        if (!file) return std::unexpected(file.error());
        return file->bytes;
      },
      share->record.theme_name);
  ASSERT_FALSE(loader.has_value());
  EXPECT_EQ(regenerate_terrain(share->record, *missing.store).error(),
            "The host's terrain theme is missing here: " + loader.error().message());

  TerrainRecord torn = share->record;
  // The record came from a generated terrain, but having any drawing at all brings in the size
  // check, and 10 bytes is not a whole plane.
  torn.drawing = std::vector<std::uint8_t>(10, 0);
  EXPECT_EQ(regenerate_terrain(torn, *member_->store).error(), network_lobby::kMalformedTerrainText);

  // A member whose rebuild differs from the host's digest cannot start.
  const PipelineTerrainRegeneration generator;
  // The regeneration succeeds here; the digest of three unrelated bytes is what cannot match.
  const auto different = network_lobby::rebuild_host_terrain(share->record, terrain::kSelectedUserTerrain,
                                                             base::sha256(std::vector<std::uint8_t>{1, 2, 3}),
                                                             generator, *member_->store);
  EXPECT_EQ(different.error(), network_lobby::kTerrainRebuiltDifferentlyText);
}

TEST_F(TerrainSharing, AnImportedLandscapeIsNotShared) {
  const terrain::TerrainBuildRequest request = generated_request();
  const std::vector<std::uint8_t> landscape = prepared_landscape(*host_, request);
  EXPECT_EQ(share_selected_terrain(nullptr, landscape, *host_->store).error(), kImportedTerrainText);
  // A request that does not build these bytes, as when a finished file was loaded over it.
  const std::vector<std::uint8_t> imported = prepared_landscape(*host_, generated_request(0x55555554));
  EXPECT_EQ(share_selected_terrain(&request, imported, *host_->store).error(), kImportedTerrainText);
  // A shape-only build is no complete landscape.
  terrain::TerrainBuildRequest shape = request;
  // Kind 2 is validated as if it had no drawing, passes, and is then refused by the kind check.
  shape.kind = 2;
  EXPECT_EQ(share_selected_terrain(&shape, landscape, *host_->store).error(), kImportedTerrainText);

  terrain::TerrainBuildRequest amount = request;
  // The validation refuses 101 before the kind, the theme or the bytes are looked at.
  amount.object_amount = 101;
  terrain::TerrainRequest checked;
  checked.theme = amount.theme;
  checked.water = amount.water;
  // The expected sentence is taken from the validator, so the test does not repeat its wording.
  // The amount is the value at fault, so the remaining fields can keep their defaults.
  checked.object_amount = 101;
  EXPECT_EQ(share_selected_terrain(&amount, landscape, *host_->store).error(),
            terrain::validate_terrain_request(checked).error().message());

  terrain::TerrainBuildRequest no_theme = request;
  no_theme.theme = "Data/Level/Nowhere";
  const auto refused = share_selected_terrain(&no_theme, landscape, *host_->store);
  ASSERT_FALSE(refused.has_value());
  // Checks only that some sentence is given, not which one.
  EXPECT_FALSE(refused.error().empty());
}

}  // namespace
}  // namespace zk::network_terrain
