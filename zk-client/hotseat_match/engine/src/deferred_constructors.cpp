#include "zk/engine/deferred_constructors.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "zk/base/crash.h"
#include "zk/base/try.h"
#include "zk/engine/identity_registry.h"
#include "zk/engine/journal_writers.h"
#include "zk/engine/match_engine.h"
#include "zk/engine/request_journal.h"
#include "zk/engine/slot_table.h"
#include "zk/engine/tick.h"
#include "zk/sim/spawn_placement.h"

namespace zk::engine {

namespace {

using DcResult = std::expected<void, base::TextError>;

constexpr std::uint64_t dc_actor_slots = 48;
constexpr std::size_t dc_announcement_bytes = 80;
// A team's font among the display words: 16 + team.
constexpr std::uint32_t kTeamFontDisplayBase = 16;

base::TextError dc_slot_error() {
  return base::TextError(movement_error_to_string(MovementSessionError::invalid("match actor slot")));
}

bool dc_moving(const sim::PhysicalBody& body) noexcept {
  return body.vx != 0 || body.vy != 0 || body.wet != 0 || body.force != 0;
}

void dc_widen(CameraRegionBox& box, base::Fixed x, base::Fixed y) noexcept {
  if (box.present == 0) {
    box = CameraRegionBox{1, x, y, x, y};
    return;
  }
  box.min_x = std::min(box.min_x, x);
  box.min_y = std::min(box.min_y, y);
  box.max_x = std::max(box.max_x, x);
  box.max_y = std::max(box.max_y, y);
}

DcResult dc_remove_grave(RequestJournal& journal, GraveRecord& grave, std::size_t slot) {
  grave.body.removed = 1;
  ZK_TRY(release_physical_identity(journal, PhysicalIdentity::grave(static_cast<std::uint16_t>(slot), 0)));
  grave.body.contact.present = kVacantRecordTag;
  return {};
}

// Retires the working copy of record `index` into the table: its physical identity released, its
// slot vacant.
DcResult dc_retire(RequestJournal& journal, ProjectileTable& table, std::size_t index,
                   ProjectileRecord record) {
  if (index > kLargestRetiredRecord)
    return std::unexpected(base::TextError(std::string(kTaskSlotOutsideText)));
  ZK_TRY(release_physical_identity(
      journal, PhysicalIdentity::world_object(static_cast<std::uint16_t>(index), record.order)));
  record.body.contact.present = kVacantRecordTag;
  table[index] = record;
  return {};
}

// Releases the task slot of a finished animal and vacates it.
DcResult dc_release_animal(RequestJournal& journal, ProjectileTable& table, std::size_t index,
                           ProjectileRecord record) {
  ZK_TRY(release_task_slot(journal, index, record.order));
  record.body.contact.present = kVacantRecordTag;
  table[index] = record;
  return {};
}

DcResult dc_strike_footprints(DeferredWorld& world, DeferredConstructorServices& services) {
  if (world.strike_footprints == nullptr) return {};
  const StrikeFootprintList& list = *world.strike_footprints;
  for (std::size_t i = 0; i < list.entries.size(); ++i) {
    if (std::find(list.skip.begin(), list.skip.end(), i) != list.skip.end()) continue;
    const StrikeFootprintEntry& entry = list.entries[i];
    ZK_CHECK(entry.descriptor < world.descriptors.size(), "checked strike footprint descriptor");
    if (!builds_strike_footprints(world.descriptors[entry.descriptor])) continue;
    ZK_TRY(services.construct_strike_footprint(entry));
  }
  return {};
}

DcResult dc_retired_slots(DeferredWorld& world, ActorTable& actors) {
  if (world.retired_slots == nullptr) return {};
  for (const std::uint64_t slot : *world.retired_slots) {
    // A slot beyond the table fails before its identity is released: its number does not fit the
    // identity's slot byte.
    if (slot >= dc_actor_slots) return std::unexpected(dc_slot_error());
    ZK_TRY(
        release_physical_identity(*world.journal, PhysicalIdentity::actor(static_cast<std::uint8_t>(slot))));
    if (!(*actors.slots)[slot].occupied()) return std::unexpected(dc_slot_error());
    actors.slots->edit(slot) = sim::vacant_actor_slot();
    (*world.bubble_phase)[slot] = 0;
    if (world.death_requested->has_value() && **world.death_requested == slot) world.death_requested->reset();
    if (world.death_animation->has_value() && (*world.death_animation)->slot == slot)
      world.death_animation->reset();
    // A grave request for a tumbet that left the match is withdrawn with it: its grave can no longer
    // be made, and a request left naming a vacant slot would fail every later step.
    if (world.grave_request != nullptr && world.grave_request->present == 1 &&
        world.grave_request->slot == slot) {
      *world.grave_request = GraveRequest{};
    }
  }
  return {};
}

DcResult dc_graves(DeferredWorld& world, sim::ActorTableTrailer& tail,
                   DeferredConstructorServices& services) {
  for (std::size_t i = 0; i < world.graves->size(); ++i) {
    GraveRecord& grave = (*world.graves)[i];
    if (grave.vacant()) continue;
    sim::PhysicalBody& body = grave.body;
    if (dc_moving(body)) {
      ZK_TRY(acknowledge_physical_identity(*world.journal,
                                           PhysicalIdentity::grave(static_cast<std::uint16_t>(i), 0)));
      if (world.grave_activity != nullptr) {
        dc_widen(*world.grave_activity, base::Fixed::from_raw(body.x), base::Fixed::from_raw(body.y));
      }
      if (body.wet != 0 && grave.wet == 0) {
        body.mask = kWetGraveMask;
        grave.wet = 1;
      }
    }
    const std::int32_t row = body.y >> 16;
    if (row < world.removal_row) {
      grave.phase += kGravePhaseStep;
      if (grave.wet == 1) {
        grave.bubble_phase += kGraveBubbleStep;
        if (grave.bubble_phase >= 0x10000) {
          grave.bubble_phase -= 0x10000;
          const std::uint32_t draw = tail.random.effects.draw();
          sim::NormalSceneEffect bubble{};
          bubble.x = base::Fixed::from_raw(body.x);
          bubble.y = base::Fixed::from_raw(body.y);
          bubble.kind = (draw & 3U) + 1;
          ZK_TRY(services.emit_scene_child(bubble, world.water_level));
        }
      }
      if (grave.damage >= kGraveBurstDamage && !dc_moving(body)) {
        BlastNotice notice{};
        notice.x = body.x;
        notice.y = body.y + kGraveBurstDrop;
        notice.power = kGraveBurstPower;
        notice.knock = 100;
        notice.percentage = 0;
        world.craters->push_back(notice);
        ZK_TRY(dc_remove_grave(*world.journal, grave, i));
      }
    } else {
      ZK_TRY(dc_remove_grave(*world.journal, grave, i));
    }
  }
  return {};
}

DcResult dc_grave_request(DeferredWorld& world, ActorTable& actors) {
  if (world.grave_request == nullptr || world.grave_request->present != 1) return {};
  const std::uint64_t s = world.grave_request->slot;
  ZK_CHECK(s < dc_actor_slots, "checked grave request slot");
  (*world.bubble_phase)[s] = 0;
  if (!(*actors.slots)[s].occupied()) return std::unexpected(dc_slot_error());

  const std::uint32_t team = static_cast<std::uint32_t>(s / 8 + 1);
  std::array<std::uint8_t, 12> payload{};
  payload[0] = 1;
  payload[4] = 2;
  payload[8] = static_cast<std::uint8_t>(team);
  ZK_TRY(register_fire_task_source(*world.journal, PhysicalIdentity::grave(static_cast<std::uint16_t>(s), 0),
                                   kRegisterSource, true, s, payload));

  const sim::MovementRecord& movement = (*actors.slots)[s].movement;
  (*world.graves)[s] = new_grave(movement.x, movement.y, team, movement.facing, world.friction_percent);

  ZK_TRY(release_physical_identity(*world.journal, PhysicalIdentity::actor(static_cast<std::uint8_t>(s))));
  actors.slots->edit(s) = sim::vacant_actor_slot();
  world.death_animation->reset();
  // The request is answered: withdrawn here, so that the next tick does not see it for a slot that
  // is vacant now.
  *world.grave_request = GraveRequest{};
  return {};
}

DcResult dc_projectile_pass(DeferredWorld& world, ActorTable& actors, DeferredConstructorServices& services) {
  ProjectileTable& table = *world.projectiles;
  std::vector<DeferredVisit> visits = deferred_visit_order(table);
  if (visits.empty()) return {};
  const bool changed = !world.craters->empty() || world.other_changes != 0;
  ZK_TRY(services.begin_projectile_pass(changed));
  std::uint64_t merged_sequence = world.sequence != nullptr ? *world.sequence : 0;

  for (std::size_t position = 0; position < visits.size(); ++position) {
    const std::size_t index = visits[position].index;
    ZK_CHECK(index < table.size(), "checked deferred visit index");
    // A slot vacated during the pass is skipped; so is a slot that a new record has taken since the
    // pair was listed (the new record has its own pair and is visited once, in its turn).
    // The visit reads the record through the const table and steps a copy: only a record that is
    // written back is reached for change, so the tick's undo copies no record of a skipped kind.
    const ProjectileTable& records = table;
    if (records[index].vacant() || records[index].order != visits[position].order) continue;
    ProjectileRecord record = records[index];
    const DeferredKind kind = deferred_kind_of(record);
    if (kind == DeferredKind::skipped) continue;

    std::optional<ZorudiVadoOwner> owner{};
    if (kind == DeferredKind::zorudi_vado) {
      const std::uint32_t owner_team = record.owner_team;
      const std::uint32_t member = record.owner_member;
      if (owner_team < 1 || owner_team > 6 || world.team_present[owner_team - 1] == 0 || member < 1 ||
          member > 8) {
        return std::unexpected(base::TextError(std::string(kOrderedAttackSourceText)));
      }
      owner = ZorudiVadoOwner{projectile_entity(index), (owner_team - 1) * 8 + member - 1};
    }

    const std::int32_t before_x = record.body.x;
    const std::int32_t before_y = record.body.y;
    const KindStepOutcome outcome = ZK_TRY(services.step_kind(kind, actors, index, record, owner));

    switch (kind) {
      case DeferredKind::mine_or_object:
        if (record.removed() != 0) {
          ZK_TRY(dc_retire(*world.journal, table, index, record));
        } else {
          table[index] = record;
        }
        break;
      case DeferredKind::strike_carrier:
        if (outcome.keep) {
          table[index] = record;
        } else {
          ZK_TRY(dc_retire(*world.journal, table, index, record));
        }
        break;
      case DeferredKind::flame:
      case DeferredKind::zorudi_vado:
        if (kind == DeferredKind::flame) {
          record.flame.present = 1;
        } else {
          record.dragon_ball.present = 1;
        }
        if (outcome.keep) {
          table[index] = record;
        } else {
          ZK_TRY(dc_retire(*world.journal, table, index, record));
        }
        if (kind == DeferredKind::zorudi_vado) ZK_TRY(services.refresh_terrain_copy());
        break;
      case DeferredKind::animal:
        if (record.removed() != 0) {
          ZK_TRY(dc_release_animal(*world.journal, table, index, record));
        } else if (record.triggered() != 0) {
          record.removed() = 1;
          record.body.x = before_x;
          record.body.y = before_y;
          table[index] = record;
          ZK_TRY(services.explode_record(actors, index, record));
          ZK_TRY(dc_release_animal(*world.journal, table, index, table[index]));
        } else {
          table[index] = record;
        }
        break;
      case DeferredKind::weapon_flight:
        // The flight step retires its own record when it went off; the copy is written back.
        table[index] = record;
        break;
      case DeferredKind::skipped:
        break;
    }

    // Records made by this visit join the pass after every older one.
    if (world.sequence == nullptr || *world.sequence != merged_sequence) {
      merge_new_records(table, visits);
      if (world.sequence != nullptr) merged_sequence = *world.sequence;
    }
  }
  services.end_projectile_pass();
  return {};
}

void dc_announce(RootHud& hud, std::string_view text, const CaptionNotice& notice) {
  const std::size_t nul = text.find('\0');
  if (nul != std::string_view::npos) text = text.substr(0, nul);
  const bool urgent = !text.empty() && text.front() == '!';
  if (urgent) {
    text.remove_prefix(1);
    clear_root_captions(hud);
  } else if (hud.ring_full()) {
    return;
  }
  const bool anchored = notice.kind != 0;
  // The queue entry: anchored (tag 1 for kinds 1 and 2) with its anchor team, the state word 2 (the
  // first word of an absent fuse: a literal caption) and the anchor + 16 as the display word, which
  // names the anchor team's font.
  RootHudEntry entry{};
  entry.tag = anchored ? kRootHudTeamCaptionTag : kRootHudCaptionTag;
  entry.team_word = anchored ? notice.anchor : 0;
  entry.caption_word = notice.anchor + kTeamFontDisplayBase;
  const std::size_t length = std::min(text.size(), dc_announcement_bytes);
  std::copy_n(text.begin(), length, entry.text.begin());
  (void)push_root_hud_entry(hud, entry);
}

DcResult dc_announcements(DeferredWorld& world, DeferredConstructorServices& services) {
  if (world.captions == nullptr || world.announcements == nullptr) return {};
  const DeferredCaptions& captions = *world.captions;
  for (const CaptionNotice& notice : world.notices) {
    std::string text;
    if (notice.kind == 0) {
      if (!captions.number_caption) continue;
      const std::int64_t numbers[] = {notice.argument};
      text = ZK_TRY(services.format_caption(*captions.number_caption, numbers, std::nullopt));
    } else if (notice.kind == 1) {
      if (notice.name_index < 0 || !captions.names ||
          static_cast<std::size_t>(notice.name_index) >= captions.names->size() || !captions.named_caption) {
        continue;
      }
      std::string_view name = (*captions.names)[static_cast<std::size_t>(notice.name_index)];
      const std::size_t nul = name.find('\0');
      if (nul != std::string_view::npos) name = name.substr(0, nul);
      const std::int64_t numbers[] = {notice.value};
      text = ZK_TRY(services.format_caption(*captions.named_caption, numbers, name));
    } else if (notice.kind == 2) {
      if (!captions.fixed_text) continue;
      text = *captions.fixed_text;
    } else {
      continue;
    }
    dc_announce(*world.announcements, text, notice);
  }
  return {};
}

}  // namespace

DeferredKind deferred_kind_of(const ProjectileRecord& record) noexcept {
  if (record.common_debris.present != 0 || record.fire_spark.present != 0) return DeferredKind::skipped;
  if (record.mine.present != kAbsentPartTag || record.world.present != -1)
    return DeferredKind::mine_or_object;
  if (record.strike.carrier.present != kAbsentPartTag) return DeferredKind::strike_carrier;
  if (record.flame.present != 0) return DeferredKind::flame;
  if (record.dragon_ball.present != 0) return DeferredKind::zorudi_vado;
  if (record.animal.present != kAbsentPartTag) return DeferredKind::animal;
  return DeferredKind::weapon_flight;
}

bool builds_strike_footprints(const StrikeDescriptorWords& descriptor) noexcept {
  return descriptor.behaviour == kStrikeConstructorBehaviour && !descriptor.animal &&
         descriptor.sprite_family == -1;
}

std::vector<DeferredVisit> deferred_visit_order(const ProjectileTable& table) {
  std::vector<DeferredVisit> visits;
  for (std::size_t i = table.next_occupied(0); i < table.size(); i = table.next_occupied(i + 1)) {
    visits.push_back(DeferredVisit{table[i].order, i});
  }
  std::stable_sort(visits.begin(), visits.end(),
                   [](const DeferredVisit& a, const DeferredVisit& b) { return a.order < b.order; });
  return visits;
}

void merge_new_records(const ProjectileTable& table, std::vector<DeferredVisit>& visits) {
  // Orders are unique: a pair is listed when its order is.
  std::vector<std::uint64_t> listed;
  listed.reserve(visits.size());
  for (const DeferredVisit& visit : visits) listed.push_back(visit.order);
  std::sort(listed.begin(), listed.end());
  std::vector<DeferredVisit> added;
  for (std::size_t i = 0; i < table.size(); ++i) {
    if (table[i].vacant()) continue;
    if (std::binary_search(listed.begin(), listed.end(), table[i].order)) continue;
    added.push_back(DeferredVisit{table[i].order, i});
  }
  std::stable_sort(added.begin(), added.end(),
                   [](const DeferredVisit& a, const DeferredVisit& b) { return a.order < b.order; });
  visits.insert(visits.end(), added.begin(), added.end());
}

GraveRecord new_grave(std::int32_t x, std::int32_t y, std::uint32_t team, std::int32_t facing,
                      std::uint8_t friction_percent) noexcept {
  // The body words in record order; every word not named here is 0.
  sim::PhysicalBody body{};
  body.contact = sim::BodyContact{0, 8, 0, 0};  // never ricochets
  body.profile = sim::LaunchSettings{};
  body.profile.velocity = 100;
  body.profile.wind = 0;
  body.profile.random = 0;
  body.profile.gravity = 100;
  body.profile.bounce = 60;
  body.profile.friction = 100;
  body.profile.collision_mask = kNewGraveMask;  // behaviour
  body.profile.impact_mask = 0;                 // trigger mask
  body.x = x;
  body.y = y;
  body.vx = 0;
  body.vy = kGravePopVelocity;
  body.mask = kNewGraveMask;
  body.motion = sim::BodyMotion{};
  body.motion.vx = 0;
  body.motion.vy = kGravePopVelocity;
  body.motion.a0 = 65'536;  // air damping 1.0
  body.motion.a4 = 0;       // no wind
  body.motion.a8 = 65'536;  // gravity 1.0
  body.motion.b4 = 39'321;  // wall bounce 0.6
  body.motion.b8 = 39'321;  // floor bounce 0.6
  body.motion.bc = static_cast<std::int32_t>(friction_percent) * 65'536 / 100;
  body.motion.direction = 1;
  body.impulse94 = 65'536;  // weight 1.0
  body.enabled = 1;

  GraveRecord grave{};
  grave.body = body;
  grave.team = team;
  grave.facing = facing;
  return grave;
}

DcResult step_deferred_constructors(DeferredWorld& world, DeferredConstructorServices& services) {
  ZK_CHECK(world.actors != nullptr && world.actors->slots != nullptr && world.tail != nullptr,
           "checked deferred actor block");
  // Step 0: the tick report bytes.
  if (world.report != nullptr) {
    *world.report = {};
    (*world.report)[0] = ((world.mode == 1 || world.mode == 2) && world.turn_phase == 3) ? 1 : 0;
  }

  ZK_TRY(dc_strike_footprints(world, services));

  // Step 2: the actor block. The step changes the caller's block only when it succeeds: the slots
  // under a mark of their table (only the slots the step touches are copied), the tail restored
  // from a copy on failure. The tail itself is the one the step works on, because the constructors,
  // kind steps and explosions that the services run draw from it as well; a private tail written
  // back at the end would undo their draws.
  ActorTable actors{world.actors->flushed, world.actors->slots};
  sim::ActorTableTrailer& tail = *world.tail;
  const sim::ActorTableTrailer tail_before = tail;
  const SlotTable::Mark mark = world.actors->slots->mark();
  auto block = [&]() -> DcResult {
    ZK_TRY(services.run_pending_constructors(actors, kDeferredFireOwnerText));
    const std::size_t crater_mark = world.craters->size();

    // Step 3.
    ZK_TRY(flush_actor_requests_text(*world.journal, actors));

    ZK_TRY(dc_retired_slots(world, actors));
    ZK_TRY(dc_graves(world, tail, services));
    ZK_TRY(dc_grave_request(world, actors));

    // Step 7: the grave blasts, in the order they were appended.
    for (std::size_t i = crater_mark; i < world.craters->size(); ++i) {
      const BlastNotice notice = (*world.craters)[i];
      ZK_TRY(services.apply_grave_blast(actors, notice));
    }

    return dc_projectile_pass(world, actors, services);
  }();
  if (!block) {
    world.actors->slots->rollback(mark);
    tail = tail_before;
    return block;
  }
  world.actors->slots->keep(mark);

  // Step 9.
  world.actors->flushed = actors.flushed;
  ZK_TRY(dc_announcements(world, services));
  ZK_TRY(services.replace_engine_terrain_copy(!world.craters->empty() || world.other_changes != 0));
  return {};
}

}  // namespace zk::engine
