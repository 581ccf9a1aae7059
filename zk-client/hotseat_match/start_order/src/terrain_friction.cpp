/*
 * Settles a match's terrain friction from the first source that applies: a nonzero word in the
 * option scheme, the carried value when there is no theme archive state, or a small text file
 * beside the level archive. For that file, the path is derived from the archive's own path, read
 * through the preparation cache, and checked for size and identity before its text is parsed. Only
 * a missing file falls back to a default; other failures are returned as text.
 */
#include "zk/start_order/terrain_friction.h"

#include <fmt/format.h>

#include "zk/assets/asset_error.h"
#include "zk/assets/asset_path.h"
#include "zk/base/ascii.h"
#include "zk/base/byte_text.h"
#include "zk/base/try.h"
#include "zk/formats/option_scheme.h"
#include "zk/formats/palette.h"
#include "zk/preparation_reads/preparation_reads.h"
#include "zk/resources/match_resources.h"

namespace zk::start_order {

namespace {

// Index of the friction word in the option scheme, where 0 means that the scheme leaves friction
// to the other sources.
constexpr std::size_t kFrictionWord = 8;

}  // namespace

std::string friction_sidecar_too_large(std::string_view path) {
  return fmt::format("Selected terrain friction {} exceeds the {}-byte sidecar limit.", path,
                     kFrictionSidecarLimit);
}

std::string friction_sidecar_changed(std::string_view path) {
  return fmt::format("Selected terrain friction {} changed during preparation.", path);
}

std::string friction_sidecar_error(std::string_view path, std::string_view error) {
  return fmt::format("Selected terrain friction {}: {}", path, error);
}

std::expected<std::string, std::string> friction_sidecar_path(std::string_view level_archive_path) {
  // Only a forward slash separates the directory. The file name must match the level archive's,
  // ignoring case, and is then replaced: an archive in a/b leads to the sidecar in a/b.
  const std::size_t slash = level_archive_path.rfind('/');
  if (slash == std::string_view::npos) return std::unexpected(std::string(kNoThemeDirectoryText));
  if (!base::ascii_equal_ignoring_case(level_archive_path.substr(slash + 1), kLevelArchiveName))
    return std::unexpected(std::string(kNotLevelArchiveText));
  const std::string sidecar = fmt::format("{}/{}", level_archive_path.substr(0, slash), kFrictionSidecarName);
  auto normalised = assets::normalize_asset_path(sidecar);
  if (!normalised) return std::unexpected(assets::display_asset_error(normalised.error()));
  return std::move(normalised->normalised);
}

std::expected<std::int32_t, std::string> read_theme_friction(preparation_reads::PreparationReads& reads,
                                                             std::string_view level_archive_path) {
  const std::string path = ZK_TRY(friction_sidecar_path(level_archive_path));
  // Normalised again to get the key, which is compared below with that of the file actually read.
  auto requested = assets::normalize_asset_path(path);
  if (!requested) return std::unexpected(assets::display_asset_error(requested.error()));

  auto file = preparation_reads::read_through_preparation_cache(reads, path);
  if (!file) {
    if (file.error().cause == assets::AssetError::Cause::Missing) return kMissingSidecarFriction;
    return std::unexpected(friction_sidecar_error(path, assets::display_asset_error(file.error())));
  }
  // Tests both the reported length and the bytes received, so neither can exceed the limit before
  // parsing.
  if (file->length > kFrictionSidecarLimit || file->bytes.size() > kFrictionSidecarLimit)
    return std::unexpected(friction_sidecar_too_large(path));
  auto resolved = assets::normalize_asset_path(file->path);
  if (!resolved) return std::unexpected(assets::display_asset_error(resolved.error()));
  // Compares keys instead of spelled paths. A different key, or a length that disagrees with the
  // bytes, is reported as a change during preparation.
  if (resolved->key != requested->key || file->length != file->bytes.size())
    return std::unexpected(friction_sidecar_changed(path));

  const std::string_view text = base::bytes_text(file->bytes);
  auto value = formats::parse_friction_value(text);
  if (!value) return std::unexpected(friction_sidecar_error(path, value.error().message()));
  return value->value;
}

std::expected<std::int32_t, std::string> settle_terrain_friction(base::Bytes option_scheme,
                                                                 std::uint8_t carried_friction,
                                                                 const resources::MatchResources& resources,
                                                                 preparation_reads::PreparationReads& reads) {
  const std::int32_t word = formats::option_word(option_scheme, kFrictionWord).value_or(0);
  // Larger words give lower friction: 1 gives 99, 50 gives 1 and 60 gives -19. Unsigned arithmetic
  // wraps instead of overflowing, and the cast brings back the sign.
  if (word != 0) return static_cast<std::int32_t>(101u - 2u * static_cast<std::uint32_t>(word));
  if (!resources.theme_archive_state) return std::int32_t{carried_friction};
  // A theme archive that failed to load passes on its own error, so the carried friction does not
  // hide it.
  if (!*resources.theme_archive_state)
    return std::unexpected(std::string(resources.theme_archive_state->error().message()));
  return read_theme_friction(reads, resources.theme_archive_state->value().path);
}

}  // namespace zk::start_order
