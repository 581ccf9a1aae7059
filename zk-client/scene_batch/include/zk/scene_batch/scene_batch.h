// The match scene: a terrain image with one tumbet drawn on it, walking, standing at a pose or in
// the air, as the scene previews show it outside a match. The scene batch chooses the sprite frame
// for the scene's state, clips it against the scene and patches only the changed rectangle of the
// composed image, so that a preview can redraw after every change without rebuilding the picture.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "zk/presentation/atlas_palette.h"
#include "zk/sim/airborne_record.h"
#include "zk/sim/contact_registry.h"
#include "zk/sim/movement_mode.h"

namespace zk::scene_batch {

// The airborne frames follow the walk frames in the atlas in this order.
inline constexpr std::array<std::uint32_t, 3> kAirborneSprites = {46, 31, 34};
inline constexpr std::size_t kSceneAtlasFrameLimit = 18;

// One drawn sprite: the frame, where its anchor stands (16.16) and whether it is mirrored.
struct SceneInstance {
  std::uint64_t frame = 0;
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t extra_x = 0;  // whole pixels; every batch the scene prepares leaves it 0
  std::int32_t extra_y = 0;
  std::int32_t anchor_x = 0;  // copied from the atlas frame
  std::int32_t anchor_y = 0;
  bool mirrored = false;
  friend bool operator==(const SceneInstance&, const SceneInstance&) = default;
};

// An instance clipped to the scene: its scene rectangle (right and bottom exclusive), its texture
// rectangle in atlas fractions and how much of the frame the clip cut away.
struct SceneDrawRecord {
  std::uint64_t frame = 0;
  std::uint64_t left = 0;
  std::uint64_t top = 0;
  std::uint64_t right = 0;
  std::uint64_t bottom = 0;
  float start_u = 0;
  float start_v = 0;
  float end_u = 0;
  float end_v = 0;
  std::int64_t source_column = 0;  // pixels clipped away on the drawn side
  std::int64_t source_row = 0;     // pixels clipped away at the top
  bool mirrored = false;
  friend bool operator==(const SceneDrawRecord&, const SceneDrawRecord&) = default;
};

struct SceneRect {
  std::uint64_t x = 0;
  std::uint64_t y = 0;
  std::uint64_t width = 0;
  std::uint64_t height = 0;
  friend bool operator==(const SceneRect&, const SceneRect&) = default;
};

struct SceneBatch {
  std::vector<SceneInstance> instances;
  std::vector<SceneInstance> previous_instances;
  std::uint16_t previous_width = 0;
  std::uint16_t previous_height = 0;
  std::vector<SceneDrawRecord> draw_records;
  std::optional<SceneRect> previous_extent;
};

// An animation position of the walker: 16.16 coordinates and the 16-bit walk phase.
struct ScenePosition {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::uint16_t phase = 0;
  friend bool operator==(const ScenePosition&, const ScenePosition&) = default;
};

struct SceneWalker {
  sim::MovementMode mode = sim::MovementMode::kIdle;
  std::int32_t facing = 0;  // 1 draws the frame mirrored
  std::array<ScenePosition, 2> positions{};
  std::uint32_t walk_frame_count = 0;  // the airborne frames follow this many walk frames
};

enum class AirborneTag : std::uint8_t { Ground = 0, Airborne = 1, None = 2 };

struct MatchScene {
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  std::vector<std::uint8_t> base_image;      // RGBA, the terrain without the tumbet
  std::vector<std::uint8_t> composed_image;  // RGBA, what the previews upload
  presentation::SceneAtlas atlas;
  std::optional<SceneWalker> walker;
  std::uint16_t pose_x = 0;  // whole pixels, used when there is no walker
  std::uint16_t pose_y = 0;
  AirborneTag airborne_tag = AirborneTag::None;
  std::uint32_t airborne_sprite = 0;
  sim::AirborneRecord airborne{};  // where the airborne frame is drawn
  SceneBatch batch;
};

// The instances the scene's current state shows and their draw records, without the images: these
// read only the scene's size, its atlas frames and its state, so that a view drawing the tumbet from
// the atlas over an unchanged picture never copies the picture.
[[nodiscard]] std::vector<SceneInstance> choose_scene_instances(const MatchScene& scene);
[[nodiscard]] std::vector<SceneDrawRecord> scene_draw_records(const MatchScene& scene,
                                                              std::span<const SceneInstance> instances);

// Chooses the instance for the scene's current state and brings the composed image up to date.
// Broken invariants (a frame outside the atlas, a composed image of the wrong size) are fatal.
void prepare_scene_batch(MatchScene& scene);

}  // namespace zk::scene_batch
