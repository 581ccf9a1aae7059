// The diorama scene: its generator, grid and timing, the curtain, the textures, the layered painting
// and the loading of themes through the "menu-diorama" thread.
#include "zk/diorama_scene/diorama_scene.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

#include "zk/platform/thread.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"

namespace zk::diorama_scene {

namespace {

// Each `paint_diorama` call first polls the loader and moves the fade, then installs a waiting
// load once the old scene is gone or fully covered, and after that builds, ticks, uploads and
// draws. Loading runs from a theme choice through one loader at a time to `pending_load`, with the
// generation number deciding whether an answer still counts. Installing resets the grid, so the
// island is rebuilt in the same frame if the rectangle can be painted. Textures are made lazily
// because they need the UI context. The layer painters only read the scene, through a shared
// `PaintPass`, and add quads to one batch from back to front.
constexpr ui::TextureOptions kDioramaSampling{2, 2, 0};
constexpr ui::TextureOptions kDioramaWaterSampling{2, 2, 1};
constexpr ui::Color32 kWhite = ui::Color32::rgba(255, 255, 255, 255);
// The order counts: `choose_diorama_theme` keeps it when it collects the candidates and uses a
// random draw as the index, so reordering changes which theme a given generator state picks.
constexpr std::array<std::string_view, 6> kPreferredThemes = {"cheese", "pirate",       "snow",
                                                              "hell",   "construction", "medieval"};

[[nodiscard]] std::optional<DioramaTexture> ds_upload(const ui::UiContext& context, std::string name,
                                                      std::uint64_t width, std::uint64_t height,
                                                      const std::vector<std::uint8_t>& rgba,
                                                      ui::TextureOptions options) {
  // The pixel buffer must hold exactly four bytes per pixel, for example 40 bytes for a 5 x 2
  // picture. Anything else yields no texture, and the painters then skip the piece or fall back to
  // a flat colour.
  if (width == 0 || height == 0 || rgba.size() != width * height * 4) return std::nullopt;
  auto handle = std::make_shared<const ui::TextureHandle>(ui::load_ui_texture(
      context, std::move(name), ui::color_image_from_rgba({width, height}, rgba), options));
  // The id is read before the handle is moved into the result, because `handle` is empty
  // afterwards.
  const ui::TextureId id = handle->id();
  return DioramaTexture{std::move(handle), menu_sprites::AtlasTexture{id, static_cast<float>(width),
                                                                      static_cast<float>(height)}};
}

[[nodiscard]] std::optional<DioramaTexture> ds_upload_picture(
    const ui::UiContext& context, std::string name, const std::optional<theme::ThemePicture>& picture,
    ui::TextureOptions options) {
  if (!picture) return std::nullopt;
  return ds_upload(context, std::move(name), picture->width, picture->height, picture->rgba, options);
}

[[nodiscard]] std::optional<DioramaTexture> ds_upload_sheet(
    const ui::UiContext& context, std::string name,
    const std::optional<menu_sprites::MenuSpriteAtlas>& sheet) {
  if (!sheet) return std::nullopt;
  return ds_upload(context, std::move(name), sheet->atlas_width, sheet->atlas_height, sheet->pixels,
                   kDioramaSampling);
}

// Fills two maps under the catalogue's own names, so that a painter can look up the atlas and its
// texture with the same key. A sprite that gives no texture simply has no entry.
void ds_build_sprite_textures(DioramaScene& scene, const ui::UiContext& context) {
  DioramaSpriteTextures textures;
  auto upload_all = [&](const auto& sprites, auto& into) {
    for (const auto& [name, atlas] : sprites) {
      auto texture = ds_upload(context, fmt::format("diorama {}", name), atlas.atlas_width,
                               atlas.atlas_height, atlas.pixels, kDioramaSampling);
      if (texture) into.insert_or_assign(name, *std::move(texture));
    }
  };
  if (scene.catalogue) {
    upload_all(scene.catalogue->creatures, textures.animations);
    upload_all(scene.catalogue->effects, textures.effects);
  }
  // The optional is set even when the maps are empty, so this runs once per catalogue;
  // `install_diorama_load` and `open_diorama_game_data` clear it when the catalogue changes.
  scene.sprite_textures = std::move(textures);
}

// Sets `layers` even when single pieces are missing, so the upload is tried once per installed
// scene and each painter checks its own piece.
void ds_create_layers(DioramaShown& shown, const ui::UiContext& context) {
  DioramaLayerTextures layers;
  layers.sky = ds_upload_picture(context, "diorama sky", shown.assets.sky, kDioramaSampling);
  layers.background = ds_upload_sheet(context, "diorama background", shown.assets.background);
  layers.debris = ds_upload_sheet(context, "diorama debris", shown.assets.debris);
  layers.waves = ds_upload_sheet(context, "diorama waves", shown.assets.waves);
  layers.water = ds_upload_picture(context, "diorama water", shown.assets.water_fill, kDioramaWaterSampling);
  shown.layers = std::move(layers);
}

void ds_upload_island(DioramaShown& shown, const ui::UiContext& context) {
  DioramaIsland& island = shown.island;
  // Works only while `changed` is set, so an unchanged island costs no upload. Whoever edits the
  // pixels has to set the flag again.
  if (!island.changed || island.width == 0 || island.height == 0) return;
  island.changed = false;
  if (!shown.island_texture) {
    shown.island_texture =
        ds_upload(context, "diorama island", island.width, island.height, island.pixels, kDioramaSampling);
    return;
  }
  // Later changes refill the existing handle instead of creating another texture. The island's
  // quad takes its size from `island`, not from the size stored with the texture.
  ui::set_ui_texture(*shown.island_texture->handle,
                     ui::color_image_from_rgba({island.width, island.height}, island.pixels),
                     kDioramaSampling);
}

[[nodiscard]] const menu_sprites::MenuSpriteAtlas* ds_find(
    const std::map<std::string, menu_sprites::MenuSpriteAtlas, std::less<>>& sprites, std::string_view name) {
  // The result points into the map, so it is valid only while that entry stays; null means that
  // the name is unknown.
  const auto found = sprites.find(name);
  return found == sprites.end() ? nullptr : &found->second;
}

[[nodiscard]] const DioramaTexture* ds_find(
    const std::map<std::string, DioramaTexture, std::less<>>& textures, std::string_view name) {
  const auto found = textures.find(name);
  return found == textures.end() ? nullptr : &found->second;
}

// What the layer painters share.
struct PaintPass {
  // The references are borrowed, so a pass must not outlive the `diorama_scene_meshes` call that
  // makes it.
  const DioramaScene& scene;
  const DioramaShown& shown;
  menu_sprites::SpriteQuadBatch& batch;
  double width = 0.0;
  double height = 0.0;
  double px = 0.0;
  double py = 0.0;
  double density = 1.0;  // physical pixels per cell
  double shift_x = 0.0;  // the island's parallax shift, whole cells
  double shift_y = 0.0;
  // Rounds a position in cells to the nearest physical pixel, which keeps sprite edges on the
  // pixel grid. With a density of 3, 1.4 cells become floor(4.7) / 3 = 4/3.
  [[nodiscard]] double snap(double v) const { return std::floor(v * density + 0.5) / density; }
  // Signed, so that subtracting a start tick that lies ahead gives a negative age instead of a
  // huge one.
  [[nodiscard]] std::int64_t ticks() const { return static_cast<std::int64_t>(scene.tick_count); }
};

void ds_paint_frame(PaintPass& pass, const menu_sprites::MenuSpriteAtlas& atlas,
                    const DioramaTexture& texture, std::uint32_t frame, double x, double y, bool mirrored,
                    ui::Color32 tint) {
  menu_sprites::paint_atlas_frame(pass.batch, atlas, texture.texture, frame, pass.snap(x), pass.snap(y),
                                  mirrored, tint);
}

void ds_paint_clouds(PaintPass& pass) {
  if (!pass.scene.catalogue || !pass.scene.sprite_textures) return;
  const auto* cloud = ds_find(pass.scene.catalogue->effects, "cloud-large");
  const auto* texture = ds_find(pass.scene.sprite_textures->effects, "cloud-large");
  if (cloud == nullptr || texture == nullptr) return;
  constexpr std::array<double, 4> kSpeeds = {0.08, 0.11, 0.14, 0.17};
  constexpr std::array<double, 4> kHeights = {0.12, 0.19, 0.26, 0.12};
  // The extra 300 cells are split evenly: a cloud's hotspot wraps about 150 cells beyond the right
  // edge and comes back about 150 cells before the left one, so the jump happens off the picture
  // as long as the sprite is narrow enough.
  const double span = pass.width + 300.0;
  for (std::size_t k = 0; k < 4; ++k) {
    // The clouds start a quarter of the span apart. For a width of 800 the span is 1100, so at
    // tick 0 without parallax the second cloud's hotspot lies at 275 - 150 = 125.
    const double x = std::fmod(kSpeeds[k] * static_cast<double>(pass.ticks()) +
                                   static_cast<double>(k) * 0.25 * span - 3.0 * pass.px,
                               span) -
                     150.0 - cloud->anchor_x;
    const double y = kHeights[k] * pass.height - cloud->anchor_y;
    // The picture changes every fourth tick, and the clouds run five frames apart so that they
    // don't all show the same one.
    const std::uint64_t running = static_cast<std::uint64_t>(pass.ticks() / 4) + 5 * k;
    ds_paint_frame(pass, *cloud, *texture,
                   diorama_frame(running, cloud->frames.size(), cloud->alternate, false), x, y, false,
                   kWhite);
  }
}

void ds_paint_background(PaintPass& pass) {
  const auto& sheet = pass.shown.assets.background;
  if (!sheet || !pass.shown.layers || !pass.shown.layers->background) return;
  // A cell width of zero must be refused here, since the loop below advances by that width and
  // would never end.
  if (sheet->frames.empty() || sheet->columns == 0 || sheet->cell_width == 0) return;
  const double w = sheet->cell_width;
  const double h = sheet->cell_height;
  // The same formula as in `ds_paint_waves`; both must change together or the strip and the water
  // drift apart. A height of 480 gives row 384.
  const double water_line = std::floor(0.8 * pass.height + 0.5);
  // The strip reaches 18 cells below the water line, where the waves drawn later can cover its
  // lower edge.
  const double y = water_line - h + 18.0 - 2.0 * pass.py;
  // Starting one whole strip further left leaves no gap for either sign of the parallax. With w =
  // 640 and px = -1 the copies start at -637 and 3, and the first one fills columns 0 to 2.
  for (double x = -std::fmod(3.0 * pass.px, w) - w; x < pass.width; x += w)
    ds_paint_frame(pass, *sheet, *pass.shown.layers->background, 0, x, y, false, kWhite);
}

// Called twice per picture, with the rows split at 2: the first call lies behind the island, the
// second in front of the tumbets, effects and debris.
void ds_paint_waves(PaintPass& pass, std::int32_t first, std::int32_t end) {
  const auto& sheet = pass.shown.assets.waves;
  if (!sheet || !pass.shown.layers || !pass.shown.layers->waves) return;
  menu_sprites::DioramaWaves waves;
  waves.atlas = menu_sprites::WaveAtlas{sheet->cell_width,
                                        sheet->cell_height,
                                        sheet->columns,
                                        static_cast<std::uint32_t>(sheet->frames.size()),
                                        static_cast<float>(sheet->atlas_width),
                                        static_cast<float>(sheet->atlas_height)};
  waves.wave_texture = pass.shown.layers->waves->texture;
  // The water fill is optional: without it the wave rows are still painted, and `water_texture`
  // keeps its default.
  if (pass.shown.layers->water) waves.water_texture = pass.shown.layers->water->texture;
  waves.width = pass.width;
  waves.water_line = std::floor(0.8 * pass.height + 0.5);
  waves.bottom = pass.height;
  waves.ticks = pass.ticks();
  waves.drift_x = pass.px;
  waves.drift_y = pass.py;
  menu_sprites::paint_diorama_wave_rows(pass.batch, waves, first, end);
}

void ds_paint_tumbets(PaintPass& pass) {
  if (!pass.scene.catalogue || !pass.scene.sprite_textures) return;
  const auto& sprites = pass.scene.catalogue->creatures;
  for (const DioramaTumbet& tumbet : pass.shown.tumbets) {
    std::string_view name = tumbet.animation;
    // A slope only changes the picture, not the animation's name, so `animation_start` still
    // applies and the walk doesn't restart when the pose turns.
    if (name == "walk" && tumbet.slope_pose != 0) {
      const std::string_view posed = tumbet.slope_pose < 0 ? "walk-up" : "walk-down";
      if (ds_find(sprites, posed) != nullptr) name = posed;
    }
    // A name the catalogue lacks falls back to the idle sprite; if that is missing too, the tumbet
    // is not drawn.
    if (ds_find(sprites, name) == nullptr) name = "idle-breathe";
    const auto* sprite = ds_find(sprites, name);
    const auto* texture = ds_find(pass.scene.sprite_textures->animations, name);
    if (sprite == nullptr || texture == nullptr) continue;
    const std::int64_t age = std::max<std::int64_t>(pass.ticks() - tumbet.animation_start, 0);
    // Timing follows the tumbet's own animation and not the sprite found above, so a posed walk
    // still counts as walking. Walking advances a frame every tick, the others every second tick.
    const bool walking = tumbet.animation == "walk";
    // A jump or landing stops on its last frame instead of looping, unless its sprite alternates,
    // because `diorama_frame` checks that first.
    const bool once = tumbet.animation == "jump" || tumbet.animation == "land";
    const auto running = static_cast<std::uint64_t>(walking ? age : age / 2);
    const std::uint32_t frame = diorama_frame(running, sprite->frames.size(), sprite->alternate, once);
    const menu_sprites::FrameBox box =
        frame < sprite->frames.size() ? sprite->frames[frame] : menu_sprites::FrameBox{};
    // The feet are the lower edge of the frame's drawn box, so frames with different empty margins
    // stand on the same row. A frame without a box uses the whole cell.
    const double bottom = box.height == 0 ? static_cast<double>(sprite->cell_height)
                                          : static_cast<double>(box.y) + static_cast<double>(box.height);
    const double anchor_x = sprite->anchor_x;
    const double anchor_y = sprite->anchor_y;
    const double column = std::floor(tumbet.x + pass.shift_x + 0.5);
    // Mirroring moves the hotspot to cell_width - anchor_x, so the cell shifts to keep it on the
    // column. With a cell of 60, an anchor of 20 and column 100, x is 80 unmirrored and 60
    // mirrored, and 60 + 40 is again 100.
    const double x = tumbet.facing_right ? column + anchor_x - sprite->cell_width : column - anchor_x;
    // Rounds the hotspot's row, then goes back to the cell's top. With y = 200, bottom = 45,
    // anchor_y = 30 and no shift this is 186 - 30 = 156, so the lowest drawn row is 156 + 45 - 1 =
    // 200, the row the tumbet stands on.
    const double top = std::floor(tumbet.y - bottom + anchor_y + 1.0 + pass.shift_y + 0.5) - anchor_y;
    ds_paint_frame(pass, *sprite, *texture, frame, x, top, tumbet.facing_right, kWhite);
  }
}

void ds_paint_effects(PaintPass& pass) {
  if (!pass.scene.catalogue || !pass.scene.sprite_textures) return;
  for (const DioramaEffect& effect : pass.shown.effects) {
    const auto* sprite = ds_find(pass.scene.catalogue->effects, effect.animation);
    const auto* texture = ds_find(pass.scene.sprite_textures->effects, effect.animation);
    if (sprite == nullptr || texture == nullptr) continue;
    const std::int64_t age = pass.ticks() - effect.start;
    if (age < 0) continue;
    // At least 1, because the count is the divisor of the remainder below and a sprite may have no
    // frames.
    const auto count = static_cast<std::int64_t>(std::max<std::size_t>(sprite->frames.size(), 1));
    const auto frame = static_cast<std::uint32_t>((age / 2) % count);
    ds_paint_frame(pass, *sprite, *texture, frame,
                   std::floor(effect.x + pass.shift_x + 0.5) - sprite->anchor_x,
                   std::floor(effect.y + pass.shift_y + 0.5) - sprite->anchor_y, false, kWhite);
  }
}

void ds_paint_debris(PaintPass& pass) {
  const auto& sheet = pass.shown.assets.debris;
  if (!sheet || !pass.shown.layers || !pass.shown.layers->debris) return;
  const auto count = static_cast<std::int64_t>(std::max<std::size_t>(sheet->frames.size(), 1));
  for (const DioramaDebris& particle : pass.shown.debris) {
    // Depth sets both the opacity and the parallax, so nearer pieces look denser and move more:
    // depth 0 gives alpha 128 and no shift, depth 1 gives 255 and up to 8 cells.
    const auto alpha =
        static_cast<std::uint8_t>(std::clamp(std::round((particle.depth * 0.5 + 0.5) * 255.0), 0.0, 255.0));
    // The phase offsets each particle's place in the frame cycle, so that pieces falling together
    // need not turn in step.
    const auto frame = static_cast<std::uint32_t>((pass.ticks() / 2 + particle.phase) % count);
    ds_paint_frame(pass, *sheet, *pass.shown.layers->debris, frame,
                   particle.x - particle.depth * 8.0 * pass.px - sheet->anchor_x,
                   particle.y - sheet->anchor_y, false, ui::Color32::rgba(255, 255, 255, alpha));
  }
}

// The waiting loader has answered (or ended): the newest request may start now.
void ds_after_answer(DioramaScene& scene) {
  // Callers must have let go of the old receiver first; otherwise `start_diorama_loader` could
  // find it still running and go back to waiting.
  if (!scene.loader_waiting) return;
  scene.loader_waiting = false;
  start_diorama_loader(scene);
}

}  // namespace

double Mulberry32::next() {
  // The generator relies on unsigned 32-bit wrap-around here and in the products below; a wider
  // type would change the whole sequence.
  state += kMulberryIncrement;
  std::uint32_t t = state;
  t = (t ^ (t >> 15U)) * (t | 1U);
  t ^= t + (t ^ (t >> 7U)) * (t | 61U);
  // Dividing by 2^32 keeps the result below 1 even for the largest value, so floor(value * n) is a
  // valid index for the small counts used here.
  return static_cast<double>(t ^ (t >> 14U)) / 4294967296.0;
}

double mulberry32_value(std::uint32_t seed, std::uint32_t k) {
  // Jumps straight to the k-th state without drawing the earlier values, because each draw only
  // adds the increment: for k = 4 the state is set three increments past the seed and `next` adds
  // the fourth.
  Mulberry32 generator{seed + (k - 1U) * kMulberryIncrement};
  return generator.next();
}

std::uint32_t diorama_cell_size(float height) {
  // A height of 1080 gives 2.25 and so 2 points per cell, 1200 gives 2.5 and so 3. NaN, infinite
  // and tiny heights fall back to 1, so the result can be used as a divisor.
  const double c = std::round(static_cast<double>(height) / 480.0);
  return c >= 1.0 && std::isfinite(c) ? static_cast<std::uint32_t>(std::min(c, 65535.0)) : 1U;
}

std::array<std::uint32_t, 2> diorama_grid(float width, float height, std::uint32_t cell) {
  auto cells = [cell](float points) {
    // Rounded up, so that the cells cover a partly filled last column or row: 1001 points at 2
    // points per cell make 501. Empty or non-finite sizes give 0.
    const double n = std::ceil(static_cast<double>(points) / cell);
    return n > 0.0 && std::isfinite(n) ? static_cast<std::uint32_t>(std::min(n, 65535.0)) : 0U;
  };
  return {cells(width), cells(height)};
}

std::uint32_t diorama_due_ticks(std::optional<double>& clock, double t) {
  // The first call only sets the clock, so no tick is due before time has passed.
  if (!clock) clock = t;
  const double due = std::floor((t - *clock) / kDioramaTickSeconds);
  // The clamp also turns a clock ahead of t into zero ticks. With the clock at 1.00 and t = 1.05
  // two ticks are due, and the remaining 0.01 s counts towards the next frame.
  const auto n = static_cast<std::uint32_t>(std::clamp(std::isfinite(due) ? due : 0.0, 0.0, 5.0));
  *clock += n * kDioramaTickSeconds;
  // After a pause of 1 s five ticks run and 0.9 s would remain, so the clock jumps to t. A backlog
  // of up to 0.2 s is kept and worked off over the next frames.
  if (t - *clock > 0.2) clock = t;
  return n;
}

double diorama_parallax_step(double offset, double target, double dt) {
  // The power makes the easing independent of the frame rate: 1/60 s covers 6 % of the way, and
  // 1/30 s covers 1 - 0.94 * 0.94 = 11.64 %, the same as two short steps.
  const double k = 1.0 - std::pow(0.94, dt * 60.0);
  return offset + (target - offset) * k;
}

std::uint32_t diorama_frame(std::uint64_t running, std::size_t frames, bool ping_pong, bool clamped) {
  const std::uint64_t n = std::max<std::size_t>(frames, 1);
  if (ping_pong) {
    // Neither end frame is shown twice in a row: four frames have a period of 6 and run 0, 1, 2,
    // 3, 2, 1. A single frame would give a period of 0, hence the special case.
    const std::uint64_t p = n == 1 ? 1 : 2 * n - 2;
    const std::uint64_t i = running % p;
    return static_cast<std::uint32_t>(i < n ? i : p - i);
  }
  return static_cast<std::uint32_t>(clamped ? std::min(running, n - 1) : running % n);
}

std::optional<ui::Mesh> diorama_curtain_mesh(const ui::Rect& rect, double opacity) {
  const double o = std::clamp(opacity, 0.0, 1.0);
  // Written as a negated comparison so that a NaN opacity also gives no mesh.
  if (!(o > 0.0)) return std::nullopt;
  const auto a = static_cast<std::uint8_t>(std::round(o * 255.0));
  const ui::Color32 night = ui::Color32::rgba(11, 11, 26, a);
  ui::Mesh mesh;
  ui::mesh_add_rect_with_uv(mesh, rect, ui::Rect{}, night);
  const auto centre_index = static_cast<std::uint32_t>(mesh.vertices.size());
  const ui::Vec2 centre = rect.center();
  mesh.vertices.push_back(ui::Vertex{centre, {}, ui::Color32::rgba(58, 42, 90, a)});
  constexpr std::uint32_t kRim = 64;
  // With half axes of 0.7071 times the width and height the ellipse passes through the rectangle's
  // corners, so the glow covers all of it. It also reaches beyond the edges, so the painter's clip
  // has to cut it off.
  const double rx = 0.70710677 * rect.width();
  const double ry = 0.70710677 * rect.height();
  for (std::uint32_t i = 0; i < kRim; ++i) {
    const double angle = i * 2.0 * std::numbers::pi / kRim;
    mesh.vertices.push_back(ui::Vertex{{centre.x + static_cast<float>(rx * std::cos(angle)),
                                        centre.y + static_cast<float>(ry * std::sin(angle))},
                                       {},
                                       night});
  }
  const std::size_t first = mesh.indices.size();
  mesh.indices.resize(first + kRim * 3);
  std::uint32_t* index = mesh.indices.data() + first;
  for (std::uint32_t i = 0; i < kRim; ++i, index += 3) {
    index[0] = centre_index;
    index[1] = centre_index + 1 + i;
    // The remainder closes the ring: the last triangle joins rim point 63 to rim point 0.
    index[2] = centre_index + 1 + (i + 1) % kRim;
  }
  return mesh;
}

void paint_diorama_curtain(const ui::Painter& painter, const ui::Rect& rect, double opacity) {
  auto mesh = diorama_curtain_mesh(rect, opacity);
  if (mesh)
    (void)ui::painter_add(painter,
                          ui::Shape{ui::MeshShape{std::make_shared<const ui::Mesh>(*std::move(mesh))}});
}

std::vector<ui::Mesh> diorama_scene_meshes(const DioramaScene& scene, const ui::Rect& rect,
                                           float pixels_per_point) {
  if (!scene.shown || !scene.placement) return {};
  const DioramaShown& shown = *scene.shown;
  menu_sprites::SpriteQuadBatch batch;
  const double c = scene.placement->cell;
  double density = c * pixels_per_point;
  // The density divides in `snap`, so a zero, negative or NaN value must not get through; anything
  // below one pixel per cell becomes 1.
  if (!(density >= 1.0) || !std::isfinite(density)) density = 1.0;
  batch.origin = rect.min;
  batch.scale = static_cast<float>(c);
  batch.pixels_per_point = static_cast<float>(density);
  PaintPass pass{scene, shown, batch};
  pass.width = scene.grid_size[0];
  pass.height = scene.grid_size[1];
  pass.px = scene.parallax[0];
  pass.py = scene.parallax[1];
  pass.density = density;
  // Whole cells, and shared by the island, the tumbets and the effects, so that the figures never
  // slide against the ground. At px = 0.5 the shift is -3.
  pass.shift_x = std::floor(-6.0 * pass.px + 0.5);
  pass.shift_y = std::floor(-4.0 * pass.py + 0.5);

  if (shown.layers && shown.layers->sky)
    menu_sprites::push_textured_quad(batch, shown.layers->sky->texture.id, 0.0, 0.0, pass.width, pass.height,
                                     {0.0F, 0.0F, 1.0F, 1.0F}, kWhite);
  else
    menu_sprites::push_textured_quad(batch, ui::TextureId{}, 0.0, 0.0, pass.width, pass.height,
                                     {0.0F, 0.0F, 0.0F, 0.0F}, kDioramaNight);
  ds_paint_clouds(pass);
  ds_paint_background(pass);
  ds_paint_waves(pass, 0, 2);
  if (shown.island_texture)
    menu_sprites::push_textured_quad(
        batch, shown.island_texture->texture.id, pass.snap(shown.island.left + pass.shift_x),
        pass.snap(pass.shift_y), shown.island.width, shown.island.height, {0.0F, 0.0F, 1.0F, 1.0F}, kWhite);
  ds_paint_tumbets(pass);
  ds_paint_effects(pass);
  ds_paint_debris(pass);
  ds_paint_waves(pass, 2, 5);
  // The explicit move is needed because a member of a local object would otherwise be copied on
  // return.
  return std::move(batch.meshes);
}

void paint_diorama(DioramaScene& scene, const ui::UiContext& context, const ui::Painter& painter,
                   const ui::Rect& rect) {
  ui::Painter clipped = painter;
  clipped.clip =
      ui::Rect{{std::max(painter.clip.min.x, rect.min.x), std::max(painter.clip.min.y, rect.min.y)},
               {std::min(painter.clip.max.x, rect.max.x), std::min(painter.clip.max.y, rect.max.y)}};
  // When the two rectangles don't overlap, the intersection comes out inverted; this makes it
  // empty instead.
  clipped.clip.max.x = std::max(clipped.clip.max.x, clipped.clip.min.x);
  clipped.clip.max.y = std::max(clipped.clip.max.y, clipped.clip.min.y);

  const double t = ui::with_input(context, [](const ui::InputState& input) { return input.time; });
  // Zero on the first frame and at most 0.1 s after a stall, so that a long pause can't complete
  // the 0.18 s fade in one step.
  const double dt = scene.last_frame_time ? std::clamp(t - *scene.last_frame_time, 0.0, 0.1) : 0.0;
  scene.last_frame_time = t;

  receive_diorama_load(scene);
  const double target = scene.reload_pending || !scene.shown ? 0.0 : 1.0;
  const double step = dt / 0.18;
  scene.fade =
      target > scene.fade ? std::min(scene.fade + step, target) : std::max(scene.fade - step, target);
  // A load waits until the old scene has faded out completely, so the swap happens behind the
  // closed curtain. Without a shown scene it is installed at once.
  if (!(scene.shown && scene.fade > 0.0)) install_diorama_load(scene);
  // Worked out again because installing may have changed both flags; the old target would miss the
  // fade-in that has to start now.
  const double settled = scene.reload_pending || !scene.shown ? 0.0 : 1.0;
  if (scene.loader_receiver || scene.pending_load || scene.fade != settled) ui::request_repaint(context);

  const std::uint32_t cell = diorama_cell_size(rect.height());
  const auto grid = diorama_grid(rect.width(), rect.height(), cell);
  scene.placement = DioramaPlacement{rect, static_cast<double>(cell)};

  // The negated comparisons also catch NaN sizes. Keeping the tick clock at t means that no
  // backlog has built up when the scene goes live again.
  if (!scene.live || !(rect.width() >= 1.0F) || !(rect.height() >= 1.0F)) {
    scene.tick_clock = t;
    paint_diorama_curtain(clipped, rect, 1.0);
    return;
  }
  if (!scene.catalogue || !scene.shown) {
    paint_diorama_curtain(clipped, rect, 1.0);
    return;
  }
  if (!scene.sprite_textures) ds_build_sprite_textures(scene, context);
  if (!scene.shown->layers) ds_create_layers(*scene.shown, context);
  // A new scene arrives with a grid of 0 x 0, so this also triggers its first build. The grid is
  // stored first because the build works from the scene's grid.
  if (scene.grid_size != grid) {
    scene.grid_size = grid;
    build_diorama_island(scene);
  }
  const std::uint32_t ticks = diorama_due_ticks(scene.tick_clock, t);
  for (std::uint32_t i = 0; i < ticks; ++i) run_diorama_tick(scene);
  for (std::size_t axis = 0; axis < 2; ++axis)
    scene.parallax[axis] = diorama_parallax_step(scene.parallax[axis], scene.parallax_target[axis], dt);
  // Comes after the build and the ticks, so that their changes to the island are in this frame's
  // picture.
  ds_upload_island(*scene.shown, context);

  std::vector<ui::Mesh> meshes = diorama_scene_meshes(scene, rect, ui::display_scale(context));
  // Added last so that it lies over all layers; at a fade of 1 its opacity is 0 and there is no
  // mesh.
  if (auto curtain = diorama_curtain_mesh(rect, 1.0 - scene.fade)) meshes.push_back(*std::move(curtain));
  for (ui::Mesh& mesh : meshes)
    (void)ui::painter_add(clipped,
                          ui::Shape{ui::MeshShape{std::make_shared<const ui::Mesh>(std::move(mesh))}});
  ui::request_repaint(context);
}

void set_diorama_parallax_target(DioramaScene& scene, std::optional<ui::Vec2> pointer, bool pointer_active,
                                 const ui::Rect& rect) {
  scene.parallax_target = {0.0, 0.0};
  if (!pointer || !pointer_active) return;
  const ui::Vec2 centre = rect.center();
  auto axis = [](float at, float middle, float half) {
    // With a width of 800 and the centre at 400, a pointer at 600 gives 0.5, and one outside the
    // rectangle stops at 1 or -1. An axis without extent gives 0 instead of a division by zero.
    return half > 0.0F ? std::clamp(static_cast<double>(at - middle) / half, -1.0, 1.0) : 0.0;
  };
  scene.parallax_target = {axis(pointer->x, centre.x, rect.width() * 0.5F),
                           axis(pointer->y, centre.y, rect.height() * 0.5F)};
}

std::optional<std::string> take_diorama_error(DioramaScene& scene) {
  return std::exchange(scene.last_error, std::nullopt);
}

std::vector<float> take_diorama_impacts(DioramaScene& scene) {
  return std::exchange(scene.impacts, {});
}

DioramaLoaderStarter diorama_thread_starter() {
  return [](diorama::DioramaLoadJob job) -> std::expected<void, std::string> {
    return platform::start_detached_thread(kDioramaThreadName, [job = std::move(job)]() mutable {
      // However the body ends, the channel says so, so the menu never waits for a lost answer.
      struct CloseOnExit {
        std::shared_ptr<diorama::DioramaChannel> channel;
        ~CloseOnExit() {
          if (channel) channel->close();
        }
      } guard{job.sender};
      // The guard holds its own share of the channel, so moving the job away doesn't stop it from
      // closing the channel afterwards.
      diorama::run_diorama_loader(std::move(job));
    });
  };
}

void set_diorama_theme(DioramaScene& scene, std::string_view name) {
  if (name == scene.selected_theme) return;
  const bool listed =
      std::any_of(scene.themes.begin(), scene.themes.end(),
                  [&](const menu_art_frontend::MenuThemeEntry& entry) { return entry.key == name; });
  if (!listed) return;
  scene.selected_theme = std::string(name);
  // The new number makes the answer of a loader still running for the earlier choice stale, so
  // `receive_diorama_load` drops it.
  ++scene.theme_generation;
  scene.pending_load.reset();
  scene.reload_pending = true;
  start_diorama_loader(scene);
}

void start_diorama_loader(DioramaScene& scene) {
  // If A is loading and B, then C are chosen, only the flag is set. When A's loader has answered,
  // a single loader starts for C, because the theme is read from `selected_theme` at that moment.
  if (scene.loader_receiver && !scene.loader_receiver->finished()) {
    scene.loader_waiting = true;
    return;
  }
  if (scene.loader_receiver) {
    scene.loader_receiver->drop_receiver();
    scene.loader_receiver.reset();
  }
  scene.loader_waiting = false;
  if (!scene.asset_store || scene.selected_theme.empty()) return;
  const auto entry =
      std::find_if(scene.themes.begin(), scene.themes.end(),
                   [&](const menu_art_frontend::MenuThemeEntry& e) { return e.key == scene.selected_theme; });
  if (entry == scene.themes.end()) return;
  auto channel = std::make_shared<diorama::DioramaChannel>();
  // The fields are filled by position, and three neighbouring ones are strings, so swapping two of
  // them would still compile. Passing the scene's catalogue spares the loader from building it
  // again.
  diorama::DioramaLoadJob job{channel,           entry->key,      entry->folder,         entry->water_folder,
                              scene.asset_store, scene.catalogue, scene.theme_generation};
  const auto started = scene.starter ? scene.starter(std::move(job))
                                     : std::expected<void, std::string>(std::unexpected("no thread starter"));
  if (!started) {
    scene.last_error = fmt::format("could not start the diorama loader: {}", started.error());
    return;
  }
  // Adopted only after a successful start, so the scene never polls a channel that no loader
  // serves.
  scene.loader_receiver = std::move(channel);
}

void receive_diorama_load(DioramaScene& scene) {
  if (!scene.loader_receiver) return;
  if (auto load = scene.loader_receiver->try_receive()) {
    scene.loader_receiver.reset();
    // An answer with an old number is dropped whole, together with any catalogue it brought, since
    // that may come from a folder that is no longer open.
    if (load->generation == scene.theme_generation) scene.pending_load = *std::move(load);
  } else if (scene.loader_receiver->finished()) {
    scene.loader_receiver.reset();
  } else {
    return;
  }
  ds_after_answer(scene);
}

void install_diorama_load(DioramaScene& scene) {
  if (!scene.pending_load) return;
  diorama::DioramaLoad load = *std::move(scene.pending_load);
  scene.pending_load.reset();
  // Taken before the theme is looked at, so that a catalogue arriving with a failed theme is still
  // kept. The textures belong to the old catalogue and must go with it.
  if (load.new_catalogue) {
    scene.catalogue = std::move(load.new_catalogue);
    scene.sprite_textures.reset();
  }
  if (const auto* failure = std::get_if<std::string>(&load.theme)) {
    scene.last_error = fmt::format("{}: {}", load.theme_name, *failure);
    // Going back to the shown theme's name lets the player choose the failed one again, as
    // `set_diorama_theme` ignores the current selection. The old scene is still there and fades
    // back in.
    if (scene.shown) scene.selected_theme = scene.shown->theme_name;
    scene.reload_pending = false;
    return;
  }
  const double r = scene.generator.next();
  const auto seed =
      static_cast<std::uint32_t>(std::clamp(std::floor(r * 1'000'000'000.0), 0.0, 4294967295.0));
  DioramaShown shown;
  shown.theme_name = std::move(load.theme_name);
  shown.assets = std::get<diorama::SceneThemeAssets>(std::move(load.theme));
  const std::size_t objects = shown.assets.objects.size();
  if (objects > 0) {
    // The four picks are draws 1 to 4 of the seed, so the same seed and object count give the same
    // objects. With five objects a draw of 0.62 picks floor(3.1) = 3. Without objects the list
    // stays empty.
    for (std::uint32_t k = 1; k <= 4; ++k)
      shown.picks.push_back(
          static_cast<std::uint32_t>(std::floor(mulberry32_value(seed, k) * static_cast<double>(objects))));
  }
  shown.seed = seed;
  // Starts behind the four draws used for the picks, so the first running value is the seed's
  // fifth.
  shown.running.state = seed + 4U * kMulberryIncrement;
  scene.shown = std::move(shown);
  // An impossible grid forces `paint_diorama` to build the island, even when the window has kept
  // its size.
  scene.grid_size = {0, 0};
  scene.tick_count = 0;
  scene.last_error.reset();
  scene.tick_clock.reset();
  scene.reload_pending = false;
}

std::optional<std::string> choose_diorama_theme(const std::vector<menu_art_frontend::MenuThemeEntry>& themes,
                                                std::string_view earlier, Mulberry32& generator) {
  auto exists = [&](std::string_view key) {
    return std::any_of(themes.begin(), themes.end(),
                       [&](const menu_art_frontend::MenuThemeEntry& entry) { return entry.key == key; });
  };
  std::vector<std::string_view> candidates;
  for (const std::string_view key : kPreferredThemes) {
    if (exists(key)) candidates.push_back(key);
  }
  // Drawn before any return, so the generator moves on equally whichever way the theme is chosen,
  // and later scene seeds don't depend on it.
  const double value = generator.next();
  if (!earlier.empty() && exists(earlier)) return std::string(earlier);
  if (!candidates.empty()) {
    const auto index =
        std::min(static_cast<std::size_t>(std::floor(value * static_cast<double>(candidates.size()))),
                 candidates.size() - 1);
    return std::string(candidates[index]);
  }
  if (!themes.empty()) return themes.front().key;
  return std::nullopt;
}

void open_diorama_game_data(DioramaScene& scene, std::shared_ptr<const assets::AssetStore> store,
                            std::vector<menu_art_frontend::MenuThemeEntry> themes) {
  scene.asset_store = std::move(store);
  // Makes any answer about the previous folder stale. A loader still running keeps its channel, so
  // the start below waits for it instead of adding a second thread.
  ++scene.theme_generation;
  if (scene.loader_receiver && scene.loader_receiver->finished()) {
    scene.loader_receiver->drop_receiver();
    scene.loader_receiver.reset();
  }
  scene.pending_load.reset();
  scene.catalogue.reset();
  scene.sprite_textures.reset();
  scene.shown.reset();
  scene.grid_size = {0, 0};
  scene.fade = 0.0;
  scene.reload_pending = false;
  scene.last_error.reset();
  scene.themes = std::move(themes);
  if (!scene.asset_store) return;
  // `selected_theme` has been left alone up to here because it is the earlier choice to keep if
  // the new folder has it too.
  const auto chosen = choose_diorama_theme(scene.themes, scene.selected_theme, scene.generator);
  if (!chosen) {
    scene.last_error = std::string(kNoDioramaThemes);
    return;
  }
  scene.selected_theme = *chosen;
  start_diorama_loader(scene);
}

void follow_diorama_game_data(DioramaScene& scene, const std::shared_ptr<const assets::AssetStore>& store) {
  if (store == scene.asset_store) return;
  std::vector<menu_art_frontend::MenuThemeEntry> themes;
  // The themes are listed only after the store has changed, so the call each frame normally ends
  // at the pointer comparison. A null store leaves the list empty and clears the scene.
  if (store) themes = menu_art_frontend::catalogue_menu_terrain_themes(*store);
  open_diorama_game_data(scene, store, std::move(themes));
}

}  // namespace zk::diorama_scene
