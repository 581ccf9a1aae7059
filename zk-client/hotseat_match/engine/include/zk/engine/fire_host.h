// The fire host: the constructors that every fire request of a tick runs inside one FireContext.
// They make the immediate explosion of a fire (its burst, crater, debris, fan and blast), live
// sparks, debris and flames in the projectile table, journal fire bursts in the name of the fire's
// source, queue the scorch stamps of burning flames, and keep the first error a constructor met
// until the request closes.
//
// Sparks, debris and flames are ProjectileRecords; the projectile and deferred steps move them.
// Constructors that a request must not be ended by (sparks, debris, bursts) store their failure in
// the context's deferred slot (the first one wins) and answer success; close_fire_request reports
// it. Every constructor checks before it takes a record, so a refusal takes none.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "zk/base/text_error.h"
#include "zk/engine/blast_application.h"
#include "zk/engine/journal_writers.h"
#include "zk/engine/projectile_record.h"
#include "zk/engine/terrain_adapters.h"
#include "zk/sim/launched_body.h"

namespace zk::sim {
struct EffectSpriteList;
struct EngineRandomSet;
struct TerrainStamp;
}  // namespace zk::sim

namespace zk::terrain_source {
class TerrainSource;
struct TerrainCheckpoint;
}  // namespace zk::terrain_source

namespace zk::engine {

struct ActorTable;
struct ContactDelivery;
struct FireCounters;
struct RequestJournal;

// ---------------------------------------------------------------------------------------------
// Records the constructors take.

// In whose name a fire's effects are journaled: an actor (team 1..6, member 1..8), a world object
// (its index in the projectile table), or the common source (neither).
struct FireSource {
  enum class Kind : std::uint8_t { kCommon, kActor, kWorldObject };
  Kind kind = Kind::kCommon;
  std::uint32_t team = 0;    // kActor: 1..6
  std::uint32_t member = 0;  // kActor: 1..8
  std::uint64_t index = 0;   // kWorldObject: the projectile index

  [[nodiscard]] static FireSource common() noexcept { return {}; }
  [[nodiscard]] static FireSource actor(std::uint32_t team, std::uint32_t member) noexcept {
    return {Kind::kActor, team, member, 0};
  }
  [[nodiscard]] static FireSource world_object(std::uint64_t index) noexcept {
    return {Kind::kWorldObject, 0, 0, index};
  }
  friend bool operator==(const FireSource&, const FireSource&) = default;
};

// A spark as the fire rules ask for it is the fan child record of the terrain adapters: first word,
// x, y, vx, vy (16.16), kind and age step (`jitter`: 16.16 per tick; the spark dies when its age
// reaches 1.0).
using SparkRequest = FireChildRecord;

// The first word and kinds of the sparks the fire rules write: fan and contact sparks (635), the
// sparks of a flame drowning (636), smoke (641).
inline constexpr std::uint32_t kFireSparkFirstWord = 0xDFF00;
inline constexpr std::uint32_t kContactSparkKind = 635;
inline constexpr std::uint32_t kDrowningSparkKind = 636;
inline constexpr std::uint32_t kSmokeSparkKind = 641;
// A live spark slows by this factor each tick and rises by the lift (16.16).
inline constexpr std::int32_t kSparkDamping = 0xF333;  // 0.95
inline constexpr std::int32_t kSparkLift = -9830;      // -0.15

// One piece of fire debris: position and velocity (16.16), the timing words 15 t and t around zero
// words, and the flags word.
struct DebrisRequest {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t vx = 0;
  std::int32_t vy = 0;
  std::int32_t zero_a = 0;
  std::int32_t long_timing = 0;  // 15 t
  std::int32_t zero_b = 0;
  std::int32_t timing = 0;  // t
  std::uint32_t flags = 0;  // 0x251 or 0x40251
  friend bool operator==(const DebrisRequest&, const DebrisRequest&) = default;
};
inline constexpr std::uint32_t kDebrisFlags = 0x251;
inline constexpr std::uint32_t kDebrisFlagsVariant = 0x40251;

// A fire effect burst: position (16.16), sprite, count, two scales (16.16) and a flag word.
struct FireBurst {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::uint32_t sprite = 0;
  std::uint32_t count = 0;
  std::int32_t first_scale = 0x10000;
  std::int32_t second_scale = 0x10000;
  std::uint32_t flags = 0;
  friend bool operator==(const FireBurst&, const FireBurst&) = default;
};

// The explosion of a fire: position (16.16), the source kind that chooses its burst and fan, the
// knock percentage, the power and the flags word (which must be 0).
struct FireTerrainNotice {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t source_kind = 0;
  std::int32_t knock = 0;
  std::int32_t power = 0;
  std::uint32_t flags = 0;
  friend bool operator==(const FireTerrainNotice&, const FireTerrainNotice&) = default;
};

// The launch words of the weapon profile that gives sparks their physics, with the power byte that
// launched_body_params takes.
struct FireLaunchProfile {
  sim::LaunchSettings settings{};
  std::uint8_t power = 100;
  friend bool operator==(const FireLaunchProfile&, const FireLaunchProfile&) = default;
};
// The profile of a profile index out of range: power 100 and every percentage 100.
[[nodiscard]] FireLaunchProfile default_fire_launch_profile() noexcept;

// ---------------------------------------------------------------------------------------------
// Services of the match resources the fire host needs.

inline constexpr std::uint32_t kScorchClasses = 4;

// Scorch stamps (classes 0..3, largest first) carved into a terrain copy: the match resources own
// the scorch masks.
class ScorchStamper {
 public:
  virtual ~ScorchStamper() = default;
  [[nodiscard]] virtual std::expected<void, base::TextError> stamp_scorch(
      terrain_source::TerrainCheckpoint& terrain, const terrain_source::TerrainSource& source,
      std::uint32_t stamp_class, std::int32_t x, std::int32_t y) const = 0;
};

// ---------------------------------------------------------------------------------------------
// The context of one fire request.

// What a fire request works on. The caller lends every part for the one request; the context keeps
// the request's own state (its source, the staged terrain it made, the deferred error). The fire
// children's entry (construct_fire_children) and the flame step build on it.
struct FireContext {
  FireSource source{};

  // The engine: the actor table (slots and their flush marks), the tail words the fire rules read
  // (wind and gravity in 16.16 per tick, the water level in whole pixels, the tick word) and the
  // three random words (`effects` is EffectRandom, `play` EngineRandom).
  ActorTable* actors = nullptr;
  sim::EngineRandomSet* random = nullptr;
  std::int32_t wind = 0;
  std::int32_t gravity = 0;
  std::int32_t water_level = 0;
  std::uint32_t tick_word = 0;

  // The live terrain, and the tick's staged copy, made on first need by checkpoint_terrain.
  const terrain_source::TerrainSource* terrain = nullptr;
  std::optional<terrain_source::TerrainCheckpoint>* staged = nullptr;

  RequestJournal* journal = nullptr;
  // The team count and member counts that a common burst cue is checked against.
  CueRoster roster{};
  // The tick's blast list: every explosion appends its notice.
  std::vector<BlastNotice>* blasts = nullptr;
  // The falling sprites of the tick (the explosion sprite a fan reports).
  sim::EffectSpriteList* sprites = nullptr;

  // The fire owner record (live flame and spark counts), the projectile table, the order counter
  // that numbers new sparks, debris and flames (exhausted at all ones), and the weapon profiles with
  // the index of the one that gives sparks their physics.
  FireCounters* owner = nullptr;
  ProjectileTable* projectiles = nullptr;
  std::uint64_t* order = nullptr;
  std::span<const FireLaunchProfile> profiles{};
  std::uint64_t profile_index = 0;

  // The blast of a fire explosion: the context of apply_blast (whose journal, actors and graves are
  // the ones above) and the receivers of the blast on the bodies.
  BlastContext* blast = nullptr;
  ProjectileBlastReceivers receivers{};

  // The deliveries of a flame's contact, and the flame source word of the burning flame's weapon
  // (the heat one contact gives an oil drum; the weapon configuration has no field for it yet, so
  // the caller supplies it).
  ContactDelivery* contacts = nullptr;
  std::uint32_t flame_source_word = 0;

  // The scorch stamps of the tick (tag class x 256 + 1, the sequence word, the pixel) with the
  // tick's sequence word: the terrain tools' stamp list takes only its own tags, so scorches are a
  // list of their own under the same bound. The scorch masks that carve them into the staged
  // terrain (none: the stamps are only queued).
  std::vector<sim::TerrainStamp>* scorches = nullptr;
  std::uint64_t stamp_sequence = 0;
  const ScorchStamper* scorcher = nullptr;

  // The first error a constructor stored.
  std::optional<base::TextError> deferred{};
};

struct KindStepContext;

// Points a fire context at the parts of a kind-step context (its actors, terrain, projectile table
// and blast list, the staged terrain copy and the journal) for one request, the fire context's own
// blast context included, and puts back what the context held when the lending ends.
class FireContextLending {
 public:
  FireContextLending(FireContext& fire, KindStepContext& context, RequestJournal& journal,
                     std::optional<terrain_source::TerrainCheckpoint>& staged) noexcept;
  FireContextLending(const FireContextLending&) = delete;
  FireContextLending& operator=(const FireContextLending&) = delete;
  ~FireContextLending();

 private:
  FireContext& fire_;
  FireSource source_;
  std::uint64_t profile_index_;
  ActorTable* actors_;
  const terrain_source::TerrainSource* terrain_;
  std::optional<terrain_source::TerrainCheckpoint>* staged_;
  RequestJournal* journal_;
  ProjectileTable* projectiles_;
  std::vector<BlastNotice>* blasts_;
  RequestJournal* blast_journal_ = nullptr;
  ActorTable* blast_actors_ = nullptr;
  const terrain_source::TerrainSource* blast_terrain_ = nullptr;
};

// ---------------------------------------------------------------------------------------------
// Limits and texts.

// Limited spark requests add nothing while this many sparks are alive; the same bound holds debris
// (counted over the table).
inline constexpr std::int32_t kLiveSparkLimit = 24;
inline constexpr std::size_t kLiveDebrisLimit = 24;

// Burst sprites and counts.
inline constexpr std::uint32_t kFireBurstSprite = 37;  // 37..39 by EffectRandom
inline constexpr std::uint32_t kFireBurstCount = 7;
inline constexpr std::uint32_t kRareFireBurstSprite = 51;
inline constexpr std::uint32_t kRareFireBurstCount = 6;
inline constexpr std::uint32_t kFlameBurstSprite = 27;
inline constexpr std::uint32_t kFlameBurstCount = 5;
inline constexpr std::uint32_t kDrowningBurstSprite = 23;

// Journal codes of a burst: the committed request of an actor source, the effect of a world object.
inline constexpr std::uint32_t kActorBurstCode = 13;
inline constexpr std::uint32_t kWorldBurstCode = 21;

// Task registration of sparks and debris (payload (1, 5)) and flames (payload (1, 6)).
inline constexpr std::uint8_t kFireTaskRegistrationMode = 2;

inline constexpr std::string_view kFireBlastFlagsText =
    "The fire blast flags have no admitted normal receiver.";
inline constexpr std::string_view kFireTerrainUnavailable = "Fire terrain effects are unavailable: {}";
inline constexpr std::string_view kFireBurstPowerText = "common terrain burst power outside0..255: {}";
inline constexpr std::string_view kTaskArenaFullText =
    "The shared task registry is full at the original 0x900000-byte task arena bound.";
inline constexpr std::string_view kSparkOrderText = "The live spark order is exhausted.";
inline constexpr std::string_view kDebrisOrderText = "The debris order is exhausted.";
inline constexpr std::string_view kFlameOrderText = "The live entity order is exhausted.";
inline constexpr std::string_view kFlameConstructorText = "Flame constructor is unavailable: {}";
inline constexpr std::string_view kFlameTaskIdentityText =
    "The constructed task identity is outside its normal registry.";
inline constexpr std::string_view kFireActorSourceText =
    "The committed fire source has no admitted actor identity.";
inline constexpr std::string_view kFireWorldSourceText = "The world fire source has left its active visit.";

// ---------------------------------------------------------------------------------------------
// Constructors.

// The explosion a fire makes, applied at once as the common source: burst, blast-list entry, crater
// in the staged terrain, debris, fan, then the blast on the creatures and on the bodies (without the
// fire's own world object).
[[nodiscard]] std::expected<void, base::TextError> apply_fire_terrain_effects(FireContext& context,
                                                                              const FireTerrainNotice& notice,
                                                                              std::uint8_t percentage);

// A live spark in the first free record; with `limited` nothing is added while 24 sparks live.
// Refusals are stored as the deferred error; the call itself always succeeds.
void spawn_live_spark(FireContext& context, const SparkRequest& spark, bool limited);

// A piece of debris (at most 24 alive); refusals stored like a spark's.
void spawn_fire_debris(FireContext& context, const DebrisRequest& debris);

// A flame from the request; answers the index of its record. Refusals end the constructor and take
// no record.
[[nodiscard]] std::expected<std::size_t, base::TextError> construct_flame(FireContext& context,
                                                                          const FlameRequest& request);

// Journals a burst in the name of the context's source; refusals are stored as the deferred error.
void queue_fire_burst(FireContext& context, const FireBurst& burst);

// Queues a scorch stamp of the class (0..3) at the pixel and carves it into the staged terrain,
// making the copy on first use.
[[nodiscard]] std::expected<void, base::TextError> queue_terrain_stamp(FireContext& context,
                                                                       std::uint32_t stamp_class,
                                                                       std::int32_t x, std::int32_t y);

// The steps an explosion's fire part shares with the fire children's ExplosionFire request.
//
// The burst of an explosion: source kind 1 draws EffectRandom and bursts sprite 37..39 (count 7);
// kinds 3..5 draw it and burst sprite 51 (count 6) one time in 16; other kinds burst nothing.
void queue_explosion_burst(FireContext& context, std::int32_t source_kind, std::int32_t x, std::int32_t y);
// The crater: appends the notice to the blast list, makes the staged terrain when there is none and
// stages the crater of the power into it. The power must be 0..255 (checked by the caller).
[[nodiscard]] std::expected<void, base::TextError> stage_fire_crater(FireContext& context,
                                                                     const BlastNotice& notice);
// power / 6 pieces of debris (none below 6), four EffectRandom draws each.
void spawn_explosion_debris(FireContext& context, std::int32_t x, std::int32_t y, std::int32_t power);
// The two fans of the explosion, and the fall sprite it reports queued; the queueing's error is
// the result's.
[[nodiscard]] std::expected<void, base::TextError> emit_explosion_fan(FireContext& context,
                                                                      std::int32_t source_kind,
                                                                      std::int32_t power, std::int32_t x,
                                                                      std::int32_t y);

// The first error wins; later ones are dropped.
void keep_first_fire_error(FireContext& context, base::TextError error);
// The stored error (the slot is emptied), else the flush of the actor requests.
[[nodiscard]] std::expected<void, base::TextError> close_fire_request(FireContext& context);

// The fire host of the terrain adapters over a context: fan children are unlimited live sparks and
// split flames go through construct_flame.
class ContextFireHost final : public FireHost {
 public:
  explicit ContextFireHost(FireContext& context) noexcept : context_(context) {}
  [[nodiscard]] std::expected<void, base::TextError> queue_fire_child(const FireChildRecord& child) override;
  [[nodiscard]] std::expected<void, base::TextError> construct_flame(const FlameRequest& request) override;

 private:
  FireContext& context_;
};

}  // namespace zk::engine
