// The load worker's steps around a file's preparation, shared by the editor's files.

#include "zk/terrain_editor_library/content_load.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <optional>
#include <utility>

#include "zk/data_source/data_source_state.h"

namespace zk::terrain_editor_library {

namespace {

// An empty byte vector stands for a missing file: install_loaded_library then installs an empty
// list without asking for a prepared snapshot.
data_source::DataJobMessage loaded(const profile_content::ProfileContentFile& file,
                                   std::vector<std::uint8_t> bytes) {
  return data_source::UserContentLoaded{.outcome = std::make_shared<const data_source::UserContent>(
                                            data_source::UserContent{file.name, std::move(bytes), nullptr})};
}

data_source::DataJobMessage cancelled() {
  return data_source::Failed{std::string(profile_content::kContentCancelled)};
}

}  // namespace

bool terrain_editor_page(const terrain_editor_jobs::TerrainDesktop& desktop) {
  return (desktop.page == terrain_editor_jobs::kSetupEditorPage ||
          desktop.page == terrain_editor_jobs::kLibraryEditorPage) &&
         desktop.sub_page == terrain_editor_jobs::kTerrainSubPage;
}

std::array<std::uint8_t, kFileDigestBytes> last_digest(std::span<const std::uint8_t> bytes) {
  std::array<std::uint8_t, kFileDigestBytes> tail{};
  // The size test keeps the iterator subtraction inside the buffer: 31 bytes give 32 zeros, while
  // 40 bytes give the bytes at offsets 8 to 39.
  if (bytes.size() >= kFileDigestBytes) std::copy(bytes.end() - kFileDigestBytes, bytes.end(), tail.begin());
  return tail;
}

data_source::DataJobMessage load_content_for_preparation(
    const profile_content::ProfileContentFile& file, const data_source::DataJobContext& context,
    std::string_view unavailable,
    const std::function<std::expected<void, std::string>(const std::vector<std::uint8_t>&)>& prepare,
    const std::function<void()>& forget) {
  if (context.cancelled()) return cancelled();
  // A file a newer version wrote is refused before it is read.
  if (std::expected<void, std::string> kept = profile_content::check_newer_version(file); !kept)
    return data_source::Failed{std::move(kept.error())};
  std::expected<std::optional<std::vector<std::uint8_t>>, std::string> read =
      profile_content::read_profile_content(file);
  if (!read) return data_source::Failed{std::move(read.error())};
  // The read has two levels: an outer error is a failed read, an inner empty optional a file that
  // does not exist. The second counts as success, and `prepare` is not called.
  if (!*read) return loaded(file, {});
  if (context.cancelled()) return cancelled();
  // Moved out of the optional without a copy; `prepare` sees this buffer by const reference, so
  // the answer below carries the same bytes that were prepared.
  std::vector<std::uint8_t> bytes = std::move(**read);
  // A worker that fails on the way leaves the slot empty and says so.
  try {
    if (std::expected<void, std::string> prepared = prepare(bytes); !prepared)
      return data_source::Failed{std::move(prepared.error())};
  } catch (const std::exception&) {
    // A throw may come after the slot was filled, so it is emptied here. A refusal returned by
    // `prepare` skips this, so `prepare` must not fill the slot before it refuses.
    forget();
    return data_source::Failed{std::string(unavailable)};
  }
  if (context.cancelled()) return cancelled();
  return loaded(file, std::move(bytes));
}

std::expected<void, std::string> started_on_slot(terrain_editor_jobs::TerrainDesktop& desktop,
                                                 std::expected<void, std::string> started) {
  // A refused start passes through before the fingerprint is touched, so whatever the slot holds
  // keeps its own.
  if (!started) return started;
  data_source::attach_setup_fingerprint(desktop.data.slot, desktop.setup_fingerprint);
  return {};
}

}  // namespace zk::terrain_editor_library
