// The family's restore and its answer.

#include "zk/terrain_editor_family/family_restore_jobs.h"

#include <algorithm>
#include <exception>
#include <array>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "zk/base/sha256.h"
#include "zk/base/text_error.h"
#include "zk/chooser/family_restore.h"
#include "zk/data_source/data_job.h"
#include "zk/data_source/data_job_message.h"
#include "zk/data_source/data_source_state.h"
#include "zk/profile_content/profile_content.h"
#include "zk/terrain/chooser_preview.h"
#include "zk/terrain_editor/terrain_editor_state.h"
#include "zk/terrain_editor_jobs/preparation_jobs.h"
#include "zk/terrain_editor_jobs/terrain_import.h"
#include "zk/terrain_jobs/chooser_jobs.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui/texture.h"

namespace zk::terrain_editor_family {

namespace {

using terrain_editor_jobs::TerrainDesktop;

// Either editor page will do, but the terrain sub-page must be open too; a restore arriving
// elsewhere is dropped by apply_family_load_result.
bool terrain_editor_page(const TerrainDesktop& desktop) {
  return (desktop.page == terrain_editor_jobs::kSetupEditorPage ||
          desktop.page == terrain_editor_jobs::kLibraryEditorPage) &&
         desktop.sub_page == terrain_editor_jobs::kTerrainSubPage;
}

// The restore's write into the shared slot, holding the slot for as long as the write may still
// undo itself: the message can outlive the editor's job, and with it the editor's hold on the slot.
class SlotHoldingWrite final : public data_source::ResultWrite {
 public:
  SlotHoldingWrite(std::shared_ptr<chooser::FamilyPreparationSlot> slot,
                   std::shared_ptr<data_source::ResultWrite> write)
      : slot_(std::move(slot)), write_(std::move(write)) {}
  SlotHoldingWrite(const SlotHoldingWrite&) = delete;
  SlotHoldingWrite& operator=(const SlotHoldingWrite&) = delete;
  // The write is released while slot_ is still held, so an undo that runs on release still finds
  // the slot alive.
  ~SlotHoldingWrite() override { write_.reset(); }
  void keep() noexcept override {
    if (write_ != nullptr) write_->keep();
  }

 private:
  // Declared before write_, and so destroyed after it; swapping the two would lose that order
  // wherever the destructor body does not set it.
  std::shared_ptr<chooser::FamilyPreparationSlot> slot_;
  std::shared_ptr<data_source::ResultWrite> write_;
};

}  // namespace

// Runs as the body of the load job. A missing file gives loaded content with no bytes, a failed
// read or an exception gives Failed, and otherwise the answer comes from the restore job, with its
// write wrapped to hold the slot.
data_source::DataJobMessage family_load_worker(const profile_content::ProfileContentFile& file,
                                               const std::shared_ptr<chooser::FamilyPreparationSlot>& slot,
                                               const data_source::DataJobContext& context,
                                               const FamilyFileReader& read_file) {
  if (context.cancelled()) return data_source::Failed{std::string(profile_content::kContentCancelled)};
  // A worker that fails on the way is caught here: the slot's write undoes itself as it unwinds, so
  // the slot is left as it was, and the answer says so.
  try {
    std::expected<std::optional<std::vector<std::uint8_t>>, std::string> read = read_file(file);
    if (!read) return data_source::Failed{std::move(read.error())};
    // An absent file is not an error: the empty bytes tell apply_family_load_result to load the
    // starting terrains while leaving saving enabled.
    if (!*read) {
      return data_source::UserContentLoaded{
          .outcome = std::make_shared<const data_source::UserContent>(
              data_source::UserContent{.name = file.name, .bytes = {}, .write = nullptr})};
    }
    const std::vector<std::uint8_t> bytes = std::move(**read);
    // The reader ignores the request and hands out a copy of the bytes already read, so the
    // restore job works on that one reading and not on a second one.
    const chooser::FamilyContentReader reader = [&bytes](const chooser::FamilyContentRequest&)
        -> std::expected<std::vector<std::uint8_t>, base::TextError> { return bytes; };
    data_source::DataJobMessage message = terrain_jobs::restore_terrain_family_job(
        reader, chooser::FamilyContentRequest{file.name, file.limit}, *slot, context);
    // A message without loaded content, or whose content has no write, has nothing to undo and is
    // passed on unchanged.
    const auto content = data_source::loaded_user_content(message);
    if (content == nullptr || content->write == nullptr) return message;
    // The content is rebuilt around the wrapped write. Once the old message and content go out of
    // scope, the wrapper keeps the original write alive, and the slot along with it.
    data_source::UserContent held{content->name, content->bytes,
                                  std::make_shared<SlotHoldingWrite>(slot, content->write)};
    return data_source::UserContentLoaded{
        .outcome = std::make_shared<const data_source::UserContent>(std::move(held))};
  } catch (const std::exception&) {
    return data_source::Failed{std::string(kFamilyUnavailableText)};
  }
}

namespace {

// A restore that cannot be used: the file is not saved over in this run, the sentence is the
// status and the starting terrains are loaded instead.
void restore_failed(TerrainDesktop& desktop, std::string text) {
  // The status is set last so that it replaces any text left by loading the starting terrains.
  desktop.editor.family_save_disabled = true;
  terrain_editor_jobs::load_original_start_library(desktop);
  desktop.editor.editor_status = std::move(text);
}

}  // namespace

// Tries the family file once per editor state and falls back to the starting terrains whenever the
// restore cannot begin. On success it leaves a pending FamilyFile job for apply_family_load_result
// to claim.
void start_terrain_family_load(TerrainDesktop& desktop, const FamilyStorage& storage) {
  terrain_editor::TerrainEditorState& editor = desktop.editor;
  if (terrain_editor_jobs::data_operation_running(desktop) || !editor.terrain_job.none()) return;
  if (editor.family_load_attempted) return terrain_editor_jobs::load_original_start_library(desktop);
  // Set before the steps that can fail, so a failed start is not tried again; the next call goes
  // straight to the starting terrains.
  editor.family_load_attempted = true;
  std::expected<profile_content::ProfileContentFile, std::string> file =
      family_content_file(desktop, storage);
  if (!file) return terrain_editor_jobs::load_original_start_library(desktop);
  // Shared by the worker, which fills it, and the pending job, from which the prepared family is
  // later taken. Either may let go first.
  auto slot = std::make_shared<chooser::FamilyPreparationSlot>();
  // The lambda owns the file description and its own reference to the slot, so it depends on
  // nothing local to this function.
  if (std::expected<void, std::string> started = data_source::data_inspection_job_start(
          desktop.data.slot,
          [file = std::move(*file), slot](const data_source::DataJobContext& context) {
            return family_load_worker(file, slot, context);
          });
      !started)
    return terrain_editor_jobs::load_original_start_library(desktop);
  data_source::attach_setup_fingerprint(desktop.data.slot, desktop.setup_fingerprint);
  editor.terrain_job = terrain_editor::TerrainJob{};
  editor.terrain_job.kind = terrain_editor::TerrainJobKind::FamilyFile;
  // False marks a restore. The folder is recorded now so that the answer can be compared with
  // whichever folder is open when it arrives.
  editor.terrain_job.family_file =
      terrain_editor::FamilyFileJob{false, desktop.data.data_folder(), std::move(slot)};
  editor.editor_status = std::string(kRestoringFamilyText);
}

// True means the answer was claimed, even if it is then dropped or turns out unusable; false
// leaves both the pending job and the write untouched. A null context restores cards and
// silhouettes without thumbnails.
bool apply_family_load_result(TerrainDesktop& desktop, const ui::UiContext* context,
                              const data_source::UserContentLoaded& loaded) {
  terrain_editor::TerrainEditorState& editor = desktop.editor;
  const terrain_editor::TerrainJob& pending = editor.terrain_job;
  if (pending.kind != terrain_editor::TerrainJobKind::FamilyFile || !pending.family_file) return false;
  const auto content = data_source::loaded_user_content(loaded);
  if (content == nullptr || content->name != kFamilyFileName) return false;
  // The answer is claimed: the slot's fate is the editor's from here, so the job's write into it is
  // kept (a write left to undo itself would outlive the slot that goes with the job).
  if (content->write != nullptr) content->write->keep();
  // Copied because pending refers to editor.terrain_job, which the next statement resets; the copy
  // also keeps the slot alive until the family has been taken.
  const terrain_editor::FamilyFileJob job = *pending.family_file;
  editor.terrain_job = terrain_editor::TerrainJob{};
  // The flag is cleared on every claimed path, while its old value matters only after a successful
  // restore, at the end.
  const bool load_in_progress = std::exchange(editor.family_load_in_progress, false);
  if (job.save) {
    editor.editor_status = std::string(kFamilyWrongOperationText);
    return true;
  }
  // A restore for another folder, or one that arrives off the terrain pages, is dropped.
  if (job.folder_stamp != desktop.data.data_folder() || !terrain_editor_page(desktop)) return true;
  if (content->bytes.empty()) {
    terrain_editor_jobs::load_original_start_library(desktop);
    return true;
  }
  // A job without a slot is treated like a slot that holds no prepared family: both end in
  // restore_failed.
  const std::shared_ptr<const chooser::PreparedFamily> prepared =
      job.slot != nullptr ? job.slot->take() : nullptr;
  if (prepared == nullptr) {
    restore_failed(desktop, std::string(kFamilyNotPreparedText));
    return true;
  }
  // Ties the prepared family to the bytes in this answer; a mismatch means they do not come from
  // the same content, so the family is not used.
  if (base::sha256(content->bytes) != prepared->digest) {
    restore_failed(desktop, std::string(kFamilyChangedText));
    return true;
  }

  // Built aside and moved in at the end, so the early returns above leave the editor's current
  // family in place.
  terrain_editor::TerrainFamily family;
  const std::optional<float> side =
      context == nullptr
          ? std::nullopt
          : ui::with_input(*context, [](ui::InputState& input) { return input.frame.max_texture_side; });
  for (std::size_t k = 0; k < terrain::kFamilyCards; ++k) {
    family.cards[k] = prepared->family.cards[k];
    // The prepared family is shared and const, so the silhouette is copied into a picture of the
    // editor's own.
    if (prepared->family.pictures[k])
      family.pictures[k] =
          std::make_shared<const terrain_editor::TerrainFamilyPicture>(*prepared->family.pictures[k]);
    const std::optional<terrain::ResourceView>& preview = prepared->previews[k];
    // Skipping affects the thumbnail alone: the card and silhouette are already in place, and
    // build_chooser_previews can still paint from the silhouette.
    if (context == nullptr || !preview || !preview->image) continue;
    const terrain::ResourceImage& image = *preview->image;
    const bool fits =
        !side || (static_cast<float>(image.width) <= *side && static_cast<float>(image.height) <= *side);
    // The buffer must hold four bytes per pixel, so a 160 x 58 image needs 160 * 58 * 4 = 37120.
    // Widening to size_t first keeps the product from overflowing a narrower type.
    if (!fits || image.width == 0 || image.height == 0 ||
        image.rgba.size() != std::size_t{image.width} * std::size_t{image.height} * 4U)
      continue;
    family.thumbnails[k] =
        ui::load_ui_texture(*context, std::string(kRetainedFamilyTexture) + std::to_string(k),
                            ui::color_image_from_rgba({image.width, image.height}, image.rgba), {});
  }
  // Later work relies on this stamp: build_chooser_previews skips a family of another folder, and
  // save_terrain_family refuses to write it.
  family.folder_stamp = job.folder_stamp;
  family.digest = prepared->digest;
  editor.terrain_family = std::move(family);
  // The family has just come from its file, so there is nothing to save until it changes.
  editor.family_dirty = false;
  editor.editor_status = std::string(kFamilyRestoredText);
  if (load_in_progress) terrain_editor_jobs::check_starting_terrain_library(desktop);
  return true;
}

}  // namespace zk::terrain_editor_family
