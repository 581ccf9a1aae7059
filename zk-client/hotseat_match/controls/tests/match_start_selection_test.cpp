// A tumbet's first activation in a match, before it remembers any weapon: the weapon it takes is the
// smallest code that its activation flag allows and its team holds (an unlimited count holds), and
// a terrain tool taken this way is armed under its tool code from the start.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "control_test_support.h"
#include "zk/controls/weapon_selection.h"

namespace zk::controls::test {
namespace {

constexpr std::uint32_t kMsBazooka = 1;
constexpr std::uint32_t kMsBlowTorch = 25;
// A plain weapon with a code above the terrain tools.
constexpr std::uint32_t kMsLater = 34;

struct MsStock {
  std::uint32_t code = 0;
  std::int32_t count = 0;
  bool activatable = true;
};

struct MsCase {
  std::string name;
  std::vector<MsStock> stock;
  std::optional<std::uint32_t> taken;  // none: no selection
  std::uint32_t armed_code = 0;
};

TEST(MatchStartSelection, TheSmallestActivatableStockedCodeIsTaken) {
  const std::vector<MsCase> cases = {
      {"a Blow Torch arms its tool code", {{kMsBlowTorch, 2}, {kMsLater, 1}}, kMsBlowTorch, 25},
      {"an unlimited count holds", {{kMsBazooka, -1}, {kMsBlowTorch, 2}}, kMsBazooka, kMsBazooka},
      {"an empty or inactivatable code is passed over",
       {{kMsBazooka, 0}, {kMsBlowTorch, 3, false}, {kMsLater, 1}},
       kMsLater,
       kMsLater},
      {"nothing both activatable and stocked", {{kMsBazooka, 0}, {kMsBlowTorch, 4, false}}, std::nullopt, 0},
  };
  for (const MsCase& c : cases) {
    ControlFixture f;
    for (const MsStock& s : c.stock) {
      f.stock(s.code, s.count);
      f.activation[s.code] = s.activatable ? 1 : 0;
    }
    ASSERT_TRUE(activate_remembered_weapon(f.world, 0, f.tables, f.movement).has_value()) << c.name;
    if (!c.taken) {
      EXPECT_EQ(f.controls().selection_present, 0) << c.name;
      EXPECT_EQ(f.engine->inventory.remembered_present[0], 0) << c.name;
      continue;
    }
    EXPECT_EQ(f.controls().selection_present, 1) << c.name;
    EXPECT_EQ(f.controls().selected_weapon, ControlFixture::row(*c.taken)) << c.name;
    EXPECT_EQ(f.engine->inventory.remembered_present[0], 1) << c.name;
    EXPECT_EQ(f.engine->inventory.remembered[0], *c.taken) << c.name;
    EXPECT_EQ(f.armed[0].code, c.armed_code) << c.name;
  }
}

}  // namespace
}  // namespace zk::controls::test
