// The presentation's frame services over the sprite frame preview and the scene atlas: each call
// converts the presentation's records to the previews' records and back, and nothing more.
#include "zk/frame_services/preview_frame_services.h"

#include <array>
#include <string>
#include <utility>

#include "zk/base/crash.h"
#include "zk/scene_atlas/scene_atlas.h"
#include "zk/sprite_preview/sprite_preview.h"

namespace zk::frame_services {

std::expected<presentation::RenderedSpriteFrame, base::TextError>
PreviewFrameServices::render_sprite_frame_preview(base::Bytes bytes, formats::SprProfile profile,
                                                  std::int32_t phase) const {
  auto frame = sprite_preview::render_sprite_frame_preview(bytes, profile, phase);
  if (!frame) return std::unexpected(base::TextError(frame.error().message()));
  // The presentation keeps the frame record of the selection beside its size and centre; reading it
  // again takes no memory and cannot fail where the render itself succeeded.
  auto envelope = formats::parse_spr_envelope(bytes, profile);
  ZK_CHECK(envelope.has_value(), "a rendered sprite's envelope reads again");
  auto metadata = formats::parse_spr_metadata(*envelope, profile);
  ZK_CHECK(metadata.has_value(), "a rendered sprite's metadata reads again");
  auto selection = formats::spr_frame_for_phase(*metadata, phase);
  ZK_CHECK(selection.has_value(), "a rendered sprite's phase selects its frame again");

  presentation::RenderedSpriteFrame out;
  out.rgba = std::move(frame->pixels);
  out.width = frame->width;
  out.height = frame->height;
  out.geometry = *selection;
  return out;
}

std::expected<presentation::SceneAtlas, base::TextError> PreviewFrameServices::build_scene_atlas(
    std::span<const presentation::AtlasFrameInput> frames) const {
  if (frames.empty() || frames.size() > scene_atlas::kMaxAtlasFrames) {
    return std::unexpected(
        base::TextError(scene_atlas::scene_atlas_error_text(scene_atlas::SceneAtlasError::FrameCount)));
  }
  std::array<scene_atlas::AtlasFrameView, scene_atlas::kMaxAtlasFrames> views{};
  for (std::size_t i = 0; i < frames.size(); ++i) {
    const presentation::AtlasFrameInput& in = frames[i];
    sprite_preview::FrameDescriptor descriptor;
    descriptor.anchor_x = in.geometry.hotspot_x;
    descriptor.anchor_y = in.geometry.hotspot_y;
    descriptor.frame_index = in.geometry.frame;
    descriptor.width = in.width;
    descriptor.height = in.height;
    views[i] = {in.rgba, in.width, in.height, descriptor};
  }
  auto atlas = scene_atlas::build_scene_atlas(
      std::span<const scene_atlas::AtlasFrameView>(views.data(), frames.size()));
  if (!atlas) return std::unexpected(base::TextError(scene_atlas::scene_atlas_error_text(atlas.error())));

  presentation::SceneAtlas out;
  out.width = atlas->width;
  out.height = atlas->height;
  out.rgba = std::move(atlas->pixels);
  out.frames.reserve(frames.size());
  for (std::size_t i = 0; i < frames.size(); ++i) {
    const scene_atlas::AtlasSlot& slot = atlas->slots[i];
    // Slots lie inside an atlas of at most 8,192 pixels a side, so they fit the placement's fields.
    out.frames.push_back({static_cast<std::uint16_t>(slot.x), static_cast<std::uint16_t>(slot.y),
                          frames[i].width, frames[i].height, frames[i].geometry});
  }
  return out;
}

}  // namespace zk::frame_services
