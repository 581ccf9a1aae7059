// Test doubles and fixtures of the fall: a frame renderer and atlas packer, one-frame sprites, the
// walker's solid 9 x 16 footprint in its 32 shifted copies, a terrain plane whose contact the fall
// touches, and the frame and position of a scene's batch entry.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "zk/formats/spr.h"
#include "zk/presentation/atlas_palette.h"
#include "zk/scene_preview/airborne_step.h"
#include "zk/terrain/bit_plane.h"
#include "zk/testkit/spr_writer.h"

namespace zk::scene_preview::test {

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

inline sim::SceneTerrainContact terrain_contact(const TerrainPlane& plane) {
  sim::SceneTerrainContact contact;
  contact.plane = plane.bytes;
  contact.layout = plane.layout;
  contact.registry.phases = solid_walker_phases();
  contact.registry.categories[18].push_back(0u);
  return contact;
}

// The entry's frame and anchor y in a scene's batch (little-endian, at bytes 0 and 12).
inline std::uint64_t batch_frame(const terrain_source::PreviewScene& scene, std::size_t i = 0) {
  std::uint64_t v = 0;
  for (int b = 7; b >= 0; --b) v = (v << 8) | scene.batch.at(i)[static_cast<std::size_t>(b)];
  return v;
}
inline std::int32_t batch_y(const terrain_source::PreviewScene& scene, std::size_t i = 0) {
  std::uint32_t v = 0;
  for (int b = 15; b >= 12; --b) v = (v << 8) | scene.batch.at(i)[static_cast<std::size_t>(b)];
  return static_cast<std::int32_t>(v);
}

}  // namespace zk::scene_preview::test
