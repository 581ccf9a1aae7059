// Test doubles of the scene previews' services that the walking scene and the airborne preview use:
// a frame renderer and atlas packer, a builder of the walking preview scene over a terrain image
// whose lower rows are ground, and the walker's solid 9 x 16 footprint in its 32 shifted copies.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "zk/formats/spr.h"
#include "zk/match_scene/match_scene.h"
#include "zk/presentation/atlas_palette.h"
#include "zk/testkit/spr_writer.h"

namespace zk::match_scene::test {

// Renders the frame that the phase selects as opaque pixels of one colour taken from its width, so
// that frames of different sizes are told apart in the atlas.
class FrameServicesDouble final : public presentation::AtlasFrameServices {
 public:
  [[nodiscard]] std::expected<presentation::RenderedSpriteFrame, base::TextError> render_sprite_frame_preview(
      base::Bytes bytes, formats::SprProfile profile, std::int32_t phase) const override {
    ++renders;
    auto envelope = formats::read_spr_envelope_for_profile(bytes, profile);
    if (!envelope) return std::unexpected(base::TextError(envelope.error().message()));
    auto metadata = formats::parse_spr_metadata(*envelope, profile);
    if (!metadata) return std::unexpected(base::TextError(metadata.error().message()));
    auto selection = formats::spr_frame_for_phase(*metadata, phase);
    if (!selection) return std::unexpected(base::TextError(selection.error().message()));
    if (fail_render) return std::unexpected(base::TextError("render refused"));
    presentation::RenderedSpriteFrame out;
    out.width = static_cast<std::uint16_t>(selection->width);
    out.height = static_cast<std::uint16_t>(selection->height);
    out.geometry = *selection;
    out.rgba.resize(std::size_t{out.width} * out.height * 4);
    for (std::size_t i = 0; i < out.rgba.size(); i += 4) {
      out.rgba[i] = static_cast<std::uint8_t>(selection->width);
      out.rgba[i + 1] = 200;
      out.rgba[i + 2] = 100;
      out.rgba[i + 3] = 255;
    }
    return out;
  }

  // Frames side by side in one row, each with a one-pixel margin.
  [[nodiscard]] std::expected<presentation::SceneAtlas, base::TextError> build_scene_atlas(
      std::span<const presentation::AtlasFrameInput> frames) const override {
    if (frames.empty() || frames.size() > presentation::kAtlasFramesPerPage) {
      return std::unexpected(base::TextError("Scene atlas needs between one and eighteen decoded frames."));
    }
    presentation::SceneAtlas atlas;
    std::uint64_t width = 1;
    std::uint64_t height = 0;
    for (const presentation::AtlasFrameInput& f : frames) {
      width += f.width + 1u;
      height = std::max<std::uint64_t>(height, f.height + 2u);
    }
    atlas.width = static_cast<std::uint16_t>(width);
    atlas.height = static_cast<std::uint16_t>(height);
    atlas.rgba.assign(width * height * 4, 0);
    std::uint64_t x = 1;
    for (const presentation::AtlasFrameInput& f : frames) {
      for (std::uint64_t row = 0; row < f.height; ++row) {
        std::copy_n(f.rgba.begin() + static_cast<std::ptrdiff_t>(row * f.width * 4), f.width * 4,
                    atlas.rgba.begin() + static_cast<std::ptrdiff_t>(((row + 1) * width + x) * 4));
      }
      atlas.frames.push_back({static_cast<std::uint16_t>(x), 1, f.width, f.height, f.geometry});
      x += f.width + 1u;
    }
    return atlas;
  }

  mutable int renders = 0;
  bool fail_render = false;
};

// A profile-0 sprite of one frame of width x height pixels, anchored at its centre.
inline std::vector<std::uint8_t> one_frame_sprite(std::uint16_t width, std::uint16_t height) {
  const std::vector<testkit::SprFrameImage> images = {
      {0, 0, width, height, std::vector<std::uint8_t>(std::size_t{width} * height, 1)}};
  return testkit::write_spr(
      testkit::packed_spr_spec(formats::SprProfile::Packed80, width, height, 0, images, 1));
}

// The walker's footprint: 9 x 16 solid, copy p shifted right by p pixels.
inline sim::WalkerPhaseMasks solid_walker_phases() {
  sim::WalkerPhaseMasks w;
  for (std::uint32_t p = 0; p < 32; ++p) {
    terrain::PlaneLayout g = *terrain::monochrome_plane_layout(static_cast<std::uint16_t>(9 + p), 16);
    w.geometry[p] = g;
    for (std::uint32_t y = 0; y < 16; ++y)
      for (std::uint32_t x = p; x < p + 9; ++x)
        w.data[128 * p + y * g.stride + x / 8] |= static_cast<std::uint8_t>(1u << (x % 8));
  }
  return w;
}

// A terrain plane of width x height with the given pixels set.
struct TerrainPlane {
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  std::vector<std::uint8_t> bytes;
  terrain::PlaneLayout layout{};

  TerrainPlane(std::uint16_t w, std::uint16_t h) : width(w), height(h) {
    layout = *terrain::monochrome_plane_layout(w, h);
    bytes.assign(layout.valid_len, 0);
  }
  void fill(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1) {
    for (std::int32_t y = y0; y < y1; ++y)
      for (std::int32_t x = x0; x < x1; ++x)
        bytes[static_cast<std::size_t>(y) * layout.stride + static_cast<std::size_t>(x) / 8] |=
            static_cast<std::uint8_t>(1u << (x % 8));
  }
};

inline scene_batch::SceneTerrainContact terrain_contact(const TerrainPlane& plane) {
  scene_batch::SceneTerrainContact contact;
  contact.plane = plane.bytes;
  contact.layout = plane.layout;
  contact.registry.phases = solid_walker_phases();
  contact.registry.categories[18].push_back(0u);
  return contact;
}

// Builds the walking preview scene: a scene of the terrain's size whose base image shows the ground
// pixels, a walker at the pose with `walk_frames` frames of 3 x 4 pixels packed into the atlas.
class WalkPreviewBuilderDouble final : public WalkPreviewSceneBuilder {
 public:
  WalkPreviewBuilderDouble(const presentation::AtlasFrameServices& frames, TerrainPlane plane)
      : frames_(frames), plane_(std::move(plane)) {}

  [[nodiscard]] std::expected<MatchScene, base::TextError> build_walk_preview_scene(
      const WalkingSceneInputs&, std::uint16_t pose_x, std::uint16_t pose_y) const override {
    ++builds;
    if (!fail.empty()) return std::unexpected(base::TextError(fail));
    MatchScene scene;
    scene.width = plane_.width;
    scene.height = plane_.height;
    scene.base_image.assign(std::size_t{scene.width} * scene.height * 4, 0);
    for (std::uint32_t y = 0; y < scene.height; ++y) {
      for (std::uint32_t x = 0; x < scene.width; ++x) {
        const bool ground = (plane_.bytes[y * plane_.layout.stride + x / 8] >> (x % 8)) & 1u;
        std::uint8_t* px = scene.base_image.data() + (std::size_t{y} * scene.width + x) * 4;
        px[0] = ground ? 90 : 20;
        px[1] = ground ? 60 : 40;
        px[2] = ground ? 30 : 120;
        px[3] = 255;
      }
    }
    scene.composed_image = scene.base_image;
    presentation::RenderedSpriteFrame frame;
    frame.width = 3;
    frame.height = 4;
    frame.geometry.width = 3;
    frame.geometry.height = 4;
    frame.geometry.hotspot_x = 1;
    frame.geometry.hotspot_y = 3;
    frame.rgba.assign(3 * 4 * 4, 255);
    // Walk frame i is coloured 100 + i, so that a test sees which frame was drawn.
    for (std::uint32_t i = 0; i < walk_frames; ++i) {
      for (std::size_t p = 0; p < frame.rgba.size(); p += 4)
        frame.rgba[p] = static_cast<std::uint8_t>(100 + i);
      scene.walk_frames.push_back(frame);
    }
    std::vector<presentation::AtlasFrameInput> inputs;
    for (const auto& f : scene.walk_frames)
      inputs.push_back({base::Bytes(f.rgba), f.width, f.height, f.geometry});
    scene.atlas =
        *frames_.build_scene_atlas(std::span(inputs).first(std::min<std::size_t>(inputs.size(), 18)));
    const std::int32_t x = std::int32_t{pose_x} << 16;
    const std::int32_t y = std::int32_t{pose_y} << 16;
    scene.walker =
        scene_batch::SceneWalker{sim::MovementMode::kIdle,
                                 1,
                                 {scene_batch::ScenePosition{x, y, 0}, scene_batch::ScenePosition{x, y, 0}},
                                 walk_frames};
    scene.pose_x = pose_x;
    scene.pose_y = pose_y;
    scene.terrain = terrain_contact(plane_);
    scene_batch::prepare_scene_batch(scene);
    return scene;
  }

  std::uint32_t walk_frames = 15;
  std::string fail;
  mutable int builds = 0;

 private:
  const presentation::AtlasFrameServices& frames_;
  TerrainPlane plane_;
};

}  // namespace zk::match_scene::test
