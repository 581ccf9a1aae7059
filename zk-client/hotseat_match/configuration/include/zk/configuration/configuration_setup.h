// What the match configuration reads from the user's setup: the team entries of the setup draft, the
// retained team pool with its selection, the option scheme with the projection the setup made of it,
// the weapon scheme with its GAME words, and the setup options the earlier game's schemes do not hold.
// The team selection and the setup rules (starting health and inventories) belong to the team library
// and to the application shell; the configuration asks them through `SetupServices`.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "zk/configuration/match_configuration.h"
#include "zk/formats/option_scheme.h"
#include "zk/formats/team_record.h"
#include "zk/formats/weapon_scheme.h"

namespace zk::configuration {

// The options of a setup that the earlier game's scheme files do not hold.
struct SupportedMatchOptions {
  std::array<std::uint8_t, kMaxTeams> tumbets_per_team{};  // 0 for slots without a team
  std::uint8_t first_team = 0;  // 0: the earlier game's start order; k >= 1: team k starts
  std::uint8_t gravity_percent = 100;
  std::uint8_t fuse_seconds = 3;  // 1 ..= 5
  friend bool operator==(const SupportedMatchOptions&, const SupportedMatchOptions&) = default;
};

// The option projection the setup keeps beside its option scheme, with the identity of the scheme
// file it was projected from.
struct SetupOptionProjection {
  static constexpr std::uint8_t kUnavailable = 2;
  std::uint8_t status = 0;  // kUnavailable when the setup could not project its scheme
  std::optional<std::uint64_t> scheme_identity;
  formats::OptionRuleFields fields{};
};

// The setup's weapon scheme: the image, the identity of the file it came from and its GAME words, or
// the GAME offset of the setting whose conversion divides by zero.
struct SetupWeaponScheme {
  formats::WeaponImage image{};
  std::uint64_t identity = 0;
  std::expected<weapons::GameWords, std::uint16_t> words = weapons::GameWords{};
};

// The setup as the configuration reads it.
struct ConfigurationSetup {
  // The identities of the setup draft's team entries, in setup order.
  std::vector<std::uint64_t> team_entries;
  std::optional<formats::TeamPool> team_pool;
  // Pool index per selection slot; -1 marks an empty slot.
  std::array<std::int32_t, kMaxTeams> team_selection{-1, -1, -1, -1, -1, -1};
  std::optional<formats::OptionScheme> option_scheme;
  SetupOptionProjection option_projection{};
  std::optional<SetupWeaponScheme> weapon_scheme;
  // The identities of the option and weapon scheme files the setup draft was made from.
  std::optional<std::uint64_t> draft_option_scheme;
  std::optional<std::uint64_t> draft_weapon_scheme;
  SupportedMatchOptions options{};
};

// What `build_match_configuration` takes beyond the setup: the two archive paths of the preparation.
struct MatchConfigurationInputs {
  ConfigurationSetup setup;
  std::vector<std::uint8_t> landscape_archive_path;
  std::vector<std::uint8_t> sprite_archive_path;
};

// One team picked from the pool by the team selection.
struct SelectedPoolTeam {
  formats::TeamRecordView record;  // a view into the pool
  std::uint8_t slot = 0;           // the selection slot 0 ..= 5
  std::uint32_t pool_index = 0;
};

// The setup rules: per selected slot 0 ..= 5 the eight tumbet health values (at slot × 8 + member) and
// the initial inventory row. Absent when the rules were not prepared; otherwise the rules or the
// sentence that refused them.
using SetupRulesResult = std::expected<std::optional<formats::SetupRuleEffects>, std::string>;

// The services of the team library and the application shell that the configuration uses.
class SetupServices {
 public:
  virtual ~SetupServices() = default;
  // The selected pool teams in slot order (empty slots skipped), or the selection's sentence.
  [[nodiscard]] virtual std::expected<std::vector<SelectedPoolTeam>, std::string> select_pool_teams(
      const formats::TeamPool& pool, std::span<const std::int32_t, kMaxTeams> selection) const = 0;
  // The rules of the setup the inputs were made from.
  [[nodiscard]] virtual SetupRulesResult resolve_setup_rules() const = 0;

 protected:
  SetupServices() = default;
  SetupServices(const SetupServices&) = default;
  SetupServices& operator=(const SetupServices&) = default;
};

// The configuration core of a setup (every field but the setup sources: the two scheme images, the
// archive paths and the landscape digest), or the first refusal. `friction` is the byte carried when
// option word 8 is 0.
[[nodiscard]] std::expected<MatchConfiguration, std::string> build_configuration_core(
    const ConfigurationSetup& setup, std::uint8_t friction, const SetupServices& services);

// The whole configuration: the core, then the scheme images, the archive paths and the SHA-256 of the
// preloaded landscape bytes when there are any.
[[nodiscard]] std::expected<MatchConfiguration, std::string> build_match_configuration(
    const MatchConfigurationInputs& inputs, std::optional<std::span<const std::uint8_t>> preloaded_landscape,
    std::uint8_t friction, const SetupServices& services);

// The option scheme of the quick-start flows: the default scheme with a 30-minute round, no mines,
// wind, additional shots, water rise, energy reduction, tumbet selection, crates or artillery, and
// `starting_health` 1 ..= 200 as the initial health.
[[nodiscard]] std::expected<formats::OptionScheme, std::string> quick_start_option_scheme(
    std::uint32_t starting_health);

}  // namespace zk::configuration
