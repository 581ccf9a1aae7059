// The GAME configuration import: the block's header through the GAME reader, then the two paths.
#include "zk/setup_import/setup_import.h"

#include <algorithm>

#include <fmt/format.h>

namespace zk::setup_import {

// Builds a SetupImport from raw bytes, or an error that says which step refused. The GAME reader
// judges the block first, then decode_setup_path takes the landscape span and after it the session
// span. The first refusal ends the import, so when both paths are bad only the landscape is
// reported.
std::string_view display_setup_path_kind(SetupPathKind kind) noexcept {
  return kind == SetupPathKind::Landscape ? "landscape" : "session";
}

std::string display_setup_import_error(const SetupImportError& error) {
  const std::string_view kind = display_setup_path_kind(error.path_kind);
  switch (error.kind) {
    case SetupImportError::Kind::ConfigurationRefused:
      return fmt::format("Could not import setup: {}", error.configuration.message());
    case SetupImportError::Kind::NoTerminator:
      return fmt::format("The setup {} path has no terminator within its supported bounds", kind);
    case SetupImportError::Kind::NonAsciiPath:
      return fmt::format("The setup {} path uses unsupported non-ASCII characters", kind);
    case SetupImportError::Kind::PathRefused:
      return fmt::format("Could not import setup {} path: {}", kind, error.path_error.message());
  }
  // Reached only by a kind outside the enumerators, since each of those returns above.
  return {};
}

std::expected<assets::AssetPath, SetupImportError> decode_setup_path(base::Bytes span, SetupPathKind kind) {
  SetupImportError error;
  error.path_kind = kind;
  // Only the first NUL counts; bytes after it are neither checked nor kept.
  const auto nul = std::find(span.begin(), span.end(), std::uint8_t{0});
  // The NUL needs a place of its own, so a 48-byte span holds at most 47 characters.
  if (nul == span.end()) {
    error.kind = SetupImportError::Kind::NoTerminator;
    return std::unexpected(error);
  }
  if (std::any_of(span.begin(), nul, [](std::uint8_t b) { return b >= 0x80; })) {
    error.kind = SetupImportError::Kind::NonAsciiPath;
    return std::unexpected(error);
  }
  const std::string_view text(reinterpret_cast<const char*>(span.data()),
                              static_cast<std::size_t>(nul - span.begin()));
  auto path = assets::normalize_asset_path(text);
  if (!path) {
    error.kind = SetupImportError::Kind::PathRefused;
    error.path_error = std::move(path).error();
    return std::unexpected(error);
  }
  return std::move(*path);
}

std::expected<SetupImport, SetupImportError> import_game_configuration(base::Bytes bytes) {
  auto block = formats::read_game_configuration(bytes);
  if (!block) {
    // The kind keeps its default, ConfigurationRefused.
    SetupImportError error;
    error.configuration = block.error();
    return std::unexpected(error);
  }
  // Both spans need the full block: the session span ends at 3231 + 53 = 3284, its very last byte.
  const base::Bytes checked = block->bytes();
  auto landscape =
      decode_setup_path(checked.subspan(kLandscapePathOffset, kLandscapePathBytes), SetupPathKind::Landscape);
  if (!landscape) return std::unexpected(std::move(landscape).error());
  auto session = decode_setup_path(checked.subspan(kSessionPathOffset, kSessionPathBytes), SetupPathKind::Session);
  if (!session) return std::unexpected(std::move(session).error());
  // The block is copied, so the result owns its bytes.
  return SetupImport{std::move(*landscape), std::move(*session),
                     std::vector<std::uint8_t>(checked.begin(), checked.end()),
                     base::read_u32_le(checked, kSetupSeedOffset)};
}

}  // namespace zk::setup_import
