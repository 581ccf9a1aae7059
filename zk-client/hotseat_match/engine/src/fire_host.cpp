// The fire host's constructors. Every constructor works out where its record goes and whether it
// may be written before it changes anything, so that a refusal leaves the table, the counters and
// the random words as they were.
#include "zk/engine/fire_host.h"

#include <fmt/format.h>

#include <limits>
#include <string>
#include <utility>

#include "zk/base/try.h"
#include "zk/engine/blast_sparks.h"
#include "zk/engine/fall_sprites.h"
#include "zk/engine/journal_writers.h"
#include "zk/engine/match_engine.h"
#include "zk/engine/request_journal.h"
#include "zk/sim/effect_sprite.h"
#include "zk/sim/random.h"
#include "zk/sim/terrain_tools.h"
#include "zk/terrain_source/blast_staging.h"
#include "zk/terrain_source/terrain_source.h"
#include "zk/terrain_source/terrain_views.h"

namespace zk::engine {

using base::TextError;

namespace {

// The highest order number is never given to a body. Each constructor stores order + 1 after it
// succeeds, so using this value would wrap the counter to 0 and hand out numbers already in use.
constexpr std::uint64_t fh_kOrderExhausted = std::numeric_limits<std::uint64_t>::max();
// The task payload of a constructed spark or piece of debris, and of a flame: the parent-known flag
// and the parent code.
constexpr std::uint8_t fh_kSparkParentCode = 5;
constexpr std::uint8_t fh_kFlameParentCode = 6;
// Blast power has to fit a byte, because emit_explosion_fan narrows it to eight bits. A power of
// 256 would reach the fan as 0.
constexpr std::int32_t fh_kMaxPower = 255;
// A flame starts at its full size.
constexpr std::int32_t fh_kNewFlameSize = 0x10000;
// The debug form of a division by zero, as the flame constructor reports it.
constexpr std::string_view fh_kZeroDivisorDebug = "DivideByZero";

// The pattern is known only at run time, so fmt cannot check it while compiling. It may refer to
// one argument and no more; a second placeholder would throw when the message is built.
TextError fh_formatted(std::string_view pattern, std::string_view argument) {
  return TextError(fmt::format(fmt::runtime(pattern), argument));
}

// Writes the word low byte first, whatever the machine's own byte order: 0x11223344 at offset 4
// gives 44 33 22 11 in bytes 4 to 7. The offset may be at most 16.
void fh_put_word(std::array<std::uint8_t, 20>& bytes, std::size_t at, std::uint32_t word) noexcept {
  for (std::size_t i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(word >> (8 * i));
}

std::array<std::uint8_t, 12> fh_task_payload(std::uint8_t parent_code) noexcept {
  std::array<std::uint8_t, 12> payload{};
  payload[0] = 1;
  payload[4] = parent_code;
  return payload;
}

// The actor slot of an admitted actor source (team 1..6, member 1..8); none otherwise.
std::optional<std::uint64_t> fh_source_slot(const FireSource& source) noexcept {
  if (source.kind != FireSource::Kind::kActor) return std::nullopt;
  // Team and member count from 1, so zeros must be turned away before the subtraction below. The
  // member bound matters as much as the team bound: team 1 with member 9 would otherwise land on
  // slot 8, which belongs to team 2.
  if (source.team < 1 || source.team > 6 || source.member < 1 || source.member > 8) return std::nullopt;
  // Eight slots to a team: team 2, member 3 gives 1 * 8 + 2 = 10, and the whole range is 0 to 47.
  return std::uint64_t{(source.team - 1) * 8 + (source.member - 1)};
}

// Where a new body goes: the first vacant record, else one past the end; none when the table is
// full at its capacity. Nothing is taken yet.
std::optional<std::size_t> fh_free_record(const ProjectileTable& table) noexcept {
  for (std::size_t i = 0; i < table.size(); ++i) {
    if (table[i].vacant()) return i;
  }
  // Capacity is tested only after the search for a hole, so a table grown to its full length still
  // takes a body when one of its records is vacant.
  if (table.size() >= kProjectileTableCapacity) return std::nullopt;
  return table.size();
}

// The index must come from fh_free_record on this same table, with no body added in between. Then
// it is either a vacant record to overwrite or exactly the table's size, which means append;
// anything larger would write out of bounds.
void fh_store_record(ProjectileTable& table, std::size_t index, ProjectileRecord record) {
  if (index == table.size()) {
    table.push_back(std::move(record));
  } else {
    table[index] = std::move(record);
  }
}

// Registers the identity of a new fire body in the journal (mode 2: journaled, not ranked).
std::expected<void, TextError> fh_register(FireContext& context, std::size_t index, std::uint64_t order,
                                           std::uint8_t parent_code) {
  const std::optional<std::uint64_t> slot = fh_source_slot(context.source);
  // Indexes are reused once a record falls vacant, so the order number is what tells this body
  // from an earlier one in the same place. The index is cut to 16 bits, so table positions have to
  // stay below 65536.
  const PhysicalIdentity key = PhysicalIdentity::world_object(static_cast<std::uint16_t>(index), order);
  // A source without an actor slot passes false together with the body's own index in place of the
  // slot. The flag says which of the two the number is, so neither may be changed alone.
  return register_fire_task_source(*context.journal, key, kFireTaskRegistrationMode, slot.has_value(),
                                   slot.value_or(index), fh_task_payload(parent_code));
}

FireLaunchProfile fh_profile(const FireContext& context, std::uint64_t index) noexcept {
  // An index past the end of the list is not an error here; the body then gets the default
  // profile.
  if (index < context.profiles.size()) return context.profiles[index];
  return default_fire_launch_profile();
}

sim::PhysicalBody fh_body(const FireLaunchProfile& profile, std::int32_t x, std::int32_t y, std::int32_t vx,
                          std::int32_t vy) noexcept {
  // The launch owner serves only to carry the start position and velocity into the shared launch
  // calculation. Its other fields keep their defaults.
  sim::LaunchOwner owner;
  owner.x = x;
  owner.y = y;
  owner.vx = vx;
  owner.vy = vy;
  constexpr std::int32_t kFireBodyKind = 2;
  return sim::launched_body_params(owner, profile.settings, profile.power, kFireBodyKind);
}

// The checks every fire body shares: a free record and an order number left. Answers the index.
std::expected<std::size_t, TextError> fh_take_place(const FireContext& context, std::string_view exhausted) {
  // This only looks: the place is not reserved, so the answer holds until the table next changes.
  // When the table is full and the order numbers are used up as well, the full table is what gets
  // reported.
  const std::optional<std::size_t> index = fh_free_record(*context.projectiles);
  if (!index) return std::unexpected(TextError(kTaskArenaFullText));
  if (*context.order == fh_kOrderExhausted) return std::unexpected(TextError(exhausted));
  return *index;
}

// Restores the context's fire source when it goes out of scope.
class FhSourceAside {
 public:
  // The source is copied by the initialiser list before the body replaces it with the common
  // source. Swapping these steps would save the replacement and lose the real source.
  explicit FhSourceAside(FireContext& context) noexcept : context_(context), saved_(context.source) {
    context_.source = FireSource::common();
  }
  // Runs on every way out of the scope, early error returns included. Copying is disabled because
  // a second copy would write the source back at a moment of its own.
  ~FhSourceAside() { context_.source = saved_; }
  FhSourceAside(const FhSourceAside&) = delete;
  FhSourceAside& operator=(const FhSourceAside&) = delete;
  [[nodiscard]] const FireSource& saved() const noexcept { return saved_; }

 private:
  FireContext& context_;
  FireSource saved_;
};

std::span<const std::uint8_t> fh_receiver_plane(const FireContext& context) noexcept {
  // A staged copy takes precedence, so blast receivers see the ground with the craters already cut
  // into it. The span points into that copy or into the terrain and must not be kept after the
  // staged copy is reset.
  if (context.staged != nullptr && context.staged->has_value()) return (*context.staged)->plane;
  return context.terrain->plane();
}

// The explosion sprite a fan reports, as a falling sprite request.
sim::EffectSpriteRequest fh_fan_sprite(const FireFan& fan) noexcept {
  sim::EffectSpriteRequest request;
  request.display = sim::kEffectSpriteDisplay;
  request.x = base::Fixed::from_raw(fan.x);
  request.y = base::Fixed::from_raw(fan.y);
  request.sprite = static_cast<std::int32_t>(fan.closing_kind);
  request.lifetime = base::kFixedOne;
  request.age_step = base::Fixed::from_raw(fan.factor);
  return request;
}

}  // namespace

// Used for all debris, and for sparks whose profile index lies past the context's list.
FireLaunchProfile default_fire_launch_profile() noexcept {
  FireLaunchProfile profile;
  profile.power = 100;
  sim::LaunchSettings& s = profile.settings;
  s.velocity = 100;
  s.wind = 100;
  s.random = 100;
  s.gravity = 100;
  s.bounce = 100;
  s.friction = 100;
  return profile;
}

// ---------------------------------------------------------------------------------------------
// Deferred errors.

void keep_first_fire_error(FireContext& context, TextError error) {
  // Only the first error is kept; later ones are dropped, as they may merely follow from it. The
  // spawning functions that return nothing report through here, and close_fire_request hands the
  // error on.
  if (!context.deferred) context.deferred = std::move(error);
}

std::expected<void, TextError> close_fire_request(FireContext& context) {
  if (context.deferred) {
    TextError error = std::move(*context.deferred);
    // Moving out of an optional leaves it engaged, so without this reset the same error would be
    // reported again at the next close. The requests are not flushed when an error was waiting.
    context.deferred.reset();
    return std::unexpected(std::move(error));
  }
  return flush_actor_requests_text(*context.journal, *context.actors);
}

// ---------------------------------------------------------------------------------------------
// Sparks, debris and flames.

void spawn_live_spark(FireContext& context, const SparkRequest& spark, bool limited) {
  // At the limit a limited spark is dropped silently, with no deferred error. The sparks of an
  // explosion's fan come through queue_fire_child, which passes false and so ignores the limit.
  if (limited && static_cast<std::int32_t>(context.owner->live_sparks) >= kLiveSparkLimit) return;
  const std::expected<std::size_t, TextError> index = fh_take_place(context, kSparkOrderText);
  if (!index) return keep_first_fire_error(context, index.error());
  const std::uint64_t order = *context.order;
  // This is the last step that can report an error. It has to stay ahead of the changes to the
  // table, the order number and the spark counter, which would otherwise need undoing.
  if (auto registered = fh_register(context, *index, order, fh_kSparkParentCode); !registered) {
    return keep_first_fire_error(context, std::move(registered).error());
  }
  ProjectileRecord record;
  // The body's motion goes through the launch profile, while the spark part below keeps the
  // position and velocity exactly as requested.
  record.body = fh_body(fh_profile(context, context.profile_index), spark.x, spark.y, spark.vx, spark.vy);
  record.world.present = static_cast<std::int32_t>(WorldKind::kNone);
  record.weapon = context.profile_index;
  record.order = order;
  FireSparkPart& part = record.fire_spark;
  part.present = 1;
  part.x = spark.x;
  part.y = spark.y;
  part.vx = spark.vx;
  part.vy = spark.vy;
  part.first_word = spark.first_word;
  part.age = 0;
  part.age_step = spark.jitter;
  part.kind = spark.kind;
  part.damping = kSparkDamping;
  part.lift = kSparkLift;
  fh_store_record(*context.projectiles, *index, std::move(record));
  *context.order = order + 1;
  context.owner->live_sparks += 1;
}

namespace {

// Debris has no running counter as sparks and flames do; its number is found by walking the whole
// table. A caller that makes several pieces should count once and carry the tally along.
std::size_t fh_live_debris(const ProjectileTable& table) noexcept {
  std::size_t alive = 0;
  for (const ProjectileRecord& record : table) {
    if (!record.vacant() && record.common_debris.present != 0) ++alive;
  }
  return alive;
}

// spawn_fire_debris with the live debris already counted; answers whether a piece was made.
bool fh_spawn_debris(FireContext& context, const DebrisRequest& debris, std::size_t alive) {
  // Reaching the limit is normal and leaves no error behind, unlike a full table or used-up order
  // numbers, which are deferred. The caller's count has to match the table for the limit to hold.
  if (alive >= kLiveDebrisLimit) return false;
  const std::expected<std::size_t, TextError> index = fh_take_place(context, kDebrisOrderText);
  if (!index) {
    keep_first_fire_error(context, index.error());
    return false;
  }
  const std::uint64_t order = *context.order;
  if (auto registered = fh_register(context, *index, order, fh_kSparkParentCode); !registered) {
    keep_first_fire_error(context, std::move(registered).error());
    return false;
  }
  ProjectileRecord record;
  record.body = fh_body(default_fire_launch_profile(), debris.x, debris.y, debris.vx, debris.vy);
  record.world.present = static_cast<std::int32_t>(WorldKind::kNone);
  // All bits set marks a body that belongs to no weapon profile; as an index it lies past any
  // profile list.
  record.weapon = ~std::uint64_t{0};
  record.order = order;
  // The debris part holds the debris record word for word.
  CommonDebrisPart& part = record.common_debris;
  part.present = 1;
  part.x = debris.x;
  part.y = debris.y;
  part.vx = debris.vx;
  part.vy = debris.vy;
  part.age = debris.zero_a;
  // The two timings go to different clocks: the long one drives the age, the short one the smoke.
  // In explosion debris the long one is 15 times the short one.
  part.age_step = debris.long_timing;
  part.smoke = debris.zero_b;
  part.last_smoke = debris.timing;
  part.flags = debris.flags;
  fh_store_record(*context.projectiles, *index, std::move(record));
  *context.order = order + 1;
  return true;
}

}  // namespace

void spawn_fire_debris(FireContext& context, const DebrisRequest& debris) {
  // Recounts the table on each call and ignores whether a piece was made; errors are still
  // deferred.
  fh_spawn_debris(context, debris, fh_live_debris(*context.projectiles));
}

std::expected<std::size_t, TextError> construct_flame(FireContext& context, const FlameRequest& request) {
  const std::size_t index = ZK_TRY(fh_take_place(context, kFlameOrderText));
  // The burn weight is a divisor: the product wraps like the 32-bit word it is.
  const auto weight50 = static_cast<std::int32_t>(static_cast<std::uint32_t>(request.burn_weight) * 50u);
  // The product can be zero without the weight being zero: a weight of 0x80000000 times 50 is 25 *
  // 2^32, whose low 32 bits are all zero. That is why the product is tested and not the weight.
  if (weight50 == 0) return std::unexpected(fh_formatted(kFlameConstructorText, fh_kZeroDivisorDebug));
  // The two words are drawn from a copy of the generator, which is written back only once the
  // flame is stored. A refusal further down therefore uses up no random words.
  sim::EngineRandom random = context.random->play;
  const std::uint32_t phase = random.draw() & 0xFFFFu;
  const std::uint32_t spread = random.draw() & 0xFFFFu;
  // The weight sets the main part and the random word adds 0 to 131. A weight of 100 gives
  // 65536000 / 5000 = 13107, so the result lies between 13107 and 13238.
  const auto period = static_cast<std::int32_t>(static_cast<std::uint32_t>(spread / 500u) +
                                                static_cast<std::uint32_t>(65'536'000 / weight50));
  if (context.source.kind == FireSource::Kind::kActor) {
    const std::int64_t slot =
        (std::int64_t{context.source.team} - 1) * 8 + (std::int64_t{context.source.member} - 1);
    // Both tests are needed. Team 3 with member 9 computes slot 24, which is in range but belongs
    // to team 4, and only fh_source_slot refuses it. A spark from such a source is registered
    // without a slot instead of failing.
    if (slot < 0 || slot >= 48 || !fh_source_slot(context.source)) {
      return std::unexpected(TextError(kFlameTaskIdentityText));
    }
  }
  const std::uint64_t order = *context.order;
  ZK_TRY(fh_register(context, index, order, fh_kFlameParentCode));

  ProjectileRecord record;
  // Position and velocity go in unchanged; unlike sparks and debris, a flame does not pass through
  // a launch profile.
  record.body.x = request.x;
  record.body.y = request.y;
  record.body.vx = request.vx;
  record.body.vy = request.vy;
  record.world.present = static_cast<std::int32_t>(WorldKind::kNone);
  record.weapon = context.profile_index;
  record.order = order;
  if (context.source.kind == FireSource::Kind::kActor) {
    record.owner_team = context.source.team;
    record.owner_member = context.source.member;
  }
  FlamePart& flame = record.flame;
  flame.present = 1;
  flame.request = request;
  flame.live.x = request.x;
  flame.live.y = request.y;
  flame.live.vx = request.vx;
  flame.live.vy = request.vy;
  flame.live.size = fh_kNewFlameSize;
  flame.live.anim_phase = static_cast<std::uint16_t>(phase);
  flame.live.decay = period;
  // Only the low byte of the serial is kept, so it repeats after 256 values: 300 is stored as 44.
  flame.live.owner_byte = static_cast<std::uint8_t>(context.owner->appearance_serial);
  fh_store_record(*context.projectiles, index, std::move(record));
  context.random->play = random;
  *context.order = order + 1;
  context.owner->live_flames += 1;
  return index;
}

// ---------------------------------------------------------------------------------------------
// Bursts and stamps.

void queue_fire_burst(FireContext& context, const FireBurst& burst) {
  // Requests still waiting with the actors go into the journal first, so the burst is recorded
  // after them. If that fails, the burst is not journalled at all.
  if (auto flushed = flush_actor_requests_text(*context.journal, *context.actors); !flushed) {
    return keep_first_fire_error(context, std::move(flushed).error());
  }
  std::array<std::uint8_t, 20> payload{};
  // The layout is five 32-bit words: x, y, count and the two scales. The burst's flags have no
  // place in it and travel only in the common cue below.
  fh_put_word(payload, 0, static_cast<std::uint32_t>(burst.x));
  fh_put_word(payload, 4, static_cast<std::uint32_t>(burst.y));
  fh_put_word(payload, 8, burst.count);
  fh_put_word(payload, 12, static_cast<std::uint32_t>(burst.first_scale));
  fh_put_word(payload, 16, static_cast<std::uint32_t>(burst.second_scale));
  const FireSource& source = context.source;
  switch (source.kind) {
    case FireSource::Kind::kActor: {
      const std::optional<std::uint64_t> slot = fh_source_slot(source);
      // A valid slot is not enough, as the team must also take part in this match. With two teams,
      // team 3 member 1 maps to slot 16 and is still refused.
      if (!slot || source.team > context.roster.team_count) {
        return keep_first_fire_error(context, TextError(kFireActorSourceText));
      }
      // The burst plays from its tumbet's actor. Fire outlives the tumbet it burns for (its flames
      // burn on after it died or drowned); with the actor gone the burst has nothing to play from,
      // and journalled for a vacant slot it would stop the match, so it is left out.
      if (!slot_holds_actor(*context.actors->slots, *slot)) return;
      if (auto pushed =
              push_committed_request(*context.journal, *slot, burst.sprite, payload, kActorBurstCode);
          !pushed) {
        return keep_first_fire_error(context, session_text(pushed.error()));
      }
      return;
    }
    case FireSource::Kind::kWorldObject: {
      const ProjectileTable& table = *context.projectiles;
      // A world source has to name a record that is still in use; one that has fallen vacant since
      // is an error, unlike a vanished actor above, whose burst is simply left out.
      if (source.index >= table.size() || table[source.index].vacant()) {
        return keep_first_fire_error(context, TextError(kFireWorldSourceText));
      }
      const std::uint64_t entity = projectile_entity_id(source.index);
      if (auto pushed = push_unowned_entity_effect(*context.journal, entity, table[source.index].order,
                                                   burst.sprite, payload, kWorldBurstCode);
          !pushed) {
        return keep_first_fire_error(context, session_text(pushed.error()));
      }
      return;
    }
    case FireSource::Kind::kCommon: {
      // With no source to play from, the burst becomes a cue for the whole match, and the payload
      // built above is not used.
      CommonCueRecord cue;
      cue.type = kCommonEnvironmentCue;
      cue.team = context.roster.team_count;
      cue.sound = burst.sprite;
      cue.kind = burst.count;
      cue.volume = burst.first_scale;
      cue.pitch = burst.second_scale;
      cue.word = burst.flags;
      cue.flag = 0;
      cue.subject =
          static_cast<std::uint32_t>(burst.x) | (std::uint64_t{static_cast<std::uint32_t>(burst.y)} << 32);
      cue.actor_handle = 0;
      if (auto pushed = push_common_cue_receipt(*context.journal, cue, context.roster); !pushed) {
        return keep_first_fire_error(context, std::move(pushed).error());
      }
      return;
    }
  }
}

std::expected<void, TextError> queue_terrain_stamp(FireContext& context, std::uint32_t stamp_class,
                                                   std::int32_t x, std::int32_t y) {
  ZK_CHECK(stamp_class < kScorchClasses, "scorch stamp class");
  std::vector<sim::TerrainStamp>& stamps = *context.scorches;
  // Tested before the terrain is copied, so a full stamp list costs no copy and leaves nothing
  // staged.
  if (stamps.size() >= sim::kTerrainStampLimit) return std::unexpected(TextError(sim::kTerrainStampBudget));
  // Remembers whether this call created the staged copy. On failure only a copy made here is
  // thrown away; one that existed before may hold earlier craters and scorches and must stay.
  const bool made_copy = !context.staged->has_value();
  if (made_copy) *context.staged = terrain_source::checkpoint_terrain(*context.terrain);
  if (context.scorcher != nullptr) {
    if (auto carved = context.scorcher->stamp_scorch(**context.staged, *context.terrain, stamp_class, x, y);
        !carved) {
      if (made_copy) context.staged->reset();
      return std::unexpected(std::move(carved).error());
    }
  }
  sim::TerrainStamp stamp;
  // The class sits above the low byte, which is always 1: class 2 gives 2 * 256 + 1 = 513.
  stamp.tag = std::uint64_t{stamp_class} * 256 + 1;
  stamp.sequence = context.stamp_sequence;
  // The cast to unsigned keeps a negative x from spreading its sign bits over y: x = -1 and y = 2
  // pack to 0x00000002FFFFFFFF.
  stamp.point = static_cast<std::uint32_t>(x) | (std::uint64_t{static_cast<std::uint32_t>(y)} << 32);
  stamps.push_back(stamp);
  return {};
}

// ---------------------------------------------------------------------------------------------
// The explosion of a fire.

void queue_explosion_burst(FireContext& context, std::int32_t source_kind, std::int32_t x, std::int32_t y) {
  if (source_kind == 1) {
    const std::uint32_t r = context.random->effects.draw();
    // Picks one of three consecutive sprites. The low byte has 256 values, so the first sprite
    // comes up 86 times in 256 and the other two 85 times each.
    queue_fire_burst(context, FireBurst{x, y, kFireBurstSprite + (r & 0xFFu) % 3u, kFireBurstCount});
  } else if (source_kind >= 3 && source_kind <= 5) {
    // The word is drawn even though a burst follows for only one value in sixteen. How many words
    // are used thus depends on the source kind alone, and later draws stay in step.
    const std::uint32_t r = context.random->effects.draw();
    if ((r & 0xFu) == 0)
      queue_fire_burst(context, FireBurst{x, y, kRareFireBurstSprite, kRareFireBurstCount});
  }
}

std::expected<void, TextError> stage_fire_crater(FireContext& context, const BlastNotice& notice) {
  const bool made_copy = !context.staged->has_value();
  if (made_copy) *context.staged = terrain_source::checkpoint_terrain(*context.terrain);
  // The planes are views into the staged copy, so they can be taken only once it exists and must
  // not be used after a reset. The crater is cut there, not in the terrain itself.
  terrain_source::BlastPlanes planes = terrain_source::blast_planes_of(**context.staged);
  if (auto staged =
          terrain_source::stage_blast_planes(planes, *context.terrain, notice.x, notice.y, notice.power);
      !staged) {
    if (made_copy) context.staged->reset();
    return std::unexpected(std::move(staged).error());
  }
  // Recorded only after the crater was staged, so the list never names a blast whose crater
  // failed.
  context.blasts->push_back(notice);
  return {};
}

void spawn_explosion_debris(FireContext& context, std::int32_t x, std::int32_t y, std::int32_t power) {
  // Below 6 the division in the loop gives no pieces, so the walk over the table is skipped; zero
  // and negative powers leave here too.
  if (power < 6) return;
  const std::int64_t scale = std::int64_t{power} * 8192 + 2;
  // The pieces past the debris limit still draw their four random words.
  std::size_t alive = fh_live_debris(*context.projectiles);
  // A power of 100 gives 16 pieces and always uses 64 random words, whether or not the pieces find
  // room.
  for (std::int32_t piece = 0; piece < power / 6; ++piece) {
    // Each word has its own statement because C++ does not fix the order in which the parts of
    // most larger expressions are evaluated, and the same word has to feed the same value every
    // time.
    const std::int64_t r1 = context.random->effects.draw() & 0xFFFFu;
    const std::int64_t r2 = context.random->effects.draw() & 0xFFFFu;
    const std::uint32_t r3 = context.random->effects.draw() & 0xFFFFu;
    const std::int32_t r4 = static_cast<std::int32_t>(context.random->effects.draw() & 0xFFFFu);
    // The word adds at most 65535 / 40 = 1638, so t runs from 655 to 2293 and the long timing from
    // 9825 to 34395.
    const std::int32_t t = r4 / 40 + 655;
    DebrisRequest debris;
    debris.x = x;
    debris.y = y;
    // The word is centred, so pieces fly to both sides: at power 100 the scale is 819202 and a
    // word of 0 gives -409601. The product needs 64 bits, since 32768 * 819202 is far above the
    // 32-bit range.
    debris.vx = static_cast<std::int32_t>(((r1 - 0x8000) * scale) >> 16);
    // The larger offset keeps this speed negative for every word: at power 100 it runs from
    // -1228803 to -409614.
    debris.vy = static_cast<std::int32_t>(((r2 - 0x18000) * scale) >> 16);
    debris.long_timing = t * 15;
    debris.timing = t;
    debris.flags = (r3 & 0x8000u) != 0 ? kDebrisFlags : kDebrisFlagsVariant;
    if (fh_spawn_debris(context, debris, alive)) ++alive;
  }
}

std::expected<void, TextError> emit_explosion_fan(FireContext& context, std::int32_t source_kind,
                                                  std::int32_t power, std::int32_t x, std::int32_t y) {
  ContextFireHost host(context);
  // The cast keeps only the low byte, so the power must already lie in 0 to 255;
  // apply_fire_terrain_effects makes sure of that. The fan makes its sparks and flames through the
  // host, which puts them straight into the table.
  const FireFan fan = ZK_TRY(
      emit_fire_fan(static_cast<std::uint8_t>(power), source_kind, x, y, context.random->effects, host));
  // Not every fan ends with a sprite. Sparks refused along the way do not show here; their error
  // waits in the context until the request is closed.
  if (!fan.closing_child) return {};
  const std::expected<bool, MovementSessionError> queued =
      queue_fall_sprite(*context.journal, *context.actors, *context.sprites, fh_fan_sprite(fan));
  if (!queued) return std::unexpected(session_text(queued.error()));
  return {};
}

std::expected<void, TextError> apply_fire_terrain_effects(FireContext& context,
                                                          const FireTerrainNotice& notice,
                                                          std::uint8_t percentage) {
  if (notice.flags != 0) return std::unexpected(TextError(kFireBlastFlagsText));
  // From here to the end of the function the fire has the common source, so the burst becomes a
  // common cue and new flames get no owning actor.
  const FhSourceAside aside(context);
  if (notice.power < 0 || notice.power > fh_kMaxPower) {
    return std::unexpected(
        fh_formatted(kFireTerrainUnavailable, fmt::format(fmt::runtime(kFireBurstPowerText), notice.power)));
  }
  queue_explosion_burst(context, notice.source_kind, notice.x, notice.y);
  const BlastNotice blast{notice.x, notice.y, notice.power, notice.knock, percentage};
  // The crater has to be staged before apply_blast runs below, since fh_receiver_plane then hands
  // the receivers the ground with this crater in it.
  if (auto staged = stage_fire_crater(context, blast); !staged) {
    return std::unexpected(fh_formatted(kFireTerrainUnavailable, staged.error().message()));
  }
  spawn_explosion_debris(context, notice.x, notice.y, notice.power);
  ZK_TRY(emit_explosion_fan(context, notice.source_kind, notice.power, notice.x, notice.y));
  ZK_TRY(apply_blast(*context.blast, blast, fh_receiver_plane(context)));
  // The context holds the common source at this point, so the fire's own source has to be read
  // from the saved copy.
  const FireSource& own = aside.saved();
  const bool exclude = own.kind == FireSource::Kind::kWorldObject;
  // A fire that comes from a body in the table must not hit that same body. Without such a source
  // the id passed is 0, and the false flag tells the callee to ignore it.
  return projectile_blast(*context.projectiles, blast, exclude, exclude ? projectile_entity_id(own.index) : 0,
                          context.journal->blast_marks, context.receivers);
}

// ---------------------------------------------------------------------------------------------
// The fire host of the terrain adapters.

std::expected<void, TextError> ContextFireHost::queue_fire_child(const FireChildRecord& child) {
  // Always reports success. A spark that cannot be made leaves its error in the context, so the
  // fan carries on with its remaining children.
  spawn_live_spark(context_, child, false);
  return {};
}

std::expected<void, TextError> ContextFireHost::construct_flame(const FlameRequest& request) {
  // The qualified name is needed: inside the class, the plain name would find this member and not
  // the free function. A refused flame, unlike a spark, ends the fan with its error.
  ZK_TRY(engine::construct_flame(context_, request));
  return {};
}

}  // namespace zk::engine
