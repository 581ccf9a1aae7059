// The front-end artwork import, run as a data job: from the data-only bundle of the game-data
// folder when it has one, else from the stored import in the user's folder when it is complete,
// else from the folder's `frontend.exe`, whose fresh bundle then becomes the stored import. Every
// success carries the theme colours of the folder; every outcome is one message.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zk/base/bytes.h"
#include "zk/data_source/data_job.h"
#include "zk/data_source/data_job_message.h"
#include "zk/menu_bundle/menu_bundle.h"
#include "zk/settings_file/record_storage.h"

namespace zk::assets {
struct AssetStore;
struct AssetError;
}  // namespace zk::assets

namespace zk::menu_art_job {

using menu_bundle::FrontendResourceSet;

inline constexpr std::string_view kDataOnlyBundlePath = "Data/Frontend/frontend-menu-2057.zkui";
inline constexpr std::string_view kFrontendExePath = "frontend.exe";
inline constexpr std::string_view kStoredImportFolder = "ui";
inline constexpr settings_file::RecordKind kStoredArtworkImport{"frontend-menu-2057.zkui", "ZKMENU",
                                                                "Artwork import", "file", 4016924};
inline constexpr std::size_t kMaxColourTextBytes = 4096;

inline constexpr std::string_view kLoadedFromDataOnly =
    "Original menu artwork loaded from data-only resources.";
inline constexpr std::string_view kLoadedFromStoredImport =
    "Original frontend resources loaded from your local data-only import.";
inline constexpr std::string_view kLoadedWithoutStorage =
    "Original menu artwork loaded for this run. User storage is unavailable; a data-only artwork bundle can "
    "be "
    "supplied separately.";
inline constexpr std::string_view kImportedAndSaved =
    "Original menu artwork imported. Future starts can use the data-only import without frontend.exe.";

// The stored import in the folder "ui" of the user data folder; the refusal of a folder that cannot
// hold it.
[[nodiscard]] std::expected<settings_file::RecordStorage, base::TextError> stored_artwork_import(
    std::string_view user_data_folder);

struct ArtworkImportInput {
  std::shared_ptr<const assets::AssetStore> store;
  std::optional<settings_file::RecordStorage> stored_import;  // absent without user storage
};

// The job body: `FrontendArtworkImported` (its record a `FrontendResourceSet`) or `Failed`.
[[nodiscard]] data_source::DataJobMessage import_frontend_artwork(const ArtworkImportInput& input,
                                                                  const data_source::DataJobContext& context);

struct VerifiedBundle {
  std::vector<std::uint8_t> bytes;
  FrontendResourceSet set;
};
[[nodiscard]] std::expected<std::vector<std::uint8_t>, std::string> bundle_from_frontend_exe(
    std::vector<std::uint8_t> executable);
[[nodiscard]] std::expected<VerifiedBundle, std::string> decode_and_verify_bundle(
    std::vector<std::uint8_t> bundle, const data_source::DataJobContext& context);
[[nodiscard]] std::expected<void, std::string> verify_frontend_samples(
    const FrontendResourceSet& set, const data_source::DataJobContext& context);
[[nodiscard]] std::string frontend_artwork_unavailable_text(const assets::AssetError& error);

using SampleMap = std::map<std::uint16_t, menu_bundle::SharedBytes>;
[[nodiscard]] bool has_all_sample_ids(std::span<const std::uint16_t> ids, const SampleMap& samples);
[[nodiscard]] const menu_bundle::SharedBytes* find_sample_entry(const SampleMap& samples, std::uint16_t id);
[[nodiscard]] bool has_required_frontend_strings(
    const std::optional<frontend_menu::OriginalStringTable>& table);
[[nodiscard]] bool has_required_frontend_templates(
    const std::optional<frontend_menu::DialogTemplates>& templates);
// Whether a set read from the stored import can stand without refreshing it from `frontend.exe`.
[[nodiscard]] bool stored_set_complete(const FrontendResourceSet& set);

}  // namespace zk::menu_art_job
