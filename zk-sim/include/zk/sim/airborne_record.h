// The words of a falling tumbet's movement record that a scene preview steps, and the terrain as a
// scene's contact registry holds it for those steps.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "zk/sim/contact_registry.h"
#include "zk/sim/movement_mode.h"
#include "zk/terrain/bit_plane.h"

namespace zk::sim {

// The words of an actor's movement record that the airborne preview step reads and writes, kept on
// the scene's own copy of the walker. Positions and velocities are 16.16.
struct AirborneRecord {
  std::int32_t x = 0;
  std::int32_t y = 0;
  MovementMode mode = MovementMode::kFalling;
  std::int32_t vx = 0;
  std::int32_t vy = 0;
  std::uint32_t contact_mask = kSceneContactMask;
  std::uint32_t contact_kind = 1;  // the mode word the contact mask is tested with
  std::int32_t bounce_x = 0;       // bounce factors, 16.16
  std::int32_t bounce_y = 0;
  std::uint32_t moving = 1;
  std::uint32_t held = 0;
  std::uint32_t settle_counter = 0;
  std::int32_t facing = 1;
  std::uint32_t facing_tick = 0;  // the tick of the facing's last change
  std::int32_t spin_angle = 0;
  std::int32_t spin_increment = 0;
  std::int32_t spin_radius = 0x100000;
  // The words the step's preconditions test, with the field codes a failure reports.
  std::uint32_t entry_word = 1;     // 136, must be 1
  std::uint32_t tool_word = 0;      // 260, must be 0
  std::uint32_t hang_word = 0;      // 672, must be 0
  std::uint32_t pending_event = 0;  // 248, must be 0; cleared after the contact check
  // The probe's step words and the factor the free velocity is scaled by (16.16).
  std::int32_t vertical_step = 0;
  std::int32_t horizontal_step = 0;
  std::int32_t step_factor = 0x10000;
  std::array<std::int32_t, 2> other_velocity{};  // zeroed with the velocity on a slow bounce
  std::uint32_t landing_counter = 0;             // must be 0 to land
  std::uint32_t landing_state = 9;               // must be 9 on landing (field 9)
  std::uint32_t landing_secondary = 0;           // must be 0 on landing (field 10)
  std::uint32_t airborne_word = 1;               // cleared when the settle probe finds ground
  std::array<std::uint32_t, 2> state_words{};    // with the airborne word, tested by the settle rule
  bool settled = false;
  bool landed = false;
  bool moving_x = false;
  bool moving_y = false;
  friend bool operator==(const AirborneRecord&, const AirborneRecord&) = default;
};

// The terrain as the scene's contact registry holds it: one body in category 18, the walker's 32
// pre-shifted footprints and the one stored baseline of the scene query. The plane's bytes are
// owned here and the registry's holder view is pointed at them before every query, so that a moved
// or copied scene never queries a stale view.
struct SceneTerrainContact {
  std::vector<std::uint8_t> plane;  // one bit per pixel, rows of `layout.stride` bytes
  terrain::PlaneLayout layout{};
  SceneContactRegistry registry{};
  std::uint32_t body_kind = 0;  // the kind a landing reads from the body it touched
};

}  // namespace zk::sim
