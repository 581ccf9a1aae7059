// The scene atlas packer: validation in input order, a search over candidate shelf widths that takes
// no memory, then one fallible allocation and a single pass that copies each frame with its border.
#include "zk/scene_atlas/scene_atlas.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <new>
#include <optional>

#include "zk/base/crash.h"

namespace zk::scene_atlas {
namespace {

struct SaLayoutEntry {
  std::uint64_t x = 0;
  std::uint64_t y = 0;
};

// A trial layout of fixed size, so that trying one width after another takes no heap memory.
struct SaLayout {
  std::uint64_t width = 0;
  std::uint64_t height = 0;
  std::array<SaLayoutEntry, kMaxAtlasFrames> corners{};
};

// Stops at the first failing frame. The count comes first because a layout has kMaxAtlasFrames
// corners, and sa_shelve indexes them without a check of its own.
[[nodiscard]] std::expected<void, SceneAtlasError> sa_validate(std::span<const AtlasFrameView> frames) {
  if (frames.empty() || frames.size() > kMaxAtlasFrames) return std::unexpected(SceneAtlasError::FrameCount);
  for (const AtlasFrameView& frame : frames) {
    const std::uint64_t w = frame.width;
    const std::uint64_t h = frame.height;
    // Empty frames must go here: sa_copy_cell clamps rows to 1 .. h and reads pixel w - 1, and
    // neither exists when a side is zero.
    if (w == 0 || h == 0 || frame.descriptor.width != frame.width ||
        frame.descriptor.height != frame.height || frame.pixels.size() != w * h * 4) {
      return std::unexpected(SceneAtlasError::InvalidFrame);
    }
    for (std::size_t i = 3; i < frame.pixels.size(); i += 4) {
      const std::uint8_t alpha = frame.pixels[i];
      if (alpha != 0 && alpha != 255) return std::unexpected(SceneAtlasError::InvalidFrame);
    }
    // Size is judged after the pixels, so a frame 8,191 wide with an alpha of 7 gives
    // InvalidFrame, not CapacityExceeded.
    if (w > kMaxAtlasFrameSide || h > kMaxAtlasFrameSide) {
      return std::unexpected(SceneAtlasError::CapacityExceeded);
    }
  }
  return {};
}

// The cells placed on shelves no wider than `row_width`, or nothing when they do not fit.
[[nodiscard]] std::optional<SaLayout> sa_shelve(std::span<const AtlasFrameView> frames,
                                                std::uint64_t row_width) {
  SaLayout layout;
  std::uint64_t x = 0;
  std::uint64_t top = 0;
  std::uint64_t shelf = 0;
  std::uint64_t extent = 0;
  for (std::size_t i = 0; i < frames.size(); ++i) {
    const std::uint64_t w = std::uint64_t{frames[i].width} + 2;
    const std::uint64_t h = std::uint64_t{frames[i].height} + 2;
    // A cell that would pass the row width opens a shelf below the tallest cell of the current
    // one. With cells 6 x 4, 4 x 6 and 3 x 3 and a row width of 8, the second wraps to (0, 4) and
    // the third follows it at (4, 4).
    if (x + w > row_width) {
      top += shelf;
      x = 0;
      shelf = h;
    } else {
      shelf = std::max(shelf, h);
    }
    if (top + h > kMaxAtlasSide) return std::nullopt;
    layout.corners[i] = {x, top};
    x += w;
    extent = std::max(extent, x);
  }
  layout.width = extent;
  layout.height = top + shelf;
  // 8,192 x 1,024 meets the byte limit exactly and passes; one row more does not.
  if (layout.width * layout.height * 4 > kMaxAtlasBytes) return std::nullopt;
  return layout;
}

// Tries the widest cell's width, then the powers of two above it up to the largest side, and keeps the
// first layout of least area.
[[nodiscard]] std::optional<SaLayout> sa_search(std::span<const AtlasFrameView> frames) {
  std::uint64_t row_width = 0;
  for (const AtlasFrameView& frame : frames) row_width = std::max(row_width, std::uint64_t{frame.width} + 2);
  std::optional<SaLayout> best;
  while (true) {
    if (std::optional<SaLayout> layout = sa_shelve(frames, row_width)) {
      // The strict comparison keeps the narrower layout on a tie: three 12 x 12 cells take 12 x 36
      // at width 12 and 36 x 12 at width 64, both 432 pixels, and the first stays.
      if (!best || layout->width * layout->height < best->width * best->height) best = layout;
    }
    if (row_width >= kMaxAtlasSide) break;
    // bit_ceil returns a power of two unchanged, so without the doubling the loop would never
    // leave 16. A widest cell of 12 gives 12, 16, 32 and so on to 8,192.
    row_width = std::has_single_bit(row_width) ? 2 * row_width : std::bit_ceil(row_width);
    row_width = std::min(row_width, kMaxAtlasSide);
  }
  return best;
}

// Copies the frame into the cell whose corner is (cx, cy): cell pixel (k, j) is frame pixel
// (clamp(k - 1), clamp(j - 1)), so the border repeats the edge and the corners repeat the corners.
void sa_copy_cell(std::vector<std::uint8_t>& pixels, std::uint64_t atlas_width, const AtlasFrameView& frame,
                  std::uint64_t cx, std::uint64_t cy) {
  const std::uint64_t w = frame.width;
  const std::uint64_t h = frame.height;
  // The column test is needed besides the byte test: a cell too far right would spill into the
  // next atlas row while still inside the buffer.
  ZK_CHECK((cy + h + 2) * atlas_width * 4 <= pixels.size() && cx + w + 2 <= atlas_width,
           "an atlas cell lies inside the atlas");
  for (std::uint64_t j = 0; j < h + 2; ++j) {
    const std::uint64_t source_row = std::clamp<std::uint64_t>(j, 1, h) - 1;
    const std::uint8_t* from = frame.pixels.data() + source_row * w * 4;
    std::uint8_t* to = pixels.data() + ((cy + j) * atlas_width + cx) * 4;
    std::memcpy(to, from, 4);
    std::memcpy(to + 4, from, w * 4);
    std::memcpy(to + (w + 1) * 4, from + (w - 1) * 4, 4);
  }
}

}  // namespace

// The enumerator's value is the index, so the sentences must keep the order of SceneAtlasError,
// and a new code needs its sentence here.
std::string_view scene_atlas_error_text(SceneAtlasError error) noexcept {
  static constexpr std::array<std::string_view, 4> kSaSentences = {
      "Scene atlas needs between one and eighteen decoded frames.",
      "Scene atlas frame dimensions or RGBA bytes are invalid.",
      "Scene atlas exceeds its bounded padded texture capacity.",
      "Could not reserve the retained scene atlas.",
  };
  const auto code = static_cast<std::size_t>(error);
  ZK_CHECK(code < kSaSentences.size(), "a scene atlas error has a sentence");
  return kSaSentences[code];
}

AtlasFrameView atlas_frame_view(const sprite_preview::DecodedFrame& frame) noexcept {
  return {base::Bytes(frame.pixels), frame.width, frame.height, frame.descriptor};
}

std::expected<SceneAtlas, SceneAtlasError> build_scene_atlas(
    std::span<const sprite_preview::DecodedFrame* const> frames) {
  // Checked here as well as in sa_validate because the views array is filled before the other
  // overload runs and holds only kMaxAtlasFrames entries.
  if (frames.empty() || frames.size() > kMaxAtlasFrames) return std::unexpected(SceneAtlasError::FrameCount);
  std::array<AtlasFrameView, kMaxAtlasFrames> views{};
  for (std::size_t i = 0; i < frames.size(); ++i) {
    ZK_CHECK(frames[i] != nullptr, "every atlas frame is named");
    views[i] = atlas_frame_view(*frames[i]);
  }
  return build_scene_atlas(std::span<const AtlasFrameView>(views.data(), frames.size()));
}

std::expected<SceneAtlas, SceneAtlasError> build_scene_atlas(std::span<const AtlasFrameView> frames) {
  if (auto valid = sa_validate(frames); !valid) return std::unexpected(valid.error());
  const std::optional<SaLayout> layout = sa_search(frames);
  if (!layout) return std::unexpected(SceneAtlasError::CapacityExceeded);

  SceneAtlas atlas;
  // Both buffers get their full size here, so the push_back calls below never grow the slots
  // outside the try block.
  try {
    atlas.pixels.assign(layout->width * layout->height * 4, 0);
    atlas.slots.reserve(frames.size());
  } catch (const std::bad_alloc&) {
    return std::unexpected(SceneAtlasError::ReserveFailed);
  }
  // Neither cast loses bits: sa_search caps the row width, and sa_shelve the height, at 8,192.
  atlas.width = static_cast<std::uint16_t>(layout->width);
  atlas.height = static_cast<std::uint16_t>(layout->height);
  for (std::size_t i = 0; i < frames.size(); ++i) {
    const SaLayoutEntry corner = layout->corners[i];
    sa_copy_cell(atlas.pixels, layout->width, frames[i], corner.x, corner.y);
    atlas.slots.push_back({corner.x + 1, corner.y + 1, frames[i].descriptor});
  }
  return atlas;
}

}  // namespace zk::scene_atlas
