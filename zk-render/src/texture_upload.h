// The two steps every GPU texture goes through: writing RGBA pixels into it, and the sampler through
// which the draw programs read it. Both need the renderer's OpenGL context current.
#pragma once

#include <cstdint>
#include <vector>

#include "gl_objects.h"
#include "zk/ui/texture.h"

namespace zk::render {

// Writes the image into mip level 0 of the texture with its top-left corner at (x, y), row by row,
// four bytes a pixel in the order R, G, B, A. A little-endian machine holds `Color32` in that order,
// so the pixels go as they are; elsewhere they are gathered in `staging` (its capacity kept from
// call to call). An image with a zero side writes nothing and leaves `staging` as it is.
// Driver errors go to the driver's own error channel.
void upload_texture_region(GLuint texture, std::uint32_t x, std::uint32_t y, const ui::ColorImage& image,
                           std::vector<std::uint8_t>& staging);

// The sampler that binds a texture for drawing with these options: both axes wrap by the wrap mode
// (0 clamp to edge, 1 repeat, 2 mirrored repeat), the third clamps to the edge; magnification and
// minification are linear only where the options say 1, so the pixel-art filter samples nearest; one
// level of detail is read, within the clamp 0 to 32.
[[nodiscard]] GlSampler create_texture_binding(ui::TextureOptions options);

}  // namespace zk::render
