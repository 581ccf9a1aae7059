// The fan of sparks a blast throws from its point of impact, the impact cue a projectile strike
// queues for the struck entity, and the delivery of a projectile's or a fire child's contact to the
// entity it touched: an actor's contact handler, a world object's contact receiver, or an oil
// drum's heat. Failures are display texts, which the calling step ends with.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zk/base/text_error.h"

namespace zk::sim {
struct EngineRandomSet;
}  // namespace zk::sim

namespace zk::terrain_source {
class TerrainSource;
}  // namespace zk::terrain_source

namespace zk::engine {

struct ActorTable;
struct RequestJournal;
class GirderStamper;
class TerrainChangeLog;

inline constexpr std::size_t kSparkListLimit = 8192;
inline constexpr std::uint32_t kSparkKind = 663;
inline constexpr std::uint32_t kSparkKindVariant = 664;
// The blast flag that selects the variant spark kind.
inline constexpr std::uint32_t kBlastFlagSparkVariant = 0x10;
inline constexpr std::int32_t kMaxBlastPower = 255;

// One spark or debris child, as the effect code moves and draws it.
struct SparkRecord {
  std::uint64_t owner = 0;
  std::int32_t factor = 0;  // 16.16, always 6.0
  std::int32_t x = 0;       // 16.16
  std::int32_t y = 0;
  std::uint32_t first_word = 0;
  std::int32_t vx = 0;  // 16.16 per tick
  std::int32_t vy = 0;
  std::uint32_t second_word = 0;
  std::int32_t gravity = 0;  // 16.16 per tick squared
  std::uint32_t kind = 0;
  std::uint32_t third_word = 0;
  std::int32_t scale = 0;   // 16.16, always 1.0
  std::uint32_t drawn = 0;  // 3,276 to 3,931
  friend bool operator==(const SparkRecord&, const SparkRecord&) = default;
};

// The engine's list of sparks and debris; every record carries the list's owner word.
struct SparkList {
  std::uint64_t owner = 0;
  std::vector<SparkRecord> records{};
  friend bool operator==(const SparkList&, const SparkList&) = default;
};

// A blast power outside 0 to 255.
struct BurstPowerError {
  std::int32_t power = 0;
  // "InvalidPower(256)": the variant and its power, the form the blast steps report.
  [[nodiscard]] std::string debug_string() const;
  friend bool operator==(const BurstPowerError&, const BurstPowerError&) = default;
};

// The terrain burst error the fire host keeps: a stored text, or a power out of range.
struct TerrainBurstError {
  std::optional<std::int32_t> power{};
  std::string text{};
  [[nodiscard]] std::string message() const;
  friend bool operator==(const TerrainBurstError&, const TerrainBurstError&) = default;
};

// Throws 2n + 1 sparks (n = power / 20) from the impact point, away from the source, spread two
// pixels apart across the blast direction. Each spark takes three steps of the `play` word, also
// when the list is full and the spark is dropped. Powers below 3 and a blast whose impact equals
// its source throw nothing; a power above 255 fails and changes nothing.
[[nodiscard]] std::expected<void, base::TextError> emit_blast_sparks(
    SparkList& out, sim::EngineRandomSet& random, std::int32_t gravity, std::uint32_t flags, std::int32_t x,
    std::int32_t y, std::int32_t source_x, std::int32_t source_y, std::int32_t power);

// The 20-byte audio cue the tick hands to the presentation.
struct CueRequest {
  std::uint32_t sound = 0;
  std::uint32_t kind = 0;
  std::int32_t volume = 0;  // 16.16
  std::int32_t pitch = 0;   // 16.16
  std::uint32_t word = 0;
  friend bool operator==(const CueRequest&, const CueRequest&) = default;
};

// The cue as the payload of a journal entity effect (five little-endian words).
[[nodiscard]] std::array<std::uint8_t, 20> cue_payload(const CueRequest& cue) noexcept;

// The journal identity of world object `index`: 48 + index for the first 512, 97 + index beyond.
[[nodiscard]] std::uint64_t world_object_identity(std::uint64_t index) noexcept;
// The world object an identity names, or nothing for an actor or an identity from 560 to 608.
[[nodiscard]] std::optional<std::uint64_t> world_object_index(std::uint64_t identity) noexcept;

struct ProjectileCue {
  bool queued = false;
  std::uint32_t sound = 0;
  friend bool operator==(const ProjectileCue&, const ProjectileCue&) = default;
};

inline constexpr std::uint32_t kEffectKindStrikeCue = 17;
inline constexpr std::uint32_t kEffectKindImpactCue = 21;

// Queues the impact sound of a projectile of `projectile_kind` on the struck world object as an
// unowned entity effect carrying the cue; `entity` becomes the effect's handle and `argument` its
// value. Only kinds 4, 17, 35, 42 and 48 have a cue, and `suppress` silences every one. A refused
// push fails with its text and records nothing.
[[nodiscard]] std::expected<ProjectileCue, base::TextError> queue_projectile_effect_cue(
    RequestJournal& journal, std::uint64_t index, std::uint64_t entity, std::uint64_t argument,
    std::uint32_t projectile_kind, bool suppress);

// A contact of a projectile or a fire child: 16 bytes of contact data and a value (a fire's heat).
struct ContactRecord {
  std::array<std::uint8_t, 16> data{};
  std::uint32_t value = 0;
  friend bool operator==(const ContactRecord&, const ContactRecord&) = default;
};

// The weapon code's handling of a contact on an actor (apply_actor_contact): it works on the slots
// and the journal of the actor table and reads the terrain bytes it is given.
class ActorContactHandler {
 public:
  virtual ~ActorContactHandler() = default;
  [[nodiscard]] virtual std::expected<void, base::TextError> apply_actor_contact(
      ActorTable& actors, RequestJournal& journal, std::uint64_t slot, const ContactRecord& contact,
      std::span<const std::uint8_t> terrain) = 0;
};

inline constexpr std::int32_t kOilDrumKind = 3;

// The heat words of an oil drum that a fire contact reads and writes.
struct OilDrumHeat {
  std::uint32_t blocked = 0;
  std::uint32_t triggered = 0;
  std::uint32_t heat = 0;
  std::uint32_t threshold = 0;
  friend bool operator==(const OilDrumHeat&, const OilDrumHeat&) = default;
};

// The engine's world-object list as the contact deliveries reach it (the world-object and weapon
// code own the records and their contact receivers).
class WorldObjectContacts {
 public:
  virtual ~WorldObjectContacts() = default;
  // The kind of the occupied entry at the index; nothing beyond the list or for a vacant entry.
  [[nodiscard]] virtual std::optional<std::int32_t> occupied_kind(std::uint64_t index) const = 0;
  // Hands a projectile contact to the occupied entry's contact receiver.
  [[nodiscard]] virtual std::expected<void, base::TextError> receive_contact(
      std::uint64_t index, const ContactRecord& contact) = 0;
  // The heat words of the occupied oil drum at the index.
  [[nodiscard]] virtual OilDrumHeat& oil_drum_heat(std::uint64_t index) = 0;
};

// What a contact delivery works on. The projectile contact reads the terrain with the turn's
// recorded changes; the fire contact reads the staged copy of a blast when there is one.
struct ContactDelivery {
  RequestJournal* journal = nullptr;
  ActorTable* actors = nullptr;
  const terrain_source::TerrainSource* terrain = nullptr;
  TerrainChangeLog* changes = nullptr;
  const GirderStamper* girders = nullptr;
  ActorContactHandler* actor_handler = nullptr;
  WorldObjectContacts* world_objects = nullptr;
};

inline constexpr std::string_view kContactedEntityUnavailable =
    "The contacted physical entity is unavailable.";
inline constexpr std::string_view kContactedWorldEntryUnavailable =
    "The contacted physical world entry is unavailable.";
inline constexpr std::string_view kNoOilReceiver = "The physical contact has no retained oil receiver.";

// Delivers a projectile contact. An actor's contact runs between two request flushes; a failure
// leaves the journal and the slots as they were.
[[nodiscard]] std::expected<void, base::TextError> deliver_projectile_contact(ContactDelivery& context,
                                                                              std::uint64_t entity,
                                                                              const ContactRecord& contact);

// Delivers a fire contact: to an actor as a projectile contact, to an oil drum as heat (a drum whose
// heat reaches its threshold is triggered; a blocked drum is left alone). Other world objects have
// no oil receiver.
[[nodiscard]] std::expected<void, base::TextError> deliver_fire_contact(ContactDelivery& context,
                                                                        std::uint64_t entity,
                                                                        const ContactRecord& contact);

}  // namespace zk::engine
