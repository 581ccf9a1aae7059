// Holder profiles, the girder placement checks, the world-object contact sweep and the terrain error
// texts. The match resources' footprints, the girder bank and the weapon code's sweep services are
// doubles drawn from small planes.
#include <gtest/gtest.h>

#include <cstddef>
#include <map>

#include "sim_test_support.h"
#include "zk/engine/holder_profiles.h"
#include "zk/engine/terrain_changes.h"
#include "zk/formats/img.h"
#include "zk/formats/palette_registry.h"
#include "zk/sim/errors.h"
#include "zk/terrain_source/terrain_source.h"

namespace zk::engine::holder_profiles_test {
namespace {

using namespace zk::sim;
using base::TextError;

using sim::test::px;

// The result is dereferenced unchecked, so the plane's bytes must fit its layout. Tests that
// redraw a plane call this again to give the source the new pixels.
TerrainSource plane_source(const sim::test::OwnedPlane& plane) {
  return *TerrainSource::from_plane(plane.bytes, plane.layout);
}

HolderProfile blank_profile(std::uint16_t width, std::uint16_t height) {
  const sim::test::OwnedPlane p = sim::test::blank_plane(width, height);
  return HolderProfile{p.bytes, p.layout};
}

// Pixels are listed row by row, left to right within a row. Vectors compare in order, so expected
// lists must be written the same way: {2, 3}, {3, 3}, {3, 4}.
std::vector<std::pair<int, int>> set_pixels(const HolderProfile& profile) {
  std::vector<std::pair<int, int>> out;
  const BitPlane plane = profile.plane();
  for (int y = 0; y < profile.layout.height; ++y)
    for (int x = 0; x < profile.layout.width; ++x)
      if (plane_bit_at(plane, x, y)) out.emplace_back(x, y);
  return out;
}

using Pixels = std::vector<std::pair<int, int>>;

struct StampCase {
  const char* name;
  std::uint32_t category;
  bool enabled;
  FixedPair position;
  Pixels expected;
};

TEST(EngineHolderProfiles, StampFootprintPlacesAndClips) {
  const sim::test::OwnedPlane shape = sim::test::plane_from_rows({"##", ".#"});
  // The shape has pixels (0,0), (1,0) and (1,1), and the offset moves them by -1 and +2. At
  // position (3,1) they land on (2,3), (3,3) and (3,4). At x 0 the first falls on column -1 and is
  // clipped, leaving (0,3) and (0,4). At y 5 they start on row 7, below a profile of 6 rows.
  // Positions round down to a pixel: px(3) + 40000 is still 3, and px(1) - 1 is 0.
  const HolderFootprint footprint{shape.view(), -1, 2};
  const StampCase cases[] = {
      {"placed", 9, true, {px(3) + 40000, px(1)}, {{2, 3}, {3, 3}, {3, 4}}},
      {"disabled", 9, false, {px(3), px(1)}, {}},
      {"terrain category", 18, true, {px(3), px(1)}, {}},
      {"beyond category 31", 32, true, {px(3), px(1)}, {}},
      {"category 31", 31, true, {px(3), px(1)}, {{2, 3}, {3, 3}, {3, 4}}},
      {"left edge clipped", 9, true, {px(0), px(1)}, {{0, 3}, {0, 4}}},
      {"below the profile", 9, true, {px(3), px(5)}, {}},
      {"fraction below a pixel", 9, true, {px(1) - 1, px(1)}, {{0, 3}, {0, 4}}},
  };
  // Each case gets a fresh profile, since stamping only adds pixels and an earlier case would show
  // in the next.
  for (const StampCase& c : cases) {
    HolderProfile profile = blank_profile(8, 6);
    stamp_footprint(profile, c.category, c.enabled, c.position, &footprint);
    EXPECT_EQ(set_pixels(profile), c.expected) << c.name;
  }
  HolderProfile profile = blank_profile(8, 6);
  // A footprint with no width has no pixels to stamp; it is accepted and leaves the profile blank,
  // unlike a null footprint.
  const HolderFootprint empty{FootprintView{shape.view().plane, 0, 2, 0}, 0, 0};
  stamp_footprint(profile, 9, true, {px(3), px(1)}, &empty);
  EXPECT_TRUE(set_pixels(profile).empty());
}

TEST(EngineHolderProfilesDeathTest, MissingFootprintIsABrokenInvariant) {
  HolderProfile profile = blank_profile(8, 6);
  // A null footprint ends the process instead of returning an error. The category and the enabled
  // flag are ones that do stamp, so the call gets as far as needing the footprint.
  EXPECT_DEATH(stamp_footprint(profile, 9, true, {}, nullptr), "checked owned footprint");
}

TEST(EngineHolderProfiles, WorldObjectCategories) {
  EXPECT_EQ(world_object_holder_category(0, 2), 13u);
  EXPECT_EQ(world_object_holder_category(1, 2), 20u);
  EXPECT_EQ(world_object_holder_category(2, 2), 14u);
  EXPECT_EQ(world_object_holder_category(3, 2), 23u);
  // Kind 7 falls into the same category as kind 3.
  EXPECT_EQ(world_object_holder_category(7, 2), 23u);
  // For kind -1 the second argument decides: 2 gives category 20 and 0 gives 13.
  EXPECT_EQ(world_object_holder_category(-1, 2), 20u);
  EXPECT_EQ(world_object_holder_category(-1, 0), 13u);
}

// Footprints of single-pixel shapes: the actor's and the grave's, and one per projectile selector,
// each a column of `selector` pixels so that the stamped profile shows which selector was chosen.
class FixedFootprints : public HolderFootprints {
 public:
  // The shapes are declared before the footprints because members are initialised in that order
  // and `actor` and `grave` hold views of them. The views point into this object, so it should be
  // used where it was built and not copied.
  sim::test::OwnedPlane actor_shape = sim::test::filled_plane(1, 1);
  sim::test::OwnedPlane grave_shape = sim::test::filled_plane(2, 1);
  std::map<std::uint32_t, sim::test::OwnedPlane> shapes;
  HolderFootprint actor{actor_shape.view(), 0, 0};
  HolderFootprint grave{grave_shape.view(), 0, 0};
  FixedFootprints() {
    // Selectors 3 to 6 are the ones this double knows; any other comes back as an error naming it.
    for (std::uint32_t s = 3; s <= 6; ++s)
      shapes.emplace(s, sim::test::filled_plane(1, static_cast<std::uint16_t>(s)));
  }
  const HolderFootprint* actor_footprint() const override { return &actor; }
  const HolderFootprint* grave_footprint() const override { return &grave; }
  std::expected<HolderFootprint, TextError> select_projectile_footprint(
      std::uint32_t selector) const override {
    const auto it = shapes.find(selector);
    if (it == shapes.end())
      return std::unexpected(TextError("footprint selector " + std::to_string(selector)));
    // The view refers to the plane inside the map, which is not changed after construction, so it
    // stays valid as long as this object lives.
    return HolderFootprint{it->second.view(), 0, 0};
  }
};

// `terrain` is built from `ground`, so `ground` must stay declared first. Every slot starts
// vacant, so a profile holds just what the test adds.
struct Holders {
  sim::test::OwnedPlane ground = sim::test::blank_plane(64, 16);
  TerrainSource terrain = plane_source(ground);
  std::unique_ptr<ActorSlotArray> slots = std::make_unique<ActorSlotArray>();
  std::vector<HolderWorldObject> objects;
  std::vector<GraveEntry> graves;
  FixedFootprints footprints;
  Holders() { slots->fill(vacant_actor_slot()); }
  // The inputs refer to this struct's own members. Tests ask for them anew at each call, after the
  // last object or grave has been added.
  HolderProfileInputs inputs() const {
    return HolderProfileInputs{&terrain, slots.get(), objects, graves, &footprints};
  }
  // Adds an object that is occupied and a standing holder, at the top row, where column_height
  // starts counting. The reference points into the vector and is good only until the next object
  // is added, which may move the storage.
  HolderWorldObject& object(std::int32_t kind, std::int32_t x) {
    HolderWorldObject o;
    o.occupied = true;
    o.standing_holder = true;
    o.kind = kind;
    o.position = {px(x), px(0)};
    objects.push_back(o);
    return objects.back();
  }
};

// The height of the column stamped at x (the selector of the footprint used there).
int column_height(const HolderProfile& p, int x) {
  // Counting starts at row 0 and stops at the first clear pixel, so it works only for footprints
  // stamped at the top row; it gives 0 where nothing was stamped.
  int h = 0;
  while (h < p.layout.height && plane_bit_at(p.plane(), x, h)) ++h;
  return h;
}

TEST(EngineHolderProfiles, ProfileStampsActorsObjectsAndGraves) {
  Holders h;
  (*h.slots)[0] = new_actor_slot(1, 1, 100, px(1), px(10));
  (*h.slots)[1] = new_actor_slot(1, 2, 100, px(2), px(10));
  (*h.slots)[1].movement.body_active = 0;  // not solid: not stamped
  // The objects stand two columns apart and each footprint is one pixel wide, so every height read
  // below belongs to a single object. Kind 0 uses selector 3, kind 2 selector 4 and kind 3
  // selector 6.
  h.object(0, 10);
  h.object(2, 12);
  h.object(3, 14);
  h.object(-1, 16);                        // no descriptor: selector 3
  h.object(-1, 18).has_descriptor = true;  // the descriptor's choice
  h.objects.back().footprint_choice = 5;
  // This object and the next each lack one of the two flags, showing that both are needed for a
  // stamp.
  h.object(1, 20).standing_holder = false;
  h.object(0, 22).occupied = false;
  h.graves.resize(48);
  // The three graves differ in one field each from the first, and only the first is stamped. The
  // grave's shape is two pixels wide, so it fills columns 30 and 31.
  h.graves[0] = GraveEntry{true, false, 1, {px(30), px(12)}};
  h.graves[1] = GraveEntry{true, true, 1, {px(33), px(12)}};
  h.graves[2] = GraveEntry{true, false, 0, {px(36), px(12)}};
  const auto profile = stamp_holder_profiles(h.terrain.plane(), h.inputs());
  ASSERT_TRUE(profile.has_value()) << profile.error().message();
  const BitPlane plane = profile->plane();
  EXPECT_TRUE(plane_bit_at(plane, 1, 10));
  EXPECT_FALSE(plane_bit_at(plane, 2, 10));
  EXPECT_EQ(column_height(*profile, 10), 3);
  EXPECT_EQ(column_height(*profile, 12), 4);
  EXPECT_EQ(column_height(*profile, 14), 6);
  EXPECT_EQ(column_height(*profile, 16), 3);
  EXPECT_EQ(column_height(*profile, 18), 5);
  EXPECT_EQ(column_height(*profile, 20), 0);
  EXPECT_EQ(column_height(*profile, 22), 0);
  EXPECT_TRUE(plane_bit_at(plane, 30, 12));
  EXPECT_TRUE(plane_bit_at(plane, 31, 12));
  EXPECT_FALSE(plane_bit_at(plane, 33, 12));
  EXPECT_FALSE(plane_bit_at(plane, 36, 12));
  // The terrain itself is not touched.
  EXPECT_EQ(std::count(h.terrain.plane().begin(), h.terrain.plane().end(), 0),
            static_cast<std::ptrdiff_t>(h.terrain.plane().size()));
}

TEST(EngineHolderProfiles, ProfileRefusals) {
  {
    Holders h;
    HolderWorldObject& o = h.object(-1, 4);
    // A held strike needs its own footprint choice; having a descriptor is not enough. Once that
    // choice is set to 4, the same object is stamped as a column of 4.
    o.strike_held = true;
    o.has_descriptor = true;
    EXPECT_EQ(stamp_holder_profiles(h.terrain.plane(), h.inputs()).error().message(),
              "Girder admission requires the checked strike holder profile.");
    o.strike_footprint_choice = 4;
    EXPECT_EQ(column_height(*stamp_holder_profiles(h.terrain.plane(), h.inputs()), 4), 4);
  }
  {
    Holders h;
    h.object(-1, 4).has_descriptor = true;
    // The double has no selector 9, and its error must reach the caller with the text unchanged.
    h.objects.back().footprint_choice = 9;
    EXPECT_EQ(stamp_holder_profiles(h.terrain.plane(), h.inputs()).error().message(), "footprint selector 9");
  }
  Holders h;
  // One byte less than the terrain's own plane is enough for a refusal. The expected text is built
  // from the two sizes, so it does not depend on how rows are stored.
  std::vector<std::uint8_t> short_bytes(h.terrain.plane().size() - 1, 0);
  EXPECT_EQ(stamp_holder_profiles(short_bytes, h.inputs()).error().message(),
            "mask storage has " + std::to_string(short_bytes.size()) + " bytes; expected " +
                std::to_string(h.terrain.plane().size()));
}

// Girder images as horizontal bars of 4 + image pixels; an unbound palette for the images above 15.
class BarGirders : public GirderBank {
 public:
  std::expected<bool, TextError> girder_overlaps_plane(std::uint32_t image, const BitPlane& plane,
                                                       FixedPair position) const override {
    // This error stands for a failure inside the bank, so a test can tell it from the refusals the
    // placement check makes itself.
    if (image > 15) return std::unexpected(TextError("The Girder image palette is not bound to this match."));
    const std::int32_t x0 = position.x >> 16;
    const std::int32_t y = position.y >> 16;
    // The bar covers x0 to x0 + 3 + image on one row: image 0 at 17 covers 17 to 20, and image 5
    // at 12 covers 12 to 20.
    for (std::int32_t x = x0; x < x0 + 4 + static_cast<std::int32_t>(image); ++x)
      if (plane_bit_at(plane, x, y)) return true;
    return false;
  }
};

TEST(EngineHolderProfiles, CursorGirderCheck) {
  Holders h;
  (*h.slots)[3] = new_actor_slot(1, 4, 100, px(20), px(5));
  BarGirders bank;
  const CursorGirderContext context{h.inputs(), &bank};
  // The actor is a single pixel at (20,5). Image 0 reaches it from 17, but from 12 it ends at 15.
  // Image 4 from 12 ends at 19, one pixel short, and image 5 is the first long enough to touch it.
  EXPECT_TRUE(cursor_girder_placement_check(context, {0, {px(17), px(5)}}).value());
  EXPECT_FALSE(cursor_girder_placement_check(context, {0, {px(12), px(5)}}).value());
  EXPECT_FALSE(cursor_girder_placement_check(context, {4, {px(12), px(5)}}).value());
  EXPECT_TRUE(cursor_girder_placement_check(context, {5, {px(12), px(5)}}).value());
  // Wholly outside the profile's clip: nothing is touched.
  EXPECT_FALSE(cursor_girder_placement_check(context, {0, {px(200), px(40)}}).value());
  // Image 18 is refused by the check before the bank is asked; otherwise the bank's palette text
  // would come back. Image 16 gets past that check and is refused by the bank.
  EXPECT_EQ(cursor_girder_placement_check(context, {18, {px(17), px(5)}}).error().message(),
            "The selected Girder image is unavailable.");
  EXPECT_EQ(cursor_girder_placement_check(context, {16, {px(17), px(5)}}).error().message(),
            "The Girder image palette is not bound to this match.");
  // A missing bank is an ordinary error here, not a broken invariant, so the caller can report it.
  const CursorGirderContext without{h.inputs(), nullptr};
  EXPECT_EQ(cursor_girder_placement_check(without, {0, {px(17), px(5)}}).error().message(),
            "The Girder resource bank is unavailable.");
}

TEST(EngineHolderProfiles, GirderToolTestsTheChangedTerrain) {
  Holders h;
  h.ground = sim::test::filled_plane(64, 48);
  // The source has to be made again after `ground` is replaced, or the checks would still run on
  // the blank 64 x 16 plane from the constructor.
  h.terrain = plane_source(h.ground);
  TerrainChangeLog changes;
  changes.craters.push_back(CraterRecord{px(32), px(24), 10, 0, 0});  // a crater of radius 12
  BarGirders bank;
  const GirderToolContext tool{h.inputs(), &changes, nullptr, &bank};
  const CursorGirderContext cursor{h.inputs(), &bank};
  // The crater cleared the middle of the solid terrain; the cursor sees the source's own plane.
  const auto in_crater = girder_tool_placement_check(tool, {0, {px(30), px(24)}});
  ASSERT_TRUE(in_crater.has_value()) << in_crater.error().message();
  EXPECT_FALSE(*in_crater);
  // The cursor check still finds solid ground at the same spot after the tool check has run, so
  // the crater was not written into the source's plane.
  EXPECT_TRUE(cursor_girder_placement_check(cursor, {0, {px(30), px(24)}}).value());
  // (1,1) is far outside the crater, so there the tool still sees solid terrain and reports an
  // overlap.
  EXPECT_TRUE(girder_tool_placement_check(tool, {0, {px(1), px(1)}}).value());
}

// The collision footprints and the other world objects of a sweep: each world object is a 2 x 2
// square at its position, and the moving footprint a 2 x 2 square too.
class SquareSweep : public WorldObjectSweepServices {
 public:
  // `footprints.actor` holds a view of this plane, so the plane must live as long as the services
  // do.
  sim::test::OwnedPlane square = sim::test::filled_plane(2, 2);
  CollisionFootprints footprints;
  std::vector<WorldObjectContactEntry> entries;
  std::optional<std::string> failure;
  // The start value 99 differs from the projectile's id of 7, so a test can see that the sweep
  // really passed the id on.
  std::uint64_t left_out = 99;
  SquareSweep() { footprints.actor = HolderFootprint{square.view(), 0, 0}; }

  std::expected<CollisionFootprints, TextError> checked_collision_footprints() override {
    if (failure) return std::unexpected(TextError(*failure));
    return footprints;
  }
  std::vector<WorldObjectContactEntry> world_object_contact_entries(std::uint64_t leave_out,
                                                                    std::uint32_t) override {
    // The id is recorded but nothing is filtered: the entries come back as the test wrote them.
    left_out = leave_out;
    return entries;
  }
  std::expected<bool, TextError> stamp_footprint_for(std::uint32_t, FixedPair position,
                                                     const WorldObjectContactEntry& entry) override {
    const std::int32_t dx = (position.x >> 16) - (entry.position.x >> 16);
    const std::int32_t dy = (position.y >> 16) - (entry.position.y >> 16);
    // Two 2 x 2 squares overlap when their corners are less than 2 pixels apart on both axes:
    // corners at 19 and 20 share column 20, while 18 and 20 do not touch.
    return dx > -2 && dx < 2 && dy > -2 && dy < 2;
  }
};

struct Sweep {
  sim::test::OwnedPlane ground = sim::test::blank_plane(64, 32);
  TerrainSource terrain = plane_source(ground);
  sim::test::OwnedPlane shape = sim::test::filled_plane(2, 2);
  HolderFootprint footprint{shape.view(), 0, 0};
  SquareSweep services;
  // The context points at the terrain, footprint and services of this same struct, so a Sweep must
  // stay where it was built.
  SweepContext context;
  Sweep() {
    context.terrain = &terrain;
    // The projectile has id 7, stands at (10,10) and can touch categories 9, 13 and 18. The ground
    // is blank, so category 18 finds nothing until a test draws a pixel.
    context.projectile =
        SweepProjectile{7, {px(10), px(10)}, (1u << 9) | (1u << 18) | (1u << 13), &footprint};
    context.services = &services;
  }
  // Writes the whole entry, so calling it again with the same index replaces the earlier actor.
  void actor(std::size_t i, std::int32_t x, std::int32_t y, std::uint8_t category, std::uint8_t state) {
    services.footprints.actors[i] = CollisionActorEntry{{px(x), px(y)}, category, state};
  }
};

TEST(EngineHolderProfiles, SweepReportsNewlyTouchedActors) {
  Sweep s;
  s.actor(0, 20, 10, 9, 1);
  // The actor covers columns 20 and 21. From 19 the moving square covers 19 and 20 and touches it;
  // from 16 it ends at 17.
  EXPECT_TRUE(sweep_world_object_contacts(s.context, px(19), px(10)).value());
  EXPECT_FALSE(sweep_world_object_contacts(s.context, px(16), px(10)).value());
  // A category outside the projectile's mask, or an actor whose state is not 1, is not reported.
  s.actor(0, 20, 10, 10, 1);
  // Category 10 has no bit in the projectile's mask, so the position that touched before now
  // reports nothing.
  EXPECT_FALSE(sweep_world_object_contacts(s.context, px(19), px(10)).value());
  s.actor(0, 20, 10, 9, 3);
  EXPECT_FALSE(sweep_world_object_contacts(s.context, px(19), px(10)).value());
  // The sweep asks for the world objects without the projectile itself, passing its id of 7.
  EXPECT_EQ(s.services.left_out, 7u);
}

TEST(EngineHolderProfiles, SweepPassesOverWhatTheProjectileAlreadyTouches) {
  Sweep s;
  // From (10,10) the projectile already shares column 11 with this actor. At 12 they still
  // overlap, on column 12, but a contact that existed at the start is not reported.
  s.actor(0, 11, 10, 9, 1);  // touched where the projectile stands
  EXPECT_FALSE(sweep_world_object_contacts(s.context, px(12), px(10)).value());
  // The first entry overlaps the projectile's starting square and is passed over like the actor.
  // The second, at 30, is clear of it, so reaching it from 29 is a new contact.
  s.services.entries.push_back(WorldObjectContactEntry{1, 49, {px(10), px(11)}, 3, 13, true});
  s.services.entries.push_back(WorldObjectContactEntry{2, 50, {px(30), px(10)}, 3, 13, true});
  EXPECT_FALSE(sweep_world_object_contacts(s.context, px(11), px(11)).value());
  EXPECT_TRUE(sweep_world_object_contacts(s.context, px(29), px(10)).value());
  // An entry counts only while it is active; the next case makes it active again but gives it
  // category 14, which the mask does not hold.
  s.services.entries[1].active = false;
  EXPECT_FALSE(sweep_world_object_contacts(s.context, px(29), px(10)).value());
  s.services.entries[1] = WorldObjectContactEntry{2, 50, {px(30), px(10)}, 3, 14, true};
  EXPECT_FALSE(sweep_world_object_contacts(s.context, px(29), px(10)).value());
}

TEST(EngineHolderProfiles, SweepTestsTheTerrainForCategory18) {
  Sweep s;
  // One solid pixel is enough: the square at (39,19) covers it with its lower right corner, while
  // the square at 37 ends at column 38.
  s.ground.set(40, 20);
  s.terrain = plane_source(s.ground);
  EXPECT_TRUE(sweep_world_object_contacts(s.context, px(39), px(19)).value());
  EXPECT_FALSE(sweep_world_object_contacts(s.context, px(37), px(19)).value());
  // Without bit 18 the terrain is not tested, even though the pixel is still there.
  s.context.projectile.category_mask = 1u << 9;
  EXPECT_FALSE(sweep_world_object_contacts(s.context, px(39), px(19)).value());
  s.context.projectile.category_mask = 1u << 18;
  // A blank staged plane of the same size takes the place of the source's own, so the pixel at
  // (40,20) is no longer found. The context holds only a span, so the vector must outlive the
  // calls.
  const std::vector<std::uint8_t> staged(s.terrain.plane().size(), 0);
  s.context.staged = std::span<const std::uint8_t>(staged);
  EXPECT_FALSE(sweep_world_object_contacts(s.context, px(39), px(19)).value());
  // A staged plane of the wrong length is refused with both sizes named, not read as far as it
  // goes.
  const std::vector<std::uint8_t> shorter(s.terrain.plane().size() - 2, 0);
  s.context.staged = std::span<const std::uint8_t>(shorter);
  EXPECT_EQ(sweep_world_object_contacts(s.context, px(39), px(19)).error().message(),
            "mask storage has " + std::to_string(shorter.size()) + " bytes; expected " +
                std::to_string(staged.size()));
}

TEST(EngineHolderProfiles, SweepRefusals) {
  Sweep s;
  // The refusals are set up one at a time, and each is cleared before the next, because an earlier
  // one would hide the message that follows. Here a null footprint gives an error, where
  // stamp_footprint would end the process.
  s.context.projectile.footprint = nullptr;
  EXPECT_EQ(sweep_world_object_contacts(s.context, 0, 0).error().message(),
            "The checked world-object footprint is unavailable.");
  s.context.projectile.footprint = &s.footprint;
  s.services.failure = "The checked collision footprints are unavailable: x";
  EXPECT_EQ(sweep_world_object_contacts(s.context, 0, 0).error().message(),
            "The checked collision footprints are unavailable: x");
  s.services.failure.reset();
  // The view claims 1025 x 1024 pixels, 1,049,600 in all, over a 2 x 2 plane, so the sweep must
  // refuse it by its extent before reading pixels.
  const HolderFootprint huge{FootprintView{s.shape.view().plane, 1025, 1024, 0}, 0, 0};
  s.context.projectile.footprint = &huge;
  EXPECT_EQ(sweep_world_object_contacts(s.context, 0, 0).error().message(),
            "stamp extent exceeds the pixel-query limit");
}

TEST(EngineHolderProfiles, ErrorTexts) {
  EXPECT_EQ(palette_range_to_text(std::expected<int, formats::PaletteRangeError>(
                                      std::unexpected(formats::PaletteRangeError{6, 5})))
                .error()
                .message(),
            "Palette range 6 through 5 is reversed; the first slot must not exceed the last slot.");
  // The converters change only the error side; a value, or a plain success, passes through as it
  // was.
  EXPECT_EQ(palette_range_to_text(std::expected<int, formats::PaletteRangeError>(4)).value(), 4);
  const formats::ImgError img = formats::ImgError::of(formats::ImgError::Kind::ZeroDimension);
  const auto img_text = img_record_to_text(std::expected<void, formats::ImgError>(std::unexpected(img)));
  EXPECT_EQ(img_text.error().message(), "invalid or unsupported IMG record: " + img.debug_string());
  EXPECT_TRUE(img_record_to_text(std::expected<void, formats::ImgError>()).has_value());
  // The error holds the expected length first and the actual one second, while the text names them
  // the other way round: 12 bytes found, 16 expected.
  const auto storage = monochrome_result_to_text(std::expected<bool, MonochromeStorageError>(
      std::unexpected(MonochromeStorageError{MonochromeStorageError::Cause::WrongStorageLength, 16, 12})));
  EXPECT_EQ(storage.error().message(), "mask storage has 12 bytes; expected 16");

  using Cause = ConstraintError::Cause;
  EXPECT_EQ(constraint_error_text(ConstraintError{Cause::CountExceedsDomain, {}, 300, {}}).message(),
            "constraint count300 exceeds the bounded256-segment domain");
  // Segments are numbered from 0, so with a domain of 256 the index 256 is the first one outside.
  EXPECT_EQ(constraint_error_text(ConstraintError{Cause::SegmentOutsideBuffer, {}, 256, {}}).message(),
            "constraint segment256 is outside the bounded buffer");
  // For a failed division the text comes from the nested error alone; the 0 in the outer error
  // does not appear in it.
  EXPECT_EQ(
      constraint_error_text(
          ConstraintError{
              Cause::FixedDivision, {}, 0, FixedDivisionError{FixedDivisionError::Cause::QuotientOverflow}})
          .message(),
      "fixed division quotient exceeds a signed word");
  EXPECT_EQ(
      constraint_error_text(
          ConstraintError{
              Cause::FixedDivision, {}, 0, FixedDivisionError{FixedDivisionError::Cause::DenominatorZero}})
          .message(),
      "fixed division denominator is zero");

  EXPECT_EQ(staging_fault_name(StagingFault::DifferentPlanes), "DifferentPlanes");
  EXPECT_EQ(staging_fault_name(StagingFault::IndexedStride), "IndexedStride");
  EXPECT_EQ(staging_fault_name(StagingFault::IndexedLength), "IndexedLength");
}

}  // namespace
}  // namespace zk::engine::holder_profiles_test
