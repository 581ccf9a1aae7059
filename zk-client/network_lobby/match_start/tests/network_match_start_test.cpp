// The network match start: the host's Setup prepared from the fixture game folder and started, its
// initial projection compared with the same match prepared locally, the identity and terrain checks
// with their sentences, the refused mission, the texts of the start errors and the cue projection.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "network_start_fixture.h"
#include "zk/engine/match_engine.h"
#include "zk/presentation/match_presentation.h"
#include "zk/replay/network_snapshot.h"
#include "zk/replay/runtime_projection.h"
#include "zk/view_assembly/running_match.h"

namespace zk::network_start {
namespace {

using preparation::test::PreparationFolder;

// The services refer to the two doubles beside them, so a refusal set on a double takes effect and
// its call count can be read after the start. A copied Started would still refer to the doubles of
// the first one.
struct Started {
  test::FixtureDraftRebuild draft;
  test::FixedTerrain terrain;
  NetworkMatchServices services{draft, terrain};
};

// The initial runtime projection of the hotseat match that the same setup gives without a network.
std::vector<std::uint8_t> local_initial_projection(const PreparationFolder& folder) {
  // This helper returns a value, so it cannot use the ASSERT macros. Each failure is noted with
  // EXPECT and answered with an empty vector, which callers must not take for a projection.
  auto prepared = preparation::prepare_local_match(preparation::test::hotseat_inputs(folder));
  EXPECT_TRUE(prepared.has_value()) << prepared.error();
  if (!prepared) return {};
  auto assembled = view_assembly::assemble_match_runtime(std::move(*prepared), runtime::MatchServices{});
  EXPECT_TRUE(assembled.has_value());
  if (!assembled) return {};
  // No cache is passed here, while the network start projects through one. Equal bytes therefore
  // also show that the cache does not alter the projection.
  auto named = replay::project_runtime_state((*assembled)->state(), nullptr);
  EXPECT_TRUE(named.has_value());
  return named ? named->buffer : std::vector<std::uint8_t>{};
}

// Starts a Setup without a terrain record and compares it with the local match byte by byte, then
// checks the team mapping and the reuse of the configuration cache.
TEST(NetworkMatchStart, StartsTheMatchThatIsPreparedLocally) {
  PreparationFolder folder;
  Started s;
  const network_lobby::NetworkSetup setup = test::host_setup(folder);
  auto started = start_network_match(setup, folder.store, s.services);
  ASSERT_TRUE(started.has_value()) << started.error();
  ASSERT_NE(started->runtime, nullptr);
  EXPECT_EQ(s.draft.calls, 1);
  // Without a terrain record the landscape is checked as a file, so the generator must stay
  // untouched.
  EXPECT_EQ(s.terrain.calls, 0);

  const std::vector<std::uint8_t> local = local_initial_projection(folder);
  // An empty vector is the helper's failure answer, so the test stops here rather than compare
  // against it.
  ASSERT_FALSE(local.empty());
  EXPECT_EQ(started->initial_projection, local);
  EXPECT_EQ(started->initial_digest, replay::projection_digest(local));

  const engine::MatchEngine& engine = *started->runtime->state().engine;
  EXPECT_EQ(started->rules_digest, net::digest_record(replay::rules_digest(engine.configuration)));
  // Both controllers equal the default, so this shows their number and values but could not reveal
  // a swapped order. The position loop below covers the order.
  EXPECT_EQ(started->controllers, std::vector<replay::TeamController>(2));
  EXPECT_EQ(engine.seed, test::kHostSeed);
  // Each team number names the Setup position (among the Setup's selected teams) of the team the
  // match plays under it.
  std::vector<std::uint64_t> selected;
  // A negative entry is an unselected slot. The fixture's {0, 1, -1, -1, -1, -1} leaves selected
  // as {0, 1}, and a Setup position is an index into that list, not a slot number.
  for (std::size_t slot = 0; slot < setup.team_selection.size(); ++slot)
    if (setup.team_selection[slot] >= 0) selected.push_back(slot);
  ASSERT_EQ(started->setup_positions.size(), engine.configuration.teams.size());
  for (std::size_t k = 0; k < engine.configuration.teams.size(); ++k) {
    const std::uint8_t position = started->setup_positions[k];
    // The bound is asserted before position is used as an index on the next line.
    ASSERT_LT(position, selected.size());
    EXPECT_EQ(engine.configuration.teams[k].selected_slot, selected[position]) << k;
  }

  // The start kept its configuration projection: the first snapshot reuses it and gives the initial
  // projection again.
  ASSERT_TRUE(started->configuration.has_value());
  // One projection was made during the start. The count must still be 1 after the snapshot, which
  // shows that the snapshot took the configuration from the cache.
  EXPECT_EQ(started->configuration->configuration_projections, 1u);
  auto snapshot = replay::capture_runtime_snapshot(started->runtime->state(), started->configuration);
  ASSERT_TRUE(snapshot.has_value()) << snapshot.error();
  EXPECT_EQ(*snapshot, started->initial_projection);
  EXPECT_EQ(started->configuration->configuration_projections, 1u);
}

// Covers both ends of the rebuild: a landscape that matches the host's digest starts the match,
// and a different one is refused.
TEST(NetworkMatchStart, ATerrainRecordStandsForTheLandscapeFile) {
  // The folder holds no shared terrain: the landscape can only come from the rebuild.
  PreparationFolder folder;
  Started s;
  network_lobby::NetworkSetup setup = test::host_setup(folder);
  setup.landscape_path = std::string(terrain::kSelectedUserTerrain);
  // The digest is taken from the very bytes the double will return, so the rebuild agrees with the
  // Setup whatever the record holds.
  setup.landscape_digest = base::sha256(*s.terrain.landscape);
  setup.terrain_record = network_lobby::TerrainRecord{};
  setup.terrain_record->theme_name = "Fixture";
  setup.terrain_record->water_name = "Blue";

  auto started = start_network_match(setup, folder.store, s.services);
  ASSERT_TRUE(started.has_value()) << started.error();
  EXPECT_EQ(s.terrain.calls, 1);
  // The digest kept with the match's resources shows that the rebuilt bytes reached the
  // preparation and were not just checked and dropped.
  EXPECT_EQ(started->runtime->prepared().resources().source.landscape_digest, setup.landscape_digest);
  // The rebuilt landscape is the fixture's, so the match is the one prepared from the file.
  EXPECT_EQ(started->initial_projection, local_initial_projection(folder));

  // A rebuild that differs from the host's landscape stops the start before the draft is rebuilt.
  Started other;
  // The Setup still carries the digest of the fixture's landscape, so these three bytes cannot
  // match it. The whole pointer is replaced because the vector it shares is const.
  other.terrain.landscape =
      std::make_shared<const std::vector<std::uint8_t>>(std::vector<std::uint8_t>{1, 2, 3});
  auto refused = start_network_match(setup, folder.store, other.services);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(),
            "This computer rebuilt the host's terrain differently, so the match cannot start. Check that "
            "both players "
            "use the same game data.");
  // The terrain check comes before the draft rebuild in the preparation, so a refused terrain
  // leaves this count at 0.
  EXPECT_EQ(other.draft.calls, 0);
}

TEST(NetworkMatchStart, GameFilesThatAreNotTheHostsAreRefused) {
  PreparationFolder folder;
  const network_lobby::NetworkSetup host = test::host_setup(folder);
  // The second half of the sentence comes from the store's own read error, so the test does not
  // fix the wording of that error.
  const std::string missing_read =
      "Data/Land/Other.lnd could not be read: " +
      assets::read_asset_file(*folder.store, "Data/Land/Other.lnd").error().message();
  // Each change is a plain function pointer, which a lambda can become only while it captures
  // nothing.
  struct Case {
    const char* name;
    void (*change)(network_lobby::NetworkSetup&);
    std::string text;
  };
  // Flipping one bit is enough to make a digest differ. The landscape case changes the first byte
  // and the sprite archive case the last of its 32, so a comparison that skipped either end would
  // be caught.
  const Case cases[] = {
      {"other landscape", [](network_lobby::NetworkSetup& s) { s.landscape_digest[0] ^= 1; },
       "Your landscape (Data/Land/Fixture.lnd) differs from the host's. Both players need the same game "
       "data; "
       "original files are never transferred."},
      {"other sprite archive", [](network_lobby::NetworkSetup& s) { s.sprite_archive_digest[31] ^= 1; },
       "Your sprite archive (Data/Gfx/Gfx.dir) differs from the host's. Both players need the same game "
       "data; "
       "original files are never transferred."},
      {"missing landscape", [](network_lobby::NetworkSetup& s) { s.landscape_path = "Data/Land/Other.lnd"; },
       "The host's landscape is missing here: " + missing_read},
  };
  // Each case works on its own copy of the host's Setup with new doubles, so neither an earlier
  // change nor an earlier call count carries over.
  for (const Case& c : cases) {
    Started s;
    network_lobby::NetworkSetup setup = host;
    c.change(setup);
    auto prepared = prepare_network_match(setup, folder.store, s.services);
    ASSERT_FALSE(prepared.has_value()) << c.name;
    EXPECT_EQ(prepared.error(), c.text) << c.name;
    // A count of 0 shows that the file checks refused the Setup before the draft was asked for.
    EXPECT_EQ(s.draft.calls, 0) << c.name;
  }
}

TEST(NetworkMatchStart, TheDraftsRefusalIsReturnedAsItIs) {
  PreparationFolder folder;
  Started s;
  s.draft.refusal = "The host's Setup selects teams without a team pool.";
  auto started = start_network_match(test::host_setup(folder), folder.store, s.services);
  ASSERT_FALSE(started.has_value());
  EXPECT_EQ(started.error(), *s.draft.refusal);

  // The draft double still holds its refusal, so getting the folder text instead shows that the
  // missing store is noticed first.
  auto without_folder = start_network_match(test::host_setup(folder), nullptr, s.services);
  ASSERT_FALSE(without_folder.has_value());
  EXPECT_EQ(without_folder.error(), preparation::kChooseFolderText);
}

TEST(NetworkMatchStart, AMissionNeverStartsAndIsReleased) {
  PreparationFolder folder;
  Started s;
  // The store's use count serves as a probe for release: a prepared match holds shares of it, so a
  // match left alive keeps the count above this baseline.
  const long baseline = folder.store.use_count();
  auto prepared = prepare_network_match(test::host_setup(folder), folder.store, s.services);
  ASSERT_TRUE(prepared.has_value()) << prepared.error();
  // The scope is changed after the preparation, so the refusal can only come from the runtime
  // start.
  prepared->engine().configuration.match_menu_scope = start_order::kMissionMenuScope;
  // Without this check, the return to the baseline below could pass for a match that never held
  // the store.
  ASSERT_GT(folder.store.use_count(), baseline);

  auto refused = start_network_runtime(std::move(*prepared));
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), NetworkStartError::of_message(std::string(kMissionNotMultiplayerText)));
  // The count is read while the refusal is still alive, so neither the error nor the moved-from
  // prepared match may keep a share.
  EXPECT_EQ(folder.store.use_count(), baseline);
  auto text = session_error_to_string(std::move(refused));
  ASSERT_FALSE(text.has_value());
  EXPECT_EQ(text.error(), "Mission configuration is not a multiplayer session.");
}

TEST(NetworkMatchStart, AMatchThatCannotBeAssembledGivesTheAssemblysSentence) {
  PreparationFolder folder;
  Started s;
  const long baseline = folder.store.use_count();
  auto prepared = prepare_network_match(test::host_setup(folder), folder.store, s.services);
  ASSERT_TRUE(prepared.has_value()) << prepared.error();
  // The prepared match lost its drowning sprite provider before the start.
  const_cast<resources::MatchResources&>(prepared->resources()).drowning_animation.reset();
  // The mission check passes here, and the assembly fails on the missing provider. Its sentence
  // has to arrive as a plain message error.
  auto refused = start_network_runtime(std::move(*prepared));
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(),
            NetworkStartError::of_message(std::string(presentation::kDrowningProviderMissing)));
  // A failed assembly must release the match it was given, just as the mission refusal does.
  EXPECT_EQ(folder.store.use_count(), baseline);
}

// Checks the store's use count after a refusal, while a match runs and after that match is
// dropped.
TEST(NetworkMatchStart, TheOwnedFormReleasesTheSetupAndItsShareOfTheStore) {
  PreparationFolder folder;
  Started s;
  const long baseline = folder.store.use_count();
  network_lobby::NetworkSetup refused_setup = test::host_setup(folder);
  refused_setup.sprite_archive_digest = {};
  auto refused = start_network_match_owned(std::move(refused_setup), folder.store, s.services);
  ASSERT_FALSE(refused.has_value());
  // The call received its own copy of the store pointer, and a refused start must give that one
  // back too.
  EXPECT_EQ(folder.store.use_count(), baseline);

  auto started = start_network_match_owned(test::host_setup(folder), folder.store, s.services);
  ASSERT_TRUE(started.has_value()) << started.error();
  // Only the running match's own reads hold the store now.
  const long running = folder.store.use_count();
  // Assigning an error destroys the running match inside the expected. The count must then fall,
  // which proves that the match held shares, and land exactly on the baseline, which proves that
  // nothing else did.
  started = std::unexpected(std::string("dropped"));
  EXPECT_LT(folder.store.use_count(), running);
  EXPECT_EQ(folder.store.use_count(), baseline);
}

// A session error's text is a sentence followed by a colon and the name of its kind; the local
// command and message errors give their sentence alone.
TEST(SessionErrorToString, TheTextOfEveryStartError) {
  using Kind = net::SessionError::Kind;
  struct Case {
    NetworkStartError error;
    std::string text;
  };
  // Paused, Exhausted and WaitingFor share this sentence, so the suffix is what tells them apart.
  // The next one is shared in the same way by Version and RulesMismatch.
  const std::string generic = "invalid or unavailable session operation";
  const std::string version = "protocol, rules, AI policy or snapshot version mismatch";
  const Case cases[] = {
      {NetworkStartError::of_session(net::SessionError::of(Kind::Version)), version + ": Version"},
      {NetworkStartError::of_session(net::SessionError::of(Kind::RulesMismatch)),
       version + ": RulesMismatch"},
      {NetworkStartError::of_session(net::SessionError::of(Kind::AssetsMismatch)),
       "required local asset identity mismatch; original assets are never transferred: AssetsMismatch"},
      {NetworkStartError::of_session(net::SessionError::of(Kind::InitialStateMismatch)),
       "prepared match configuration, seed or initial state mismatch: InitialStateMismatch"},
      {NetworkStartError::of_session(net::SessionError::of(Kind::HostOnly)),
       "only the authenticated hosting player controls this session: HostOnly"},
      {NetworkStartError::of_session(net::SessionError::of(Kind::NotReady)),
       "every peer must reconfirm the current frozen configuration: NotReady"},
      {NetworkStartError::of_session(net::SessionError::of(Kind::Ended)),
       "the session has ended; no host replacement or further advancement is allowed: Ended"},
      {NetworkStartError::of_session(net::SessionError::of(Kind::Disconnected)),
       "a player is disconnected; explicit reconnection is required before resuming: Disconnected"},
      {NetworkStartError::of_session(net::SessionError::of(Kind::Desynchronized)),
       "this participant's state diverged from the host; recovery is required: Desynchronized"},
      {NetworkStartError::of_session(net::SessionError::of(Kind::Paused)), generic + ": Paused"},
      {NetworkStartError::of_session(net::SessionError::of(Kind::Exhausted)), generic + ": Exhausted"},
      {NetworkStartError::of_session(net::SessionError::waiting_for(net::PeerId{7})),
       generic + ": WaitingFor(PeerId(7))"},
      {NetworkStartError::local_command(),
       "Presentation/base visits and local pause/Draw/Sudden Death cannot be peer gameplay commands."},
      {NetworkStartError::of_message("The match runtime could not be assembled."),
       "The match runtime could not be assembled."},
  };
  for (const Case& c : cases) {
    auto text = session_error_to_string(std::unexpected(c.error));
    ASSERT_FALSE(text.has_value());
    EXPECT_EQ(text.error(), c.text);
  }

  NetworkMatchStart start;
  // The value 9 is a marker that a default start would not carry. Finding it afterwards shows that
  // the record itself was passed through, even with no runtime in it.
  start.initial_digest[0] = 9;
  auto passed = session_error_to_string(std::move(start));
  ASSERT_TRUE(passed.has_value());
  EXPECT_EQ(passed->initial_digest[0], 9);
}

// Builds a projection, then makes two later attempts fail at different stages and checks that the
// first stays in use.
TEST(NetworkCueProjection, ResolvesEveryTumbetsSpeechBankInTeamOrder) {
  PreparationFolder folder;
  Started s;
  auto started = start_network_match(test::host_setup(folder), folder.store, s.services);
  ASSERT_TRUE(started.has_value()) << started.error();
  runtime::MatchRuntimeState& state = started->runtime->state();

  test::NotingCueBuilder builder;
  ASSERT_TRUE(network_cue_projection(*started, folder.store, builder).has_value());
  // The addresses are compared because the builder must see the engine's own slot table and not a
  // copy.
  EXPECT_EQ(builder.slots, &state.engine->actors);
  // The preparation resolved its own list of banks, so equal lists show that the names and their
  // order agree with it.
  const auto prepared = started->runtime->prepared().speech_banks();
  EXPECT_EQ(builder.banks, std::vector<preparation::SpeechBankBinding>(prepared.begin(), prepared.end()));
  ASSERT_EQ(builder.banks.size(), 6u);
  // Six bindings are two teams of three tumbets. Indices 0 to 2 belong to the first team, so index
  // 3 starts the second, where the tumbet number begins at 1 again.
  EXPECT_EQ(builder.banks[3].tumbet, 1u);
  // The start record's owning pointer and the runtime's plain pointer must name the same object.
  EXPECT_EQ(started->cue_audio.get(), builder.built);
  EXPECT_EQ(state.services.audio, builder.built);

  // A failure keeps the projection the match has.
  const runtime::MatchCueAudio* kept = builder.built;
  test::NotingCueBuilder refusing;
  refusing.refusal = "The speech bank Bank1 is missing.";
  auto refused = network_cue_projection(*started, folder.store, refusing);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), *refusing.refusal);
  // The builder was called and refused, so the runtime's pointer must not have been switched yet.
  EXPECT_EQ(state.services.audio, kept);

  // A name of 33 characters is too long. It belongs to the second team, so the failure comes after
  // the first team's banks have already been resolved.
  state.engine->configuration.teams[1].speech_bank.assign(33, 'a');
  test::NotingCueBuilder unreached;
  auto long_name = network_cue_projection(*started, folder.store, unreached);
  ASSERT_FALSE(long_name.has_value());
  EXPECT_EQ(long_name.error(), preparation::kSpeechBankLengthText);
  // The double notes its slots as soon as it is called, so a null pointer shows that no partial
  // list of banks reached the builder.
  EXPECT_EQ(unreached.slots, nullptr);
  EXPECT_EQ(state.services.audio, kept);
}

}  // namespace
}  // namespace zk::network_start
