// The shared services of the kind steps and the two delegating kind steps (kind_step.h).
#include "zk/engine/kind_step.h"

#include <algorithm>
#include <limits>
#include <span>
#include <tuple>

#include "zk/base/try.h"
#include "zk/engine/blast_application.h"
#include "zk/engine/fire_children.h"
#include "zk/engine/journal_writers.h"
#include "zk/engine/request_journal.h"
#include "zk/engine/strike_host.h"
#include "zk/engine/terrain_changes.h"
#include "zk/sim/spawn_placement.h"
#include "zk/terrain_source/terrain_source.h"
#include "zk/terrain_source/terrain_views.h"

namespace zk::engine {

using base::Fixed;
using base::TextError;

namespace {

// The footprint selector and contact category a record is staged with, by its world kind; none for
// a record the other-body list leaves out.
struct KsStaging {
  std::uint32_t selector = 0;
  std::uint8_t category = 0;
};

// Footprint selectors of the match resources and the contact categories of the bodies.
constexpr std::uint32_t kKsDefaultFootprint = 3;
constexpr std::uint32_t kKsCrateFootprint = 4;
constexpr std::uint32_t kKsOilDrumFootprint = 6;
constexpr std::uint8_t kKsObjectCategory = 13;  // unnamed world objects and mines
constexpr std::uint8_t kKsCrateCategory = 14;
constexpr std::uint8_t kKsAnonymousCategory = 20;
constexpr std::uint8_t kKsOilDrumCategory = 23;

// The world kind decides first, and the mine part is consulted only when there is none, so a
// record with both is staged by its world kind.
std::optional<KsStaging> ks_staging(const ProjectileRecord& record) noexcept {
  switch (record.world.present) {
    case static_cast<std::int32_t>(WorldKind::kUnnamed):
      return KsStaging{kKsDefaultFootprint, kKsObjectCategory};
    case static_cast<std::int32_t>(WorldKind::kAnonymous):
      return KsStaging{kKsDefaultFootprint, kKsAnonymousCategory};
    case static_cast<std::int32_t>(WorldKind::kCrate):
      return KsStaging{kKsCrateFootprint, kKsCrateCategory};
    case static_cast<std::int32_t>(WorldKind::kOilDrum):
      return KsStaging{kKsOilDrumFootprint, kKsOilDrumCategory};
    case static_cast<std::int32_t>(WorldKind::kNone):
      if (record.mine.present != kAbsentPartTag) return KsStaging{kKsDefaultFootprint, kKsObjectCategory};
      return std::nullopt;
    default:
      return std::nullopt;
  }
}

// The scale of a scene child of variant 1..4: 1.0, 1.6, 2.2 or 2.8.
constexpr std::int32_t ks_scene_scale(std::uint32_t variant) noexcept {
  // The scales lie 0.6 apart above a base of 0.4, so variant 3 gives 1.8 + 0.4 = 2.2. The result
  // is an integer in raw fixed point, which lets scene_child_sprite compare for exact equality.
  return static_cast<std::int32_t>(variant) * kSceneScaleStep + kSceneScaleBase;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Scene children.

std::expected<void, TextError> emit_normal_scene_effect(SceneChildBlock& table,
                                                        const sim::NormalSceneEffect& emission,
                                                        std::int32_t water_level, RequestJournal& journal) {
  // Takes the lowest free place. The iterator may be the end here and must not be dereferenced
  // before the test below; an unsupported variant is an error even when the table is full.
  const auto free = std::ranges::find_if(table.children, [](const SceneChild& c) { return !c.live(); });
  const std::uint32_t variant = emission.kind;
  if (variant < kFirstSceneVariant || variant > kLastSceneVariant) {
    return std::unexpected(TextError(kUnsupportedSceneEmissionText));
  }
  // With no free place the effect is dropped as a success: nothing is journalled and the order
  // number is not used up.
  if (free == table.children.end()) return {};
  // The order number serves as the child's identity, so it is refused at its maximum instead of
  // wrapping to 0 and repeating identities.
  if (table.next_order == std::numeric_limits<std::uint64_t>::max()) {
    return std::unexpected(TextError(kSceneChildOrderText));
  }

  // Built aside, so that a refusal by the journal leaves the table untouched. For the state below,
  // a y of 99.5 is row 99: water level 100 gives 1 and level 99 gives 0.
  SceneChild child;
  // The pixel row is the whole part of y, rounded toward minus infinity.
  child.state = water_level > (emission.y.raw() >> 16) ? 1 : 0;
  child.x = emission.x.raw();
  child.y = emission.y.raw();
  if (emission.velocity) {
    child.vx = emission.velocity->first.raw();
    child.vy = emission.velocity->second.raw();
  }
  child.weight = ks_scene_scale(variant);
  child.animation_phase = 0;
  child.identity = table.next_order;

  const auto entry = static_cast<std::uint32_t>(free - table.children.begin());
  // The journal appends all or nothing, so the table is only written once it has taken the event.
  ZK_TRY(push_task_event(journal, entry, child.identity));
  *free = child;
  // Advanced only after the child is stored, so a refused emission consumes no identity.
  ++table.next_order;
  return {};
}

// Inverts ks_scene_scale by trying each variant: the scale 2.2 finds variant 3 and returns the
// sprite base plus 3. A scale that no variant produces has no sprite.
std::optional<std::uint32_t> scene_child_sprite(std::int32_t scale) noexcept {
  for (std::uint32_t variant = kFirstSceneVariant; variant <= kLastSceneVariant; ++variant) {
    if (ks_scene_scale(variant) == scale) return kSceneChildSpriteBase + variant;
  }
  return std::nullopt;
}

// ---------------------------------------------------------------------------------------------
// Activity boxes.

void add_activity_point(CameraRegionRecord& boxes, const CameraBounds& bounds, Fixed x, Fixed y,
                        bool in_water) noexcept {
  // Water takes precedence over lying outside the bounds. There is no test against a lower edge,
  // so a dry point far below still counts as inside, as does one exactly on a tested edge.
  std::size_t box = kActivityInside;
  if (in_water) {
    box = kActivityWater;
  } else if (x > bounds.max_x || x < bounds.min_x || y < bounds.min_y) {
    box = kActivityOutside;
  }
  CameraRegionBox& region = boxes.regions[box];
  // The first point makes a box of zero size. Without this case the minimum and maximum would be
  // taken against whatever an absent box holds.
  if (region.present == 0) {
    region = CameraRegionBox{1, x, y, x, y};
    return;
  }
  region.min_x = std::min(region.min_x, x);
  region.min_y = std::min(region.min_y, y);
  region.max_x = std::max(region.max_x, x);
  region.max_y = std::max(region.max_y, y);
}

// ---------------------------------------------------------------------------------------------
// Staged bodies.

StagedBodyList collect_staged_bodies(const ProjectileTable& table, std::size_t excluded,
                                     std::uint32_t footprint_parameter) {
  // Bodies keep the table's order, and each stores its table index because skipped records shift
  // the list: if record 1 of 4 is excluded and record 2 is vacant, the two entries carry indices 0
  // and 3. An excluded index past the end leaves nothing out.
  StagedBodyList list;
  list.footprint_parameter = footprint_parameter;
  for (std::size_t i = 0; i < table.size(); ++i) {
    const ProjectileRecord& record = table[i];
    if (i == excluded || record.vacant()) continue;
    const std::optional<KsStaging> staging = ks_staging(record);
    if (!staging) continue;
    StagedBodyEntry entry;
    entry.index = i;
    entry.order = record.order;
    entry.x = record.body.x;
    entry.y = record.body.y;
    entry.vx = record.body.vx;
    entry.vy = record.body.vy;
    entry.footprint_selector = staging->selector;
    entry.category = staging->category;
    // A removed or physically inactive record is still listed, but marked 0, so readers of the
    // list must look at this field.
    entry.active = record.physics_active() != 0 && record.removed() == 0 ? 1 : 0;
    list.bodies.push_back(entry);
  }
  return list;
}

// ---------------------------------------------------------------------------------------------
// Child emissions and the callbacks.

ChildEmission ChildEmission::fire_child(const FireChildRequest& request) noexcept {
  // Keeps a pointer to the request, not a copy, so the request must outlive the emission.
  return ChildEmission{request.tag(), {}, &request};
}

namespace {

KindStepResult ks_fire_child(KindStepContext& context, const FireChildRequest& request,
                             const std::optional<FireSource>& source, std::optional<std::uint64_t> weapon) {
  KindStepShared& shared = *context.shared;
  auto staged = shared.terrain_copy.borrow();
  auto journal = shared.journal.borrow();
  auto change_log = shared.change_log.borrow();
  auto activity = shared.activity.borrow();
  auto fire = shared.fire.borrow();
  // Declared after the borrows so that it is destroyed before them: the fire context gets its old
  // pointers back while the borrowed objects are still held.
  const FireContextLending lending(*fire, context, *journal, *staged);
  // The source and the weapon may be set only once the lending has saved the earlier values. Its
  // destructor puts them back, also when the construction below fails and returns early.
  if (source) fire->source = *source;
  if (weapon) fire->profile_index = *weapon;
  const bool alive = ZK_TRY(construct_fire_children(*fire, request));
  return KindStepOutcome{alive};
}

}  // namespace

// Lends the shared blast context this step's journal, actors, graves and terrain for one blast,
// then gives it back its former pointers.
std::expected<void, TextError> blast_callback(KindStepContext& context, const BlastNotice& notice) {
  KindStepShared& shared = *context.shared;
  ZK_CHECK(shared.blast != nullptr && shared.terrain != nullptr, "kind-step blast context is lent");
  auto change_log = shared.change_log.borrow();
  auto graves = shared.graves.borrow();
  auto journal = shared.journal.borrow();
  auto staged = shared.terrain_copy.borrow();
  BlastContext& blast = *shared.blast;
  const auto saved = std::tuple(blast.journal, blast.actors, blast.graves, blast.terrain);
  blast.journal = &*journal;
  blast.actors = context.actors;
  blast.graves = &*graves;
  blast.terrain = shared.terrain;
  std::optional<std::span<const std::uint8_t>> staged_plane;
  // The staged plane is offered only when a terrain copy has been staged; otherwise the layout is
  // chosen from the terrain itself.
  if (staged->has_value()) staged_plane = std::span<const std::uint8_t>((*staged)->plane);
  const std::span<const std::uint8_t> plane =
      terrain_source::staged_or_private_layout(staged_plane, *shared.terrain);
  // The result is kept instead of being returned at once through ZK_TRY, because a failed blast
  // must also pass the restoring line that follows.
  auto result = apply_blast(blast, notice, plane);
  std::tie(blast.journal, blast.actors, blast.graves, blast.terrain) = saved;
  return result;
}

// The fire pointer selects the path. A scene child uses the world height as its water level and
// reports false, while a fire child reports what construct_fire_children returned.
KindStepResult child_emission_callback(KindStepContext& context, const ChildEmission& emission) {
  if (emission.fire == nullptr) {
    ZK_CHECK(emission.kind == kSceneChildEmission,
             "a child emission without a fire request is a scene child");
    KindStepShared& shared = *context.shared;
    auto children = shared.scene_children.borrow();
    auto journal = shared.journal.borrow();
    ZK_TRY(emit_normal_scene_effect(*children, emission.scene, context.tail->entry_context.world_height,
                                    *journal));
    return KindStepOutcome{false};
  }
  ZK_CHECK(emission.fire->tag() == emission.kind, "a fire child emission carries its request's tag");
  // Without a source or weapon of its own, the child is built with those already in the fire
  // context.
  return ks_fire_child(context, *emission.fire, std::nullopt, std::nullopt);
}

std::expected<void, TextError> KindStepClosures::blast(const BlastNotice& notice) {
  return blast_callback(context_, notice);
}

// Only success or failure is passed on; whether the child reported itself alive is dropped.
std::expected<void, TextError> KindStepClosures::fire_children(const FireChildRequest& request) {
  ZK_TRY(child_emission_callback(context_, ChildEmission::fire_child(request)));
  return {};
}

// ---------------------------------------------------------------------------------------------
// The delegating kind steps.

KindStepResult flame_kind_step(KindStepContext& context) {
  ProjectileRecord& record = *context.record;
  ZK_CHECK(record.flame.present != 0, "flame kind step of a flame record");
  ZK_CHECK(context.index < context.projectiles->size(), "flame kind step of a record in the table");
  // The flame's tick works on the flame part in the table; it starts from the working copy's.
  (*context.projectiles)[context.index].flame = record.flame;
  // Effects are journalled in the name of the flame's owner (the first words of its emission
  // header), or of the common source for a flame without one; its sparks take the physics of its
  // weapon.
  const FireSource source = record.owner_team == 0 && record.owner_member == 0
                                ? FireSource::common()
                                : FireSource::actor(record.owner_team, record.owner_member);
  // The request names the flame by its table index, not by the working copy, which is why the
  // flame part was copied into the table first.
  const FireChildRequest request{FireChildRequest::FlameStep{context.index}};
  const KindStepOutcome outcome = ZK_TRY(ks_fire_child(context, request, source, record.weapon));
  // Brings the stepped flame back into the working copy. If the step failed, the function has
  // already returned and the copy keeps its earlier flame.
  record.flame = (*context.projectiles)[context.index].flame;
  return outcome;
}

KindStepResult strike_carrier_kind_step(KindStepContext& context) {
  KindStepShared& shared = *context.shared;
  ProjectileRecord& record = *context.record;
  ZK_CHECK(record.strike.carrier.present != kAbsentPartTag, "strike carrier kind step of a carrier");
  auto change_log = shared.change_log.borrow();
  auto journal = shared.journal.borrow();
  auto children = shared.scene_children.borrow();
  auto activity = shared.activity.borrow();
  // This context is local, so nothing has to be restored afterwards, unlike the shared fire
  // context. Its pointers lead into the borrowed objects and hold only for this call.
  StrikeCarrierContext carrier;
  carrier.weapons = shared.descriptors;
  carrier.journal = &*journal;
  carrier.actors = context.actors;
  carrier.projectiles = context.projectiles;
  carrier.activity_box = &activity->regions[kStrikeActivityRegion];
  carrier.activity_marked = shared.strike_activity;
  carrier.payloads = shared.strike_payloads;
  carrier.index = context.index;
  const bool keep = ZK_TRY(step_strike_carrier(carrier, record, false));
  return KindStepOutcome{keep};
}

// The initialiser list saves the old values before the body overwrites them. The source and
// profile index are saved too, although they are not changed here, so that ks_fire_child may
// replace them freely.
FireContextLending::FireContextLending(FireContext& fire, KindStepContext& context, RequestJournal& journal,
                                       std::optional<terrain_source::TerrainCheckpoint>& staged) noexcept
    : fire_(fire),
      source_(fire.source),
      profile_index_(fire.profile_index),
      actors_(fire.actors),
      terrain_(fire.terrain),
      staged_(fire.staged),
      journal_(fire.journal),
      projectiles_(fire.projectiles),
      blasts_(fire.blasts) {
  fire.actors = context.actors;
  fire.terrain = context.shared->terrain;
  fire.staged = &staged;
  fire.journal = &journal;
  fire.projectiles = context.projectiles;
  // Without craters in the step's context, the fire context keeps the blasts it already had.
  if (context.craters != nullptr) fire.blasts = context.craters;
  // A fire's own explosion blasts through the fire context's blast context, which must see the same
  // journal, actors and terrain.
  if (fire.blast != nullptr) {
    blast_journal_ = fire.blast->journal;
    blast_actors_ = fire.blast->actors;
    blast_terrain_ = fire.blast->terrain;
    fire.blast->journal = &journal;
    fire.blast->actors = context.actors;
    fire.blast->terrain = context.shared->terrain;
  }
}

// Relies on the fire context pointing to the same blast context as at construction: that pointer
// is not saved, so changing it in between would write the saved fields into another context.
FireContextLending::~FireContextLending() {
  if (fire_.blast != nullptr) {
    fire_.blast->journal = blast_journal_;
    fire_.blast->actors = blast_actors_;
    fire_.blast->terrain = blast_terrain_;
  }
  fire_.source = source_;
  fire_.profile_index = profile_index_;
  fire_.actors = actors_;
  fire_.terrain = terrain_;
  fire_.staged = staged_;
  fire_.journal = journal_;
  fire_.projectiles = projectiles_;
  fire_.blasts = blasts_;
}

}  // namespace zk::engine
