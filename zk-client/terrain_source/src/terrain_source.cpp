/*
 * Keeps a one-bit terrain plane together with the layout that describes it, under the rule that
 * the plane holds exactly layout_.valid_len bytes. from_plane and replace_plane refuse bytes of
 * another length, and plane_for_change lends a span that can alter bytes but not their count. The
 * instance number goes with the plane: changing or replacing the plane draws a new one, and a move
 * carries it to the destination. terrain_layout_view relies on the length rule and stops the
 * program if it is broken.
 */
#include "zk/terrain_source/terrain_source.h"

#include <atomic>
#include <utility>

#include "zk/base/crash.h"

namespace zk::terrain_source {

TerrainSource::~TerrainSource() = default;

std::uint64_t TerrainSource::next_instance() noexcept {
  // The match thread makes sources, the preview and preparation jobs make theirs on their own
  // threads; the counter only has to hand out distinct numbers.
  static std::atomic<std::uint64_t> counter{1};
  // Relaxed order is enough because fetch_add is atomic by itself and no other data is published
  // through the counter.
  return counter.fetch_add(1, std::memory_order_relaxed);
}

TerrainSource::TerrainSource(TerrainSource&& other) noexcept
    : roof(other.roof),
      second_plane(std::move(other.second_plane)),
      words{other.words[0], other.words[1]},
      resources(std::move(other.resources)),
      resources_word(other.resources_word),
      palette(other.palette),
      identity(other.identity),
      flag(other.flag),
      staged(std::move(other.staged)),
      plane_(std::move(other.plane_)),
      layout_(other.layout_),
      instance_(std::exchange(other.instance_, next_instance())) {
  // The moved-from source keeps a consistent, empty layout.
  other.plane_.clear();
  other.layout_ = terrain::PlaneLayout{};
}

TerrainSource& TerrainSource::operator=(TerrainSource&& other) noexcept {
  // Without this test a self-move would reach the clear below and lose the plane.
  if (this == &other) return *this;
  roof = other.roof;
  second_plane = std::move(other.second_plane);
  words[0] = other.words[0];
  words[1] = other.words[1];
  resources = std::move(other.resources);
  resources_word = other.resources_word;
  palette = other.palette;
  identity = other.identity;
  flag = other.flag;
  staged = std::move(other.staged);
  plane_ = std::move(other.plane_);
  layout_ = other.layout_;
  instance_ = std::exchange(other.instance_, next_instance());
  other.plane_.clear();
  other.layout_ = terrain::PlaneLayout{};
  return *this;
}

// The number changes when the span is handed out, not when bytes are written. Ask for a new span
// for each round of changes, and drop it once the plane is replaced.
std::span<std::uint8_t> TerrainSource::plane_for_change() noexcept {
  instance_ = next_instance();
  return plane_;
}

std::expected<TerrainSource, terrain::MonochromeStorageError> TerrainSource::from_plane(
    std::vector<std::uint8_t> plane, const terrain::PlaneLayout& layout) {
  if (plane.size() != layout.valid_len) {
    return std::unexpected(terrain::MonochromeStorageError{
        terrain::MonochromeStorageError::Cause::WrongStorageLength, layout.valid_len, plane.size()});
  }
  TerrainSource source;
  source.plane_ = std::move(plane);
  source.layout_ = layout;
  source.words[0] = source.dimensions();
  return source;
}

std::expected<void, terrain::MonochromeStorageError> TerrainSource::replace_plane(
    std::vector<std::uint8_t> bytes) {
  if (bytes.size() != layout_.valid_len) {
    return std::unexpected(terrain::MonochromeStorageError{
        terrain::MonochromeStorageError::Cause::WrongStorageLength, layout_.valid_len, bytes.size()});
  }
  // Reached only after the length check, so a refusal leaves both the plane and its number as they
  // were.
  plane_ = std::move(bytes);
  instance_ = next_instance();
  return {};
}

// The view points into the source's own bytes, so it must not outlive the source or a replacement
// of its plane.
TerrainLayoutView terrain_layout_view(const TerrainSource& source) {
  const std::span<const std::uint8_t> plane = source.plane();
  const terrain::PlaneLayout& layout = source.layout();
  ZK_CHECK(plane.size() == layout.valid_len, "private terrain layout and row extent remain valid");
  return TerrainLayoutView{terrain::BitPlane{plane.data(), plane.size(), layout.clip_x0, layout.clip_y0,
                                             layout.clip_x1, layout.clip_y1, layout.stride, layout.valid_len},
                           layout.width, layout.height};
}

}  // namespace zk::terrain_source
