// The GPU side of the UI: the OpenGL draw pipeline with its two programs (straight alpha and sharp
// pixel art), the GPU copies of the UI's textures, one growable vertex buffer and the frame's draw
// list, and the compute-shader expansion of indexed images into textures. Every call needs the
// renderer's OpenGL context current on the calling thread (the main thread).
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "zk/render/draw_list.h"
#include "zk/ui/paint.h"
#include "zk/ui/texture.h"

namespace zk::render {

class TextRasterCache;

struct ScreenDescriptor {
  std::uint32_t width = 0;   // physical pixels
  std::uint32_t height = 0;  // physical pixels
  float pixels_per_point = 1.0F;
};

// Magnification 2 draws with the pixel-art program (its sampler is nearest).
inline constexpr std::uint8_t kMagnifySharp = 2;

// What a test or a page may learn about one GPU texture.
struct TextureInfo {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  ui::TextureOptions options{};
  std::uint32_t texture_name = 0;  // the OpenGL texture object
  std::uint32_t sampler_name = 0;  // the OpenGL sampler object
  bool indexed = false;
  std::uint32_t index_buffer_name = 0;    // indexed only
  std::uint32_t palette_buffer_name = 0;  // indexed only
};

// Counts of the indexed expansion's GPU work, for checking that unchanged images cost nothing.
struct ExpansionStats {
  std::uint64_t dispatches = 0;
  std::uint64_t index_buffers_created = 0;
  std::uint64_t index_bytes_written = 0;  // partial rewrites of retained index buffers
  std::uint64_t palette_writes = 0;
};

// The shader text of the draw programs, with the target's colour encoding filled in.
[[nodiscard]] std::string draw_fragment_source(bool srgb_target, bool sharp);

class NativeRenderer;

// Compiles the programs, builds the indexed expander and makes the built-in white texture. Needs a
// current OpenGL 4.3 core context. `srgb_target` says whether the framebuffer encodes its writes as
// sRGB. Fails without a readable system outline font, since the renderer rasterises all text itself.
[[nodiscard]] std::expected<std::unique_ptr<NativeRenderer>, std::string> create_native_renderer(
    bool srgb_target);

class NativeRenderer {
 public:
  NativeRenderer(const NativeRenderer&) = delete;
  NativeRenderer& operator=(const NativeRenderer&) = delete;
  ~NativeRenderer();

  // Deletes every OpenGL object of the renderer in the current context and forgets it: textures,
  // retained index buffers, queued expansions, the vertex buffer and the programs. Text tiles are
  // removed from the text rasters too. Called with a lost context still current (where the
  // deletions do nothing) before that context goes; afterwards the renderer holds no OpenGL name.
  void release_gpu_objects();
  // Releases whatever the renderer still holds, then builds the programs, the vertex array and the
  // built-in white texture again in the current context, as `create` does. The UI's textures are
  // not restored: the caller applies each held image again as a whole change.
  [[nodiscard]] std::expected<void, std::string> rebuild_gpu_objects();

  // One change of one texture of the UI's texture manager; indexed images are expanded on the GPU.
  void apply_texture_change(ui::TextureId id, const ui::TextureChange& change);
  // Creates or replaces a whole texture; empty and oversized images are ignored.
  void set_texture(const DrawTexture& key, const ui::ColorImage& image, ui::TextureOptions options);
  // An absent key is ignored.
  void remove_texture(const DrawTexture& key);
  // Runs every queued indexed expansion in one compute pass.
  void run_pending_expansions();
  // Index planes and palettes of more texels than this are expanded from their storage buffers
  // rather than through texel views; the device's limit unless lowered (tests lower it). Applies
  // to textures built after the call.
  void limit_texel_views(std::uint64_t texels);
  // Tessellates the frame's shapes and writes the vertices to the GPU.
  void prepare_frame(std::span<const ui::ClippedShape> shapes, const ScreenDescriptor& screen);
  // Records the draw calls of the prepared frame into the bound framebuffer.
  void draw_frame();

  // The text raster that draws text shapes: the renderer's own text tile cache until another is
  // set; none draws no text. Tiles unused for more than 600 frames are removed from it and from the
  // texture map.
  void set_text_raster(TextTileRaster* raster);
  // The renderer's own text tile cache.
  [[nodiscard]] const TextRasterCache& text_tile_cache() const;

  [[nodiscard]] const DrawList& draw_list() const;
  [[nodiscard]] std::optional<TextureInfo> texture_info(const DrawTexture& key) const;
  [[nodiscard]] std::size_t texture_count() const;
  [[nodiscard]] std::uint64_t vertex_buffer_bytes() const;
  [[nodiscard]] std::uint64_t frame_counter() const;
  [[nodiscard]] std::uint32_t max_texture_side() const;
  [[nodiscard]] std::uint64_t draw_calls_last_frame() const;
  [[nodiscard]] std::uint64_t program_switches_last_frame() const;
  [[nodiscard]] const ExpansionStats& expansion_stats() const;
  [[nodiscard]] std::size_t retained_index_buffers() const;

 private:
  struct Impl;
  friend std::expected<std::unique_ptr<NativeRenderer>, std::string> create_native_renderer(bool srgb_target);
  explicit NativeRenderer(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace zk::render
