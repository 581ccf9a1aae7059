// The match terrain: the one-bit collision plane of the landscape with its layout, the landscape's
// colours, and the flags the engine reads. Engine code never touches the plane bytes directly: it
// borrows a TerrainLayoutView, checked against the source on every borrow.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <vector>

#include "zk/terrain/bit_plane.h"

namespace zk::terrain_source {

// The resources that travel with a terrain (converted theme images and the like); shared between a
// source and its copies, never changed once made.
struct TerrainResources;

// A borrowed view of a terrain plane: the simulation's plane form plus the landscape's size. Valid
// while the source it came from is neither changed nor dropped.
struct TerrainLayoutView {
  terrain::BitPlane plane{};
  std::uint16_t width = 0;
  std::uint16_t height = 0;
};

class TerrainSource {
 public:
  TerrainSource() = default;
  // A source over the given plane bytes, which must be exactly layout.valid_len long (the layout's
  // row extent); a plane of another length is refused with the storage-length error.
  [[nodiscard]] static std::expected<TerrainSource, terrain::MonochromeStorageError> from_plane(
      std::vector<std::uint8_t> plane, const terrain::PlaneLayout& layout);

  // Move only: copies are explicit (clone_terrain_source, checkpoints). The moved-to source keeps
  // the instance number; the moved-from one gets a fresh number.
  TerrainSource(TerrainSource&& other) noexcept;
  TerrainSource& operator=(TerrainSource&& other) noexcept;
  TerrainSource(const TerrainSource&) = delete;
  TerrainSource& operator=(const TerrainSource&) = delete;
  ~TerrainSource();

  [[nodiscard]] std::span<const std::uint8_t> plane() const noexcept { return plane_; }
  [[nodiscard]] const terrain::PlaneLayout& layout() const noexcept { return layout_; }
  // The number of plane bytes the layout addresses (stride × height).
  [[nodiscard]] std::uint64_t row_extent() const noexcept { return layout_.valid_len; }
  // Width in the low 16 bits, height in the next 16.
  [[nodiscard]] std::uint32_t dimensions() const noexcept {
    return static_cast<std::uint32_t>(layout_.width) | (static_cast<std::uint32_t>(layout_.height) << 16);
  }

  // Replaces the plane bytes; a buffer of another length than the row extent is refused and the
  // plane is left as it was.
  [[nodiscard]] std::expected<void, terrain::MonochromeStorageError> replace_plane(
      std::vector<std::uint8_t> bytes);
  // The plane bytes for in-place change (same length, so the invariant holds).
  // Taking the span counts as a change of the plane (the instance number is renewed).
  [[nodiscard]] std::span<std::uint8_t> plane_for_change() noexcept;

  // A number that names this source and its current plane: no other source of the process has it,
  // and it is renewed whenever the plane is replaced or handed out for change. Caches built from a
  // source compare it instead of the source's address.
  [[nodiscard]] std::uint64_t instance() const noexcept { return instance_; }

  // The closed top of cavern terrain.
  bool roof = false;
  // The second byte plane of the landscape (indexed colours; may be empty).
  std::vector<std::uint8_t> second_plane;
  // Two 64-bit words carried with the terrain: the first holds the dimensions, the second is free.
  std::uint64_t words[2] = {0, 0};
  std::shared_ptr<const TerrainResources> resources;
  std::uint64_t resources_word = 0;
  std::array<std::uint8_t, 768> palette{};
  // The identity digest of the theme the terrain was made with.
  std::array<std::uint8_t, 32> identity{};
  std::uint8_t flag = 0;
  // The staged copy of a blast, present while a change is staged; the same layout as this source.
  std::unique_ptr<TerrainSource> staged;

 private:
  std::vector<std::uint8_t> plane_;
  terrain::PlaneLayout layout_{};
  std::uint64_t instance_ = next_instance();

  [[nodiscard]] static std::uint64_t next_instance() noexcept;
};

// The layout view of the source's collision plane; a plane whose length differs from the row extent
// is a broken invariant and ends the program.
[[nodiscard]] TerrainLayoutView terrain_layout_view(const TerrainSource& source);

}  // namespace zk::terrain_source
