// The production tick and turn services over a test engine, with the factory tests' sprite table:
// what the match goldens advance their engines with.
#pragma once

#include <utility>
#include <vector>

#include "factory_test_support.h"
#include "zk/engine/inventory_actions.h"
#include "zk/engine/match_engine.h"
#include "zk/factory/tick_services.h"
#include "zk/factory/turn_services.h"
#include "zk/masks/footprints.h"

namespace zk::factory::test {

struct ProductionServices {
  ProductionServices(const engine::MatchEngine& engine, masks::MatchFootprints footprints_in)
      : footprints(std::move(footprints_in)),
        descriptors(configured_weapon_descriptors(engine.configuration)),
        turns(parts_of(sprites, descriptors)),
        services(footprints, sprites, turns) {}
  ProductionServices(const ProductionServices&) = delete;
  ProductionServices& operator=(const ProductionServices&) = delete;

  // The services hold these by reference: they are declared first.
  const masks::MatchFootprints footprints;
  FixedSprites sprites;
  const std::vector<engine::InventoryWeaponDescriptor> descriptors;
  EngineTurnSettlement turns;
  EngineTickServices services;

 private:
  static TurnServiceParts parts_of(FixedSprites& sprites,
                                   const std::vector<engine::InventoryWeaponDescriptor>& descriptors) {
    TurnServiceParts parts;
    parts.sprites = &sprites;
    parts.weapons.descriptors = descriptors;
    return parts;
  }
};

}  // namespace zk::factory::test
