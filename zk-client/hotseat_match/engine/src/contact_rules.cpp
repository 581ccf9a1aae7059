// The contact rules of the kinds of flying body and their kind ticks.
#include "zk/engine/contact_rules.h"

#include <cstdint>
#include <cstdlib>
#include <tuple>

#include "zk/base/crash.h"
#include "zk/base/try.h"
#include "zk/engine/explosion_at_point.h"
#include "zk/engine/projectile_record.h"
#include "zk/engine/request_journal.h"
#include "zk/engine/staged_collision.h"
#include "zk/engine/strike_host.h"
#include "zk/sim/launched_body.h"
#include "zk/sim/random.h"
#include "zk/weapons/configured_weapon.h"

namespace zk::engine {

namespace {

using Cause = ProjectilePhysicsError::Cause;

// Positions are 16.16 fixed point. cr_kOnePixel is a distance added to coordinates, while cr_kOne
// is the factor 1.0 put into a cue; they share the same bits but not the same meaning.
constexpr std::int32_t cr_kOnePixel = 0x10000;
constexpr std::int32_t cr_kOne = 0x10000;

// Keeps the low 32 bits. Going through the unsigned types makes an oversized sum wrap modulo 2^32
// instead of overflowing a signed type: 0x80000000 comes out as -2147483648.
std::int32_t cr_wrap(std::int64_t value) noexcept {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(value)));
}

// A 16.16 product, taken in 64 bits and shifted right (arithmetically) by 16.
std::int32_t cr_mul(std::int32_t a, std::int64_t b) noexcept {
  // The shift rounds towards minus infinity, so the sign matters for tiny values: 1 times 0x8000
  // (one half) gives 0, but -1 times 0x8000 gives -1.
  return cr_wrap((std::int64_t{a} * b) >> 16);
}

// Sum of the two absolute components, not the true length. Both are widened first, so the absolute
// value of the smallest 32-bit number and the sum of two of them still fit.
std::int64_t cr_speed(std::int32_t vx, std::int32_t vy) noexcept {
  return std::llabs(std::int64_t{vx}) + std::llabs(std::int64_t{vy});
}

// The rules report a failed service with this one cause, so the caller learns that the contact
// could not be prepared but not which call refused.
std::unexpected<ProjectilePhysicsError> cr_contact_failure() noexcept {
  ProjectilePhysicsError e;
  e.cause = Cause::ContactPreparation;
  return std::unexpected(e);
}

// The range test stands before the shift, so a category above the limit is simply not in the mask
// and does not become a shift count. With mask 0b1010, category 3 is in and category 2 is not.
bool cr_in_mask(std::uint32_t mask, std::uint8_t category) noexcept {
  return category <= kContactCategoryLimit && ((mask >> category) & 1u) != 0;
}

// An impact cue raised while the tick runs: a refusal fails the contact.
std::expected<void, ProjectilePhysicsError> cr_raise_now(const KindTickContext& context,
                                                         const ProjectileRecord& record,
                                                         const CueRequest& cue, std::uint64_t owner) {
  ZK_CHECK(context.journal != nullptr, "kind tick has its journal");
  const auto pushed = push_unowned_entity_effect(*context.journal, projectile_entity_id(context.index),
                                                 record.order, owner, cue_payload(cue), kImpactCueEffectKind);
  // The journal's own error is dropped here and replaced by the general contact failure.
  if (!pushed) return cr_contact_failure();
  return {};
}

// Brings the match's random state up to the tick's before a service that may draw from it, and the
// tick's up to the match's after it.
class CrRandomSync {
 public:
  // Declare one in the smallest scope around the service call, after any draws from `working` that
  // the service should see. A null `match` turns both copies into nothing, and the service then
  // has no effect on the tick's state through this class.
  CrRandomSync(sim::EngineRandom& working, sim::EngineRandom* match) noexcept
      : working_(working), match_(match) {
    if (match_ != nullptr) *match_ = working_;
  }
  CrRandomSync(const CrRandomSync&) = delete;
  CrRandomSync& operator=(const CrRandomSync&) = delete;
  // Being a destructor, the copy back also runs when the rule returns early with a failure, so
  // draws the service made are not lost on that path.
  ~CrRandomSync() {
    if (match_ != nullptr) working_ = *match_;
  }

 private:
  // Both states are borrowed and must outlive the guard.
  sim::EngineRandom& working_;
  sim::EngineRandom* match_;
};

const weapons::ConfiguredWeapon& cr_descriptor(const KindTickContext& context,
                                               const ProjectileRecord& record) {
  // The index comes from the record, so it is checked before the table is read.
  ZK_CHECK(record.weapon < context.descriptors.size(), "projectile weapon index inside the descriptor table");
  return context.descriptors[record.weapon];
}

// The words are a second table indexed by the same weapon number as the descriptors, and its size
// is checked on its own because it is a separate span.
const ProjectileWeaponWords& cr_words(const KindTickContext& context, const ProjectileRecord& record) {
  ZK_CHECK(record.weapon < context.weapon_words.size(), "projectile weapon words beside every descriptor");
  return context.weapon_words[record.weapon];
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Cues and small rules.

CueRequest impact_cue(std::uint32_t sound, std::int32_t vx, std::int32_t vy) noexcept {
  // The fourth value is a fifth of the contact speed. For vx = 3.0 and vy = -2.0 (196608 and
  // -131072) the sum is 327680 and the cue gets 65536, which is 1.0.
  return CueRequest{sound, 0, cr_kOne, cr_wrap(cr_speed(vx, vy) / 5), 0};
}

void RecordedCues::add(const CueRequest& cue) noexcept {
  // The sweep hands at most two contacts to a rule in one tick.
  ZK_CHECK(count < cues.size(), "at most two recorded cues per tick");
  // `count` is both the number of cues held and the next free slot, so the order of contacts
  // within the tick is kept.
  cues[count] = cue;
  ++count;
}

std::expected<void, MovementSessionError> raise_recorded_cues(RequestJournal& journal, ActorTable& actors,
                                                              std::uint64_t entity, std::uint64_t handle,
                                                              std::uint64_t owner_value,
                                                              std::span<const CueRequest> cues) {
  // The short form for callers whose actor slots have not been flushed yet.
  return raise_recorded_cues(journal, actors, entity, handle, owner_value, cues, CueFlush::kFlushFirst);
}

std::expected<void, MovementSessionError> raise_recorded_cues(RequestJournal& journal, ActorTable& actors,
                                                              std::uint64_t entity, std::uint64_t handle,
                                                              std::uint64_t owner_value,
                                                              std::span<const CueRequest> cues,
                                                              CueFlush flush) {
  // Every cue is raised after a flush. A successful flush leaves every occupied slot without
  // requests, receipts or cursor and the journal unpoisoned, and pushing a cue touches neither the
  // slots, their cursors nor the poison latch: the flush before a later cue would find nothing to
  // commit or to clear and would mark the same slots as flushed again. So the first flush serves
  // every cue.
  if (flush == CueFlush::kSlotsFlushed) {
    // The payload array takes its length from RecordedCues::cues, so raising the per-tick limit
    // there enlarges it here too.
    std::array<std::array<std::uint8_t, 20>, std::tuple_size_v<decltype(RecordedCues::cues)>> payloads{};
    ZK_CHECK(cues.size() <= payloads.size(), "cues raised together are those of one tick");
    for (std::size_t n = 0; n < cues.size(); ++n) payloads[n] = cue_payload(cues[n]);
    // All payloads go to the journal in one call, without a flush. A caller passing kSlotsFlushed
    // must really have flushed the slots beforehand, because nothing here tests it.
    return push_unowned_entity_effects(journal, entity, handle, owner_value,
                                       std::span(payloads.data(), cues.size()), kImpactCueEffectKind);
  }
  // With no cues the flush is skipped as well, so an empty list leaves journal and actors
  // untouched.
  if (!cues.empty()) ZK_TRY(flush_actor_requests(journal, actors));
  for (const CueRequest& cue : cues) {
    // The first refused push ends the loop with its error; cues pushed before it are not taken
    // back here.
    ZK_TRY(push_unowned_entity_effect(journal, entity, handle, owner_value, cue_payload(cue),
                                      kImpactCueEffectKind));
  }
  return {};
}

// Word 0 is the low half and word 1 the high half: the tag {1, 2} becomes 0x0000000200000001.
std::uint64_t owner_tag_value(const ProjectileRecord& record) noexcept {
  return std::uint64_t{record.owner_tag[0]} | (std::uint64_t{record.owner_tag[1]} << 32);
}

std::optional<std::uint32_t> projectile_cue_sound(std::uint8_t id, std::int32_t launch_class,
                                                  std::uint32_t fragment) noexcept {
  // An empty result means a silent contact. The Ming Vase and the ids above it get none here; the
  // vase has a contact rule that raises its own cue.
  if (launch_class != kCueLaunchClass || id >= contact_weapon::kMingVase) return std::nullopt;
  switch (id) {
    case contact_weapon::kGrenade:
    case contact_weapon::kClusterBomb:
    case contact_weapon::kHomingCluster:
    case contact_weapon::kDynamite:
    case contact_weapon::kPetrolBomb:
      return kThudContactCue;
    case contact_weapon::kBananaBomb:
    case contact_weapon::kDudivAdered:
      return kSquelchContactCue;
    case contact_weapon::kHolyGrenade:
      // Fragment 0 chants, while any other fragment of the same weapon stays silent.
      if (fragment != 0) return std::nullopt;
      return kChantContactCue;
    default:
      return std::nullopt;
  }
}

std::int32_t strike_burst_power(std::int32_t power, std::int32_t spread, sim::EngineRandom& random) noexcept {
  // Takes exactly one draw, even when the spread is 0, so the random sequence moves on by the same
  // amount for every burst.
  const std::uint32_t draw = random.draw();
  const std::int64_t q = std::int64_t{power} * spread / 100;
  const std::int64_t b = draw & 0xFFu;
  // With power and spread not negative, the result runs from power - q up to power. For power 100
  // and spread 20, q is 20: a low byte of 0 gives 80, 128 gives 100 + 10 - 20 = 90, and 255 gives
  // 100.
  return cr_wrap(std::int64_t{power} + (q * b) / 255 - q);
}

// ---------------------------------------------------------------------------------------------
// Kinds, labels and texts.

ProjectileKind projectile_kind(const ProjectileRecord& record,
                               std::span<const weapons::ConfiguredWeapon> descriptors) {
  // The mine and animal parts outrank the world tag. An animal whose world kind is kAnonymous is
  // therefore still kAnimal, and step_kind_tick looks at that tag again to pick its trigger mask.
  if (record.mine.present != kAbsentPartTag) return ProjectileKind::kMine;
  if (record.animal.present != kAbsentPartTag) return ProjectileKind::kAnimal;
  switch (static_cast<WorldKind>(record.world.present)) {
    case WorldKind::kNone: {
      // The weapon index has to be valid just for records without a world kind; world bodies are
      // told apart by their tag alone.
      ZK_CHECK(record.weapon < descriptors.size(), "projectile weapon index inside the descriptor table");
      // The weapon id is tested before the payload part, so a vase stays a vase even if its strike
      // part is present.
      if (descriptors[record.weapon].id == contact_weapon::kMingVase) return ProjectileKind::kMingVase;
      if (record.strike.payload.present != 0) return ProjectileKind::kStrikePayload;
      return ProjectileKind::kProjectile;
    }
    case WorldKind::kUnnamed:
    case WorldKind::kAnonymous:
      return ProjectileKind::kWorldProjectile;
    case WorldKind::kCrate:
      return ProjectileKind::kCrate;
    case WorldKind::kOilDrum:
      return ProjectileKind::kOilDrum;
  }
  // The switch has no default, so a tag outside the enumerators falls through to here and stops
  // the program rather than being treated as some other kind.
  base::crash("projectile world kind is -1..3");
}

std::string_view kind_tick_label(ProjectileKind kind) noexcept {
  switch (kind) {
    case ProjectileKind::kMine:
      return kMineTickLabel;
    case ProjectileKind::kAnimal:
      return kAnimalTickLabel;
    case ProjectileKind::kMingVase:
      return kMingTickLabel;
    case ProjectileKind::kStrikePayload:
      return kStrikeTickLabel;
    case ProjectileKind::kCrate:
      return kCrateTickLabel;
    case ProjectileKind::kProjectile:
    case ProjectileKind::kWorldProjectile:
    case ProjectileKind::kOilDrum:
      // These kinds have no label of their own and share the world label below.
      break;
  }
  return kWorldTickLabel;
}

// A plain projectile reports the text of the physics error itself. Every other kind reports its
// fixed label, so the cause is lost in the message.
MovementSessionError kind_failure(ProjectileKind kind, const ProjectilePhysicsError& error) noexcept {
  if (kind == ProjectileKind::kProjectile) return MovementSessionError::invalid(error.text());
  return MovementSessionError::invalid(kind_tick_label(kind));
}

// ---------------------------------------------------------------------------------------------
// The rules.

std::expected<void, ProjectilePhysicsError> MineContactRule::at_contact(sim::PhysicalBody& body,
                                                                        const StagedContact& contact,
                                                                        ContactDirection direction,
                                                                        StagedCollisionContext& staged,
                                                                        sim::EngineRandom&) {
  // The category is checked before the cue is raised, so a contact with a bad category leaves no
  // cue behind.
  ZK_TRY(check_contact_category(contact.category));
  // Raised before any branch changes the velocity, so the cue carries the speed at impact.
  ZK_TRY(cr_raise_now(context_, record_, impact_cue(kMineContactCue, body.vx, body.vy),
                      owner_tag_value(record_)));
  // When the push has dealt with the contact the mine does not bounce, though its cue has already
  // been raised.
  if (push_tumbet_at_contact(body, contact.partner, direction, staged)) return {};
  const std::int32_t friction = body.motion.bc;
  const bool wall = direction == ContactDirection::kRight || direction == ContactDirection::kLeft;
  // Stepping over is tried for side contacts alone, and just for mines whose record allows it.
  if (wall && record_.step_over != 0) {
    // A one-pixel ledge: try one pixel up, then one pixel down, beside the mine.
    const std::int32_t x1 = cr_wrap(std::int64_t{body.x} + (body.vx >= 0 ? cr_kOnePixel : -cr_kOnePixel));
    bool stepped = false;
    // The sideways step goes the way the mine moves, with a speed of 0 counted as right. Negative
    // y is up, and the up step wins when both places are free.
    for (const std::int64_t dy : {-std::int64_t{cr_kOnePixel}, std::int64_t{cr_kOnePixel}}) {
      const std::int32_t y1 = cr_wrap(std::int64_t{body.y} + dy);
      const auto probe = staged_collision_overlap(staged, body, x1, y1);
      if (!probe) return cr_contact_failure();
      // The probe answers on two levels: the outer value says whether it could be carried out, the
      // inner one names an overlap. An empty inner value means the place is free.
      if (!probe->has_value()) {
        body.x = x1;
        body.y = y1;
        stepped = true;
        break;
      }
    }
    if (stepped) {
      // A step costs extra speed: the friction is first scaled by 30/32. With friction 1.0 (65536)
      // the factor is 61440, so a speed of 1.0 drops to 0.9375. The vertical speed is left as it
      // is.
      body.vx = cr_mul(body.vx, (std::int64_t{friction} * 30) / 32);
      // Clears the sleep flag, since the mine has just been moved to a new place.
      body.sleeping = 0;
    } else {
      // Neither place was free, so the mine turns back as at a plain wall. The negation is done in
      // 64 bits because the smallest 32-bit number has no positive counterpart.
      body.vx = cr_wrap(-std::int64_t{cr_mul(body.vx, body.motion.b4)});
      body.vy = cr_mul(body.vy, friction);
    }
  } else if (wall) {
    body.vx = cr_wrap(-std::int64_t{cr_mul(body.vx, body.motion.b4)});
    body.vy = cr_mul(body.vy, friction);
  } else {
    // Floor and ceiling contacts swap the axes: the sideways speed is damped and the vertical one
    // turned round.
    body.vx = cr_mul(body.vx, friction);
    body.vy = cr_wrap(-std::int64_t{cr_mul(body.vy, body.motion.b8)});
  }
  // Reached from the step, the wall and the floor branches alike, after the new velocity is set.
  finish_contact_bounce(body, contact, staged);
  return {};
}

std::expected<void, ProjectilePhysicsError> AnimalContactRule::at_contact(sim::PhysicalBody& body,
                                                                          const StagedContact& contact,
                                                                          ContactDirection direction,
                                                                          StagedCollisionContext& staged,
                                                                          sim::EngineRandom& random) {
  ZK_TRY(check_contact_category(contact.category));
  AnimalPart& animal = record_.animal;
  // Half the contact speed is added before the trigger test, so the contact that sets the animal
  // off is counted too. Speeds of 2.0 and -1.0 add 1.5. The sum wraps on overflow.
  animal.contact_tally = cr_wrap(std::int64_t{animal.contact_tally} + cr_speed(body.vx, body.vy) / 2);
  // Without a walk part any contact detonates the animal; with one, the category must be in the
  // trigger mask.
  if (animal.walk == kAbsentPartTag || cr_in_mask(trigger_mask_, contact.category)) {
    // The impact speed is kept apart, while the body's own velocity stays unchanged on this path.
    body.impact_vx = body.vx;
    body.impact_vy = body.vy;
    body.enabled = 0;
    body.detonating = 1;
    return {};
  }
  ZK_CHECK(context_.animals != nullptr, "animal tick has its animal host");
  const std::int32_t x = body.x;
  const std::int32_t y = body.y;
  // Asks for a place one pixel lower to find out whether there is ground under the animal.
  const auto moved =
      context_.animals->animal_try_move(body, staged, x, cr_wrap(std::int64_t{y} + cr_kOnePixel));
  // A failed call is an error of the tick, whereas a refused move, tested next, is the normal sign
  // of ground.
  if (!moved) return cr_contact_failure();
  if (!*moved) {
    // Standing on ground: the animal stops dead.
    body.vx = 0;
    body.vy = 0;
    return {};
  }
  // The trial downwards succeeded, so the animal is sent back to (x, y) before the bounce is
  // worked out from there.
  if (!context_.animals->animal_try_move(body, staged, x, y)) return cr_contact_failure();
  // Saved now because the bounce may change the sign, and the facing below follows the incoming
  // direction.
  const std::int32_t vx_before = body.vx;
  bounce_at_contact(body, contact, direction, staged);
  // The draw is made on each bounce, whether or not the animal turns; the detonating and standing
  // paths above draw nothing. An incoming speed of 0 faces right.
  if (random.draw() < kAnimalTurnDraw) animal.facing = vx_before < 0 ? -1 : 1;
  return {};
}

std::expected<void, ProjectilePhysicsError> MingVaseContactRule::at_contact(sim::PhysicalBody& body,
                                                                            const StagedContact& contact,
                                                                            ContactDirection direction,
                                                                            StagedCollisionContext& staged,
                                                                            sim::EngineRandom& random) {
  ZK_TRY(check_contact_category(contact.category));
  // The trigger and ricochet helpers return true when they have settled the contact, which then
  // gets neither cue nor bounce.
  if (plain_trigger(body, contact.category)) return {};
  if (plain_ricochet(body, direction, random)) return {};
  ZK_CHECK(context_.journal != nullptr && context_.actors != nullptr, "Ming Vase tick has its journal");
  // Pending actor requests must go in before the cue, the same order that raise_recorded_cues
  // keeps for recorded cues.
  if (!flush_actor_requests(*context_.journal, *context_.actors)) return cr_contact_failure();
  ZK_TRY(cr_raise_now(context_, record_, impact_cue(kMingVaseContactCue, body.vx, body.vy),
                      owner_tag_value(record_)));
  bounce_at_contact(body, contact, direction, staged);
  return {};
}

std::expected<void, ProjectilePhysicsError> StrikePayloadContactRule::at_contact(
    sim::PhysicalBody& body, const StagedContact& contact, ContactDirection direction,
    StagedCollisionContext& staged, sim::EngineRandom& random) {
  ZK_TRY(check_contact_category(contact.category));
  // A negative state is refused before the trigger, the ricochet or the bounce can change the
  // body.
  if (state_ < 0) return cr_contact_failure();
  if (plain_trigger(body, contact.category)) return {};
  if (plain_ricochet(body, direction, random)) return {};
  ZK_CHECK(context_.explosion != nullptr, "strike payload tick has its explosion context");
  // State 2 bounces first and then explodes at the body's position after the bounce. It asks for
  // no contact cue and does not look at burst_flag.
  if (state_ == 2) {
    bounce_at_contact(body, contact, direction, staged);
    // Leaving here skips the power draw, so a contact without a burst does not advance the random
    // state for it.
    if (!cr_in_mask(words_.burst_categories, contact.category) || words_.burst_power == 0) return {};
    const std::int32_t power = strike_burst_power(words_.burst_power, words_.power_spread, random);
    const ExplosionNotice notice{body.x, body.y, power, words_.knock_percent, 0};
    // Created after the power draw so that the match state includes it; the copy back happens when
    // this block is left.
    CrRandomSync sync(random, context_.match_random);
    if (!explode_at_point(*context_.explosion, notice, true, record_.order)) return cr_contact_failure();
    return {};
  }
  StrikeContactContext carrier{context_.journal, context_.actors, context_.index, context_.explosion};
  if (words_.contact_cue != 0) {
    // The scope ends with this block, so draws made by the cue service are back in `random` before
    // the bounce and the power draw that follow.
    CrRandomSync sync(random, context_.match_random);
    if (!strike_contact_effect(carrier, record_, impact_cue(words_.contact_cue, body.vx, body.vy),
                               std::nullopt)) {
      return cr_contact_failure();
    }
  }
  bounce_at_contact(body, contact, direction, staged);
  // Outside state 2 the burst needs three things: a power other than 0, bit 0 of the flag, and a
  // category in the mask.
  if (words_.burst_power == 0 || (words_.burst_flag & 1u) == 0 ||
      !cr_in_mask(words_.burst_categories, contact.category)) {
    return {};
  }
  const std::int32_t power = strike_burst_power(words_.burst_power, words_.power_spread, random);
  CrRandomSync sync(random, context_.match_random);
  // States 0 and 1 send a burst event, and states from 3 up an explosion notice. State 2 has
  // already returned.
  if (state_ <= 1) {
    const StrikeContactEvent burst{kStrikeContactBurst, {words_.burst_parameter, power, body.x, body.y}};
    if (!strike_contact_burst(carrier, record_, burst)) return cr_contact_failure();
  } else {
    // This notice carries burst_parameter in the place where the one for state 2 carries
    // knock_percent.
    const ExplosionNotice notice{body.x, body.y, power, words_.burst_parameter, 0};
    if (!strike_contact_effect(carrier, record_, std::nullopt, notice)) return cr_contact_failure();
  }
  return {};
}

std::expected<void, ProjectilePhysicsError> ProjectileContactRule::at_contact(sim::PhysicalBody& body,
                                                                              const StagedContact& contact,
                                                                              ContactDirection direction,
                                                                              StagedCollisionContext& staged,
                                                                              sim::EngineRandom& random) {
  ZK_TRY(check_contact_category(contact.category));
  if ((static_cast<std::uint32_t>(record_.behaviour()) & kTrailAtContactBehaviour) != 0) {
    std::int32_t& rate = record_.trail.motion.rate;
    // The trail's rate grows by half the contact speed, and it does so before the trigger test, so
    // a triggering contact counts as well.
    rate = cr_wrap(std::int64_t{rate} + cr_speed(body.vx, body.vy) / 2);
  }
  if (plain_trigger(body, contact.category)) return {};
  if (plain_ricochet(body, direction, random)) return {};
  // The cue is stored and not raised here; step_kind_tick hands it out in its outcome. It is taken
  // before the bounce and so has the impact speed.
  if (cue_) cues_.add(impact_cue(*cue_, body.vx, body.vy));
  bounce_at_contact(body, contact, direction, staged);
  return {};
}

std::expected<void, ProjectilePhysicsError> CrateContactRule::at_contact(sim::PhysicalBody& body,
                                                                         const StagedContact& contact,
                                                                         ContactDirection direction,
                                                                         StagedCollisionContext& staged,
                                                                         sim::EngineRandom&) {
  ZK_TRY(check_contact_category(contact.category));
  // A crate's cue carries owner 0, where the mine and the vase pass the tag from their record.
  ZK_TRY(cr_raise_now(context_, record_, impact_cue(kCrateContactCue, body.vx, body.vy), 0));
  bounce_at_contact(body, contact, direction, staged);
  return {};
}

std::expected<void, ProjectilePhysicsError> RecordingPlainContactRule::at_contact(
    sim::PhysicalBody& body, const StagedContact& contact, ContactDirection direction,
    StagedCollisionContext& staged, sim::EngineRandom& random) {
  ZK_TRY(check_contact_category(contact.category));
  // Recorded before the plain rule decides what becomes of the contact, so a contact with a valid
  // category gets its cue in either case.
  cues_.add(impact_cue(sound_, body.vx, body.vy));
  return plain_contact_rule(body, contact, direction, staged, random);
}

// ---------------------------------------------------------------------------------------------
// The kind ticks.

std::expected<KindTickOutcome, MovementSessionError> step_kind_tick(ProjectileKind kind,
                                                                    ProjectileRecord& record,
                                                                    KindTickContext& context) {
  // Every case below needs the staged context and the random state, so both are checked once here.
  // The other context pointers are checked by the rules that use them.
  ZK_CHECK(context.staged != nullptr && context.random != nullptr, "kind tick has its staged context");
  StagedCollisionContext& staged = *context.staged;
  sim::EngineRandom& random = *context.random;
  const BodyTickEnvironment& environment = context.environment;
  KindTickOutcome outcome;
  std::expected<BodyPhysicsOutcome, ProjectilePhysicsError> physics;
  switch (kind) {
    case ProjectileKind::kMine: {
      MineContactRule rule(record, context);
      physics = step_body_physics(record.body, environment, staged, random, rule);
      break;
    }
    case ProjectileKind::kAnimal: {
      // Anonymous world animals have no weapon profile to ask and use the fixed walking mask; the
      // others must have an animal profile in their descriptor.
      std::uint32_t mask = kWalkingWorldTriggerMask;
      if (record.world.present != static_cast<std::int32_t>(WorldKind::kAnonymous)) {
        if (!cr_descriptor(context, record).has_animal()) {
          return std::unexpected(MovementSessionError::invalid(kAnimalProfileLabel));
        }
        mask = cr_words(context, record).animal_trigger_mask;
      }
      AnimalContactRule rule(record, mask, context);
      // The animal, vase, payload and projectile rules run with swapped force roles; the mine,
      // crate and oil drum calls keep the default.
      physics = step_body_physics(record.body, environment, staged, random, rule, ForceRoles::kSwapped);
      break;
    }
    case ProjectileKind::kMingVase: {
      MingVaseContactRule rule(record, context);
      physics = step_body_physics(record.body, environment, staged, random, rule, ForceRoles::kSwapped);
      break;
    }
    case ProjectileKind::kStrikePayload: {
      const std::int32_t state = cr_descriptor(context, record).strike.payload.tag;
      StrikePayloadContactRule rule(record, state, cr_words(context, record).strike_contact, context);
      physics = step_body_physics(record.body, environment, staged, random, rule, ForceRoles::kSwapped);
      // Set for every payload tick, even one without a contact, so it means that services may have
      // run.
      outcome.services_called = true;
      break;
    }
    case ProjectileKind::kProjectile: {
      const std::optional<std::uint32_t> cue = projectile_cue_sound(
          cr_descriptor(context, record).id, cr_words(context, record).launch_class, record.fragment);
      const bool trail = (static_cast<std::uint32_t>(record.behaviour()) & kTrailAtContactBehaviour) != 0;
      // Without a cue or a trail the special rule would add nothing, so the plain step is used.
      if (!cue && !trail) {
        physics = step_plain_body(record, environment, staged, random);
        break;
      }
      ProjectileContactRule rule(record, cue);
      physics = step_body_physics(record.body, environment, staged, random, rule, ForceRoles::kSwapped);
      // Copied out now because the rule dies at the end of the case. If the physics failed, the
      // error return below drops them together with the outcome.
      outcome.cues = rule.cues();
      break;
    }
    case ProjectileKind::kWorldProjectile:
      physics = step_plain_body(record, environment, staged, random);
      break;
    case ProjectileKind::kCrate: {
      CrateContactRule rule(record, context);
      physics = step_body_physics(record.body, environment, staged, random, rule);
      break;
    }
    case ProjectileKind::kOilDrum: {
      RecordingPlainContactRule rule(kOilDrumContactCue);
      physics = step_body_physics(record.body, environment, staged, random, rule);
      outcome.cues = rule.cues();
      break;
    }
  }
  if (!physics) return std::unexpected(kind_failure(kind, physics.error()));
  outcome.physics = *physics;
  return outcome;
}

}  // namespace zk::engine
