// Textures: RGBA and palette images, the registry that hands out texture ids and queues every change
// for the GPU side until the end of the frame, and the reference-counted handles through which pages
// own their textures.
#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "zk/ui/geometry.h"
#include "zk/ui/ui_context.h"

namespace zk::ui {

// A kind and an index; the registry hands out kind 0 ("managed") from index 1 on. (0, 0) is the
// GPU side's built-in white texture.
struct TextureId {
  std::uint64_t kind = 0;
  std::uint64_t index = 0;
  friend auto operator<=>(const TextureId&, const TextureId&) = default;
};

struct TextureOptions {
  std::uint8_t magnification = 0;
  std::uint8_t minification = 0;
  std::uint8_t wrap_mode = 0;
  friend bool operator==(const TextureOptions&, const TextureOptions&) = default;
};

struct ColorImage {
  std::array<std::uint64_t, 2> size{};
  std::array<float, 2> source_size{};
  std::vector<Color32> pixels{};
};

// The bytes taken four at a time as R, G, B, A. The byte count must be 4 x width x height: a wrong
// count is a caller's bug and goes to the crash path.
[[nodiscard]] ColorImage color_image_from_rgba(std::array<std::uint64_t, 2> size,
                                               std::span<const std::uint8_t> rgba);
// Takes the pixel list, which must hold width x height entries.
[[nodiscard]] ColorImage color_image_new(std::array<std::uint64_t, 2> size, std::vector<Color32> pixels);

// Packed palette indices (8 or 16 bits each, rows not padded, the bytes rounded up to a multiple
// of 4). Built by the index plane constructors of the indexed-image code.
struct IndexPlane {
  std::vector<std::uint8_t> data{};
  std::uint64_t width = 0;
  std::uint64_t height = 0;
  std::uint8_t bits = 8;
  std::uint32_t largest_index = 255;

  // The palette index of pixel p (p = y x width + x).
  [[nodiscard]] std::uint32_t index_at(std::uint64_t p) const;
};

// A shared index plane with its palette of RGBA entries.
struct IndexedImage {
  std::shared_ptr<const IndexPlane> plane;
  std::vector<Color32> palette{};

  [[nodiscard]] std::array<std::uint64_t, 2> size() const { return {plane->width, plane->height}; }
  // The colour of pixel p through the palette (transparent past the palette's end).
  [[nodiscard]] Color32 color_at(std::uint64_t p) const;
};

// Every pixel's palette colour, in a colour image of the plane's size.
[[nodiscard]] ColorImage expand_indexed_image(const IndexedImage& image);
// The palette colour of pixel 0.
[[nodiscard]] Color32 indexed_image_first_color(const IndexedImage& image);

// A shared image, immutable once shared: kind 0 a colour image, kind 1 an indexed image.
using ImageSource = std::variant<std::shared_ptr<const ColorImage>, std::shared_ptr<const IndexedImage>>;

[[nodiscard]] std::array<std::uint64_t, 2> image_source_size(const ImageSource& image);

struct TextureChange {
  ImageSource image;
  // Absent: the image replaces the whole texture; present: a patch with its top-left corner there.
  std::optional<std::array<std::uint64_t, 2>> position{};
  TextureOptions options{};
};

struct TextureMeta {
  std::string name{};
  std::array<std::uint64_t, 2> size{};
  TextureOptions options{};
};

// The pending changes of one frame: removals and, per texture in id order, its changes in order.
struct TexturesDelta {
  std::vector<TextureId> free_list{};
  std::map<TextureId, std::vector<TextureChange>> changes{};
};

struct TextureManager {
  TexturesDelta pending{};
  std::uint64_t next_index = 0;
  std::map<TextureId, ImageSource> images{};
  std::map<TextureId, TextureMeta> metadata{};
};

// The manager behind its read-write lock, shared by the context and every handle.
struct TextureRegistry {
  mutable std::shared_mutex lock;
  TextureManager manager;
};

// Records one change: the held image and metadata follow it, and it joins the pending changes. A
// 1 x 1 patch at (0, 0) that repeats the first pixel of a held indexed image becomes a whole
// change with that image. The caller holds the write lock.
void record_texture_change(TextureManager& manager, TextureId id, ImageSource image, TextureOptions options,
                           std::optional<std::array<std::uint64_t, 2>> position);
// Removes the texture and queues its id for removal. The caller holds the write lock.
void texture_manager_free(TextureManager& manager, TextureId id);
// What the last handle of a texture does as it goes: under the registry's write lock, frees the
// texture. The handles' shared count decides which clone is the last in one atomic step, so two
// clones dropped at once on two threads never both leave the texture behind.
void texture_handle_drop(TextureRegistry& registry, TextureId id);

// Shared ownership of one managed texture: the last clone to go frees the texture.
class TextureHandle {
 public:
  [[nodiscard]] TextureId id() const;
  [[nodiscard]] long use_count() const { return core_.use_count(); }

 private:
  struct Core;
  friend TextureHandle texture_handle_new(const UiContext& context, TextureId id);
  friend void record_texture_change_through(const TextureHandle& handle, ImageSource image,
                                            TextureOptions options,
                                            std::optional<std::array<std::uint64_t, 2>> position);
  std::shared_ptr<Core> core_;
};

[[nodiscard]] TextureHandle texture_handle_new(const UiContext& context, TextureId id);
void record_texture_change_through(const TextureHandle& handle, ImageSource image, TextureOptions options,
                                   std::optional<std::array<std::uint64_t, 2>> position);

[[nodiscard]] TextureHandle load_ui_texture(const UiContext& context, std::string name, ColorImage image,
                                            TextureOptions options);
[[nodiscard]] TextureHandle load_ui_texture_shared(const UiContext& context, std::string_view name,
                                                   std::shared_ptr<const ColorImage> image,
                                                   TextureOptions options);
[[nodiscard]] TextureHandle load_ui_texture_named(const UiContext& context, std::string_view name,
                                                  ColorImage image, TextureOptions options);
[[nodiscard]] TextureHandle load_ui_texture_source(const UiContext& context, std::string_view name,
                                                   ImageSource image, TextureOptions options);

void set_ui_texture(const TextureHandle& handle, ColorImage image, TextureOptions options);
void set_ui_texture_shared(const TextureHandle& handle, std::shared_ptr<const ColorImage> image,
                           TextureOptions options);
void set_ui_texture_indexed(const TextureHandle& handle, std::shared_ptr<const IndexedImage> image,
                            TextureOptions options);
void set_texture_image(const TextureHandle& handle, std::array<std::uint64_t, 2> position, ColorImage image,
                       TextureOptions options);

void record_texture_change_locked(const UiContext& context, TextureId id, ImageSource image,
                                  TextureOptions options,
                                  std::optional<std::array<std::uint64_t, 2>> position);
// The size in the texture's metadata, or [0, 0] without metadata.
[[nodiscard]] std::array<std::uint64_t, 2> texture_meta(const UiContext& context, TextureId id);
// The sampling options in the texture's metadata, or nothing when the context holds no metadata for
// the texture.
[[nodiscard]] std::optional<TextureOptions> texture_options(const UiContext& context, TextureId id);

}  // namespace zk::ui
