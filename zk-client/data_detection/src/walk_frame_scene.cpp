// The program's scene services for the startup search until the scene previews build the whole
// scene: the landscape must load into terrain planes and, for the walking scene, the walk frames
// must be prepared from the walk sprite and the footprint image. The frame table holds one row per
// walk frame, its pose value the frame's width in pixels; the seed is the scene's first parameter.
#include <fmt/format.h>

#include "zk/data_detection/startup_search.h"
#include "zk/terrain/landscape_terrain.h"
#include "zk/walk_preview/walk_frames.h"

namespace zk::data_detection {
namespace {

std::expected<void, std::string> load_landscape(base::Bytes landscape) {
  const auto terrain = terrain::load_lnd_terrain(landscape);
  if (!terrain) return std::unexpected(terrain.error().message());
  return {};
}

class WalkFrameSceneServices final : public StartupSceneServices {
 public:
  std::expected<StartupSceneRecord, std::string> build_walk_preview_scene(base::Bytes landscape,
                                                                          base::Bytes walk_sprite,
                                                                          base::Bytes mask_image,
                                                                          std::uint16_t x,
                                                                          std::uint16_t y) const override {
    if (auto loaded = load_landscape(landscape); !loaded) return std::unexpected(loaded.error());
    const auto frames = walk_preview::prepare_walking_frames(walk_sprite, mask_image, std::int32_t{x} << 16,
                                                             std::int32_t{y} << 16);
    if (!frames) return std::unexpected(walk_preview::walking_preview_error_text(frames.error()));
    StartupSceneRecord record;
    record.scene_value = static_cast<float>(frames->frames.size());
    record.seed = x;
    std::vector<std::uint16_t> rows;
    rows.reserve(frames->frames.size());
    for (const auto& frame : frames->frames) rows.push_back(frame.width);
    record.frame_table = std::move(rows);
    return record;
  }

  std::expected<StartupSceneRecord, std::string> prepare_walking_scene(
      base::Bytes landscape, base::Bytes walk_sprite, base::Bytes mask_image,
      const std::array<base::Bytes, 3>&, std::uint16_t x, std::uint16_t y) const override {
    return build_walk_preview_scene(landscape, walk_sprite, mask_image, x, y);
  }

  std::expected<StartupSceneRecord, std::string> build_sprite_scene(base::Bytes landscape, base::Bytes,
                                                                    std::uint16_t,
                                                                    std::uint16_t) const override {
    if (auto loaded = load_landscape(landscape); !loaded) return std::unexpected(loaded.error());
    return StartupSceneRecord{};
  }

  std::expected<void, std::string> load_preview_theme(const std::array<std::uint8_t, 32>&,
                                                      const std::array<std::uint8_t, 32>&,
                                                      std::string_view) const override {
    return {};
  }
};

}  // namespace

const StartupSceneServices& walk_frame_scene_services() {
  static const WalkFrameSceneServices services;
  return services;
}

}  // namespace zk::data_detection
