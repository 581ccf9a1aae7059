// The frame services that a real match presentation runs on: frames rendered by the sprite frame
// preview through each sprite's own palette, pages packed by the scene atlas. The presentation sees
// them only through its interface, so its own tests can still run on simpler services.
#pragma once

#include <cstdint>
#include <expected>
#include <span>

#include "zk/base/bytes.h"
#include "zk/base/text_error.h"
#include "zk/formats/spr.h"
#include "zk/presentation/atlas_palette.h"

namespace zk::frame_services {

class PreviewFrameServices final : public presentation::AtlasFrameServices {
 public:
  // The frame the phase selects, with its selection geometry; a failure carries the preview's sentence.
  [[nodiscard]] std::expected<presentation::RenderedSpriteFrame, base::TextError> render_sprite_frame_preview(
      base::Bytes bytes, formats::SprProfile profile, std::int32_t phase) const override;
  // The frames' placements in input order, each with the size and geometry it came with.
  [[nodiscard]] std::expected<presentation::SceneAtlas, base::TextError> build_scene_atlas(
      std::span<const presentation::AtlasFrameInput> frames) const override;
};

}  // namespace zk::frame_services
