// The principal visits of the actor step: the two rope visits that the actor step runs itself (the
// synchronous head prefix, which grows a thrown rope and anchors it where it meets the terrain, and
// the rope step of an idle actor drawing its weapon), the line probe the head prefix marches along
// the rope, and the visit-result converters that turn a visit's failure text into the step's
// MovementSessionError while keeping the text as the tick's last failure text.
//
// A visit reports its failure as an owned text. The converter stores that text (dropping the one
// stored before) and fails with `Invalid` and the visit's label; the engine tick later reports the
// stored text, not the label.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "zk/base/text_error.h"
#include "zk/engine/session_error.h"

namespace zk::terrain_source {
class TerrainSource;
}  // namespace zk::terrain_source

namespace zk::engine {

class CommonRegistry;
class GirderStamper;
class RopeHost;
class TerrainChangeLog;
struct ActorTable;
struct EngineInventory;
struct ModeContext;
struct RequestJournal;

// ---------------------------------------------------------------------------------------------
// Visit-result converters.

// The labels of the principal step's visits and of the weapon commands' visits.
inline constexpr std::string_view kMobilitySynchronousActorVisit = "mobility synchronous actor visit";
inline constexpr std::string_view kUtilitySynchronousActorPrincipal = "utility synchronous actor principal";
inline constexpr std::string_view kNuclearNormalPrincipal = "Nuclear normal principal";
inline constexpr std::string_view kFirearmSynchronousActorVisit = "firearm synchronous actor visit";
inline constexpr std::string_view kPlacedActorPrincipal = "placed actor principal";
inline constexpr std::string_view kStrikeActorPrincipal = "strike actor principal";
inline constexpr std::string_view kAnimalActorPrincipal = "animal actor principal";
inline constexpr std::string_view kAnimalHerdSuffix = "animal herd suffix";
inline constexpr std::string_view kTerrainToolActorPrincipal = "terrain-tool actor principal";
inline constexpr std::string_view kMeleeSynchronousActorVisit = "melee synchronous actor visit";
inline constexpr std::string_view kAnimalClass2Input = "animal class2 input";
inline constexpr std::string_view kUtilityNormalFire = "utility normal Fire";
inline constexpr std::string_view kNuclearNormalInput = "Nuclear normal input";
inline constexpr std::string_view kToolSkipModeExit = "tool Skip mode exit";
inline constexpr std::string_view kStrikeClass3Input = "strike class3 input";
inline constexpr std::string_view kAirborneKamikazeInput = "airborne Kamikaze input";
inline constexpr std::string_view kPlacedClass2Input = "placed class2 input";
// The labels of the two rope visits of this file.
inline constexpr std::string_view kRopeHeadPrefixLabel = "rope synchronous head prefix";
inline constexpr std::string_view kRopeIdleWeaponDrawLabel = "rope idle weapon draw";

// The tick's last failure text: the detailed text of the latest failed visit (the tick world's
// `last_failure` record).
using LastFailureText = std::optional<std::string>;

// Stores `text` as the last failure text (dropping the previous one) and gives `Invalid` with the
// label. The label must be a string constant (the error keeps only a view of it).
[[nodiscard]] MovementSessionError store_visit_failure(LastFailureText& last_failure, base::TextError text,
                                                       std::string_view label);

// A visit's result as the step's result: success passes through with its value; a failure goes
// through store_visit_failure.
template <typename T>
[[nodiscard]] std::expected<T, MovementSessionError> convert_visit_result(
    LastFailureText& last_failure, std::expected<T, base::TextError> result, std::string_view label) {
  if (!result) return std::unexpected(store_visit_failure(last_failure, std::move(result).error(), label));
  if constexpr (std::is_void_v<T>) {
    return {};
  } else {
    return std::move(*result);
  }
}

// ---------------------------------------------------------------------------------------------
// The actor's rope record in the inventory.

// The inventory's 20-byte rope record of an actor: five little-endian words.
struct InventoryRopeRecord {
  std::int32_t length = 0;  // whole pixels
  std::int32_t limit = 0;   // whole pixels: the longest the rope may grow
  std::uint32_t angle = 0;  // a BinaryAngle in the low 16 bits
  std::uint32_t active = 0;
  std::int32_t level = 0;  // 16.16, smoothed towards 1.0 while the actor aims
  friend bool operator==(const InventoryRopeRecord&, const InventoryRopeRecord&) = default;
};

[[nodiscard]] InventoryRopeRecord read_inventory_rope_record(
    const std::array<std::uint8_t, 20>& bytes) noexcept;
void write_inventory_rope_record(std::array<std::uint8_t, 20>& bytes,
                                 const InventoryRopeRecord& record) noexcept;

// ---------------------------------------------------------------------------------------------
// The rope host.

// The parts of the tick world that the rope visits lend to the rope host for one visit.
struct RopeHostContext {
  ActorTable* actors = nullptr;
  RequestJournal* journal = nullptr;
  const terrain_source::TerrainSource* terrain = nullptr;
  TerrainChangeLog* changes = nullptr;
  const GirderStamper* girders = nullptr;
  CommonRegistry* registry = nullptr;
  EngineInventory* inventory = nullptr;
};

// What the rope host reports of an actor's rope: its type, its length and hold words and the
// position of its head (16.16).
struct RopeDescriptor {
  std::uint32_t type = 0;
  std::uint32_t length_word = 0;
  std::uint32_t hold_word = 0;
  std::int32_t head_x = 0;
  std::int32_t head_y = 0;
  friend bool operator==(const RopeDescriptor&, const RopeDescriptor&) = default;
};

// The first words of the weapon record of an actor's rope.
struct RopeWeaponRecord {
  std::array<std::int32_t, 4> values{};
  friend bool operator==(const RopeWeaponRecord&, const RopeWeaponRecord&) = default;
};

// The rope host's slot operations and the weapon and world services the head prefix runs, each on
// the parts the context lends. Every failure is an owned display text.
class RopeHeadServices {
 public:
  virtual ~RopeHeadServices() = default;
  // "match actor slot" when the slot is vacant.
  [[nodiscard]] virtual std::expected<RopeDescriptor, base::TextError> read_rope_descriptor(
      RopeHostContext& context, std::uint64_t slot) = 0;
  // Stores the value in the slot word the selector (0 to 2) chooses.
  [[nodiscard]] virtual std::expected<void, base::TextError> set_rope_slot_selector(RopeHostContext& context,
                                                                                    std::uint64_t slot,
                                                                                    std::uint32_t selector,
                                                                                    std::uint32_t value) = 0;
  // Places the rope head at a 16.16 position against the terrain with its changes.
  [[nodiscard]] virtual std::expected<void, base::TextError> place_rope_head(RopeHostContext& context,
                                                                             std::uint64_t slot,
                                                                             std::int32_t x,
                                                                             std::int32_t y) = 0;
  // Whether the rope, from where its head now is, makes contact at the point (16.16).
  [[nodiscard]] virtual std::expected<bool, base::TextError> test_rope_point(RopeHostContext& context,
                                                                             std::uint64_t slot,
                                                                             std::int32_t x,
                                                                             std::int32_t y) = 0;
  [[nodiscard]] virtual std::expected<void, base::TextError> add_rope_counter(RopeHostContext& context,
                                                                              std::uint64_t slot,
                                                                              std::int32_t delta) = 0;
  // Rope field 0 or 1.
  [[nodiscard]] virtual std::expected<std::int32_t, base::TextError> read_rope_field(
      RopeHostContext& context, std::uint64_t slot, std::uint32_t selector) = 0;
  // Starts the rope sprite (match sprite 22) on the actor with the value.
  [[nodiscard]] virtual std::expected<void, base::TextError> start_rope_sprite(RopeHostContext& context,
                                                                               std::uint64_t slot,
                                                                               std::uint32_t value) = 0;
  // "match actor slot" when the slot is vacant.
  [[nodiscard]] virtual std::expected<RopeWeaponRecord, base::TextError> read_weapon_record(
      RopeHostContext& context, std::uint64_t slot) = 0;
  [[nodiscard]] virtual std::expected<void, base::TextError> write_weapon_record(
      RopeHostContext& context, std::uint64_t slot, const RopeWeaponRecord& record) = 0;
  // The attach step after an anchor was found.
  [[nodiscard]] virtual std::expected<void, base::TextError> attach_rope_host(RopeHostContext& context,
                                                                              std::uint64_t slot) = 0;
  // Ends the actor's rope use: clears the weapon in use, flushes the requests, records the release.
  [[nodiscard]] virtual std::expected<void, base::TextError> release_rope(RopeHostContext& context,
                                                                          std::uint64_t slot) = 0;
  // The herd step of the current physical animal actor; its result byte.
  [[nodiscard]] virtual std::expected<std::uint8_t, base::TextError> step_current_animal_actor(
      RopeHostContext& context, std::uint64_t slot) = 0;
  // The release byte of the weapon table's entry for the actor's selected weapon.
  [[nodiscard]] virtual std::uint8_t selected_weapon_release_byte(const RopeHostContext& context,
                                                                  std::uint64_t slot) = 0;
};

// ---------------------------------------------------------------------------------------------
// The rope visits.

// What the rope visits take of the tick world beside the actor table and the change log.
struct RopeVisitWorld {
  RequestJournal* journal = nullptr;
  const terrain_source::TerrainSource* terrain = nullptr;
  const GirderStamper* girders = nullptr;  // the match's girder bank, for the changed terrain
  CommonRegistry* registry = nullptr;
  EngineInventory* inventory = nullptr;
  LastFailureText* last_failure = nullptr;
  RopeHeadServices* services = nullptr;  // the head prefix
  // The idle weapon draw's rope step.
  RopeHost* rope_host = nullptr;
  ModeContext* mode_context = nullptr;
};

// The rope types whose head prefix ignores the reach, length and hold refusals.
inline constexpr std::array<std::uint32_t, 6> kRopeTypesWithoutRefusal{112, 114, 117, 118, 119, 123};
// entry_tail magnitudes above this refuse the head prefix.
inline constexpr std::uint32_t kRopeEntryTailLimit = 0x7FFFF;
// Pixels the rope grows per tick while its head flies.
inline constexpr std::int32_t kRopeGrowthPerTick = 20;
// The slot sound of a rope that met the terrain.
inline constexpr std::uint32_t kRopeAnchorSound = 55;
// The value the rope sprite starts with when the rope is anchored.
inline constexpr std::uint32_t kRopeAnchorSpriteValue = 120;

// The synchronous head prefix for actor N: grows a flying rope by 20 pixels, probes along it and
// anchors it where it meets the terrain; then, for an actor herding in mode 120, runs the current
// animal's herd step. The result is the herd step's byte (0 when it did not run). A failure stores
// its text as the last failure text and fails with `Invalid` ("rope synchronous head prefix"); the
// slots, the journal and the actor's rope record are then as they were (the rope host's own records
// are the host's).
[[nodiscard]] std::expected<std::uint8_t, MovementSessionError> rope_head_prefix_visit(
    RopeVisitWorld& world, ActorTable& actors, TerrainChangeLog& changes, std::uint64_t slot);

// The rope step of an idle actor that draws a rope weapon: one rope step in mode 103 with the rope
// argument and the parameters 0, 4 and 0. A failure stores its text and fails with `Invalid`
// ("rope idle weapon draw"), leaving the slots, the journal and the inventory as they were. The mode
// context must lend the world's journal and inventory.
[[nodiscard]] std::expected<void, MovementSessionError> rope_idle_weapon_draw(RopeVisitWorld& world,
                                                                              ActorTable& actors,
                                                                              TerrainChangeLog& changes,
                                                                              std::uint64_t slot,
                                                                              std::uint32_t rope_argument);

// ---------------------------------------------------------------------------------------------
// The line probe.

// The flag word's bit that enables the march.
inline constexpr std::uint32_t kProbeMarchFlag = 1u << 18;

struct LineProbeRequest {
  std::int32_t x = 0;  // 16.16
  std::int32_t y = 0;
  std::int32_t step_x = 0;  // 16.16
  std::int32_t step_y = 0;
  std::int32_t count = 0;
  std::uint32_t flags = 0;
  friend bool operator==(const LineProbeRequest&, const LineProbeRequest&) = default;
};

// Marches from the start point (moved to its whole pixel) by the step, reading the changed terrain's
// pixel at each point: the index of the first set pixel, nothing when none is set in `count` steps
// or the march is not enabled, or the terrain's failure text.
[[nodiscard]] std::expected<std::optional<std::uint32_t>, base::TextError> march_probe_line(
    const LineProbeRequest& request, const RopeHostContext& context);

}  // namespace zk::engine
