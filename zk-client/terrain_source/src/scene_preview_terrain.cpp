// A preview scene owns a copy of the supplied terrain with its world borders stamped, so that the
// walker meets the same edges as in a match; everything the previews draw goes through their
// services.
#include "zk/terrain_source/scene_preview_terrain.h"

#include <fmt/format.h>

#include <new>

#include "zk/base/try.h"
#include "zk/sim/errors.h"

#include "zk/terrain_source/blast_staging.h"
#include "zk/terrain_source/terrain_views.h"

namespace zk::terrain_source {
namespace {

// Words of the start record the fall reads.
constexpr std::size_t kStartAirborneSprite = 1;
// These are word indices, not byte offsets, and must match the order in which preview_start_record
// writes the words.
constexpr std::size_t kStartX = 4;
constexpr std::size_t kStartY = 5;
constexpr std::size_t kStartMode = 7;
constexpr std::size_t kStartStepFactor = 8;
// Filled with 39321, about 0.6 in 16.16, and used for both axes.
constexpr std::size_t kStartBounce = 25;
constexpr std::size_t kStartSpinRadius = 33;
constexpr std::size_t kStartContactMask = 36;
constexpr std::size_t kStartContactKind = 37;
constexpr std::size_t kStartWaterLine = 42;
constexpr std::size_t kStartFallPull = 43;
// The terrain's contact category in the fall's registry.
constexpr std::size_t kFallTerrainCategory = 18;

constexpr std::int32_t kUnitFactor = 65536;  // 1.0 in 16.16

// For refusals caused by the scene itself, where no record word can be named.
[[nodiscard]] sim::TumbetEntryError entry_service(std::string_view text) {
  sim::TumbetEntryError error;
  error.cause = sim::TumbetEntryError::Cause::Service;
  error.service = sim::PreparedServiceError::profile(text);
  return error;
}

// A start record word the fall cannot use, named by its byte offset in the record.
[[nodiscard]] sim::TumbetEntryError entry_tail(std::size_t word, std::int32_t value) {
  sim::TumbetEntryError error;
  error.cause = sim::TumbetEntryError::Cause::UnsupportedTail;
  // Word 4 is reported as offset 16 and word 43 as 172.
  error.offset = static_cast<std::uint16_t>(word * sizeof(std::int32_t));
  // A negative word is reported by its bit pattern, so -1 shows as 4294967295.
  error.value = static_cast<std::uint32_t>(value);
  return error;
}

// Enters the fall from where the walk left the ground.
void enter_fall(PreviewScene& scene, const PreviewWalkEnd& end) {
  // Relies on check_preview_fall_entry having passed, which proves that there is a walker, and on
  // walker.record already being the record that was checked.
  const PreviewWalker& walker = *scene.walker;
  scene.airborne = preview_fall_record(walker.record, end.x, end.y, walker.direction);
  scene.airborne_sprite = static_cast<std::uint32_t>(walker.record.words[kStartAirborneSprite]);
  scene.water_line = walker.record.words[kStartWaterLine];
  scene.tick_words = {0, 0};
  scene.event_words = {0, 0};
  sim::SceneTerrainContact contact;
  const std::span<const std::uint8_t> plane = scene.terrain.plane();
  // The fall gets its own copy of the plane bytes, so it does not depend on the scene's terrain
  // staying unchanged.
  contact.plane.assign(plane.begin(), plane.end());
  contact.layout = scene.terrain.layout();
  contact.registry.phases = walker.footprint;
  contact.registry.categories[kFallTerrainCategory].push_back(0u);
  scene.airborne_contact = std::move(contact);
  scene.stepping_state = 1;
}

// Sets the kind only; the caller fills the fields that message() reads for that kind, such as the
// four sizes of a dimension mismatch.
PreviewError preview_error(PreviewError::Kind kind) {
  PreviewError error;
  error.kind = kind;
  return error;
}

PreviewError size_error(PreviewError::Kind kind, std::uint64_t size) {
  PreviewError error = preview_error(kind);
  error.size = size;
  return error;
}

// Takes the mode in which the walk ended, not the mode of a start record.
bool walk_leaves_tumbet_falling(std::uint32_t mode) noexcept {
  return mode == 101 || mode == 102;
}

// The shift rounds down, so a position of -1 gives pixel -1 and is outside, where a division would
// give 0. With an extent of 640, 41943039 (pixel 639) is inside and 41943040 (pixel 640) is not.
bool inside(std::int32_t position, std::uint16_t extent) noexcept {
  const std::int32_t pixel = position >> 16;
  return pixel >= 0 && pixel < extent;
}

}  // namespace

// Only some fields count for each kind, and text made by other code is passed through unchanged.
// The empty string at the end is reached only by a value outside the enumeration.
std::string PreviewError::message() const {
  switch (kind) {
    case Kind::SizeTooLarge:
      return fmt::format("Preview data of {} bytes exceeds the 16 MiB preview limit.", size);
    case Kind::DimensionMismatch:
      return fmt::format("Preview landscape is {} × {}, but its terrain is {} × {}.", image_width,
                         image_height, terrain_width, terrain_height);
    case Kind::Reservation:
      return fmt::format("Could not reserve {} bytes for the preview scene.", size);
    case Kind::Atlas:
    case Kind::Theme:
      return text;
    case Kind::PoseNotReady:
      return "Reset the preview pose before walking again.";
    case Kind::NoWalker:
      return "The preview scene has no walker.";
    case Kind::FallEntry:
      return fmt::format("Could not enter the airborne preview: {}", text);
    case Kind::Walk:
      return text.empty() ? fmt::format("The preview walk ended in mode {}.", mode)
                          : fmt::format("The preview walk ended in mode {}: {}", mode, text);
  }
  return {};
}

// Writes 47 words strictly in order, so adding or dropping one shifts every later word away from
// its index constant. For example x lands in word 4, y in 5 and the mode in 7.
PreviewMovementRecord preview_start_record(std::uint8_t pose_flag, std::int32_t x, std::int32_t y,
                                           std::uint32_t mode) {
  PreviewMovementRecord record;
  std::size_t at = 0;
  const auto put = [&](std::int32_t word) { record.words[at++] = word; };
  const auto zeros = [&](std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) put(0);
  };
  put(pose_flag);
  put(46);
  zeros(2);
  put(x);
  put(y);
  put(9);
  put(static_cast<std::int32_t>(mode));
  // Word 8, the step factor: 1.0 in 16.16, the largest value that check_preview_fall_entry
  // accepts.
  put(65536);
  zeros(16);
  // Words 25 to 37. The bounce 39321 is word 25, the spin radius 1048576 word 33, the contact mask
  // 14967296 word 36 and the contact kind 1 word 37.
  for (std::int32_t word : {39321, 0, 63569, 1, 0, 0, 1, 0, 1048576, 0, 65536, 14967296, 1}) put(word);
  zeros(4);
  for (std::int32_t word : {696, 15728, -3744}) put(word);
  zeros(2);
  record.zero_byte = 0;
  record.pose_flag = pose_flag;
  return record;
}

// The position comes from the arguments because the record's own x and y hold the walker's place,
// not where the walk ended. The words are copied unchecked, so check_preview_fall_entry has to run
// first.
sim::AirborneRecord preview_fall_record(const PreviewMovementRecord& start, std::int32_t x, std::int32_t y,
                                        std::int32_t direction) {
  sim::AirborneRecord record;
  record.x = x;
  record.y = y;
  record.mode = sim::MovementMode::kFalling;
  // A direction of 0 counts as 1.
  record.facing = direction < 0 ? -1 : 1;
  record.step_factor = start.words[kStartStepFactor];
  record.bounce_x = start.words[kStartBounce];
  record.bounce_y = start.words[kStartBounce];
  record.spin_radius = start.words[kStartSpinRadius];
  record.contact_mask = static_cast<std::uint32_t>(start.words[kStartContactMask]);
  record.contact_kind = static_cast<std::uint32_t>(start.words[kStartContactKind]);
  record.vertical_step = start.words[kStartFallPull];
  return record;
}

// Changes nothing, so a caller can give up after a refusal with the scene intact. The first
// condition that fails decides the error.
std::expected<void, sim::TumbetEntryError> check_preview_fall_entry(const PreviewScene& scene,
                                                                    const PreviewMovementRecord& start,
                                                                    const PreviewWalkEnd& end) {
  const std::int32_t mode = start.words[kStartMode];
  // Both sides must agree: the walk has to end in a mode that starts a fall, and the record has to
  // be made for falling.
  if (!walk_leaves_tumbet_falling(end.mode) || mode != static_cast<std::int32_t>(kPreviewFallingMode)) {
    sim::TumbetEntryError error;
    error.cause = sim::TumbetEntryError::Cause::Unsupported;
    error.from = end.mode;
    error.to = static_cast<std::uint32_t>(mode);
    return std::unexpected(error);
  }
  // The holder the fall meets the terrain with. A scene without the airborne frames still falls;
  // it draws the tumbet standing at its reset pose.
  if (!scene.walker) return std::unexpected(entry_service("the scene has no walker"));
  // Only the first footprint is tested here.
  const terrain::PlaneLayout& footprint = scene.walker->footprint.geometry[0];
  if (footprint.width == 0 || footprint.height == 0)
    return std::unexpected(entry_service("the walker has no footprint"));

  const TerrainLayoutView view = terrain_layout_view(scene.terrain);
  // The tested value is where the walk ended, though the error names the record's x word.
  if (!inside(end.x, view.width)) return std::unexpected(entry_tail(kStartX, end.x));
  if (!inside(end.y, view.height)) return std::unexpected(entry_tail(kStartY, end.y));

  const auto& w = start.words;
  // The range is above 0 up to 1.0: 65536 passes, 0 and 65537 do not.
  if (w[kStartStepFactor] <= 0 || w[kStartStepFactor] > kUnitFactor)
    return std::unexpected(entry_tail(kStartStepFactor, w[kStartStepFactor]));
  // Unlike the step factor, a bounce of 0 is allowed.
  if (w[kStartBounce] < 0 || w[kStartBounce] > kUnitFactor)
    return std::unexpected(entry_tail(kStartBounce, w[kStartBounce]));
  const auto contact_mask = static_cast<std::uint32_t>(w[kStartContactMask]);
  if (contact_mask != 0 && contact_mask != sim::kSceneContactMask)
    return std::unexpected(entry_tail(kStartContactMask, w[kStartContactMask]));
  // The contact kind matters only with a mask set; with mask 0 any kind passes.
  if (contact_mask != 0 && w[kStartContactKind] != 1)
    return std::unexpected(entry_tail(kStartContactKind, w[kStartContactKind]));
  if (w[kStartWaterLine] < 0 || w[kStartWaterLine] > 0x7FFF)
    return std::unexpected(entry_tail(kStartWaterLine, w[kStartWaterLine]));
  // Here 0 is refused too, unlike for the bounce and the water line.
  if (w[kStartFallPull] <= 0) return std::unexpected(entry_tail(kStartFallPull, w[kStartFallPull]));
  return {};
}

std::expected<PreviewScene, PreviewError> supplied_terrain_with_pose(const SuppliedPreviewTerrain& supplied,
                                                                     std::int32_t pose_x, std::int32_t pose_y,
                                                                     const ScenePreviewServices& services) {
  // Each buffer is measured against the limit by itself, not their sum.
  for (const std::size_t size : {supplied.sprite_data.size(), supplied.loader_data.size()}) {
    if (size > kMaxPreviewSupplyBytes)
      return std::unexpected(size_error(PreviewError::Kind::SizeTooLarge, size));
  }
  const TerrainLayoutView view = terrain_layout_view(supplied.terrain);
  if (supplied.image.width != view.width || supplied.image.height != view.height) {
    PreviewError error = preview_error(PreviewError::Kind::DimensionMismatch);
    error.terrain_width = view.width;
    error.terrain_height = view.height;
    error.image_width = supplied.image.width;
    error.image_height = supplied.image.height;
    return std::unexpected(std::move(error));
  }
  // The scene is built up locally, so a failure below drops it whole and the caller gets only the
  // error.
  PreviewScene scene;
  scene.landscape_rgba = ZK_TRY(services.landscape_colours(supplied.image, supplied.palette));
  scene.atlas =
      ZK_TRY(services.build_scene_atlas(supplied.sprite_data, supplied.loader_data, supplied.palette));
  if (auto checked = services.check_atlas_terrain(*scene.atlas, view); !checked)
    return std::unexpected(std::move(checked).error());
  // Reserved ahead of prepare_scene_batch, so that a lack of memory for the full batch comes back
  // as an error with the byte count.
  try {
    scene.batch.reserve(kPreviewBatchEntries);
  } catch (const std::bad_alloc&) {
    return std::unexpected(
        size_error(PreviewError::Kind::Reservation, kPreviewBatchEntries * kPreviewBatchEntryBytes));
  }
  // With the room reserved, the assignment below does not need to allocate.
  try {
    scene.description.reserve(kSuppliedTerrainDescription.size());
  } catch (const std::bad_alloc&) {
    return std::unexpected(size_error(PreviewError::Kind::Reservation, kSuppliedTerrainDescription.size()));
  }
  scene.description = kSuppliedTerrainDescription;
  // The deep copy has to come before the border stamp, which then changes the scene's plane and
  // leaves the supplied terrain as it was. Borders are not forced, so only terrain with a roof
  // gets a band.
  scene.terrain = clone_terrain_source(supplied.terrain);
  (void)stamp_world_borders(scene.terrain, false);
  scene.pose = {pose_x, pose_y};
  scene.pose_state = kPoseReadyToWalk;
  // Comes last because the service is handed the whole scene, pose and terrain included.
  services.prepare_scene_batch(scene);
  return scene;
}

// A normal step and a started fall both return success. Any other end of the walk returns an
// error, yet may still have changed the scene: a walker that comes to stand gets its new record
// and pose state before the error is returned.
std::expected<void, PreviewError> walk_preview_step(PreviewScene& scene, const PreviewWalkInput& input,
                                                    const ScenePreviewServices& services) {
  // A step that ends in falling or standing changes this state, so further steps are refused until
  // the pose is reset.
  if (scene.pose_state != kPoseReadyToWalk)
    return std::unexpected(preview_error(PreviewError::Kind::PoseNotReady));
  if (!scene.walker) return std::unexpected(preview_error(PreviewError::Kind::NoWalker));
  PreviewWalker& walker = *scene.walker;
  const TerrainLayoutView view = terrain_layout_view(scene.terrain);
  auto stepped = services.walk_preview_contacts(walker, view, input);
  // The walk goes on: the pose follows the walker and the state stays ready for the next step.
  if (stepped) {
    scene.pose = {walker.x, walker.y};
    services.prepare_scene_batch(scene);
    return {};
  }
  const PreviewWalkEnd end = std::move(stepped).error();
  // Done for every end of the walk, even when the fall is refused below.
  walker.mode = kPreviewIdleMode;
  PreviewError walk_error = preview_error(PreviewError::Kind::Walk);
  walk_error.mode = end.mode;
  walk_error.text = end.text;
  // The pose state is left alone here, so the next call may walk again.
  if (end.mode == kPreviewIdleMode || !scene.atlas) return std::unexpected(std::move(walk_error));

  const bool falling = walk_leaves_tumbet_falling(end.mode);
  const std::uint8_t pose_state = falling ? kPoseFalling : kPoseStanding;
  // Both falling end modes, 101 and 102, become the one mode that check_preview_fall_entry
  // accepts; any other end mode is recorded as it is.
  const std::uint32_t mode = falling ? kPreviewFallingMode : end.mode;
  PreviewMovementRecord record = preview_start_record(pose_state, walker.x, walker.y, mode);
  if (falling) {
    // A fall that cannot start leaves the walker where it stood, ready to walk back.
    if (auto entry = check_preview_fall_entry(scene, record, end); !entry) {
      PreviewError error = preview_error(PreviewError::Kind::FallEntry);
      error.text = entry.error().message();
      return std::unexpected(std::move(error));
    }
  }
  // Written only after the fall has been checked, so a refused fall keeps the old state and
  // record.
  scene.pose_state = pose_state;
  // Must precede enter_fall, which builds the airborne record from walker.record.
  walker.record = record;
  // Drops the 16.16 fraction: 6586368, which is 100.5, becomes pixel 100.
  scene.pixel_pose = {static_cast<std::uint16_t>(walker.x >> 16), static_cast<std::uint16_t>(walker.y >> 16)};
  if (falling) enter_fall(scene, end);
  services.prepare_scene_batch(scene);
  // The scene is already up to date; the error tells the caller in which mode the walk ended.
  if (!falling) return std::unexpected(std::move(walk_error));
  return {};
}

}  // namespace zk::terrain_source
