// Preparing the host's Setup here, starting the running match from it and building its cue audio.
#include "zk/network_start/network_match_start.h"

#include <utility>

#include "zk/base/crash.h"
#include "zk/configuration/match_configuration.h"
#include "zk/engine/match_engine.h"
#include "zk/replay/runtime_projection.h"
#include "zk/runtime/cue_queues.h"
#include "zk/start_order/initial_world.h"
#include "zk/view_assembly/running_match.h"

namespace zk::network_start {
namespace {

using LandscapeBytes = std::shared_ptr<const std::vector<std::uint8_t>>;

// The game data the Setup names must be the host's. A terrain the host made has no file to compare:
// it is rebuilt from its record, and the rebuilt landscape stands in for the file.
std::expected<std::optional<LandscapeBytes>, std::string> check_host_game_data(
    const network_lobby::NetworkSetup& setup, const assets::AssetStore& store,
    const network_lobby::TerrainRegeneration& terrain) {
  // The result has three outcomes: an error refuses the start, an empty optional means the
  // landscape file passed its check, and a filled one carries the rebuilt bytes that the caller
  // must hand to the preparation.
  std::optional<LandscapeBytes> rebuilt;
  // The record alone picks the branch. With one, the landscape path is not checked as a game file,
  // and the digest goes to the rebuild instead.
  if (setup.terrain_record) {
    std::expected<LandscapeBytes, std::string> landscape = network_lobby::rebuild_host_terrain(
        *setup.terrain_record, setup.landscape_path, setup.landscape_digest, terrain, store);
    if (!landscape) return std::unexpected(std::move(landscape).error());
    rebuilt = std::move(*landscape);
  } else if (auto landscape = network_lobby::verify_game_file(store, network_lobby::kLandscapeLabel,
                                                              setup.landscape_path, setup.landscape_digest);
             !landscape) {
    return std::unexpected(std::move(landscape).error());
  }
  // The sprite archive is checked on both paths, because a terrain record replaces the landscape
  // and nothing else.
  if (auto archive = network_lobby::verify_game_file(store, network_lobby::kSpriteArchiveLabel,
                                                     setup.sprite_archive_path, setup.sprite_archive_digest);
      !archive) {
    return std::unexpected(std::move(archive).error());
  }
  return rebuilt;
}

}  // namespace

std::string NetworkStartError::message() const {
  switch (kind) {
    case Kind::Session:
      return session.message();
    case Kind::LocalCommand:
      return std::string(kLocalCommandRefusalText);
    case Kind::Message:
      return text;
  }
  // Each kind returns inside the switch, so this line is reached only when the enum holds a value
  // outside its named ones.
  base::crash("a network start error is one of its kinds");
}

// The special members are defined where the headers of the running match and the cue audio are
// included, since a unique_ptr needs the complete type to destroy what it owns.
NetworkMatchStart::NetworkMatchStart() = default;
NetworkMatchStart::NetworkMatchStart(NetworkMatchStart&&) noexcept = default;
NetworkMatchStart& NetworkMatchStart::operator=(NetworkMatchStart&&) noexcept = default;
NetworkMatchStart::~NetworkMatchStart() = default;

// The checks run from the store to the game data to the draft, and the first failure ends the
// call. The draft is therefore not rebuilt for game data that differs from the host's.
std::expected<preparation::PreparedLocalMatch, std::string> prepare_network_match(
    const network_lobby::NetworkSetup& setup, const std::shared_ptr<const assets::AssetStore>& store,
    const NetworkMatchServices& services) {
  // This must come first, as the next call dereferences the store.
  if (store == nullptr) return std::unexpected(std::string(preparation::kChooseFolderText));
  std::expected<std::optional<LandscapeBytes>, std::string> landscape =
      check_host_game_data(setup, *store, services.terrain);
  if (!landscape) return std::unexpected(std::move(landscape).error());
  std::expected<SessionSetupDraft, std::string> draft = services.setup_rebuild.rebuild_session_setup(setup);
  if (!draft) return std::unexpected(std::move(draft).error());

  preparation::MatchPreparationInputs inputs;
  inputs.archives = resources::MatchResourceRequest{setup.landscape_path, setup.sprite_archive_path};
  inputs.setup = std::move(draft->setup);
  inputs.setup_services = std::move(draft->setup_services);
  inputs.fixed_seed = draft->fixed_seed;
  inputs.start_order_override = draft->start_order_override;
  inputs.store = store;
  // The expected was checked above, so the first star reaches the optional and the second the
  // bytes. They are stored under the Setup's landscape path, the same one the archive request
  // names.
  if (*landscape) inputs.preloaded_landscape.emplace(setup.landscape_path, std::move(**landscape));
  // Every peer prepares with the host's seed, whether or not the draft fixed it.
  inputs.match_seed = setup.seed;
  return preparation::prepare_local_match(inputs);
}

// Takes the prepared match by value, so it is used up on failure as well as on success. Once the
// runtime is assembled, the start record owns it, and a later early return destroys both together.
std::expected<NetworkMatchStart, NetworkStartError> start_network_runtime(
    preparation::PreparedLocalMatch prepared, const runtime::MatchServices& services) {
  if (prepared.engine().configuration.match_menu_scope == start_order::kMissionMenuScope) {
    // The refused match goes before the refusal is returned, not whenever the caller's expression
    // ends.
    { const preparation::PreparedLocalMatch released = std::move(prepared); }
    return std::unexpected(NetworkStartError::of_message(std::string(kMissionNotMultiplayerText)));
  }
  auto assembled = view_assembly::assemble_match_runtime(std::move(prepared), services);
  if (!assembled)
    return std::unexpected(NetworkStartError::of_message(std::move(assembled).error().message()));

  NetworkMatchStart start;
  start.runtime = std::move(*assembled);
  const runtime::MatchRuntimeState& state = start.runtime->state();
  const engine::MatchEngine& engine = *state.engine;
  // The cache is created inside the start record so that it outlives this call. The digests fill
  // it first, then the projection below reads through it, and later snapshots can reuse it.
  replay::ReplayCache& configuration = start.configuration.emplace();
  if (auto projected = replay::replay_cache_digests(configuration, engine); !projected)
    return std::unexpected(NetworkStartError::of_message(std::move(projected).error()));
  start.rules_digest = net::digest_record(replay::rules_digest(engine.configuration));
  std::expected<replay::SnapshotWriter, std::string> initial =
      replay::project_runtime_state(state, &configuration);
  if (!initial) return std::unexpected(NetworkStartError::of_message(std::move(initial).error()));
  start.initial_projection = std::move(initial->buffer);
  // The digest is taken from the record's own buffer, because the writer's buffer was moved out on
  // the line before.
  start.initial_digest = replay::projection_digest(start.initial_projection);
  // The match numbers its teams in their turn order; the lobby knows them in the Setup's.
  const std::vector<replay::TeamController> by_number = replay::team_controllers(engine);
  // Two opposite mappings are built here: positions goes from team number to Setup position, while
  // controllers is indexed by Setup position. With a turn order of {1, 0}, by_number[0] lands in
  // controllers[1], and positions becomes {1, 0}.
  std::vector<std::uint8_t> positions;
  positions.reserve(by_number.size());
  start.controllers.assign(by_number.size(), replay::TeamController{});
  std::vector<bool> placed(by_number.size(), false);
  for (std::size_t k = 0; k < by_number.size(); ++k) {
    const std::uint8_t position = engine.configuration.start_order_constructor[k];
    // The range test must stand before the lookup in placed. For two teams, {0, 2} fails on range
    // and {0, 0} fails as a repeat at k = 1. An order that passes has n distinct positions below
    // n, so no controller slot keeps its default.
    if (position >= by_number.size() || placed[position])
      return std::unexpected(NetworkStartError::of_message(std::string(kTeamOrderText)));
    placed[position] = true;
    start.controllers[position] = by_number[k];
    positions.push_back(position);
  }
  start.setup_positions = std::move(positions);
  return start;
}

// Flattens the typed error to its sentence; a successful start is moved through unchanged.
std::expected<NetworkMatchStart, std::string> session_error_to_string(
    std::expected<NetworkMatchStart, NetworkStartError> result) {
  if (!result) return std::unexpected(result.error().message());
  return std::move(*result);
}

std::expected<NetworkMatchStart, std::string> start_network_match(
    const network_lobby::NetworkSetup& setup, const std::shared_ptr<const assets::AssetStore>& store,
    const NetworkMatchServices& services) {
  std::expected<preparation::PreparedLocalMatch, std::string> prepared =
      prepare_network_match(setup, store, services);
  if (!prepared) return std::unexpected(std::move(prepared).error());
  return session_error_to_string(start_network_runtime(std::move(*prepared), services.runtime));
}

// Setup and store are taken by value and emptied before returning, so their release does not wait
// for the end of the caller's expression. The start borrows both by reference, so it has to finish
// first. A running match may still hold its own shares of the store.
std::expected<NetworkMatchStart, std::string> start_network_match_owned(
    network_lobby::NetworkSetup setup, std::shared_ptr<const assets::AssetStore> store,
    const NetworkMatchServices& services) {
  std::expected<NetworkMatchStart, std::string> started = start_network_match(setup, store, services);
  setup = {};
  store.reset();
  return started;
}

// Nothing in the match changes until the bank names are resolved and the builder has succeeded, so
// a failure leaves the current cue audio in place.
std::expected<void, std::string> network_cue_projection(
    NetworkMatchStart& start, const std::shared_ptr<const assets::AssetStore>& store,
    const CueProjectionBuilder& builder) {
  ZK_CHECK(start.runtime != nullptr, "a started network match has its runtime");
  runtime::MatchRuntimeState& state = start.runtime->state();
  const configuration::MatchConfiguration& config = state.engine->configuration;
  std::vector<preparation::SpeechBankBinding> banks;
  for (const configuration::ConfigTeam& team : config.teams) {
    // This guards the roster index on the next line: a team number of 0 would wrap around when 1
    // is subtracted.
    ZK_CHECK(team.raw_team >= 1 && team.raw_team <= configuration::kMaxTeams, "a team number is 1 to 6");
    const std::uint8_t count = config.roster[team.raw_team - 1u].count;
    // Tumbets count from 1, and a team with a count of 0 adds no bank. The counter is wider than
    // the count, so even 255 ends the loop.
    for (std::uint32_t tumbet = 1; tumbet <= count; ++tumbet) {
      std::expected<preparation::SpeechBankBinding, std::string> bank =
          preparation::resolve_speech_bank_name(team.raw_team, tumbet, team.speech_bank);
      if (!bank) return std::unexpected(std::move(bank).error());
      banks.push_back(std::move(*bank));
    }
  }
  std::expected<std::unique_ptr<runtime::MatchCueAudio>, std::string> projection =
      builder.build_cue_projection(state.engine->actors, store, banks);
  if (!projection) return std::unexpected(std::move(projection).error());
  // The runtime lets go of the old projection before it is dropped.
  state.services.audio = projection->get();
  // The runtime holds a plain pointer and the start record owns the object. Moving the unique_ptr
  // leaves the object at the same address, so the pointer set above stays valid.
  start.cue_audio = std::move(*projection);
  return {};
}

}  // namespace zk::network_start
