// The per-actor records of the engine inventory that the weapon uses and the inventory actions
// read and write: the aiming record with its pending-ammunition byte, the firearm, melee and
// terrain-tool records, the exit record of a use in progress, the selection bytes, the drawing
// words, the activation and retirement stamps, and the actor words that the inventory actions keep
// beside the slot. Field names follow the state digest's (`shooting[N].phase`, `exit_word`, ...).
#pragma once

#include <array>
#include <cstdint>

namespace zk::engine {

// `shooting[N]`: the aim (0 ..= 65,536), the charge (16.16), the countdown of the current phase,
// the fuse (0 ..= 4 for 1 ..= 5 seconds), the action phase (0 ready) and the bounce (0: 30, else
// 60), and the byte that marks ammunition still to be charged for a shot.
struct AimControl {
  std::int32_t aim = 0;
  std::int32_t charge = 0;
  std::int32_t remaining = 0;
  std::uint8_t fuse = 0;
  std::uint8_t phase = 0;
  std::uint8_t bounce = 0;
  std::uint8_t ammo_pending = 0;
  friend bool operator==(const AimControl&, const AimControl&) = default;
};

// `firearm[N]`: the volley of a firearm. The volleys started are a signed count: one that is 0 or
// below counts as no use at all.
struct FirearmState {
  std::int32_t actions_used = 0;
  std::uint32_t shot = 0;
  std::uint32_t shots = 0;
  std::int32_t remaining = 0;
  std::int32_t repeat_remaining_ms = 0;
  std::uint8_t phase = 0;
  friend bool operator==(const FirearmState&, const FirearmState&) = default;
};

// `melee[N]`: the strikes of a melee weapon, counted as the firearm's volleys are.
struct MeleeState {
  std::int32_t actions_used = 0;
  std::int32_t remaining = 0;
  std::int32_t remaining_dig_ms = 0;
  std::uint8_t phase = 0;
  friend bool operator==(const MeleeState&, const MeleeState&) = default;
};

// `terrain_tool[N]`: the work of a terrain tool.
struct TerrainToolState {
  std::uint32_t actions_used = 0;
  std::int32_t remaining = 0;
  std::uint8_t phase = 0;
  std::uint8_t working = 0;
  // The Girder placement a Fire holds (`girder.present` 1 while held; `girder.left`, `girder.top`,
  // `girder.width`, `girder.height` in whole pixels, `girder.variant`), and the words the tool's
  // own step keeps (`remaining_ms`, `torch_phase`, `torch_whole`, `torch_anchor`).
  std::uint32_t girder_present = 0;
  std::int32_t girder_left = 0;
  std::int32_t girder_top = 0;
  std::int32_t girder_width = 0;
  std::int32_t girder_height = 0;
  std::int32_t girder_variant = 0;
  std::int32_t remaining_ms = 0;
  std::int32_t torch_phase = 0;
  std::int32_t torch_whole = 0;
  std::int32_t torch_anchor = 0;
  friend bool operator==(const TerrainToolState&, const TerrainToolState&) = default;
};

// The use in progress: its weapon number, the uses made and allowed (-1 once the actor retired),
// whether a further use is possible, and the explosives released and allowed in one placed use.
struct ExitRecord {
  std::uint32_t exit_word = 0;
  std::int32_t exit_count = 0;
  std::int32_t exit_limit = 0;
  std::uint32_t exit_flag = 0;
  std::int32_t closing_count = 0;
  std::int32_t closing_limit = 0;
  // The further words of the record by their positions (word 0 is `exit_word`): words 1 and 2
  // after it, words 6 and 7 after `exit_flag`; a placed deployment arms words 2, 6 and 7.
  std::uint32_t word1 = 0;
  std::uint32_t word2 = 0;
  std::uint32_t word6 = 0;
  std::uint32_t word7 = 0;
  friend bool operator==(const ExitRecord&, const ExitRecord&) = default;
};

inline constexpr std::size_t kActorDrawWords = 8;

// Everything the control state keeps per actor for its weapon.
struct ActorControls {
  AimControl shooting{};
  FirearmState firearm{};
  MeleeState melee{};
  TerrainToolState terrain_tool{};
  ExitRecord exit{};
  std::uint8_t selection_present = 0;
  std::uint32_t selected_weapon = 0;  // index into the weapon descriptor list, while present
  std::uint8_t loop = 0;
  std::array<std::uint32_t, kActorDrawWords> actor_draw{};  // controls.actor_draw
  // The control record word: non-zero while the controls hold a record for the actor (the
  // dispatch then counts Control codes 1025 and 1026 as its input).
  std::uint32_t control_record = 0;
  // The control byte (`control_byte`: non-zero while the controls hold the actor, which blocks a
  // Teleport target), the tool byte (`tool_byte`, cleared before an installed tool acts on a Fire)
  // and the mobility control record: its state word (`mobility_control`, 1 or 2 while a control is
  // pending) and the swing it keeps for a Bungee release (`rope_swing`, 16.16).
  std::uint8_t control_byte = 0;
  std::uint8_t tool_byte = 0;
  std::uint32_t mobility_control = 0;
  std::int32_t rope_swing = 0;
  friend bool operator==(const ActorControls&, const ActorControls&) = default;
};

// `inventory.activated` and `inventory.retired`: a present flag and the engine time (ms).
struct ActivityStamp {
  std::uint8_t present = 0;
  std::uint32_t time = 0;
  friend bool operator==(const ActivityStamp&, const ActivityStamp&) = default;
};

// The words of an actor that the inventory actions read and write beside its slot record: the
// copy of its team's surrender flag, the action word of a use, whether the controls drive it, the
// rope's release and active marks, the word the retirement clears, the virtual mark (its body
// stands on staged terrain) and the mark that its utility pose has played.
struct InventorySlotWords {
  std::uint32_t team_surrendered = 0;
  std::uint32_t action_word = 0;
  std::uint32_t controlled = 0;
  std::uint32_t rope_release = 0;
  std::uint32_t rope_active = 0;
  std::uint32_t retirement_word = 0;
  std::uint32_t virtual_word = 0;
  std::uint32_t utility_done = 0;
  // `utility_exit_word`: the hold a placed deployment arms; while set, a placed use returns the
  // actor to idle instead of letting go.
  std::uint32_t utility_exit_word = 0;
  // The utility-hold word: while set, a Fire of a utility does not commit its use.
  std::uint32_t utility_hold = 0;
  // The words of an installed mobility tool kept beside the slot: whether the tool is engaged
  // (`tool_engaged`), its counter (`tool_counter`), the setting a release gives it
  // (`tool_setting`) and the launch mark the tool's adapter sets (`launch_mark`).
  std::uint8_t tool_engaged = 0;
  std::uint32_t tool_counter = 0;
  std::uint32_t tool_setting = 0;
  std::uint8_t launch_mark = 0;
  friend bool operator==(const InventorySlotWords&, const InventorySlotWords&) = default;
};

}  // namespace zk::engine
