// The rope host: the engine-side owner of the Zedid Uziv (weapon 29). It answers the commands that
// the command dispatch routes to it for the actor whose rope is selected or who is on the rope
// (aiming, firing from the ground, re-firing in the air, jumping off, the vertical inputs while
// hanging, and fire while hanging, which uses the selected weapon from the rope), switches the actor
// between the rope's movement modes, commits a rope use when a flying rope hooks and closes the
// weapon use of the actor. The swing and reel of a hanging tumbet, the hooking test and the growth
// of a flying rope belong to the simulation core and the engine's rope visits; the host only starts
// and stops them through movement modes and rope words.
//
// Every operation works on one actor slot and either succeeds or fails with a sentence. A failure
// leaves no trace: the slots, the journal, the inventory, the turn, the rope sprite table, the
// receipts and the activity flag are taken back to what they were when the operation started. A
// command whose preconditions are not met is not handled and changes nothing.
//
// Names of the engine cells: the hook flag, the re-fire count and the extending flag (the rope words
// 0, 1 and 2) are the movement record's `body_mid[0]`, `body_mid[1]` and `entry_tail`; the rope shot
// record (length, reach, angle, rope word) is the inventory's InventoryRopeRecord (length, limit,
// angle, active); the weapon-use record is the actor's ExitRecord (weapon in use `exit_word`, use
// count `exit_count`, settled use count `exit_limit`, availability `exit_flag`, the use flag pair
// `closing_count` and `closing_limit`); the rope lock word is InventorySlotWords::rope_active; the
// tool word is the movement record's `entry_word` and the fall-damage word its `context_flag`; the
// binding words are the slot's up and down input words; the jump guard byte and word are the slot's
// `jump_lock` and `jump_boost`.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "zk/base/text_error.h"
#include "zk/engine/rope_sprites.h"
#include "zk/sim/actor_slot.h"
#include "zk/sim/movement_mode.h"
#include "zk/weapons/configured_weapon.h"

namespace zk::sim {
class MatchSpriteTable;
struct TurnRecord;
}  // namespace zk::sim

namespace zk::engine {
struct ActorStepInventory;
struct ActorTable;
struct EngineInventory;
struct MatchCommand;
struct ModeContext;
struct RequestJournal;
}  // namespace zk::engine

namespace zk::rope_host {

inline constexpr std::uint8_t kRopeWeapon = 29;
// The movement input codes of a hanging tumbet: the jump releases, the other is consumed.
inline constexpr std::uint32_t kRopeJumpInput = 1029;
inline constexpr std::uint32_t kRopeHoldInput = 1030;
// The journal codes of a weapon use starting and ending.
inline constexpr std::uint32_t kRopeUseStarts = 1060;
inline constexpr std::uint32_t kRopeUseEnds = 1061;
// The sprites of a hooked rope and of a release.
inline constexpr std::uint32_t kRopeHangSprite = 22;
inline constexpr std::uint32_t kRopeReleaseSprite = 23;
// The aim moves in steps of 512 over 0..65,536.
inline constexpr std::int32_t kRopeAimStep = 512;
inline constexpr std::int32_t kRopeAimLimit = 65536;
// A release throws the rope angle into 26,214..39,321 around straight up.
inline constexpr std::uint32_t kRopeReleaseLowest = 26214;
inline constexpr std::uint32_t kRopeReleaseHighest = 39321;
inline constexpr std::size_t kRopeReceiptLimit = 1024;

inline constexpr std::string_view kRopeActorSlotUnavailable = "The rope actor slot is unavailable.";
inline constexpr std::string_view kRopePhysicalSlotUnavailable = "The rope physical slot is unavailable.";
inline constexpr std::string_view kRopeDescriptorUnavailable = "The selected rope descriptor is unavailable.";
inline constexpr std::string_view kRopeProfileMissing =
    "The current rope mode has no checked original rope profile.";
inline constexpr std::string_view kRopePayloadDisagrees =
    "The current descriptor does not match the rope attachment424 payload.";
inline constexpr std::string_view kRopeReceiptsFull = "The committed rope use receipt budget is full.";
inline constexpr std::string_view kAttachedToolWithoutProducer =
    "The selected attached tool has no installed checked direct producer.";
inline constexpr std::string_view kAttachedToolNotTeleport =
    "This attached tool is not the installed4/10 Teleport producer.";

// What the engine's rope step hands over when a flying rope hooks: the actor identity (team and
// member), a word passed on to the recovery of the actor, three words the host does not read, and
// the weapon in use.
struct RopeAttachmentPayload {
  std::uint32_t team = 0;
  std::uint32_t member = 0;
  std::uint64_t word = 0;
  std::array<std::uint32_t, 3> reserved{};
  std::uint32_t weapon = 0;
  friend bool operator==(const RopeAttachmentPayload&, const RopeAttachmentPayload&) = default;
};

struct RopeUseReceipt {
  std::uint64_t slot = 0;
  RopeAttachmentPayload payload{};
  friend bool operator==(const RopeUseReceipt&, const RopeUseReceipt&) = default;
};

// The uses of the selected weapon from the rope and the recovery of a hooked actor, which belong to
// other layers (the weapons, the placed explosives, the strikes, the attached tools).
class RopeHostServices {
 public:
  virtual ~RopeHostServices() = default;
  // Re-runs the actor's prepared movement against the terrain with its changes.
  [[nodiscard]] virtual std::expected<void, base::TextError> recover_actor_on_staged_terrain(
      std::uint64_t slot, std::uint64_t word, bool recover_weapon) = 0;
  // A throw (kind 1 with mode 2) and a drop (kind 2) from the rope.
  [[nodiscard]] virtual std::expected<void, base::TextError> attached_throw(std::uint64_t slot) = 0;
  [[nodiscard]] virtual std::expected<void, base::TextError> drop_from_rope(std::uint64_t slot) = 0;
  // The strike called from the rope (kind 3).
  [[nodiscard]] virtual std::expected<void, base::TextError> strike_from_rope(std::uint64_t slot) = 0;
  // The Pneumatic Drill, the Girder and the Nuclear Bomb fired from the rope.
  [[nodiscard]] virtual std::expected<void, base::TextError> attached_tool_host(std::uint64_t slot) = 0;
  // The Teleport fired from the rope.
  [[nodiscard]] virtual std::expected<void, base::TextError> attached_teleport(std::uint64_t slot) = 0;
};

// What one rope operation borrows. Nothing is owned here.
struct RopeContext {
  engine::ActorTable* actors = nullptr;
  engine::RequestJournal* journal = nullptr;
  engine::EngineInventory* inventory = nullptr;
  sim::TurnRecord* turn = nullptr;
  std::span<const weapons::ConfiguredWeapon> weapons{};
  std::uint8_t fall_damage = 0;  // `config.fall_damage`
  sim::MatchSpriteTable* sprites = nullptr;
  engine::RopeSpriteTable* rope_sprites = nullptr;
  engine::ModeContext* modes = nullptr;  // the idle return of mode 101
  std::vector<RopeUseReceipt>* receipts = nullptr;
  bool* rope_activity = nullptr;
  RopeHostServices* services = nullptr;
  // The actor step's records, where the aim on the ground is kept as the actor's aim record (null:
  // nothing is kept, as for the rope visits, which aim nothing).
  engine::ActorStepInventory* actor_inventory = nullptr;
};

// What the dispatcher passes with a command.
struct RopeCommandContext {
  std::uint64_t slot = 0;
  sim::MovementMode mode = sim::MovementMode::kIdle;
  std::int16_t swing = 0;
  std::uint8_t weapon_selection = 0;  // the selected weapon's number
  std::optional<weapons::RopeGroup> rope{};
  bool action = false;  // the turn phase allows a weapon use
};

// The state a hanging tumbet uses its weapon with.
struct RopeAttachmentState {
  std::uint32_t weapon_in_use = 0;
  std::uint32_t availability = 0;
  std::int32_t kind = 0;
  std::int32_t subkind = 0;
  std::int32_t mode = 0;
  std::int32_t uses = 0;
  std::uint32_t rope_word = 0;
  std::int32_t charge = 0;
  std::int32_t use_flag = 0;
  std::int32_t settled_use_flag = 0;
  friend bool operator==(const RopeAttachmentState&, const RopeAttachmentState&) = default;
};

struct RopeDescriptorState {
  sim::MovementMode mode = sim::MovementMode::kIdle;
  std::uint32_t weapon_in_use = 0;
  std::uint32_t availability = 0;
  std::int32_t kind = 0;
  std::int32_t subkind = 0;
  std::int32_t descriptor_mode = 0;
  friend bool operator==(const RopeDescriptorState&, const RopeDescriptorState&) = default;
};

struct RopeShotState {
  bool started = false;
  std::int32_t refire = 0;
  std::uint64_t word = 0;
  std::uint32_t angle = 0;
};

struct RopeShotParameters {
  std::int32_t aim = 0;
  std::int32_t facing = 1;
  std::int32_t repeat = 0;
};

// The mode switch's provider input: the queue reset byte and up to two sprites.
struct RopeProviderInput {
  bool reset = false;
  std::array<sim::ProviderEntry, 2> items{};
  std::uint32_t count = 0;
};

// The undo of one rope operation: the slots and the journal under their marks, and copies of the
// inventory, the turn, the receipt count, the activity flag and the rope sprite table. Unless
// committed, the destructor takes everything back.
class RopeTransaction {
 public:
  explicit RopeTransaction(RopeContext& context);
  RopeTransaction(const RopeTransaction&) = delete;
  RopeTransaction& operator=(const RopeTransaction&) = delete;
  ~RopeTransaction();
  void commit();

 private:
  struct Saved;
  RopeContext* context_;
  std::unique_ptr<Saved> saved_;
};

// The rope angle a release from a swing gives: the swing plus 32,768, kept inside 26,214..39,321.
[[nodiscard]] std::uint32_t rope_release_angle(std::int16_t swing) noexcept;
// The aim after one step of the vertical input: up by 512 with `up`, else down by 512, kept inside
// 0..65,536 and rounded down to a multiple of 512.
[[nodiscard]] std::int32_t stepped_rope_aim(std::int32_t aim, bool up) noexcept;
// The rope shot's angle for the aim and facing.
[[nodiscard]] std::uint32_t rope_shot_angle(std::int32_t aim, std::int32_t facing) noexcept;

// Whether the command was handled.
[[nodiscard]] std::expected<bool, base::TextError> handle_rope_command(
    RopeContext& context, const engine::MatchCommand& command, const RopeCommandContext& command_context);

[[nodiscard]] std::expected<void, base::TextError> switch_rope_mode(RopeContext& context, std::uint64_t slot,
                                                                    sim::MovementMode mode,
                                                                    const RopeProviderInput& input);
[[nodiscard]] std::expected<void, base::TextError> fire_rope_shot(RopeContext& context, std::uint64_t slot,
                                                                  RopeShotState& shot,
                                                                  const RopeShotParameters& parameters);
[[nodiscard]] std::expected<void, base::TextError> commit_rope_use(RopeContext& context, std::uint64_t slot,
                                                                   const RopeAttachmentPayload& payload);
// Ends the weapon use: the use is journaled and its pending ammunition consumed.
[[nodiscard]] std::expected<void, base::TextError> end_rope_use(RopeContext& context, std::uint64_t slot);
[[nodiscard]] std::expected<void, base::TextError> use_attached_tool(RopeContext& context,
                                                                     std::uint64_t slot);

[[nodiscard]] std::expected<RopeDescriptorState, base::TextError> rope_descriptor_state(
    const RopeContext& context, std::uint64_t slot);
[[nodiscard]] std::expected<RopeAttachmentState, base::TextError> rope_attachment_state(
    const RopeContext& context, std::uint64_t slot);
[[nodiscard]] std::expected<void, base::TextError> store_rope_attachment_state(
    RopeContext& context, std::uint64_t slot, const RopeAttachmentState& state);
// Selector 0 the hook flag, 1 the re-fire count, 2 the extending flag.
[[nodiscard]] std::expected<void, base::TextError> set_rope_slot_word(engine::ActorTable& actors,
                                                                      std::uint64_t slot,
                                                                      std::uint32_t selector,
                                                                      std::uint32_t value);
// Flushes the actor requests and clears the actor's firearm loop flag.
[[nodiscard]] std::expected<void, base::TextError> flush_rope_requests(RopeContext& context,
                                                                       std::uint64_t slot);
// The rope angle writer.
[[nodiscard]] std::expected<void, base::TextError> set_rope_angle(RopeContext& context, std::uint64_t slot,
                                                                  std::uint32_t angle);

}  // namespace zk::rope_host
