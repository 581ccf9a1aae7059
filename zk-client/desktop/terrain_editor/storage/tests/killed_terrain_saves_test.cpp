// The editor's three files under a writer that is killed: a child process saves the user terrain,
// the terrain family and the named terrain library by turns, each through the content saver the
// editor's jobs start (the bytes read back with the format's decoder first, then a temporary file
// beside the file, replaced only once complete), alternating an old and a new version of each,
// until it is killed at once. Afterwards every file holds exactly the old or the new bytes, and a
// save in this process still succeeds.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "zk/data_source/data_job.h"
#include "zk/data_source/data_job_message.h"
#include "zk/profile_content/profile_content.h"
#include "zk/profile_content_workers/content_workers.h"
#include "zk/terrain/family_file.h"
#include "zk/terrain/saved_terrain.h"
#include "zk/terrain/terrain_files.h"
#include "zk/terrain/terrain_library.h"
#include "zk/terrain_editor/terrain_editor_state.h"
#include "zk/terrain_editor_storage/user_terrain_file.h"
#include "zk/testkit/family_writer.h"
#include "zk/testkit/game_folder.h"
#include "zk/testkit/kill_loop.h"
#include "zk/testkit/lnd_writer.h"

namespace zk::terrain_editor_storage {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A complete terrain of the program's own landscape shape.
terrain::SavedTerrain saved_terrain(std::uint32_t decoration) {
  terrain::TerrainRequest request = terrain_editor::initial_request_draft();
  request.theme = "Data/Level/Art";
  request.water = "Data/Water/Blue";
  request.shape_seed = 1234;
  request.decoration_seed = decoration;
  const terrain::SharedBytes landscape =
      std::make_shared<const Bytes>(testkit::write_lnd(testkit::full_size_lnd_spec()));
  std::expected<terrain::SavedTerrain, base::TextError> made =
      terrain::import_lnd_into_request(request, landscape);
  if (!made) std::abort();
  return std::move(*made);
}

// One of the three files: its name, its size limit, its decoder and its two versions.
struct SavedFile {
  std::string_view name;
  std::uint64_t limit = 0;
  profile_content_workers::ContentVetter vet;
  Bytes old_bytes;
  Bytes new_bytes;
};

template <class Decode>
profile_content_workers::ContentVetter vetter(Decode decode) {
  return [decode](std::span<const std::uint8_t> bytes) -> std::expected<void, std::string> {
    auto decoded = decode(bytes);
    if (!decoded) return std::unexpected(decoded.error().message());
    return {};
  };
}

Bytes family_bytes(std::uint32_t first_seed) {
  testkit::FamilyFileSpec spec;
  for (std::size_t i = 0; i < spec.cards.size(); ++i) {
    spec.cards[i].shape_seed = first_seed + static_cast<std::uint32_t>(i);
    spec.cards[i].label = "Card " + std::to_string(i);
  }
  // Through the program's own encoder, from what its reader made of the test kit's file.
  const auto family = terrain::decode_terrain_family(testkit::write_family_file(spec));
  if (!family) std::abort();
  auto bytes = terrain::encode_terrain_family(*family);
  if (!bytes) std::abort();
  return std::move(*bytes);
}

Bytes library_bytes(std::size_t entries) {
  std::vector<terrain::LibraryEntry> library;
  for (std::size_t k = 0; k < entries; ++k) {
    auto record = terrain::encode_saved_terrain(saved_terrain(static_cast<std::uint32_t>(k)));
    if (!record) std::abort();
    library.push_back({"Island " + std::to_string(k + 1), std::make_shared<const Bytes>(std::move(*record))});
  }
  auto bytes = terrain::encode_terrain_library(library);
  if (!bytes) std::abort();
  return std::move(*bytes);
}

std::array<SavedFile, 3> saved_files() {
  const auto terrain_record = [](std::uint32_t decoration) {
    auto bytes = terrain::encode_saved_terrain(saved_terrain(decoration));
    if (!bytes) std::abort();
    return std::move(*bytes);
  };
  return {
      SavedFile{terrain::kUserTerrainFileName, kUserTerrainFileLimit,
                vetter([](std::span<const std::uint8_t> b) { return terrain::decode_saved_terrain(b); }),
                terrain_record(3), terrain_record(4)},
      SavedFile{terrain::kTerrainFamilyFileName, terrain::kMaxFamilyFileBytes,
                vetter([](std::span<const std::uint8_t> b) { return terrain::decode_terrain_family(b); }),
                family_bytes(1000), family_bytes(2000)},
      SavedFile{terrain::kTerrainLibraryFileName, terrain::kMaxTerrainLibraryBytes,
                vetter([](std::span<const std::uint8_t> b) { return terrain::decode_terrain_library(b); }),
                library_bytes(1), library_bytes(2)}};
}

// One save of `bytes` into `folder` through the content saver, as the editor's jobs run it; true
// when the saver answered that it replaced the file.
bool save(const std::string& folder, const SavedFile& file, const Bytes& bytes) {
  std::expected<profile_content::ProfileContentFile, std::string> content =
      profile_content::profile_content_file(folder, {}, file.name, file.limit);
  if (!content) return false;
  const data_source::DataJobContext context;
  const data_source::DataJobMessage answer =
      profile_content_workers::content_save_worker(*content, bytes, file.vet, context);
  const auto* saved = std::get_if<data_source::UserContentSaved>(&answer);
  return saved != nullptr && profile_content_workers::content_saved(*saved).name == file.name;
}

// The killed child: the three files by turns, each alternating its new and its old bytes.
const bool kTerrainSavesRegistered =
    testkit::register_saving_child("terrain-editor-saves", [](const std::vector<std::string>& arguments) {
      const std::array<SavedFile, 3> files = saved_files();
      for (std::size_t i = 0;; ++i) {
        const SavedFile& file = files[i % files.size()];
        const bool fresh = (i / files.size()) % 2 == 0;
        if (!save(arguments.at(0), file, fresh ? file.new_bytes : file.old_bytes)) std::_Exit(2);
      }
    });

TEST(KilledTerrainSaves, EveryFileIsTheOldOrTheNewBytesAndASaveStillSucceeds) {
  ASSERT_TRUE(kTerrainSavesRegistered);
  testkit::GameFolder user;
  const std::string folder = user.root();
  const std::array<SavedFile, 3> files = saved_files();
  for (const SavedFile& file : files) {
    ASSERT_NE(file.old_bytes, file.new_bytes) << file.name;
    ASSERT_TRUE(save(folder, file, file.old_bytes)) << file.name;
  }
  testkit::KillLoop loop(119, 20'000);
  const std::vector<std::string> arguments{folder};
  for (int round = 0; round < 6; ++round) {
    SCOPED_TRACE(round);
    const auto killed = loop.kill_started_child("terrain-editor-saves", arguments);
    ASSERT_TRUE(killed) << killed.error();
    for (const SavedFile& file : files) {
      const Bytes stored = testkit::stored_bytes(user.path(std::string(file.name)));
      EXPECT_TRUE(stored == file.old_bytes || stored == file.new_bytes)
          << file.name << ": " << stored.size() << " bytes";
    }
  }
  // The files the killed writer left are read, and replaced, as always.
  for (const SavedFile& file : files) {
    EXPECT_TRUE(save(folder, file, file.new_bytes)) << file.name;
    EXPECT_EQ(testkit::stored_bytes(user.path(std::string(file.name))), file.new_bytes) << file.name;
  }
}

}  // namespace
}  // namespace zk::terrain_editor_storage
