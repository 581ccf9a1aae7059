// The animal host's collision questions over the engine's staged collision context, its journal
// writer and the weapon-command and herd entry points.
#include "zk/animal_host/animal_host.h"

#include <fmt/format.h>

#include "zk/animal_host/animal_actor.h"
#include "zk/base/crash.h"
#include "zk/base/try.h"
#include "zk/engine/actor_modes.h"
#include "zk/engine/control_records.h"
#include "zk/engine/grave_pass.h"
#include "zk/engine/projectile_step.h"
#include "zk/engine/request_journal.h"
#include "zk/engine/staged_collision.h"
#include "zk/masks/footprints.h"
#include "zk/sim/launched_body.h"
#include "zk/weapons/configured_weapon.h"

namespace zk::animal_host {

namespace {

// Answers where an animal body can stand or move by testing it against staged terrain, actors and
// bodies, and turns weapon commands into calls on the actor phases. AnimalProbeHost first stages a
// collision context; the move and ground questions then rebuild its contacts from the body's
// present place before they test new positions. Positions are 16.16 fixed point, so this value is
// one pixel. Commands look up a weapon's index first, because the profiles of the actor layer are
// found by that index.
constexpr std::int32_t kOnePixel = 65'536;

// The sum is made unsigned so that it wraps at the edge of the range instead of being signed
// overflow. Minus one pixel from 131072 gives 65536.
std::int32_t add_pixels(std::int32_t value, std::int64_t pixels) noexcept {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(value) +
                                   static_cast<std::uint32_t>(pixels * kOnePixel));
}

}  // namespace

// Keeps three outcomes apart: a failed probe is an error, a probe without contact gives the
// default answer, and a contact is copied with its partner's velocity and category. The body
// itself is not moved; x and y are the place to test.
std::expected<ContactAnswer, base::TextError> staged_collision_overlap(
    const engine::StagedCollisionContext& staged, const sim::PhysicalBody& body, std::int32_t x,
    std::int32_t y) {
  auto probe = engine::staged_collision_overlap(staged, body, x, y);
  if (!probe) return std::unexpected(base::TextError(probe.error().message()));
  if (!probe->has_value()) return ContactAnswer{};
  const engine::StagedContact& contact = **probe;
  return ContactAnswer{true, contact.partner, contact.partner_vx, contact.partner_vy, contact.category};
}

// Must run before a series of overlap tests, as the registry is rebuilt from the body as it
// stands. A failure here is a broken invariant and not an error for the caller, unlike a failed
// overlap test.
void rebuild_registry_contacts(engine::StagedCollisionContext& staged, const sim::PhysicalBody& body) {
  const auto marked = engine::mark_initial_overlaps(staged, body);
  ZK_CHECK(marked.has_value(), "animal registry contacts can be rebuilt");
}

// Tests just the destination, not the path to it, so a long move can pass over something thin. On
// contact or error the body keeps its position and its sleeping word.
std::expected<bool, base::TextError> try_move_body(engine::StagedCollisionContext& staged,
                                                   sim::PhysicalBody& body, std::int32_t x, std::int32_t y) {
  rebuild_registry_contacts(staged, body);
  // The namespace is spelled out because the engine has a function of the same name that argument
  // lookup would find too.
  const ContactAnswer answer = ZK_TRY(animal_host::staged_collision_overlap(staged, body, x, y));
  if (answer.found) return false;
  body.x = x;
  body.y = y;
  // A moved body is awake again, since what it rested on may no longer be beneath it.
  body.sleeping = 0;
  return true;
}

// Looks for standing height at the body's x plus the offset. If the start touches something it
// searches upward, otherwise downward, in whole pixels and at most climb_limit of them. The body
// is not changed; the caller gets the place found and decides.
std::expected<GroundAnswer, base::TextError> animal_ground_search(engine::StagedCollisionContext& staged,
                                                                  const sim::PhysicalBody& body,
                                                                  std::int32_t x_offset,
                                                                  std::int32_t climb_limit) {
  // Each pixel can cost an overlap test, so the limit bounds the work of one search. It also keeps
  // the addition of one below from overflowing.
  if (climb_limit > kGroundSearchLimitMaximum) {
    return std::unexpected(base::TextError(
        fmt::format(fmt::runtime(kGroundSearchLimitText), climb_limit, kGroundSearchLimitMaximum)));
  }
  rebuild_registry_contacts(staged, body);
  // The count includes the test at the start: a limit of 3 gives 4, the start and three pixels
  // beyond. A limit of 0 or less leaves just the start, and both loops are then skipped.
  const std::int32_t tests = climb_limit < 1 ? 1 : climb_limit + 1;
  const std::int32_t x =
      static_cast<std::int32_t>(static_cast<std::uint32_t>(body.x) + static_cast<std::uint32_t>(x_offset));
  const std::int32_t start_y = body.y;
  const ContactAnswer first = ZK_TRY(animal_host::staged_collision_overlap(staged, body, x, start_y));
  if (first.found) {
    // Climb out of the contact a pixel at a time.
    std::int32_t y = start_y;
    // Each height is worked out from the start, not from the one before. Starting at pixel 100
    // with a limit of 3, the heights tried are 99, 98 and 97, and the first free one is the
    // answer.
    for (std::int32_t test = 1; test < tests; ++test) {
      y = add_pixels(start_y, -std::int64_t{test});
      const ContactAnswer answer = ZK_TRY(animal_host::staged_collision_overlap(staged, body, x, y));
      if (!answer.found) return GroundAnswer{GroundStatus::kFound, x, y};
    }
    // The y returned is the last height tried and still touches something, so it is no place to
    // stand.
    return GroundAnswer{GroundStatus::kStillInContact, x, y};
  }
  // Go down until the next pixel meets the ground.
  std::int32_t free_y = start_y;
  for (std::int32_t test = 1; test < tests; ++test) {
    const std::int32_t y = add_pixels(start_y, test);
    const ContactAnswer answer = ZK_TRY(animal_host::staged_collision_overlap(staged, body, x, y));
    // The answer is the last free height, not the one that touched. From pixel 100 with the first
    // contact at 103 the result is 102.
    if (answer.found) return GroundAnswer{GroundStatus::kFound, x, free_y};
    free_y = y;
  }
  // Here y is the lowest free height tried, with nothing met one pixel at a time down to the
  // limit.
  return GroundAnswer{GroundStatus::kNoGround, x, free_y};
}

// The first payload word becomes the entry's own field and the other three its arguments, so the
// request code must stand first in the array. The budget is handed on with the entry, and a
// refusal by the journal reaches the caller.
std::expected<void, base::TextError> push_detached_request(engine::RequestJournal& journal,
                                                           std::uint64_t slot,
                                                           const std::array<std::uint32_t, 4>& payload) {
  const engine::JournalIndexEntry entry{slot, payload[0], {payload[1], payload[2], payload[3]}};
  return engine::append_journal_entry(journal, entry, kDetachedRequestBudget);
}

std::expected<bool, base::TextError> AnimalBodyHost::animal_try_move(sim::PhysicalBody& body,
                                                                     engine::StagedCollisionContext& staged,
                                                                     std::int32_t x, std::int32_t y) {
  return try_move_body(staged, body, x, y);
}

// These pointers are used later without another test, so a missing one has to stop the program
// here.
AnimalProbeHost::AnimalProbeHost(const AnimalProbeParts& parts) : parts_(parts) {
  ZK_CHECK(parts.footprints != nullptr && parts.holder != nullptr && parts.slots != nullptr &&
               parts.journal.journal != nullptr && parts.journal.actors != nullptr,
           "animal probe host holds its parts");
}

// Prepares a fresh collision context for one animal, with the footprint its record selects. It is
// built aside and moved into place at the end, so a failure leaves the caller's context as it was;
// the body list was handed over by value and is gone in either case.
std::expected<void, base::TextError> AnimalProbeHost::stage_animal_probes(
    engine::StagedCollisionContext& staged, engine::StagedBodyList bodies,
    const engine::ProjectileRecord& animal) {
  // Rows and terrain come from the same checked result, so the two halves of the context agree
  // with each other.
  const masks::CheckedCollisionFootprints checked =
      ZK_TRY(masks::checked_collision_footprints(*parts_.footprints, *parts_.slots, parts_.terrain));
  const std::uint32_t selector = engine::projectile_footprint_selector(animal, parts_.weapons, {});
  const engine::HolderFootprint footprint = ZK_TRY(parts_.holder->select_projectile_footprint(selector));
  engine::StagedCollisionContext next;
  next.actor_rows = checked.rows;
  next.terrain = checked.terrain;
  next.footprints = parts_.holder;
  next.bodies = std::move(bodies.bodies);
  // The body's footprint is staged last, into a context that already has its rows, terrain, holder
  // and bodies.
  if (!engine::stage_body_footprint(next, footprint))
    return std::unexpected(base::TextError(kAnimalFootprintLabel));
  staged = std::move(next);
  return {};
}

// Maps a ground search one step ahead to a walking decision. Ground within the climb range means
// walk, a contact that the climb cannot clear means turn, and no ground within that distance below
// means blocked. The place comes back in all three cases, but only for walking is it a height with
// ground found next to it.
std::expected<engine::AnimalWalkProbe, base::TextError> AnimalProbeHost::animal_walk_probe(
    const sim::PhysicalBody& body, engine::StagedCollisionContext& staged, std::int32_t step,
    std::int32_t climb) {
  const GroundAnswer ground = ZK_TRY(animal_ground_search(staged, body, step, climb));
  using Outcome = engine::AnimalWalkProbe::Outcome;
  Outcome outcome = Outcome::kBlocked;
  switch (ground.status) {
    case GroundStatus::kFound:
      outcome = Outcome::kWalk;
      break;
    case GroundStatus::kStillInContact:
      outcome = Outcome::kTurn;
      break;
    case GroundStatus::kNoGround:
      outcome = Outcome::kBlocked;
      break;
  }
  return engine::AnimalWalkProbe{outcome, ground.x, ground.y};
}

// The source carries the animal's index and order together with its owner, so the cue is tied to
// this one animal and not just to a team.
std::expected<void, base::TextError> AnimalProbeHost::queue_animal_jump_cue(
    const engine::ProjectileRecord& animal, std::size_t index, std::uint32_t cue) {
  const engine::AnimalSource source{index, animal.order, animal.owner_team, animal.owner_member};
  return engine::push_animal_cue(parts_.journal, source, cue, kAnimalJumpCueKind);
}

// Compares ids and takes the first match, so a copy of a configured weapon is found as well as the
// listed one. The position returned is the number that AnimalActors::profile expects.
std::optional<std::uint64_t> AnimalWeaponCommands::weapon_index(
    const weapons::ConfiguredWeapon& weapon) const noexcept {
  for (std::size_t i = 0; i < weapons_.size(); ++i) {
    if (weapons_[i].id == weapon.id) return i;
  }
  return std::nullopt;
}

// A herd already being paced has first claim on the command: if its next animal is sent, no new
// release begins and the passed weapon is not used. Otherwise the actor starts taking out the
// passed weapon. The index is looked up before either step, so an unlisted weapon disturbs
// nothing.
std::expected<void, base::TextError> AnimalWeaponCommands::deploy_animal(
    std::uint64_t slot, const weapons::ConfiguredWeapon& weapon) {
  const std::optional<std::uint64_t> index = weapon_index(weapon);
  if (!index) return std::unexpected(base::TextError(kNoAnimalProfile));
  if (ZK_TRY(actors_->step_normal_animal_actor(slot))) return {};
  return actors_->begin_release(slot, *index);
}

// Launches the weapon selected in the slot's controls at once, with the power and class of its
// profile and without the tool modes. The slot is checked because it indexes the controls
// directly.
std::expected<void, base::TextError> AnimalWeaponCommands::steer_animal(std::uint64_t slot) {
  ZK_CHECK(slot < kAnimalActorSlots, "animal command slot below 48");
  const engine::ActorControls& controls = inventory_->actor_controls[slot];
  // The selected number has meaning only while a selection is present, so that is tested before
  // the number is compared with the list.
  if (controls.selection_present == 0 || controls.selected_weapon >= weapons_.size()) {
    return std::unexpected(base::TextError(kNoAnimalProfile));
  }
  const AnimalProfile* profile = actors_->profile(controls.selected_weapon);
  if (profile == nullptr) return std::unexpected(base::TextError(kNoAnimalProfile));
  return actors_->launch_animal_weapon(slot, controls.selected_weapon, profile->launch_percent,
                                       profile->launch_class);
}

// Gives 1 when this step cleared the settle flag and 0 otherwise, also when an animal was built
// without clearing it.
std::expected<std::uint8_t, base::TextError> step_current_animal_actor(AnimalActors& actors,
                                                                       std::uint64_t slot) {
  const bool cleared = ZK_TRY(actors.step_physical_animal_actor(slot));
  return static_cast<std::uint8_t>(cleared ? 1 : 0);
}

}  // namespace zk::animal_host
