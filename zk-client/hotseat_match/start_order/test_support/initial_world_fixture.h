// Shared by the initial world tests and the tests above them: a setup written with the test kit's
// writers (teams, the default option scheme, the playable weapon scheme), the team library and shell
// stand-in that answers the setup's team selection and rules, stand-ins for the resource parts and
// for the capability and roster stages, and a game folder holding the match data fixture with the
// common scene sprites. Compiled once in the initial world's test-support library.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "zk/configuration/configuration_setup.h"
#include "zk/formats/game_config.h"
#include "zk/preparation_reads/preparation_reads.h"
#include "zk/resources/match_resources.h"
#include "zk/start_order/initial_world.h"
#include "zk/testkit/game_folder.h"

namespace zk::start_order::test {

inline constexpr std::uint64_t kOptionIdentity = 0x0B71;
inline constexpr std::uint64_t kWeaponIdentity = 0x3E9;

// Picks the pool records the selection slots name, in slot order, and answers the scripted rules.
class ScriptedSetupServices final : public configuration::SetupServices {
 public:
  configuration::SetupRulesResult rules = std::nullopt;

  [[nodiscard]] std::expected<std::vector<configuration::SelectedPoolTeam>, std::string> select_pool_teams(
      const formats::TeamPool& pool,
      std::span<const std::int32_t, configuration::kMaxTeams> selection) const override;
  [[nodiscard]] configuration::SetupRulesResult resolve_setup_rules() const override { return rules; }
};

void set_option_scheme(configuration::ConfigurationSetup& setup, const std::vector<std::uint8_t>& bytes);

// The rules of a setup: the option scheme's health and the weapon scheme's inventory (every slot
// unlimited when `all_unlimited`).
[[nodiscard]] formats::SetupRuleEffects setup_rules(const configuration::ConfigurationSetup& setup,
                                                    bool all_unlimited = false);

// Team t is "Team {t+1}" with tumbets "T{t+1}-{m+1}".
// `control_words` are the teams' stored control words (a computer team's byte 384 is its difficulty).
[[nodiscard]] configuration::ConfigurationSetup valid_setup(
    std::size_t teams, std::uint8_t members, ScriptedSetupServices& services,
    const std::vector<std::uint32_t>& control_words = {});

// A part that only says which loader made it.
struct NamedPart final : resources::ResourcePart {
  explicit NamedPart(std::string n) : name(std::move(n)) {}
  std::string name;
};

// Answers every resource part with a named part; the cluster landscape of any theme object images.
class FakeParts final : public resources::MatchResourceParts {
 public:
  resources::ResourcePartOutcome load_theme_object_images(preparation_reads::AssetFileReader&,
                                                          const terrain::LandscapeTerrain&,
                                                          resources::MatchArchiveCache&) override;
  std::expected<resources::ClusterLandscapeParts, base::TextError> cluster_landscape_of(
      const resources::ResourcePart&) override;
  resources::ResourcePartOutcome load_team_fonts(const formats::OwnedDirArchive&) override;
  resources::ResourcePartOutcome load_match_hud_resources(const formats::OwnedDirArchive&) override;
  resources::ResourcePartOutcome walking_scene(const terrain::LandscapeTerrain&, base::Bytes,
                                               const resources::MatchSourceIdentity&) override;
  resources::ResourcePartOutcome read_original_captions(preparation_reads::AssetFileReader&) override;
  resources::ResourcePartOutcome prepare_scene_palette(const formats::OwnedDirArchive&,
                                                       const formats::OwnedDirArchive&,
                                                       const formats::OwnedDirArchive&,
                                                       const terrain::LandscapeTerrain&) override;
};

// Stands in for the capability and roster stages: records the calls in order, answers the scripted
// failure of a stage, and gives a roster of `world_entries` live world entries.
class RecordingServices final : public InitialWorldServices {
 public:
  std::vector<std::string> calls;
  std::optional<std::string> fail_stage;
  std::uint64_t options = 0x1122334455667788;
  std::size_t world_entries = 0;
  std::uint64_t seen_world_object_options = 0;
  std::uint64_t seen_roster_options = 0;
  std::vector<bool> fresh;
  std::vector<std::uint8_t> configured_at_capabilities;

  std::expected<void, std::string> check_resource_capabilities(resources::MatchResources&) override;
  std::expected<std::uint64_t, std::string> prepare_match_capabilities(
      const configuration::ConfigurationSetup&, configuration::MatchConfiguration& config,
      resources::MatchResources&, preparation_reads::AssetFileReader&, bool is_fresh) override;
  std::expected<void, std::string> prepare_world_object_capabilities(const configuration::MatchConfiguration&,
                                                                     resources::MatchResources&,
                                                                     preparation_reads::AssetFileReader&,
                                                                     std::uint64_t world_object_options,
                                                                     bool) override;
  std::expected<RosterResult, std::string> init_roster(const RosterStepInputs& inputs) override;

 private:
  std::expected<void, std::string> stage(const std::string& name);
};

inline constexpr std::uint16_t kGroundRow = 500;

// The fixture's landscape with flat ground from row 500 down and the placement records given (by
// default the 18 points x = 100, 200, ..., 1800 at y = 300).
[[nodiscard]] std::vector<std::uint8_t> flat_landscape(
    std::optional<std::vector<std::uint8_t>> records = std::nullopt);

// Placement records of the points (x, y).
[[nodiscard]] std::vector<std::uint8_t> placement_records(
    std::span<const std::pair<std::uint32_t, std::uint32_t>> points);

// The match data fixture on flat ground, with the sprites every match scene needs.
[[nodiscard]] testkit::MatchDataFixture common_scene_fixture();

// A game folder with the match data and the preparation reads over it.
struct MatchFolder {
  testkit::GameFolder folder;
  std::unique_ptr<preparation_reads::PreparationReads> reads;

  explicit MatchFolder(const testkit::MatchDataFixture& data = common_scene_fixture());
  void open();
};

}  // namespace zk::start_order::test
