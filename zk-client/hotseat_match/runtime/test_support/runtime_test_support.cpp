// The runtime tests' running local match (runtime_test_support.h).
#include "runtime_test_support.h"

#include <utility>

#include "zk/base/crash.h"
#include "zk/factory/match_start.h"
#include "zk/factory/tick_services.h"
#include "zk/factory/turn_services.h"

namespace zk::runtime::testing {

TestMatch::TestMatch(match_testkit::PreparedMatchRecipe recipe, bool with_recorder) {
  footprints = tick_testkit::tumbet_footprints();
  // The cluster layer a match prepared from game data keeps, which strong blasts are staged in.
  recipe.cluster_layer = true;
  auto prepared = match_testkit::build_prepared_match(recipe);
  ZK_CHECK(prepared.has_value(), "test match recipe");
  // A scheme without weapon delays.
  prepared->configuration.initial_delay = {};
  MatchRuntimeState state;
  state.engine = factory::start_match_engine(std::move(*prepared));
  descriptors = factory::configured_weapon_descriptors(state.engine->configuration);
  factory::TurnServiceParts parts;
  parts.sprites = &sprites;
  parts.weapons.descriptors = descriptors;
  capabilities = factory::configured_weapon_capabilities(state.engine->configuration);
  weapon_words.assign(capabilities.size(), 0);
  parts.weapons.capabilities = capabilities;
  parts.weapons.weapon_words = weapon_words;
  turns = std::make_unique<factory::EngineTurnSettlement>(parts);
  // The Water sprite's provider, which the preparation of every match gives: without it a tumbet
  // that a blast throws into the water would stop the match.
  tick_services = std::make_unique<factory::EngineTickServices>(
      footprints, sprites, *turns, nullptr, sim::ProviderEntry{0, kTestDrownSprite, 0x10000, 0, 1});
  state.services.tick = tick_services.get();
  state.services.clock = &clock;
  state.services.presentation = &presentation;
  state.services.recorder = with_recorder ? &recorder : nullptr;
  state.services.audio = &audio;
  state.services.sounds = &sounds;
  runtime = std::make_unique<LocalMatchRuntime>(std::move(state));
  runtime->restart_presentation_clock(PresentationClockHandle{});
}

TestMatch::~TestMatch() = default;

match_testkit::PreparedMatchRecipe armed_recipe(std::size_t members) {
  match_testkit::PreparedMatchRecipe recipe = match_testkit::even_recipe(2, members);
  recipe.starting_inventory[kBazookaCode] = 3;
  recipe.starting_inventory[kGrenadeCode] = 5;
  recipe.starting_inventory[kGirderWeaponCode] = 2;
  recipe.starting_inventory[kTeleportWeaponCode] = 2;
  return recipe;
}

}  // namespace zk::runtime::testing
