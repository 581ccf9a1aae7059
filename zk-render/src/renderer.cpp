// The OpenGL renderer: textures keyed by `DrawTexture`, the straight-alpha and pixel-art programs
// (and an untextured form of the first for the white texture), one vertex buffer of the frame's
// distinct vertices with its index buffer, both growing by powers of two, drawn with the fewest
// draws that give the frame's pixels (gpu_batches.h) and flushed in batches, and
// the compute expansion of indexed images whose index planes stay on the GPU between frames and are
// shared by every texture that uses them.
#include "zk/render/renderer.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include "gl_objects.h"
#include "gpu_batches.h"
#include "texture_upload.h"
#include "zk/base/crash.h"
#include "zk/render/text_raster.h"
#include "zk/ui/font_faces.h"

namespace zk::render {
namespace {

constexpr std::uint64_t kTextTileUnusedFrames = 600;
constexpr std::size_t kIndexChunkBytes = 4096;
constexpr std::size_t kMaxRetainedIndexBuffers = 255;
// The expansion's workgroups: 32 x 8 invocations of four pixels each, 128 x 8 pixels.
constexpr GLuint kExpandRun = 4;
constexpr GLuint kExpandGroupX = 32;
constexpr GLuint kExpandGroupY = 8;
// The vertices drawn between two flushes. A software rasteriser bins the triangles of every draw
// on the calling thread and starts its raster threads only when the work is flushed; flushing
// every 32768 vertices (some 11,000 triangles) lets them fill the pixels of the frame's first
// part while the calling thread still bins the rest, instead of waiting for the whole frame. A
// hardware driver takes a flush as one more submission. Smaller batches cost more in per-batch
// work than they win in overlap.
constexpr std::uint32_t kFlushVertices = 32768;

// The vertex stage of the untextured program for triangles of one colour each: the colour is
// passed flat, from one vertex, rather than interpolated between three equal ones.
constexpr const char* kFlatVertexSource = R"(#version 430 core
layout(location = 0) in vec2 position;
layout(location = 2) in vec4 color;
flat out vec4 v_color;
void main() {
  gl_Position = vec4(position, 0.0, 1.0);
  v_color = color;
}
)";

constexpr const char* kVertexSource = R"(#version 430 core
layout(location = 0) in vec2 position;
layout(location = 1) in vec2 uv;
layout(location = 2) in vec4 color;
out vec2 v_uv;
out vec4 v_color;
void main() {
  gl_Position = vec4(position, 0.0, 1.0);
  v_uv = uv;
  v_color = color;
}
)";

constexpr const char* kFragmentSource = R"(#version 430 core
#define SHARP FRAGMENT_SHARP
#define UNTEXTURED FRAGMENT_UNTEXTURED
in vec2 v_uv;
in vec4 v_color;
layout(binding = 0) uniform sampler2D image;
out vec4 out_color;

float srgb_to_linear(float c) {
  return c <= 0.04045 ? c / 12.92 : pow((c + 0.055) / 1.055, 2.4);
}

vec4 to_target(vec4 c) {
  if (TARGET_SRGB) {
    return vec4(srgb_to_linear(c.r), srgb_to_linear(c.g), srgb_to_linear(c.b), c.a);
  }
  return c;
}

vec4 premultiplied_texel(vec2 p, vec2 size) {
  vec4 c = textureLod(image, (p + 0.5) / size, 0.0);
  return vec4(c.rgb * c.a, c.a);
}

void main() {
#if SHARP
  vec2 size = vec2(textureSize(image, 0));
  vec2 texel = v_uv * size;
  vec2 footprint = max(fwidth(texel), vec2(1e-6));
  vec2 seam = floor(texel + 0.5);
  vec2 offset = clamp((texel - seam) / footprint, -0.5, 0.5);
  vec2 centre = seam + offset - 0.5;
  vec2 origin = floor(centre);
  vec2 weight = centre - origin;
  vec4 top = mix(premultiplied_texel(origin, size), premultiplied_texel(origin + vec2(1.0, 0.0), size), weight.x);
  vec4 bottom = mix(premultiplied_texel(origin + vec2(0.0, 1.0), size),
                    premultiplied_texel(origin + vec2(1.0, 1.0), size), weight.x);
  vec4 blended = mix(top, bottom, weight.y);
  vec4 straight = blended.a > 0.0 ? vec4(blended.rgb / blended.a, blended.a) : vec4(0.0);
  out_color = to_target(straight * v_color);
#elif UNTEXTURED
  out_color = to_target(v_color);
#else
  out_color = to_target(texture(image, v_uv) * v_color);
#endif
}
)";

// One invocation per run of four pixels of a row; the fourth parameter word carries the palette
// length so that an index past the palette reads transparent black, as the processor expansion
// does. The index words and the palette are read through 32-bit texel views of their buffers: a
// software rasteriser fetches texels for all lanes at once but reads a storage buffer lane by lane,
// which made those reads nine tenths of the work. A plane too large for a texel view is read from
// the storage buffer itself. The texture is written through a 32-bit unsigned view of its RGBA8
// texels: a palette entry's four bytes (R in the low byte) are stored as they are, with no
// conversion to and from floating point.
constexpr const char* kExpandSource = R"(#version 430 core
#define TEXEL_VIEWS EXPAND_TEXEL_VIEWS
layout(local_size_x = EXPAND_GROUP_X, local_size_y = EXPAND_GROUP_Y, local_size_z = 1) in;
#if TEXEL_VIEWS
layout(binding = 4) uniform usamplerBuffer index_words;
layout(binding = 5) uniform usamplerBuffer palette_words;
uint index_word(uint at) { return texelFetch(index_words, int(at)).r; }
uint palette_entry(uint index) { return texelFetch(palette_words, int(index)).r; }
#else
layout(std430, binding = 0) readonly buffer Indices { uint indices[]; };
layout(std430, binding = 1) readonly buffer Palette { uint palette[]; };
uint index_word(uint at) { return indices[at]; }
uint palette_entry(uint index) { return palette[index]; }
#endif
layout(r32ui, binding = 2) writeonly uniform uimage2D expanded;
layout(std140, binding = 3) uniform Parameters {
  uint width;
  uint height;
  uint bits;
  uint palette_length;
};
void main() {
  uint x0 = gl_GlobalInvocationID.x * EXPAND_RUN;
  uint y = gl_GlobalInvocationID.y;
  if (x0 >= width || y >= height) return;
  uint first = y * width + x0;
  // 32 / bits pixels per word (4 or 2): shifts and masks in place of divisions, which a software
  // rasteriser runs lane by lane.
  uint shift = bits == 8u ? 2u : 1u;
  uint lane = (1u << shift) - 1u;
  uint mask = (1u << bits) - 1u;
  for (uint i = 0u; i < EXPAND_RUN; ++i) {
    uint x = x0 + i;
    if (x >= width) break;
    uint pixel = first + i;
    uint index = (index_word(pixel >> shift) >> ((pixel & lane) * bits)) & mask;
    uint rgba = index < palette_length ? palette_entry(index) : 0u;
    imageStore(expanded, ivec2(int(x), int(y)), uvec4(rgba, 0u, 0u, 0u));
  }
}
)";

void replace_all(std::string& text, std::string_view what, std::string_view with) {
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size())) {
    text.replace(at, what.size(), with);
  }
}

std::string expand_source(bool texel_views) {
  std::string text = kExpandSource;
  replace_all(text, "EXPAND_TEXEL_VIEWS", texel_views ? "1" : "0");
  replace_all(text, "EXPAND_GROUP_X", std::to_string(kExpandGroupX));
  replace_all(text, "EXPAND_GROUP_Y", std::to_string(kExpandGroupY));
  replace_all(text, "EXPAND_RUN", std::to_string(kExpandRun) + "u");
  return text;
}

GLuint expansion_groups_x(std::uint32_t width) {
  const std::uint32_t runs = (width + kExpandRun - 1) / kExpandRun;
  return (runs + kExpandGroupX - 1) / kExpandGroupX;
}

std::vector<std::uint8_t> padded_plane_bytes(const ui::IndexPlane& plane) {
  std::vector<std::uint8_t> bytes = plane.data;
  bytes.resize((bytes.size() + 3) / 4 * 4, 0);
  return bytes;
}

// The index bytes the shader reads for the plane's pixels.
bool plane_is_whole(const ui::IndexPlane& plane) {
  if (plane.bits != 8 && plane.bits != 16) return false;
  const std::uint64_t pixels = plane.width * plane.height;
  if (plane.width != 0 && pixels / plane.width != plane.height) return false;
  return plane.data.size() >= pixels * (plane.bits / 8U);
}

}  // namespace

// The texture entries, outside the anonymous namespace because the renderer's state holds them.
struct IndexedTextureState {
  std::vector<ui::Color32> cached_palette;
  std::shared_ptr<const ui::IndexPlane> plane;
  std::shared_ptr<GlBuffer> index_buffer;
  GlBuffer palette_buffer;
  GlBuffer parameters;
  // 32-bit texel views of the index and palette buffers, when both fit one.
  GlTexture index_view;
  GlTexture palette_view;
  std::size_t palette_length = 0;
  bool overwritten = false;
};

struct GpuTexture {
  std::unique_ptr<IndexedTextureState> indexed;
  GlTexture texture;
  GlSampler sampler;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  ui::TextureOptions options{};
};

struct PendingDispatch {
  GLuint texture;
  GLuint index_view;  // 0: read the storage buffers
  GLuint palette_view;
  GLuint index_buffer;
  GLuint palette_buffer;
  GLuint parameters;
  GLuint groups_x;
  GLuint groups_y;
};

std::string draw_fragment_source(bool srgb_target, bool sharp) {
  std::string text = kFragmentSource;
  replace_all(text, "TARGET_SRGB", srgb_target ? "true" : "false");
  replace_all(text, "FRAGMENT_SHARP", sharp ? "1" : "0");
  replace_all(text, "FRAGMENT_UNTEXTURED", "0");
  return text;
}

namespace {
// The straight-alpha program for the white texture, whose texels are exactly one: the vertex
// colour alone, without the fetch.
std::string untextured_fragment_source(bool srgb_target) {
  std::string text = draw_fragment_source(srgb_target, false);
  replace_all(text, "#define UNTEXTURED 0", "#define UNTEXTURED 1");
  return text;
}

std::string flat_fragment_source(bool srgb_target) {
  std::string text = untextured_fragment_source(srgb_target);
  replace_all(text, "in vec4 v_color;", "flat in vec4 v_color;");
  return text;
}
}  // namespace

struct NativeRenderer::Impl {
  // Builds the programs, the vertex array and the white texture in the current context.
  [[nodiscard]] std::expected<void, std::string> build_gpu_objects();
  // Deletes every OpenGL object in the current context and forgets it.
  void release_gpu_objects();
  // The compute programs of the indexed expansion, with no queued expansion and no retained
  // index buffer; the error names the stage that failed to build.
  [[nodiscard]] std::expected<void, std::string> create_indexed_expander();

  bool srgb_target = false;
  DrawList list;
  std::vector<GpuDraw> gpu_draws;
  std::vector<std::uint8_t> vertex_staging;
  std::vector<std::uint8_t> texture_staging;
  std::vector<ui::Vec2> scratch;
  GlProgram straight_program;
  GlProgram sharp_program;
  GlProgram untextured_program;
  GlProgram flat_program;            // untextured, for triangles of one colour each
  GlProgram expand_program;          // reads through texel views
  GlProgram expand_storage_program;  // reads the storage buffers
  // Texels; the device's limit once the objects are built, or lower where a caller lowered it.
  std::uint64_t max_texel_view = std::numeric_limits<std::uint64_t>::max();
  GlVertexArray vertex_array;
  std::map<DrawTexture, GpuTexture> textures;
  GlBuffer vertex_buffer;
  GlBuffer vertex_index_buffer;  // as many indices as the vertex buffer has room for vertices
  std::vector<std::uint32_t> vertex_indices;
  std::uint64_t vertex_buffer_bytes = 0;
  std::uint64_t frame_counter = 0;
  float pixels_per_point = 1.0F;
  ScreenDescriptor screen{};
  std::uint32_t max_texture_side = 0;
  std::uint64_t draw_calls = 0;
  std::uint64_t program_switches = 0;
  // Indexed expansion.
  std::vector<PendingDispatch> pending;
  std::map<std::weak_ptr<const ui::IndexPlane>, std::weak_ptr<GlBuffer>,
           std::owner_less<std::weak_ptr<const ui::IndexPlane>>>
      retained;
  ExpansionStats stats{};
  // The text tile cache with its side of the texture map, and the text raster in use (the cache
  // unless another is set). Text tiles by the frame they were last drawn in.
  struct TileTextures final : TextTileTextures {
    explicit TileTextures(Impl& owner) : impl(owner) {}
    [[nodiscard]] std::uint64_t frame() const override { return impl.frame_counter; }
    void set_tile_texture(TextTileKey key, const ui::ColorImage& image) override {
      impl.set_texture(DrawTexture{key}, image, kTextTileOptions);
    }
    void remove_tile_texture(TextTileKey key) override {
      impl.textures.erase(DrawTexture{key});
      impl.tile_last_used.erase(key);
    }
    Impl& impl;
  };
  TileTextures tile_textures{*this};
  TextRasterCache text_cache{tile_textures};
  TextTileRaster* text_raster = &text_cache;
  std::map<TextTileKey, std::uint64_t> tile_last_used;
  std::vector<TextTileKey> used_tiles;
  // Nearest samplers by wrap mode, for linear textures drawn texel for pixel.
  std::array<GlSampler, 3> exact_samplers;
  LinearTextureSize linear_texture_size =
      [this](const DrawTexture& key) -> std::optional<std::array<std::uint32_t, 2>> {
    const auto found = textures.find(key);
    if (found == textures.end() || found->second.options.magnification != 1) return std::nullopt;
    return std::array<std::uint32_t, 2>{found->second.width, found->second.height};
  };

  GLuint exact_sampler(std::uint8_t wrap) {
    GlSampler& sampler = exact_samplers[wrap < 3 ? wrap : 0];
    if (sampler.get() == 0) sampler = create_texture_binding({0, 0, wrap});
    return sampler.get();
  }

  static GlTexture make_texture(std::uint32_t width, std::uint32_t height) {
    GlTexture texture = make_gl_texture();
    glBindTexture(GL_TEXTURE_2D, texture.get());
    glTexStorage2D(GL_TEXTURE_2D, 1, GL_RGBA8, static_cast<GLsizei>(width), static_cast<GLsizei>(height));
    glBindTexture(GL_TEXTURE_2D, 0);
    return texture;
  }

  static void renew_binding(GpuTexture& entry, ui::TextureOptions options) {
    if (entry.sampler.get() != 0 && entry.options == options) return;
    entry.sampler = create_texture_binding(options);
    entry.options = options;
  }

  bool fits(std::uint64_t width, std::uint64_t height) const {
    return width != 0 && height != 0 && width <= max_texture_side && height <= max_texture_side;
  }

  void set_texture(const DrawTexture& key, const ui::ColorImage& image, ui::TextureOptions options) {
    if (!fits(image.size[0], image.size[1])) return;
    if (image.pixels.size() != image.size[0] * image.size[1]) return;
    const auto width = static_cast<std::uint32_t>(image.size[0]);
    const auto height = static_cast<std::uint32_t>(image.size[1]);
    if (auto found = textures.find(key); found != textures.end()) {
      GpuTexture& entry = found->second;
      if (!entry.indexed && entry.width == width && entry.height == height) {
        upload_texture_region(entry.texture.get(), 0, 0, image, texture_staging);
        renew_binding(entry, options);
        return;
      }
    }
    GpuTexture entry;
    entry.texture = make_texture(width, height);
    entry.width = width;
    entry.height = height;
    upload_texture_region(entry.texture.get(), 0, 0, image, texture_staging);
    renew_binding(entry, options);
    textures.insert_or_assign(key, std::move(entry));
  }

  void apply_patch(ui::TextureId id, const ui::ColorImage& image, std::array<std::uint64_t, 2> at,
                   ui::TextureOptions options) {
    auto found = textures.find(DrawTexture{id});
    if (found == textures.end()) return;
    GpuTexture& entry = found->second;
    if (entry.indexed) run_pending_expansions();
    const std::uint64_t right = at[0] + image.size[0];
    const std::uint64_t bottom = at[1] + image.size[1];
    if (right < at[0] || bottom < at[1] || right > entry.width || bottom > entry.height) return;
    if (image.pixels.size() != image.size[0] * image.size[1]) return;
    if (entry.indexed) entry.indexed->overwritten = true;
    upload_texture_region(entry.texture.get(), static_cast<std::uint32_t>(at[0]),
                          static_cast<std::uint32_t>(at[1]), image, texture_staging);
    renew_binding(entry, options);
  }

  void retain_index_buffer(const std::shared_ptr<const ui::IndexPlane>& plane,
                           const std::shared_ptr<GlBuffer>& buffer) {
    std::erase_if(retained, [](const auto& item) { return item.first.expired() || item.second.expired(); });
    if (retained.size() > kMaxRetainedIndexBuffers) retained.clear();
    retained.insert_or_assign(plane, buffer);
  }

  void full_build(GpuTexture& entry, const ui::IndexedImage& image) {
    const ui::IndexPlane& plane = *image.plane;
    std::shared_ptr<GlBuffer> index_buffer;
    if (auto found = retained.find(image.plane); found != retained.end()) index_buffer = found->second.lock();
    if (!index_buffer) {
      const auto bytes = padded_plane_bytes(plane);
      index_buffer = std::make_shared<GlBuffer>(make_gl_buffer());
      glBindBuffer(GL_SHADER_STORAGE_BUFFER, index_buffer->get());
      glBufferData(GL_SHADER_STORAGE_BUFFER, static_cast<GLsizeiptr>(std::max<std::size_t>(bytes.size(), 4)),
                   bytes.empty() ? nullptr : bytes.data(), GL_STATIC_DRAW);
      ++stats.index_buffers_created;
      retain_index_buffer(image.plane, index_buffer);
    }
    auto state = std::make_unique<IndexedTextureState>();
    state->plane = image.plane;
    state->index_buffer = std::move(index_buffer);
    state->palette_buffer = make_gl_buffer();
    glBindBuffer(GL_SHADER_STORAGE_BUFFER, state->palette_buffer.get());
    glBufferData(GL_SHADER_STORAGE_BUFFER,
                 static_cast<GLsizeiptr>(std::max<std::size_t>(image.palette.size(), 1) * 4), nullptr,
                 GL_DYNAMIC_DRAW);
    glBindBuffer(GL_SHADER_STORAGE_BUFFER, 0);
    const std::array<std::uint32_t, 4> parameters{static_cast<std::uint32_t>(plane.width),
                                                  static_cast<std::uint32_t>(plane.height), plane.bits,
                                                  static_cast<std::uint32_t>(image.palette.size())};
    state->parameters = make_gl_buffer();
    glBindBuffer(GL_UNIFORM_BUFFER, state->parameters.get());
    glBufferData(GL_UNIFORM_BUFFER, sizeof(parameters), parameters.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_UNIFORM_BUFFER, 0);
    state->palette_length = image.palette.size();
    const std::uint64_t words = (plane.data.size() + 3) / 4;
    if (words <= max_texel_view && image.palette.size() <= max_texel_view) {
      state->index_view = texel_view(state->index_buffer->get());
      state->palette_view = texel_view(state->palette_buffer.get());
    }
    entry.indexed = std::move(state);
  }

  static GlTexture texel_view(GLuint buffer) {
    GlTexture view = make_gl_texture();
    glBindTexture(GL_TEXTURE_BUFFER, view.get());
    glTexBuffer(GL_TEXTURE_BUFFER, GL_R32UI, buffer);
    glBindTexture(GL_TEXTURE_BUFFER, 0);
    return view;
  }

  void rewrite_changed_chunks(IndexedTextureState& state,
                              const std::shared_ptr<const ui::IndexPlane>& plane) {
    retained.erase(state.plane);
    const auto& old_bytes = state.plane->data;
    const auto& new_bytes = plane->data;
    const std::size_t length = std::min(old_bytes.size(), new_bytes.size());
    glBindBuffer(GL_SHADER_STORAGE_BUFFER, state.index_buffer->get());
    std::size_t run_start = 0;
    bool in_run = false;
    const auto flush = [&](std::size_t end) {
      glBufferSubData(GL_SHADER_STORAGE_BUFFER, static_cast<GLintptr>(run_start),
                      static_cast<GLsizeiptr>(end - run_start), new_bytes.data() + run_start);
      stats.index_bytes_written += end - run_start;
      in_run = false;
    };
    for (std::size_t at = 0; at < length; at += kIndexChunkBytes) {
      const std::size_t end = std::min(at + kIndexChunkBytes, length);
      const bool differs = std::memcmp(old_bytes.data() + at, new_bytes.data() + at, end - at) != 0;
      if (differs && !in_run) {
        run_start = at;
        in_run = true;
      } else if (!differs && in_run) {
        flush(at);
      }
    }
    if (in_run) flush(length);
    glBindBuffer(GL_SHADER_STORAGE_BUFFER, 0);
    retain_index_buffer(plane, state.index_buffer);
    state.plane = plane;
  }

  void upload_indexed_image(GpuTexture& entry, const ui::IndexedImage& image) {
    IndexedTextureState* state = entry.indexed.get();
    if (state != nullptr && !state->overwritten && state->plane == image.plane &&
        state->cached_palette == image.palette) {
      return;
    }
    if (state == nullptr || state->plane->width != image.plane->width ||
        state->plane->height != image.plane->height || state->plane->bits != image.plane->bits ||
        state->palette_length != image.palette.size() ||
        state->plane->data.size() != image.plane->data.size()) {
      full_build(entry, image);
    } else if (state->plane != image.plane) {
      if (state->index_buffer.use_count() > 1) {
        entry.indexed.reset();
        full_build(entry, image);
      } else {
        rewrite_changed_chunks(*state, image.plane);
      }
    }
    state = entry.indexed.get();
    if (!image.palette.empty()) {
      glBindBuffer(GL_SHADER_STORAGE_BUFFER, state->palette_buffer.get());
      glBufferSubData(GL_SHADER_STORAGE_BUFFER, 0, static_cast<GLsizeiptr>(image.palette.size() * 4),
                      image.palette.data());
      glBindBuffer(GL_SHADER_STORAGE_BUFFER, 0);
    }
    ++stats.palette_writes;
    pending.push_back({entry.texture.get(), state->index_view.get(), state->palette_view.get(),
                       state->index_buffer->get(), state->palette_buffer.get(), state->parameters.get(),
                       expansion_groups_x(entry.width), (entry.height + kExpandGroupY - 1) / kExpandGroupY});
    state->cached_palette = image.palette;
    state->overwritten = false;
  }

  void apply_indexed_change(ui::TextureId id, const ui::IndexedImage& image, ui::TextureOptions options) {
    if (!image.plane || !plane_is_whole(*image.plane) || !fits(image.plane->width, image.plane->height))
      return;
    const auto width = static_cast<std::uint32_t>(image.plane->width);
    const auto height = static_cast<std::uint32_t>(image.plane->height);
    const DrawTexture key{id};
    auto found = textures.find(key);
    if (found == textures.end() || found->second.width != width || found->second.height != height ||
        !found->second.indexed) {
      GpuTexture entry;
      entry.texture = make_texture(width, height);
      entry.width = width;
      entry.height = height;
      renew_binding(entry, options);
      found = textures.insert_or_assign(key, std::move(entry)).first;
    }
    upload_indexed_image(found->second, image);
    renew_binding(found->second, options);
  }

  void run_pending_expansions() {
    if (pending.empty()) return;
    GLuint current = 0;
    for (const auto& d : pending) {
      const GLuint program = d.index_view != 0 ? expand_program.get() : expand_storage_program.get();
      if (program != current) {
        glUseProgram(program);
        current = program;
      }
      if (d.index_view != 0) {
        glActiveTexture(GL_TEXTURE4);
        glBindTexture(GL_TEXTURE_BUFFER, d.index_view);
        glActiveTexture(GL_TEXTURE5);
        glBindTexture(GL_TEXTURE_BUFFER, d.palette_view);
        glActiveTexture(GL_TEXTURE0);
      } else {
        glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 0, d.index_buffer);
        glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 1, d.palette_buffer);
      }
      glBindImageTexture(2, d.texture, 0, GL_FALSE, 0, GL_WRITE_ONLY, GL_R32UI);
      glBindBufferBase(GL_UNIFORM_BUFFER, 3, d.parameters);
      glDispatchCompute(d.groups_x, d.groups_y, 1);
      ++stats.dispatches;
    }
    pending.clear();
    // The expanded texels must be visible to sampling, to texture writes and to read-back.
    glMemoryBarrier(GL_TEXTURE_FETCH_BARRIER_BIT | GL_SHADER_IMAGE_ACCESS_BARRIER_BIT |
                    GL_TEXTURE_UPDATE_BARRIER_BIT | GL_PIXEL_BUFFER_BARRIER_BIT | GL_FRAMEBUFFER_BARRIER_BIT);
    glBindImageTexture(2, 0, 0, GL_FALSE, 0, GL_WRITE_ONLY, GL_R32UI);
    glActiveTexture(GL_TEXTURE4);
    glBindTexture(GL_TEXTURE_BUFFER, 0);
    glActiveTexture(GL_TEXTURE5);
    glBindTexture(GL_TEXTURE_BUFFER, 0);
    glActiveTexture(GL_TEXTURE0);
    glUseProgram(0);
  }

  void evict_old_text_tiles() {
    std::vector<TextTileKey> old;
    for (const auto& [key, last] : tile_last_used) {
      if (frame_counter - last > kTextTileUnusedFrames) old.push_back(key);
    }
    for (const auto& key : old) {
      tile_last_used.erase(key);
      textures.erase(DrawTexture{key});
      if (text_raster != nullptr) text_raster->remove_text_tile(key);
    }
  }

  void prepare_frame(std::span<const ui::ClippedShape> shapes, const ScreenDescriptor& s) {
    ++frame_counter;
    list.clear();
    gpu_draws.clear();
    screen = s;
    const float p = s.pixels_per_point;
    if (s.width == 0 || s.height == 0 || !(p > 0.0F) || !std::isfinite(p)) return;
    pixels_per_point = p;
    used_tiles.clear();
    TessellationTarget target{list, scratch, p, text_raster, &used_tiles};
    for (const auto& clipped : shapes) {
      const auto scissor = clip_to_scissor(clipped.clip, s.width, s.height, p);
      if (!scissor) continue;
      tessellate_shape(clipped.shape, *scissor, target);
    }
    for (const auto& key : used_tiles) tile_last_used[key] = frame_counter;
    const std::size_t count = build_gpu_draws(list, s, vertex_staging, gpu_draws, linear_texture_size);
    if (count != 0) {
      // The draws name vertices by their places in the index list, which has one index for each
      // vertex that `build_gpu_draws` wrote; the buffers are sized for that many in either case,
      // so that a frame's sharing never changes when they grow.
      const std::size_t distinct = share_gpu_vertices(vertex_staging, count, vertex_indices);
      const std::size_t bytes = count * kGpuVertexBytes;
      if (vertex_buffer.get() == 0 || vertex_buffer_bytes < bytes) {
        vertex_buffer = make_gl_buffer();
        vertex_buffer_bytes = std::bit_ceil(static_cast<std::uint64_t>(bytes));
        glBindBuffer(GL_ARRAY_BUFFER, vertex_buffer.get());
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertex_buffer_bytes), nullptr, GL_DYNAMIC_DRAW);
        vertex_index_buffer = make_gl_buffer();
        glBindBuffer(GL_COPY_WRITE_BUFFER, vertex_index_buffer.get());
        glBufferData(GL_COPY_WRITE_BUFFER,
                     static_cast<GLsizeiptr>(vertex_buffer_bytes / kGpuVertexBytes * sizeof(std::uint32_t)),
                     nullptr, GL_DYNAMIC_DRAW);
        glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
        bind_vertex_layout();
      }
      glBindBuffer(GL_ARRAY_BUFFER, vertex_buffer.get());
      glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(distinct * kGpuVertexBytes),
                      vertex_staging.data());
      glBindBuffer(GL_ARRAY_BUFFER, 0);
      // Written through the copy target: the element binding belongs to the vertex array.
      glBindBuffer(GL_COPY_WRITE_BUFFER, vertex_index_buffer.get());
      glBufferSubData(GL_COPY_WRITE_BUFFER, 0, static_cast<GLsizeiptr>(count * sizeof(std::uint32_t)),
                      vertex_indices.data());
      glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
    }
    evict_old_text_tiles();
  }

  void bind_vertex_layout() {
    glBindVertexArray(vertex_array.get());
    glBindBuffer(GL_ARRAY_BUFFER, vertex_buffer.get());
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, vertex_index_buffer.get());
    constexpr GLsizei kStride = sizeof(ui::Vertex);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, kStride, reinterpret_cast<const void*>(0));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, kStride, reinterpret_cast<const void*>(8));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, kStride, reinterpret_cast<const void*>(16));
    glBindVertexArray(0);
  }

  void draw_frame() {
    draw_calls = 0;
    program_switches = 0;
    if (vertex_buffer.get() == 0 || gpu_draws.empty()) return;
    glViewport(0, 0, static_cast<GLsizei>(screen.width), static_cast<GLsizei>(screen.height));
    glEnable(GL_BLEND);
    glBlendEquation(GL_FUNC_ADD);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_SCISSOR_TEST);
    glBindVertexArray(vertex_array.get());
    glActiveTexture(GL_TEXTURE0);
    // Every state is set only when it changes from the previous draw's.
    GLuint current_program = 0;
    GLuint current_texture = 0;
    GLuint current_sampler = 0;
    std::optional<Scissor> current_scissor;
    std::uint32_t unflushed = 0;
    for (const auto& draw : gpu_draws) {
      const auto found = textures.find(draw.texture);
      if (found == textures.end()) continue;
      const GpuTexture& entry = found->second;
      // The white texture multiplies by exactly one: its draws skip the texture fetch.
      const GLuint program = entry.options.magnification == kMagnifySharp         ? sharp_program.get()
                             : draw.one_colour                                    ? flat_program.get()
                             : std::holds_alternative<WhiteTexture>(draw.texture) ? untextured_program.get()
                                                                                  : straight_program.get();
      if (program != current_program) {
        glUseProgram(program);
        current_program = program;
        ++program_switches;
      }
      if (draw.scissor != current_scissor) {
        if (!draw.scissor) {
          glDisable(GL_SCISSOR_TEST);
        } else {
          if (!current_scissor) glEnable(GL_SCISSOR_TEST);
          // The scissor is kept from the top; OpenGL counts window rows from the bottom.
          const auto& s = *draw.scissor;
          glScissor(static_cast<GLint>(s.x), static_cast<GLint>(screen.height - s.y - s.height),
                    static_cast<GLsizei>(s.width), static_cast<GLsizei>(s.height));
        }
        current_scissor = draw.scissor;
      }
      if (entry.texture.get() != current_texture) {
        glBindTexture(GL_TEXTURE_2D, entry.texture.get());
        current_texture = entry.texture.get();
      }
      // A linear texture drawn texel for pixel reads the same texels through a nearest sampler,
      // which a software rasteriser runs at a fraction of the cost.
      const GLuint sampler = draw.texel_exact ? exact_sampler(entry.options.wrap_mode) : entry.sampler.get();
      if (sampler != current_sampler) {
        glBindSampler(0, sampler);
        current_sampler = sampler;
      }
      // The draw goes out in pieces that fill the flush batch, each piece whole triangles.
      for (std::uint32_t at = draw.first; at < draw.end;) {
        const std::uint32_t room = kFlushVertices - unflushed;
        const std::uint32_t stop = draw.end - at <= room ? draw.end : at + room / 3 * 3;
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(stop - at), GL_UNSIGNED_INT,
                       reinterpret_cast<const void*>(std::uintptr_t{at} * sizeof(std::uint32_t)));
        ++draw_calls;
        unflushed += stop - at;
        if (kFlushVertices - unflushed < 3) {
          glFlush();
          unflushed = 0;
        }
        at = stop;
      }
    }
    glBindSampler(0, 0);
    glBindTexture(GL_TEXTURE_2D, 0);
    glBindVertexArray(0);
    glUseProgram(0);
    glDisable(GL_SCISSOR_TEST);
  }
};

NativeRenderer::NativeRenderer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
NativeRenderer::~NativeRenderer() = default;

std::expected<void, std::string> NativeRenderer::Impl::build_gpu_objects() {
  std::string error;
  straight_program = link_gl_program(
      {{GL_VERTEX_SHADER, kVertexSource}, {GL_FRAGMENT_SHADER, draw_fragment_source(srgb_target, false)}},
      error);
  if (straight_program.get() == 0) return std::unexpected(error);
  sharp_program = link_gl_program(
      {{GL_VERTEX_SHADER, kVertexSource}, {GL_FRAGMENT_SHADER, draw_fragment_source(srgb_target, true)}},
      error);
  if (sharp_program.get() == 0) return std::unexpected(error);
  untextured_program = link_gl_program(
      {{GL_VERTEX_SHADER, kVertexSource}, {GL_FRAGMENT_SHADER, untextured_fragment_source(srgb_target)}},
      error);
  if (untextured_program.get() == 0) return std::unexpected(error);
  flat_program = link_gl_program(
      {{GL_VERTEX_SHADER, kFlatVertexSource}, {GL_FRAGMENT_SHADER, flat_fragment_source(srgb_target)}},
      error);
  if (flat_program.get() == 0) return std::unexpected(error);
  if (auto expander = create_indexed_expander(); !expander) return expander;
  GLuint names = 0;
  glGenVertexArrays(1, &names);
  vertex_array = GlVertexArray{names};
  GLint side = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &side);
  max_texture_side = static_cast<std::uint32_t>(std::max(side, 0));
  set_texture(WhiteTexture{}, ui::color_image_new({1, 1}, {ui::Color32::rgba(255, 255, 255, 255)}), {});
  return {};
}

std::expected<void, std::string> NativeRenderer::Impl::create_indexed_expander() {
  pending.clear();
  retained.clear();
  std::string error;
  expand_program = link_gl_program({{GL_COMPUTE_SHADER, expand_source(true)}}, error);
  if (expand_program.get() == 0) return std::unexpected(error);
  expand_storage_program = link_gl_program({{GL_COMPUTE_SHADER, expand_source(false)}}, error);
  if (expand_storage_program.get() == 0) return std::unexpected(error);
  GLint texels = 0;
  glGetIntegerv(GL_MAX_TEXTURE_BUFFER_SIZE, &texels);
  // A limit lowered before a rebuild stays lowered.
  max_texel_view = std::min(max_texel_view, static_cast<std::uint64_t>(std::max(texels, 0)));
  return {};
}

void NativeRenderer::Impl::release_gpu_objects() {
  // The text tiles go from the rasters as well, so that each is rendered again when next drawn.
  std::vector<TextTileKey> tiles;
  for (const auto& [key, entry] : textures) {
    if (const auto* tile = std::get_if<TextTileKey>(&key)) tiles.push_back(*tile);
  }
  for (const auto& [key, last] : tile_last_used) tiles.push_back(key);
  for (const auto& key : tiles) {
    text_cache.remove_text_tile(key);
    if (text_raster != nullptr && text_raster != &text_cache) text_raster->remove_text_tile(key);
  }
  tile_last_used.clear();
  used_tiles.clear();
  pending.clear();
  retained.clear();
  textures.clear();
  list.clear();
  gpu_draws.clear();
  vertex_buffer.reset();
  vertex_index_buffer.reset();
  vertex_buffer_bytes = 0;
  vertex_array.reset();
  for (auto& sampler : exact_samplers) sampler.reset();
  straight_program.reset();
  sharp_program.reset();
  untextured_program.reset();
  flat_program.reset();
  expand_program.reset();
  expand_storage_program.reset();
}

std::expected<std::unique_ptr<NativeRenderer>, std::string> create_native_renderer(bool srgb_target) {
  if (!ui::face_for_font(ui::FontId{ui::FontFamily{}, 14.0F}, false)) {
    return std::unexpected(
        std::string("A readable system TrueType font is required for the native interface."));
  }
  auto impl = std::make_unique<NativeRenderer::Impl>();
  impl->srgb_target = srgb_target;
  if (auto built = impl->build_gpu_objects(); !built) return std::unexpected(built.error());
  return std::unique_ptr<NativeRenderer>(new NativeRenderer(std::move(impl)));
}

void NativeRenderer::release_gpu_objects() {
  impl_->release_gpu_objects();
}

std::expected<void, std::string> NativeRenderer::rebuild_gpu_objects() {
  impl_->release_gpu_objects();
  return impl_->build_gpu_objects();
}

void NativeRenderer::apply_texture_change(ui::TextureId id, const ui::TextureChange& change) {
  if (const auto* colour = std::get_if<std::shared_ptr<const ui::ColorImage>>(&change.image)) {
    if (!*colour) return;
    if (change.position) {
      impl_->apply_patch(id, **colour, *change.position, change.options);
    } else {
      impl_->set_texture(DrawTexture{id}, **colour, change.options);
    }
    return;
  }
  const auto& indexed = std::get<std::shared_ptr<const ui::IndexedImage>>(change.image);
  if (!indexed || change.position) return;
  impl_->apply_indexed_change(id, *indexed, change.options);
}

void NativeRenderer::set_texture(const DrawTexture& key, const ui::ColorImage& image,
                                 ui::TextureOptions options) {
  impl_->set_texture(key, image, options);
}
void NativeRenderer::remove_texture(const DrawTexture& key) {
  impl_->textures.erase(key);
  if (const auto* tile = std::get_if<TextTileKey>(&key)) {
    impl_->tile_last_used.erase(*tile);
    impl_->text_cache.remove_text_tile(*tile);  // so that the tile is rendered again when needed
  }
}
void NativeRenderer::run_pending_expansions() {
  impl_->run_pending_expansions();
}
void NativeRenderer::limit_texel_views(std::uint64_t texels) {
  impl_->max_texel_view = std::min(impl_->max_texel_view, texels);
}
void NativeRenderer::prepare_frame(std::span<const ui::ClippedShape> shapes, const ScreenDescriptor& screen) {
  impl_->prepare_frame(shapes, screen);
}
void NativeRenderer::draw_frame() {
  impl_->draw_frame();
}
void NativeRenderer::set_text_raster(TextTileRaster* raster) {
  impl_->text_raster = raster;
}
const TextRasterCache& NativeRenderer::text_tile_cache() const {
  return impl_->text_cache;
}
const DrawList& NativeRenderer::draw_list() const {
  return impl_->list;
}

std::optional<TextureInfo> NativeRenderer::texture_info(const DrawTexture& key) const {
  const auto found = impl_->textures.find(key);
  if (found == impl_->textures.end()) return std::nullopt;
  const GpuTexture& e = found->second;
  TextureInfo info{e.width, e.height, e.options, e.texture.get(), e.sampler.get(), e.indexed != nullptr,
                   0,       0};
  if (e.indexed) {
    info.index_buffer_name = e.indexed->index_buffer->get();
    info.palette_buffer_name = e.indexed->palette_buffer.get();
  }
  return info;
}

std::size_t NativeRenderer::texture_count() const {
  return impl_->textures.size();
}
std::uint64_t NativeRenderer::vertex_buffer_bytes() const {
  return impl_->vertex_buffer_bytes;
}
std::uint64_t NativeRenderer::frame_counter() const {
  return impl_->frame_counter;
}
std::uint32_t NativeRenderer::max_texture_side() const {
  return impl_->max_texture_side;
}
std::uint64_t NativeRenderer::draw_calls_last_frame() const {
  return impl_->draw_calls;
}
std::uint64_t NativeRenderer::program_switches_last_frame() const {
  return impl_->program_switches;
}
const ExpansionStats& NativeRenderer::expansion_stats() const {
  return impl_->stats;
}
std::size_t NativeRenderer::retained_index_buffers() const {
  return static_cast<std::size_t>(
      std::count_if(impl_->retained.begin(), impl_->retained.end(),
                    [](const auto& item) { return !item.first.expired() && !item.second.expired(); }));
}

}  // namespace zk::render
