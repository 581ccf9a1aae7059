// The walking scene with its fall: the three airborne frames read and bounded before any of them is
// rendered, and the walking preview scene built with them after its walk frames in its atlas.
#include <fmt/format.h>

#include <utility>
#include <vector>

#include "zk/base/crash.h"
#include "zk/base/try.h"
#include "zk/formats/spr.h"
#include "zk/frame_services/preview_frame_services.h"
#include "zk/presentation/atlas_palette.h"
#include "zk/scene_batch/scene_batch.h"
#include "zk/scene_preview/airborne_step.h"
#include "zk/scene_preview/scene_preview.h"

namespace zk::scene_preview {

namespace {

// Measuring and rendering both use this one profile, so the sizes that are budgeted come from the
// same reading of the file that is drawn.
constexpr formats::SprProfile kWsProfile = formats::SprProfile::Packed80;

// The total reported is the running sum at the moment it passed the limit; frames not yet measured
// are not in it.
[[nodiscard]] base::TextError ws_budget_error(std::uint64_t total) {
  return base::TextError(fmt::format("Airborne resources and frames need {} bytes; the limit is {}.", total,
                                     kMaxAirborneStorageBytes));
}

// The sprite number is printed in hexadecimal with its prefix, so sprite 46 reads as 0x2e.
[[nodiscard]] base::TextError ws_sprite_error(std::uint32_t sprite, std::string_view failure) {
  return base::TextError(fmt::format("Could not prepare sprite {:#x}: {}", sprite, failure));
}

// The frame that phase 0 selects, with its size checked.
[[nodiscard]] std::expected<formats::SprFrameSelection, std::string> ws_select_frame(base::Bytes file) {
  // The file's size is tested first, so an oversized file is refused without being parsed.
  if (file.size() > kMaxAirborneSpriteBytes) {
    return std::unexpected(
        fmt::format("the sprite has {} bytes; the limit is {}", file.size(), kMaxAirborneSpriteBytes));
  }
  auto envelope = formats::read_spr_envelope(file);
  if (!envelope) return std::unexpected(envelope.error().message());
  auto metadata = formats::parse_spr_metadata(*envelope, kWsProfile);
  if (!metadata) return std::unexpected(metadata.error().message());
  auto selection = formats::spr_frame_for_phase(*metadata, 0);
  if (!selection) return std::unexpected(selection.error().message());
  // Both sides must be at least 1 here, because the caller casts them to unsigned, where a
  // negative side would turn into a huge byte count.
  if (selection->width < 1 || selection->height < 1) {
    return std::unexpected(fmt::format("the frame is empty ({} x {})", selection->width, selection->height));
  }
  if (selection->width > kMaxAirborneFrameSide || selection->height > kMaxAirborneFrameSide) {
    return std::unexpected(fmt::format("the frame of {} x {} pixels has a side over {} pixels",
                                       selection->width, selection->height, kMaxAirborneFrameSide));
  }
  // Widening the first factor makes the multiplication 64 bits wide, so the product is exact when
  // it meets the limit.
  const std::int64_t pixels = std::int64_t{selection->width} * selection->height;
  if (pixels > kMaxAirborneFramePixels) {
    return std::unexpected(
        fmt::format("the frame has {} pixels; the limit is {}", pixels, kMaxAirborneFramePixels));
  }
  return *selection;
}

}  // namespace

// Works in two passes: the first adds the file sizes and the rendered sizes into one total, the
// second renders. The selections of the first pass are dropped, since the renderer reads the file
// again.
std::expected<AirborneFrames, base::TextError> decode_airborne_frames(
    const AirborneSpriteFiles& files, const presentation::AtlasFrameServices& frames) {
  std::uint64_t total = 0;
  for (const base::Bytes& file : files) {
    if (__builtin_add_overflow(total, file.size(), &total)) {
      return std::unexpected(base::TextError("Airborne frame storage exceeds supported sizes."));
    }
  }
  if (total > kMaxAirborneStorageBytes) return std::unexpected(ws_budget_error(total));

  // Every frame is measured and budgeted before any pixel is rendered.
  for (std::size_t i = 0; i < files.size(); ++i) {
    // Files and sprite numbers are paired by index, so callers must pass the files in the order of
    // this table.
    const std::uint32_t sprite = scene_batch::kAirborneSprites[i];
    auto selection = ws_select_frame(files[i]);
    if (!selection) return std::unexpected(ws_sprite_error(sprite, selection.error()));
    // A rendered pixel takes four bytes: frames of 5 x 6, 7 x 4 and 9 x 3 add 120 + 112 + 108 =
    // 340 bytes to the file sizes.
    const std::uint64_t bytes = std::uint64_t(selection->width) * std::uint64_t(selection->height) * 4;
    if (__builtin_add_overflow(total, bytes, &total)) {
      return std::unexpected(base::TextError("Airborne frame storage exceeds supported sizes."));
    }
    if (total > kMaxAirborneStorageBytes) return std::unexpected(ws_budget_error(total));
  }

  AirborneFrames out;
  for (std::size_t i = 0; i < files.size(); ++i) {
    // Phase 0 must match the phase measured in ws_select_frame, or the budget would cover a
    // different frame. One failure returns the error and discards the frames already rendered.
    auto rendered = frames.render_sprite_frame_preview(files[i], kWsProfile, 0);
    if (!rendered)
      return std::unexpected(ws_sprite_error(scene_batch::kAirborneSprites[i], rendered.error().message()));
    out[i] = *std::move(rendered);
  }
  return out;
}

std::expected<terrain_source::PreviewScene, ScenePreviewError> prepare_walking_scene(
    base::Bytes landscape, base::Bytes walk_sprite, base::Bytes footprint_image,
    const AirborneSpriteFiles& airborne, std::uint16_t pose_x, std::uint16_t pose_y) {
  const frame_services::PreviewFrameServices frames;
  // Decoding comes first, so a bad airborne sprite ends the call before any scene is built. The
  // decoded frames and the services made from them live until the build returns.
  auto decoded = decode_airborne_frames(airborne, frames);
  if (!decoded) return std::unexpected(ScenePreviewError::message_of(decoded.error().message()));
  const PreviewSceneServices services(*decoded);
  return build_walk_preview_scene(landscape, walk_sprite, footprint_image, pose_x, pose_y, services);
}

}  // namespace zk::scene_preview
