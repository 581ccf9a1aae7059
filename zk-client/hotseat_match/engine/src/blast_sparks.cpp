/*
 * Turns blasts and contacts in a match into their consequences: a fan of spark records, queued
 * impact sounds, and contacts handed to whatever entity was hit. Entities share one number space,
 * in which identities below the actor slot count are actors and the rest are translated into
 * indices of the world object table. Both delivery functions split on that boundary; actor
 * contacts run as a journal transaction, while world objects are changed directly through the
 * context. Sparks are separate from this and depend only on their arguments, the output list and
 * the play random stream, whose draw count must stay predictable.
 */
#include "zk/engine/blast_sparks.h"

#include <fmt/format.h>

#include <limits>

#include "zk/base/try.h"
#include "zk/engine/request_journal.h"
#include "zk/engine/terrain_changes.h"
#include "zk/sim/fixed_point.h"
#include "zk/sim/random.h"
#include "zk/sim/trig.h"
#include "zk/terrain_source/terrain_source.h"
#include "zk/terrain_source/terrain_views.h"

namespace zk::engine {
namespace {

using sim::operator""_fx;

constexpr std::int32_t kSparkFactor = (6.0_fx).raw();
constexpr std::int32_t kSparkScale = sim::kFixedOne.raw();
constexpr std::int32_t kSparkBaseSpeed = (2.0_fx).raw();
constexpr std::int32_t kSparkHalfPixel = (0.5_fx).raw();
constexpr std::int32_t kPowerPerChild = 20;
constexpr std::int32_t kLeastSparkPower = 3;
constexpr std::uint32_t kDrawnBase = 3276;
constexpr std::uint32_t kDrawnDivisor = 100;

// Indices 0 to 511 map to identities 48 to 559, and index 512 onwards maps to 609 onwards (512 +
// 97). Identities 560 to 608 belong to no world object, so the four constants must change
// together.
constexpr std::uint64_t kFirstWorldIdentity = 48;
constexpr std::uint64_t kNearWorldObjects = 512;
constexpr std::uint64_t kFarWorldIdentity = 609;
constexpr std::uint64_t kFarWorldOffset = 97;

// A 16.16 value from a 64-bit intermediate, wrapping as the 32-bit words do.
std::int32_t spark_word(std::int64_t v) noexcept {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(v)));
}

// Subtracts as unsigned words because signed overflow would be undefined; distant coordinates wrap
// instead.
std::int32_t spark_delta(std::int32_t a, std::int32_t b) noexcept {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}

// Writes the low byte first whatever the host's byte order: 65570 (0x10022) becomes 22 00 01 00 in
// hex. The caller must keep at + 3 within the 20 bytes.
void put_cue_word(std::array<std::uint8_t, 20>& out, std::size_t at, std::uint32_t v) noexcept {
  for (std::size_t i = 0; i < 4; ++i) out[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// The impact sound of the projectile kinds that have one, with the cue kind and effect kind it is
// queued with.
struct ImpactCue {
  std::uint32_t projectile_kind;
  std::uint32_t sound;
  std::uint32_t cue_kind;
  std::uint32_t effect_kind;
  // Whether the caller is told about the sound; the cue is queued either way.
  bool reported;
};
constexpr std::array<ImpactCue, 5> kImpactCues{{
    {4, 19, 5, kEffectKindImpactCue, false},
    {17, 65570, 4, kEffectKindStrikeCue, true},
    {35, 65565, 4, kEffectKindStrikeCue, true},
    {42, 65569, 4, kEffectKindStrikeCue, true},
    {48, 65566, 4, kEffectKindStrikeCue, true},
}};

// Runs an actor's contact between two flushes of the actor requests; a failure takes the journal
// and the slots back to where they were.
std::expected<void, base::TextError> deliver_actor_contact(ContactDelivery& c, std::uint64_t slot,
                                                           const ContactRecord& contact,
                                                           std::span<const std::uint8_t> terrain) {
  return run_actor_transaction(*c.journal, *c.actors, [&]() -> std::expected<void, base::TextError> {
    ZK_TRY(flush_actor_requests_text(*c.journal, *c.actors));
    ZK_TRY(c.actor_handler->apply_actor_contact(*c.actors, *c.journal, slot, contact, terrain));
    // Still inside the transaction, so a failure while flushing what the contact queued undoes the
    // contact as well.
    ZK_TRY(flush_actor_requests_text(*c.journal, *c.actors));
    return {};
  });
}

}  // namespace

std::string BurstPowerError::debug_string() const {
  return fmt::format("InvalidPower({})", power);
}

// A set power takes precedence; the stored text is used only without one.
std::string TerrainBurstError::message() const {
  if (power) return fmt::format("common terrain burst power outside0..255: {}", *power);
  return text;
}

// Emits 2n + 1 sparks in a row across the line from source to blast, all with the same velocity.
// Power 100 gives n = 5, so 11 sparks at speed 2.0 + 5.0 = 7.0, while powers 3 to 19 give a single
// spark. The early returns, whether error or success, happen before any random draw.
std::expected<void, base::TextError> emit_blast_sparks(SparkList& out, sim::EngineRandomSet& random,
                                                       std::int32_t gravity, std::uint32_t flags,
                                                       std::int32_t x, std::int32_t y, std::int32_t source_x,
                                                       std::int32_t source_y, std::int32_t power) {
  if (power > kMaxBlastPower) return std::unexpected(base::TextError(BurstPowerError{power}.debug_string()));
  if (power < kLeastSparkPower) return {};
  const auto d = sim::fixed_direction(spark_delta(x, source_x), spark_delta(y, source_y));
  if (!d) return {};
  const std::uint32_t kind = (flags & kBlastFlagSparkVariant) != 0 ? kSparkKindVariant : kSparkKind;
  const std::int32_t n = power / kPowerPerChild;
  const std::int64_t speed = kSparkBaseSpeed + (std::int64_t{power} * sim::kFixedOne.raw()) / kPowerPerChild;
  // The product of two 16.16 values carries 32 fraction bits, and the shift brings it back to 16.
  const std::int32_t vx = spark_word((std::int64_t{d->unit_x} * speed) >> 16);
  const std::int32_t vy = spark_word((std::int64_t{d->unit_y} * speed) >> 16);
  for (std::int32_t j = -n; j <= n; ++j) {
    // Separate statements fix the order of the draws; as arguments of one expression they could be
    // evaluated in any order.
    const std::uint32_t s1 = random.play.draw();
    const std::uint32_t s2 = random.play.draw();
    const std::uint32_t s3 = random.play.draw();
    // A full list skips the record but not the draws, so the random stream advances by 3 * (2n +
    // 1) however full the list is. Leaving the loop here would shift every later play draw.
    if (out.records.size() >= kSparkListLimit) continue;
    SparkRecord spark;
    spark.owner = out.owner;
    spark.factor = kSparkFactor;
    // (-unit_y, unit_x) is the direction turned by a quarter, so neighbouring sparks lie two
    // pixels apart along it. The low 16 bits of a draw, less half a pixel, add a jitter from -0.5
    // to just under 0.5.
    spark.x = spark_word(std::int64_t{x} - kSparkHalfPixel +
                         std::int64_t{j} * (-2 * std::int64_t{d->unit_y}) + (s3 & 0xFFFFu));
    spark.y = spark_word(std::int64_t{y} - kSparkHalfPixel + std::int64_t{j} * (2 * std::int64_t{d->unit_x}) +
                         (s2 & 0xFFFFu));
    spark.vx = vx;
    spark.vy = vy;
    spark.gravity = gravity;
    spark.kind = kind;
    spark.scale = kSparkScale;
    // Ranges from 3276 to 3931, since 65535 / 100 is 655.
    spark.drawn = (s1 & 0xFFFFu) / kDrawnDivisor + kDrawnBase;
    out.records.push_back(spark);
  }
  return {};
}

std::array<std::uint8_t, 20> cue_payload(const CueRequest& cue) noexcept {
  std::array<std::uint8_t, 20> out{};
  put_cue_word(out, 0, cue.sound);
  put_cue_word(out, 4, cue.kind);
  put_cue_word(out, 8, static_cast<std::uint32_t>(cue.volume));
  put_cue_word(out, 12, static_cast<std::uint32_t>(cue.pitch));
  put_cue_word(out, 16, cue.word);
  return out;
}

std::uint64_t world_object_identity(std::uint64_t index) noexcept {
  return index < kNearWorldObjects ? index + kFirstWorldIdentity : index + kFarWorldOffset;
}

// Inverse of world_object_identity. There is no upper bound, so a result only names a position and
// callers still have to check that it is occupied.
std::optional<std::uint64_t> world_object_index(std::uint64_t identity) noexcept {
  if (identity < kFirstWorldIdentity) return std::nullopt;
  if (identity < kFirstWorldIdentity + kNearWorldObjects) return identity - kFirstWorldIdentity;
  if (identity < kFarWorldIdentity) return std::nullopt;
  return identity - kFarWorldOffset;
}

// An empty result has several meanings: suppressed, a kind without an impact sound, or a cue that
// was queued but is not reported, as for kind 4. A sound is returned only after the push has
// succeeded.
std::expected<ProjectileCue, base::TextError> queue_projectile_effect_cue(
    RequestJournal& journal, std::uint64_t index, std::uint64_t entity, std::uint64_t argument,
    std::uint32_t projectile_kind, bool suppress) {
  if (suppress) return ProjectileCue{};
  for (const ImpactCue& cue : kImpactCues) {
    if (cue.projectile_kind != projectile_kind) continue;
    const CueRequest request{cue.sound, cue.cue_kind, sim::kFixedOne.raw(), sim::kFixedOne.raw(), 0};
    ZK_TRY_WITH(push_unowned_entity_effect(journal, world_object_identity(index), entity, argument,
                                           cue_payload(request), cue.effect_kind),
                session_text);
    return cue.reported ? ProjectileCue{true, cue.sound} : ProjectileCue{};
  }
  return ProjectileCue{};
}

std::expected<void, base::TextError> deliver_projectile_contact(ContactDelivery& context,
                                                                std::uint64_t entity,
                                                                const ContactRecord& contact) {
  if (entity < sim::kActorSlots) {
    // Held in a named local so that the view passed on stays valid for the whole delivery.
    const ChangedTerrainBytes bytes =
        ZK_TRY(terrain_layout_after_changes(*context.changes, *context.terrain, context.girders));
    return deliver_actor_contact(context, entity, contact, bytes.bytes());
  }
  const std::optional<std::uint64_t> index = world_object_index(entity);
  if (!index || !context.world_objects->occupied_kind(*index))
    return std::unexpected(base::TextError(kContactedEntityUnavailable));
  return context.world_objects->receive_contact(*index, contact);
}

std::expected<void, base::TextError> deliver_fire_contact(ContactDelivery& context, std::uint64_t entity,
                                                          const ContactRecord& contact) {
  if (entity < sim::kActorSlots) {
    const terrain_source::TerrainSource& source = *context.terrain;
    // Stays empty when the source has nothing staged. Unlike the projectile path, this one does
    // not consult the context's terrain changes.
    std::optional<std::span<const std::uint8_t>> staged;
    if (source.staged) staged = source.staged->plane();
    return deliver_actor_contact(context, entity, contact,
                                 terrain_source::staged_or_private_layout(staged, source));
  }
  const std::optional<std::uint64_t> index = world_object_index(entity);
  const std::optional<std::int32_t> kind =
      index ? context.world_objects->occupied_kind(*index) : std::optional<std::int32_t>{};
  if (!kind) return std::unexpected(base::TextError(kContactedWorldEntryUnavailable));
  if (*kind != kOilDrumKind) return std::unexpected(base::TextError(kNoOilReceiver));
  OilDrumHeat& drum = context.world_objects->oil_drum_heat(*index);
  // A blocked drum accepts the contact as a success but gains no heat.
  if (drum.blocked != 0) return {};
  // The heat only grows: a sum beyond the word stays at its largest value instead of wrapping
  // below the threshold.
  const std::uint32_t room = std::numeric_limits<std::uint32_t>::max() - drum.heat;
  drum.heat = contact.value > room ? std::numeric_limits<std::uint32_t>::max() : drum.heat + contact.value;
  // Reaching the threshold exactly is enough: heat 90 plus 10 triggers at 100. The mark is only
  // ever set here, and later contacts go on adding heat.
  if (drum.heat >= drum.threshold) drum.triggered = 1;
  return {};
}

}  // namespace zk::engine
