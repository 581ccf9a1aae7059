// The in-place preparation of a local match and the assembly that every preparation shares: the
// initial world through the production stages, the engine, its tick services over the match
// resources, and the speech banks of the tumbets.
#include "zk/preparation/match_preparation.h"

#include <fmt/format.h>

#include <algorithm>
#include <utility>

#include "preparation_stages.h"
#include "zk/assets/asset_error.h"
#include "zk/assets/asset_path.h"
#include "zk/assets/asset_store.h"
#include "zk/base/crash.h"
#include "zk/base/try.h"
#include "zk/base/windows_1252.h"
#include "zk/capabilities/mask_capabilities.h"
#include "zk/capabilities/match_capabilities.h"
#include "zk/capabilities/resource_capabilities.h"
#include "zk/engine/match_engine.h"
#include "zk/engine/resource_fields.h"
#include "zk/engine/strike_host.h"
#include "zk/engine/target_cursor.h"
#include "zk/factory/caption_tables.h"
#include "zk/factory/match_start.h"
#include "zk/factory/target_cursor_world.h"
#include "zk/factory/tick_services.h"
#include "zk/factory/turn_services.h"
#include "zk/masks/footprints.h"
#include "zk/preparation/resource_fields.h"
#include "zk/resources/sprite_groups.h"
#include "zk/start_order/common_scene.h"
#include "zk/terrain_tools/girder_placement.h"
#include "zk/terrain_tools/terrain_stamps.h"

namespace zk::preparation {

// Turns a match setup into the owned state of a local match and lends that state out through
// PreparedLocalMatch. prepare_match_initial_world builds the world, and complete_prepared_match
// consumes it to start the engine and connect the services inside one State; prepare_local_match
// chains the two, and prepare_mission_match enters it after comparing setups. The services work
// through pointers to members of the State, so it stays at one heap address, and members are
// declared after those they are built from, which destroys them first. Bad input comes back as an
// error text, while broken invariants are left to ZK_CHECK.
struct PreparedLocalMatch::State {
  configuration::MatchConfiguration configuration;
  resources::MatchResources resources;
  std::unique_ptr<engine::MatchEngine> engine;
  masks::MatchFootprints footprints;
  // Sprites the match asks for while it runs are read from the folder directly.
  std::shared_ptr<preparation_reads::StoreFileReader> reader;
  // Built over resources and *reader, so it is declared after both and destroyed before either.
  std::unique_ptr<resources::MatchResourceSprites> sprites;
  std::unique_ptr<terrain_tools::MatchGirderBank> girders;
  std::unique_ptr<factory::MatchCaptionTables> captions;
  std::vector<engine::InventoryWeaponDescriptor> descriptors;
  // The inventory actions' capability records and configuration words of the weapon numbers (the
  // words are 0, as the command services give them).
  std::vector<engine::WeaponCapability> capabilities;
  std::vector<std::int32_t> weapon_words;
  // Receives raw pointers to sprites and captions, which therefore have to outlive it.
  std::unique_ptr<factory::EngineTurnSettlement> turns;
  // Built last, from the footprints, sprites, turns, girders and captions above; the reverse order
  // of destruction takes it down before all of them.
  std::unique_ptr<factory::EngineTickServices> services;
  MatchIdentityRecord identity{};
  std::vector<SpeechBankBinding> speech_banks;
  ReplaySettings replay{};
};

// Takes over the finished State. The accessors below dereference state_, its engine and its
// services without a test of their own and rely on this check. An object that was moved from holds
// a null state_, so none of the accessors may be called on it.
PreparedLocalMatch::PreparedLocalMatch(std::unique_ptr<State> state) : state_(std::move(state)) {
  ZK_CHECK(state_ != nullptr && state_->engine != nullptr && state_->services != nullptr,
           "a prepared match holds its engine and services");
}
// A move hands over only the pointer, so references and spans into the State stay valid across it.
// These members are defaulted here because destroying the State needs its complete type.
PreparedLocalMatch::PreparedLocalMatch(PreparedLocalMatch&&) noexcept = default;
PreparedLocalMatch& PreparedLocalMatch::operator=(PreparedLocalMatch&&) noexcept = default;
PreparedLocalMatch::~PreparedLocalMatch() = default;

engine::MatchEngine& PreparedLocalMatch::engine() noexcept {
  return *state_->engine;
}
const engine::MatchEngine& PreparedLocalMatch::engine() const noexcept {
  return *state_->engine;
}
engine::TickServices& PreparedLocalMatch::tick_services() noexcept {
  return *state_->services;
}
// The two accessors below declare their extents with kPreparedActorSlots but return what the tick
// services hold per actor slot, so the two counts have to stay equal.
static_assert(kPreparedActorSlots == sim::kActorSlots);

std::span<const engine::StrikeAim, kPreparedActorSlots> PreparedLocalMatch::chosen_targets() const noexcept {
  return state_->services->chosen_targets();
}
std::array<std::int32_t, kPreparedActorSlots> PreparedLocalMatch::girder_variants() const noexcept {
  return state_->services->girder_variants();
}
// Joins two sources: the girder bank found in the match resources and the MatchGirderBank that
// complete_prepared_match built from the terrain stamps.
engine::CursorGirderImages PreparedLocalMatch::cursor_girder_images() const noexcept {
  return terrain_tools::cursor_girder_images(capabilities::match_girder_bank(state_->resources),
                                             state_->girders.get());
}
// Works on the engine and the images the caller passes, not on the engine held in state_; only the
// tick services come from this match.
std::unique_ptr<factory::MatchTargetCursorWorld> PreparedLocalMatch::target_cursor_world(
    const engine::MatchEngine& engine, const engine::CursorGirderImages& girders) const {
  return state_->services->target_cursor_world(engine, girders);
}
const resources::MatchResources& PreparedLocalMatch::resources() const noexcept {
  return state_->resources;
}
const team_fonts::TeamFonts* PreparedLocalMatch::team_fonts() const noexcept {
  return resource_team_fonts(state_->resources);
}
std::shared_ptr<const match_ui_resources::MatchUiResources> PreparedLocalMatch::match_ui_resources() const {
  return resource_match_ui_resources(state_->resources);
}
const root_captions::OriginalCaptions* PreparedLocalMatch::captions() const noexcept {
  return resource_caption_record(state_->resources);
}
const configuration::MatchConfiguration& PreparedLocalMatch::configuration() const noexcept {
  return state_->configuration;
}
const MatchIdentityRecord& PreparedLocalMatch::identity() const noexcept {
  return state_->identity;
}
std::span<const SpeechBankBinding> PreparedLocalMatch::speech_banks() const noexcept {
  return state_->speech_banks;
}
const ReplaySettings& PreparedLocalMatch::replay_settings() const noexcept {
  return state_->replay;
}

// ---------------------------------------------------------------------------------------------
// Speech banks.

std::expected<SpeechBankBinding, std::string> resolve_speech_bank_name(std::uint32_t team,
                                                                       std::uint32_t tumbet,
                                                                       std::span<const std::uint8_t> name) {
  // The limit counts the raw bytes before decoding; a name of exactly kMaxSpeechBankBytes still
  // passes.
  if (name.size() > kMaxSpeechBankBytes) return std::unexpected(std::string(kSpeechBankLengthText));
  std::string decoded = ZK_TRY_WITH(base::decode_windows_1252(name),
                                    [](const base::LegacyTextError& error) { return error.message(); });
  // An empty name is valid: it skips the path checks and gives a binding with an empty bank name.
  if (!decoded.empty()) {
    const assets::AssetPath normalised =
        ZK_TRY_WITH(assets::normalize_asset_path(decoded),
                    [](const assets::AssetError& error) { return assets::display_asset_error(error); });
    // The separator is looked for in the normalised form, so the test does not depend on how the
    // name was spelled. Normalisation serves only as a check here: the binding returned below
    // keeps the decoded spelling.
    if (normalised.normalised.find('/') != std::string::npos)
      return std::unexpected(std::string(kSpeechBankFolderText));
  }
  return SpeechBankBinding{std::move(decoded), team, tumbet};
}

// Takes the bank text out of a team record and passes it through the same length, decoding and
// folder rules as a name given directly.
std::expected<SpeechBankBinding, std::string> resolve_team_speech_bank(
    std::uint32_t team, std::uint32_t tumbet, const formats::TeamRecordView& record) {
  const base::Bytes name = ZK_TRY_WITH(formats::team_speech_bank_text(record),
                                       [](const formats::TeamPoolError& error) { return error.message(); });
  return resolve_speech_bank_name(team, tumbet, name);
}

namespace {

// The speech banks of every tumbet of the engine's teams, in the shuffled order.
std::expected<std::vector<SpeechBankBinding>, std::string> match_speech_banks(
    const MatchPreparationInputs& inputs, const configuration::MatchConfiguration& config) {
  const configuration::ConfigurationSetup& setup = inputs.setup;
  if (!setup.team_pool) return std::unexpected(std::string(kTeamPoolText));
  // Repeats the selection from the pool, because the configuration's teams carry only a slot
  // number and the bank name is in the pool record.
  const std::vector<configuration::SelectedPoolTeam> selected =
      ZK_TRY(inputs.setup_services->select_pool_teams(*setup.team_pool, setup.team_selection));
  std::vector<SpeechBankBinding> bindings;
  for (const configuration::ConfigTeam& team : config.teams) {
    // Teams are matched by slot, not by position, since config.teams may list them in another
    // order than the selection does. The order of config.teams decides the order of the bindings.
    const auto pool_team = std::find_if(selected.begin(), selected.end(), [&](const auto& candidate) {
      return candidate.slot == team.selected_slot;
    });
    if (pool_team == selected.end()) return std::unexpected(std::string(kSelectedSlotText));
    // Guards the subtraction on the next line: team numbers start at 1 while the roster starts at
    // 0, so team 1 reads roster[0], and a 0 would wrap around to a huge index.
    ZK_CHECK(team.raw_team >= 1 && team.raw_team <= configuration::kMaxTeams, "a team number is 1 to 6");
    const std::uint8_t count = config.roster[team.raw_team - 1u].count;
    // Tumbet numbers start at 1 as well. Team 2 with a count of 3 adds the bindings (2, 1), (2, 2)
    // and (2, 3), all with the bank name of the same pool record; a count of 0 adds nothing. The
    // first name that fails ends the whole list with its error.
    for (std::uint32_t tumbet = 1; tumbet <= count; ++tumbet)
      bindings.push_back(ZK_TRY(resolve_team_speech_bank(team.raw_team, tumbet, pool_team->record)));
  }
  return bindings;
}

// The match footprints the tick services cut bodies with.
masks::MatchFootprints match_footprints(const resources::MatchResources& resources) {
  masks::MatchFootprints footprints;
  footprints.tumbet = resources.tumbet_footprint;
  footprints.projectile = resources.projectile_footprint;
  footprints.selector5 = resources.selector5_footprint;
  footprints.world_objects = resources.world_holders;
  return footprints;
}

// The booby-trap bag of the packed world-object options: one armed entry per percent of the chance
// (byte 7, at most 100), the rest harmless.
engine::BoobyTrapBag booby_trap_bag(capabilities::PackedWorldObjectOptions packed) {
  engine::BoobyTrapBag bag{};
  // The byte can be as high as 255, so it is limited to the size of the bag; otherwise the fill
  // below would run past the end. A value of 30 arms entries 0 to 29 and leaves the others as
  // bag{} set them.
  const std::size_t armed =
      std::min<std::size_t>(capabilities::packed_option_byte(packed, 7), bag.available.size());
  // The length covers the harmless entries too. Counting only the armed ones would lose the
  // proportion that expresses the chance.
  bag.available_len = bag.available.size();
  std::fill(bag.available.begin(), bag.available.begin() + static_cast<std::ptrdiff_t>(armed),
            std::uint8_t{1});
  return bag;
}

// The turn-end crates' record of the match: the settings word holds the packed options' first four
// bytes (the crate chance, the chance that the health check runs, the health gap unit and the
// forced-contents switch, in that order), the option tables come from the weapon scheme's crate
// settings, and each configured team's stock is its initial inventory of weapons 1 to 48 (255 stays
// unlimited), the stock the capability stage prepared the crate weapons for. The no-contents bag and
// the counters keep the values the engine starts them with.
void configure_turn_crates(engine::CrateRecord& crates, capabilities::PackedWorldObjectOptions packed,
                           const configuration::ConfigurationSetup& setup,
                           const configuration::MatchConfiguration& config) {
  crates.settings = static_cast<std::uint32_t>(packed & 0xFFFF'FFFFu);
  // Without a weapon scheme, or with one that has no words, the tables keep what the engine
  // started with.
  if (setup.weapon_scheme && setup.weapon_scheme->words)
    crates.tables = capabilities::crate_setting_tables(*setup.weapon_scheme->words);
  // Bounded by both lists. Records past the configured teams are not touched, so their present
  // mark stays as the engine set it.
  const std::size_t teams = std::min(config.teams.size(), crates.team_records.size());
  for (std::size_t t = 0; t < teams; ++t) {
    sim::TeamCrateRecord& record = crates.team_records[t];
    record.present = 1;
    // The record has no place for weapon slot 0, hence the shift by one: bytes[0] takes inventory
    // slot 1 and bytes[47] takes slot 48.
    for (std::size_t w = 0; w < record.bytes.size(); ++w)
      record.bytes[w] = config.initial_inventory[t][w + 1];
  }
}

std::optional<sim::ProviderEntry> drowning_provider(const resources::MatchResources& resources) {
  // A match without this animation is not an error; the tick services are then given an empty
  // drown_provider.
  if (!resources.drowning_animation) return std::nullopt;
  const resources::SpriteAnimation& a = *resources.drowning_animation;
  // The entry is filled by position: phase, resource, rate, loop, divisor. Several of these are
  // plain integers, so a changed order could still compile and swap their meaning.
  return sim::ProviderEntry{static_cast<std::int32_t>(a.phase), a.resource, static_cast<std::int32_t>(a.rate),
                            a.loop, static_cast<std::int32_t>(a.divisor)};
}

std::optional<base::Bytes> preloaded_bytes(const MatchPreparationInputs& inputs) {
  if (!inputs.preloaded_landscape || inputs.preloaded_landscape->second == nullptr) return std::nullopt;
  // A preloaded landscape counts only for the path it was stored under. If the request names
  // another landscape, the preload is ignored instead of being used for the wrong terrain.
  if (inputs.preloaded_landscape->first != inputs.archives.landscape) return std::nullopt;
  return base::Bytes(*inputs.preloaded_landscape->second);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The steps.

std::optional<std::uint8_t> unconfigured_carried_slot(
    const configuration::MatchConfiguration& config) noexcept {
  // Starts at 1, so slot 0 is never reported, and goes upwards, so the lowest gap is returned. If
  // the rows carry slots 3 and 7 and the weapons describe only 3, the result is 7; nullopt means
  // that no carried slot lacks a description.
  for (std::uint8_t slot = 1; slot < configuration::kWeaponSlots; ++slot) {
    // One row with a non-zero stock is enough, and the unlimited value 255 counts as carried like
    // any other.
    const bool carried = std::any_of(config.initial_inventory.begin(), config.initial_inventory.end(),
                                     [slot](const auto& row) { return row[slot] != 0; });
    if (!carried) continue;
    const bool described = std::any_of(config.weapons.begin(), config.weapons.end(),
                                       [slot](const auto& weapon) { return weapon.id == slot; });
    if (!described) return slot;
  }
  return std::nullopt;
}

std::expected<resources::MatchResources, std::string> prepare_match_resources(
    std::shared_ptr<const assets::AssetStore> store,
    std::shared_ptr<preparation_reads::AssetFileReader> reader,
    const resources::MatchResourceRequest& archives, base::Bytes landscape) {
  ZK_CHECK(store != nullptr && reader != nullptr, "match resources are read from an opened folder");
  // The stages and the resource reader below share this one object, so both take their files
  // through the same reads. It is declared first because both are built on it.
  preparation_reads::PreparationReads reads(std::move(reader));
  PreparationStages stages(std::move(store), reads, archives, landscape);
  resources::PreparationResourceReader files(reads);
  auto loaded = resources::load_match_resources(files, archives, landscape, true, stages);
  if (!loaded) return std::unexpected(loaded.error().message());
  return std::move(*loaded);
}

std::expected<start_order::PreparedInitialWorld, std::string> prepare_match_initial_world(
    const MatchPreparationInputs& inputs, preparation_reads::PreparationReads& reads,
    std::optional<resources::MatchResources> resources, const start_order::MissionRecord* mission) {
  ZK_CHECK(inputs.store != nullptr && inputs.setup_services != nullptr,
           "an initial world is prepared from an opened folder and its setup services");
  // The same bytes go to the stages and to the world inputs, so both work on one landscape. When
  // nothing matching is preloaded, both receive an empty optional.
  const std::optional<base::Bytes> landscape = preloaded_bytes(inputs);
  PreparationStages stages(inputs.store, reads, inputs.archives, landscape);
  start_order::InitialWorldInputs world;
  world.setup = &inputs.setup;
  world.setup_services = inputs.setup_services.get();
  world.fixed_seed = inputs.fixed_seed;
  world.reads = &reads;
  world.archives = inputs.archives;
  world.match_seed = inputs.match_seed;
  world.landscape_bytes = landscape;
  world.start_order_override = inputs.start_order_override;
  if (mission != nullptr) world.mission = *mission;
  // Resources that the caller already has move in here; prepare_local_match passes none.
  world.resources = std::move(resources);
  // One object fills both roles. It is a local, as is the landscape, so these pointers are good
  // only until prepare_initial_world returns.
  world.parts = &stages;
  world.services = &stages;
  start_order::PreparedInitialWorld prepared = ZK_TRY(start_order::prepare_initial_world(std::move(world)));
  // Every slot a team carries has its profile (the initial world configures the slots that the
  // setup's configuration leaves out); a gap here is a broken invariant of those two steps.
  ZK_CHECK(!unconfigured_carried_slot(prepared.configuration).has_value(),
           "every carried weapon slot is configured");
  return prepared;
}

// Takes the world by value and empties it piece by piece. The order matters: whatever reads the
// configuration or the resources from the world has to run before the two moves into the state.
std::expected<PreparedLocalMatch, std::string> complete_prepared_match(
    const MatchPreparationInputs& inputs, start_order::PreparedInitialWorld world) {
  if (inputs.store == nullptr) return std::unexpected(std::string(kChooseFolderAssemblyText));
  const configuration::ConfigurationSetup& setup = inputs.setup;
  // Tested before anything reads option_projection.fields, from which the replay settings and the
  // packed world-object options below are taken.
  if (setup.option_projection.status == configuration::SetupOptionProjection::kUnavailable)
    return std::unexpected(std::string(kReplayOptionsText));

  auto state = std::make_unique<PreparedLocalMatch::State>();
  // The last step that can return an error text. It runs before the engine is started, so a bad
  // bank name costs no engine start.
  state->speech_banks = ZK_TRY(match_speech_banks(inputs, world.configuration));
  state->replay = ReplaySettings{setup.option_projection.fields.replay_threshold_long,
                                 setup.option_projection.fields.replay_threshold_short,
                                 setup.option_projection.fields.auto_replay != 0};
  state->identity = MatchIdentityRecord{world.schema, world.seed, world.seed_origin};

  // The engine, from the world; the world keeps the resources, which move into the match.
  engine::PreparedMatch prepared = start_order::prepared_match_of(world);
  // Computed while the world still holds its resources; after the move further down there would be
  // nothing left to describe.
  prepared.resource_fields =
      std::make_shared<const engine::MatchResourceFields>(match_resource_fields(world.resources));
  state->engine = factory::start_match_engine(std::move(prepared));
  const capabilities::PackedWorldObjectOptions packed =
      capabilities::pack_world_object_options(setup.option_projection.fields, std::nullopt);
  // Set after the start, because the bag and the turn crates are fields of the running engine and
  // replace what it began with.
  state->engine->crates.booby_bag = booby_trap_bag(packed);
  state->engine->crates.booby_bag_defined = 1;
  // Reads the configuration the engine holds, as the weapon descriptors and capabilities below do,
  // so the crates and the services agree with the engine.
  configure_turn_crates(state->engine->turn_crates, packed, setup, state->engine->configuration);
  state->configuration = std::move(world.configuration);
  // The resources reach their final place before anything is built over them. Sprites made over
  // world.resources would be left behind with the emptied world.
  state->resources = std::move(world.resources);

  // The tick services over the match's own resources.
  resources::MatchResources& held = state->resources;
  state->footprints = match_footprints(held);
  state->reader = std::make_shared<preparation_reads::StoreFileReader>(inputs.store);
  state->sprites =
      std::make_unique<resources::MatchResourceSprites>(held, *state->reader, inputs.archives.sprite_archive);
  state->girders =
      std::make_unique<terrain_tools::MatchGirderBank>(capabilities::terrain_stamp_sources(held));
  state->captions = std::make_unique<factory::MatchCaptionTables>(resource_captions(held));
  state->descriptors = factory::configured_weapon_descriptors(state->engine->configuration);
  factory::TurnServiceParts parts;
  parts.sprites = state->sprites.get();
  parts.weapons.descriptors = state->descriptors;
  // Without the capability records a tumbet that holds Skip Go or Surrender fails its turn's end.
  state->capabilities = factory::configured_weapon_capabilities(state->engine->configuration);
  // One word for each capability record, so both lists have the same length when they are handed
  // over together.
  state->weapon_words.assign(state->capabilities.size(), 0);
  parts.weapons.capabilities = state->capabilities;
  parts.weapons.weapon_words = state->weapon_words;
  parts.captions = state->captions.get();
  parts.turn_end_crates = true;
  state->turns = std::make_unique<factory::EngineTurnSettlement>(parts);
  factory::TickServiceSettings settings;
  settings.drown_provider = drowning_provider(held);
  // The same caption tables that the turn settlement was given, so both speak from one set.
  settings.captions = state->captions.get();
  state->services = std::make_unique<factory::EngineTickServices>(
      state->footprints, *state->sprites, *state->turns, state->girders.get(), std::move(settings));
  return PreparedLocalMatch(std::move(state));
}

std::expected<PreparedLocalMatch, std::string> prepare_local_match(
    const MatchPreparationInputs& inputs, const start_order::MissionRecord* mission) {
  if (inputs.store == nullptr) return std::unexpected(std::string(kChooseFolderText));
  // A mission has to bring its own landscape, stored under the path the request names. Its absence
  // is refused here, before any file is read.
  if (mission != nullptr && !preloaded_bytes(inputs))
    return std::unexpected(std::string(kMissionTerrainText));
  // New for each call, so nothing read here is kept for a later preparation.
  preparation_reads::PreparationReads reads(
      std::make_shared<preparation_reads::StoreFileReader>(inputs.store));
  start_order::PreparedInitialWorld world =
      ZK_TRY(prepare_match_initial_world(inputs, reads, std::nullopt, mission));
  return complete_prepared_match(inputs, std::move(world));
}

namespace {

// Tells whether the inputs still describe the setup the mission was prepared from. Schemes and
// pools are compared by their contents wrapped in an optional, so absent equals absent but differs
// from present and empty.
bool same_setup_for_mission(const MatchPreparationInputs& inputs, const PreparedMission& mission) {
  const configuration::ConfigurationSetup& now = inputs.setup;
  const configuration::ConfigurationSetup& then = mission.setup;
  const auto option_bytes = [](const configuration::ConfigurationSetup& s) {
    return s.option_scheme ? std::optional(std::vector<std::uint8_t>(s.option_scheme->bytes().begin(),
                                                                     s.option_scheme->bytes().end()))
                           : std::nullopt;
  };
  const auto weapon_image = [](const configuration::ConfigurationSetup& s) {
    return s.weapon_scheme ? std::optional(s.weapon_scheme->image) : std::nullopt;
  };
  const auto pool_bytes = [](const configuration::ConfigurationSetup& s) {
    return s.team_pool ? std::optional(std::vector<std::uint8_t>(s.team_pool->bytes().begin(),
                                                                 s.team_pool->bytes().end()))
                       : std::nullopt;
  };
  if (option_bytes(now) != option_bytes(then) || weapon_image(now) != weapon_image(then) ||
      pool_bytes(now) != pool_bytes(then))
    return false;
  if (now.team_entries != then.team_entries || now.draft_option_scheme != then.draft_option_scheme ||
      now.draft_weapon_scheme != then.draft_weapon_scheme)
    return false;
  // Both seeds must be there: two missing seeds count as a mismatch, although two missing schemes
  // do not. The tests for presence come first, because the comparisons dereference both. The
  // shared value must also be the one that belongs to the mission's number.
  if (!inputs.fixed_seed || !mission.fixed_seed || *inputs.fixed_seed != *mission.fixed_seed ||
      *inputs.fixed_seed != mission_seed(mission.record.number))
    return false;
  return now.team_selection == then.team_selection && now.options == then.options;
}

}  // namespace

std::expected<PreparedLocalMatch, std::string> prepare_mission_match(const MatchPreparationInputs& inputs,
                                                                     const PreparedMission& mission) {
  // Compared before any work, so a changed setup fails without preparing anything.
  if (!same_setup_for_mission(inputs, mission)) return std::unexpected(std::string(kMissionChangedText));
  // The mission's terrain is its own landscape, whatever the inputs held for that path.
  MatchPreparationInputs own = inputs;
  // Works on a copy and clears it first. If the mission has no landscape, the copy stays without
  // one and prepare_local_match answers with kMissionTerrainText, instead of using a preload left
  // over from the inputs.
  own.preloaded_landscape.reset();
  // Stored under the requested path, because preloaded_bytes ignores an entry with any other path.
  if (mission.landscape != nullptr)
    own.preloaded_landscape.emplace(inputs.archives.landscape, mission.landscape);
  return prepare_local_match(own, &mission.record);
}

// ---------------------------------------------------------------------------------------------
// Validation of cached reads.

std::expected<void, std::string> validate_preparation_reads(
    const assets::AssetStore& store, const std::map<std::string, preparation_reads::CachedRead>& reads) {
  const auto changed = [](const std::string& path) { return fmt::format(kResourceChangedText, path); };
  // Stops at the first path, in the map's key order, that no longer matches; success means that
  // every cached read still holds.
  for (const auto& [path, cached] : reads) {
    const auto located = assets::locate_asset_beyond_index(store, path);
    // Null when the cached read found no file. Such an absence is a result to validate too, since
    // the preparation may have depended on it.
    const auto* file = std::get_if<preparation_reads::CachedFile>(&cached);
    if (!located) {
      // A file that was absent and is still missing is unchanged. A cached file that has gone
      // missing, or a failure of any other kind, ends the validation with the store's own text.
      if (located.error().cause == assets::AssetError::Cause::Missing && file == nullptr) continue;
      return std::unexpected(assets::display_asset_error(located.error()));
    }
    // The path had no file when it was read and has one now, so an absence turned into a file
    // counts as a change.
    if (file == nullptr) return std::unexpected(changed(path));
    // The path alone does not say that the bytes are still the file's: a folder indexed again after
    // the file was replaced names the same path. The index's identity of the file must be the one it
    // had when the bytes were read.
    const auto entry = assets::lookup_asset_entry(store, path);
    // What cannot be compared counts as changed: a path without an index entry, or a cached file
    // that was read without a stamp, fails just as two different stamps do.
    if (!entry || !file->stamp || !assets::file_stamp_equal(*file->stamp, entry->get().stamp))
      return std::unexpected(changed(path));
  }
  return {};
}

}  // namespace zk::preparation
