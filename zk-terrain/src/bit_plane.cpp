// Plane storage layout, the row copy and the texts of plane storage failures.
#include "zk/terrain/bit_plane.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include <fmt/format.h>

#include "zk/base/crash.h"

namespace zk::terrain {
namespace {

// These names go unchanged into both message() and debug_string(), so renaming one changes the
// text of an error. The switch lists its causes without a default, and a value outside them gives
// an empty name.
std::string_view storage_cause_name(MonochromeStorageError::Cause cause) {
  using C = MonochromeStorageError::Cause;
  switch (cause) {
    case C::EmptyDimensions:
      return "EmptyDimensions";
    case C::ShortStride:
      return "ShortStride";
    case C::SizeOverflow:
      return "SizeOverflow";
    case C::TooLarge:
      return "TooLarge";
    case C::InvalidClip:
      return "InvalidClip";
    case C::WrongStorageLength:
      return "WrongStorageLength";
    case C::WrongPackedStorageLength:
      return "WrongPackedStorageLength";
  }
  return {};
}

}  // namespace

// Only the two length causes print expected and actual, because copy_plane_rows fills in those
// numbers for them alone; every other cause is told by its name.
std::string MonochromeStorageError::message() const {
  switch (cause) {
    case Cause::WrongStorageLength:
      return fmt::format("mask storage has {} bytes; expected {}", actual, expected);
    case Cause::WrongPackedStorageLength:
      return fmt::format("packed source has {} bytes; expected {}", actual, expected);
    default:
      return fmt::format("invalid monochrome storage: {}", storage_cause_name(cause));
  }
}

std::string MonochromeStorageError::debug_string() const {
  if (cause == Cause::WrongStorageLength || cause == Cause::WrongPackedStorageLength) {
    return fmt::format("{} {{ expected: {}, actual: {} }}", storage_cause_name(cause), expected, actual);
  }
  return std::string(storage_cause_name(cause));
}

std::expected<PlaneLayout, MonochromeStorageError> monochrome_plane_layout(std::uint16_t width,
                                                                           std::uint16_t height) {
  if (width == 0 || height == 0) return std::unexpected(MonochromeStorageError{});
  // A row is rounded up to whole bytes, then to a multiple of four. Width 33 needs 5 bytes and
  // gets a stride of 8. Working in 64 bits keeps the total from wrapping even at 65535 × 65535, so
  // the limit below compares the true size.
  const std::uint64_t row_bytes = (static_cast<std::uint64_t>(width) + 7) / 8;
  const std::uint64_t stride = (row_bytes + 3) / 4 * 4;
  const std::uint64_t total = stride * height;
  if (total > kMaxPlaneStorageBytes) {
    return std::unexpected(MonochromeStorageError{MonochromeStorageError::Cause::TooLarge, 0, 0});
  }
  return PlaneLayout{0, 0, width, height, stride, total, width, height, 0};
}

// Spreads tightly packed rows over the wider strides of storage. The view returned points into
// storage, which must outlive it, while packed is no longer needed after the call. Bytes between
// the end of a row and its stride are not written and keep what they held.
std::expected<FootprintView, MonochromeStorageError> copy_plane_rows(const PlaneLayout& layout,
                                                                     std::span<const std::uint8_t> packed,
                                                                     std::span<std::uint8_t> storage) {
  using C = MonochromeStorageError::Cause;
  // The length must match exactly; a larger buffer is refused too.
  if (storage.size() != layout.valid_len) {
    return std::unexpected(MonochromeStorageError{C::WrongStorageLength, layout.valid_len, storage.size()});
  }
  if (layout.width == 0 || layout.height == 0)
    return std::unexpected(MonochromeStorageError{C::EmptyDimensions});
  const std::uint64_t row_bytes = (static_cast<std::uint64_t>(layout.width) + 7) / 8;
  const std::uint64_t packed_total = row_bytes * layout.height;
  if (packed_total > kMaxPlaneStorageBytes) return std::unexpected(MonochromeStorageError{C::TooLarge});
  if (packed.size() != packed_total) {
    return std::unexpected(MonochromeStorageError{C::WrongPackedStorageLength, packed_total, packed.size()});
  }
  // The stride is a divisor below, so zero has to be stopped here.
  ZK_CHECK(layout.stride != 0, "chunk size must be non-zero");
  // With a shorter stride each copied row would run into the next one, and the last could run past
  // the storage.
  ZK_CHECK(layout.stride >= row_bytes, "plane stride holds a packed row");
  const std::uint64_t rows =
      std::min<std::uint64_t>(packed.size() / row_bytes, storage.size() / layout.stride);
  // For width 33 and height 2, row 1 is read from packed offset 5 and written at storage offset 8.
  for (std::uint64_t i = 0; i < rows; ++i) {
    std::memcpy(storage.data() + i * layout.stride, packed.data() + i * row_bytes, row_bytes);
  }
  FootprintView view;
  view.plane = BitPlane{storage.data(), storage.size(), layout.clip_x0, layout.clip_y0,
                        layout.clip_x1, layout.clip_y1, layout.stride,  layout.valid_len};
  view.width = layout.width;
  view.height = layout.height;
  view.reserved = layout.reserved;
  return view;
}

}  // namespace zk::terrain
