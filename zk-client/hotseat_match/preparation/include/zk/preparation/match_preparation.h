// Match preparation: a local match (hotseat or mission) from its setup and the opened game-data
// folder. The steps run in a fixed order: the initial world with its match resources (read through
// the preparation read cache), the engine built from it, and the tick services that the engine's
// tick calls for the whole match (footprints, sprites, girder bank, captions, drowning, turn cycle).
// The speech bank of every tumbet is resolved on the way. Every refusal is one sentence; nothing a
// failed preparation built is kept.
//
// The same steps run in place (`prepare_local_match`, `prepare_mission_match`) and on the worker
// thread of preparation_worker.h, which alone shares a preparation cache between preparations.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zk/configuration/configuration_setup.h"
#include "zk/configuration/match_configuration.h"
#include "zk/preparation_reads/preparation_reads.h"
#include "zk/resources/match_resources.h"
#include "zk/start_order/initial_world.h"
#include "zk/start_order/start_order.h"

namespace zk::assets {
struct AssetStore;
}  // namespace zk::assets

namespace zk::engine {
struct CursorGirderImages;
struct MatchEngine;
struct StrikeAim;
class TickServices;
}  // namespace zk::engine

namespace zk::factory {
class MatchTargetCursorWorld;
}  // namespace zk::factory
namespace zk::match_ui_resources {
struct MatchUiResources;
}  // namespace zk::match_ui_resources

namespace zk::root_captions {
struct OriginalCaptions;
}  // namespace zk::root_captions

namespace zk::team_fonts {
struct TeamFonts;
}  // namespace zk::team_fonts

namespace zk::preparation {

inline constexpr std::string_view kChooseFolderText =
    "Choose your original game-data folder before starting.";
inline constexpr std::string_view kChooseFolderAssemblyText =
    "Choose the original game-data folder before starting.";
inline constexpr std::string_view kMissionTerrainText = "Mission terrain is unavailable.";
inline constexpr std::string_view kMissionChangedText =
    "Mission inputs changed after preparation; previous selections retained.";
inline constexpr std::string_view kCancelledText = "Match preparation cancelled.";
inline constexpr std::string_view kReplayOptionsText = "The selected replay option scheme is unavailable.";
inline constexpr std::string_view kTeamPoolText = "The selected team pool is unavailable.";
inline constexpr std::string_view kSelectedSlotText =
    "The shuffled runtime team has no retained selected-slot identity.";
inline constexpr std::string_view kSpeechBankLengthText = "The speech bank name exceeds 32 bytes.";
inline constexpr std::string_view kSpeechBankFolderText = "Choose one speech bank folder.";
// "Match resource {} changed during preparation." with the path.
inline constexpr std::string_view kResourceChangedText = "Match resource {} changed during preparation.";

inline constexpr std::size_t kMaxSpeechBankBytes = 32;
// The seed of mission n is (n - 1) × 14,627,238 − 123,456,789 in 32-bit wrapping arithmetic.
inline constexpr std::uint32_t kMissionSeedStep = 14'627'238;
inline constexpr std::uint32_t kMissionSeedOffset = 123'456'789;

// What the caller hands to a preparation, built on the UI thread from the desktop state. The
// preparation owns its copy; nothing here is shared with the page but the store, which is read only.
struct MatchPreparationInputs {
  resources::MatchResourceRequest archives;  // the landscape and sprite archive paths
  configuration::ConfigurationSetup setup;
  // The team library and the shell behind the setup (team selection and rules).
  std::shared_ptr<const configuration::SetupServices> setup_services;
  std::optional<std::uint32_t> fixed_seed;          // the setup draft's fixed seed, when its flag is set
  std::shared_ptr<const assets::AssetStore> store;  // none until the user chose a folder
  // An imported landscape the desktop holds for this setup, with the path it stands for; used when
  // that path is the landscape path of `archives`.
  std::optional<std::pair<std::string, std::shared_ptr<const std::vector<std::uint8_t>>>> preloaded_landscape;
  start_order::StartOrderOverride start_order_override{};
  std::uint32_t match_seed = 0;  // 0 when the seed store gave none
};

// A mission prepared earlier: its record and the setup it was prepared for.
struct PreparedMission {
  start_order::MissionRecord record;
  configuration::ConfigurationSetup setup;
  std::optional<std::uint32_t> fixed_seed;
  std::shared_ptr<const std::vector<std::uint8_t>> landscape;  // none: the mission has no terrain
};

// One tumbet's speech bank: the folder name as the team record holds it (at most 32 bytes, one path
// component, or empty for none), its team (1 to 6) and its number within the team (1 to 8).
struct SpeechBankBinding {
  std::string name;
  std::uint32_t team = 0;
  std::uint32_t tumbet = 0;
  friend bool operator==(const SpeechBankBinding&, const SpeechBankBinding&) = default;
};

// The engine's 16-byte match identity record: the state projection's schema identity, the seed of
// the start order and the seed-origin byte.
struct MatchIdentityRecord {
  start_order::ProjectionSchemaId schema{};
  std::uint32_t seed = 0;
  std::uint8_t seed_origin = 0;
  friend bool operator==(const MatchIdentityRecord&, const MatchIdentityRecord&) = default;
};

// The action replay settings of the setup's option projection: the value of option word 10, the byte
// of option word 9 and whether option word 11 is set.
struct ReplaySettings {
  std::uint16_t threshold = 0;
  std::uint8_t pause = 0;
  bool automatic = false;
  friend bool operator==(const ReplaySettings&, const ReplaySettings&) = default;
};

// The actor slots of a match (sim::kActorSlots).
inline constexpr std::size_t kPreparedActorSlots = 48;

// A prepared local match: the engine, the match resources and configuration it was built from, and
// the tick services over them. The services borrow the resources, so the whole lives in one heap
// block and moves as one.
class PreparedLocalMatch {
 public:
  struct State;
  explicit PreparedLocalMatch(std::unique_ptr<State> state);
  PreparedLocalMatch(PreparedLocalMatch&&) noexcept;
  PreparedLocalMatch& operator=(PreparedLocalMatch&&) noexcept;
  ~PreparedLocalMatch();

  [[nodiscard]] engine::MatchEngine& engine() noexcept;
  [[nodiscard]] const engine::MatchEngine& engine() const noexcept;
  // The production services of the engine tick for this match.
  [[nodiscard]] engine::TickServices& tick_services() noexcept;
  // What the tick services' controls keep of every actor slot beside the engine and the match view
  // shows: the chosen world targets with their strike directions (records that last as long as the
  // match and change in place), and the girder variants of the armed weapons as they are now.
  [[nodiscard]] std::span<const engine::StrikeAim, kPreparedActorSlots> chosen_targets() const noexcept;
  [[nodiscard]] std::array<std::int32_t, kPreparedActorSlots> girder_variants() const noexcept;
  // The match's girder images as the target cursor reads them; empty without a girder bank.
  [[nodiscard]] engine::CursorGirderImages cursor_girder_images() const noexcept;
  // The target cursor's world over `engine`, the engine this match's tick services tick (which may
  // have moved out of the prepared match), with `girders` as its girder images; the engine, the
  // images and this match must outlive it.
  [[nodiscard]] std::unique_ptr<factory::MatchTargetCursorWorld> target_cursor_world(
      const engine::MatchEngine& engine, const engine::CursorGirderImages& girders) const;
  [[nodiscard]] const resources::MatchResources& resources() const noexcept;
  // The match's seven team fonts, and its captions; null when the resources hold none.
  [[nodiscard]] const team_fonts::TeamFonts* team_fonts() const noexcept;
  [[nodiscard]] const root_captions::OriginalCaptions* captions() const noexcept;
  // The match HUD's artwork (palette fonts, icons, wind images, replay border), shared with whoever
  // draws the match; null when the resources hold none.
  [[nodiscard]] std::shared_ptr<const match_ui_resources::MatchUiResources> match_ui_resources() const;
  // The configuration the initial world was prepared with (the engine holds a copy).
  [[nodiscard]] const configuration::MatchConfiguration& configuration() const noexcept;
  [[nodiscard]] const MatchIdentityRecord& identity() const noexcept;
  [[nodiscard]] std::span<const SpeechBankBinding> speech_banks() const noexcept;
  [[nodiscard]] const ReplaySettings& replay_settings() const noexcept;

 private:
  std::unique_ptr<State> state_;
};

// The speech bank of tumbet `tumbet` of team `team` from the bank name bytes of a team record.
[[nodiscard]] std::expected<SpeechBankBinding, std::string> resolve_speech_bank_name(
    std::uint32_t team, std::uint32_t tumbet, std::span<const std::uint8_t> name);
// The same from a team record's speech bank field.
[[nodiscard]] std::expected<SpeechBankBinding, std::string> resolve_team_speech_bank(
    std::uint32_t team, std::uint32_t tumbet, const formats::TeamRecordView& record);

// The seed mission `number` must have been prepared with.
[[nodiscard]] constexpr std::uint32_t mission_seed(std::uint8_t number) noexcept {
  return static_cast<std::uint32_t>(static_cast<std::uint8_t>(number - 1u)) * kMissionSeedStep -
         kMissionSeedOffset;
}

// Whether the cached reads still describe the game data of `store`: each path is looked up again in
// key order; a file cached as missing must still be missing, a cached file must still be indexed and
// readable with the identity the index gave it when it was read. The first difference is its
// sentence.
[[nodiscard]] std::expected<void, std::string> validate_preparation_reads(
    const assets::AssetStore& store, const std::map<std::string, preparation_reads::CachedRead>& reads);

// The shared steps of a local match, from the initial world the preparation made: the engine, the
// tick services and the speech banks.
[[nodiscard]] std::expected<PreparedLocalMatch, std::string> complete_prepared_match(
    const MatchPreparationInputs& inputs, start_order::PreparedInitialWorld world);

// The initial world of a setup, read through `reads`; `resources` are the match resources of an
// equal earlier preparation (none: they are loaded).
[[nodiscard]] std::expected<start_order::PreparedInitialWorld, std::string> prepare_match_initial_world(
    const MatchPreparationInputs& inputs, preparation_reads::PreparationReads& reads,
    std::optional<resources::MatchResources> resources, const start_order::MissionRecord* mission = nullptr);

// The match resources of `archives` loaded as a match of them loads them, with `landscape` standing
// for the contents of the landscape path (that file is not read). Every game-data file is read
// through `reader`; its failure, or the load's, is the sentence.
[[nodiscard]] std::expected<resources::MatchResources, std::string> prepare_match_resources(
    std::shared_ptr<const assets::AssetStore> store,
    std::shared_ptr<preparation_reads::AssetFileReader> reader,
    const resources::MatchResourceRequest& archives, base::Bytes landscape);

// A local match prepared in place, with a fresh read cache: a hotseat match, or with `mission` the
// mission of that record, whose terrain is the inputs' preloaded landscape (without one the mission
// is refused).
[[nodiscard]] std::expected<PreparedLocalMatch, std::string> prepare_local_match(
    const MatchPreparationInputs& inputs, const start_order::MissionRecord* mission = nullptr);

// A mission match prepared in place, when the mission was prepared for exactly this setup.
[[nodiscard]] std::expected<PreparedLocalMatch, std::string> prepare_mission_match(
    const MatchPreparationInputs& inputs, const PreparedMission& mission);

// Every weapon slot a team starts with has its configured profile: the slots that a computer
// player's planner can offer are exactly the configured slots with stock. A slot that is carried
// and has no profile is returned.
[[nodiscard]] std::optional<std::uint8_t> unconfigured_carried_slot(
    const configuration::MatchConfiguration& config) noexcept;

}  // namespace zk::preparation
