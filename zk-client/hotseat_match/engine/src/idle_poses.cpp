// The idle poses. A put-away or base sprite is entered by queueing it behind what plays: the sprite
// that plays now is either finished (a put-away at its end) or driven by the engine at rate 0 (an
// aim sprite at its centre), so the movement's provider step moves on to the queued one at once.
// While the playing sprite still runs (a walk cycle finishing), the switch already waits at the end
// of the queue and is not queued again: a slow animation would otherwise fill the queue.
#include "zk/engine/idle_poses.h"

#include <algorithm>
#include <memory>
#include <optional>

#include "zk/base/crash.h"
#include "zk/base/try.h"
#include "zk/engine/actor_modes.h"
#include "zk/engine/slot_table.h"
#include "zk/sim/movement.h"
#include "zk/sim/movement_resources.h"
#include "zk/sim/spawn_placement.h"

namespace zk::engine {

using sim::MatchActorSlot;
using sim::ProviderEntry;

namespace {

// The sprite waiting last in the slot's provider queue, or 0 when nothing waits.
std::uint32_t last_waiting_sprite(const sim::ProviderQueue& q) noexcept {
  if (q.queue_write == q.queue_read) return 0;
  return q.queue[(q.queue_write + sim::kProviderQueueSlots - 1) % sim::kProviderQueueSlots].sprite;
}

// The pose table: the poses at rest first, then the aim sprites.
constexpr std::array<PoseRow, 41> kIdlePoseTable{{
    {94, 97, false},   {100, 103, false}, {144, 148, false}, {147, 148, false}, {217, 220, false},
    {223, 226, false}, {229, 232, false}, {235, 238, false}, {241, 244, false}, {247, 250, false},
    {253, 256, false}, {265, 297, false}, {271, 274, false}, {285, 288, false}, {291, 294, false},
    {300, 306, false}, {303, 306, false}, {309, 315, false}, {318, 315, false}, {321, 342, false},
    {327, 342, false}, {331, 342, false}, {339, 342, false}, {112, 109, true},  {135, 138, true},
    {141, 169, true},  {154, 163, true},  {157, 160, true},  {172, 178, true},  {181, 187, true},
    {190, 196, true},  {199, 205, true},  {208, 214, true},  {348, 351, true},  {357, 360, true},
    {366, 375, true},  {369, 372, true},  {381, 387, true},  {393, 402, true},  {408, 414, true},
    {420, 426, true},
}};

// The pose table by sprite number, for the lookups that every idle tumbet makes every tick: for each
// sprite up to the largest in the table, one more than the index of its first row as sprite (0: none)
// and whether some row puts away to it.
struct PoseIndex {
  static constexpr std::uint32_t kSprites = 512;
  std::array<std::uint8_t, kSprites> row_of{};
  std::array<bool, kSprites> put_away{};
};

constexpr PoseIndex pose_index() {
  PoseIndex index;
  for (std::size_t i = 0; i < kIdlePoseTable.size(); ++i) {
    const PoseRow& row = kIdlePoseTable[i];
    if (index.row_of[row.sprite] == 0) index.row_of[row.sprite] = static_cast<std::uint8_t>(i + 1);
    index.put_away[row.put_away] = true;
  }
  return index;
}

constexpr PoseIndex kPoseIndex = pose_index();
static_assert(kIdlePoseTable.size() < 255, "a row number fits the index byte");
static_assert(std::ranges::all_of(kIdlePoseTable, [](const PoseRow& row) {
  return row.sprite < PoseIndex::kSprites && row.put_away < PoseIndex::kSprites;
}));

// The fidget sprites, every third from 48 to 90, stay as they are at rest.
constexpr std::uint32_t kIdleFidgetFirst = 48;
constexpr std::uint32_t kIdleFidgetLast = 90;
constexpr std::uint32_t kIdleFidgetSpacing = 3;

// The weapon profiles whose weapon stays out however long the tumbet idles: kind 4 with type 6 or 12.
constexpr std::uint32_t kWeaponKeptOutKind = 4;
constexpr std::array<std::uint32_t, 2> kWeaponKeptOutTypes{6, 12};

std::expected<ProviderEntry, base::TextError> lookup_idle_sprite(sim::MatchSpriteTable& sprites,
                                                                 std::uint32_t sprite) {
  return sprites.lookup_match_sprite(sprite, 0);
}

std::optional<bool> idle_team_surrendered(const MatchActorSlot& slot,
                                          const SurrenderFlags& surrendered) noexcept {
  const std::uint32_t team = slot.movement.team;
  if (team < 1 || team > surrendered.size()) return std::nullopt;
  return surrendered[team - 1] != 0;
}

bool idle_sprite_stays(std::uint32_t sprite) noexcept {
  if (sprite >= kIdleFidgetFirst && sprite <= kIdleFidgetLast &&
      (sprite - kIdleFidgetFirst) % kIdleFidgetSpacing == 0)
    return true;
  const std::optional<PoseRow> row = pose_row(sprite);
  return row && !row->aim;
}

// One step of an aim sprite's frame toward its centre.
std::int32_t aim_frame_toward_centre(std::int32_t value) noexcept {
  const std::int64_t distance = static_cast<std::int64_t>(value) - kAimFrameCentre;
  if (distance >= -kAimFrameSnap && distance <= kAimFrameSnap) return kAimFrameCentre;
  return static_cast<std::int32_t>((static_cast<std::int64_t>(value) * kAimFrameFactor) / 65536 +
                                   kAimFrameOffset);
}

}  // namespace

std::optional<PoseRow> pose_row(std::uint32_t sprite) noexcept {
  if (sprite >= PoseIndex::kSprites || kPoseIndex.row_of[sprite] == 0) return std::nullopt;
  return kIdlePoseTable[kPoseIndex.row_of[sprite] - 1u];
}

bool is_aim_sprite(std::uint32_t sprite) noexcept {
  const std::optional<PoseRow> row = pose_row(sprite);
  return row && row->aim;
}

bool is_put_away_sprite(std::uint32_t sprite) noexcept {
  return sprite < PoseIndex::kSprites && kPoseIndex.put_away[sprite];
}

std::uint32_t idle_base_sprite(const MatchActorSlot& slot, bool surrendered) noexcept {
  if (surrendered) return kSpriteSurrender;
  if (slot.health.bound == 1 && slot.health.record.health < sim::kWeakHealth) return sim::kSpriteIdleWeak;
  return sim::kSpriteIdle;
}

std::expected<std::vector<ProviderEntry>, MovementSessionError> idle_base_resource(
    sim::MatchSpriteTable& sprites, std::uint32_t sprite) {
  const auto missing = [](const base::TextError&) {
    return MovementSessionError::invalid(kIdleBaseResourceLabel);
  };
  std::vector<ProviderEntry> records;
  if (sprite == kSpriteSurrender)
    records.push_back(ZK_TRY_WITH(lookup_idle_sprite(sprites, kSpriteSurrenderFirst), missing));
  records.push_back(ZK_TRY_WITH(lookup_idle_sprite(sprites, sprite), missing));
  return records;
}

std::expected<std::vector<ProviderEntry>, MovementSessionError> actor_idle_pose(
    const MatchActorSlot& slot, const SurrenderFlags& surrendered, sim::MatchSpriteTable& sprites) {
  const std::optional<bool> team_surrender = idle_team_surrendered(slot, surrendered);
  if (!team_surrender) return std::unexpected(MovementSessionError::invalid(kIdleTeamIdentityLabel));
  const std::uint32_t sprite = slot.movement.provider.current.sprite;
  const std::optional<PoseRow> row = pose_row(sprite);
  if (!row || row->aim || (*team_surrender && sprite == kSpriteSurrender))
    return std::vector<ProviderEntry>{};
  if (auto put_away = lookup_idle_sprite(sprites, row->put_away))
    return std::vector<ProviderEntry>{*put_away};
  return idle_base_resource(sprites, idle_base_sprite(slot, *team_surrender));
}

std::expected<IdlePose, base::TextError> idle_pose_for_mode_switch(const MatchActorSlot& slot,
                                                                   const SurrenderFlags& surrendered,
                                                                   sim::MatchSpriteTable& sprites) {
  auto items = actor_idle_pose(slot, surrendered, sprites);
  if (!items) return std::unexpected(session_text(items.error()));
  return IdlePose{std::move(*items), false};
}

std::expected<void, MovementSessionError> return_to_idle(std::uint64_t slot_number, MatchActorSlot& slot,
                                                         const EngineInventory& inventory,
                                                         sim::MatchSpriteTable& sprites) {
  if (slot.movement.mode != sim::MovementMode::kIdle) return {};
  const std::optional<bool> surrendered = idle_team_surrendered(slot, inventory.surrendered);
  if (!surrendered) return std::unexpected(MovementSessionError::invalid(kIdleTeamIdentityLabel));
  const std::uint32_t base = idle_base_sprite(slot, *surrendered);
  const ProviderEntry& current = slot.movement.provider.current;
  if ((*surrendered && current.sprite == kSpriteSurrenderFirst) || current.sprite == base) return {};
  // A pose that stays (a fidget, for one) is neither put away nor aimed, and nothing is done for it:
  // the many idle tumbets in such a pose leave here, before the working copy and the steps below are
  // set up.
  if (!is_put_away_sprite(current.sprite) && !is_aim_sprite(current.sprite) &&
      idle_sprite_stays(current.sprite)) {
    return {};
  }

  const auto core_failure = [slot_number](sim::PreparedMovementError e) {
    return MovementSessionError::actor_slot(slot_number, std::move(e));
  };
  // The changes are made on a copy that replaces the slot only when they all succeeded. The copy is
  // taken at the first change: most idle tumbets keep their pose, and for them the slot (which is
  // large) is neither copied nor written back. It lives on the heap: an empty std::optional of the
  // slot would still cost a blanking of the slot's size on every call.
  std::unique_ptr<MatchActorSlot> working;
  const auto copy = [&]() -> MatchActorSlot& {
    if (working == nullptr) working = std::make_unique<MatchActorSlot>(slot);
    return *working;
  };
  const std::uint32_t waiting = last_waiting_sprite(slot.movement.provider);
  const auto to_base = [&]() -> std::expected<void, MovementSessionError> {
    const std::vector<ProviderEntry> records = ZK_TRY(idle_base_resource(sprites, base));
    if (waiting == records.back().sprite) return {};
    // A queue with no room left for the base (a long descent after a jump queues its sprites again
    // on every tick) starts over from empty: the tumbet is idle, and what waits there is stale.
    const MatchActorSlot& now = working != nullptr ? *working : slot;
    const bool reset = records.size() > provider_queue_room(now.movement.provider);
    ZK_TRY_WITH(sim::append_provider_items(copy(), reset, records), core_failure);
    return {};
  };

  if (is_put_away_sprite(current.sprite)) {
    if (current.phase < kPutAwayFinished) return {};
    ZK_TRY(to_base());
  } else if (is_aim_sprite(current.sprite)) {
    const std::optional<PoseRow> row = pose_row(current.sprite);
    ZK_CHECK(row.has_value(), "an aim sprite has its pose row");
    if (current.phase != kAimFrameCentre) {
      if (current.rate != 0) return {};
      copy().movement.provider.current.phase = aim_frame_toward_centre(current.phase);
    } else if (row->put_away == base) {
      ZK_TRY(to_base());
    } else if (auto put_away = lookup_idle_sprite(sprites, row->put_away)) {
      if (waiting == put_away->sprite) return {};
      ZK_TRY_WITH(sim::append_provider_metadata(copy(), *put_away), core_failure);
    } else {
      ZK_TRY(to_base());
    }
  } else if (idle_sprite_stays(current.sprite)) {
    return {};
  } else {
    ZK_TRY(to_base());
  }
  if (working != nullptr) slot = *working;
  return {};
}

IdleWeaponCheck idle_weapon_check(const IdleWeaponSlot& slot, std::span<const IdleWeaponProfile> weapons,
                                  sim::MovementMode mode, bool idle_this_tick) noexcept {
  if (!slot.selection_present || slot.selected_weapon >= weapons.size()) return {};
  IdleWeaponCheck check{false, slot.selected_weapon};
  const IdleWeaponProfile& profile = weapons[slot.selected_weapon];
  const bool kept_out = profile.kind == kWeaponKeptOutKind &&
                        std::ranges::find(kWeaponKeptOutTypes, profile.type) != kWeaponKeptOutTypes.end();
  check.put_away = mode == sim::MovementMode::kIdle && idle_this_tick &&
                   slot.idle_counter > kIdleWeaponTicks && slot.idle_words[0] != 0 &&
                   slot.idle_words[1] != 0 && !kept_out;
  return check;
}

}  // namespace zk::engine
