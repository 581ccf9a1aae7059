// The host's Setup built from its local setup: the shell's files and slots, the counts, the game
// files named by path and digest, the seed, and the refusals of each part.
#include "zk/shell/hosted_setup.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "fake_team_pool.h"
#include "zk/assets/asset_store.h"
#include "zk/assets/asset_stream.h"
#include "zk/base/sha256.h"
#include "zk/network_lobby/setup_message.h"
#include "zk/shell/setup_rebuild.h"
#include "zk/shell/shell_state.h"
#include "zk/terrain/selected_terrain.h"
#include "zk/testkit/game_folder.h"
#include "zk/testkit/game_writer.h"
#include "zk/testkit/scheme_writer.h"
#include "zk/testkit/team_writer.h"

namespace zk::shell {
namespace {

// Holds a game folder on disk and an asset store indexed over it. The constructor can only record
// a failed index build, since ASSERT cannot leave a constructor, so store stays null in that case.
struct HostFolder {
  testkit::GameFolder folder;
  std::shared_ptr<const assets::AssetStore> store;
  HostFolder() {
    // The match data has to be in the folder before the index is built from its root, or the
    // landscape and sprite archive that the tests name would not be found.
    folder.add_match_data(testkit::match_data_fixture());
    auto built = assets::build_asset_index(folder.root(), assets::standard_asset_source_limits());
    EXPECT_TRUE(built.has_value());
    if (built) store = std::make_shared<const assets::AssetStore>(*std::move(built));
  }
  // Computes the expected digest on its own, by reading the file through the same store and
  // hashing its bytes, so that build_network_setup is not checked against itself. An unreadable
  // file fails the test and yields an empty digest.
  [[nodiscard]] network_lobby::SetupDigest digest_of(std::string_view path) const {
    auto file = assets::read_asset_file(*store, path);
    EXPECT_TRUE(file.has_value());
    return file ? base::sha256(file->bytes) : network_lobby::SetupDigest{};
  }
};

// A local setup with three pool teams (two chosen), the default options and a playable weapon scheme.
ShellState local_setup() {
  // The fake team service is only needed while the session is rebuilt. The result goes through
  // rebuild_session_setup instead of filling a ShellState by hand, so the files and slots are in
  // the form the shell itself produces.
  testing::FakeTeamPoolService teams;
  SessionSetup session;
  session.team_pool = testkit::write_numbered_team_pool(3);
  // The slots hold pool indexes and -1 marks an empty slot. With three teams in the pool, the
  // first slot takes team 2, the second takes team 0, and team 1 stays unchosen. The reversed
  // order shows whether slot order survives.
  session.pool_slots = {2, 0, -1, -1, -1, -1};
  session.options_file = testkit::write_default_option_scheme();
  session.weapons_file = testkit::write_playable_weapon_scheme();
  auto state = rebuild_session_setup(session, teams);
  EXPECT_TRUE(state) << state.error();
  // A failed rebuild has already been recorded as a test failure, so an empty state is enough to
  // let the caller run on.
  return state ? *std::move(state) : ShellState{};
}

// Parts that build without a refusal. No prepared landscape and no game configuration are set
// here; a test that wants them adds its own pointers.
NetworkSetupParts match_parts() {
  NetworkSetupParts parts;
  parts.counts = {3, 4, 0, 0, 0, 0, 1, 7, 3};
  parts.landscape_text = testkit::kMatchLandscape;
  parts.sprite_archive_text = testkit::kMatchSpriteArchive;
  parts.seed = 0xC0FFEE;
  return parts;
}

TEST(HostedSetup, TheSetupCarriesTheLocalSetupAndTheGameFilesByDigest) {
  const HostFolder host;
  const ShellState shell = local_setup();
  const std::optional<std::vector<std::uint8_t>> game = testkit::write_game_block({});
  NetworkSetupParts parts = match_parts();
  // The parts hold a pointer to the optional, not a copy, so game must stay alive until the setup
  // is built.
  parts.game_configuration = &game;

  const auto setup = build_network_setup(shell, parts, *host.store);
  ASSERT_TRUE(setup) << setup.error();
  EXPECT_EQ(setup->team_settings, parts.counts);
  // The selection carries the slots of the local setup unchanged, the -1 entries included.
  EXPECT_EQ(setup->team_selection, (std::array<std::int32_t, 6>{2, 0, -1, -1, -1, -1}));
  EXPECT_EQ(setup->team_pool, testkit::write_numbered_team_pool(3));
  EXPECT_EQ(setup->options_file, testkit::write_default_option_scheme());
  EXPECT_EQ(setup->weapons_file, testkit::write_playable_weapon_scheme());
  EXPECT_EQ(setup->game_configuration, game);
  EXPECT_EQ(setup->seed, 0xC0FFEEu);
  EXPECT_TRUE(setup->seed_present);
  EXPECT_EQ(setup->landscape_path, testkit::kMatchLandscape);
  // The game files travel as path and digest, not as content, so both halves are compared for the
  // landscape and for the sprite archive.
  EXPECT_EQ(setup->landscape_digest, host.digest_of(testkit::kMatchLandscape));
  EXPECT_EQ(setup->sprite_archive_path, testkit::kMatchSpriteArchive);
  EXPECT_EQ(setup->sprite_archive_digest, host.digest_of(testkit::kMatchSpriteArchive));
  // The landscape here is a file of the game data, so its path and digest describe it and no
  // terrain record goes along.
  EXPECT_FALSE(setup->terrain_record.has_value());

  // What the host offers is what a member decodes.
  const auto message = network_lobby::encode_setup_message(*setup);
  ASSERT_TRUE(message) << message.error();
  const auto decoded = network_lobby::decode_setup_message(*message);
  ASSERT_TRUE(decoded) << decoded.error();
  // Comparing whole setups also covers the fields that have no check of their own above.
  EXPECT_EQ(*decoded, *setup);
}

// A missing team pool, options file or weapon scheme is not a refusal. The landscape and sprite
// archive still come from the parts, so the build succeeds and the local files are simply absent.
TEST(HostedSetup, AnEmptyLocalSetupGivesASetupWithoutFiles) {
  const HostFolder host;
  const auto setup = build_network_setup(ShellState{}, match_parts(), *host.store);
  ASSERT_TRUE(setup) << setup.error();
  EXPECT_FALSE(setup->team_pool.has_value());
  EXPECT_FALSE(setup->options_file.has_value());
  EXPECT_FALSE(setup->weapons_file.has_value());
  EXPECT_FALSE(setup->game_configuration.has_value());
  EXPECT_EQ(setup->team_selection, (std::array<std::int32_t, 6>{-1, -1, -1, -1, -1, -1}));
}

// Every row starts from parts that would build and spoils one thing, so the sentence can be traced
// to that one cause.
TEST(HostedSetup, EachPartThatCannotBeBuiltIsRefusedWithItsSentence) {
  const HostFolder host;
  const ShellState shell = local_setup();
  const std::vector<std::uint8_t> imported_bytes(64, 7);
  // The view carries landscape bytes but a null first member, which is the case of a finished
  // landscape held without the request that made it.
  const PreparedLandscapeView imported{nullptr, imported_bytes};
  // The configuration alone is as long as a whole message may be, so the other fields push the
  // setup past the limit. The refusal is expected from build_network_setup itself, before anything
  // is encoded by the caller.
  const std::optional<std::vector<std::uint8_t>> oversized =
      std::vector<std::uint8_t>(network_lobby::kMaxSetupMessageBytes, 1);

  // Null pointers mean that the part is not given. Only the start of the sentence is stored,
  // because the read errors go on with a reason that this table does not fix.
  struct Case {
    const char* what;
    std::string_view landscape;
    std::string_view sprites;
    const PreparedLandscapeView* prepared;
    const std::optional<std::vector<std::uint8_t>>* game;
    std::string expected_prefix;
  };
  const Case cases[] = {
      {"editor terrain, none applied", terrain::kSelectedUserTerrain, testkit::kMatchSpriteArchive, nullptr, nullptr,
       std::string(kApplyEditorTerrainText)},
      {"editor terrain held without its request", terrain::kSelectedUserTerrain, testkit::kMatchSpriteArchive,
       &imported, nullptr, "This terrain was imported as a finished landscape, so other computers cannot rebuild it."},
      {"landscape missing from the game data", "Data/Land/Missing.lnd", testkit::kMatchSpriteArchive, nullptr,
       nullptr, "Data/Land/Missing.lnd could not be read: "},
      {"sprite archive missing from the game data", testkit::kMatchLandscape, "Data/Gfx/Missing.dir", nullptr,
       nullptr, "Data/Gfx/Missing.dir could not be read: "},
      {"beyond the message limit", testkit::kMatchLandscape, testkit::kMatchSpriteArchive, nullptr, &oversized,
       std::string(network_lobby::kSetupTooLargeText)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Fresh parts for each case keep one row's overrides from leaking into the next.
    NetworkSetupParts parts = match_parts();
    parts.landscape_text = c.landscape;
    parts.sprite_archive_text = c.sprites;
    parts.landscape = c.prepared;
    parts.game_configuration = c.game;
    const auto setup = build_network_setup(shell, parts, *host.store);
    ASSERT_FALSE(setup.has_value());
    // An error shorter than the prefix makes substr return the whole error, so the comparison
    // fails instead of throwing.
    EXPECT_EQ(setup.error().substr(0, c.expected_prefix.size()), c.expected_prefix) << setup.error();
  }
}

TEST(HostedSetup, TheDefaultWeaponsRefusalHasItsSentence) {
  EXPECT_EQ(default_weapons_unavailable_text(), "The default weapon scheme could not be loaded.");
}

}  // namespace
}  // namespace zk::shell
