// The images the texture registry holds for its live textures, for a GPU side that lost its copies
// (a reset graphics context) and uploads every texture again.
#pragma once

#include <vector>

#include "zk/ui/texture.h"

namespace zk::ui {

struct HeldTexture {
  TextureId id{};
  ImageSource image{};
  TextureOptions options{};
};

// Every live texture's current whole image with its sampling options, in id order, taken under the
// registry's read lock.
[[nodiscard]] std::vector<HeldTexture> held_textures(const UiContext& context);

}  // namespace zk::ui
