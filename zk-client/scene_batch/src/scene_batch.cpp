// The scene batch: one instance chosen from the scene's state, clipped into a draw record, and the
// composed image patched from the base image over the union of the old and the new extent before
// the opaque atlas pixels are written. A frame that shows the same instance touches no pixel.
#include "zk/scene_batch/scene_batch.h"

#include <algorithm>
#include <cstring>

#include "zk/base/crash.h"

namespace zk::scene_batch {

namespace {

// Without a walker the count is 0, so the airborne frames then start at atlas frame 0.
[[nodiscard]] std::uint32_t sb_walk_frames(const MatchScene& scene) {
  return scene.walker ? scene.walker->walk_frame_count : 0;
}

// Gives the sprite's position in kAirborneSprites, not its number: 31 gives 1. For an unknown
// sprite it gives nothing, and the caller falls back to the walker or the pose.
[[nodiscard]] std::optional<std::size_t> sb_airborne_slot(std::uint32_t sprite) {
  for (std::size_t i = 0; i < kAirborneSprites.size(); ++i) {
    if (kAirborneSprites[i] == sprite) return i;
  }
  return std::nullopt;
}

// A known airborne sprite wins over the walker, and the walker over the pose. The airborne and
// pose branches leave mirrored false, whatever the walker's facing.
[[nodiscard]] SceneInstance sb_choose_instance(const MatchScene& scene) {
  SceneInstance instance;
  const std::optional<std::size_t> airborne =
      scene.airborne_tag == AirborneTag::Airborne ? sb_airborne_slot(scene.airborne_sprite) : std::nullopt;
  if (airborne) {
    // With two walk frames, sprite 34 gives 2 + 2 = frame 4.
    instance.frame = std::uint64_t{sb_walk_frames(scene)} + *airborne;
    ZK_CHECK(instance.frame < scene.atlas.frames.size(), "prepared airborne frame");
    instance.x = scene.airborne.x;
    instance.y = scene.airborne.y;
  } else if (!scene.walker) {
    instance.frame = 0;
    // The shift is done unsigned and the result read as signed, so a pose of 65534 stands at -2,
    // left of the scene.
    instance.x = static_cast<std::int32_t>(std::uint32_t{scene.pose_x} << 16);
    instance.y = static_cast<std::int32_t>(std::uint32_t{scene.pose_y} << 16);
  } else {
    const SceneWalker& walker = *scene.walker;
    const ScenePosition& first = walker.positions[0];
    instance.y = first.y;
    // While walking, only x comes from the second position; y and the phase still come from the
    // first.
    instance.x = walker.mode == sim::MovementMode::kWalking ? walker.positions[1].x : first.x;
    instance.mirrored = walker.facing == 1;
    // The 16-bit phase sweeps the walk frames: 0xFFFF lands on the last one.
    instance.frame = (std::uint64_t{first.phase} * walker.walk_frame_count) >> 16;
    // A walk count of zero yields frame 0 and fails here. With 15 frames, phase 0x1111 gives 65535
    // >> 16 = 0 and 0x1112 gives 65550 >> 16 = 1.
    ZK_CHECK(instance.frame < walker.walk_frame_count && instance.frame < scene.atlas.frames.size(),
             "bounded phase selects retained frame");
  }
  ZK_CHECK(instance.frame < scene.atlas.frames.size(), "prepared bounded scene instances and atlas");
  const presentation::SceneAtlasPlacement& at = scene.atlas.frames[instance.frame];
  // The anchor is part of the instance, so a changed hotspot makes it differ from the previous one
  // and causes a redraw.
  instance.anchor_x = at.geometry.hotspot_x;
  instance.anchor_y = at.geometry.hotspot_y;
  return instance;
}

// The instance clipped to the scene, or none when nothing of it is inside.
[[nodiscard]] std::optional<SceneDrawRecord> sb_draw_record(const MatchScene& scene,
                                                            const SceneInstance& in) {
  ZK_CHECK(in.frame < scene.atlas.frames.size(), "preflighted atlas frame");
  const presentation::SceneAtlasPlacement& at = scene.atlas.frames[in.frame];
  // Signed 64-bit values let the edges below go negative before they are clipped.
  const std::int64_t w = at.width;
  const std::int64_t h = at.height;
  // The shift rounds down, also for negative positions: -0.5 becomes pixel -1, not 0.
  const std::int64_t ix = std::int64_t{in.x >> 16} + in.extra_x;
  const std::int64_t iy = std::int64_t{in.y >> 16} + in.extra_y;
  // Mirroring reflects the frame about its anchor. With width 5, anchor 1 and ix = 10, the plain
  // frame covers columns 9 to 13 and the mirrored one 6 to 10.
  const std::int64_t left = in.mirrored ? ix - w + in.anchor_x : ix - in.anchor_x;
  const std::int64_t top = iy - in.anchor_y;
  const std::int64_t l = std::max<std::int64_t>(left, 0);
  const std::int64_t r = std::min<std::int64_t>(left + w, scene.width);
  const std::int64_t t = std::max<std::int64_t>(top, 0);
  const std::int64_t b = std::min<std::int64_t>(top + h, scene.height);
  // Past this test l and t are at least 0 and r and b lie beyond them, which the casts to unsigned
  // below rely on.
  if (l >= r || t >= b) return std::nullopt;
  std::int64_t first = l - left;
  std::int64_t end = r - left;
  // Texture columns run backwards when mirrored. A frame 5 wide with left = -2 in a scene 8 wide
  // has l = 0 and r = 3, so first = 3 and end = 0, and start_u exceeds end_u.
  if (in.mirrored) {
    first = w - (l - left);
    end = w - (r - left);
  }
  const auto aw = static_cast<float>(scene.atlas.width);
  const auto ah = static_cast<float>(scene.atlas.height);
  SceneDrawRecord record;
  record.frame = in.frame;
  record.left = static_cast<std::uint64_t>(l);
  record.top = static_cast<std::uint64_t>(t);
  record.right = static_cast<std::uint64_t>(r);
  record.bottom = static_cast<std::uint64_t>(b);
  record.start_u = static_cast<float>(at.x + first) / aw;
  record.end_u = static_cast<float>(at.x + end) / aw;
  record.start_v = static_cast<float>(at.y + (t - top)) / ah;
  record.end_v = static_cast<float>(at.y + (b - top)) / ah;
  // Counted from the left edge as drawn, even when mirrored; sb_blit turns it into a frame column.
  record.source_column = l - left;
  record.source_row = t - top;
  record.mirrored = in.mirrored;
  return record;
}

// Instances clipped away entirely leave no record, so a record's index need not match its
// instance's.
[[nodiscard]] std::vector<SceneDrawRecord> sb_draw_records(const MatchScene& scene,
                                                           std::span<const SceneInstance> instances) {
  std::vector<SceneDrawRecord> records;
  records.reserve(instances.size());
  for (const SceneInstance& in : instances) {
    if (auto record = sb_draw_record(scene, in)) records.push_back(*record);
  }
  return records;
}

// No records give no extent rather than an empty rectangle at the origin, which would stretch the
// union in sb_join to the scene's corner.
[[nodiscard]] std::optional<SceneRect> sb_extent(const std::vector<SceneDrawRecord>& records) {
  if (records.empty()) return std::nullopt;
  std::uint64_t l = records[0].left;
  std::uint64_t t = records[0].top;
  std::uint64_t r = records[0].right;
  std::uint64_t b = records[0].bottom;
  for (const SceneDrawRecord& d : records) {
    l = std::min(l, d.left);
    t = std::min(t, d.top);
    r = std::max(r, d.right);
    b = std::max(b, d.bottom);
  }
  return SceneRect{l, t, r - l, b - t};
}

// The smallest rectangle around both: (2, 2) and (4, 2), each 3 x 3, join to (2, 2) with size 5 x
// 3.
[[nodiscard]] std::optional<SceneRect> sb_join(const std::optional<SceneRect>& a,
                                               const std::optional<SceneRect>& b) {
  if (!a) return b;
  if (!b) return a;
  const std::uint64_t l = std::min(a->x, b->x);
  const std::uint64_t t = std::min(a->y, b->y);
  const std::uint64_t r = std::max(a->x + a->width, b->x + b->width);
  const std::uint64_t bottom = std::max(a->y + a->height, b->y + b->height);
  return SceneRect{l, t, r - l, bottom - t};
}

// One offset serves both images because they share size and layout. The rectangle must already be
// cut to the scene, as nothing is checked here.
void sb_restore(MatchScene& scene, const SceneRect& rect) {
  const std::uint64_t row_bytes = rect.width * 4;
  for (std::uint64_t y = rect.y; y < rect.y + rect.height; ++y) {
    const std::uint64_t offset = (y * scene.width + rect.x) * 4;
    std::memcpy(scene.composed_image.data() + offset, scene.base_image.data() + offset, row_bytes);
  }
}

void sb_blit(MatchScene& scene, const SceneDrawRecord& d) {
  ZK_CHECK(d.frame < scene.atlas.frames.size(), "preflighted atlas frame");
  const presentation::SceneAtlasPlacement& at = scene.atlas.frames[d.frame];
  const std::uint64_t columns = d.right - d.left;
  const std::uint64_t rows = d.bottom - d.top;
  // The signs are tested before the casts, since a negative offset would turn into a huge unsigned
  // one. The bounds hold for both drawing directions, as mirroring only reverses the columns
  // within the frame.
  ZK_CHECK(d.source_column >= 0 && d.source_row >= 0 &&
               static_cast<std::uint64_t>(d.source_column) + columns <= at.width &&
               static_cast<std::uint64_t>(d.source_row) + rows <= at.height &&
               (std::uint64_t{at.y} + at.height) * scene.atlas.width * 4 <= scene.atlas.rgba.size() &&
               std::uint64_t{at.x} + at.width <= scene.atlas.width,
           "prepared scene extent and atlas slots");
  for (std::uint64_t j = 0; j < rows; ++j) {
    const std::uint64_t atlas_row = at.y + static_cast<std::uint64_t>(d.source_row) + j;
    std::uint8_t* out = scene.composed_image.data() + ((d.top + j) * scene.width + d.left) * 4;
    for (std::uint64_t k = 0; k < columns; ++k, out += 4) {
      const std::uint64_t col = static_cast<std::uint64_t>(d.source_column) + k;
      // A mirrored record walks its frame from the right edge.
      const std::uint64_t atlas_col = d.mirrored ? at.x + (at.width - 1 - col) : at.x + col;
      const std::uint8_t* px = scene.atlas.rgba.data() + (atlas_row * scene.atlas.width + atlas_col) * 4;
      // Other pixels are skipped, so the base image restored beneath them shows through.
      if (px[3] == 255) std::memcpy(out, px, 4);
    }
  }
}

}  // namespace

std::vector<SceneInstance> choose_scene_instances(const MatchScene& scene) {
  return {sb_choose_instance(scene)};
}

std::vector<SceneDrawRecord> scene_draw_records(const MatchScene& scene,
                                                std::span<const SceneInstance> instances) {
  return sb_draw_records(scene, instances);
}

void prepare_scene_batch(MatchScene& scene) {
  ZK_CHECK(scene.width != 0 && scene.height != 0, "prepared bounded scene instances and atlas");
  const std::uint64_t image_bytes = std::uint64_t{scene.width} * scene.height * 4;
  // sb_restore and sb_blit compute raw offsets from the scene's size, so both images must match it
  // before either runs.
  ZK_CHECK(scene.composed_image.size() == image_bytes && scene.base_image.size() == image_bytes,
           "prepared scene extent and atlas slots");
  SceneBatch& batch = scene.batch;
  batch.instances.clear();
  batch.instances.push_back(sb_choose_instance(scene));

  std::vector<SceneDrawRecord> records = sb_draw_records(scene, batch.instances);
  // The first call always goes on, because previous_width starts at 0 and the scene's width is not
  // 0. No pixels are compared, so a base image or atlas repainted in place does not by itself
  // cause a redraw.
  if (scene.width == batch.previous_width && scene.height == batch.previous_height &&
      batch.previous_instances == batch.instances && batch.draw_records == records) {
    return;
  }
  batch.previous_instances = batch.instances;
  batch.draw_records = std::move(records);
  batch.previous_width = scene.width;
  batch.previous_height = scene.height;
  const std::optional<SceneRect> extent = sb_extent(batch.draw_records);
  // Joining with the previous extent wipes the sprite from its old place, even when the new state
  // draws nothing.
  if (std::optional<SceneRect> refresh = sb_join(extent, batch.previous_extent)) {
    // An extent remembered from a larger scene is cut to this one.
    const std::uint64_t right = std::min<std::uint64_t>(refresh->x + refresh->width, scene.width);
    const std::uint64_t bottom = std::min<std::uint64_t>(refresh->y + refresh->height, scene.height);
    // A remembered extent may begin beyond a scene that has shrunk; without this test the
    // subtractions would wrap.
    if (refresh->x < right && refresh->y < bottom) {
      sb_restore(scene, SceneRect{refresh->x, refresh->y, right - refresh->x, bottom - refresh->y});
    }
  }
  // Only the new extent is kept, not the union, since the old place now shows the base image
  // again.
  batch.previous_extent = extent;
  // Drawing must follow the restore, which would otherwise wipe the new sprite.
  for (const SceneDrawRecord& d : batch.draw_records) sb_blit(scene, d);
}

}  // namespace zk::scene_batch
