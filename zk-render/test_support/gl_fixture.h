// Window tests run on a virtual X display of their own (Xvfb) with Mesa's software renderer, so that
// their pixels do not depend on the machine. Without Xvfb or a working OpenGL 4.3 context the tests
// that need one are skipped with the reason.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "zk/render/gl_window.h"

namespace zk::render::testing {

// The process-wide window of the tests (hidden, 1280 x 800 drawable at most), or the reason there is
// none. Starts Xvfb on first use.
[[nodiscard]] GlWindow* shared_gl_window(std::string& why_not);

// Reads the bound framebuffer's pixels as RGBA rows from the top.
[[nodiscard]] std::vector<std::uint8_t> read_back(std::uint32_t width, std::uint32_t height);

// The zlib stream of a picture's rows, for callers that can compress: `deflate` turns the filtered
// rows into a zlib stream, `inflate` a stream back into exactly `size` bytes (nothing when it cannot).
// The renderer links no compression library, so without a codec the pictures hold stored blocks;
// the program's image tests pass zlib's, so that their committed references stay small.
struct PngCodec {
  std::function<std::vector<std::uint8_t>(const std::vector<std::uint8_t>&)> deflate;
  std::function<std::optional<std::vector<std::uint8_t>>(const std::vector<std::uint8_t>&, std::size_t size)>
      inflate;
};

// Writes RGBA rows from the top as a PNG file (stored deflate blocks without a codec).
void write_png(const std::string& path, std::uint32_t width, std::uint32_t height,
               const std::vector<std::uint8_t>& rgba, const PngCodec* codec = nullptr);

// Reads a PNG that `write_png` wrote (8-bit RGBA, unfiltered rows; without a codec, stored deflate
// blocks only); false for anything else.
[[nodiscard]] bool read_png(const std::string& path, std::uint32_t& width, std::uint32_t& height,
                            std::vector<std::uint8_t>& rgba, const PngCodec* codec = nullptr);

// The build folder's place for test pictures.
[[nodiscard]] std::string picture_path(const std::string& name);

class GlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    window_ = shared_gl_window(why);
    if (window_ == nullptr) GTEST_SKIP() << "no OpenGL 4.3 display: " << why;
  }
  GlWindow* window_ = nullptr;
};

}  // namespace zk::render::testing
