// The constructor of weapon projectiles (constructor_footprints.h).
#include "zk/engine/constructor_footprints.h"

#include <fmt/format.h>

#include <limits>

#include "zk/base/crash.h"
#include "zk/base/try.h"
#include "zk/engine/journal_writers.h"
#include "zk/engine/request_journal.h"
#include "zk/engine/staged_collision.h"
#include "zk/engine/terrain_adapters.h"
#include "zk/sim/bit_plane.h"
#include "zk/sim/errors.h"
#include "zk/terrain_source/terrain_source.h"
#include "zk/weapons/configured_weapon.h"

namespace zk::engine {

using base::TextError;

namespace {

// The payload of a constructed body's fire task registration: the words 1 and 6.
constexpr std::array<std::uint8_t, 12> kCfRegistrationPayload{1, 0, 0, 0, 6, 0, 0, 0, 0, 0, 0, 0};

TextError cf_footprint_text(std::string_view detail) {
  return TextError(fmt::format(fmt::runtime(kConstructorFootprintText), detail));
}

// The footprint of a selector, refused with the constructor's footprint text when the resources
// cannot give it or it is larger than a footprint may be.
std::expected<HolderFootprint, TextError> cf_select_footprint(const MatchFootprints& footprints,
                                                              std::uint32_t selector) {
  auto selected = footprints.select_projectile_footprint(selector);
  if (!selected) return std::unexpected(cf_footprint_text(selected.error().message()));
  const std::uint64_t area = std::uint64_t{selected->footprint.width} * selected->footprint.height;
  if (area > sim::kMaxFootprintPixels) {
    return std::unexpected(
        cf_footprint_text(sim::StampExtentError{sim::StampExtentError::Cause::ExceedsQueryLimit}.message()));
  }
  return *selected;
}

sim::BodyMask cf_mask(const HolderFootprint& footprint) noexcept {
  return sim::BodyMask{footprint.footprint, footprint.footprint.width, footprint.footprint.height,
                       -footprint.offset_x, -footprint.offset_y};
}

// Whether the mask placed at whole pixel (px, py) touches the other footprint placed at (bx, by)
// (16.16).
bool cf_touches(const sim::BodyMask& mask, std::int32_t px, std::int32_t py, const HolderFootprint& other,
                std::int32_t bx, std::int32_t by) noexcept {
  const std::int32_t ox = px - ((bx >> 16) + other.offset_x);
  const std::int32_t oy = py - ((by >> 16) + other.offset_y);
  return sim::mask_overlaps_plane(other.footprint.plane, mask, ox, oy);
}

// The start-clear test of a world-object body at (x, y): its footprint against the collision plane
// (the staged terrain when there is one) and the category-18 bodies of the staged collision context
// that are active and were not overlapping at their own start.
std::expected<bool, TextError> cf_starts_clear(const ConstructorWorld& world, const HolderFootprint& own,
                                               std::int32_t x, std::int32_t y) {
  const terrain_source::TerrainSource& source = *world.terrain;
  terrain::BitPlane plane = terrain_source::terrain_layout_view(source).plane;
  // The tick's staged terrain when a change is staged, else the source's own plane; the source's
  // staged copy is the cluster layer, whose plane is the material behind the terrain.
  const std::optional<std::span<const std::uint8_t>> staged = world.staged_terrain;
  if (staged) {
    if (staged->size() != source.row_extent()) {
      return std::unexpected(monochrome_storage_text(terrain::MonochromeStorageError{
          terrain::MonochromeStorageError::Cause::WrongStorageLength, source.row_extent(), staged->size()}));
    }
    plane.data = staged->data();
    plane.data_len = staged->size();
  }
  const sim::BodyMask mask = cf_mask(own);
  const std::int32_t px = x >> 16;
  const std::int32_t py = y >> 16;
  if (sim::mask_overlaps_plane(plane, mask, px, py)) return false;
  if (world.staged == nullptr) return true;
  for (const StagedBodyEntry& body : world.staged->bodies) {
    if (body.category != kStartClearCategory || body.active == 0 || body.initially_overlapping != 0) continue;
    const HolderFootprint other = ZK_TRY(cf_select_footprint(*world.footprints, body.footprint_selector));
    if (cf_touches(mask, px, py, other, body.x, body.y)) return false;
  }
  return true;
}

// The index a new record goes into without changing the table: the first vacant record, else the
// end of the table; none when the table is full.
std::optional<std::size_t> cf_free_index(const ProjectileTable& table) noexcept {
  for (std::size_t i = 0; i < table.size(); ++i) {
    if (table[i].vacant()) return i;
  }
  if (table.size() < kProjectileTableCapacity) return table.size();
  return std::nullopt;
}

bool cf_actor_owner(const ConstructorLaunch& launch) noexcept {
  return launch.team >= 1 && launch.team <= 6 && launch.member >= 1 && launch.member <= 8;
}

HomingWords cf_homing(const weapons::HomingGroup& group) noexcept {
  return HomingWords{group.present, group.kind, group.delay, group.duration};
}

sim::LaunchSettings cf_launch(const weapons::BallisticGroup& b) noexcept {
  sim::LaunchSettings s;
  s.velocity = b.velocity;
  s.wind = b.wind;
  s.random = b.random;
  s.gravity = b.gravity;
  s.bounce = b.bounce;
  s.friction = b.friction;
  s.collision_mask = static_cast<std::int32_t>(b.collision_mask);
  s.impact_mask = static_cast<std::int32_t>(b.impact_mask);
  s.primary_fuse = b.primary_fuse;
  s.secondary_fuse = b.secondary_fuse;
  s.late_notice = b.late_notice;
  return s;
}

}  // namespace

ProjectileWeaponProfile projectile_weapon_profile(const weapons::ConfiguredWeapon& weapon,
                                                  const ProjectileProfileExtras& extras) {
  ProjectileWeaponProfile p;
  p.code = weapon.id;
  p.terrain_tool = weapon.terrain_tool.id;
  p.placement = extras.placement;
  p.footprint_selector = extras.footprint_selector;
  p.spin = extras.spin;
  p.delay_ms = extras.delay_ms;
  p.flame = weapon.has_fire() ? 1 : 0;
  p.flame_words = FlameWords{weapon.fire.decay_span, weapon.fire.child_delay_ms, weapon.fire.generation,
                             extras.flame_source};
  p.own.blast_power = weapon.blast;
  p.own.variation = weapon.variation;
  p.own.knock = weapon.impulse;
  p.own.blast_y_offset = weapon.y_offset;
  p.own.body_kind = weapon.body_mode;
  p.own.launch = cf_launch(weapon.ballistic);
  p.own.homing = cf_homing(weapon.homing);
  p.own.remote = weapon.remote;
  if (weapon.has_children()) {
    const weapons::ChildrenGroup& c = weapon.children;
    p.child.kind = extras.child_kind;
    p.child.count = c.count;
    p.child.notice = FragmentNotice{c.angle, c.spread, c.power, c.power_variation};
    p.child.section.blast_power = c.blast;
    p.child.section.variation = c.blast_variation;
    p.child.section.knock = c.impulse;
    p.child.section.blast_y_offset = c.y_offset;
    p.child.section.body_kind = c.body_mode;
    p.child.section.launch = cf_launch(c.ballistic);
    // Children of tag 1 steer with the children's homing words.
    p.child.section.homing =
        HomingWords{c.present_tag == 1 ? 1 : 0, c.homing.kind, c.homing.delay, c.homing.duration};
    p.child.section.remote = c.remote;
  } else {
    p.child.kind = kNoChildKind;
  }
  return p;
}

std::expected<ProjectileProfile, TextError> child_projectile_profile(
    std::span<const ProjectileWeaponProfile> profiles, std::uint64_t index, std::uint8_t child_section) {
  if (index >= profiles.size()) return std::unexpected(TextError(kUnknownWeaponText));
  const ProjectileWeaponProfile& weapon = profiles[index];
  ProjectileProfile profile;
  profile.weapon = index;
  profile.code = weapon.code;
  profile.child_section = child_section;
  profile.flame = weapon.flame;
  profile.flame_words = weapon.flame_words;
  profile.footprint_selector = weapon.footprint_selector;
  if (child_section == 0) {
    profile.placement = weapon.placement;
    profile.spin = weapon.spin;
    profile.section = weapon.own;
    profile.child = weapon.child;
    return profile;
  }
  if (weapon.child.kind == kNoChildKind) return std::unexpected(TextError(kNoChildProfileText));
  // A child flies with its section's words and releases nothing itself; it is never a world object
  // and never spins.
  profile.section = weapon.child.section;
  profile.child = ChildSection{};
  return profile;
}

std::size_t free_projectile_records(const ProjectileTable& table) noexcept {
  std::size_t vacant = 0;
  for (const ProjectileRecord& record : table) vacant += record.vacant() ? 1 : 0;
  return vacant + (table.size() < kProjectileTableCapacity ? kProjectileTableCapacity - table.size() : 0);
}

std::expected<std::size_t, TextError> construct_strike_footprints(ConstructorWorld& world,
                                                                  const ConstructorLaunch& launch,
                                                                  std::uint64_t weapon) {
  ZK_CHECK(world.table != nullptr && world.sequence != nullptr && world.journal != nullptr,
           "constructor world holds its table, sequence and journal");
  if (weapon < world.profiles.size() && world.profiles[weapon].terrain_tool != -1) {
    return std::unexpected(TextError(kTerrainToolChildText));
  }
  const ProjectileProfile profile =
      ZK_TRY(child_projectile_profile(world.profiles, weapon, launch.child_section));

  const std::optional<std::size_t> taken = cf_free_index(*world.table);
  if (!taken) return std::unexpected(TextError(kTaskRegistryFullText));
  if (*world.sequence == std::numeric_limits<std::uint64_t>::max()) {
    return std::unexpected(TextError(kProjectileSequenceText));
  }
  const std::size_t index = *taken;

  ProjectileRecord record{};
  std::uint32_t selector = 0;
  std::uint8_t start_clear = 0;
  const sim::LaunchSettings& settings = profile.section.launch;
  if (profile.child.kind != kNoChildKind && profile.placement == kWorldObjectPlacement) {
    // A world object: it keeps its place when it starts clear of the terrain and the bodies, and
    // falls in from above otherwise.
    ZK_CHECK(world.footprints != nullptr && world.terrain != nullptr && world.slots != nullptr,
             "constructor world holds the footprints, the terrain and the slots");
    const sim::PhysicalBody launched =
        sim::launched_body_params(launch.owner, settings, launch.power, kWorldObjectBodyKind);
    const terrain_source::TerrainLayoutView layout = terrain_source::terrain_layout_view(*world.terrain);
    ZK_TRY(world.footprints->checked_collision_footprints(*world.slots, layout));
    const HolderFootprint own = ZK_TRY(cf_select_footprint(*world.footprints, kWorldObjectFootprint));
    const bool clear = ZK_TRY(cf_starts_clear(world, own, launched.x, launched.y));
    const sim::WorldObjectBody object = sim::world_object_body_params(
        sim::WorldObjectRecord{launched.x, launched.y, launched.vx, launched.vy, false}, launch.power, clear);
    record.body = object.body;
    // Only the height changes for a body that falls in: it comes down where it was launched.
    record.body.x = launched.x;
    record.world.present = static_cast<std::int32_t>(WorldKind::kAnonymous);
    selector = kWorldObjectFootprint;
    start_clear = clear ? 1 : 0;
  } else if (!profile.footprint_selector && profile.spin) {
    record.body = sim::launched_body_params(launch.owner, settings, launch.power, kSpinningBodyKind);
    // The spin turns the way the body was thrown (launched_body_params sets the direction).
    record.angle() = profile.spin->phase;
    record.spin() = profile.spin->rate * record.body.motion.direction;
  } else {
    record.body = sim::launched_body_params(launch.owner, settings, launch.power, profile.section.body_kind);
    if (profile.footprint_selector) {
      ZK_CHECK(world.footprints != nullptr, "constructor world holds the footprints");
      ZK_TRY(cf_select_footprint(*world.footprints, *profile.footprint_selector));
      selector = *profile.footprint_selector;
    }
  }

  if (index > kLargestTaskIndex ||
      (cf_actor_owner(launch) && (launch.team - 1) * 8 + (launch.member - 1) >= sim::kActorSlots)) {
    return std::unexpected(TextError(kConstructedIdentityText));
  }
  const std::uint64_t order = *world.sequence;
  ZK_TRY(register_fire_task_source(*world.journal,
                                   PhysicalIdentity::world_object(static_cast<std::uint16_t>(index), order),
                                   kRegisterSourceAtFront, false, index, kCfRegistrationPayload));

  record.weapon = weapon;
  record.order = order;
  record.owner_team = launch.team;
  record.owner_member = launch.member;
  record.owner_tag = {launch.team, launch.member};
  record.fragment = launch.fragment;
  record.homing.present = profile.section.homing.present != 0 ? 1 : 0;
  record.homing.kind = profile.section.homing.kind;
  record.homing.delay = profile.section.homing.delay;
  record.homing.duration = profile.section.homing.duration;
  record.homing.child_section = launch.child_section;
  record.homing.footprint_selector = selector;
  record.homing.start_clear = start_clear;
  record.homing.detonate = launch.detonate;
  if (index == world.table->size()) {
    world.table->push_back(std::move(record));
  } else {
    (*world.table)[index] = std::move(record);
  }
  *world.sequence = order + 1;
  return index;
}

}  // namespace zk::engine
