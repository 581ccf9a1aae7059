// The draws the GPU makes of a frame's draw list: its vertices in clip space, 20 bytes each, and the
// fewest draws that give the same pixels. A triangle that the scissor of its run would not cut needs
// no scissor; one that lies wholly outside it is left out; an untextured triangle of one colour that
// the scissor cuts is cut on the processor instead. Runs that then need no scissor and share their
// texture become one draw, so that a page of many small clipped widgets costs one draw call, not one
// per clip rectangle. Pure processor work, testable headless.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "zk/render/draw_list.h"
#include "zk/render/renderer.h"

namespace zk::render {

struct GpuDraw {
  DrawTexture texture{};
  std::uint32_t first = 0;
  std::uint32_t end = 0;             // exclusive
  std::optional<Scissor> scissor{};  // none: the whole target
  // Every texel centre of the texture falls on a pixel centre (the texture is drawn at its size, at
  // whole pixels), so a linear sampler reads exactly the texels that a nearest one does.
  bool texel_exact = false;
  // Untextured, and each triangle has one colour at its three vertices: the colour can be taken
  // from one vertex rather than interpolated, which gives the same value without the work.
  bool one_colour = false;
};

// The size in texels of a texture that the caller would sample linearly, else none.
using LinearTextureSize = std::function<std::optional<std::array<std::uint32_t, 2>>(const DrawTexture&)>;

// Writes the GPU vertices (x and y in clip space, uv, colour bytes) from the start of `bytes`, which
// only grows, and fills `draws` with the draws in paint order; returns the number of vertices. The
// screen must have a non-zero size and a positive finite scale.
[[nodiscard]] std::size_t build_gpu_draws(const DrawList& list, const ScreenDescriptor& screen,
                                          std::vector<std::uint8_t>& bytes, std::vector<GpuDraw>& draws,
                                          const LinearTextureSize& linear_size = {});

inline constexpr std::size_t kGpuVertexBytes = 20;

// Shares the repeated vertices of the first `count` GPU vertices of `bytes`: the distinct ones are
// moved to the front, in the order they first appear, and `indices[i]` becomes the place there of
// the vertex that stood at `i`; returns the number of distinct vertices. A vertex is shared when
// its bytes equal those of one recently kept (a fan's centre, a quad's diagonal, the point two
// triangles of a polygon share), so that a driver that shades each vertex of an indexed draw once
// shades about half as many; drawing the indices gives exactly the triangles of the vertices.
[[nodiscard]] std::size_t share_gpu_vertices(std::vector<std::uint8_t>& bytes, std::size_t count,
                                             std::vector<std::uint32_t>& indices);

}  // namespace zk::render
