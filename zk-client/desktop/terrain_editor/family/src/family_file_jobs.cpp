// The family's background save.

#include "zk/terrain_editor_family/family_file_jobs.h"

#include <fmt/format.h>

#include <array>
#include <expected>
#include <filesystem>
#include <span>
#include <utility>

#include "zk/base/sentence.h"
#include "zk/base/text_error.h"
#include "zk/data_source/data_job.h"
#include "zk/data_source/data_job_message.h"
#include "zk/data_source/data_source_state.h"
#include "zk/profile_content/profile_content.h"
#include "zk/profile_content_workers/content_workers.h"
#include "zk/terrain/family_file.h"
#include "zk/terrain_editor/terrain_editor_state.h"

namespace zk::terrain_editor_family {

namespace {

using terrain_editor_jobs::TerrainDesktop;

// Paired with terrain::kFamilyVersion in the guard that family_content_file attaches, so the save
// and the restore carry the same guard.
constexpr std::array<std::uint8_t, 8> kFamilyMagic = {'Z', 'K', 'T', 'F', 'A', 'M', 26, 0};

// Both absent, or both present with the same path component by component.
bool same_data_folder(const std::optional<std::string>& a, const std::optional<std::string>& b) {
  // Two absent folders count as the same and one absent folder never matches a present one, so the
  // dereferences below always have a value.
  if (!a || !b) return !a && !b;
  // The comparison is lexical and does not touch the disk: /games/a/../b equals /games/b, but
  // symbolic links are not followed, and a trailing slash still makes a path differ.
  return std::filesystem::path(*a).lexically_normal() == std::filesystem::path(*b).lexically_normal();
}

// The family's bytes are written only when the reader takes them.
std::expected<void, std::string> vet_family(std::span<const std::uint8_t> bytes) {
  // The decoded family is thrown away; only the success or the error text matters to the save that
  // receives this check.
  std::expected<terrain::TerrainFamily, base::TextError> decoded = terrain::decode_terrain_family(bytes);
  if (!decoded) return std::unexpected(decoded.error().message());
  return {};
}

}  // namespace

// The save and the restore both get their file description here, so they agree on name, size limit
// and guard. An error is the sentence explaining why no file can be named.
std::expected<profile_content::ProfileContentFile, std::string> family_content_file(
    const TerrainDesktop& desktop, const FamilyStorage& storage) {
  // The open data folder, if there is one, is the single root given to the storage resolver; with
  // no folder open the list is empty.
  std::vector<std::string> roots;
  if (desktop.data.data_folder()) roots.push_back(*desktop.data.data_folder());
  std::expected<profile_content::UserStorage, std::string> user =
      profile_content::resolve_user_storage(storage.user_folder, roots, kUserStorageUnavailableText);
  if (!user) return std::unexpected(std::move(user.error()));
  std::expected<profile_content::ProfileContentFile, std::string> file =
      profile_content::profile_content_file(std::move(user->directory), std::move(user->game_data_roots),
                                            kFamilyFileName, kFamilyFileLimit);
  if (!file) return file;
  file->newer_version_guard = profile_content::NewerVersionGuard{kFamilyMagic, terrain::kFamilyVersion};
  return file;
}

// A cheap test with no side effects. It does not compare folders: a family stamped for another
// folder is still due, and save_terrain_family then refuses it.
bool terrain_family_save_due(const TerrainDesktop& desktop, const FamilyStorage& storage) {
  const terrain_editor::TerrainEditorState& editor = desktop.editor;
  return !terrain_editor_jobs::data_operation_running(desktop) && editor.terrain_job.none() &&
         editor.terrain_family.has_value() && editor.family_dirty && !editor.family_save_disabled &&
         storage.user_folder.has_value();
}

void save_terrain_family(TerrainDesktop& desktop, const FamilyStorage& storage) {
  terrain_editor::TerrainEditorState& editor = desktop.editor;
  // Returning here changes nothing, so family_dirty stays set and the save is still due once the
  // running job ends.
  if (terrain_editor_jobs::data_operation_running(desktop) || !editor.terrain_job.none()) return;
  // A refusal sets the flag that terrain_family_save_due tests, so the same failure is not
  // repeated on later frames. The family stays dirty.
  const auto refuse = [&editor](std::string_view message) {
    editor.family_save_disabled = true;
    editor.editor_status = fmt::format("{}{}", base::end_sentence(message), kChoicesRemainSuffix);
  };
  if (!editor.terrain_family) return refuse(kNoLandscapeChoicesText);
  const terrain_editor::TerrainFamily& family = *editor.terrain_family;
  if (!same_data_folder(family.folder_stamp, desktop.data.data_folder()))
    return refuse(kFamilyOtherFolderText);
  std::array<const terrain::OneBitPlane*, terrain::kFamilyCards> pictures{};
  // The pointers are borrowed from the family's shared pictures and are null for a card without
  // one; they are needed only until the encoder returns.
  for (std::size_t k = 0; k < terrain::kFamilyCards; ++k) pictures[k] = family.pictures[k].get();
  std::expected<std::vector<std::uint8_t>, base::TextError> bytes =
      terrain::encode_terrain_family(family.cards, pictures);
  if (!bytes) return refuse(bytes.error().message());
  std::expected<profile_content::ProfileContentFile, std::string> file =
      family_content_file(desktop, storage);
  if (!file) return refuse(file.error());
  // A file of exactly the limit is accepted. The test comes before the start below, which moves
  // both the bytes and the file away.
  if (bytes->size() > file->limit) return refuse(profile_content::kUserContentTooLarge);
  if (std::expected<void, std::string> started = profile_content_workers::start_content_save(
          desktop.data.slot, std::move(*file), std::move(*bytes), vet_family);
      !started) {
    // A slot that is only finishing its previous job takes the save on a later idle frame.
    if (started.error() == data_source::kDataJobBusy) return;
    return refuse(started.error());
  }
  data_source::attach_setup_fingerprint(desktop.data.slot, desktop.setup_fingerprint);
  // Reached only after the job has started, so a refused or busy start leaves no pending job
  // behind.
  editor.terrain_job = terrain_editor::TerrainJob{};
  editor.terrain_job.kind = terrain_editor::TerrainJobKind::FamilyFile;
  // True marks a save. The folder stamp and the slot stay empty because only a restore uses them.
  editor.terrain_job.family_file = terrain_editor::FamilyFileJob{true, std::nullopt, nullptr};
  // Cleared at the start rather than on the answer: if the flag is set again while the save runs,
  // take_family_file_saved leaves it set and another save follows.
  editor.family_dirty = false;
}

bool family_save_in_progress(const TerrainDesktop& desktop) {
  const terrain_editor::TerrainJob& job = desktop.editor.terrain_job;
  return job.kind == terrain_editor::TerrainJobKind::FamilyFile && job.family_file && job.family_file->save;
}

// Returns true when the answer belonged to the family and the pending job was cleared; on false
// the job is left exactly as it was.
bool take_family_file_saved(TerrainDesktop& desktop, const data_source::UserContentSaved& saved) {
  // The answer is opened only while the editor's own save is the slot's job.
  if (!family_save_in_progress(desktop) || saved.outcome == nullptr) return false;
  if (profile_content_workers::content_saved(saved).name != kFamilyFileName) return false;
  desktop.editor.terrain_job = terrain_editor::TerrainJob{};
  return true;
}

}  // namespace zk::terrain_editor_family
