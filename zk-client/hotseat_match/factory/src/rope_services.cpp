/*
 * Connects the engine's rope handling to the rope host for one match. MatchRopeCall gathers the
 * records of a single call into one rope context; player commands reach it through
 * step_match_rope_input, the engine's visits during a tick through MatchRopeVisits::with_rope.
 * While a rope flies, test_rope_point stores the point where it met solid terrain, and
 * start_rope_sprite later turns that point into an anchor and hangs the tumbet from it. begin_tick
 * has to run before the visits of a tick, since it sets the tick world they read and drops the
 * hits of the tick before. Throws, drops, strikes and tools used from the rope go to the hanging
 * uses when some are bound and are refused with a sentence otherwise.
 */
#include "rope_services.h"

#include "computer_player.h"
#include "hanging_wiring.h"

#include <utility>

#include "zk/base/crash.h"
#include "zk/base/fixed.h"
#include "zk/base/try.h"
#include "zk/configuration/match_configuration.h"
#include "zk/engine/actor_access.h"
#include "zk/engine/command_dispatch.h"
#include "zk/engine/match_command.h"
#include "zk/engine/request_journal.h"
#include "zk/engine/rope_sprites.h"
#include "zk/engine/session_error.h"
#include "zk/engine/slot_table.h"
#include "zk/engine/tick_world.h"
#include "zk/sim/movement_resources.h"
#include "zk/sim/roster.h"

namespace zk::factory {
namespace {

using base::TextError;
using sim::MovementMode;

// The release byte of a weapon that lets no animal be herded from the rope.
constexpr std::uint8_t rs_no_herd = 2;
// The selector for which read_rope_field returns the first body_mid word; any other selector gets
// the second.
constexpr std::uint32_t rs_hook_flag = 0;

// Converts the engine's slot error to the TextError that the rope interfaces return, so that a bad
// slot reads the same from each of them.
TextError rs_slot_text() {
  return engine::session_text(engine::actor_slot_error());
}

// Gives null for a slot outside the table, for a slot without a selection and for an index beyond
// the list, so callers need a single test. The result points into the given list and is valid only
// as long as that list is.
const weapons::ConfiguredWeapon* rs_selected(const engine::EngineInventory& inventory,
                                             std::span<const weapons::ConfiguredWeapon> weapons,
                                             std::uint64_t slot) {
  if (slot >= sim::kActorSlots) return nullptr;
  const engine::ActorControls& controls = inventory.actor_controls[slot];
  if (controls.selection_present == 0 || controls.selected_weapon >= weapons.size()) return nullptr;
  return &weapons[controls.selected_weapon];
}

}  // namespace

std::expected<void, TextError> MatchRopeUses::recover_actor_on_staged_terrain(std::uint64_t, std::uint64_t,
                                                                              bool) {
  // A hooked rope leaves the tumbet where the rope step put it: the match stages no terrain for a
  // rope use, so there is nothing to settle it against.
  return {};
}
// The bound hanging uses work on the same context as the rope call that reached this method, so
// both see one set of records. The four methods below follow the same pattern, each with its own
// use.
std::expected<void, TextError> MatchRopeUses::attached_throw(std::uint64_t slot) {
  if (hanging_ != nullptr && context_ != nullptr) return hanging_->throw_from_rope(*context_, slot);
  return std::unexpected(TextError(hanging_use_refusal(HangingUse::kThrow, HangingHold::kRope)));
}
std::expected<void, TextError> MatchRopeUses::drop_from_rope(std::uint64_t slot) {
  if (hanging_ != nullptr && context_ != nullptr) return hanging_->drop_from_rope(*context_, slot);
  return std::unexpected(TextError(hanging_use_refusal(HangingUse::kDrop, HangingHold::kRope)));
}
std::expected<void, TextError> MatchRopeUses::strike_from_rope(std::uint64_t slot) {
  if (hanging_ != nullptr && context_ != nullptr) return hanging_->strike_from_rope(*context_, slot);
  return std::unexpected(TextError(hanging_use_refusal(HangingUse::kStrike, HangingHold::kRope)));
}
std::expected<void, TextError> MatchRopeUses::attached_tool_host(std::uint64_t slot) {
  if (hanging_ != nullptr && context_ != nullptr) return hanging_->tool_from_rope(*context_, slot);
  return std::unexpected(TextError(hanging_use_refusal(HangingUse::kAttachedTool, HangingHold::kRope)));
}
// A refused teleport gives the attached tool's sentence, so the text alone does not tell the two
// apart.
std::expected<void, TextError> MatchRopeUses::attached_teleport(std::uint64_t slot) {
  if (hanging_ != nullptr && context_ != nullptr) return hanging_->teleport_from_rope(*context_, slot);
  return std::unexpected(TextError(hanging_use_refusal(HangingUse::kAttachedTool, HangingHold::kRope)));
}

// The context built here points at members of this same object (sprites, modes, receipts, activity
// and uses). The object must therefore stay where it was constructed while the context is in use:
// a copied or moved one would still point into the old object.
MatchRopeCall::MatchRopeCall(const RopeCallRecords& r) : mode_services_(*r.sprites, *r.inventory) {
  ZK_CHECK(r.actors != nullptr && r.journal != nullptr && r.inventory != nullptr && r.turn != nullptr &&
               r.configuration != nullptr && r.sprites != nullptr,
           "rope call holds its records");
  modes_.services = &mode_services_;
  modes_.inventory = r.inventory;
  modes_.journal = r.journal;
  // The fall damage setting goes both to the mode switches here and to the rope context below; the
  // two must agree, or a fall could be judged differently depending on the path taken.
  modes_.configuration_byte = r.configuration->fall_damage;
  context_.actors = r.actors;
  context_.journal = r.journal;
  context_.inventory = r.inventory;
  context_.turn = r.turn;
  context_.weapons = r.configuration->weapons;
  context_.fall_damage = r.configuration->fall_damage;
  context_.sprites = r.sprites;
  context_.rope_sprites = &rope_sprites_;
  context_.modes = &modes_;
  context_.receipts = &receipts_;
  context_.rope_activity = &activity_;
  context_.services = &uses_;
  context_.actor_inventory = r.actor_inventory;
  // The two now refer to each other: the rope host reaches uses_ through context_.services, and
  // uses_ hands context_ on to the hanging uses. A null r.hanging is allowed and leads to the
  // refusals above.
  uses_.bind(r.hanging, &context_);
}

// The call's records exist for this one command only, and the rope host's answer or error is
// returned unchanged.
std::expected<bool, TextError> step_match_rope_input(engine::CommandWorld& world,
                                                     const engine::MatchCommand& command, std::uint64_t slot,
                                                     MovementMode mode, bool action,
                                                     const configuration::MatchConfiguration& configuration,
                                                     sim::MatchSpriteTable& sprites,
                                                     MatchHangingUses* hanging) {
  MatchRopeCall call(RopeCallRecords{world.actors, world.journal, world.inventory, world.turn, &configuration,
                                     &sprites, hanging, world.actor_inventory});
  rope_host::RopeCommandContext cc;
  cc.slot = slot;
  cc.mode = mode;
  // An empty slot leaves the swing at its default. Otherwise the low 16 bits of phase_coupling are
  // read as a signed angle, so 0x4000 gives 16384 and 0xC000 gives -16384.
  if (engine::slot_holds_actor(*world.actors->slots, slot)) {
    // The swing of a hanging tumbet is the angle of its rope.
    cc.swing =
        static_cast<std::int16_t>(static_cast<std::uint16_t>((*world.actors->slots)[slot].phase_coupling));
  }
  // The selected index is looked up in world.weapons, while the call's context takes its weapons
  // from the configuration. Both lists need the same order for one index to mean the same weapon.
  if (const weapons::ConfiguredWeapon* weapon = rs_selected(*world.inventory, world.weapons, slot)) {
    cc.weapon_selection = weapon->id;
    // A weapon whose rope is not marked present still sets weapon_selection, but leaves the rope
    // data at its defaults.
    if (weapon->rope.present == 1) cc.rope = weapon->rope;
  }
  cc.action = action;
  return rope_host::handle_rope_command(call.context(), command, cc);
}

// Binds the slot's sprites for the aiming mode at its current aim. The sprite table is local and
// dropped on return, so what lasts is what the call changes in the actor slots.
std::expected<void, TextError> bind_match_rope_sprites(engine::CommandWorld& world, std::uint64_t slot,
                                                       std::uint32_t weapon, sim::MatchSpriteTable& sprites) {
  // This range test must come before the inventory is indexed with the slot on the way to the aim.
  if (slot >= sim::kActorSlots) return std::unexpected(rs_slot_text());
  engine::RopeSpriteTable table{};
  const std::int32_t aim = world.inventory->actor_controls[slot].shooting.aim;
  (void)ZK_TRY(engine::bind_rope_movement_sprites(*world.actors->slots, table, sprites, slot,
                                                  MovementMode::kAiming, base::Fixed::from_raw(aim), weapon));
  return {};
}

// ---------------------------------------------------------------------------------------------

void MatchRopeVisits::begin_tick(engine::TickWorld& world) {
  // Only the address is kept, so the tick world must outlive the tick's visits.
  tick_ = &world;
  // Most of the work is skipped when no rope has struck since the last reset. Clearing matters
  // because start_rope_sprite would otherwise anchor a rope at a point from an earlier tick.
  if (any_hit_) {
    hit_.fill(std::nullopt);
    any_hit_ = false;
  }
}

// Each call resets and returns the same member, so an earlier pointer sees the reset too. The mode
// context starts without a journal or inventory set here; step_rope_actor requires both, so they
// must be filled in before it is called with this context.
engine::RopeVisitWorld* MatchRopeVisits::visit_world() {
  visit_ = engine::RopeVisitWorld{};
  modes_ = engine::ModeContext{};
  visit_.services = this;
  visit_.rope_host = this;
  visit_.mode_context = &modes_;
  return &visit_;
}

// Builds a rope call, runs the step on its context and returns the step's result. The call ends
// with this function, so a step must not let the context or a pointer into it escape.
template <typename Step>
auto MatchRopeVisits::with_rope(engine::ActorTable& actors, engine::RequestJournal& journal,
                                engine::EngineInventory& inventory, Step&& step) {
  ZK_CHECK(tick_ != nullptr && tick_->configuration != nullptr, "rope visits run inside a tick");
  // A turn lent through bind_call is used directly. Its holder may already have the tick's turn
  // borrowed, and borrowing it again here would conflict.
  if (call_turn_ != nullptr) {
    MatchRopeCall call(
        RopeCallRecords{&actors, &journal, &inventory, call_turn_, tick_->configuration, &sprites_});
    return step(call.context());
  }
  // Without a lent turn the tick's own is borrowed exclusively for the whole step, so neither the
  // caller nor the step may borrow it as well. It is declared before the call so that it is
  // released after the call is gone.
  auto turn = tick_->turn.borrow_mut();
  MatchRopeCall call(
      RopeCallRecords{&actors, &journal, &inventory, &turn->turn, tick_->configuration, &sprites_});
  return step(call.context());
}

std::expected<engine::RopeDescriptor, TextError> MatchRopeVisits::read_rope_descriptor(
    engine::RopeHostContext& c, std::uint64_t slot) {
  if (!engine::slot_holds_actor(*c.actors->slots, slot)) return std::unexpected(rs_slot_text());
  const sim::MovementRecord& m = (*c.actors->slots)[slot].movement;
  // The rope leaves from the tumbet; it may fly while the rope lock is clear.
  return engine::RopeDescriptor{sim::mode_code(m.mode), 1, c.inventory->slot_words[slot].rope_active, m.x,
                                m.y};
}

std::expected<void, TextError> MatchRopeVisits::set_rope_slot_selector(engine::RopeHostContext& c,
                                                                       std::uint64_t slot,
                                                                       std::uint32_t selector,
                                                                       std::uint32_t value) {
  // Selectors 0, 1 and 2 name a word; 3 and above are refused before anything is written.
  if (selector > 2) return std::unexpected(TextError(rope_host::kRopeActorSlotUnavailable));
  return rope_host::set_rope_slot_word(*c.actors, slot, selector, value);
}

std::expected<void, TextError> MatchRopeVisits::place_rope_head(engine::RopeHostContext& c,
                                                                std::uint64_t slot, std::int32_t,
                                                                std::int32_t) {
  // The head is the tumbet's end of the rope: the tumbet stays where it is.
  if (!engine::slot_holds_actor(*c.actors->slots, slot)) return std::unexpected(rs_slot_text());
  return {};
}

std::expected<bool, TextError> MatchRopeVisits::test_rope_point(engine::RopeHostContext& c,
                                                                std::uint64_t slot, std::int32_t x,
                                                                std::int32_t y) {
  if (slot >= sim::kActorSlots) return std::unexpected(rs_slot_text());
  // The last member is null, where start_rope_sprite passes its holders: this test covers the
  // terrain, its changes and the girders, but lends no bodies.
  const engine::ActorTerrain terrain{c.terrain, c.changes, c.girders, nullptr};
  // Coordinates carry 16 fraction bits and the shift rounds down to the pixel: 0x00648000, which
  // is 100.5, tests pixel 100, and -0.5 tests pixel -1.
  const bool solid = ZK_TRY(engine::changed_terrain_pixel(terrain, x >> 16, y >> 16));
  if (solid) {
    // The full coordinate is stored, fraction included, because the anchor is computed from it. A
    // later solid point in the same tick replaces an earlier one for that slot.
    hit_[slot] = sim::FixedPair{x, y};
    any_hit_ = true;
  }
  return solid;
}

std::expected<void, TextError> MatchRopeVisits::add_rope_counter(engine::RopeHostContext& c,
                                                                 std::uint64_t slot, std::int32_t delta) {
  if (!engine::slot_holds_actor(*c.actors->slots, slot)) return std::unexpected(rs_slot_text());
  // The rope-contact count is a word of the actor slot, so that the visit's mark on the actor table
  // takes it back with the rest of a failed visit. It wraps as the statistics counters do.
  std::uint32_t& contacts = c.actors->slots->edit(slot).context.statistics_copy_word;
  // The unsigned addition makes negative steps work by wrapping: a delta of -1 takes 5 to 4, and
  // takes 0 to 4294967295.
  contacts += static_cast<std::uint32_t>(delta);
  return {};
}

std::expected<std::int32_t, TextError> MatchRopeVisits::read_rope_field(engine::RopeHostContext& c,
                                                                        std::uint64_t slot,
                                                                        std::uint32_t selector) {
  if (!engine::slot_holds_actor(*c.actors->slots, slot)) return std::unexpected(rs_slot_text());
  const sim::MovementRecord& m = (*c.actors->slots)[slot].movement;
  return selector == rs_hook_flag ? m.body_mid[0] : m.body_mid[1];
}

// Hangs the tumbet from the point its rope met. The order is fixed: work out the anchor, place the
// tumbet, and only once that succeeds clear rope_active and switch to the hanging mode.
std::expected<void, TextError> MatchRopeVisits::start_rope_sprite(engine::RopeHostContext& c,
                                                                  std::uint64_t slot, std::uint32_t) {
  // Needs a hit that test_rope_point stored for this slot since the last begin_tick. The range is
  // tested first because the slot indexes hit_.
  if (slot >= sim::kActorSlots || !hit_[slot]) return std::unexpected(rs_slot_text());
  // The rope is anchored one step short of the pixel it met, on the free side.
  const engine::InventoryRopeRecord rope = engine::read_inventory_rope_record(c.inventory->rope[slot]);
  const sim::FixedPair direction = sim::angle_direction(static_cast<sim::BinaryAngle>(rope.angle));
  const sim::FixedPair hit = *hit_[slot];
  // One direction step is taken back from the hit. Y has the opposite sign to x because the
  // direction's y runs against the terrain's: a hit at (100, 50) with direction (1, 1) gives the
  // anchor (99, 51). The unsigned arithmetic makes overflow wrap instead of being undefined.
  const std::int32_t anchor_x =
      static_cast<std::int32_t>(static_cast<std::uint32_t>(hit.x) - static_cast<std::uint32_t>(direction.x));
  const std::int32_t anchor_y =
      static_cast<std::int32_t>(static_cast<std::uint32_t>(hit.y) + static_cast<std::uint32_t>(direction.y));
  // Both word tables start zeroed and serve only this placement; nothing written to them is kept
  // after the return.
  engine::RopeSlotWordTable words{};
  engine::SlotTerrainWordTable terrain_words{};
  // set_rope_actor_mode is not given these records as arguments. They are stored before this
  // object is passed on as the host below, so that a mode switch made during the placement finds
  // the current ones.
  call_journal_ = c.journal;
  call_inventory_ = c.inventory;
  // The tumbet is placed at the rope's end against the terrain and the world's bodies.
  MatchActorHolders holders(footprints_);
  // The holders keep addresses into these objects, so the shared borrow must last through the
  // placement. It in fact lasts to the end of the function, so the mode switch below must not
  // borrow the world objects for writing.
  const auto objects = tick_->world_objects.borrow();
  holders.bind(&objects->projectile, &objects->grave);
  engine::RopeSlotContext slot_context{c.actors,
                                       c.inventory,
                                       &words,
                                       &terrain_words,
                                       engine::ActorTerrain{c.terrain, c.changes, c.girders, &holders},
                                       this};
  // A rope too short or too long to hold the tumbet, or an end it cannot stand at, does not attach:
  // the rope's flight is over and the principal step takes the tumbet back to the ground.
  if (!ZK_TRY(engine::project_rope_actor(slot_context, slot, anchor_x, anchor_y))) return {};
  // Reached only for a tumbet that was placed; the early return above reports success too and
  // leaves this word as it was. Clearing it makes read_rope_descriptor report the rope lock as
  // clear.
  c.inventory->slot_words[slot].rope_active = 0;
  return with_rope(*c.actors, *c.journal, *c.inventory,
                   [&](rope_host::RopeContext& rope_context) -> std::expected<void, TextError> {
                     rope_host::RopeProviderInput input;
                     input.reset = true;
                     // If the lookup fails, its error leaves the step before the mode is switched.
                     input.items[0] = ZK_TRY(sprites_.lookup_match_sprite(rope_host::kRopeHangSprite, 0));
                     input.count = 1;
                     return rope_host::switch_rope_mode(rope_context, slot, MovementMode::kMobilityPose,
                                                        input);
                   });
}

std::expected<engine::RopeWeaponRecord, TextError> MatchRopeVisits::read_weapon_record(
    engine::RopeHostContext& c, std::uint64_t slot) {
  if (!engine::slot_holds_actor(*c.actors->slots, slot)) return std::unexpected(rs_slot_text());
  engine::RopeWeaponRecord record;
  // Only the first value carries meaning here: it is the slot's exit count, and
  // write_weapon_record puts the same value back. The other values keep their defaults and are
  // ignored on the way back.
  record.values[0] = c.inventory->actor_controls[slot].exit.exit_count;
  return record;
}

std::expected<void, TextError> MatchRopeVisits::write_weapon_record(engine::RopeHostContext& c,
                                                                    std::uint64_t slot,
                                                                    const engine::RopeWeaponRecord& record) {
  if (!engine::slot_holds_actor(*c.actors->slots, slot)) return std::unexpected(rs_slot_text());
  c.inventory->actor_controls[slot].exit.exit_count = record.values[0];
  return {};
}

std::expected<void, TextError> MatchRopeVisits::attach_rope_host(engine::RopeHostContext& c,
                                                                 std::uint64_t slot) {
  if (!engine::slot_holds_actor(*c.actors->slots, slot)) return std::unexpected(rs_slot_text());
  const sim::MovementRecord& m = (*c.actors->slots)[slot].movement;
  const engine::ActorControls& controls = c.inventory->actor_controls[slot];
  const weapons::ConfiguredWeapon* weapon = rs_selected(*c.inventory, tick_->configuration->weapons, slot);
  // A nonzero exit word takes precedence over the selection. With exit word 7 and selected weapon
  // id 12 the payload carries 7, with exit word 0 it carries 12, and with no usable selection
  // either it carries 0.
  const std::uint32_t in_use =
      controls.exit.exit_word != 0 ? controls.exit.exit_word : (weapon != nullptr ? weapon->id : 0u);
  const rope_host::RopeAttachmentPayload payload{m.team, m.member, 0, {}, in_use};
  return with_rope(*c.actors, *c.journal, *c.inventory, [&](rope_host::RopeContext& rope_context) {
    return rope_host::commit_rope_use(rope_context, slot, payload);
  });
}

std::expected<void, TextError> MatchRopeVisits::release_rope(engine::RopeHostContext& c, std::uint64_t slot) {
  return with_rope(*c.actors, *c.journal, *c.inventory, [&](rope_host::RopeContext& rope_context) {
    return rope_host::end_rope_use(rope_context, slot);
  });
}

std::expected<std::uint8_t, TextError> MatchRopeVisits::step_current_animal_actor(engine::RopeHostContext&,
                                                                                  std::uint64_t) {
  // No weapon of the match lets a tumbet herd from the rope (selected_weapon_release_byte).
  return std::uint8_t{0};
}

std::uint8_t MatchRopeVisits::selected_weapon_release_byte(const engine::RopeHostContext&, std::uint64_t) {
  return rs_no_herd;
}

// Of the numeric arguments only the first counts: nonzero asks for a reset. No sprite is supplied,
// unlike in set_rope_actor_mode, which can pass one along.
std::expected<void, TextError> MatchRopeVisits::step_rope_actor(engine::ModeContext& context,
                                                                engine::ActorTable& actors,
                                                                std::uint64_t slot, MovementMode mode,
                                                                std::uint32_t, std::int32_t first,
                                                                std::int32_t, std::int32_t) {
  ZK_CHECK(context.journal != nullptr && context.inventory != nullptr, "rope step holds its records");
  return with_rope(actors, *context.journal, *context.inventory, [&](rope_host::RopeContext& rope_context) {
    rope_host::RopeProviderInput input;
    input.reset = first != 0;
    return rope_host::switch_rope_mode(rope_context, slot, mode, input);
  });
}

std::expected<void, TextError> MatchRopeVisits::rope_refire(engine::ModeContext&, const engine::RopeRequest&,
                                                            sim::MatchActorSlot&) {
  // The re-fire keeps nothing beside the providers the engine rebound.
  return {};
}

// Lends the records for mode switches that arrive without them. All are kept as addresses, so they
// must outlive those switches. A null turn is valid and makes with_rope borrow the tick's turn; a
// non-null one stays in use until the next bind_call.
void MatchRopeVisits::bind_call(engine::RequestJournal& journal, engine::EngineInventory& inventory,
                                sim::TurnRecord* turn) {
  call_journal_ = &journal;
  call_inventory_ = &inventory;
  call_turn_ = turn;
}

std::expected<void, TextError> MatchRopeVisits::set_rope_actor_mode(engine::ActorTable& actors,
                                                                    std::uint64_t slot, MovementMode mode,
                                                                    bool flag, std::uint32_t, std::uint32_t,
                                                                    const sim::ProviderEntry* sprite) {
  // Either bind_call or start_rope_sprite must have stored the records before the engine calls
  // back here.
  ZK_CHECK(call_journal_ != nullptr && call_inventory_ != nullptr, "rope mode host holds its call's records");
  return with_rope(actors, *call_journal_, *call_inventory_, [&](rope_host::RopeContext& rope_context) {
    rope_host::RopeProviderInput input;
    input.reset = flag;
    // Without a sprite the count keeps its default; with one, exactly one item is handed over, as
    // a copy.
    if (sprite != nullptr) {
      input.items[0] = *sprite;
      input.count = 1;
    }
    return rope_host::switch_rope_mode(rope_context, slot, mode, input);
  });
}

std::expected<sim::ProviderEntry, TextError> MatchRopeVisits::lookup_match_sprite(std::uint32_t sprite,
                                                                                  std::int32_t phase) {
  return sprites_.lookup_match_sprite(sprite, phase);
}

}  // namespace zk::factory
