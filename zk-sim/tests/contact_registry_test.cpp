// The contact registry: validation order, the baseline exclusions, the cache, the walker and the
// scene queries.
#include <gtest/gtest.h>

#include "sim_test_support.h"
#include "zk/sim/contact_registry.h"

namespace zk::sim::contact_registry_test {
namespace {

using test::filled_plane;
using test::OwnedPlane;

using test::px;

// Bodies of 4 x 4 solid shapes at x = 10 * i, all in category 0; the query mask is 4 x 4 too.
struct Registry {
  OwnedPlane shape = filled_plane(4, 4);
  ContactRegistry r;
  explicit Registry(std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
      r.bodies.push_back(
          ContactBody{static_cast<std::uint32_t>(100 + i), px(10 * static_cast<int>(i)), 0, true});
      r.shapes.push_back(ContactShape::at(shape.view(), 0, 0));
      r.categories[0].push_back(static_cast<std::uint32_t>(i));
    }
    r.query_mask = BodyMask::of(shape.view());
    r.self_identity = 0xFFFFFFFF;
    r.category_mask = 1;
  }
};

TEST(SimContactRegistry, ValidationOrderAndTexts) {
  Registry many(257);
  EXPECT_EQ(find_body_contacts(many.r, 0, 0, 0, 0).error().message(),
            "Contact registry has 257 bodies; limit is 256");

  Registry slots(5);
  slots.r.categories[1].assign(1021, std::nullopt);
  EXPECT_EQ(find_body_contacts(slots.r, 0, 0, 0, 0).error().message(),
            "Contact registry exceeds 1024 bucket slots");

  Registry missing(5);
  missing.r.categories[3].push_back(5u);
  EXPECT_EQ(find_body_contacts(missing.r, 0, 0, 0, 0).error().message(),
            "Contact category 3, slot 0 references missing body 5");

  Registry dup(3);
  dup.r.bodies[0].identity = 7;
  dup.r.bodies[1].identity = 9;
  dup.r.bodies[2].identity = 7;
  EXPECT_EQ(find_body_contacts(dup.r, 0, 0, 0, 0).error().message(), "Contact body identity 7 is duplicated");
  Registry dup4(4);
  for (std::size_t i = 0; i < 4; ++i) dup4.r.bodies[i].identity = i % 2 == 0 ? 9 : 7;
  EXPECT_EQ(find_body_contacts(dup4.r, 0, 0, 0, 0).error().message(),
            "Contact body identity 9 is duplicated");
  Registry big_dup(40);
  big_dup.r.bodies[39].identity = big_dup.r.bodies[20].identity;
  EXPECT_EQ(find_body_contacts(big_dup.r, 0, 0, 0, 0).error().message(),
            "Contact body identity 120 is duplicated");
  Registry big(40);
  EXPECT_TRUE(find_body_contacts(big.r, 0, 0, 0, 0).has_value());
}

TEST(SimContactRegistry, BaselineExclusionsAndSelf) {
  Registry reg(3);  // bodies at x 0, 10, 20
  // Touching body 0 at the baseline and at the query: not reported.
  EXPECT_FALSE(find_body_contacts(reg.r, px(1), 0, px(2), 0).value());
  // Body 1 only touched at the query position.
  EXPECT_TRUE(find_body_contacts(reg.r, px(1), 0, px(8), 0).value());
  reg.r.self_identity = 101;
  EXPECT_FALSE(find_body_contacts(reg.r, px(1), 0, px(8), 0).value());
  reg.r.category_mask = 0;
  EXPECT_FALSE(find_body_contacts(reg.r, px(1), 0, px(20), 0).value());
}

TEST(SimContactRegistry, UnavailableShapeFailsOnlyWhenReached) {
  Registry reg(2);
  reg.r.shapes[1] = ContactShape::missing("no footprint");
  reg.r.bodies[1].active = false;
  EXPECT_FALSE(find_body_contacts(reg.r, px(30), 0, px(40), 0).value());
  reg.r.bodies[1].active = true;
  EXPECT_EQ(find_body_contacts(reg.r, px(30), 0, px(40), 0).error().message(),
            "Contact holder comparison failed: no footprint");
}

TEST(SimContactRegistry, BaselineCacheIsKeyedByPosition) {
  Registry reg(3);
  BaselineCache cache;
  EXPECT_TRUE(find_body_contacts(reg.r, px(1), 0, px(8), 0, &cache).value());
  EXPECT_EQ(cache.size(), 1u);
  // Moving body 1 onto the baseline does not change the cached exclusions of that baseline.
  reg.r.bodies[1].x = px(2);
  EXPECT_TRUE(find_body_contacts(reg.r, px(1), 0, px(3), 0, &cache).value());
  EXPECT_FALSE(find_body_contacts(reg.r, px(1), px(1), px(3), 0, &cache).value());
  EXPECT_EQ(cache.size(), 2u);
}

// A walker phase set from a 4 x 4 solid footprint: copy p holds it shifted right by p.
WalkerPhaseMasks solid_walker() {
  WalkerPhaseMasks w;
  for (std::uint32_t p = 0; p < 32; ++p) {
    PlaneLayout g = *monochrome_plane_layout(static_cast<std::uint16_t>(4 + p), 4);
    w.geometry[p] = g;
    for (std::uint32_t y = 0; y < 4; ++y)
      for (std::uint32_t x = p; x < p + 4; ++x)
        w.data[128 * p + y * g.stride + x / 8] |= static_cast<std::uint8_t>(1u << (x % 8));
  }
  return w;
}

TEST(SimContactRegistry, WalkerQuery) {
  Registry reg(3);
  OwnedPlane holder = filled_plane(32, 16);
  const std::vector<FootprintView> holders(3, holder.view());
  const WalkerPhaseMasks phases = solid_walker();
  ContactBaseline unprepared;
  EXPECT_EQ(first_walker_contact(unprepared, 0, 0, 0, holders, phases).value(), std::nullopt);
  EXPECT_EQ(first_walker_contact(unprepared, 0, 0, 1, holders, phases).error().cause,
            ContactRegistryError::Cause::BaselineNotPrepared);

  // Baseline far above everything.
  const ContactBaseline b = prepare_contact_baseline(reg.r, px(100), px(-100)).value();
  EXPECT_EQ(first_walker_contact(b, px(14), px(9), 1, holders, phases).value(),
            std::optional<std::size_t>{0});
  // Listed twice: the first touching slot in list order decides.
  reg.r.categories[1].push_back(2u);
  const ContactBaseline b2 = prepare_contact_baseline(reg.r, px(100), px(-100)).value();
  EXPECT_EQ(first_walker_contact(b2, px(26), px(9), 2, holders, phases).value(),
            std::optional<std::size_t>{2});
  reg.r.category_mask = 0;
  const ContactBaseline zero = prepare_contact_baseline(reg.r, 0, 0).value();
  EXPECT_EQ(first_walker_contact(zero, px(14), px(9), 1, holders, phases).error().cause,
            ContactRegistryError::Cause::BaselineNotPrepared);
}

TEST(SimContactRegistry, SceneQuery) {
  SceneContactRegistry scene;
  OwnedPlane holder = filled_plane(64, 16);
  scene.holder = holder.view();
  scene.phases = solid_walker();
  scene.categories[18].push_back(0u);
  EXPECT_FALSE(collect_scene_contacts(scene, 0, 0, 0, 1, 0, 0).value());
  EXPECT_EQ(collect_scene_contacts(scene, 0, 0, 0x1, 1, 0, 0).error().cause,
            ContactRegistryError::Cause::UnsupportedCategories);
  EXPECT_EQ(collect_scene_contacts(scene, 0, 0, kSceneContactMask, 2, 0, 0).error().cause,
            ContactRegistryError::Cause::UnsupportedKind);
  // From far below (no touch at the baseline) into the holder.
  EXPECT_TRUE(collect_scene_contacts(scene, px(10), px(200), kSceneContactMask, 1, px(10), px(12)).value());
  EXPECT_TRUE(scene.baseline.valid);
  EXPECT_FALSE(scene.baseline.flag);
  // From inside the holder, within the same pixel: no holder pixel is newly covered.
  EXPECT_FALSE(
      collect_scene_contacts(scene, px(10), px(12), kSceneContactMask, 1, px(10) + 0x8000, px(12)).value());
  EXPECT_TRUE(scene.baseline.flag);
  scene.categories[2].push_back(1u);
  EXPECT_EQ(collect_scene_contacts(scene, 0, 0, kSceneContactMask, 1, 0, 0).error().cause,
            ContactRegistryError::Cause::MissingBody);
}

// A walker that already overlaps the ground meets the ground pixels its footprint newly covers: it cannot
// pass through solid ground, but it may leave the pixels it stands in.
TEST(SimContactRegistry, SceneQueryFromInsideTheGround) {
  SceneContactRegistry scene;
  OwnedPlane holder = test::blank_plane(64, 16);
  for (int y = 8; y < 16; ++y)
    for (int x = 0; x < 64; ++x) holder.set(x, y);
  scene.holder = holder.view();
  scene.phases = solid_walker();
  scene.categories[18].push_back(0u);
  // At (10, 15) the 4 x 4 footprint covers columns 6 to 9 and rows 6 to 9: its lower two rows are ground.
  struct Case {
    const char* what;
    std::int32_t qx;
    std::int32_t qy;
    bool meets;
  };
  const Case cases[] = {
      {"a move within the same pixel", px(10) + 0x8000, px(15) + 0x8000, false},
      {"a pixel down, deeper into the ground", px(10), px(16), true},
      {"a pixel up, out of the ground", px(10), px(14), false},
      {"a pixel right, into the ground beside it", px(11), px(15), true},
      {"far below the ground", px(10), px(100), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(collect_scene_contacts(scene, px(10), px(15), kSceneContactMask, 1, c.qx, c.qy).value(),
              c.meets);
    EXPECT_TRUE(scene.baseline.flag);
  }
  // From free air the whole ground counts, as before.
  EXPECT_TRUE(collect_scene_contacts(scene, px(10), px(4), kSceneContactMask, 1, px(10), px(17)).value());
  EXPECT_FALSE(scene.baseline.flag);
}

}  // namespace
}  // namespace zk::sim::contact_registry_test
