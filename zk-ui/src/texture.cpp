// The texture registry: ids, names, held images and the queue of changes for the GPU side, with the
// handles whose last clone frees its texture.
#include <algorithm>
#include <cstddef>
#include <limits>
#include <mutex>
#include <utility>

#include <fmt/format.h>

#include "context_state.h"
#include "zk/base/crash.h"
#include "zk/ui/held_textures.h"
#include "zk/ui/texture.h"

namespace zk::ui {

namespace {

using Size2 = std::array<std::uint64_t, 2>;

// Divides instead of multiplying first, because the unsigned product would wrap without a sign.
// With a = 2^33 the limit is 2^31 - 1, so b = 2^31 is refused. The test for zero keeps the
// division defined, and `out` is left untouched on failure.
bool multiply_fits(std::uint64_t a, std::uint64_t b, std::uint64_t& out) {
  if (a != 0 && b > std::numeric_limits<std::uint64_t>::max() / a) return false;
  out = a * b;
  return true;
}

// The equality assertion of image sizes: a mismatch is a caller's bug.
void check_equal(std::uint64_t left, std::uint64_t right, std::string_view what,
                 std::source_location where = std::source_location::current()) {
  // `where` defaults to the place of the call, so the crash names the function that made the check
  // rather than this helper.
  if (left != right) [[unlikely]] {
    base::crash(fmt::format("assertion `left == right` failed: {} (left: {}, right: {})", what, left, right),
                where);
  }
}

// A colour image is passed on by sharing its pointer; an indexed one costs a new allocation and a
// full expansion. The pointer held in the variant must not be null.
std::shared_ptr<const ColorImage> colour_of(const ImageSource& image) {
  if (const auto* colour = std::get_if<std::shared_ptr<const ColorImage>>(&image)) return *colour;
  return std::make_shared<const ColorImage>(
      expand_indexed_image(*std::get<std::shared_ptr<const IndexedImage>>(image)));
}

// Reads one pixel without expanding an indexed image. A colour image with no pixels yields the
// default colour.
Color32 first_pixel(const ImageSource& image) {
  if (const auto* colour = std::get_if<std::shared_ptr<const ColorImage>>(&image)) {
    return (*colour)->pixels.empty() ? Color32{} : (*colour)->pixels.front();
  }
  return indexed_image_first_color(*std::get<std::shared_ptr<const IndexedImage>>(image));
}

// A copy of a colour image whose pixels are copied as one block of bytes (the pixel type's default
// value keeps the vector's own copy from doing that).
ColorImage block_copy(const ColorImage& from) {
  ColorImage copy;
  copy.size = from.size;
  copy.source_size = from.source_size;
  copy.pixels.resize(from.pixels.size());
  std::copy(from.pixels.begin(), from.pixels.end(), copy.pixels.begin());
  return copy;
}

}  // namespace

// Both products are checked before the sizes are compared, so a wrapped product cannot match a
// short buffer. A 2 by 3 image needs 6 pixels and exactly 24 bytes.
ColorImage color_image_from_rgba(Size2 size, std::span<const std::uint8_t> rgba) {
  std::uint64_t pixels = 0;
  std::uint64_t bytes = 0;
  ZK_CHECK(multiply_fits(size[0], size[1], pixels), "colour image pixel count overflows");
  ZK_CHECK(multiply_fits(pixels, 4, bytes), "colour image byte count overflows");
  check_equal(bytes, rgba.size(), "colour image bytes");
  ColorImage image;
  image.size = size;
  image.source_size = {static_cast<float>(size[0]), static_cast<float>(size[1])};
  image.pixels.resize(pixels);
  const std::uint8_t* in = rgba.data();
  // Reads four bytes per pixel with no bounds test of its own; the equality check above is what
  // keeps `in` inside the span.
  for (Color32& pixel : image.pixels) {
    pixel = Color32::rgba(in[0], in[1], in[2], in[3]);
    in += 4;
  }
  return image;
}

ColorImage color_image_new(Size2 size, std::vector<Color32> pixels) {
  std::uint64_t count = 0;
  ZK_CHECK(multiply_fits(size[0], size[1], count), "colour image pixel count overflows");
  check_equal(count, pixels.size(), "colour image pixels");
  ColorImage image;
  image.size = size;
  image.source_size = {static_cast<float>(size[0]), static_cast<float>(size[1])};
  image.pixels = std::move(pixels);
  return image;
}

// At 16 bits an index is two bytes, low byte first: bytes 0x34 0x12 read as 0x1234, and pixel 3
// needs bytes 6 and 7. Every other depth is read as one byte per pixel. A pixel past the end of
// the data gives index 0.
std::uint32_t IndexPlane::index_at(std::uint64_t p) const {
  if (bits == 16) {
    const std::uint64_t at = p * 2;
    if (at + 1 >= data.size()) return 0;
    return static_cast<std::uint32_t>(data[at]) | static_cast<std::uint32_t>(data[at + 1]) << 8;
  }
  return p < data.size() ? data[p] : 0;
}

// An index beyond the palette gives the default colour, while a pixel missing from the data falls
// back to index 0 and so takes the first palette entry, if there is one.
Color32 IndexedImage::color_at(std::uint64_t p) const {
  const std::uint32_t index = plane->index_at(p);
  return index < palette.size() ? palette[index] : Color32{};
}

ColorImage expand_indexed_image(const IndexedImage& indexed) {
  ColorImage image;
  image.size = indexed.size();
  image.source_size = {static_cast<float>(indexed.plane->width), static_cast<float>(indexed.plane->height)};
  std::uint64_t count = 0;
  // Must come before the reserve and the loop, which both rely on the true pixel count.
  ZK_CHECK(multiply_fits(indexed.plane->width, indexed.plane->height, count),
           "indexed image pixel count overflows");
  image.pixels.reserve(count);
  for (std::uint64_t p = 0; p < count; ++p) image.pixels.push_back(indexed.color_at(p));
  return image;
}

Color32 indexed_image_first_color(const IndexedImage& image) {
  return image.color_at(0);
}

Size2 image_source_size(const ImageSource& image) {
  if (const auto* colour = std::get_if<std::shared_ptr<const ColorImage>>(&image)) return (*colour)->size;
  return std::get<std::shared_ptr<const IndexedImage>>(image)->size();
}

// The caller holds the registry's lock exclusively, as nothing is locked here. Without a position
// the image replaces the whole texture; with one it is a patch whose top left corner lies there.
// The held image and the metadata are updated first, then the change is queued.
void record_texture_change(TextureManager& manager, TextureId id, ImageSource image, TextureOptions options,
                           std::optional<Size2> position) {
  // A one-pixel patch at the origin that repeats the held indexed image's first pixel is the same
  // picture: keep the indexed image whole rather than expanding it.
  if (position && (*position)[0] == 0 && (*position)[1] == 0 && image_source_size(image) == Size2{1, 1}) {
    if (const auto held = manager.images.find(id); held != manager.images.end()) {
      if (const auto* indexed = std::get_if<std::shared_ptr<const IndexedImage>>(&held->second)) {
        if (first_pixel(image) == indexed_image_first_color(**indexed)) {
          image = *indexed;
          // Dropping the position sends the change down the whole-image path below, with the held
          // indexed image in place of the patch.
          position.reset();
        }
      }
    }
  }
  // Taken after the substitution above, so it is the size of the whole indexed image and not 1 by
  // 1 in that case.
  const Size2 size = image_source_size(image);
  if (!position) {
    // The image is copied into the map rather than moved because the queue entry at the end needs
    // it too; the copy shares the pixels.
    manager.images.insert_or_assign(id, image);
    if (const auto meta = manager.metadata.find(id); meta != manager.metadata.end()) {
      // Only size and options change, so the name given at loading survives a new image.
      meta->second.size = size;
      meta->second.options = options;
    } else {
      manager.metadata.emplace(id, TextureMeta{{}, size, options});
    }
  } else {
    const std::uint64_t x = (*position)[0];
    const std::uint64_t y = (*position)[1];
    if (const auto held = manager.images.find(id); held != manager.images.end()) {
      const Size2 held_size = image_source_size(held->second);
      // The first two tests keep the sums below from wrapping. In a held image 8 wide, a patch 2
      // wide fits at x = 6, as 6 + 2 = 8, but not at x = 7.
      const bool fits = x <= std::numeric_limits<std::uint64_t>::max() - size[0] &&
                        y <= std::numeric_limits<std::uint64_t>::max() - size[1] &&
                        x + size[0] <= held_size[0] && y + size[1] <= held_size[1];
      if (fits) {
        const std::shared_ptr<const ColorImage> patch = colour_of(image);
        // The held image is shared with the queued changes: write into a private colour copy.
        const auto* held_indexed = std::get_if<std::shared_ptr<const IndexedImage>>(&held->second);
        auto target = std::make_shared<ColorImage>(
            held_indexed != nullptr ? expand_indexed_image(**held_indexed)
                                    : block_copy(*std::get<std::shared_ptr<const ColorImage>>(held->second)));
        const std::uint64_t w = size[0];
        for (std::uint64_t r = 0; r < size[1]; ++r) {
          // Rows are copied one by one because the two images differ in width. For a 2 by 2 patch
          // at (3, 1) in an image 8 wide, row 0 goes from offset 0 to 1 * 8 + 3 = 11 and row 1
          // from offset 2 to 19.
          std::copy_n(patch->pixels.begin() + static_cast<std::ptrdiff_t>(r * w), w,
                      target->pixels.begin() + static_cast<std::ptrdiff_t>((y + r) * held_size[0] + x));
        }
        // Swaps the pointer only, so whoever shares the old image still sees the old pixels. A
        // texture held as indexed is held as colour from here on.
        held->second = std::shared_ptr<const ColorImage>(std::move(target));
      }
    }
    if (const auto meta = manager.metadata.find(id); meta != manager.metadata.end()) {
      // A patch leaves the recorded size alone.
      meta->second.options = options;
    } else {
      manager.metadata.emplace(id, TextureMeta{{}, size, options});
    }
  }
  // Changes of one texture are kept in the order they were made. A patch is queued as the patch
  // with its position, not as the merged image.
  manager.pending.changes[id].push_back(TextureChange{std::move(image), position, options});
}

// Needs the registry's lock held exclusively by the caller. Images still in the change queue stay
// alive through their own shared pointers.
void texture_manager_free(TextureManager& manager, TextureId id) {
  manager.images.erase(id);
  manager.metadata.erase(id);
  manager.pending.free_list.push_back(id);
}

// Takes the lock itself, so the last clone of a handle must not be destroyed by a thread that
// already holds the registry's lock.
void texture_handle_drop(TextureRegistry& registry, TextureId id) {
  std::unique_lock lock(registry.lock);
  texture_manager_free(registry.manager, id);
}

// Clones of a handle share one core, and the core cannot be copied, so its destructor frees the
// texture once.
struct TextureHandle::Core {
  TextureId id;
  // Shared ownership keeps the registry alive until the destructor has used it, even if the
  // context goes first.
  std::shared_ptr<TextureRegistry> registry;
  Core(TextureId i, std::shared_ptr<TextureRegistry> r) : id(i), registry(std::move(r)) {}
  Core(const Core&) = delete;
  Core& operator=(const Core&) = delete;
  // The last handle of the texture is gone.
  ~Core() { texture_handle_drop(*registry, id); }
};

TextureId TextureHandle::id() const {
  return core_->id;
}

// Every call makes a separate core that frees the id when it dies, so call it once per id and
// clone the handle for further owners.
TextureHandle texture_handle_new(const UiContext& context, TextureId id) {
  TextureHandle handle;
  handle.core_ = std::make_shared<TextureHandle::Core>(id, context.state().textures);
  return handle;
}

// Reaches the registry through the handle's core, so no context is needed.
void record_texture_change_through(const TextureHandle& handle, ImageSource image, TextureOptions options,
                                   std::optional<Size2> position) {
  TextureRegistry& registry = *handle.core_->registry;
  std::unique_lock lock(registry.lock);
  record_texture_change(registry.manager, handle.core_->id, std::move(image), options, position);
}

// Locks the registry itself; calling it with the lock already held would block.
void record_texture_change_locked(const UiContext& context, TextureId id, ImageSource image,
                                  TextureOptions options, std::optional<Size2> position) {
  TextureRegistry& registry = *context.state().textures;
  std::unique_lock lock(registry.lock);
  record_texture_change(registry.manager, id, std::move(image), options, position);
}

TextureHandle load_ui_texture_source(const UiContext& context, std::string_view name, ImageSource image,
                                     TextureOptions options) {
  TextureRegistry& registry = *context.state().textures;
  TextureId id;
  {
    // This lock ends with the block because the recording step below locks again. In between,
    // readers can find the metadata but no held image.
    std::unique_lock lock(registry.lock);
    registry.manager.next_index += 1;
    id = TextureId{0, registry.manager.next_index};
    // The name is stored here because recording a change never sets one: it keeps an existing
    // entry's name or adds an entry with an empty name.
    registry.manager.metadata.insert_or_assign(
        id, TextureMeta{std::string(name), image_source_size(image), options});
  }
  record_texture_change_locked(context, id, std::move(image), options, std::nullopt);
  return texture_handle_new(context, id);
}

TextureHandle load_ui_texture(const UiContext& context, std::string name, ColorImage image,
                              TextureOptions options) {
  return load_ui_texture_source(context, name, std::make_shared<const ColorImage>(std::move(image)), options);
}

TextureHandle load_ui_texture_shared(const UiContext& context, std::string_view name,
                                     std::shared_ptr<const ColorImage> image, TextureOptions options) {
  return load_ui_texture_source(context, name, std::move(image), options);
}

TextureHandle load_ui_texture_named(const UiContext& context, std::string_view name, ColorImage image,
                                    TextureOptions options) {
  return load_ui_texture_source(context, name, std::make_shared<const ColorImage>(std::move(image)), options);
}

void set_ui_texture(const TextureHandle& handle, ColorImage image, TextureOptions options) {
  record_texture_change_through(handle, std::make_shared<const ColorImage>(std::move(image)), options,
                                std::nullopt);
}

void set_ui_texture_shared(const TextureHandle& handle, std::shared_ptr<const ColorImage> image,
                           TextureOptions options) {
  record_texture_change_through(handle, std::move(image), options, std::nullopt);
}

// The image is held and queued in indexed form; it is expanded only when a later patch has to be
// written into it.
void set_ui_texture_indexed(const TextureHandle& handle, std::shared_ptr<const IndexedImage> image,
                            TextureOptions options) {
  record_texture_change_through(handle, std::move(image), options, std::nullopt);
}

void set_texture_image(const TextureHandle& handle, Size2 position, ColorImage image,
                       TextureOptions options) {
  record_texture_change_through(handle, std::make_shared<const ColorImage>(std::move(image)), options,
                                position);
}

// An unknown or freed id gives a size of 0 by 0. The shared lock lets readers run side by side
// while changes wait.
Size2 texture_meta(const UiContext& context, TextureId id) {
  TextureRegistry& registry = *context.state().textures;
  std::shared_lock lock(registry.lock);
  const auto found = registry.manager.metadata.find(id);
  return found == registry.manager.metadata.end() ? Size2{0, 0} : found->second.size;
}

std::optional<TextureOptions> texture_options(const UiContext& context, TextureId id) {
  TextureRegistry& registry = *context.state().textures;
  std::shared_lock lock(registry.lock);
  const auto found = registry.manager.metadata.find(id);
  if (found == registry.manager.metadata.end()) return std::nullopt;
  return found->second.options;
}

// Builds a snapshot under the shared lock. The entries share their images with the registry, and
// later patches replace the held pointer, so the snapshot's pixels do not change.
std::vector<HeldTexture> held_textures(const UiContext& context) {
  TextureRegistry& registry = *context.state().textures;
  std::shared_lock lock(registry.lock);
  std::vector<HeldTexture> held;
  held.reserve(registry.manager.images.size());
  for (const auto& [id, image] : registry.manager.images) {
    const auto meta = registry.manager.metadata.find(id);
    // An image without metadata is still listed, with default options.
    held.push_back(
        {id, image, meta == registry.manager.metadata.end() ? TextureOptions{} : meta->second.options});
  }
  return held;
}

}  // namespace zk::ui
