// The terrain resource viewer: one file of the earlier game's data handed over as bytes, opened as a
// `ResourceView` (a DIR archive's entry list, or one IMG, LND or SPR resource with a colour image),
// the viewer's error `ResourceViewError` with its texts, and the cancellable file read with which long
// terrain jobs notice that the user cancelled them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zk/formats/dir_archive.h"
#include "zk/formats/img.h"
#include "zk/formats/lnd.h"

namespace zk::assets {
struct AssetError;
}

namespace zk::terrain {

struct TerrainCancelToken;

// Resources opened through `open_terrain_resource` hold at most 16 MiB; an IMG or LND handed to
// `open_single_resource` directly at most 64 MiB.
inline constexpr std::uint64_t kMaxViewedResourceBytes = 16'777'216;
inline constexpr std::uint64_t kMaxSingleResourceBytes = 67'108'864;
inline constexpr std::size_t kMaxViewedEntryNameBytes = 255;
inline constexpr std::size_t kMaxListedEntryNames = 256;
inline constexpr std::size_t kMaxResourceLabelBytes = 1024;
// Diagnostic colour images are at most 4096 pixels per axis and 2,097,152 pixels in all.
inline constexpr std::uint32_t kMaxDiagnosticImageSide = 4096;
inline constexpr std::uint64_t kMaxDiagnosticImagePixels = 2'097'152;
inline constexpr std::uint32_t kLandscapeImageOrdinals = 4;

// The format kind of a resource from its first bytes, in this order.
enum class ResourceKind : std::uint8_t {
  Directory,
  Sprite,
  Image,
  Landscape,
  Game,
  Statistics,
  Options,
  Weapons,
  Gzip,
  Unknown
};

// "Directory", "Sprite", "Image", "Landscape", "Game", "Statistics", "Options", "Weapons", "Gzip",
// "Unknown".
[[nodiscard]] std::string_view resource_kind_name(ResourceKind kind) noexcept;

[[nodiscard]] ResourceKind resource_magic_class(std::span<const std::uint8_t> bytes) noexcept;

struct ResourceViewError {
  // The tag of each variant; the landscape parser's errors take 0 to 20 (the `LndError` kind).
  enum class Tag : std::uint16_t {
    Landscape = 0,
    ResourceTooLarge = 21,
    EntryNameTooLong = 22,
    EntryWithoutArchive = 23,
    EntryNotFound = 24,
    LandscapeOrdinal = 25,
    NoViewer = 26,
    ImageSideTooLarge = 27,
    ImageTooLarge = 28,
    AllocationFailed = 29,
    Archive = 30,
    ImageRecord = 31,
    Sprite = 33,
    IndexedDrawing = 34,
  };

  Tag tag = Tag::AllocationFailed;
  formats::LndError landscape;       // Landscape
  formats::DirArchiveError archive;  // Archive
  formats::ImgError image;           // ImageRecord
  std::string detail;                // Sprite, IndexedDrawing: the debugging form of the cause
  std::uint64_t size = 0;            // ResourceTooLarge; AllocationFailed (byte count); LandscapeOrdinal
  std::uint64_t limit = 0;           // ResourceTooLarge, EntryNameTooLong, ImageSideTooLarge, ImageTooLarge
  std::uint32_t width = 0;           // ImageSideTooLarge, ImageTooLarge
  std::uint32_t height = 0;          // ImageSideTooLarge, ImageTooLarge
  ResourceKind kind = ResourceKind::Unknown;  // NoViewer

  // The 16-bit tag as stored: the `LndError` kind for Landscape.
  [[nodiscard]] std::uint16_t tag_value() const noexcept;
  // The text the viewer shows.
  [[nodiscard]] std::string message() const;
};

// A colour image, four bytes a pixel (red, green, blue, alpha), row-major.
struct ResourceImage {
  std::vector<std::uint8_t> rgba;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

struct ResourceView {
  std::string description;
  std::optional<ResourceImage> image;
  std::optional<std::string> selected_entry;  // the stored name of the entry that was opened
  std::vector<std::string> entry_names;       // a DIR archive's first 256 names in stored order
};

// An IMG record in colour: an 8-bit record through its own palette (value 0 clear, value k + 1
// entry k), a 1-bit record in the chooser's sky and soil colours; within the diagnostic bounds.
[[nodiscard]] std::expected<ResourceImage, ResourceViewError> render_diagnostic_image(
    const formats::ImgRecord& record);

// Opens resource bytes, optionally one named entry of a DIR archive; `ordinal` picks one of the four
// images of a landscape.
[[nodiscard]] std::expected<ResourceView, ResourceViewError> open_terrain_resource(
    std::span<const std::uint8_t> bytes, std::optional<std::string_view> entry_name, std::uint32_t ordinal);

// The view of one IMG, LND or SPR file.
[[nodiscard]] std::expected<ResourceView, ResourceViewError> open_single_resource(
    std::span<const std::uint8_t> bytes, std::uint32_t ordinal);

// The reader that `cancellable_read` wraps: the whole file at a game-data path.
using ResourceFileReader =
    std::function<std::expected<std::vector<std::uint8_t>, assets::AssetError>(std::string_view path)>;

// A read through `inner` with a cancellation check before and after; bytes read after the user
// cancelled are dropped. The cancellation error is an `AssetError` of kind Io that keeps the path
// and the text "Loading cancelled. Previous resources retained.".
[[nodiscard]] std::expected<std::vector<std::uint8_t>, assets::AssetError> cancellable_read(
    const ResourceFileReader& inner, std::string_view path, TerrainCancelToken* token);

}  // namespace zk::terrain
