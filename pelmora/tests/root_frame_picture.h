// What the image tests of pages drawn through the root frame share: the root frame's test host of the
// picture's size, laying out its texts with the program's font layout as the window does.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>

#include "root_frame_host.h"
#include "zk/ui/text_layout.h"

namespace zk::pelmora_pictures {

[[nodiscard]] inline std::unique_ptr<frontend_root::testing::RootFrameHost> root_frame_picture_host(
    frontend_root::testing::TestPage page, std::uint32_t width, std::uint32_t height) {
  auto host = std::make_unique<frontend_root::testing::RootFrameHost>(
      std::move(page), ui::Vec2{static_cast<float>(width), static_cast<float>(height)});
  ui::set_text_layout(host->context(), std::make_shared<ui::FontTextLayout>());
  return host;
}

}  // namespace zk::pelmora_pictures
