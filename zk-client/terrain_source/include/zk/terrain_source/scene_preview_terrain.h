// The terrain side of the scene and walking previews: a preview scene built on a supplied match
// terrain with an explicit sprite pose, and one walking step of the previewed tumbet with the reset
// that follows when its walk ends. The previews' own machinery (colour conversion, the scene atlas,
// the walker's contact step and the frame) is reached through `ScenePreviewServices`.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zk/sim/airborne_record.h"
#include "zk/sim/contact_registry.h"
#include "zk/terrain_source/terrain_source.h"

namespace zk::sim {
struct TumbetEntryError;
}  // namespace zk::sim

namespace zk::terrain_source {

// Supplied sprite data (and the data handed to the sprite preview loader) hold at most 16 MiB each.
inline constexpr std::uint64_t kMaxPreviewSupplyBytes = 16'777'216;
// The sprite batch is reserved for 256 entries of 40 bytes before the first frame.
inline constexpr std::size_t kPreviewBatchEntries = 256;
inline constexpr std::size_t kPreviewBatchEntryBytes = 40;
inline constexpr std::string_view kSuppliedTerrainDescription =
    "Supplied terrain with an explicit sprite preview pose.";

// Pose states: 2 ready to walk; after a reset 0 standing or 1 falling.
inline constexpr std::uint8_t kPoseStanding = 0;
inline constexpr std::uint8_t kPoseFalling = 1;
inline constexpr std::uint8_t kPoseReadyToWalk = 2;
// Walker modes: 100 idle; a walk ending in 101 or 102 leaves the tumbet falling (123).
inline constexpr std::uint32_t kPreviewIdleMode = 100;
inline constexpr std::uint32_t kPreviewFallingMode = 123;

struct PreviewError {
  enum class Kind : std::uint8_t {
    SizeTooLarge,
    DimensionMismatch,
    Reservation,
    Atlas,
    Theme,
    PoseNotReady,
    NoWalker,
    Walk,
    FallEntry
  };
  Kind kind = Kind::SizeTooLarge;
  std::uint64_t size = 0;  // SizeTooLarge, Reservation
  std::uint16_t terrain_width = 0;
  std::uint16_t terrain_height = 0;
  std::uint16_t image_width = 0;
  std::uint16_t image_height = 0;
  std::uint32_t mode = 0;  // Walk: the mode the walk ended in
  std::string text;        // Atlas, Theme, Walk, FallEntry: the cause's own sentence

  [[nodiscard]] std::string message() const;
  friend bool operator==(const PreviewError&, const PreviewError&) = default;
};

// The previewed tumbet's movement record as the walker lays it out: 47 words, a zero byte and the
// pose flag byte.
struct PreviewMovementRecord {
  std::array<std::int32_t, 47> words{};
  std::uint8_t zero_byte = 0;
  std::uint8_t pose_flag = 0;
  friend bool operator==(const PreviewMovementRecord&, const PreviewMovementRecord&) = default;
};

// The preview's fixed start record for a tumbet at (x, y) (16.16) in `mode`.
[[nodiscard]] PreviewMovementRecord preview_start_record(std::uint8_t pose_flag, std::int32_t x,
                                                         std::int32_t y, std::uint32_t mode);

// The previewed tumbet's movement state: its mode and position, where it stands in its walk cycle
// and the footprint its contact tests use (32 copies shifted right by 0 to 31 pixels).
struct PreviewWalker {
  std::uint32_t mode = kPreviewIdleMode;
  std::int32_t x = 0;  // 16.16
  std::int32_t y = 0;  // 16.16
  PreviewMovementRecord record;
  std::int32_t direction = 1;  // +1 right, -1 left
  std::uint32_t phase = 0;     // its low 16 bits select the walk frame
  std::uint32_t cycle = 0;     // completed walk cycles since the walk began
  std::int32_t cycle_start_x = 0;
  sim::WalkerPhaseMasks footprint{};
};

// The scene atlas the previews build; its contents are theirs.
class PreviewAtlas {
 public:
  virtual ~PreviewAtlas() = default;
};

struct PreviewScene {
  TerrainSource terrain;
  std::vector<std::uint8_t> landscape_rgba;
  std::shared_ptr<const PreviewAtlas> atlas;
  std::vector<std::array<std::uint8_t, kPreviewBatchEntryBytes>> batch;
  std::string description;
  std::optional<PreviewWalker> walker;
  std::uint8_t pose_state = kPoseReadyToWalk;
  std::array<std::int32_t, 2> pose{};         // the explicit sprite pose
  std::array<std::uint16_t, 2> pixel_pose{};  // the tumbet's whole-pixel position after a reset
  // The fall: the falling tumbet's movement record from the walk's hand-off until a reset, the
  // airborne sprite it shows and the terrain its steps touch.
  std::optional<sim::AirborneRecord> airborne;
  std::uint32_t airborne_sprite = 0;
  // The fall's stepping state: 1 while steps are allowed, 2 once it stopped.
  std::uint32_t stepping_state = 0;
  std::array<std::uint32_t, 2> tick_words{};   // their sum paces the settle rule
  std::array<std::uint32_t, 2> event_words{};  // cleared after every contact check
  std::int32_t water_line = 0x7fffffff;        // whole-pixel y
  std::optional<sim::SceneTerrainContact> airborne_contact;
};

// The landscape picture in palette indices, as big as the terrain.
struct PreviewLandscapeImage {
  std::span<const std::uint8_t> pixels;
  std::uint16_t width = 0;
  std::uint16_t height = 0;
};

struct PreviewWalkInput {
  std::int32_t direction = 0;  // -1 left, +1 right
};

// How a walking step ended: the mode the walker stopped in and the walk's own sentence.
struct PreviewWalkEnd {
  std::uint32_t mode = 0;
  std::string text;
  // Where the walker left the ground (16.16) when the walk handed it off to the fall.
  std::int32_t x = 0;
  std::int32_t y = 0;
};

class ScenePreviewServices {
 public:
  virtual ~ScenePreviewServices() = default;
  // The landscape picture in colours (RGBA) through the supplied palette.
  [[nodiscard]] virtual std::expected<std::vector<std::uint8_t>, PreviewError> landscape_colours(
      const PreviewLandscapeImage& image, std::span<const std::uint8_t> palette) const = 0;
  // The sprite data converted with the palette and the scene atlas built from its frames.
  [[nodiscard]] virtual std::expected<std::shared_ptr<const PreviewAtlas>, PreviewError> build_scene_atlas(
      std::span<const std::uint8_t> sprite_data, std::span<const std::uint8_t> loader_data,
      std::span<const std::uint8_t> palette) const = 0;
  [[nodiscard]] virtual std::expected<void, PreviewError> check_atlas_terrain(
      const PreviewAtlas& atlas, const TerrainLayoutView& view) const = 0;
  // Rebuilds the scene's frame (its sprite batch) for the scene as it stands.
  virtual void prepare_scene_batch(PreviewScene& scene) const = 0;
  // One step of the walker against the plane: its new mode and position, or how the walk ended.
  [[nodiscard]] virtual std::expected<void, PreviewWalkEnd> walk_preview_contacts(
      PreviewWalker& walker, const TerrainLayoutView& view, const PreviewWalkInput& input) const = 0;
};

struct SuppliedPreviewTerrain {
  const TerrainSource& terrain;
  PreviewLandscapeImage image;
  std::span<const std::uint8_t> sprite_data;
  std::span<const std::uint8_t> loader_data;
  std::span<const std::uint8_t> palette;
};

[[nodiscard]] std::expected<PreviewScene, PreviewError> supplied_terrain_with_pose(
    const SuppliedPreviewTerrain& supplied, std::int32_t pose_x, std::int32_t pose_y,
    const ScenePreviewServices& services);

// The falling tumbet's movement record at (x, y) (16.16), facing `direction`, from the words of the
// preview's start record: the step factor, the bounce, the spin radius, the contact mask and its
// mode word, and the fall's pull per update.
[[nodiscard]] sim::AirborneRecord preview_fall_record(const PreviewMovementRecord& start, std::int32_t x,
                                                      std::int32_t y, std::int32_t direction);

// Whether the fall can start where the walk left the ground, before anything of the scene changes:
// the walk handed the tumbet off in a hand-off mode (101 or 102) to the falling mode of the start
// record; the scene has its walker with a footprint to meet the terrain with; the hand-off
// position lies inside the landscape; and the start record's words the
// fall reads hold values its steps support (a step factor in (0, 1], a bounce in [0, 1], the
// scene's contact mask or none with contact mode 1, a water line inside the signed 16-bit range and
// a downward pull). A tail word that fails is named by its byte offset in the start record.
[[nodiscard]] std::expected<void, sim::TumbetEntryError> check_preview_fall_entry(
    const PreviewScene& scene, const PreviewMovementRecord& start, const PreviewWalkEnd& end);

// One walking step. A walk that ends in the fall leaves the tumbet falling from where it left the
// ground: the scene's fall is entered (its record, the water line of the start record, the walker's
// footprint over the scene's terrain) and its steps are allowed. A fall that cannot start
// (`check_preview_fall_entry`) is refused with "Could not enter the airborne preview: {}" and the
// walker keeps its pose, ready to walk.
[[nodiscard]] std::expected<void, PreviewError> walk_preview_step(PreviewScene& scene,
                                                                  const PreviewWalkInput& input,
                                                                  const ScenePreviewServices& services);

}  // namespace zk::terrain_source
