// The workshop's saved terrains in the named terrain library file.
#include "zk/workshop_terrain_page/named_terrain_file_store.h"

#include <expected>
#include <optional>
#include <span>
#include <string_view>
#include <utility>

#include "zk/base/text_error.h"
#include "zk/data_source/data_job.h"
#include "zk/data_source/data_job_message.h"
#include "zk/profile_content/profile_content.h"
#include "zk/profile_content_workers/content_workers.h"
#include "zk/terrain/saved_terrain.h"
#include "zk/terrain/terrain_library.h"
#include "zk/terrain_editor_library/named_library.h"

namespace zk::workshop_terrain_page {
namespace {

using terrain_editor_library::kLibraryFullText;
using terrain_editor_library::vet_terrain_library;

constexpr std::string_view kTerrainLibraryFile = terrain_editor_library::kLibraryFileName;

// Runs one load or save at a time as far as its own record goes: a start method sets pending_, and
// the matching answer method claims the result and clears it.
class FileNamedTerrainStore final : public NamedTerrainStore {
 public:
  explicit FileNamedTerrainStore(TerrainLibraryRoots roots) : roots_(std::move(roots)) {}

  std::expected<void, std::string> start_named_terrain_load(
      data_source::DataJobSlot& slot, const std::optional<std::string>& user_folder) override {
    std::expected<profile_content::ProfileContentFile, std::string> file = library_file(user_folder);
    if (!file) return std::unexpected(std::move(file.error()));
    // The same vetting function is handed to loads and saves. A refused start returns before
    // pending_ changes, so the store never waits for a job that did not begin.
    if (std::expected<void, std::string> started =
            profile_content_workers::start_content_load(slot, std::move(*file), vet_terrain_library);
        !started)
      return started;
    pending_ = Pending::Load;
    return {};
  }

  // Encodes everything before the job starts, so a terrain that can't be encoded, a full library
  // or an oversized file is refused with no write begun. Saving replaces the whole list, not a
  // single terrain.
  std::expected<void, std::string> start_named_terrain_save(data_source::DataJobSlot& slot,
                                                            const std::optional<std::string>& user_folder,
                                                            NamedTerrains terrains) override {
    if (terrains.size() > terrain::kMaxLibraryTerrains) return std::unexpected(std::string(kLibraryFullText));
    std::vector<terrain::LibraryEntry> entries;
    entries.reserve(terrains.size());
    for (const NamedTerrain& named : terrains) {
      std::expected<std::vector<std::uint8_t>, base::TextError> record =
          terrain::encode_saved_terrain(named.terrain);
      if (!record) return std::unexpected(record.error().message());
      // The name is copied and the terrain only read, because the list itself is needed again
      // below to build the answer.
      entries.push_back({named.name, std::make_shared<const std::vector<std::uint8_t>>(std::move(*record))});
    }
    terrain::sort_library_entries(entries);
    std::expected<std::vector<std::uint8_t>, base::TextError> bytes =
        terrain::encode_terrain_library(entries);
    if (!bytes) return std::unexpected(bytes.error().message());
    std::expected<profile_content::ProfileContentFile, std::string> file = library_file(user_folder);
    if (!file) return std::unexpected(std::move(file.error()));
    // The size limit comes with the file description, so it can only be tested once library_file
    // has succeeded.
    if (bytes->size() > file->limit)
      return std::unexpected(std::string(profile_content::kUserContentTooLarge));
    if (std::expected<void, std::string> started = profile_content_workers::start_content_save(
            slot, std::move(*file), std::move(*bytes), vet_terrain_library);
        !started)
      return started;
    // The list is kept in the file's order, which is the answer once the save has finished.
    NamedTerrains sorted;
    // Entries hold encoded bytes, so the terrains are matched back by name: if sorting turned B, A
    // into A, B, the kept list becomes A, B. The inner loop stops at once because the matched
    // terrain has been moved from.
    for (const terrain::LibraryEntry& entry : entries) {
      for (NamedTerrain& named : terrains) {
        if (named.name == entry.name) {
          sorted.push_back(std::move(named));
          break;
        }
      }
    }
    saving_ = std::move(sorted);
    pending_ = Pending::Save;
    return {};
  }

  std::optional<std::expected<NamedTerrains, std::string>> named_terrains_loaded(
      const data_source::UserContentLoaded& loaded) override {
    // The null test must come before content_loaded reads the outcome. An answer turned down here
    // or by the name test below leaves pending_ set, so the store's own answer can still be
    // claimed later.
    if (pending_ != Pending::Load || loaded.outcome == nullptr) return std::nullopt;
    const profile_content_workers::ContentLoaded& content = profile_content_workers::content_loaded(loaded);
    if (content.name != kTerrainLibraryFile) return std::nullopt;
    // Cleared before decoding, so a file that can't be decoded also ends the load and a new one
    // can be recorded.
    pending_ = Pending::None;
    NamedTerrains terrains;
    // An answer without bytes gives an empty library, not an error.
    if (!content.bytes) return terrains;
    std::expected<std::vector<terrain::LibraryEntry>, base::TextError> entries =
        terrain::decode_terrain_library(*content.bytes);
    if (!entries) return std::unexpected(entries.error().message());
    // One undecodable record fails the whole load; the terrains decoded before it are dropped, not
    // returned as a partial list.
    for (const terrain::LibraryEntry& entry : *entries) {
      std::expected<terrain::SavedTerrain, base::TextError> saved =
          terrain::decode_saved_terrain(*entry.record);
      if (!saved) return std::unexpected(saved.error().message());
      terrains.push_back({entry.name, std::move(*saved)});
    }
    return terrains;
  }

  std::optional<std::expected<NamedTerrains, std::string>> named_terrains_saved(
      const data_source::UserContentSaved& saved) override {
    if (pending_ != Pending::Save || saved.outcome == nullptr) return std::nullopt;
    if (profile_content_workers::content_saved(saved).name != kTerrainLibraryFile) return std::nullopt;
    pending_ = Pending::None;
    // Hands over the list recorded when the save started, without reading the file again, and
    // leaves saving_ empty.
    return std::exchange(saving_, {});
  }

 private:
  enum class Pending : std::uint8_t { None, Load, Save };

  std::expected<profile_content::ProfileContentFile, std::string> library_file(
      const std::optional<std::string>& user_folder) const {
    // Calling an empty std::function throws, so a store made without a roots callback passes an
    // empty folder list instead.
    return terrain_editor_library::named_library_content_file(user_folder,
                                                              roots_ ? roots_() : std::vector<std::string>{});
  }

  TerrainLibraryRoots roots_;
  Pending pending_ = Pending::None;
  // Filled only once a save has started; meaningful while pending_ is Save.
  NamedTerrains saving_;
};

}  // namespace

std::shared_ptr<NamedTerrainStore> file_named_terrain_store(TerrainLibraryRoots game_data_roots) {
  return std::make_shared<FileNamedTerrainStore>(std::move(game_data_roots));
}

}  // namespace zk::workshop_terrain_page
