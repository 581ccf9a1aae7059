// The resource viewer: any IMG, LND or SPR resource of the game data, named by its relative filename
// or as an entry of a DIR archive (a blank entry lists the archive), read and decoded on the data
// worker and shown in the image viewport with the pixel-scale controls, pan buttons and keyboard
// panning. The page keeps only what it edits; the loaded preview, its texture and the status line
// are the data source's, filled by the job-result pump.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zk/data_source/data_source_state.h"
#include "zk/presentation/camera_step.h"

namespace zk::ui {
class Ui;
}  // namespace zk::ui

namespace zk::data_source {
class PreviewJobs;
}  // namespace zk::data_source

namespace zk::scene_preview_page {

inline constexpr std::size_t kMaxResourceFilenameChars = 4096;
inline constexpr std::size_t kMaxResourceEntryChars = 255;
inline constexpr std::uint64_t kMaxLndImageSlot = 3;
inline constexpr std::string_view kNoDataFolderText = "Choose a game-data folder in Settings first.";
inline constexpr std::string_view kResourceImageLabel = "Resource image preview; arrow keys pan";

struct ResourceImagePreview {
  std::string filename;
  std::string entry;
  // The entries of the last listed archive, and how many it has.
  std::vector<std::string> entries;
  std::uint64_t entry_total = 0;
  std::uint64_t lnd_slot = 0;
  std::uint64_t lnd_slot_count = 0;  // 0 until a landscape was loaded
  std::optional<presentation::CameraView> camera;
  bool smooth = false;  // "Adaptive (sharp)" when set, "Classic (nearest)" otherwise
  // The preview the entries and the camera were last taken from.
  std::shared_ptr<const void> seen_preview;
};

// Starts the preview of the typed resource on the data worker, with the LND slot as its decode
// option; without a game-data folder the status asks for one.
void start_resource_image_preview(const data_source::DataSourceState& data, data_source::PreviewJobs& jobs,
                                  const ResourceImagePreview& page,
                                  const std::array<std::uint8_t, 32>& setup_fingerprint);

// The page for one frame: it reads the data source record and asks `jobs` for its load and its
// cancellation.
void resource_image_preview_page(ResourceImagePreview& page, const data_source::DataSourceState& data,
                                 data_source::PreviewJobs& jobs,
                                 const std::array<std::uint8_t, 32>& setup_fingerprint, ui::Ui& ui);

}  // namespace zk::scene_preview_page
