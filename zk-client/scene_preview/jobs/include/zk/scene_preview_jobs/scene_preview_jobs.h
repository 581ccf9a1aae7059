// The scene preview's two jobs. Both read the landscape and the sprite archive of the game data
// (16 MiB each), find the tumbet's entry, and build the walking scene when the entry is the walk
// sprite and the archive holds the footprint image beside it, else the sprite standing at the pose.
// The loading job answers with the scene and its identity (`WalkScenePrepared`); the summary job,
// which the settings page's scene check runs, answers with what the scene is made of and drops the
// scene (`SceneResourcesChecked`). Either answers `Failed` with the first reason instead.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "zk/base/sha256.h"
#include "zk/data_source/data_job.h"
#include "zk/data_source/data_job_message.h"
#include "zk/formats/dir_archive.h"
#include "zk/terrain_source/scene_preview_terrain.h"

namespace zk::scene_preview_jobs {

inline constexpr std::string_view kLandscapeTooLarge = "Landscape exceeds the scene input limit.";
inline constexpr std::string_view kArchiveTooLarge = "Sprite archive exceeds the scene input limit.";

struct ScenePreviewLoadRequest {
  std::string landscape_path;
  std::string archive_path;
  std::string entry;
  std::shared_ptr<const assets::AssetStore> store;
  std::array<std::uint16_t, 2> pose{};
};

// What a loaded scene was made from: the entry's normalised name and the digests of both files.
struct PreviewIdentity {
  std::string entry;
  base::Digest landscape{};
  base::Digest archive{};
  std::uint32_t kind = 1;
  friend bool operator==(const PreviewIdentity&, const PreviewIdentity&) = default;
};

// The record `PreparedWalkScene::frames` holds.
struct LoadedScenePreview {
  terrain_source::PreviewScene scene;
  PreviewIdentity identity;
};

// The airborne sprites, in the order the walking scene packs them, with their 10-bit DIR name
// hashes.
inline constexpr std::array<std::string_view, 3> kAirborneSpriteNames = {
    "data\\spr\\wflydn.spr", "data\\spr\\wland1.spr", "data\\spr\\wland2.spr"};
inline constexpr std::array<std::uint16_t, 3> kAirborneSpriteHashes = {632, 94, 110};

// For each airborne sprite, the first entry of 19 bytes with its name hash whose name matches it
// ignoring ASCII case, or null.
[[nodiscard]] std::array<const formats::DirEntry*, 3> find_airborne_sprite_set(
    std::span<const formats::DirEntry> entries);

// The identity of a scene made from these files and this entry: the entry's normalised name (1 to
// 255 bytes, letters lowered, no "*", ":", "?" and no empty, "." or ".." component), both digests
// and the kind 1. A name that cannot be normalised gives the DIR archive's invalid-name text.
[[nodiscard]] std::expected<PreviewIdentity, std::string> make_preview_identity(const base::Digest& landscape,
                                                                                const base::Digest& archive,
                                                                                std::string_view entry);

[[nodiscard]] data_source::DataJobMessage run_scene_preview_load_job(
    ScenePreviewLoadRequest request, const data_source::DataJobContext& context);

// The terrain as indexed with the prepared terrain's width and height, the archive as indexed, the
// entry as requested, the frame count of the sprite whose frame the scene shows, and whether the
// scene walks.
[[nodiscard]] data_source::DataJobMessage run_scene_preview_summary_job(
    ScenePreviewLoadRequest request, const data_source::DataJobContext& context);

}  // namespace zk::scene_preview_jobs
