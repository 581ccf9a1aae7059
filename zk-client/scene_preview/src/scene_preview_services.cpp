// The preview scene's services reuse the program's preview machinery: the landscape goes through the
// supplied palette, sprite frames through the sprite frame preview (each with its own palette),
// the atlas through the scene atlas packer, and the frame through the match scene's batch, which
// draws the tumbet over the landscape exactly as the other scene previews do.
#include "zk/scene_preview/scene_preview.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#include "zk/formats/palette.h"
#include "zk/formats/palette_registry.h"
#include "zk/frame_services/preview_frame_services.h"
#include "zk/scene_batch/scene_batch.h"
#include "zk/terrain/landscape_terrain.h"
#include "zk/terrain_source/terrain_views.h"
#include "zk/walk_preview/walk_frames.h"

namespace zk::scene_preview {
namespace {

using terrain_source::PreviewError;
using terrain_source::PreviewScene;

PreviewError text_error(PreviewError::Kind kind, std::string text) {
  PreviewError error;
  error.kind = kind;
  error.text = std::move(text);
  return error;
}

// Gives null both for a scene without an atlas and for an atlas of another class, so callers test
// the one result for both.
const PreviewSceneAtlas* preview_atlas(const PreviewScene& scene) {
  return dynamic_cast<const PreviewSceneAtlas*>(scene.atlas.get());
}

// The frames of the walk sprite with their centres, as the atlas packer takes them.
presentation::AtlasFrameInput atlas_input(const sprite_preview::DecodedFrame& frame) {
  presentation::AtlasFrameInput input;
  input.rgba = base::Bytes(frame.pixels);
  input.width = frame.width;
  input.height = frame.height;
  input.geometry.frame = frame.descriptor.frame_index;
  input.geometry.width = frame.width;
  input.geometry.height = frame.height;
  input.geometry.hotspot_x = frame.descriptor.anchor_x;
  input.geometry.hotspot_y = frame.descriptor.anchor_y;
  return input;
}

// Fills in what the walk state knows: mode, direction and footprint. The position is left for
// build_walk_preview_scene to set.
terrain_source::PreviewWalker walker_start(const walk_preview::WalkPreviewState& state) {
  terrain_source::PreviewWalker walker;
  walker.mode = state.walker.mode;
  walker.direction = state.walker.direction;
  // Copies as many bytes as the destination holds, so the state's footprint banks must be at least
  // that long.
  std::memcpy(walker.footprint.data.data(), state.footprint_banks.data(), walker.footprint.data.size());
  walker.footprint.geometry = state.bank_views;
  return walker;
}

// Whether the match scene carries the pictures (to compose the scene's picture) or only the sizes,
// the atlas's frames and the state (to choose and place the tumbet's instances).
enum class ScenePictures : std::uint8_t { Composed, Omitted };

// The match scene that draws the preview scene: the landscape as its base, the walker while it is
// ready to walk on a walking atlas, else the tumbet standing at its whole-pixel pose.
scene_batch::MatchScene match_scene_of(const PreviewScene& scene, const PreviewSceneAtlas& atlas,
                                       ScenePictures pictures) {
  // Chooses what to draw in a fixed order: a fall first, then a walker, then a standing pose. A
  // fall needs walk frames and the full set of airborne frames in the atlas; without them the
  // scene is drawn by the later branches.
  scene_batch::MatchScene match;
  match.width = scene.terrain.layout().width;
  match.height = scene.terrain.layout().height;
  if (pictures == ScenePictures::Composed) {
    match.base_image = scene.landscape_rgba;
    match.composed_image = scene.landscape_rgba;
    match.atlas = atlas.atlas;
  } else {
    // Frame places and sizes are enough to choose instances, so the pixel data is not copied. This
    // matters because the batch is rebuilt on each airborne step.
    match.atlas.width = atlas.atlas.width;
    match.atlas.height = atlas.atlas.height;
    match.atlas.frames = atlas.atlas.frames;
  }
  if (scene.airborne && atlas.walk_frames != 0 &&
      atlas.airborne_frames == scene_batch::kAirborneSprites.size()) {
    // The falling tumbet: the airborne frame its sprite selects, at the fall's own position.
    match.walker = scene_batch::SceneWalker{sim::MovementMode::kFalling, 0, {}, atlas.walk_frames};
    match.airborne_tag = scene_batch::AirborneTag::Airborne;
    match.airborne_sprite = scene.airborne_sprite;
    match.airborne.x = scene.airborne->x;
    match.airborne.y = scene.airborne->y;
  } else if (scene.walker && scene.pose_state == terrain_source::kPoseReadyToWalk && atlas.walk_frames != 0) {
    const terrain_source::PreviewWalker& walker = *scene.walker;
    // The same position is given twice, so the walker is drawn standing still at it rather than
    // between two places.
    const scene_batch::ScenePosition at{walker.x, walker.y, static_cast<std::uint16_t>(walker.phase)};
    match.walker =
        scene_batch::SceneWalker{walker.mode == walk_preview::kWalkerWalkingMode ? sim::MovementMode::kWalking
                                                                                 : sim::MovementMode::kIdle,
                                 walker.direction > 0 ? 1 : 0,
                                 {at, at},
                                 atlas.walk_frames};
  } else if (scene.pose_state == terrain_source::kPoseReadyToWalk) {
    // The pose is 16.16, so the upper half is the whole pixel: 300 * 65536 shifted down by 16 is
    // 300 again.
    match.pose_x = static_cast<std::uint16_t>(static_cast<std::uint32_t>(scene.pose[0]) >> 16);
    match.pose_y = static_cast<std::uint16_t>(static_cast<std::uint32_t>(scene.pose[1]) >> 16);
  } else {
    // Without a ready pose the whole-pixel one is used, which the airborne step keeps up to date.
    match.pose_x = scene.pixel_pose[0];
    match.pose_y = scene.pixel_pose[1];
  }
  return match;
}

// Writes byte by byte, lowest first, so the layout does not depend on the machine's own byte
// order.
void put_u64(std::uint8_t* at, std::uint64_t value) {
  for (int i = 0; i < 8; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}
void put_i32(std::uint8_t* at, std::int32_t value) {
  // Going through the unsigned type keeps the bit pattern of a negative number: -2 is written as
  // FE FF FF FF.
  const auto bits = static_cast<std::uint32_t>(value);
  for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(bits >> (8 * i));
}

// A batch entry: the frame (8 bytes), the anchor position, the extra offset and the frame's centre
// (six 32-bit words), the mirrored flag and seven zero bytes, little-endian.
std::array<std::uint8_t, terrain_source::kPreviewBatchEntryBytes> batch_entry(
    const scene_batch::SceneInstance& instance) {
  // Zeroed at the start, which is what fills the bytes behind the mirrored flag.
  std::array<std::uint8_t, terrain_source::kPreviewBatchEntryBytes> entry{};
  put_u64(entry.data(), instance.frame);
  const std::array<std::int32_t, 6> words{instance.x,       instance.y,        instance.extra_x,
                                          instance.extra_y, instance.anchor_x, instance.anchor_y};
  // The words follow the 8-byte frame: word 0 starts at byte 8 and word 5 at byte 28, so they end
  // just before the flag at byte 32.
  for (std::size_t i = 0; i < words.size(); ++i) put_i32(entry.data() + 8 + 4 * i, words[i]);
  entry[32] = instance.mirrored ? 1 : 0;
  return entry;
}

// The limit itself is still accepted; only a larger input is refused.
std::expected<void, ScenePreviewError> check_input_size(std::size_t size) {
  if (size > kMaxSceneInputBytes) return std::unexpected(ScenePreviewError::too_large(size));
  return {};
}

// The image size is kept beside the terrain because scene_on_landscape needs it to describe the
// second plane as a picture.
struct LoadedLandscape {
  terrain_source::TerrainSource terrain;
  std::uint16_t image_width = 0;
  std::uint16_t image_height = 0;
};

std::expected<LoadedLandscape, ScenePreviewError> load_landscape(base::Bytes landscape) {
  auto loaded = terrain::load_lnd_terrain(landscape);
  // A loading failure stays a terrain error, so that its kind can select the sentence. A failure
  // in the next step is reduced to its message.
  if (!loaded) return std::unexpected(ScenePreviewError::of_terrain(std::move(loaded).error()));
  auto source = terrain_source::terrain_source_from_landscape(*loaded);
  if (!source) return std::unexpected(ScenePreviewError::message_of(source.error().message()));
  const formats::ImgRecord& colours = loaded->landscape.images[0];
  return LoadedLandscape{std::move(*source), colours.width, colours.height};
}

// A pose must stand on the terrain, so that its 16.16 position and every walking step stay in range.
std::expected<void, base::TextError> check_pose(const terrain_source::TerrainSource& terrain, std::uint16_t x,
                                                std::uint16_t y) {
  const terrain::PlaneLayout& layout = terrain.layout();
  // The bounds are exclusive: on a terrain 640 wide, x may be at most 639.
  if (x >= layout.width || y >= layout.height) {
    return std::unexpected(base::TextError(fmt::format(
        "Preview pose ({}, {}) lies outside the {} × {} terrain.", x, y, layout.width, layout.height)));
  }
  return {};
}

// Shared by the sprite and walking scenes. The pose is checked before the scene is built, and each
// failure here becomes a plain message error.
std::expected<PreviewScene, ScenePreviewError> scene_on_landscape(
    const LoadedLandscape& loaded, base::Bytes sprite, base::Bytes loader, std::uint16_t x, std::uint16_t y,
    const terrain_source::ScenePreviewServices& services) {
  if (auto pose = check_pose(loaded.terrain, x, y); !pose)
    return std::unexpected(ScenePreviewError::message_of(std::move(pose).error().message()));
  const terrain_source::SuppliedPreviewTerrain supplied{
      .terrain = loaded.terrain,
      .image = {loaded.terrain.second_plane, loaded.image_width, loaded.image_height},
      .sprite_data = sprite,
      .loader_data = loader,
      .palette = loaded.terrain.palette,
  };
  auto scene = terrain_source::supplied_terrain_with_pose(supplied, std::int32_t{x} * 65536,
                                                          std::int32_t{y} * 65536, services);
  if (!scene) return std::unexpected(ScenePreviewError::message_of(scene.error().message()));
  return std::move(*scene);
}

}  // namespace

std::expected<std::vector<std::uint8_t>, PreviewError> PreviewSceneServices::landscape_colours(
    const terrain_source::PreviewLandscapeImage& image, std::span<const std::uint8_t> palette) const {
  // The product is taken in std::size_t, so two 16-bit sizes cannot overflow it. An image with too
  // few or too many pixels is refused before any colour is looked up.
  if (image.pixels.size() != std::size_t{image.width} * image.height) {
    return std::unexpected(text_error(PreviewError::Kind::Theme,
                                      fmt::format("Preview landscape of {} × {} holds {} indexed pixels.",
                                                  image.width, image.height, image.pixels.size())));
  }
  formats::SuppliedPalette colours{};
  // Takes whole triples only: 770 bytes give 256 entries and the last two bytes are ignored. A
  // short palette leaves the remaining entries zeroed, and a long one is cut at the table's size.
  const std::size_t entries = std::min(palette.size() / 3, colours.size());
  for (std::size_t i = 0; i < entries; ++i)
    colours[i] = {1, palette[3 * i], palette[3 * i + 1], palette[3 * i + 2]};
  auto rgba = formats::indexed_to_rgba(base::Bytes(image.pixels), colours);
  if (!rgba) return std::unexpected(text_error(PreviewError::Kind::Theme, rgba.error().message()));
  return std::move(*rgba);
}

// Packs one of two atlases. Without loader data it holds frame 0 of the sprite alone, with no walk
// frames and no walker start, so the tumbet can only stand. With loader data it holds the walk
// frames followed by the airborne ones.
std::expected<std::shared_ptr<const terrain_source::PreviewAtlas>, PreviewError>
PreviewSceneServices::build_scene_atlas(std::span<const std::uint8_t> sprite_data,
                                        std::span<const std::uint8_t> loader_data,
                                        std::span<const std::uint8_t> /*palette*/) const {
  // Sprite frames carry their own palettes; the landscape's is not theirs.
  const frame_services::PreviewFrameServices frames;
  auto atlas = std::make_shared<PreviewSceneAtlas>();
  // build_sprite_pose_scene passes empty loader data to ask for this single-frame form.
  if (loader_data.empty()) {
    auto frame =
        frames.render_sprite_frame_preview(base::Bytes(sprite_data), formats::SprProfile::Packed80, 0);
    if (!frame) return std::unexpected(text_error(PreviewError::Kind::Atlas, frame.error().message()));
    const presentation::AtlasFrameInput input{base::Bytes(frame->rgba), frame->width, frame->height,
                                              frame->geometry};
    auto packed = frames.build_scene_atlas(std::span(&input, 1));
    if (!packed) return std::unexpected(text_error(PreviewError::Kind::Atlas, packed.error().message()));
    atlas->atlas = std::move(*packed);
    return atlas;
  }
  auto walking =
      walk_preview::prepare_walking_frames(base::Bytes(sprite_data), base::Bytes(loader_data), 0, 0);
  if (!walking) {
    return std::unexpected(
        text_error(PreviewError::Kind::Atlas, walk_preview::walking_preview_error_text(walking.error())));
  }
  // More walk frames than leave room for the airborne ones in the atlas's slots are refused with
  // the atlas's own sentence before the atlas is asked.
  if (!airborne_frames_.empty() &&
      walking->frames.size() + airborne_frames_.size() > scene_batch::kSceneAtlasFrameLimit) {
    return std::unexpected(
        text_error(PreviewError::Kind::Atlas, "Scene atlas needs between one and eighteen decoded frames."));
  }
  // The order matters: with W walk frames, the first airborne frame is input W. The two counts
  // stored below describe that split.
  std::vector<presentation::AtlasFrameInput> inputs;
  inputs.reserve(walking->frames.size() + airborne_frames_.size());
  for (const sprite_preview::DecodedFrame& frame : walking->frames) inputs.push_back(atlas_input(frame));
  for (const presentation::RenderedSpriteFrame& frame : airborne_frames_)
    inputs.push_back({base::Bytes(frame.rgba), frame.width, frame.height, frame.geometry});
  auto packed = frames.build_scene_atlas(inputs);
  if (!packed) return std::unexpected(text_error(PreviewError::Kind::Atlas, packed.error().message()));
  atlas->atlas = std::move(*packed);
  atlas->walk_frames = static_cast<std::uint32_t>(walking->frames.size());
  // match_scene_of compares this count with the number of airborne sprites, so a partial set is
  // packed but not used for a fall.
  atlas->airborne_frames = static_cast<std::uint32_t>(airborne_frames_.size());
  atlas->walker_start = walker_start(*walking);
  return atlas;
}

// Refuses an atlas of another class, an atlas without frames, and a frame larger than the terrain
// in either direction. A frame of exactly the terrain's size fits.
std::expected<void, PreviewError> PreviewSceneServices::check_atlas_terrain(
    const terrain_source::PreviewAtlas& atlas, const terrain_source::TerrainLayoutView& view) const {
  const auto* ours = dynamic_cast<const PreviewSceneAtlas*>(&atlas);
  if (ours == nullptr || ours->atlas.frames.empty())
    return std::unexpected(text_error(PreviewError::Kind::Atlas, "Scene atlas holds no frame."));
  for (std::size_t i = 0; i < ours->atlas.frames.size(); ++i) {
    const presentation::SceneAtlasPlacement& frame = ours->atlas.frames[i];
    if (frame.width > view.width || frame.height > view.height) {
      return std::unexpected(
          text_error(PreviewError::Kind::Atlas,
                     fmt::format("Scene atlas frame {} of {} × {} does not fit the {} × {} terrain.", i,
                                 frame.width, frame.height, view.width, view.height)));
    }
  }
  return {};
}

void PreviewSceneServices::prepare_scene_batch(PreviewScene& scene) const {
  // Cleared before the atlas is looked up, so a scene without a usable atlas ends with an empty
  // batch instead of the previous one.
  scene.batch.clear();
  const PreviewSceneAtlas* atlas = preview_atlas(scene);
  if (atlas == nullptr) return;
  // The batch needs only the chosen instances: the scene's picture is not composed here.
  const scene_batch::MatchScene match = match_scene_of(scene, *atlas, ScenePictures::Omitted);
  for (const scene_batch::SceneInstance& instance : scene_batch::choose_scene_instances(match)) {
    // The batch has a fixed greatest length; instances beyond it are dropped without an error.
    if (scene.batch.size() == terrain_source::kPreviewBatchEntries) break;
    scene.batch.push_back(batch_entry(instance));
  }
}

// Built on the first call and shared from then on. C++ makes that first construction happen once
// even when several threads call it together.
const PreviewSceneServices& preview_scene_services() {
  static const PreviewSceneServices services;
  return services;
}

std::expected<PreviewScene, ScenePreviewError> build_sprite_pose_scene(base::Bytes landscape,
                                                                       base::Bytes entry, std::uint16_t x,
                                                                       std::uint16_t y) {
  // Both sizes are checked before either input is decoded, so an oversized one costs no parsing.
  if (auto size = check_input_size(landscape.size()); !size) return std::unexpected(std::move(size).error());
  if (auto size = check_input_size(entry.size()); !size) return std::unexpected(std::move(size).error());
  auto loaded = load_landscape(landscape);
  if (!loaded) return std::unexpected(std::move(loaded).error());
  return scene_on_landscape(*loaded, entry, {}, x, y, preview_scene_services());
}

std::expected<PreviewScene, ScenePreviewError> build_walk_preview_scene(base::Bytes landscape,
                                                                        base::Bytes walk_sprite,
                                                                        base::Bytes footprint_image,
                                                                        std::uint16_t x, std::uint16_t y) {
  return build_walk_preview_scene(landscape, walk_sprite, footprint_image, x, y, preview_scene_services());
}

// Builds the scene on the landscape first and then adds the walker that the atlas describes. The
// services passed in decide which airborne frames are packed.
std::expected<PreviewScene, ScenePreviewError> build_walk_preview_scene(
    base::Bytes landscape, base::Bytes walk_sprite, base::Bytes footprint_image, std::uint16_t x,
    std::uint16_t y, const PreviewSceneServices& services) {
  if (auto size = check_input_size(landscape.size()); !size) return std::unexpected(std::move(size).error());
  if (auto size = check_input_size(walk_sprite.size()); !size)
    return std::unexpected(std::move(size).error());
  auto loaded = load_landscape(landscape);
  if (!loaded) return std::unexpected(std::move(loaded).error());
  auto scene = scene_on_landscape(*loaded, walk_sprite, footprint_image, x, y, services);
  if (!scene) return scene;
  const PreviewSceneAtlas* atlas = preview_atlas(*scene);
  // Without a walker start, as with an empty footprint image, the scene is returned as a standing
  // pose and not as an error.
  if (atlas == nullptr || !atlas->walker_start) return scene;
  // Copied, because the atlas is constant and may be shared with clones of the scene, while the
  // walker changes with each step.
  terrain_source::PreviewWalker walker = *atlas->walker_start;
  walker.x = std::int32_t{x} * 65536;
  walker.y = std::int32_t{y} * 65536;
  walker.cycle_start_x = walker.x;
  scene->walker = std::move(walker);
  // Repeated here because a batch made before the walker was added does not show it. The function
  // reads nothing from the services object, so the shared one gives the same result as the one
  // passed in.
  preview_scene_services().prepare_scene_batch(*scene);
  return scene;
}

// Copies field by field, so a new field of the scene must be added here or the clone loses it. The
// atlas is shared, not duplicated; it is constant, so neither scene can change it for the other.
PreviewScene clone_preview_scene(const PreviewScene& scene) {
  PreviewScene copy;
  copy.terrain = terrain_source::clone_terrain_source(scene.terrain);
  copy.landscape_rgba = scene.landscape_rgba;
  copy.atlas = scene.atlas;
  copy.batch = scene.batch;
  copy.description = scene.description;
  copy.walker = scene.walker;
  copy.pose_state = scene.pose_state;
  copy.pose = scene.pose;
  copy.pixel_pose = scene.pixel_pose;
  copy.airborne = scene.airborne;
  copy.airborne_sprite = scene.airborne_sprite;
  copy.stepping_state = scene.stepping_state;
  copy.tick_words = scene.tick_words;
  copy.event_words = scene.event_words;
  copy.water_line = scene.water_line;
  copy.airborne_contact = scene.airborne_contact;
  return copy;
}

// Moves the tumbet to a whole pixel and starts it afresh. A pose outside the terrain is refused
// before anything changes, so the old placement and any fall remain.
std::expected<void, base::TextError> place_preview_tumbet(PreviewScene& scene, std::uint16_t x,
                                                          std::uint16_t y) {
  if (auto pose = check_pose(scene.terrain, x, y); !pose) return std::unexpected(std::move(pose).error());
  // The position is held in 16.16 here and in whole pixels below; both must agree, since
  // match_scene_of reads one or the other depending on the pose state.
  scene.pose = {std::int32_t{x} * 65536, std::int32_t{y} * 65536};
  scene.pose_state = terrain_source::kPoseReadyToWalk;
  scene.pixel_pose = {x, y};
  // A placement ends any fall.
  scene.airborne.reset();
  // Dropped together with the record, because the airborne step requires the contact whenever a
  // record is present.
  scene.airborne_contact.reset();
  scene.airborne_sprite = 0;
  scene.stepping_state = 0;
  if (scene.walker) {
    terrain_source::PreviewWalker& walker = *scene.walker;
    // Mode, position, cycle and movement record start over, but the direction and footprint are
    // kept, so the tumbet still faces the way it did.
    walker.mode = walk_preview::kWalkerIdleMode;
    walker.x = scene.pose[0];
    walker.y = scene.pose[1];
    walker.phase = 0;
    walker.cycle = 0;
    walker.cycle_start_x = walker.x;
    walker.record = terrain_source::PreviewMovementRecord{};
  }
  preview_scene_services().prepare_scene_batch(scene);
  return {};
}

std::vector<std::uint8_t> preview_scene_picture(const PreviewScene& scene) {
  const PreviewSceneAtlas* atlas = preview_atlas(scene);
  const std::size_t bytes = std::size_t{scene.terrain.layout().width} * scene.terrain.layout().height * 4;
  // Composing needs a landscape picture of exactly four bytes per pixel. Otherwise the landscape
  // is returned as it is, possibly empty.
  if (atlas == nullptr || bytes == 0 || scene.landscape_rgba.size() != bytes) return scene.landscape_rgba;
  scene_batch::MatchScene match = match_scene_of(scene, *atlas, ScenePictures::Composed);
  scene_batch::prepare_scene_batch(match);
  // Moved explicitly, because returning a member of a local object would otherwise copy the whole
  // picture.
  return std::move(match.composed_image);
}

// The pointer refers to the atlas the scene holds, so it is valid only while that scene or a clone
// sharing the atlas exists. Null means that there are no frames, no area, or pixels that do not
// match the size: 64 by 32 needs 8192 bytes.
const presentation::SceneAtlas* preview_scene_atlas(const PreviewScene& scene) {
  const PreviewSceneAtlas* atlas = preview_atlas(scene);
  if (atlas == nullptr || atlas->atlas.frames.empty() || atlas->atlas.width == 0 ||
      atlas->atlas.height == 0 ||
      atlas->atlas.rgba.size() != std::size_t{atlas->atlas.width} * atlas->atlas.height * 4) {
    return nullptr;
  }
  return &atlas->atlas;
}

// Chooses the same instances as prepare_scene_batch but without its length limit, and returns them
// as rectangles with texture coordinates.
std::vector<PreviewSceneInstance> preview_scene_instances(const PreviewScene& scene) {
  const PreviewSceneAtlas* atlas = preview_atlas(scene);
  const terrain::PlaneLayout& layout = scene.terrain.layout();
  if (atlas == nullptr || atlas->atlas.frames.empty() || layout.width == 0 || layout.height == 0) return {};
  const scene_batch::MatchScene match = match_scene_of(scene, *atlas, ScenePictures::Omitted);
  const std::vector<scene_batch::SceneInstance> chosen = scene_batch::choose_scene_instances(match);
  std::vector<PreviewSceneInstance> instances;
  for (const scene_batch::SceneDrawRecord& d : scene_batch::scene_draw_records(match, chosen)) {
    instances.push_back({d.left, d.top, d.right, d.bottom, d.start_u, d.start_v, d.end_u, d.end_v});
  }
  return instances;
}

// Finds the smallest rectangle around all instances. (10, 20)-(30, 40) and (25, 15)-(50, 35) give
// left 10, top 15, width 40 and height 25. Without instances there is no marker, not an empty one.
std::optional<PreviewMarker> preview_tumbet_marker(std::span<const PreviewSceneInstance> instances) {
  if (instances.empty()) return std::nullopt;
  // Starts from the first instance and not from zero, which would pull the left and top edges to
  // the scene's corner.
  std::uint64_t left = instances[0].left;
  std::uint64_t top = instances[0].top;
  std::uint64_t right = instances[0].right;
  std::uint64_t bottom = instances[0].bottom;
  for (const PreviewSceneInstance& i : instances) {
    left = std::min(left, i.left);
    top = std::min(top, i.top);
    right = std::max(right, i.right);
    bottom = std::max(bottom, i.bottom);
  }
  return PreviewMarker{left, top, right - left, bottom - top};
}

}  // namespace zk::scene_preview
