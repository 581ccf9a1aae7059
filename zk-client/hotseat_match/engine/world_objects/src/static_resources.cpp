// The conversion of admitted tumbets, tasks and graves into static sprite descriptors.
#include "zk/world_objects/static_resources.h"

#include <fmt/format.h>

#include <algorithm>

#include "zk/base/try.h"
#include "zk/sim/actor_slot.h"

namespace zk::world_objects {

namespace {

using engine::ProjectileRecord;
using engine::WorldKind;
using Descriptors = std::vector<StaticResourceDescriptor>;

// One whole unit in 16.16 fixed point, used for seconds and frame words.
constexpr std::int32_t kFixedOne = 65'536;
// These are values of a record's crate_state. Other modes, such as the 103 a touched crate gets,
// are legal too and fall through to the plain crate sprite.
constexpr std::int32_t kWaitingCrate = 100;
constexpr std::int32_t kParachuteCrate = 101;
constexpr std::int32_t kSinkingCrate = 102;
constexpr std::uint64_t kGraveGenerationLimit = 255;

std::unexpected<base::TextError> refuse(std::string_view text) {
  return std::unexpected(base::TextError(text));
}

bool is_kind(const ProjectileRecord& record, WorldKind kind) noexcept {
  return record.world.present == static_cast<std::int32_t>(kind);
}

// Sprite and frame keep their defaults: for an actor this supplies just the subject, the position
// and the place in the draw order.
std::expected<Descriptors, base::TextError> actor_descriptor(const StaticWorldState& state,
                                                             const engine::CommonRegistry& registry,
                                                             const engine::PhysicalIdentity& subject) {
  const std::uint8_t slot = subject.slot();
  // The order of the tests matters: the pointer is checked before the size, and the size before
  // the slot is read.
  if (state.actors == nullptr || slot >= state.actors->size() || !(*state.actors)[slot].occupied()) {
    return refuse(kActorNotLiveText);
  }
  const std::optional<std::uint32_t> rank = engine::physical_identity_rank(registry, subject);
  if (!rank) return refuse(kActorNoRankText);
  const sim::MatchActorSlot& actor = (*state.actors)[slot];
  StaticResourceDescriptor d;
  d.subject_class = kActorSubject;
  d.subject_index = slot;
  d.x = actor.movement.x;
  d.y = actor.movement.y;
  // Ranks are spread four apart, so rank 2 gives the base plus 8 and three numbers stay free
  // before rank 3.
  d.draw_order = kActorDrawOrder + 4 * *rank;
  return Descriptors{d};
}

std::expected<Descriptors, base::TextError> grave_descriptor(const StaticWorldState& state,
                                                             const engine::CommonRegistry& registry,
                                                             const engine::PhysicalIdentity& subject) {
  // The limit is inclusive: 255 passes and 256 is refused, before the slot is looked at.
  if (subject.value() > kGraveGenerationLimit) return refuse(kGraveGenerationText);
  const std::uint16_t slot = subject.index();
  // The slot must lie within both the fixed record count and the actual list, since the list may
  // be shorter; only then is its tag read.
  if (slot >= engine::kGraveRecords || slot >= state.graves.size() ||
      state.graves[slot].present == engine::kVacantRecordTag) {
    return refuse(kGraveNotLiveText);
  }
  const std::optional<std::uint32_t> rank = engine::physical_identity_rank(registry, subject);
  if (!rank) return refuse(kGraveNoRankText);
  const StaticGraveRecord& grave = state.graves[slot];
  StaticResourceDescriptor d;
  d.subject_class = kGraveSubject;
  d.subject_index = slot;
  d.sprite = grave_static_sprite(grave);
  d.x = grave.x;
  d.y = grave.y;
  d.frame = grave.frame;
  d.draw_order = kGraveDrawOrder + *rank;
  return Descriptors{d};
}

// Shared start for the kinds described in this file. Sprite, frame and draw order are left for the
// caller to fill in.
StaticResourceDescriptor task_descriptor(std::uint16_t index, const ProjectileRecord& record) {
  StaticResourceDescriptor d;
  d.subject_class = kTaskSubject;
  d.subject_index = index;
  d.x = record.body.x;
  d.y = record.body.y;
  return d;
}

// The crate's frame word: in mode 100 one second minus its settle counter, else its swing word.
std::uint32_t crate_frame(const ProjectileRecord& record) noexcept {
  // A settle counter of 16384 gives 49152. The subtraction is done in 64 bits so it cannot
  // overflow, and a counter above one second wraps: 65537 gives 0xFFFFFFFF.
  if (record.crate_state == kWaitingCrate) {
    return static_cast<std::uint32_t>(static_cast<std::int64_t>(kFixedOne) - record.world.settle);
  }
  // Keeps the low 16 bits, so a swing of -1 becomes 65535 and not a huge frame word.
  return static_cast<std::uint32_t>(record.crate_swing) & 0xFFFFu;
}

// Picks the description by the record's world kind. Crates, drums and anonymous objects are built
// here, while mines and weapon tasks come from the sources. Each path yields one descriptor or an
// error.
std::expected<Descriptors, base::TextError> task_kind_descriptor(const StaticWorldState& state,
                                                                 const StaticResourceSources& sources,
                                                                 std::uint16_t index,
                                                                 const ProjectileRecord& record,
                                                                 std::uint32_t rank) {
  if (is_kind(record, WorldKind::kCrate)) {
    StaticResourceDescriptor d = task_descriptor(index, record);
    d.sprite = crate_static_sprite(record.world.contents, record.crate_state);
    d.frame = crate_frame(record);
    // Crates and anonymous objects use every second number above the same base, so equal rank
    // spacing keeps the two kinds correctly interleaved. Changing one factor alone would break
    // their common order.
    d.draw_order = kCrateDrawOrder + 2 * rank;
    return Descriptors{d};
  }
  if (is_kind(record, WorldKind::kOilDrum)) {
    StaticResourceDescriptor d = task_descriptor(index, record);
    d.sprite = oil_drum_static_sprite(record.world.contents);
    // This conversion cannot refuse here, because the drum sprite is always one of the four that
    // it accepts.
    if (sources.alternate_appearance(record)) d.sprite = ZK_TRY(alternate_appearance_sprite(d.sprite));
    // Match time in 16.16 seconds: half a second gives 32768. Multiplying before dividing keeps
    // the fraction, and the 32-bit cast wraps after 65536 seconds.
    d.frame =
        static_cast<std::uint32_t>(state.tick * static_cast<std::uint64_t>(kFixedOne) / kTicksPerSecond);
    d.draw_order = kOilDrumDrawOrder + rank;
    return Descriptors{d};
  }
  if (is_kind(record, WorldKind::kAnonymous)) {
    if (record.animal.present == engine::kAbsentPartTag) return refuse(kAnonymousNoAnimalText);
    const AnimalStaticSprite animal = ZK_TRY(sources.animal_static_sprite(record));
    // The static form is looked up on the bare sprite number, before the flags are merged in,
    // because that table matches exact numbers.
    std::uint32_t sprite = animal.sprite;
    if (animal.static_form) sprite = ZK_TRY(animal_static_form(sprite));
    StaticResourceDescriptor d = task_descriptor(index, record);
    // The mask keeps stray high bits of the sprite number from mixing with the flags placed above
    // it.
    d.sprite = (sprite & 0xFFFFu) | (std::uint32_t{animal.flags} << kSpriteFlagShift);
    d.frame = animal.frame;
    // Anonymous objects are drawn with the crates: they stand in the same world-object order.
    d.draw_order = kCrateDrawOrder + 2 * rank;
    return Descriptors{d};
  }
  if (is_kind(record, WorldKind::kUnnamed)) {
    if (record.mine.present == engine::kAbsentPartTag) return refuse(kMineNoStateText);
    StaticResourceDescriptor d = ZK_TRY(sources.placed_body_static_resource(record, rank));
    // The source receives the record and rank but no table index, so the subject is filled in
    // afterwards and replaces whatever the source put there.
    d.subject_class = kTaskSubject;
    d.subject_index = index;
    return Descriptors{d};
  }
  // Whatever matched none of the kinds above is treated as a weapon task.
  StaticResourceDescriptor d = ZK_TRY(sources.weapon_task_static_resource(record, rank));
  d.subject_class = kTaskSubject;
  d.subject_index = index;
  return Descriptors{d};
}

std::expected<Descriptors, base::TextError> task_subject_descriptor(const StaticWorldState& state,
                                                                    const engine::CommonRegistry& registry,
                                                                    const StaticResourceSources& sources,
                                                                    const engine::PhysicalIdentity& subject) {
  const std::uint16_t index = subject.index();
  if (state.tasks == nullptr || index >= state.tasks->size()) return refuse(kProjectileNotLiveText);
  const ProjectileRecord& record = (*state.tasks)[index];
  // Table entries are reused, so the index alone is not enough. If entry 4 held order 7 and now
  // holds order 9, an identity with value 7 is refused and does not describe the newcomer.
  if (record.vacant() || record.order != subject.value()) return refuse(kProjectileNotLiveText);
  const std::optional<std::uint32_t> rank = engine::physical_identity_rank(registry, subject);
  if (!rank) return refuse(kProjectileNoRankText);
  return task_kind_descriptor(state, sources, index, record, *rank);
}

}  // namespace

std::uint32_t grave_static_sprite(const StaticGraveRecord& grave) noexcept {
  std::uint32_t offset = kLargeGraveOffset;
  // The bounds are exclusive: 30 is small, 31 to 60 is middle, and 61 upwards is large.
  if (grave.value < 31) {
    offset = kSmallGraveOffset;
  } else if (grave.value < 61) {
    offset = kMiddleGraveOffset;
  }
  std::uint32_t sprite = grave.base + offset;
  if (grave.flag > 0) sprite |= kMirroredSpriteFlag;
  return sprite;
}

std::uint32_t crate_static_sprite(std::int32_t contents, std::int32_t mode) noexcept {
  const bool health = contents == 0;
  // Sinking comes first because its sprites are separate constants, not offsets from the base. For
  // the rest, mode 100 adds 2, mode 101 adds 1 and any other mode adds nothing.
  if (mode == kSinkingCrate) return health ? kSinkingHealthCrateSprite : kSinkingCrateSprite;
  const std::uint32_t base = health ? kHealthCrateSprite : kCrateSprite;
  if (mode == kWaitingCrate) return base + 2;
  if (mode == kParachuteCrate) return base + 1;
  return base;
}

std::uint32_t oil_drum_static_sprite(std::int32_t damage) noexcept {
  // One sprite step per 25 damage: 30 gives 1, 50 gives 2, 75 gives 3. The clamp holds 100 and
  // above at 3 and negative damage at 0, and the 64-bit product cannot overflow.
  const std::int64_t step = std::int64_t{damage} * 4 / 100;
  return kOilDrumSprite + static_cast<std::uint32_t>(std::clamp<std::int64_t>(step, 0, 3));
}

// Accepts the four drum sprites and the two plain crate sprites. The waiting and parachute crate
// sprites, base plus 2 and plus 1, are refused with the number in the text.
std::expected<std::uint32_t, base::TextError> alternate_appearance_sprite(std::uint32_t sprite) {
  if (sprite >= kOilDrumSprite && sprite <= kOilDrumSprite + 3) return kAlternateObjectSprite;
  if (sprite == kCrateSprite) return kSinkingCrateSprite;
  if (sprite == kHealthCrateSprite) return kSinkingHealthCrateSprite;
  return std::unexpected(base::TextError(fmt::format(fmt::runtime(kAlternateAppearanceText), sprite)));
}

std::expected<std::uint32_t, base::TextError> animal_static_form(std::uint32_t sprite) {
  // The list has a gap: 457 has no static form and is refused like any unknown number.
  switch (sprite) {
    case 456:
      return 534;
    case 458:
      return 535;
    case 459:
      return 536;
    case 460:
      return 537;
    case 461:
      return 538;
    default:
      return std::unexpected(base::TextError(fmt::format(fmt::runtime(kAnimalConversionText), sprite)));
  }
}

std::expected<Descriptors, base::TextError> verify_static_world_resource(
    const StaticWorldState& state, const engine::CommonRegistry& registry,
    const StaticResourceSources& sources, const engine::PhysicalIdentity& subject) {
  switch (subject.kind()) {
    case kActorSubject:
      return actor_descriptor(state, registry, subject);
    case kTaskSubject:
      return task_subject_descriptor(state, registry, sources, subject);
    case kGraveSubject:
      return grave_descriptor(state, registry, subject);
    default:
      // A subject of another kind is no error: it gives success with an empty list. The three
      // handled kinds give one descriptor or a refusal, so callers must tell empty from failed.
      return Descriptors{};
  }
}

}  // namespace zk::world_objects
