// Three world packet kinds that are not sprites of a world entity: point lists (the aim direction
// line and the ninja rope), effect sprites (arrows, crosshairs, markers, the rope hook) and the
// girder preview, the girder the player is about to place.
//
// Lines are drawn pixel by pixel in world pixels, as the earlier game drew them, and scaled with the
// zoom: every pixel of a segment gets a grey outline stamp and a white core stamp, each stamped pixel
// one square of the line's mesh. The girder preview is built from the game's girder image and
// palette and kept as a texture in the UI memory while neither they nor the fade pair change.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "zk/base/text_error.h"
#include "zk/presentation/fade_pair.h"
#include "zk/presentation/view_plane.h"
#include "zk/presentation/world_packets.h"
#include "zk/ui/geometry.h"
#include "zk/ui/texture.h"

namespace zk::presentation {

struct WorldPaintFrame;

// One offset of a line stamp, in world pixels from the line's pixel.
struct StampOffset {
  std::int8_t x = 0;
  std::int8_t y = 0;
};
inline constexpr std::array<StampOffset, 8> kOutlineStamp = {
    {{0, -1}, {1, -1}, {-1, 0}, {2, 0}, {-1, 1}, {2, 1}, {0, 2}, {1, 2}}};
inline constexpr std::array<StampOffset, 4> kCoreStamp = {{{0, 0}, {1, 0}, {0, 1}, {1, 1}}};
inline constexpr std::uint8_t kOutlineStampFlag = 0;
inline constexpr std::uint8_t kCoreStampFlag = 1;
// The greys of the two stamps, before the fade.
inline constexpr std::uint8_t kOutlineGrey = 157;
inline constexpr std::uint8_t kCoreGrey = 255;

// A point list stamps at most this many pixels; one that would stamp more is not drawn, so that no
// list can make a mesh larger than this.
inline constexpr std::size_t kMaxLineStampPixels = std::size_t{1} << 18;

inline constexpr std::size_t kGirderBankCells = 18;
inline constexpr std::int32_t kMaxGirderPreviewPixels = 262144;
inline constexpr std::string_view kGirderPreviewKey = "normal-current-girder-bank-cell";
inline constexpr std::string_view kGirderPreviewTextureName = "normal-original-girder-preview";

// The world pixels a line may draw into: x0 <= x < x1 and y0 <= y < y1.
struct LineBounds {
  std::int32_t x0 = 0;
  std::int32_t y0 = 0;
  std::int32_t x1 = 0;
  std::int32_t y1 = 0;
  friend bool operator==(const LineBounds&, const LineBounds&) = default;
};

enum class LineAxis : std::uint8_t { X = 0, Y = 1 };

struct StampedPixel {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::uint8_t flag = 0;
  friend bool operator==(const StampedPixel&, const StampedPixel&) = default;
};

// The bounds of a painter's clip in world pixels, for a view whose world pixel (0, 0) lies at
// `origin` and which shows `zoom` points per world pixel; none when they are not a clip of the
// segment clipper (within -32,768 to 32,767, sides of at most 16,384).
[[nodiscard]] std::optional<LineBounds> line_bounds(const ui::Rect& clip, std::array<float, 2> origin,
                                                    float zoom) noexcept;

// Appends the stamped pixels of one segment, from `start` to `end` (16.16, start first on the major
// axis), that lie inside the bounds, each with `flag`. The end point's own pixel is left for the
// next segment. False, with nothing appended past the limit, when the output would grow beyond
// kMaxLineStampPixels.
bool stamp_line_segment(const LineBounds& bounds, WorldPoint start, WorldPoint end, LineAxis major,
                        std::span<const StampOffset> stamp, std::uint8_t flag,
                        std::vector<StampedPixel>& out);

// One cell of the engine's girder bank: an indexed image.
struct GirderCell {
  std::span<const std::uint8_t> pixels{};
  std::int32_t pixel_count = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
};

struct GirderColour {
  bool defined = false;
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
};
using GirderPalette = std::array<GirderColour, 256>;

// The engine's girder bank and palette. The presentation never changes the engine.
class GirderPreviewSource {
 public:
  GirderPreviewSource() = default;
  GirderPreviewSource(const GirderPreviewSource&) = delete;
  GirderPreviewSource& operator=(const GirderPreviewSource&) = delete;
  virtual ~GirderPreviewSource() = default;
  // The cell's image; none for an empty cell or one of 18 or more.
  [[nodiscard]] virtual std::optional<GirderCell> girder_cell(std::size_t index) const = 0;
  // Null when the engine has no girder palette.
  [[nodiscard]] virtual const GirderPalette* girder_palette() const = 0;
};

// The girder preview's texture record in the UI memory: the texture and what it was built from.
struct GirderPreviewTexture {
  ui::TextureHandle texture;
  std::uint64_t content_hash = 0;
  FadePair fade{};
};

// Kind 5: draws a direction line or rope through the view.
[[nodiscard]] std::expected<void, base::TextError> paint_point_list(const WorldPaintFrame& frame,
                                                                    const WorldPacketSource& source,
                                                                    const PointListPacket& points,
                                                                    const EntityView& view);

// Kind 6: draws the sprite through the environment effect sprites of the match sprite atlas; the
// end of a moving tumbet's direction line follows its line.
[[nodiscard]] std::expected<void, base::TextError> paint_effect_sprite(const WorldPaintFrame& frame,
                                                                       const WorldPacketSource& source,
                                                                       const EffectSpritePacket& sprite,
                                                                       const EntityView& view);

// Kind 7: draws the girder of a bank cell centred on the packet's point.
[[nodiscard]] std::expected<void, base::TextError> paint_girder_preview(const WorldPaintFrame& frame,
                                                                        const GirderPreviewPacket& girder,
                                                                        const EntityView& view,
                                                                        const GirderPreviewSource& source);

}  // namespace zk::presentation
