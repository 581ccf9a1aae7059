// A prepared match of the earlier game as a starting point for a setup: the GAME configuration block
// (3,284 bytes) checked whole, its match seed (offset 3160), its landscape path (48 bytes from offset
// 3182) and its session path (53 bytes from offset 3231), each ASCII and ended by a NUL inside its
// span, normalised by the game-data path rules. The block itself is kept unchanged beside them. The
// import is all or nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "zk/assets/asset_error.h"
#include "zk/assets/asset_path.h"
#include "zk/base/bytes.h"
#include "zk/formats/game_config.h"

namespace zk::setup_import {

inline constexpr std::size_t kSetupSeedOffset = 3160;
inline constexpr std::size_t kLandscapePathOffset = 3182;
inline constexpr std::size_t kLandscapePathBytes = 48;
inline constexpr std::size_t kSessionPathOffset = 3231;
inline constexpr std::size_t kSessionPathBytes = 53;

enum class SetupPathKind : std::uint8_t { Landscape = 0, Session = 1 };
[[nodiscard]] std::string_view display_setup_path_kind(SetupPathKind kind) noexcept;

struct SetupImport {
  assets::AssetPath landscape_path;
  assets::AssetPath session_path;
  std::vector<std::uint8_t> block;
  std::uint32_t seed = 0;
  friend bool operator==(const SetupImport&, const SetupImport&) = default;
};

struct SetupImportError {
  enum class Kind : std::uint8_t { ConfigurationRefused, NoTerminator, NonAsciiPath, PathRefused };
  Kind kind = Kind::ConfigurationRefused;
  formats::GameConfigError configuration;  // ConfigurationRefused
  assets::AssetError path_error;           // PathRefused
  SetupPathKind path_kind = SetupPathKind::Landscape;
  friend bool operator==(const SetupImportError&, const SetupImportError&) = default;
};
[[nodiscard]] std::string display_setup_import_error(const SetupImportError& error);

[[nodiscard]] std::expected<assets::AssetPath, SetupImportError> decode_setup_path(base::Bytes span,
                                                                                   SetupPathKind kind);
[[nodiscard]] std::expected<SetupImport, SetupImportError> import_game_configuration(base::Bytes bytes);

}  // namespace zk::setup_import
