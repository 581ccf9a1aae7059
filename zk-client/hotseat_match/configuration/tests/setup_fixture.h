// Test setups of the match configuration: teams written with the test kit's team writer, the default
// option scheme with its projection, the test kit's playable weapon scheme with its GAME words, and a
// double of the team selection and the setup rules.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "zk/configuration/configuration_setup.h"
#include "zk/formats/game_config.h"
#include "zk/formats/option_scheme.h"
#include "zk/formats/team_record.h"
#include "zk/formats/weapon_scheme.h"
#include "zk/testkit/scheme_writer.h"
#include "zk/testkit/team_writer.h"

namespace zk::configuration::testing {

inline constexpr std::uint64_t kOptionIdentity = 0x0B71;
inline constexpr std::uint64_t kWeaponIdentity = 0x3E9;

// The team selection picks the pool records that the slots name, in slot order, as the team library
// does for a valid selection; a scripted sentence or scripted rules replace the answers.
class ScriptedSetupServices final : public SetupServices {
 public:
  std::optional<std::string> selection_refusal;
  // When set, the selection answers with only this many teams.
  std::optional<std::size_t> selection_size;
  SetupRulesResult rules = std::nullopt;

  [[nodiscard]] std::expected<std::vector<SelectedPoolTeam>, std::string> select_pool_teams(
      const formats::TeamPool& pool, std::span<const std::int32_t, kMaxTeams> selection) const override {
    if (selection_refusal) return std::unexpected(*selection_refusal);
    std::vector<SelectedPoolTeam> teams;
    for (std::size_t slot = 0; slot < kMaxTeams; ++slot) {
      if (selection[slot] < 0) continue;
      if (selection_size && teams.size() == *selection_size) break;
      const auto index = static_cast<std::uint32_t>(selection[slot]);
      auto record = formats::team_pool_record(pool.bytes(), index);
      if (!record) return std::unexpected(record.error().message());
      teams.push_back(SelectedPoolTeam{*record, static_cast<std::uint8_t>(slot), index});
    }
    return teams;
  }
  [[nodiscard]] SetupRulesResult resolve_setup_rules() const override { return rules; }
};

inline formats::TeamPool team_pool(const std::vector<testkit::TeamRecordContent>& teams) {
  const std::vector<std::uint8_t> bytes = testkit::write_team_pool(teams);
  auto pool = formats::retain_team_pool(bytes);
  EXPECT_TRUE(pool.has_value());
  return std::move(pool).value();
}

// Team t is "Team {t+1}" with tumbets "T{t+1}-{m+1}"; `stored_difficulty` is the record's byte 384.
inline testkit::TeamRecordContent team_content(std::size_t t, std::uint8_t stored_difficulty = 0) {
  testkit::TeamRecordContent team = testkit::numbered_team_content(t);
  team.control_word = stored_difficulty;
  return team;
}

inline SetupWeaponScheme playable_weapon_scheme() {
  SetupWeaponScheme scheme;
  const std::vector<std::uint8_t> image = testkit::write_playable_weapon_scheme();
  std::copy(image.begin(), image.end(), scheme.image.begin());
  scheme.identity = kWeaponIdentity;
  auto words = formats::decode_game_weapon_values(formats::frontend_word_table(base::Bytes(image)));
  EXPECT_TRUE(words.has_value());
  scheme.words = words.value_or(weapons::GameWords{});
  return scheme;
}

// Replaces the setup's option scheme by `bytes` and projects it again.
inline void set_option_scheme(ConfigurationSetup& setup, const std::vector<std::uint8_t>& bytes) {
  auto scheme = formats::read_option_scheme(bytes);
  ASSERT_TRUE(scheme.has_value());
  setup.option_scheme = *scheme;
  auto view = scheme->view();
  ASSERT_TRUE(view.has_value());
  setup.option_projection.fields = formats::project_option_scheme(*view, 0);
}

// The rules the shell derives for a setup: the option scheme's starting health and the weapon
// scheme's starting inventory for every slot.
inline formats::SetupRuleEffects setup_rules(const ConfigurationSetup& setup) {
  auto view = setup.option_scheme->view();
  EXPECT_TRUE(view.has_value());
  const formats::WeaponInventory base =
      formats::weapon_scheme_inventory(base::Bytes(setup.weapon_scheme->image), false);
  return formats::apply_setup_rule_effects(*view, {}, base);
}

// A valid setup of `teams` teams of `members` tumbets, pool record t in selection slot t.
inline ConfigurationSetup valid_setup(std::size_t teams, std::uint8_t members,
                                      ScriptedSetupServices& services) {
  ConfigurationSetup setup;
  std::vector<testkit::TeamRecordContent> contents;
  for (std::size_t t = 0; t < teams; ++t) {
    contents.push_back(team_content(t));
    setup.team_entries.push_back(1000 + t);
    setup.team_selection[t] = static_cast<std::int32_t>(t);
    setup.options.tumbets_per_team[t] = members;
  }
  setup.team_pool = team_pool(contents);
  set_option_scheme(setup, testkit::write_default_option_scheme());
  setup.option_projection.scheme_identity = kOptionIdentity;
  setup.draft_option_scheme = kOptionIdentity;
  setup.weapon_scheme = playable_weapon_scheme();
  setup.draft_weapon_scheme = kWeaponIdentity;
  services.rules = setup_rules(setup);
  return setup;
}

}  // namespace zk::configuration::testing
