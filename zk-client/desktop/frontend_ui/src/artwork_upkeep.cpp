// The menu artwork's per-folder upkeep.
#include "zk/frontend_ui/artwork_upkeep.h"
#include "zk/frontend_ui/home_page.h"

#include <algorithm>
#include <filesystem>
#include <utility>

#include "zk/base/ascii.h"

namespace zk::frontend_ui {
namespace {

constexpr std::uint8_t kArtworkHomePage = 0;
constexpr std::uint8_t kArtworkSettingsPage = 9;

// All three parts must agree, so a result is dropped when the folder, the identity or the store
// differs.
[[nodiscard]] bool belongs(const ArtworkOrigin& origin, const ArtworkOrigin& current) {
  return artwork_folders_equal(origin.folder, current.folder) && origin.identity == current.identity &&
         origin.store == current.store;
}

}  // namespace

// The comparison is purely lexical and never touches the disk: "data/./art" equals "data/art", but
// links are not resolved, and "data/" differs from "data" by its empty last element.
bool artwork_folders_equal(const std::optional<std::string>& a, const std::optional<std::string>& b) {
  if (a.has_value() != b.has_value()) return false;
  if (!a) return true;
  const std::filesystem::path left = std::filesystem::path(*a).lexically_normal();
  const std::filesystem::path right = std::filesystem::path(*b).lexically_normal();
  return std::ranges::equal(left, right);
}

bool artwork_source_in(std::span<const std::string> files, std::string_view executable_name) {
  return std::ranges::any_of(files, [&](const std::string& file) {
    // An empty executable name is skipped, since it would otherwise match an empty file entry.
    return base::ascii_equal_ignoring_case(file, kArtworkBundlePath) ||
           (!executable_name.empty() && base::ascii_equal_ignoring_case(file, executable_name));
  });
}

ArtworkOutcome menu_artwork_upkeep(ArtworkFields& fields, const ArtworkFrame& frame,
                                   ArtworkServices& services) {
  ArtworkOutcome outcome;
  // The known flag tells "no frame seen yet" from "no store", so the first frame runs this step
  // even when the store is null.
  if (!fields.resources_folder_known || fields.resources_folder != frame.current.store) {
    services.folder_changed(kAboutFolderChanged);
    fields.resources_folder = frame.current.store;
    fields.resources_folder_known = true;
    fields.import_attempted = false;
    fields.status.clear();
    fields.result.reset();
  }
  // This must come before the result is applied, or artwork of another folder would be installed.
  if (fields.result && !belongs(fields.result->origin, frame.current)) {
    fields.result.reset();
    fields.status = std::string(kArtworkResultStale);
  }
  if (fields.result) {
    // During a pointer interaction the result stays in its field, and the requested repaint lets a
    // later frame try again.
    if (frame.pointer_interaction) {
      outcome.repaint_after = kArtworkRepaint;
    } else {
      // The field is emptied before the service gets the result, so one result is applied once.
      services.apply_import(*std::exchange(fields.result, std::nullopt));
    }
  }
  if (!frame.data_job_running && fields.job) fields.job.reset();
  const bool front_page = frame.shell_page == kArtworkHomePage || frame.shell_page == kArtworkSettingsPage;
  if (!frame.data_job_running && !fields.import_attempted && front_page && frame.current.store) {
    const bool cache = services.cache_described();
    // Set before the outcome is known, so a missing source or a failed start is not retried every
    // frame. Only a change of store clears it.
    fields.import_attempted = true;
    if (!cache && !services.source_in_game_data()) {
      fields.status = std::string(kArtworkNotImported);
    } else if (auto started = services.start_import(); !started) {
      fields.status = std::move(started).error();
    } else {
      fields.job = frame.current;
      fields.status = std::string(kLoadingArtwork);
      outcome.repaint_after = kArtworkRepaint;
      // The frame's running flag was taken before this start and is still false, so the repaint
      // was requested above.
      return outcome;
    }
  }
  if (frame.data_job_running) {
    // The shorter wait wins, and an outcome without one takes the data job's interval.
    outcome.repaint_after = std::min(outcome.repaint_after.value_or(kDataJobRepaint), kDataJobRepaint);
    outcome.immediate_repaint = true;
  }
  return outcome;
}

}  // namespace zk::frontend_ui
